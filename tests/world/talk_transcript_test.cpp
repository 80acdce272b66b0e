// A scripted conversation as the player sees it, through the world tick: two crew members meet
// and talk, one of them holds a group talk with the player, whose answers are keys pressed in
// the sentence menus, and another greets the player in passing. Every line that shows on screen
// is one line of the transcript (its frame, speaker, listener and whole text, read from the open
// speech slots), compared line by line with the committed one; KALV_UPDATE_GOLDEN=1 writes it
// anew, to be read as text before it is committed.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "crew/speech_display.h"
#include "menu_world.h"
#include "support/golden_image.h"

namespace world_test {
namespace {

// The crew's and the player's words.
constexpr char kPhrases[] = R"(
[char 0]
0 29 What is your name?
4 31 That will be all.
[global]
3 31 Hello, {name listener 2}.
4 31 Goodbye, {name listener 2}.
1 12 The air in here is stale again.
1 29 I am {name speaker 0}.
0 29 And who might you be?
)";

// Characters 6 and 7 meet and talk; then 5 holds a talk of script lines with the player, and
// asks the player a question, which the player answers in the sentence menus.
constexpr char kStory[] = R"(
script meeting on global when EV_SECOND runs 1 armed
  cond always
  meet char 6, char 7, int 1, int 12, int 0, int 0, int 0
  grouptalk skip, char 5, char 0
  sayline char 5, text "{name listener 2}, a word with you{pause 2} about the pumps."
  sayline char 0, text "Go on."
  sayline char 5, text "They are running hot again."
  waittalk
  skip:
  meet char 5, char 0, int 0, int 29, int 0, int 0, int 0
end
)";

// Where the transcript is kept.
std::string TranscriptFile() {
    return std::string(KALV_CREW_TEST_DIR) + "/talk_transcript.txt";
}

// The player's keys by frame, each down for one frame: once 5 has asked, "Make a statement",
// "I", "am called ..."; once the menus are back, up twice from the first row to "Offer
// parting".
struct MenuPress {
    int frame;
    std::int32_t word;
};
constexpr MenuPress kKeys[] = {
    {510, MenuKey::kDown}, {514, MenuKey::kOk}, {518, MenuKey::kOk}, {522, MenuKey::kDown},
    {526, MenuKey::kOk},   {620, MenuKey::kUp}, {624, MenuKey::kUp}, {628, MenuKey::kOk},
};
// Long enough for 5 to come back and greet the player in passing.
constexpr int kFrames = 1250;

class TalkTranscript : public MenuWorld {
protected:
    TalkTranscript() {
        // Two more of the crew, placed beside the player once the game has started.
        auto& cast = w.characters.characters;
        cast[6] = {.active = 1, .group = 2};
        cast[7] = {.active = 1, .group = 1};
        w.phraseBook = kPhrases;
        w.story = kalv::testkit::AssembleScripts(kStory);
        EXPECT_EQ(w.story.error, "") << "story line " << w.story.errorLine;
    }
    ~TalkTranscript() override { g_LocationCategoryMarks[0] = 0; }

    // Notes every line that opened in a speech slot since the last frame.
    void NoteLines(int frame) {
        for (std::int32_t slot = 0; slot < kSpeechSlots; ++slot) {
            SpeechView v;
            const bool open = ViewSpeech(slot, v);
            std::string& seen = m_seen[static_cast<std::size_t>(slot)];
            const std::string text = open ? v.whole : "";
            if (open && text != seen) {
                std::string whole = text;
                for (char& c : whole)
                    if (c == '\n') c = ' ';
                const std::int32_t listener =
                    v.speaker >= 0 ? g_CrewState.characters[v.speaker].conversation.partner : -1;
                std::ostringstream line;
                line << "frame " << frame << ": " << v.speaker << " to " << listener << ": "
                     << whole;
                transcript.push_back(line.str());
            }
            seen = text;
        }
    }

    std::vector<std::string> transcript;

private:
    std::string m_seen[kSpeechSlots];
};

TEST_F(TalkTranscript, ShowsEveryLineOfAScriptedConversation) {
    Start();
    // The crew stand where the test put them: 5 beside the player, 6 and 7 in the next room.
    for (const auto& [c, x, y, cell] :
         {std::tuple{5, 4600, 600, 4}, std::tuple{6, 5300, 400, 5}, std::tuple{7, 5500, 400, 5}})
        g_CrewState.characters[c].position.Set(static_cast<std::int16_t>(x),
                                               static_cast<std::int16_t>(y),
                                               static_cast<std::uint16_t>(cell), 3);
    for (int frame = 1; frame <= kFrames; ++frame) {
        g_Pad.raw = 0;
        for (const MenuPress& p : kKeys)
            if (frame == p.frame) g_Pad.raw |= g_ControlWords.words[p.word];
        w.Tick();
        NoteLines(frame);
    }

    std::string text;
    for (const std::string& line : transcript)
        text += line + '\n';
    EXPECT_TRUE(kalv::test::MatchesGoldenText(text, TranscriptFile()));
}

} // namespace
} // namespace world_test
