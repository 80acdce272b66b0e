// The demo story replayed: the real game, started as "/-intro /-frontend" starts it, runs headless
// on the demo set with synchronous reads and the test's clock, while a recording of frame-stamped
// key presses is played in; the lines the speech slots show, the ending reached and the world's
// checksum along the way are read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "crew/character.h"
#include "crew/end_score.h"
#include "crew/speech_display.h"
#include "demo_game_run.h"
#include "port/port_fixture.h"
#include "shell/ending_processor.h"
#include "shell/game_main.h"
#include "shell/main_loop.h"
#include "shell/processor.h"
#include "support/child_process.h"
#include "support/golden_image.h"
#include "support/key_player.h"
#include "support/program_subsystem.h"
#include "support/shown_lines.h"
#include "support/world_checksum.h"
#include "world/world_state.h"

namespace shell_test {
namespace {

// The keys a recording names.
const std::map<std::string, kalv::test::PlayedKey>& RecordedKeys() {
    static const std::map<std::string, kalv::test::PlayedKey> keys = {
        {"Enter", {0x0D, 0x1C, false}}, {"Escape", {0x1B, 0x01, false}},
        {"Up", {0x26, 0x48, true}},     {"Down", {0x28, 0x50, true}},
        {"Left", {0x25, 0x4B, true}},   {"Right", {0x27, 0x4D, true}},
        {"Tab", {0x09, 0x0F, false}},   {"Space", {0x20, 0x39, false}},
        {"C", {0x43, 0x2E, false}},
    };
    return keys;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A recording: one press a line, "<frame> <key> [<frames held>]", or a move of the cursor to a
// point of the screen, "<frame> Mouse <x> <y>"; '#' starts a comment. A line that does not read
// is an error, so a mistyped recording cannot play as a shorter one.
std::vector<kalv::test::KeyPress> ParseRecording(const std::string& text, std::string& error) {
    std::vector<kalv::test::KeyPress> presses;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string name;
        kalv::test::KeyPress press;
        if (!(words >> press.frame)) {
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            error = "line " + std::to_string(number) + ": no frame";
            return {};
        }
        const bool named = static_cast<bool>(words >> name);
        if (named && name == "Mouse") {
            press.move = true;
            std::string rest;
            if (!(words >> press.x >> press.y) || (words >> rest)) {
                error = "line " + std::to_string(number) + ": does not read";
                return {};
            }
            presses.push_back(press);
            continue;
        }
        const auto key = named ? RecordedKeys().find(name) : RecordedKeys().end();
        if (key == RecordedKeys().end()) {
            error = "line " + std::to_string(number) + ": unknown key '" + name + "'";
            return {};
        }
        press.key = key->second;
        if (!(words >> press.frames)) press.frames = 1;
        std::string rest;
        if (press.frame < 0 || press.frames < 1 || (words >> rest)) {
            error = "line " + std::to_string(number) + ": does not read";
            return {};
        }
        presses.push_back(press);
    }
    return presses;
}

using kalv::test::ShownLine;
using kalv::test::Transcript;

// What a replay reached.
struct Replay {
    int result = -1;
    int frames = 0;
    // Frames of the game processor that began behind time: they skip their drawing.
    int framesLate = 0;
    bool recordingDone = false;
    std::vector<ShownLine> lines;
    // The ending processor's number, the score it shows, and the end score then.
    std::int32_t ending = 0;
    std::string scoreText;
    std::int32_t score = -1;
};

// The game main run whole on the demo set with the real processors.
class StoryRun : public DemoGameRun {
public:
    // Plays the recording into the game until the ending processor shows its score, or until
    // `frameLimit` frames have passed.
    Replay Play(std::vector<kalv::test::KeyPress> recording, int frameLimit,
                const std::function<void(int frame)>& eachFrame = {}) {
        Replay replay;
        // A frame's POLL moves the clock on by one frame, so every pass is on time and draws as on
        // a fast machine; a wait for the pace takes its time, and one that spins on the clock
        // sees a frame pass every 64 reads (a pass itself reads it a few times only: a smaller
        // count would make passes late, and a late pass skips its drawing).
        world.clock.SetStepWhileSpinning(33, 64);
        world.clock.SetWaitsTakeTime(true);
        kalv::test::KeyPlayer player(world.clock, 33, [] { return g_FrameTimer.passStart; });
        player.Play(std::move(recording));
        player.OnFrame([&](int frame) {
            replay.frames = frame;
            if (g_ProcessorSwitch.Current() == PROC_GAME && g_FrameTimer.lag >= kFrameMilliseconds)
                ++replay.framesLate;
            m_shown.Note(frame, replay.lines);
            if (g_ProcessorSwitch.Current() == PROC_ENDING && replay.score < 0) {
                g_ProcessorSwitch.WithProcessor([&](CProcessor& processor) {
                    const auto& ending = static_cast<CEndingProcessor&>(processor);
                    replay.ending = g_EndingNumber;
                    replay.scoreText = ending.view.scoreText;
                    replay.score = EndScore();
                });
                g_QuitRequested = 1;
            }
            if (eachFrame) eachFrame(frame);
            if (frame >= frameLimit) g_QuitRequested = 1;
        });
        COptionStore options;
        const char* arguments[] = {"/-intro", "/-frontend"};
        options.AddArgs(2, arguments, 128);
        replay.result = GameMain(options);
        replay.recordingDone = player.Done();
        return replay;
    }

    port_test::AsyncSwitch async{false};
    // The keys reach the processors as library key codes.
    kalv::test::ProgramSubsystem keys{"Input Translator"};

private:
    kalv::test::ShownLines m_shown;
};

std::string RecordingPath(const std::string& name) {
    return std::string(KALV_RECORDINGS_DIR) + "/" + name;
}

std::vector<kalv::test::KeyPress> LoadRecording(const std::string& name) {
    const std::string text = ReadFile(RecordingPath(name));
    EXPECT_FALSE(text.empty()) << RecordingPath(name);
    std::string error;
    auto presses = ParseRecording(text, error);
    EXPECT_EQ(error, "") << name;
    return presses;
}

TEST(StoryReplay, RecordingsReadOrTellTheirFault) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<int> frames; // of the presses read
        const char* error;
    } const cases[] = {
        {"Empty", "", {}, ""},
        {"CommentsAndBlanks", "# idle\n\n   \n", {}, ""},
        {"PressesWithAndWithoutHold", "10 Up 40\n12 Space # talk\n", {10, 12}, ""},
        {"UnknownKey", "10 Jump\n", {}, "line 1: unknown key 'Jump'"},
        {"NoKey", "# a\n10\n", {}, "line 2: unknown key ''"},
        {"NoFrame", "Up 10\n", {}, "line 1: no frame"},
        {"NoHold", "10 Up 0\n", {}, "line 1: does not read"},
        {"TrailingWords", "10 Up 3 4\n", {}, "line 1: does not read"},
        {"MouseMoves", "10 Mouse 160 120\n12 Up\n", {10, 12}, ""},
        {"MouseWithoutPoint", "10 Mouse 160\n", {}, "line 1: does not read"},
        {"MouseTrailingWords", "10 Mouse 1 2 3\n", {}, "line 1: does not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto presses = ParseRecording(c.text, error);
        EXPECT_EQ(error, c.error);
        std::vector<int> frames;
        for (const auto& p : presses)
            frames.push_back(p.frame);
        EXPECT_EQ(frames, c.frames);
    }
    std::string error;
    const auto held = ParseRecording("10 Up 40\n12 Space\n", error);
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].frames, 40);
    EXPECT_EQ(held[0].key.virtualKey, 0x26u);
    EXPECT_EQ(held[1].frames, 1);
    const auto moved = ParseRecording("10 Mouse 160 120\n", error);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_TRUE(moved[0].move);
    EXPECT_EQ(moved[0].x, 160);
    EXPECT_EQ(moved[0].y, 120);
}

// Plays the recording <name>.txt and checks how the game ended: cleanly, once every key was
// played, into the ending, whose screen shows the end score; every frame of play drawn; and the
// lines shown are the committed transcript <name>_transcript.txt.
Replay PlayToEnding(const std::string& name, int frameLimit, std::int32_t ending) {
    SCOPED_TRACE(name);
    StoryRun run;
    const Replay replay = run.Play(LoadRecording(name + ".txt"), frameLimit);
    EXPECT_EQ(replay.result, 0);
    EXPECT_TRUE(replay.recordingDone);
    EXPECT_EQ(replay.ending, ending);
    EXPECT_EQ(replay.scoreText, std::to_string(replay.score));
    EXPECT_EQ(replay.framesLate, 0) << "every frame of play is drawn";
    EXPECT_TRUE(kalv::test::MatchesGoldenText(Transcript(replay.lines),
                                              RecordingPath(name + "_transcript.txt")));
    return replay;
}

// Nothing pressed: Chief Jurell welcomes the player, and the story clock ends the game into
// ending 2 after ten game minutes. Every line shown (the welcome, and the crew's own talk within
// the player's sight) is compared with the committed transcript.
TEST(StoryReplay, AnIdlePlayerReachesTheSecondEndingAtTheStoryClocksLimit) {
    const Replay replay = PlayToEnding("story_replay_idle", 30 * 700, 2);
    // Ten game minutes of frames, with the time the game takes to start and to end.
    EXPECT_GE(replay.frames, 30 * 600);
    EXPECT_LT(replay.frames, 30 * 660);
}

// The player walks from the Docking Bay to Gunny in Quarters D and talks to him, fetches the
// First Aid kit from the Sickbay with the pointer, walks back and gives it to him: the game ends
// into ending 1, whose screen shows the end score, and the lines shown on the way are the
// committed transcript's.
TEST(StoryReplay, APlayerWhoBringsGunnyTheKitReachesTheFirstEndingAndItsScore) {
    PlayToEnding("story_replay_ending1", 30 * 300, 1);
}

// The world's checksum (the saved game's stream from its first marker) every 500 frames of the
// game, one line each: "<frame> <crc-32>".
std::string ReplayChecksums(const std::string& recording, int frames) {
    StoryRun run;
    std::string lines;
    run.Play(LoadRecording(recording), frames, [&](int frame) {
        if (frame % 500 != 0 || g_ProcessorSwitch.Current() != PROC_GAME) return;
        char line[32];
        std::snprintf(line, sizeof line, "%d %08x\n", frame,
                      static_cast<unsigned>(kalv::test::WorldChecksum()));
        lines += line;
    });
    return lines;
}

// The first line of two checksum lists that differs, named by its frame ("" when none does).
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream want(expected), got(actual);
    std::string a, b;
    while (true) {
        const bool hasA = static_cast<bool>(std::getline(want, a));
        const bool hasB = static_cast<bool>(std::getline(got, b));
        if (!hasA && !hasB) return "";
        if (hasA != hasB || a != b) {
            const std::string frame = (hasA ? a : b).substr(0, (hasA ? a : b).find(' '));
            return "frame " + frame + ": \"" + (hasB ? b : "(none)") + "\" where \"" +
                   (hasA ? a : "(none)") + "\" was expected";
        }
    }
}

// A world played for 6000 frames with synchronous reads: the player walks the way of the first
// ending's play but keeps the kit and walks on. The world's checksum every 500 frames is the
// committed list (a failure names the first frame whose checksum differs), and the same when
// played again in this process and in a child process, so that no state of one run leaks into
// the next.
TEST(WorldReplay, APlayedGameSavesTheSameWorldEveryTime) {
    constexpr int kFrames = 6000;
    const std::string first = ReplayChecksums("world_replay.txt", kFrames);
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), kFrames / 500 + 1)
        << "the game left its play before frame " << kFrames << ":\n"
        << first;
    EXPECT_TRUE(kalv::test::MatchesGoldenText(first, RecordingPath("world_replay_checksums.txt")));
    EXPECT_EQ(FirstDifference(first, ReplayChecksums("world_replay.txt", kFrames)), "")
        << "played again";
    const kalv::test::ChildResult child = kalv::test::RunInChild([&] {
        const std::string difference =
            FirstDifference(first, ReplayChecksums("world_replay.txt", kFrames));
        if (!difference.empty()) std::printf("%s\n", difference.c_str());
        return difference.empty() ? 0 : 1;
    });
    EXPECT_EQ(child.exitCode, 0) << "played in a child process: " << child.output;
}

} // namespace
} // namespace shell_test
