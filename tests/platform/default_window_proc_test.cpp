// The default handling of messages: closing, the system commands and Alt+F4.
#include "window_fixture.h"

namespace window_test {
namespace {

using DefaultHandling = WindowTest;

// Bit 29 of a key message's lParam says that Alt was down. Without it, F4 must not close the
// window even when it comes as WM_SYSKEYDOWN.
constexpr LPARAM kAltHeld = LPARAM{1} << 29;
constexpr WPARAM kF4 = 0x73;

// The system uses the low four bits of a WM_SYSCOMMAND's wParam, so SC_CLOSE | 2 must still be
// taken as SC_CLOSE.
TEST_F(DefaultHandling, ClosingAndTheSystemCommands) {
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool destroyed;
        bool minimised;
        bool maximised;
    } cases[] = {
        {"WM_CLOSE", WM_CLOSE, 0, 0, true, false, false},
        {"SC_CLOSE", WM_SYSCOMMAND, SC_CLOSE, 0, true, false, false},
        {"SC_CLOSE with the system's low bits", WM_SYSCOMMAND, SC_CLOSE | 2, 0, true, false, false},
        {"Alt+F4", WM_SYSKEYDOWN, kF4, kAltHeld, true, false, false},
        {"F4 alone", WM_SYSKEYDOWN, kF4, 0, false, false, false},
        {"SC_MINIMIZE", WM_SYSCOMMAND, SC_MINIMIZE, 0, false, true, false},
        {"SC_MAXIMIZE", WM_SYSCOMMAND, SC_MAXIMIZE, 0, false, false, true},
        {"another message", WM_USER, 0, 0, false, false, false},
    };
    for (const Case& c : cases) {
        // A new window for each case, since some cases destroy theirs and others leave it
        // minimised or maximised.
        HWND window = Make(WS_CAPTION, 10, 10, 200, 100);
        ShowWindow(window, SW_SHOW);
        Journal().clear();
        // Sent, not posted, so the handling is complete when the call returns and the state can be
        // checked at once.
        SendMessageA(window, c.message, c.wParam, c.lParam);
        EXPECT_EQ(!IsWindow(window), c.destroyed) << c.what;
        EXPECT_EQ(IsIconic(window) != 0, c.minimised) << c.what;
        EXPECT_EQ(IsZoomed(window) != 0, c.maximised) << c.what;
        // The other ways of closing must go through WM_CLOSE, which gives the window its chance to
        // refuse.
        if (c.destroyed && c.message != WM_CLOSE) {
            EXPECT_EQ(MessagesOf(window, {WM_CLOSE}).size(), 1u) << c.what << " asks by WM_CLOSE";
        }
        DestroyWindow(window);
    }
}

TEST_F(DefaultHandling, RestoreBringsBackTheNormalWindow) {
    HWND window = Make(WS_CAPTION, 10, 10, 200, 100);
    ShowWindow(window, SW_SHOW);
    SendMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    SendMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(window));
    RECT rect;
    GetWindowRect(window, &rect);
    // The position and width are those from before minimising: left 10 and right 10 + 200 = 210.
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.right, 210);
}

TEST_F(DefaultHandling, TheCloseBoxAsksTheWindow) {
    HWND keeps = MakeShown(0, 0, 100, 100);
    HWND closes = MakeShown(200, 0, 100, 100);
    // A window that answers WM_CLOSE itself (to ask "really quit?") stays.
    Answers() = [&](HWND w, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // An answer of 0 ends the message here, so the default handling, which would destroy the
        // window, is not reached. With nullopt the message goes on to it.
        if (w == keeps && message == WM_CLOSE) return 0;
        return std::nullopt;
    };
    // The request only waits in the queue; Pump below is what delivers it.
    plat::testing::RequestClose(keeps);
    plat::testing::RequestClose(closes);
    EXPECT_TRUE(IsWindow(closes)) << "nothing happens before the queue is read";
    Pump();
    EXPECT_TRUE(IsWindow(keeps));
    EXPECT_FALSE(IsWindow(closes));
    // The close box arrives as the system command first, and its default handling then sends the
    // one WM_CLOSE.
    EXPECT_EQ(Last(keeps, WM_SYSCOMMAND).wParam, SC_CLOSE);
    EXPECT_EQ(MessagesOf(keeps, {WM_CLOSE}).size(), 1u);
}

} // namespace
} // namespace window_test
