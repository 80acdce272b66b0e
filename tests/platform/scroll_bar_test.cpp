// A window's own scroll bars: the position kept inside the range, and a bar that shows while
// its range is not empty, taking its width from the client area.
#include "plat/kernel.h"
#include "plat/scroll.h"
#include "window_fixture.h"

namespace window_test {
namespace {

using ScrollBar = WindowTest;

TEST_F(ScrollBar, ThePositionStaysInsideTheRange) {
    HWND window = MakeShown(0, 0, 200, 100);
    // Every case runs on the same window, so each starts from the position the case before it
    // left. Asking for 11 in 0..10 keeps 10, asking for 2 in 5..9 keeps 5, and the range 0..0
    // leaves nothing but 0 to keep.
    struct Case {
        int minimum, maximum, asked, kept;
    } cases[] = {
        {0, 10, 4, 4}, {0, 10, 11, 10}, {0, 10, -1, 0}, {5, 9, 2, 5}, {0, 0, 3, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SetScrollRange(window, SB_VERT, c.minimum, c.maximum, 1));
        SetScrollPos(window, SB_VERT, c.asked, 1);
        EXPECT_EQ(GetScrollPos(window, SB_VERT), c.kept) << c.minimum << ".." << c.maximum;
        // No case has -1 as a bound, so a call that returned true without writing the bounds would
        // be noticed.
        int minimum = -1, maximum = -1;
        ASSERT_TRUE(GetScrollRange(window, SB_VERT, &minimum, &maximum));
        EXPECT_EQ(minimum, c.minimum);
        EXPECT_EQ(maximum, c.maximum);
    }
    SetScrollRange(window, SB_VERT, 0, 10, 1);
    SetScrollPos(window, SB_VERT, 8, 1);
    // The call hands back the position it replaces, 8, and leaves 2, which lies outside the range
    // set next.
    EXPECT_EQ(SetScrollPos(window, SB_VERT, 2, 1), 8);
    // A smaller range brings the position with it.
    SetScrollRange(window, SB_VERT, 0, 1, 1);
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 1);
    // The two bars are apart.
    EXPECT_EQ(GetScrollPos(window, SB_HORZ), 0);
}

TEST_F(ScrollBar, ABarShowsWhileItsRangeIsNotEmpty) {
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    HWND window = MakeShown(0, 0, 200, 100);
    // The steps build on each other, and resized says whether the client area differs from the
    // step before. Going from 0..5 to 0..9 keeps the bar and sends no WM_SIZE, while 3..3 and 4..2
    // both count as empty and take a bar away.
    struct Step {
        int which, minimum, maximum;
        LONG width, height;
        bool resized;
    } steps[] = {
        {SB_VERT, 0, 0, 200, 100, false},       {SB_VERT, 0, 5, 200 - bar, 100, true},
        {SB_VERT, 0, 9, 200 - bar, 100, false}, {SB_HORZ, 0, 3, 200 - bar, 100 - bar, true},
        {SB_VERT, 3, 3, 200, 100 - bar, true},  {SB_HORZ, 4, 2, 200, 100, true},
    };
    for (const Step& step : steps) {
        // Leaves in the journal just the messages this step causes.
        Journal().clear();
        ASSERT_TRUE(SetScrollRange(window, step.which, step.minimum, step.maximum, 1));
        RECT client;
        GetClientRect(window, &client);
        EXPECT_EQ(client.right, step.width) << step.which << " " << step.maximum;
        EXPECT_EQ(client.bottom, step.height) << step.which << " " << step.maximum;
        const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
        // Only the vertical bar narrows the client area, so a width other than 200 stands for
        // WS_VSCROLL being set.
        EXPECT_EQ((style & WS_VSCROLL) != 0, step.width != 200);
        EXPECT_EQ(MessagesOf(window, {WM_SIZE}).size(), step.resized ? 1u : 0u);
        if (step.resized) {
            EXPECT_EQ(Last(window, WM_SIZE).lParam, MAKELPARAM(step.width, step.height));
        }
    }
}

TEST_F(ScrollBar, UnknownWindowsAndBarsFail) {
    HWND window = MakeShown(0, 0, 50, 50);
    int minimum, maximum;
    // SB_HORZ is 0 and SB_VERT is 1, so neither 2 here nor -1 below names one of the window's own
    // bars.
    EXPECT_FALSE(SetScrollRange(window, 2, 0, 5, 1));
    EXPECT_FALSE(GetScrollRange(window, -1, &minimum, &maximum));
    DestroyWindow(window);
    EXPECT_FALSE(SetScrollRange(window, SB_VERT, 0, 5, 1));
    // A former position can be 0 too, so the last error is what tells this failure from a success.
    EXPECT_EQ(SetScrollPos(window, SB_VERT, 3, 1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

} // namespace
} // namespace window_test
