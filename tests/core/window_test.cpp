// Library windows: the flags' styles and classes, real and virtual children, placement, zoom,
// menus, and windows closed or deleted with children.
#include <gtest/gtest.h>

#include <string>

#include "core/mouse_region.h"
#include "window_test_support.h"

namespace {

using kalv::test::TestWindow;
using kalv::test::WindowTest;
namespace pt = plat::testing;

// Opens library windows with chosen flags, parents and menus and compares the library's record of
// each with what the window system reports. Sizes and positions are those of the client area in
// screen coordinates, so a frame, caption or menu row must not change them. Real children have a
// Windows window of their own, while virtual children exist in the library alone and take their
// place from the parent. The hook calls collected in the window's event string show the order of
// opening, closing, zooming and focus changes. The menu tests edit the command records first and
// then check that the menu bar follows.
struct ClientArea {
    plat::LONG x, y, width, height;
    friend bool operator==(const ClientArea&, const ClientArea&) = default;
};

// Lets a failed comparison print as, for example, 320x240 at 60,70. It must stay in the namespace
// of the type, where the test library looks for it.
std::ostream& operator<<(std::ostream& os, const ClientArea& a) {
    return os << a.width << "x" << a.height << " at " << a.x << "," << a.y;
}

// The client rectangle starts at 0,0 in its own coordinates and so yields just the size; the
// screen position comes from converting that corner.
ClientArea ClientOf(plat::HWND window) {
    plat::RECT r;
    plat::GetClientRect(window, &r);
    plat::POINT corner{0, 0};
    plat::ClientToScreen(window, &corner);
    return {corner.x, corner.y, r.right - r.left, r.bottom - r.top};
}

// A name longer than 63 characters would be cut to fit the buffer with its terminator.
std::string ClassOf(plat::HWND window) {
    char name[64];
    plat::GetClassNameA(window, name, sizeof name);
    return name;
}

// The list is linked through memory handles, so each step turns a handle into its window to read
// the next link. A null handle ends it, and an empty list gives false.
bool IsTopLevel(CBaseWindow* window) {
    for (CMEM* h = g_TopLevelWindows.head; h; h = CBaseWindow::FromHandle(h)->next) {
        if (h == window->Handle()) return true;
    }
    return false;
}

// Each case opens one window at the same place and checks style, class, client area, input region,
// visibility and list membership, then deletes it, so that no case sees the window of another.
TEST_F(WindowTest, FlagsChooseTheStyleAndTheClass) {
    using namespace plat;
    const struct {
        std::uint32_t flags;
        DWORD style;
        const char* windowClass;
    } cases[] = {
        {0, WS_POPUP, kBaseWindowClass},
        {0x80000000, WS_POPUP, kBaseWindowClass},
        {kWinCaption, WS_CAPTION, kBaseWindowClass},
        {kWinStandardFrame, WS_POPUP | 0x00CB0000, kBaseWindowClass},
        {kWinVScroll | kWinHScroll, WS_POPUP | WS_VSCROLL | WS_HSCROLL, kBaseWindowClass},
        {kWinMaximiseBox | kWinMinimiseBox | kWinSystemMenu | kWinThickFrame,
         WS_POPUP | WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_SYSMENU | WS_THICKFRAME, kBaseWindowClass},
        {kWinArrowCursor | kWinCaption, WS_CAPTION, kBaseWindowClassWithCursor},
        {kWinInputRegion | kWinDoubleClickChannels, WS_POPUP, kBaseWindowClass},
        // The game's window.
        {0x80000987, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, kBaseWindowClass},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << "flags 0x" << c.flags);
        TestWindow* w = Open(c.flags, CRect(320, 240, 60, 70));
        ASSERT_NE(w->hwnd, nullptr);
        // Visibility depends on the show flag and is checked by itself below, so its bit is masked
        // out of the style.
        EXPECT_EQ(GetWindowLongPtrA(w->hwnd, GWL_STYLE) & ~LONG_PTR{WS_VISIBLE}, c.style);
        EXPECT_EQ(ClassOf(w->hwnd), c.windowClass);
        // The frame goes round the client area; scroll bars take their room from it.
        const int scrollX = (c.flags & kWinVScroll) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
        // A vertical bar takes width and a horizontal one takes height, so the case with both
        // loses some of each.
        const int scrollY = (c.flags & kWinHScroll) ? GetSystemMetrics(SM_CYHSCROLL) : 0;
        EXPECT_EQ(ClientOf(w->hwnd), (ClientArea{60, 70, 320 - scrollX, 240 - scrollY}));
        // The region exists exactly when the flag asks for it.
        EXPECT_EQ(w->region != nullptr, (c.flags & kWinInputRegion) != 0);
        const bool shown = (c.flags & kWinShowOnCreate) != 0;
        EXPECT_EQ(IsWindowVisible(w->hwnd) != 0, shown);
        // A window shown on creation also comes to the foreground, which is why its events end
        // with activated; a hidden one logs created alone.
        EXPECT_EQ(GetForegroundWindow() == w->hwnd, shown);
        EXPECT_EQ(w->events, shown ? "created activated " : "created ");
        EXPECT_TRUE(w->IsOpen());
        EXPECT_TRUE(IsTopLevel(w));

        // The last window takes the Windows cursor with it unless it shows the arrow.
        const int cursorCount = pt::CursorShowCount();
        // This is the only window open, so deleting it counts as closing the last one. The cursor
        // count has to be read before it.
        Delete(w);
        EXPECT_EQ(pt::CursorShowCount(), cursorCount - ((c.flags & kWinArrowCursor) ? 0 : 1));
        EXPECT_EQ(g_OpenWindowCount, 0);
        EXPECT_EQ(g_TopLevelWindows.head, nullptr);
    }
}

// The child's place is given relative to the parent's client area: 100,50 plus 10,20 puts it at
// 110,70 on the screen.
TEST_F(WindowTest, ChildFlagMakesARealChildWindowOfTheParent) {
    TestWindow* parent = Open(kWinShowOnCreate, CRect(300, 200, 100, 50));
    TestWindow* child = Open(kWinChild, CRect(100, 80, 10, 20), parent->Handle());
    ASSERT_NE(child->hwnd, nullptr);
    EXPECT_TRUE(plat::GetWindowLongPtrA(child->hwnd, plat::GWL_STYLE) & plat::WS_CHILD);
    EXPECT_EQ(plat::GetParent(child->hwnd), parent->hwnd);
    EXPECT_EQ(ClientOf(child->hwnd), (ClientArea{110, 70, 100, 80}));
    // It opens as a top-level library window; the parent stays known.
    EXPECT_EQ(child->parent, nullptr);
    // The parent is recorded in a different field from that of a virtual child, since the library
    // lists this window among the top-level ones.
    EXPECT_EQ(child->nativeParent, parent->Handle());
    EXPECT_TRUE(IsTopLevel(child));

    child->SetPosition(CPoint(130, 90)); // screen coordinates, like every position
    EXPECT_EQ(ClientOf(child->hwnd), (ClientArea{130, 90, 100, 80}));
    EXPECT_EQ(child->position, CPoint(130, 90));

    // Windows destroys child windows with their parent. The child's object stays with the fixture,
    // so it can still be asked for its state, and POLL reports the quit because both windows are
    // gone.
    parent->Close();
    EXPECT_FALSE(child->IsOpen());
    EXPECT_EQ(child->hwnd, nullptr);
    EXPECT_EQ(g_OpenWindowCount, 0);
    EXPECT_EQ(Poll(), 1);
}

// A virtual child has no window handle. It keeps its offset in the parent as clientOrigin, and its
// screen position is the parent's position plus that offset.
TEST_F(WindowTest, VirtualChildrenStayAtTheirPointOfTheParentAndCloseWithIt) {
    TestWindow* parent = Open(kWinShowOnCreate | kWinCaption, CRect(300, 200, 100, 50));
    TestWindow* first = Open(kWinInputRegion, CRect(50, 40, 10, 20), parent->Handle());
    EXPECT_EQ(first->hwnd, nullptr);
    EXPECT_EQ(first->position, CPoint(110, 70));
    EXPECT_EQ(first->clientOrigin, CPoint(10, 20));
    EXPECT_FALSE(IsTopLevel(first));
    // Virtual children count as open windows too.
    EXPECT_EQ(g_OpenWindowCount, 2);

    // Placed again, it goes to the new point of the parent's client area.
    first->SetPlacement(CRect(60, 30, 30, 40));
    EXPECT_EQ(first->position, CPoint(130, 90));
    EXPECT_EQ(first->width, 60);
    // For a virtual child the point is relative to the parent, 100,50 plus 5,5, unlike the real
    // child above, which takes screen coordinates.
    first->SetPosition(CPoint(5, 5));
    EXPECT_EQ(first->position, CPoint(105, 55));

    TestWindow* second = Open(0, CRect(50, 40, 100, 20), parent->Handle());
    // The offsets add up through both levels: 100 + 100 + 5 is 205 and 50 + 20 + 5 is 75.
    TestWindow* grandchild = Open(0, CRect(10, 10, 5, 5), second->Handle());
    EXPECT_EQ(grandchild->position, CPoint(205, 75)) << "inside the virtual parent";
    TestWindow* third = Open(0, CRect(50, 40, 200, 20), parent->Handle());
    EXPECT_EQ(g_OpenWindowCount, 5);

    // Each child leaves the parent's list as it closes.
    parent->Close();
    // The grandchild closes as well, although it hangs on the second child and not on the closed
    // window. Each close hook runs exactly once, and activated is missing because these windows
    // were never shown.
    for (TestWindow* w : {first, second, grandchild, third}) {
        EXPECT_EQ(w->events, "created close ");
        EXPECT_FALSE(w->IsOpen());
    }
    EXPECT_EQ(parent->children.head, nullptr);
    EXPECT_EQ(second->children.head, nullptr);
    EXPECT_EQ(g_OpenWindowCount, 0);
    EXPECT_EQ(Poll(), 1);
}

// Zooming multiplies the client size and leaves its corner in place, so 320 by 240 becomes 640 by
// 480 at the same 100,50. The children and the input region must learn the new factor as well.
TEST_F(WindowTest, ZoomScalesTheClientAreaAndTheChildren) {
    TestWindow* w = Open(kWinShowOnCreate | kWinCaption | kWinInputRegion | kWinThickFrame,
                         CRect(320, 240, 100, 50));
    TestWindow* child = Open(0, CRect(20, 20, 10, 10), w->Handle());
    w->events.clear();

    w->SetZoom(2);
    EXPECT_EQ(ClientOf(w->hwnd), (ClientArea{100, 50, 640, 480}));
    EXPECT_EQ(w->width, 640);
    EXPECT_EQ(w->height, 480);
    // The hook receives the zoom that was in force before, here 1.
    EXPECT_EQ(w->events, "zoom1 ");
    EXPECT_EQ(child->zoom, 2);
    // The region holds the zoomed size and divides incoming points by the zoom, so that its own
    // regions keep unzoomed coordinates.
    EXPECT_EQ(w->InputRegion()->zoomDivisor, 2);
    EXPECT_EQ(w->InputRegion()->width, 640);

    // Going back must restore the exact size, with nothing left over from the doubling.
    w->SetZoom(1);
    EXPECT_EQ(ClientOf(w->hwnd), (ClientArea{100, 50, 320, 240}));
    EXPECT_EQ(child->zoom, 1);

    // The layout gives the unzoomed size; the window takes it times the zoom.
    w->SetLayout(CRect(320, 240, 0, 0), CRect(), 2);
    // 320 by 240 times the zoom of 2 that the layout call passed.
    EXPECT_EQ(ClientOf(w->hwnd), (ClientArea{0, 0, 640, 480}));
    EXPECT_EQ(w->position, CPoint(0, 0));
}

// Position, size and show state can change through the library or through Windows itself, and the
// library's record has to follow either way.
TEST_F(WindowTest, PlacementMovesTheClientAreaAndShowStatesReachTheHooks) {
    TestWindow* w =
        Open(kWinShowOnCreate | kWinStandardFrame | kWinThickFrame, CRect(200, 100, 40, 30));
    w->SetPlacement(CRect(300, 200, 150, 120));
    EXPECT_EQ(ClientOf(w->hwnd), (ClientArea{150, 120, 300, 200}));
    EXPECT_EQ(w->position, CPoint(150, 120));
    EXPECT_EQ(w->width, 300);

    w->MoveTo(CPoint(10, 15));
    EXPECT_EQ(ClientOf(w->hwnd), (ClientArea{10, 15, 300, 200}));
    // A top-level window has no parent to be offset from, so its client origin equals its screen
    // position.
    EXPECT_EQ(w->clientOrigin, CPoint(10, 15));
    // A move of the Windows window itself reaches the library window.
    plat::SetWindowPos(w->hwnd, nullptr, 20, 25, 0, 0, plat::SWP_NOSIZE | plat::SWP_NOZORDER);
    // SetWindowPos places the outer frame, so the client corner lands further in than 20,25 by the
    // width of the frame. The expected position is therefore read back from the window.
    const ClientArea moved = ClientOf(w->hwnd);
    EXPECT_EQ(w->position,
              CPoint(static_cast<std::int16_t>(moved.x), static_cast<std::int16_t>(moved.y)));

    // Drops the events of the opening. From here on, minimising costs the window its focus and
    // restoring returns it, while maximising leaves the focus alone.
    w->events.clear();
    w->Minimise();
    EXPECT_EQ(w->GetShowState(), kShowMinimised);
    EXPECT_EQ(w->width, 300) << "a minimised window keeps its size";
    w->Restore();
    EXPECT_EQ(w->GetShowState(), kShowNormal);
    w->Maximise();
    EXPECT_EQ(w->GetShowState(), kShowMaximised);
    // Maximising does change the recorded size, unlike minimising, where the 300 must survive.
    EXPECT_EQ(w->width, ClientOf(w->hwnd).width);
    EXPECT_GT(w->width, 300);
    // The focus comes and goes with the icon.
    EXPECT_EQ(w->events, "minimised lost restored activated maximised ");
}

class MenuTest : public WindowTest {
protected:
    // The records below are filled before this body runs, and opening the window builds the menu
    // bar from them.
    MenuTest() {
        plat::RegisterMenuResource(101,
                                   {{"&File", {{"Quit To &Frontend", 40025}, {"E&xit", 40001}}},
                                    {"&Options", {{"Zoom x&1", 40005}, {"Zoom x&2", 40006}}}});
        auto* w = new TestWindow(kWinShowOnCreate | kWinCaption);
        w->menuResource = 101;
        w->commandTables = tables;
        window = OpenAs(w, CRect(320, 240, 100, 100));
    }

    // Each item's state on the menu bar must match its record.
    void ExpectMenuFollowsTheRecords() {
        plat::HMENU menu = plat::GetMenu(window->hwnd);
        ASSERT_NE(menu, nullptr);
        // A null pointer ends the list of tables.
        for (CMenuCommand** table = tables; *table; ++table) {
            // Starts at the second record, because the header names the popup and has no menu id
            // of its own. A null text ends the table.
            for (CMenuCommand* r = *table + 1; r->text; ++r) {
                const auto item = pt::ReadMenuItem(menu, r->menuId);
                // A failed assertion leaves this helper but not the test that called it.
                ASSERT_TRUE(item.exists) << r->text;
                EXPECT_EQ(item.enabled, r->enabled != 0) << r->text;
                EXPECT_EQ(item.checked, r->checked != 0) << r->text;
            }
        }
    }

    // Each popup's table begins with its header record, as the game's do.
    CMenuCommand file[4] = {{"&File", 0, 0, 1, 0, 0},
                            {"Quit To &Frontend", 40025, 17, 0, 0, 0},
                            {"E&xit", 40001, 1, 1, 0, 0},
                            {nullptr, 0, 0, 0, 0, 0}};
    // Zoom x1 starts with command 3 and Zoom x2 with command 4. The tests switch their check marks
    // and enabled states by writing to these records.
    CMenuCommand options[4] = {{"&Options", 0, 0, 1, 0, 0},
                               {"Zoom x&1", 40005, 3, 1, 1, 0},
                               {"Zoom x&2", 40006, 4, 0, 0, 0},
                               {nullptr, 0, 0, 0, 0, 0}};
    // The terminating null is what stops the loop above.
    CMenuCommand* tables[3] = {file, options, nullptr};
    TestWindow* window = nullptr;
};

// Writing to a record does not by itself reach the bar; UpdateMenus carries the new states over.
TEST_F(MenuTest, TheMenuBarFollowsTheRecords) {
    EXPECT_EQ(window->menuId, 101u);
    EXPECT_EQ(ClientOf(window->hwnd), (ClientArea{100, 100, 320, 240}))
        << "the menu row is outside";
    ExpectMenuFollowsTheRecords();

    file[1].enabled = 1;
    options[1].checked = 0;
    options[2].enabled = 1;
    options[2].checked = 1;
    window->UpdateMenus();
    ExpectMenuFollowsTheRecords();
}

// Replacing with null tables removes the bar and destroys the old menu, so its handle is no longer
// valid afterwards.
TEST_F(MenuTest, ReplacingTheMenuTakesTheOldOneOffTheWindowFirst) {
    plat::HMENU old = plat::GetMenu(window->hwnd);
    window->ReplaceMenu(101, nullptr);
    EXPECT_EQ(plat::GetMenu(window->hwnd), nullptr);
    EXPECT_FALSE(plat::IsMenu(old));
    window->UpdateMenus(); // nothing left to update
    pt::ChooseMenuItem(window->hwnd, 40001);
    // The logged move is the first report of the pointer at rest. This fixture does not drain it
    // beforehand.
    EXPECT_EQ(PollTwice(), "7:0,0 ") << "no menu, no command";

    // The new bar is built from the records as they stand, so this change shows without a call to
    // UpdateMenus.
    options[2].enabled = 1;
    window->ReplaceMenu(101, tables);
    ASSERT_NE(plat::GetMenu(window->hwnd), nullptr);
    ExpectMenuFollowsTheRecords();
    pt::ChooseMenuItem(window->hwnd, 40006);
    // The pointer was already reported and has not moved since, so command 4 stands alone.
    EXPECT_EQ(PollTwice(), "15:4 ");
}

// Deletion must do all that closing does: destroy the Windows window, close the children, empty
// the list, clear the active window and let POLL report the quit.
TEST_F(WindowTest, DeletingAnOpenWindowClosesIt) {
    TestWindow* w = Open(kWinShowOnCreate | kWinInputRegion, CRect(200, 100, 10, 10));
    TestWindow* child = Open(0, CRect(20, 20, 5, 5), w->Handle());
    // The handle is copied first, since the window object is gone after Delete. The child is a
    // separate object of the fixture and stays readable.
    const plat::HWND gone = w->hwnd;
    Delete(w);
    EXPECT_FALSE(plat::IsWindow(gone));
    EXPECT_FALSE(child->IsOpen());
    EXPECT_EQ(g_OpenWindowCount, 0);
    EXPECT_EQ(g_TopLevelWindows.head, nullptr);
    EXPECT_EQ(g_ActiveWindowHandle, nullptr);
    EXPECT_EQ(Poll(), 1);
}

} // namespace
