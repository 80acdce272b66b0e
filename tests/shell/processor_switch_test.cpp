// The processor switch: the order of calls over a processor's life, switches that change
// nothing, the ids without a processor, the base message handling's quit keys, and the
// processor's block kept unlocked between calls.
#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace shell_test {
namespace {

using Log = std::vector<std::string>;

class ProcessorSwitch : public ::testing::Test {
protected:
    // The body runs after both members are built, so the recording makers are already in place
    // when the window opens.
    ProcessorSwitch() { world.OpenWindow(); }

    ShellWorld world;
    // Declared after the world and so destroyed before it; keep this order, as the makers are set
    // up on top of a living world.
    RecordingMakers makers;
};

// The number before each log entry is the processor's id, 1 for the front end and 2 for the game.
// The old processor must be stopped, detached and destroyed before the new one is constructed, so
// the two never exist together.
TEST_F(ProcessorSwitch, CallsEachProcessorInItsLifeOrder) {
    g_ProcessorSwitch.Switch(PROC_FRONTEND);
    EXPECT_EQ(CallLog(),
              (Log{"1:construct", "1:Start", "1:view Activate", "1:Activate", "1:view Attach"}));
    EXPECT_TRUE(world.window->HasProcessor());
    EXPECT_TRUE(world.window->HasView());
    CallLog().clear();
    g_ProcessorSwitch.WithProcessor([](CProcessor& p) { p.Process(); });
    g_ProcessorSwitch.WithProcessor([](CProcessor& p) { p.Process(); });
    g_ProcessorSwitch.Switch(PROC_GAME);
    EXPECT_EQ(CallLog(), (Log{"1:Process", "1:Process", "1:Stop", "1:view Deactivate",
                              "1:Deactivate", "1:view Detach", "1:destroy", "2:construct",
                              "2:Start", "2:view Activate", "2:Activate", "2:view Attach"}));
    EXPECT_EQ(g_ProcessorSwitch.Current(), PROC_GAME);
}

TEST_F(ProcessorSwitch, SwitchingToTheCurrentIdDoesNothing) {
    g_ProcessorSwitch.Switch(PROC_ENDING);
    CMEM* before = g_ProcessorSwitch.ProcessorHandle();
    CallLog().clear();
    g_ProcessorSwitch.Switch(PROC_ENDING);
    EXPECT_TRUE(CallLog().empty());
    // An unchanged handle together with an empty log shows that the processor was kept, not
    // rebuilt.
    EXPECT_EQ(g_ProcessorSwitch.ProcessorHandle(), before);
}

TEST_F(ProcessorSwitch, NoneAndQuitLeaveTheWindowWithoutProcessorOrView) {
    for (ProcessorId id : {PROC_NONE, PROC_QUIT}) {
        // Each round starts from a running game processor, so that there is something to take
        // down.
        g_ProcessorSwitch.Switch(PROC_GAME);
        CallLog().clear();
        g_ProcessorSwitch.Switch(id);
        EXPECT_EQ(CallLog(), (Log{"2:Stop", "2:view Deactivate", "2:Deactivate", "2:view Detach",
                                  "2:destroy"}))
            << id;
        // The requested id becomes current although no processor stands behind it; Current() alone
        // does not tell whether there is one.
        EXPECT_EQ(g_ProcessorSwitch.Current(), id);
        EXPECT_FALSE(g_ProcessorSwitch.HasProcessor()) << id;
        EXPECT_FALSE(world.window->HasProcessor()) << id;
        EXPECT_FALSE(world.window->HasView()) << id;
        // Even PROC_QUIT does not end the loop by itself; closing the window, below, does.
        EXPECT_EQ(world.window->ShouldStop(), 0) << id;
    }
    world.window->Close();
    EXPECT_EQ(world.window->ShouldStop(), 1) << "a closed window ends the loop";
}

TEST_F(ProcessorSwitch, IdsWithoutAMakerOrOutsideTheRangeAreReported) {
    // Takes away the maker that the fixture supplied. An id in the range but without a maker still
    // becomes current, leaving no processor, whereas an id outside the range, further down,
    // changes nothing.
    SetProcessorMaker(PROC_INTRO, nullptr);
    g_ProcessorSwitch.Switch(PROC_INTRO);
    EXPECT_EQ(g_ProcessorSwitch.Current(), PROC_INTRO);
    EXPECT_FALSE(g_ProcessorSwitch.HasProcessor());
    EXPECT_EQ(world.streams.error.Text(),
              "Processor switch: processor 0 is not part of this build\n");

    g_ProcessorSwitch.Switch(PROC_FRONTEND);
    CallLog().clear();
    world.streams.error.Clear();
    for (ProcessorId id : {-2, 5, 100}) {
        g_ProcessorSwitch.Switch(id);
        EXPECT_EQ(g_ProcessorSwitch.Current(), PROC_FRONTEND) << id;
    }
    EXPECT_TRUE(CallLog().empty()) << "the current processor stays";
    EXPECT_EQ(world.streams.error.Text(), "Processor switch: there is no processor -2\n"
                                          "Processor switch: there is no processor 5\n"
                                          "Processor switch: there is no processor 100\n");
}

TEST_F(ProcessorSwitch, BaseMessageHandlingEndsTheProgramOnTheKeyUpOfLOrQ) {
    struct Case {
        std::uint16_t type;
        std::uint32_t key;
        int consumed;
    } cases[] = {
        {kMsgKeyUp, 16, 1},                        // L
        {kMsgKeyUp, 21, 1},                        // Q
        {kMsgKeyDown, 16, 0},                      // only the key-up
        {kMsgKeyDown, 21, 0},  {kMsgKeyUp, 17, 0}, // M
        {kMsgButtonUp, 16, 0},
    };
    for (const Case& c : cases) {
        // A fresh processor for each case, so a quit flag set by an earlier key cannot leak into
        // this one.
        g_ProcessorSwitch.Switch(PROC_GAME);
        // The counters are compared by their growth, because the processor may have seen messages
        // before. messageCount grows only for a message that was not consumed, so the two
        // differences always add up to 1.
        std::uint32_t consumedBefore = 0, ignoredBefore = 0;
        g_ProcessorSwitch.WithProcessor([&](CProcessor& p) {
            consumedBefore = p.consumedCount;
            ignoredBefore = p.messageCount;
        });
        world.Send(c.type, c.key);
        g_ProcessorSwitch.WithProcessor([&](CProcessor& p) {
            EXPECT_EQ(p.quit, c.consumed) << c.type << "/" << c.key;
            EXPECT_EQ(p.consumedCount - consumedBefore, std::uint32_t(c.consumed));
            EXPECT_EQ(p.messageCount - ignoredBefore, std::uint32_t(1 - c.consumed));
        });
        EXPECT_EQ(world.window->ShouldStop(), c.consumed) << c.type << "/" << c.key;
        // Needed for the next round: switching to the id that is already current does nothing, so
        // without this step the processor with its quit flag would stay.
        g_ProcessorSwitch.Switch(PROC_NONE);
    }
}

TEST_F(ProcessorSwitch, TheProcessorIsUnlockedBetweenCallsAndLockedDuringOne) {
    g_ProcessorSwitch.Switch(PROC_GAME);
    CMEM* handle = g_ProcessorSwitch.ProcessorHandle();
    ASSERT_NE(handle, nullptr) << "processors live in library memory";
    EXPECT_EQ(handle->LockCount(), 0);
    // Exactly one lock is held while the callback runs. The reference it gets belongs to that call
    // and should not be kept beyond it.
    g_ProcessorSwitch.WithProcessor([&](CProcessor&) { EXPECT_EQ(handle->LockCount(), 1); });
    EXPECT_EQ(handle->LockCount(), 0);
    // The processor is in the input queue and the window's: both lock it around their calls.
    world.Send(kMsgKeyDown, 1);
    EXPECT_EQ(handle->LockCount(), 0);
    world.window->ClearHotAreas();
    EXPECT_EQ(handle->LockCount(), 0);
}

TEST_F(ProcessorSwitch, HotAreaCallsGoToTheProcessorOrAnswerNone) {
    CRect area(10, 10, 0, 0);
    // Without a processor the two adding calls answer -1 and the removal answers 0. With the base
    // processor adding answers 0, so the two situations can be told apart.
    EXPECT_EQ(world.window->AddGameHotArea(area, 1, 0, 0), -1);
    EXPECT_EQ(world.window->AddFrontendHotArea(area, 0, 0), -1);
    EXPECT_EQ(world.window->RemoveHotAreaAt(0), 0);
    g_ProcessorSwitch.Switch(PROC_FRONTEND);
    EXPECT_EQ(world.window->AddGameHotArea(area, 1, 0, 0), 0)
        << "the base processor has no hot areas";
    EXPECT_EQ(world.window->AddFrontendHotArea(area, 0, 0), 0);
}

} // namespace
} // namespace shell_test
