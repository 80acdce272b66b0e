// The user's input: keys with their key data, mouse moves and buttons, double clicks and
// where each goes.
#include "plat/testing/clock.h"
#include "window_fixture.h"

namespace window_test {
namespace {

using Input = WindowTest;
using plat::testing::Button;

// Virtual keys used here.
constexpr UINT kA = 0x41;
constexpr UINT kX = 0x58;
// The tests press the left or right shift key, but the window is told of this common one; the scan
// code in the key data still tells the two apart.
constexpr UINT kShift = 0x10;
constexpr UINT kLeftShift = 0xA0;
constexpr UINT kRightShift = 0xA1;
constexpr UINT kAlt = 0x12;
constexpr UINT kRight = 0x27;
constexpr UINT kF10 = 0x79;

// The only message a window got since the journal was cleared.
Seen Only(HWND window) {
    // Messages to other windows are passed over, so a test with several windows can still ask
    // about one.
    std::vector<Seen> seen;
    for (const Seen& s : Journal()) {
        if (s.window == window) seen.push_back(s);
    }
    EXPECT_EQ(seen.size(), 1u);
    return seen.empty() ? Seen{window, WM_NULL, 0, 0} : seen.front();
}

// The key data packs the repeat count in the low word, the scan code above it and flags at the
// top. 0xC01E0001 is count 1, scan code 0x1E and the two top bits, for a release of a key that was
// down; 0x01000000 marks an extended key and 0x20000000 that Alt is held. The rows share one
// keyboard, so their order counts: the second press of kA is a repeat only because the first was
// not released. The right shift is no repeat although the left is still down, as each key has its
// own state.
TEST_F(Input, KeysReachTheFocusWithTheirKeyData) {
    plat::testing::VirtualClock clock(500);
    HWND window = MakeShown(0, 0, 100, 100);
    struct Case {
        bool down;
        UINT key;
        UINT scan;
        bool extended;
        UINT message;
        WPARAM reported;
        DWORD data;
    } cases[] = {
        {true, kA, 0x1E, false, WM_KEYDOWN, kA, 0x001E0001},
        {true, kA, 0x1E, false, WM_KEYDOWN, kA, 0x401E0001}, // held: repeats say so
        {false, kA, 0x1E, false, WM_KEYUP, kA, 0xC01E0001},
        {true, kRight, 0x4D, true, WM_KEYDOWN, kRight, 0x014D0001},
        {true, kLeftShift, 0x2A, false, WM_KEYDOWN, kShift, 0x002A0001},
        {true, kRightShift, 0x36, false, WM_KEYDOWN, kShift, 0x00360001},
        {false, kRightShift, 0x36, false, WM_KEYUP, kShift, 0xC0360001},
        {true, kF10, 0x44, false, WM_SYSKEYDOWN, kF10, 0x00440001},
        {false, kF10, 0x44, false, WM_SYSKEYUP, kF10, 0xC0440001},
        {true, kAlt, 0x38, false, WM_SYSKEYDOWN, kAlt, 0x20380001},
        {true, kX, 0x2D, false, WM_SYSKEYDOWN, kX, 0x202D0001}, // with Alt held
        {false, kX, 0x2D, false, WM_SYSKEYUP, kX, 0xE02D0001},
        {false, kAlt, 0x38, false, WM_SYSKEYUP, kAlt, 0xC0380001},
    };
    for (const Case& c : cases) {
        Journal().clear();
        // The time is read before the press and the clock moves on by 7 before the message is
        // taken. The first row is pressed at 500 and taken at 507, so a stamp made on delivery
        // would show.
        DWORD pressedAt = clock.Now();
        if (c.down) {
            plat::testing::KeyDown(c.key, c.scan, c.extended);
        } else {
            plat::testing::KeyUp(c.key, c.scan, c.extended);
        }
        clock.Advance(7);
        Pump();
        Seen seen = Only(window);
        EXPECT_EQ(seen.message, c.message) << std::hex << c.key << " " << c.data;
        EXPECT_EQ(seen.wParam, c.reported) << std::hex << c.data;
        // Releases set the top bit, so the comparison uses the low 32 bits and does not depend on
        // how the wider lParam extends the sign.
        EXPECT_EQ(static_cast<DWORD>(seen.lParam), c.data) << std::hex << c.data;
        EXPECT_EQ(GetMessageTime(), static_cast<LONG>(pressedAt)) << "stamped when pressed";
    }
}

// Two ways of lacking the focus are compared: the window is still active but minimised, or another
// program is in front.
TEST_F(Input, KeysWithoutTheFocus) {
    HWND window = MakeShown(0, 0, 100, 100);
    // A minimised active window has no focus and gets keys as the system's.
    ShowWindow(window, SW_SHOWMINIMIZED);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetActiveWindow(), window);
    Journal().clear();
    plat::testing::KeyDown(kA, 0x1E);
    Pump();
    // The same key without Alt would come as WM_KEYDOWN if the window had the focus.
    EXPECT_EQ(Only(window).message, WM_SYSKEYDOWN);

    // While another program is in front, keys are not the program's.
    plat::testing::KeyUp(kA, 0x1E);
    plat::testing::SwitchToOtherProgram();
    plat::testing::KeyDown(kA, 0x1E);
    // Clearing after the switch drops what the switch itself recorded. The queued release is not
    // lost, because it enters the journal only when Pump delivers it.
    Journal().clear();
    Pump();
    EXPECT_TRUE(MessagesOf(window, {WM_KEYDOWN, WM_SYSKEYDOWN}).empty());
    EXPECT_EQ(MessagesOf(window, {WM_SYSKEYUP}).size(), 1u) << "the release came before";
}

TEST_F(Input, ButtonsGoToTheClientAreaUnderTheCursor) {
    plat::testing::VirtualClock clock(100);
    // The right and bottom edges of the client area are exclusive: a press at 302, 217 hits its
    // last pixel, and 303, 217 already lies on the frame.
    HWND framed = Make(WS_CAPTION, 100, 100, 206, 121); // client {103, 121} to {303, 218}
    ShowWindow(framed, SW_SHOW);
    Pump();
    // The flags give the buttons held after the event. Releasing the left one while the right is
    // down therefore reports MK_RBUTTON alone, and the last release reports 0. The rows depend on
    // each other, since a button stays down until a later row releases it.
    struct Case {
        Button button;
        bool press;
        int x, y;
        UINT message; // WM_NULL: nothing arrives
        WPARAM flags;
    } cases[] = {
        {Button::Left, true, 113, 141, WM_LBUTTONDOWN, MK_LBUTTON},
        {Button::Right, true, 113, 141, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON},
        {Button::Left, false, 113, 141, WM_LBUTTONUP, MK_RBUTTON},
        {Button::Right, false, 113, 141, WM_RBUTTONUP, 0},
        {Button::Middle, true, 302, 217, WM_MBUTTONDOWN, MK_MBUTTON},
        {Button::Middle, false, 303, 217, WM_NULL, 0}, // the frame: no client message
        {Button::Left, true, 150, 110, WM_NULL, 0},    // the caption
        {Button::Left, false, 150, 110, WM_NULL, 0},
        {Button::Left, true, 500, 500, WM_NULL, 0}, // no window there
        {Button::Left, false, 500, 500, WM_NULL, 0},
    };
    for (const Case& c : cases) {
        Journal().clear();
        if (c.press) {
            plat::testing::PressButton(c.button, c.x, c.y);
        } else {
            plat::testing::ReleaseButton(c.button, c.x, c.y);
        }
        Pump();
        // Pressing can also bring moves and activation, so only button messages are compared.
        std::vector<UINT> buttons =
            MessagesOf(framed, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP,
                                WM_MBUTTONDOWN, WM_MBUTTONUP});
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        if (c.message == WM_NULL) {
            EXPECT_TRUE(buttons.empty());
            continue;
        }
        // A fatal check, because the lines below read the message it makes sure of.
        ASSERT_EQ(buttons, std::vector<UINT>{c.message});
        Seen seen = Last(framed, c.message);
        EXPECT_EQ(seen.wParam, c.flags);
        // 113, 141 on the screen becomes 10, 20 from the client origin at 103, 121.
        EXPECT_EQ(seen.lParam, MAKELPARAM(c.x - 103, c.y - 121)) << "client coordinates";
    }
}

// Both events are queued before Pump, and the release lies outside the window. It still arrives
// because the capture is looked up on taking it, after the press has been handled.
TEST_F(Input, TheCapturingWindowGetsTheMouseEverywhereWhenItIsTaken) {
    HWND window = MakeShown(100, 100, 50, 50);
    // Like a window library: capture on press. The release is routed only when it is taken,
    // so it goes to the capture set while the press was handled.
    Answers() = [](HWND w, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_LBUTTONDOWN) SetCapture(w);
        if (message == WM_LBUTTONUP) ReleaseCapture();
        return std::nullopt;
    };
    plat::testing::PressButton(Button::Left, 110, 110);
    plat::testing::ReleaseButton(Button::Left, 50, 60);
    Pump();
    Seen up = Last(window, WM_LBUTTONUP);
    // 50, 60 is left of and above the client origin at 100, 100, so the position is -50, -40.
    // LOWORD and HIWORD give unsigned halves, 65486 and 65496, hence the casts of the expected
    // values.
    EXPECT_EQ(LOWORD(up.lParam), static_cast<WORD>(-50));
    EXPECT_EQ(HIWORD(up.lParam), static_cast<WORD>(-40));
    EXPECT_EQ(GetCapture(), nullptr);
}

// The second click pairs up at 500 ms and 2 pixels, but not at 501 ms or 3 pixels. A pair uses up
// both clicks, so the third is a plain press after a double click; after a failed pair the second
// click starts afresh and the third completes it.
TEST_F(Input, DoubleClicksOnlyForClassesThatAskAndOnlyCloseInTimeAndPlace) {
    struct Case {
        const char* windowClass;
        DWORD gap;
        int shift;
        UINT second;
        UINT third; // 10 ms after the second, at its place
    } cases[] = {
        {kDoubleClicker, 0, 0, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}, // a pair, then a new one
        {kDoubleClicker, 500, 2, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN},
        {kDoubleClicker, 501, 0, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK},
        {kDoubleClicker, 0, 3, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK},
        {kRecorder, 0, 0, WM_LBUTTONDOWN, WM_LBUTTONDOWN},
    };
    for (const Case& c : cases) {
        // Every row starts from a reset window system and a clock back at 0, so the last click of
        // one row cannot pair with the first of the next.
        plat::testing::ResetWindowSystem();
        SetUp();
        plat::testing::VirtualClock clock(0);
        HWND window = MakeShown(0, 0, 100, 100, c.windowClass);
        plat::testing::Click(Button::Left, 50, 50);
        clock.Advance(c.gap);
        plat::testing::Click(Button::Left, 50 + c.shift, 50);
        clock.Advance(10);
        plat::testing::Click(Button::Left, 50 + c.shift, 50);
        // The clicks are taken only now, when the clock has already passed them all, so the gaps
        // must come from the times at which they were made.
        Pump();
        SCOPED_TRACE(::testing::Message() << c.windowClass << " " << c.gap << " " << c.shift);
        EXPECT_EQ(MessagesOf(window, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP}),
                  (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, c.second, WM_LBUTTONUP, c.third,
                                     WM_LBUTTONUP}));
    }
}

// Waiting moves collapse into one, but not across a button: the move after the press stays a
// message of its own, and the order move, press, move is kept.
TEST_F(Input, MovesMergeUntilTakenAndTheCursorFollowsAtOnce) {
    plat::testing::VirtualClock clock(0);
    HWND window = MakeShown(10, 10, 100, 100);
    plat::testing::MoveCursor(20, 20);
    clock.Advance(5);
    plat::testing::MoveCursor(30, 40);
    POINT at;
    GetCursorPos(&at);
    EXPECT_EQ(at.x, 30) << "the cursor is where the mouse is, before any message";
    EXPECT_EQ(plat::testing::PendingInput(), 1u) << "one move: where the mouse is now";
    plat::testing::MoveCursor(500, 500); // off the window: no message
    plat::testing::PressButton(Button::Left, 30, 40);
    plat::testing::MoveCursor(35, 45);
    Pump();
    EXPECT_EQ(plat::testing::PendingInput(), 0u);
    std::vector<Seen> moves;
    for (const Seen& s : Journal()) {
        if (s.message == WM_MOUSEMOVE) moves.push_back(s);
    }
    ASSERT_EQ(moves.size(), 2u);
    // 35, 45 less the window's corner at 10, 10. The button pressed before this move is still
    // held, so its flag is set.
    EXPECT_EQ(moves[1].lParam, MAKELPARAM(25, 35));
    EXPECT_EQ(moves[1].wParam, MK_LBUTTON);
    EXPECT_EQ(MessagesOf(window, {WM_MOUSEMOVE, WM_LBUTTONDOWN}),
              (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MOUSEMOVE}));
}

// The second window shown is the active one. The press at 50, 50 lies only in the first, since the
// other starts at 200.
TEST_F(Input, PressingOnAnInactiveWindowActivatesItFirst) {
    HWND back = MakeShown(0, 0, 100, 100);
    HWND front = MakeShown(200, 0, 100, 100);
    plat::testing::PressButton(Button::Left, 50, 50);
    Pump();
    EXPECT_EQ(GetActiveWindow(), back);
    // Activation and focus must be complete before the press arrives, so that its handler already
    // runs in the active window.
    EXPECT_EQ(MessagesOf(back, {WM_ACTIVATE, WM_SETFOCUS, WM_LBUTTONDOWN}),
              (std::vector<UINT>{WM_ACTIVATE, WM_SETFOCUS, WM_LBUTTONDOWN}));
    // The low word tells activation by click from other kinds; the high word is for the minimised
    // state.
    EXPECT_EQ(LOWORD(Last(back, WM_ACTIVATE).wParam), WA_CLICKACTIVE);
    EXPECT_EQ(Last(front, WM_ACTIVATE).wParam, WA_INACTIVE);
}

} // namespace
} // namespace window_test
