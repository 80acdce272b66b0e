// The autorun's idle cycle on the virtual clock: the greeting, the idle periods, the opening
// animation, the film and the closing animation, and the loop waiting between their frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "autorun_fixture.h"
#include "sound/sound_selector.h"
#include "testkit/autorun_data.h"

namespace autorun_test {
namespace {

// A change of state, and when it happened.
struct Change {
    AutorunState state;
    plat::DWORD time;
};

// Records the window's states until the script's condition ends the run.
class Timeline {
public:
    void Look(CAutorunWindow* window, plat::DWORD now) {
        for (int i = 0; i < 2; ++i) {
            const bool playing = SoundIsPlaying(kGreeting[i]) != 0;
            if (playing && cueStart[i] == 0) cueStart[i] = now;
            if (!playing && cueStart[i] != 0 && cueEnd[i] == 0) cueEnd[i] = now;
        }
        if (window == nullptr) return;
        if (changes.empty() || changes.back().state != window->state)
            changes.push_back({window->state, now});
    }
    // When the n-th entry into the state happened (from 1); 0 when it did not.
    plat::DWORD Entered(AutorunState state, int n = 1) const {
        for (const Change& c : changes)
            if (c.state == state && --n == 0) return c.time;
        return 0;
    }
    std::string Text() const {
        std::string text;
        for (const Change& c : changes)
            text += std::to_string(static_cast<int>(c.state)) + "@" + std::to_string(c.time) + " ";
        for (int i = 0; i < 2; ++i)
            text += "cue " + std::to_string(cueStart[i]) + "-" + std::to_string(cueEnd[i]) + " ";
        return text + "\n";
    }
    int Count(AutorunState state) const {
        int n = 0;
        for (const Change& c : changes)
            n += c.state == state ? 1 : 0;
        return n;
    }

    static constexpr ResourceId kGreeting[2] = {0x70001, 0x70010};
    std::vector<Change> changes;
    plat::DWORD cueStart[2] = {};
    plat::DWORD cueEnd[2] = {};
};

// What the animation of the data set takes: frames * 1000 / 22 milliseconds.
plat::DWORD AnimationPeriod() {
    return kalv::testkit::AutorunDataOptions{}.animationFrames * 1000 / 22;
}

// One pass of the loop in the idle state moves the clock by a POLL's step and the idle sleep.
constexpr plat::DWORD kPass = AutorunRun::kStep + 50;

TEST(AutorunCycle, GreetingIdlePeriodsAnimationAndFilmFollowTheClock) {
    AutorunRun run;
    Timeline timeline;
    ASSERT_EQ(run.Run([&](CAutorunWindow* w) {
        timeline.Look(w, run.Now());
        if (timeline.Count(AutorunState::kOpening) == 2) RequestAutorunQuit();
    }),
              0);
    ASSERT_FALSE(run.timedOut) << run.Debug() << timeline.Text();

    // The greeting plays both cues in turn, the second announced, each to its end.
    const std::string log = run.Debug();
    EXPECT_NE(log.find("Sound is loaded\n"), std::string::npos) << log;
    const auto announced = log.find("Playing speech\n");
    EXPECT_NE(announced, std::string::npos) << log;
    EXPECT_EQ(log.find("Playing speech\n", announced + 1), std::string::npos) << log;
    for (int i = 0; i < 2; ++i) {
        const plat::DWORD length =
            kalv::testkit::AutorunCueSamples(Timeline::kGreeting[i]) * 1000 / 22050;
        ASSERT_NE(timeline.cueEnd[i], 0u) << timeline.Text();
        EXPECT_GE(timeline.cueEnd[i] - timeline.cueStart[i], length - AutorunRun::kStep) << i;
        EXPECT_LE(timeline.cueEnd[i] - timeline.cueStart[i], length + AutorunRun::kStep) << i;
    }
    EXPECT_GE(timeline.cueStart[1], timeline.cueEnd[0]);
    EXPECT_LE(timeline.cueStart[1], timeline.cueEnd[0] + AutorunRun::kStep);

    // The first idle period counts from the greeting's end.
    const plat::DWORD opened = timeline.Entered(AutorunState::kOpening);
    EXPECT_GE(opened - timeline.cueEnd[1], 8000u) << timeline.Text();
    EXPECT_LE(opened - timeline.cueEnd[1], 8000u + 2 * kPass) << timeline.Text();

    // The animation runs for its period, then the film plays its frames on the film clock of
    // 66 ms a frame.
    const plat::DWORD film = timeline.Entered(AutorunState::kFilm);
    EXPECT_GE(film - opened, AnimationPeriod());
    EXPECT_LE(film - opened, AnimationPeriod() + 2 * AutorunRun::kStep);
    const plat::DWORD closing = timeline.Entered(AutorunState::kClosing);
    const plat::DWORD filmLength = (kalv::testkit::AutorunDataOptions{}.filmFrames - 1) * 66u;
    EXPECT_GE(closing - film, filmLength) << timeline.Text();
    const plat::DWORD idle = timeline.Entered(AutorunState::kIdle, 2);
    EXPECT_GE(idle - closing, AnimationPeriod());
    EXPECT_LE(idle - closing, AnimationPeriod() + 2 * AutorunRun::kStep);

    // Later idle periods are 10000 ms.
    const plat::DWORD reopened = timeline.Entered(AutorunState::kOpening, 2);
    EXPECT_GE(reopened - idle, 10000u);
    EXPECT_LE(reopened - idle, 10000u + 2 * kPass);
}

// Time passes only while the loop waits and in the idle sleep: the opening animation takes a
// turn of the loop a frame of its own, not turn after turn between them, and still takes its
// time.
TEST(AutorunCycle, TheLoopWaitsForEachFrameOfTheOpeningAnimation) {
    AutorunRun run;
    run.world.clock.SetStepPerPoll(0);
    run.world.clock.SetWaitsTakeTime(true);
    Timeline timeline;
    int openingTurns = 0;
    int filmTurns = 0;
    ASSERT_EQ(run.Run([&](CAutorunWindow* w) {
        timeline.Look(w, run.Now());
        if (w == nullptr) return;
        // The film's opening polls too, inside the turn that starts it.
        const CFrameTimer& animation = w->animationClock;
        if (w->state == AutorunState::kOpening && animation.Elapsed() < animation.period)
            ++openingTurns;
        if (w->state == AutorunState::kFilm) ++filmTurns;
        if (timeline.Count(AutorunState::kClosing) == 1) RequestAutorunQuit();
    }),
              0);
    ASSERT_FALSE(run.timedOut) << run.Debug() << timeline.Text();

    const kalv::testkit::AutorunDataOptions data;
    const plat::DWORD opened = timeline.Entered(AutorunState::kOpening);
    const plat::DWORD film = timeline.Entered(AutorunState::kFilm);
    const plat::DWORD closing = timeline.Entered(AutorunState::kClosing);
    // Each change is seen at the POLL after the turn that made it, when that turn's wait ends.
    EXPECT_GE(film - opened, AnimationPeriod() - 66) << timeline.Text();
    EXPECT_LE(film - opened, AnimationPeriod() + 66) << timeline.Text();
    EXPECT_LE(openingTurns, data.animationFrames + 2);
    // The data set's film is a film of a frame after another, each on a clock of its own, so
    // they come at once: a turn each at most.
    EXPECT_GT(closing, film);
    EXPECT_LE(filmTurns, data.filmFrames + 8) << "a turn a frame, and a few as it opens and ends";
}

} // namespace
} // namespace autorun_test
