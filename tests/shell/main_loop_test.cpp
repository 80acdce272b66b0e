// The main loop on the virtual clock: the pace of 30 updates a second (also when time passes
// only while the loop waits for its next frame), the lag account's reset, drawing only on
// time, the processor switch with its fades, the idle pointer, the frame statistics and films.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "graphics/pointer.h"
#include "plat/testing/clock.h"
#include "port/numbered_data.h"
#include "shell/main_loop.h"
#include "shell_fixture.h"

namespace {

using shell_test::CallLog;
using shell_test::RecordingMakers;
using shell_test::RecordingProcessor;
using shell_test::ShellWorld;

// The fades move the clock on by 1 ms a step, as the screen's own pace would.
class PacedWindow : public CGameWindow {
public:
    void ApplyFadeLevel(std::int32_t level) override {
        CGameWindow::ApplyFadeLevel(level);
        if (clock) clock->Advance(1);
    }
    plat::testing::VirtualClock* clock = nullptr;
};

// A processor whose Process answers what the test set, and may run a step of the test.
class ScriptedProcessor : public RecordingProcessor {
public:
    ScriptedProcessor() : RecordingProcessor(PROC_GAME) {}
    std::int32_t Process() override {
        RecordingProcessor::Process();
        if (s_onProcess) s_onProcess();
        return s_answer;
    }
    static inline std::int32_t s_answer = 1;
    static inline void (*s_onProcess)() = nullptr;
};

CProcessor* MakeScripted() {
    return new ScriptedProcessor;
}

plat::testing::VirtualClock* s_clock = nullptr;

int Count(const std::string& entry) {
    return static_cast<int>(std::count(CallLog().begin(), CallLog().end(), entry));
}

class MainLoop : public ::testing::Test {
protected:
    void SetUp() override {
        window = world.OpenWindow<PacedWindow>();
        window->clock = &world.clock;
        previousMaker = SetProcessorMaker(PROC_GAME, &MakeScripted);
        ScriptedProcessor::s_answer = 1;
        ScriptedProcessor::s_onProcess = nullptr;
        g_NoSync = 0;
        g_QueuedFilm = 0;
        g_FrameStatistics = FrameStatistics();
        g_WorldState = WS_WALK;
        ResetFrameTimer();
    }
    void TearDown() override {
        world.clock.SetStepPerPoll(0);
        g_ProcessorSwitch.Switch(PROC_NONE);
        SetProcessorMaker(PROC_GAME, previousMaker);
        g_NoSync = 0;
        g_FilmsEnabled = 1;
    }

    void StartGame() {
        g_ProcessorSwitch.Switch(PROC_GAME);
        CallLog().clear();
    }
    // Runs passes until the clock has moved on by the time; answers the passes run.
    int RunFor(std::uint32_t milliseconds) {
        const std::uint32_t end = world.clock.Now() + milliseconds;
        int passes = 0;
        while (world.clock.Now() < end) {
            EXPECT_EQ(RunMainLoopPass(), 0);
            ++passes;
        }
        return passes;
    }

    RecordingMakers makers;
    ShellWorld world;
    PacedWindow* window = nullptr;
    ProcessorMaker previousMaker = nullptr;
};

TEST_F(MainLoop, ThirtyUpdatesASecondWithAFineAndACoarseClock) {
    for (const std::uint32_t step : {1u, 16u}) {
        SCOPED_TRACE(step);
        StartGame();
        ResetFrameTimer();
        world.clock.SetStepPerPoll(step);
        RunFor(10000);
        EXPECT_NEAR(Count("2:Process"), 300, 2);
        EXPECT_NEAR(Count("2:view Render"), 300, 2);
    }
}

// Time passes only while the loop waits: a loop that polled again and again would never see
// it pass. Each pass polls at its start, and once more where it waits for its frame's time.
TEST_F(MainLoop, EachFrameIsWaitedForInOneTurnAndThePaceStaysThirtyASecond) {
    StartGame();
    world.clock.SetWaitsTakeTime(true);
    int polls = 0;
    plat::testing::SetPollHook([&] { ++polls; });
    const int passes = RunFor(10000);
    plat::testing::SetPollHook({});
    EXPECT_NEAR(Count("2:Process"), 300, 2);
    EXPECT_NEAR(Count("2:view Render"), 300, 2);
    EXPECT_LE(polls, 2 * passes);
    EXPECT_GE(polls, 2 * passes - 2);
}

// A POLL while the loop waits for its frame's time may reset the frame timer (a menu command
// such as Zoom x2 does): the wait that follows is for the time still to come. Taken from the
// time read before that POLL it was negative, and as an unsigned wait the loop slept until the
// next input, showing the window in its new size with the old picture.
TEST_F(MainLoop, AFrameTimerResetWhileWaitingLeavesNoLongWait) {
    StartGame();
    world.clock.SetStepPerPoll(2);
    world.clock.SetWaitsTakeTime(true);
    RunFor(200);
    // The first POLL of a pass is its own; the next ones are made while it waits for its frame.
    // Each moves the clock on, so that the time read before the reset is behind it.
    for (int resetAt : {2, 3}) {
        SCOPED_TRACE(resetAt);
        int polls = 0;
        plat::testing::SetPollHook([&] {
            if (++polls == resetAt) ResetFrameTimer();
        });
        CallLog().clear();
        const std::uint32_t before = world.clock.Now();
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(RunMainLoopPass(), 0);
            // A pass that waited for days (the clock's 32 bits wrapping round) would show in
            // its time.
            EXPECT_LT(g_FrameTimer.lag, kFrameMilliseconds) << "pass " << pass;
        }
        plat::testing::SetPollHook({});
        EXPECT_LT(world.clock.Now() - before, 200u) << "two passes take two frames' time";
        EXPECT_EQ(Count("2:Process"), 2);
    }
}

TEST_F(MainLoop, AStallResetsTheLagInsteadOfABurstOfUpdates) {
    StartGame();
    world.clock.SetStepPerPoll(1);
    RunFor(500);
    // One update takes 2.5 seconds, as a long load would.
    s_clock = &world.clock;
    ScriptedProcessor::s_onProcess = [] {
        s_clock->Advance(2500);
        ScriptedProcessor::s_onProcess = nullptr;
    };
    RunMainLoopPass();
    EXPECT_GT(g_FrameTimer.lag, kLagResetMilliseconds);
    CallLog().clear();
    RunFor(1000);
    EXPECT_LE(Count("2:Process"), 32);
}

TEST_F(MainLoop, NoSyncDrawsEveryPassAndNeverWaits) {
    StartGame();
    g_NoSync = 1;
    world.clock.SetStepPerPoll(1);
    const std::uint32_t start = world.clock.Now();
    for (int i = 0; i < 50; ++i)
        RunMainLoopPass();
    EXPECT_EQ(world.clock.Now() - start, 50u);
    EXPECT_EQ(Count("2:view Render"), 50);
}

TEST_F(MainLoop, AfterASwitchTheFadeInIsMadeUpByUpdatesWithoutDrawing) {
    StartGame();
    world.clock.SetStepPerPoll(1);
    RunFor(200);
    // The game processor hands over to the front end: its last frame is drawn before the
    // switch.
    ScriptedProcessor::s_answer = 0;
    g_ProcessorSwitch.WithProcessor([](CProcessor& p) { p.next = PROC_FRONTEND; });
    CallLog().clear();
    RunMainLoopPass();
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"2:Process", "2:view Render"}));
    RunMainLoopPass();
    EXPECT_GT(g_FrameTimer.lag, 1400.0);
    EXPECT_LT(g_FrameTimer.lag, 1500.0);
    EXPECT_EQ(Count("2:Stop"), 1);
    EXPECT_EQ(g_ProcessorSwitch.Current(), PROC_FRONTEND);
    CallLog().clear();
    while (g_FrameTimer.lag >= kFrameMilliseconds)
        RunMainLoopPass();
    EXPECT_GT(Count("1:Process"), 40);
    EXPECT_EQ(Count("1:view Render"), 0);
    RunMainLoopPass();
    EXPECT_EQ(Count("1:view Render"), 1);
}

TEST_F(MainLoop, ClosingTheWindowEndsTheLoopBeforePoll) {
    StartGame();
    world.clock.SetStepPerPoll(5);
    window->closeRequested = 1;
    const std::uint32_t before = world.clock.Now();
    EXPECT_EQ(RunMainLoopPass(), 1);
    EXPECT_EQ(world.clock.Now(), before);
    EXPECT_EQ(Count("2:Process"), 0);
}

TEST_F(MainLoop, TheIdlePointerHidesOutsideTheFrontEndAndTheModesThatUseIt) {
    struct Case {
        ProcessorId processor;
        WorldState state;
        std::int32_t visibleAfter;
    } const cases[] = {
        {PROC_GAME, WS_WALK, 0},    {PROC_GAME, WS_TALK, 1},     {PROC_GAME, WS_INVENTORY, 1},
        {PROC_GAME, WS_POINTER, 1}, {PROC_FRONTEND, WS_WALK, 1}, {PROC_GAME, WS_MAP, 0},
    };
    ASSERT_NE(g_pPointer, nullptr);
    g_NoSync = 1;
    world.clock.SetStepPerPoll(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        g_ProcessorSwitch.Switch(c.processor);
        g_WorldState = c.state;
        g_FrameStatistics = FrameStatistics();
        g_pPointer->imageVisible = 1;
        RunFor(2900);
        EXPECT_EQ(g_pPointer->imageVisible, 1);
        RunFor(200);
        EXPECT_EQ(g_pPointer->imageVisible, c.visibleAfter);
        // A movement starts the idle time again.
        g_pPointer->imageVisible = 1;
        g_FrameStatistics.pointerMoved = 1;
        RunFor(2900);
        EXPECT_EQ(g_pPointer->imageVisible, 1);
    }
}

TEST_F(MainLoop, FramesPerSecondAndTheHundredFrameRestart) {
    StartGame();
    g_NoSync = 1;
    world.clock.SetStepPerPoll(10);
    g_FrameStatistics.start = world.clock.Now();
    for (int i = 0; i < 50; ++i)
        RunMainLoopPass();
    EXPECT_EQ(g_FrameStatistics.frameCounter, 50u);
    EXPECT_EQ(g_FrameStatistics.framesPerSecond, 100u);
    for (int i = 0; i < 51; ++i)
        RunMainLoopPass();
    EXPECT_EQ(g_FrameStatistics.frameCounter, 0u);
    EXPECT_EQ(g_FrameStatistics.start, world.clock.Now());
    // The first frame's draw time is divided by a count of one, never by zero.
    EXPECT_GE(g_FrameStatistics.sampleCount, 1u);
}

TEST_F(MainLoop, AQueuedFilmPlaysAfterTheFrameWasDrawn) {
    StartGame();
    g_FilmsEnabled = 0;
    ScriptedProcessor::s_onProcess = [] { g_QueuedFilm = 5; };
    g_FrameTimer.drawNext = 0;
    RunMainLoopPass();
    EXPECT_EQ(Count("2:view Render"), 1);
    EXPECT_EQ(g_QueuedFilm, 0);
}

TEST_F(MainLoop, FilmsThatCannotPlayReturnAtOnce) {
    struct Case {
        std::int32_t enabled;
        std::int32_t film;
    } const cases[] = {{0, 5}, {1, -1}, {1, kFilmCount}, {1, 94}, {1, 131}};
    ASSERT_EQ(ResourceIdList[94], 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.film);
        g_FilmsEnabled = c.enabled;
        g_FrameTimer.drawNext = 0;
        g_pPointer->imageVisible = 1;
        PlayFilmInWindow(c.film, 1, 0, 0);
        EXPECT_EQ(g_FrameTimer.drawNext, 0);
        EXPECT_EQ(window->movieType, MovieType::kNone);
    }
}

} // namespace
