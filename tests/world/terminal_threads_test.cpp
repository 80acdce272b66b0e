// The database terminal with its pages read on the file thread: "Accessing database..." shows
// for as long as the reads take, and the pages, the history and the screens behave as with the
// reads done at once.
#include <gtest/gtest.h>

#include "port/sections.h"
#include "terminal_world.h"

namespace world_test {
namespace {

// Frames until the window's reads are done and its page is shown (or it waits for nothing):
// each frame first lets the file thread finish what the window waits for.
void FramesUntilShown() {
    for (std::int32_t frame = 0; frame < 8; ++frame) {
        const PageWindow& w = TerminalWorld::Window();
        if (w.directorySection >= 0) WaitSectionRead(w.directorySection);
        if (w.pageSection >= 0) WaitSectionRead(w.pageSection);
        TerminalWorld::Frame();
        if (w.State() == PageState::kShown && w.pendingPage == -1) return;
    }
}

TEST(TerminalThreads, PagesAreReadOnTheFileThread) {
    TerminalWorld w(tk::WriteHypertextFile(IndexPages()), true);
    ASSERT_NE(Qeb_RSRC::Loader(), nullptr) << "reads on the file thread";
    SetHudMode(HUD_TERMINAL);
    TerminalWorld::Frame();
    ASSERT_EQ(g_TerminalWindow, 0);
    EXPECT_TRUE(TerminalWorld::AccessingShown());
    FramesUntilShown();
    EXPECT_FALSE(TerminalWorld::AccessingShown());
    EXPECT_EQ(TerminalWorld::Shown(), "Index Schematic Power Reactor");
    // Forward to page 3 and back; then the schematic and Cancel.
    FollowPageLink(2);
    FramesUntilShown();
    EXPECT_EQ(TerminalWorld::Shown(), "Reactor page Index");
    TerminalBack();
    FramesUntilShown();
    EXPECT_EQ(TerminalWorld::Shown(), "Index Schematic Power Reactor");
    FollowPageLink(0);
    for (std::int32_t frame = 0; frame < 8 && CurrentHudMode() != HUD_SCHEMATIC; ++frame) {
        const PageWindow& win = TerminalWorld::Window();
        if (win.pageSection >= 0) WaitSectionRead(win.pageSection);
        TerminalWorld::Frame();
    }
    EXPECT_EQ(CurrentHudMode(), HUD_SCHEMATIC);
    TerminalWorld::Press(kCancelWord);
    FramesUntilShown();
    EXPECT_EQ(TerminalWorld::Shown(), "Index Schematic Power Reactor");
    TerminalWorld::Press(kCancelWord);
    EXPECT_EQ(CurrentHudMode(), HUD_FRAME);
    EXPECT_EQ(g_PageWindows[0].file, -1);
    EXPECT_EQ(w.Errors(), "");
}

} // namespace
} // namespace world_test
