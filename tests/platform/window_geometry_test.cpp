// Frames and rectangles, coordinates, moving, the show states, and finding windows.
#include "window_fixture.h"

namespace window_test {
namespace {

using Geometry = WindowTest;

// The style a window library builds for a caption window with system menu and minimise box.
constexpr DWORD kGameStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// AdjustWindowRect pushes each edge outwards by the frame that the style asks for, so a client
// rectangle at the origin gives the frame widths directly. With WS_CAPTION the sides grow by 3 and
// the top by 21, which is the 3 of frame plus 18 of title bar; a menu adds another 18, giving -39.
// The sizing frame is 4 wide, so its top is -22.
TEST_F(Geometry, FramesGrowTheClientRectangleByFixedMetrics) {
    struct Case {
        const char* what;
        DWORD style;
        BOOL menu;
        RECT expected; // around the client rectangle {0, 0, 320, 240}
    } cases[] = {
        {"borderless popup", WS_POPUP, 0, {0, 0, 320, 240}},
        {"thin border", WS_POPUP | WS_BORDER, 0, {-1, -1, 321, 241}},
        {"caption", WS_CAPTION, 0, {-3, -21, 323, 243}},
        {"caption and menu", kGameStyle, 1, {-3, -39, 323, 243}},
        {"sizing frame", WS_OVERLAPPEDWINDOW, 0, {-4, -22, 324, 244}},
        {"scroll bars are not counted", WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, {0, 0, 320, 240}},
    };
    for (const Case& c : cases) {
        // The rectangle is adjusted in place, so each row needs a fresh one or the frames would
        // add up.
        RECT rect{0, 0, 320, 240};
        ASSERT_TRUE(AdjustWindowRect(&rect, c.style, c.menu));
        EXPECT_EQ(rect.left, c.expected.left) << c.what;
        EXPECT_EQ(rect.top, c.expected.top) << c.what;
        EXPECT_EQ(rect.right, c.expected.right) << c.what;
        EXPECT_EQ(rect.bottom, c.expected.bottom) << c.what;
    }
    // The maximised sizes expected in ShowStates are worked out from this 1024 by 768 screen.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
}

// Takes the adjusted rectangle through a real window and back. For kGameStyle, {60, 40, 380, 280}
// becomes {57, 19, 383, 283}, a window of 326 by 264 whose client area must start at 60, 40 again
// and measure 320 by 240.
TEST_F(Geometry, AWindowMadeFromTheAdjustedRectangleHasTheWantedClientArea) {
    // A window library's way: adjust {x, y, x + w, y + h} for the style, then create.
    for (DWORD style :
         {WS_POPUP, kGameStyle, DWORD{WS_OVERLAPPEDWINDOW}, WS_CAPTION | WS_VSCROLL}) {
        RECT rect{60, 40, 60 + 320, 40 + 240};
        AdjustWindowRect(&rect, style, 0);
        HWND window =
            Make(style, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        RECT client;
        GetClientRect(window, &client);
        // Client coordinates start at 0, 0, so converting that point gives the place of the client
        // area on the screen.
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        SCOPED_TRACE(::testing::Message() << std::hex << style);
        // AdjustWindowRect leaves scroll bars out, so a vertical bar is cut from the client width
        // instead. Only the right edge moves in; the origin and the height stay as they were.
        const LONG scrollBar = (style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
        EXPECT_EQ(client.right, 320 - scrollBar);
        EXPECT_EQ(client.bottom, 240);
        EXPECT_EQ(origin.x, 60);
        EXPECT_EQ(origin.y, 40);
        RECT outer;
        GetWindowRect(window, &outer);
        EXPECT_EQ(outer.left, rect.left);
        EXPECT_EQ(outer.bottom, rect.bottom);
    }
}

// Child positions count from the parent's client origin, not from its outer corner. The parent's
// frame puts that origin at 100 + 3, 50 + 21; the child at 10, 20 therefore has its outer corner
// at 113, 91, and its border of 1 puts its own client area at 114, 92.
TEST_F(Geometry, ChildWindowsLiveInTheirParentsClientArea) {
    HWND parent = Make(WS_CAPTION, 100, 50, 206, 261); // client at 103, 71
    HWND child = Make(WS_CHILD | WS_BORDER, 10, 20, 52, 32, parent);
    RECT outer;
    GetWindowRect(child, &outer);
    EXPECT_EQ(outer.left, 113);
    EXPECT_EQ(outer.top, 91);
    POINT point{0, 0};
    ClientToScreen(child, &point);
    EXPECT_EQ(point.x, 114);
    EXPECT_EQ(point.y, 92);
    // The point still holds the child's client origin on the screen, 114, 92. Taking off the
    // parent's 103, 71 leaves 11, 21, the same pair that WM_MOVE reported when the child was
    // created.
    ScreenToClient(parent, &point);
    EXPECT_EQ(point.x, 11);
    EXPECT_EQ(point.y, 21);
    EXPECT_EQ(Last(child, WM_MOVE).lParam, MAKELPARAM(11, 21)) << "in the parent's client area";

    // Moving the parent carries the child along without telling it.
    Journal().clear();
    // At 0, 0 the parent's client area starts at 3, 21. The child's offset of 11, 21 within it has
    // not changed, so its client origin becomes 14, 42, and no WM_MOVE is due because that message
    // carries the offset.
    MoveWindow(parent, 0, 0, 206, 261, 1);
    point = {0, 0};
    ClientToScreen(child, &point);
    EXPECT_EQ(point.x, 14);
    EXPECT_EQ(point.y, 42);
    EXPECT_TRUE(MessagesOf(child).empty());
}

// WM_MOVE and WM_SIZE are sent only for a part that really changes: the first row passes the
// present place and size and gets neither. The zeros in the "move" and "resize" rows are ignored
// because SWP_NOSIZE or SWP_NOMOVE switches that pair off.
TEST_F(Geometry, MovingAndResizingReportWhatChanged) {
    struct Case {
        const char* what;
        int x, y, width, height;
        UINT flags;
        std::vector<UINT> messages;
        RECT after;
    } cases[] = {
        {"same place", 10, 10, 100, 100, SWP_NOZORDER, {}, {10, 10, 110, 110}},
        {"move", 20, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER, {WM_MOVE}, {20, 30, 120, 130}},
        {"resize", 0, 0, 50, 60, SWP_NOMOVE | SWP_NOZORDER, {WM_SIZE}, {10, 10, 60, 70}},
        {"both", 5, 5, 70, 80, SWP_NOZORDER, {WM_MOVE, WM_SIZE}, {5, 5, 75, 85}},
    };
    for (const Case& c : cases) {
        // Each row starts from a new window at {10, 10, 110, 110}, so its expected rectangle does
        // not depend on the rows before it.
        HWND window = Make(WS_POPUP, 10, 10, 100, 100);
        Journal().clear();
        // The window's whole journal is compared afterwards, so SWP_NOACTIVATE keeps activation
        // messages out of it.
        EXPECT_TRUE(
            SetWindowPos(window, nullptr, c.x, c.y, c.width, c.height, c.flags | SWP_NOACTIVATE));
        EXPECT_EQ(MessagesOf(window), c.messages) << c.what;
        RECT rect;
        GetWindowRect(window, &rect);
        EXPECT_EQ(rect.left, c.after.left) << c.what;
        EXPECT_EQ(rect.top, c.after.top) << c.what;
        EXPECT_EQ(rect.right, c.after.right) << c.what;
        EXPECT_EQ(rect.bottom, c.after.bottom) << c.what;
        DestroyWindow(window);
    }
}

// One window goes through the states in turn and each step starts from the state the last one
// left, so the order of the calls matters. Its normal outer size of 326 by 264 holds a client area
// of 320 by 240.
TEST_F(Geometry, ShowStates) {
    HWND window = Make(WS_CAPTION, 100, 100, 326, 264);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, window);
    EXPECT_FALSE(IsWindowVisible(child)) << "its parent is hidden";
    EXPECT_FALSE(ShowWindow(window, SW_SHOWNORMAL)) << "answers: it was hidden";
    EXPECT_TRUE(IsWindowVisible(child));
    Journal().clear();

    // The answer is whether the window was visible before the call, not whether the call worked.
    EXPECT_TRUE(ShowWindow(window, SW_MINIMIZE));
    EXPECT_TRUE(IsIconic(window));
    EXPECT_EQ(Last(window, WM_SIZE).wParam, SIZE_MINIMIZED);

    ShowWindow(window, SW_SHOWMAXIMIZED);
    EXPECT_FALSE(IsIconic(window));
    EXPECT_TRUE(IsZoomed(window));
    RECT outer;
    GetWindowRect(window, &outer);
    // A maximised window hides its side frames beyond the screen edges: -3 on the left and 1024 +
    // 3 on the right. The client area then spans the full 1024, while the title bar still takes 18
    // from the height and leaves 750.
    EXPECT_EQ(outer.left, -3) << "the frame just outside the screen";
    EXPECT_EQ(outer.right, 1027);
    EXPECT_EQ(Last(window, WM_SIZE).wParam, SIZE_MAXIMIZED);
    EXPECT_EQ(Last(window, WM_SIZE).lParam, MAKELPARAM(1024, 768 - 18));

    // Minimised from maximised, SW_RESTORE brings back the maximised window, and then the
    // normal one.
    ShowWindow(window, SW_MINIMIZE);
    ShowWindow(window, SW_RESTORE);
    EXPECT_TRUE(IsZoomed(window));
    EXPECT_EQ(Last(window, WM_SIZE).wParam, SIZE_MAXIMIZED);
    ShowWindow(window, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(window));
    // The normal rectangle has survived both the minimising and the maximising: left 100 and
    // bottom 100 + 264.
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.left, 100);
    EXPECT_EQ(outer.bottom, 364);
    EXPECT_EQ(Last(window, WM_SIZE).wParam, SIZE_RESTORED);
    EXPECT_EQ(Last(window, WM_SIZE).lParam, MAKELPARAM(320, 240));

    EXPECT_TRUE(ShowWindow(window, SW_HIDE));
    EXPECT_FALSE(ShowWindow(window, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_FALSE(ShowWindow(window, 42));
}

TEST_F(Geometry, FindingWindowsByClassAndTitle) {
    // A second class gives the class filter something to tell apart. The order of creation below
    // also matters, since the newest window is at the front and is found first.
    RegisterRecorder("CT_Base_Window_Class_wCursor", 0, 4);
    HWND launcher =
        Make(WS_POPUP, 0, 0, 10, 10, nullptr, "CT_Base_Window_Class_wCursor", "Kalvenor Setup");
    HWND game = Make(WS_POPUP, 0, 0, 10, 10, nullptr, kRecorder, "Kalvenor");
    HWND other = Make(WS_POPUP, 0, 0, 10, 10, nullptr, kRecorder, "Debug Window");
    // A null class or title matches anything, and case is ignored in both. A title must match as a
    // whole: "Kalvenor" does not find "Kalvenor Setup".
    struct Case {
        const char* windowClass;
        const char* title;
        HWND expected;
    } cases[] = {
        {"ct_base_window_class_wcursor", nullptr, launcher},
        {nullptr, "KALVENOR", game},
        {kRecorder, nullptr, other}, // the front-most of the class
        {kRecorder, "Kalvenor", game},
        {"CT_Base_Window_Class_wCursor", "Kalvenor", nullptr},
        {"NoSuchClass", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Streaming a null char pointer is undefined, so the failure text puts "any" in its place.
        EXPECT_EQ(FindWindowA(c.windowClass, c.title), c.expected)
            << (c.windowClass ? c.windowClass : "any") << " " << (c.title ? c.title : "any");
    }

    // The walk from the front: newest first, an activated window comes to the front.
    EXPECT_EQ(GetTopWindow(nullptr), other);
    EXPECT_EQ(GetWindow(other, GW_HWNDNEXT), game);
    EXPECT_EQ(GetWindow(game, GW_HWNDNEXT), launcher);
    EXPECT_EQ(GetWindow(launcher, GW_HWNDNEXT), nullptr);
    ShowWindow(launcher, SW_SHOW);
    EXPECT_EQ(GetTopWindow(nullptr), launcher);
    EXPECT_EQ(FindWindowA(nullptr, nullptr), launcher);
    char title[32];
    // The answer counts the characters copied without the terminating null: 8 for "Kalvenor".
    EXPECT_EQ(GetWindowTextA(game, title, sizeof title), 8);
    EXPECT_STREQ(title, "Kalvenor");
}

} // namespace
} // namespace window_test
