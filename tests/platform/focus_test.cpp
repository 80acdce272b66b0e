// Activation, keyboard focus, mouse capture and the cursor's display count and position.
#include "window_fixture.h"

namespace window_test {
namespace {

using Focus = WindowTest;
using P = std::pair<HWND, UINT>;
// Sequence is asked for these four alone, so other traffic such as WM_SIZE cannot disturb the
// exact lists below, while a repeated or extra message of these kinds fails them.
constexpr auto kActivationMessages = {WM_ACTIVATEAPP, WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS};

// Program-wide activation is told to the hidden window too, but only the window being shown gets
// WM_ACTIVATE and the focus.
TEST_F(Focus, TheFirstWindowShownActivatesTheProgram) {
    HWND other = Make(WS_POPUP, 0, 0, 10, 10); // hidden, yet a window of the program
    HWND window = Make(WS_POPUP, 20, 0, 10, 10);
    Journal().clear();
    ShowWindow(window, SW_SHOW);
    // The window that becomes active hears WM_ACTIVATEAPP before the other one, although it was
    // created later.
    EXPECT_EQ(Sequence(kActivationMessages), (std::vector<P>{{window, WM_ACTIVATEAPP},
                                                             {other, WM_ACTIVATEAPP},
                                                             {window, WM_ACTIVATE},
                                                             {window, WM_SETFOCUS}}));
    EXPECT_EQ(Last(other, WM_ACTIVATEAPP).wParam, 1u);
    EXPECT_EQ(Last(window, WM_ACTIVATE).wParam, WA_ACTIVE);
    EXPECT_EQ(Last(window, WM_ACTIVATE).lParam, 0) << "no window was active before";
    EXPECT_EQ(GetActiveWindow(), window);
    EXPECT_EQ(GetForegroundWindow(), window);
    EXPECT_EQ(GetFocus(), window);
    EXPECT_EQ(GetTopWindow(nullptr), window) << "the active window comes to the front";
}

// Both windows belong to one program, so no WM_ACTIVATEAPP may appear. In each pair the window
// that loses is told before the one that gains.
TEST_F(Focus, SwitchingWindowsMovesActivationThenFocus) {
    HWND first = MakeShown(0, 0, 10, 10);
    HWND second = Make(WS_POPUP, 20, 0, 10, 10);
    HWND child = Make(WS_CHILD, 0, 0, 5, 5, second);
    Journal().clear();
    // The target has not been shown; being hidden does not stop it from becoming active here.
    EXPECT_TRUE(SetForegroundWindow(second));
    EXPECT_EQ(Sequence(kActivationMessages), (std::vector<P>{{first, WM_ACTIVATE},
                                                             {second, WM_ACTIVATE},
                                                             {first, WM_KILLFOCUS},
                                                             {second, WM_SETFOCUS}}));
    // Each message names the other party: WM_ACTIVATE carries it in lParam, the two focus messages
    // in wParam.
    EXPECT_EQ(Last(first, WM_ACTIVATE).wParam, WA_INACTIVE);
    EXPECT_EQ(Last(first, WM_ACTIVATE).lParam, reinterpret_cast<LPARAM>(second));
    EXPECT_EQ(Last(first, WM_KILLFOCUS).wParam, reinterpret_cast<WPARAM>(second));
    EXPECT_EQ(Last(second, WM_SETFOCUS).wParam, reinterpret_cast<WPARAM>(first));

    // Focus moves inside the active window without activation messages; a child of an
    // inactive window activates its window first.
    Journal().clear();
    // The answer is the window that had the focus before, not a success flag.
    EXPECT_EQ(SetFocus(child), second);
    EXPECT_EQ(Sequence(kActivationMessages),
              (std::vector<P>{{second, WM_KILLFOCUS}, {child, WM_SETFOCUS}}));
    Journal().clear();
    SetActiveWindow(first);
    EXPECT_EQ(GetFocus(), first);
    // The child held the focus, so it is the child and not its active parent that is told of the
    // loss.
    EXPECT_EQ(Last(child, WM_KILLFOCUS).wParam, reinterpret_cast<WPARAM>(first));
    Journal().clear();
    // One call does two things: it activates the child's top-level parent, then gives the focus to
    // the child itself. The old holder is still the answer.
    EXPECT_EQ(SetFocus(child), first);
    EXPECT_EQ(GetActiveWindow(), second);
    EXPECT_EQ(GetFocus(), child);
}

// Activation leaves the program and returns in three stages: the user goes away, the program tries
// in vain to come back, and the user picks a window.
TEST_F(Focus, TheUserSwitchesToAnotherProgramAndBack) {
    HWND first = MakeShown(0, 0, 10, 10);
    HWND second = MakeShown(20, 0, 10, 10);
    plat::testing::SwitchToOtherProgram();
    Pump();
    // This exact list holds only if the messages from showing both windows have left the journal
    // before the switch. The active window loses WM_ACTIVATE first, then both windows hear
    // WM_ACTIVATEAPP, and the focus goes last.
    EXPECT_EQ(Sequence(kActivationMessages), (std::vector<P>{{second, WM_ACTIVATE},
                                                             {second, WM_ACTIVATEAPP},
                                                             {first, WM_ACTIVATEAPP},
                                                             {second, WM_KILLFOCUS}}));
    EXPECT_EQ(Last(first, WM_ACTIVATEAPP).wParam, 0u);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);

    // While the user is elsewhere the program cannot take the foreground back by itself.
    Journal().clear();
    // Three ways of asking are tried. A null answer from SetFocus could also mean that nothing had
    // the focus before, so the empty sequence is what proves that none of them worked.
    EXPECT_FALSE(SetForegroundWindow(first));
    ShowWindow(first, SW_SHOW);
    EXPECT_EQ(SetFocus(first), nullptr);
    EXPECT_TRUE(Sequence(kActivationMessages).empty());

    // This stands for the user's own choice, so it succeeds where SetForegroundWindow was refused.
    // It picks the window that was not the last active one, which shows that the choice decides
    // and not the history.
    plat::testing::ActivateWindow(first);
    Pump();
    EXPECT_EQ(Sequence(kActivationMessages), (std::vector<P>{{first, WM_ACTIVATEAPP},
                                                             {second, WM_ACTIVATEAPP},
                                                             {first, WM_ACTIVATE},
                                                             {first, WM_SETFOCUS}}));
    EXPECT_EQ(GetForegroundWindow(), first);
}

// Checks the order of activation, restoring and focus when the system restores the icon, and when
// the window does so itself in the middle of being activated.
TEST_F(Focus, AMinimisedWindowBroughtBackByTheUserIsRestoredOnce) {
    struct Case {
        const char* what;
        bool windowRestoresItself; // on WM_ACTIVATEAPP, as a full-screen display does
        std::vector<UINT> messages;
    } cases[] = {
        // Activated as an icon (no focus), then restored, then it takes the focus.
        {"restored by the system",
         false,
         {WM_ACTIVATEAPP, WM_ACTIVATE, WM_SYSCOMMAND, WM_SIZE, WM_SETFOCUS}},
        {"restored by the window",
         true,
         {WM_ACTIVATEAPP, WM_SYSCOMMAND, WM_SIZE, WM_SETFOCUS, WM_ACTIVATE}},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh window system, and SetUp has to follow the reset to prepare the
        // fixture again.
        plat::testing::ResetWindowSystem();
        SetUp();
        HWND window = MakeShown(0, 0, 100, 100);
        ShowWindow(window, SW_MINIMIZE);
        EXPECT_EQ(GetForegroundWindow(), nullptr) << "the icon leaves the program inactive";
        Answers() = [&](HWND w, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            // The wParam test leaves out deactivation, and IsIconic leaves out a window that is
            // already restored. SendMessageA finishes the restore before WM_ACTIVATEAPP returns,
            // which is why WM_SYSCOMMAND, WM_SIZE and WM_SETFOCUS come ahead of WM_ACTIVATE in the
            // second case.
            if (c.windowRestoresItself && message == WM_ACTIVATEAPP && wParam && IsIconic(w)) {
                SendMessageA(w, WM_SYSCOMMAND, SC_RESTORE, 0);
            }
            // No answer is given on any path, so the handler adds the restore without supplying a
            // result for the message.
            return std::nullopt;
        };
        // Minimising has sent messages of its own, which must not count towards the restore.
        Journal().clear();
        plat::testing::ActivateWindow(window);
        Pump();
        // The lists hold one WM_SYSCOMMAND and one WM_SIZE each, so a second restore by the system
        // after the window's own would fail here.
        EXPECT_EQ(
            MessagesOf(window, {WM_ACTIVATEAPP, WM_ACTIVATE, WM_SYSCOMMAND, WM_SIZE, WM_SETFOCUS}),
            c.messages)
            << c.what;
        EXPECT_EQ(Last(window, WM_SIZE).wParam, SIZE_RESTORED) << c.what;
        EXPECT_FALSE(IsIconic(window)) << c.what;
        EXPECT_EQ(GetFocus(), window) << c.what;
    }
}

// Runs three ways of losing the active window, each with and without a second window to take over.
TEST_F(Focus, LosingTheActiveWindowPassesActivationOn) {
    enum class Loss { Hide, Minimise, Destroy };
    for (Loss loss : {Loss::Hide, Loss::Minimise, Loss::Destroy}) {
        for (bool another : {true, false}) {
            plat::testing::ResetWindowSystem();
            SetUp();
            // Null when there is no other window, so the same variable also serves as the expected
            // active and focused window below.
            HWND behind = another ? MakeShown(0, 0, 10, 10) : nullptr;
            HWND front = MakeShown(20, 0, 10, 10);
            if (loss == Loss::Hide) ShowWindow(front, SW_HIDE);
            if (loss == Loss::Minimise) ShowWindow(front, SW_MINIMIZE);
            if (loss == Loss::Destroy) DestroyWindow(front);
            SCOPED_TRACE(::testing::Message() << "loss " << static_cast<int>(loss)
                                              << (another ? " with another window" : " alone"));
            EXPECT_EQ(GetActiveWindow(), behind);
            EXPECT_EQ(GetFocus(), behind);
            EXPECT_EQ(MessagesOf(front, {WM_KILLFOCUS}).size(), 1u);
            if (!another) {
                EXPECT_EQ(GetForegroundWindow(), nullptr) << "another program is in front";
                if (loss != Loss::Destroy) {
                    // Checked for hiding and minimising only; the test makes no claim about a
                    // destroyed window.
                    EXPECT_EQ(Last(front, WM_ACTIVATEAPP).wParam, 0u);
                }
            } else {
                // Activation stayed inside the program, so the window that takes over must not be
                // told that the program became active.
                EXPECT_TRUE(MessagesOf(behind, {WM_ACTIVATEAPP}).empty());
            }
        }
    }
}

// However the capture goes, its holder gets exactly one WM_CAPTURECHANGED, whose lParam names the
// new holder or is null.
TEST_F(Focus, CaptureIsAnnouncedWheneverItIsLost) {
    enum class Loss { Release, OtherWindow, Destroy, Deactivate };
    for (Loss loss : {Loss::Release, Loss::OtherWindow, Loss::Destroy, Loss::Deactivate}) {
        plat::testing::ResetWindowSystem();
        SetUp();
        HWND window = MakeShown(0, 0, 10, 10);
        HWND other = MakeShown(20, 0, 10, 10);
        EXPECT_EQ(SetCapture(window), nullptr);
        // Capturing again for the same window answers that window and must stay silent; the count
        // of one further down would catch a message sent here.
        EXPECT_EQ(SetCapture(window), window);
        EXPECT_EQ(GetCapture(), window);
        // Stays null unless another window takes the capture over.
        HWND expectedNew = nullptr;
        switch (loss) {
        case Loss::Release:
            EXPECT_TRUE(ReleaseCapture());
            break;
        case Loss::OtherWindow:
            EXPECT_EQ(SetCapture(other), window);
            expectedNew = other;
            break;
        case Loss::Destroy:
            DestroyWindow(window);
            break;
        case Loss::Deactivate:
            plat::testing::SwitchToOtherProgram();
            Pump();
            break;
        }
        SCOPED_TRACE(::testing::Message() << "loss " << static_cast<int>(loss));
        EXPECT_EQ(GetCapture(), expectedNew);
        // An assertion, because the next check reads the message that this one proves to exist.
        ASSERT_EQ(MessagesOf(window, {WM_CAPTURECHANGED}).size(), 1u);
        EXPECT_EQ(Last(window, WM_CAPTURECHANGED).lParam, reinterpret_cast<LPARAM>(expectedNew));
        if (loss == Loss::Destroy) {
            // The loss is announced while the window still exists, before WM_DESTROY.
            EXPECT_EQ(MessagesOf(window, {WM_CAPTURECHANGED, WM_DESTROY}),
                      (std::vector<UINT>{WM_CAPTURECHANGED, WM_DESTROY}));
        }
        // Releasing what is not held says nothing to anyone.
        ReleaseCapture();
        ReleaseCapture();
        // When the other window took the capture, the first release took it away again and added a
        // second message. In the remaining cases nothing was held, so the count stays at one.
        EXPECT_EQ(Sequence({WM_CAPTURECHANGED}).size(), expectedNew ? 2u : 1u);
    }
}

TEST_F(Focus, CursorDisplayCountAndPosition) {
    EXPECT_EQ(plat::testing::CursorShowCount(), 0) << "shown at start";
    // ShowCursor answers the new count, not the old one: two hides from 0 give -1 and -2, and it
    // takes two shows to return to 0.
    EXPECT_EQ(ShowCursor(0), -1);
    EXPECT_EQ(ShowCursor(0), -2);
    EXPECT_EQ(ShowCursor(1), -1);
    EXPECT_EQ(ShowCursor(1), 0);
    EXPECT_EQ(ShowCursor(1), 1) << "the count has no ceiling either";

    // Positions are held to the screen, here 1024 by 768, so the last valid point is 1023, 767.
    // For example -5, 9999 becomes 0, 767; each axis is limited by itself.
    struct Case {
        int x, y, expectedX, expectedY;
    } cases[] = {{10, 20, 10, 20}, {-5, 9999, 0, 767}, {2000, -1, 1023, 0}};
    for (const Case& c : cases) {
        EXPECT_TRUE(SetCursorPos(c.x, c.y));
        POINT at;
        ASSERT_TRUE(GetCursorPos(&at));
        EXPECT_EQ(at.x, c.expectedX) << c.x;
        EXPECT_EQ(at.y, c.expectedY) << c.y;
    }
    plat::testing::SetScreenSize(640, 480);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
    // The limits follow the new screen size: 1000, 1000 lies outside 640 by 480 and ends at its
    // last pixel.
    SetCursorPos(1000, 1000);
    POINT at;
    GetCursorPos(&at);
    EXPECT_EQ(at.x, 639);
    EXPECT_EQ(at.y, 479);
}

} // namespace
} // namespace window_test
