// Library windows: the window tree, opening and closing, the Windows window behind a window,
// placement, zoom and menus. The window procedure's handling is in window_manager.cpp.
#include "core/window.h"

#include "core/assertion.h"
#include "core/lib_main.h"
#include "core/memory_broker.h"
#include "core/message.h"
#include "core/mouse_region.h"

// Keeps a tree of library windows, in which a window is either backed by a Windows window or drawn
// as a virtual child inside its parent. Init stores the geometry, makes the input region and calls
// CreateOSWindow, which opens a virtual child at once or creates the Windows window. Enter and
// Leave bracket the open time and keep the counters and lists below in step, and Close tears down
// children first. Size, position and zoom changes end in Relayout, which passes the new geometry
// to the input region, or go through the Windows window, whose messages bring them back.
std::int32_t g_LiveWindowCount = 0;
std::int32_t g_OpenWindowCount = 0;
CHandleList g_TopLevelWindows;
plat::HWND g_ActiveWindowHwnd = nullptr;
CMEM* g_ActiveWindowHandle = nullptr;

namespace {

// All four fields must be zero: a rectangle of no size at x 5 still counts as set.
bool IsEmpty(const CRect& r) {
    return r.width == 0 && r.height == 0 && r.x == 0 && r.y == 0;
}

// Every concrete library window is a CWindow.
CWindow* WindowOf(CMEM* handle) {
    return static_cast<CWindow*>(CBaseWindow::FromHandle(handle));
}

// Keeps the low 16 bits, so a sum past the range of a coordinate wraps instead of saturating:
// 40000 becomes -25536.
std::int16_t Cut(std::int32_t value) {
    return static_cast<std::int16_t>(value);
}

} // namespace

plat::DWORD WindowStyleFor(std::uint32_t flags) {
    plat::DWORD style = (flags & kWinCaption) ? plat::WS_CAPTION : plat::WS_POPUP;
    // WS_POPUP and WS_CHILD exclude each other, so the popup bit chosen above is removed first. A
    // caption bit stays.
    if (flags & kWinChild) style = (style & ~plat::WS_POPUP) | plat::WS_CHILD;
    if (flags & kWinStandardFrame) {
        style |= plat::WS_CAPTION | plat::WS_SYSMENU | plat::WS_MINIMIZEBOX | plat::WS_MAXIMIZEBOX;
    }
    if (flags & kWinVScroll) style |= plat::WS_VSCROLL;
    if (flags & kWinHScroll) style |= plat::WS_HSCROLL;
    if (flags & kWinMaximiseBox) style |= plat::WS_MAXIMIZEBOX;
    if (flags & kWinMinimiseBox) style |= plat::WS_MINIMIZEBOX;
    if (flags & kWinSystemMenu) style |= plat::WS_SYSMENU;
    if (flags & kWinThickFrame) style |= plat::WS_THICKFRAME;
    return style;
}

// ---- CBaseWindow ----------------------------------------------------------------------------

CBaseWindow::CBaseWindow() : m_self(CMemBroker::HandleOf(this)) {}

CBaseWindow::~CBaseWindow() {
    if (CClientRegion* client = InputRegion()) delete client;
    // InputRegion resolves this handle, so it may be cleared only after the region is deleted.
    // After a normal close Leave has already cleared it and nothing is deleted here.
    region = nullptr;
}

CBaseWindow* CBaseWindow::FromHandle(CMEM* handle) {
    if (handle == nullptr) return nullptr;
    void* address = handle->Lock();
    handle->Unlock();
    return AtAddress(address);
}

CClientRegion* CBaseWindow::InputRegion() const {
    if (region == nullptr) return nullptr;
    void* address = region->Lock();
    region->Unlock();
    // The region's handle is that of its CMouseRegion part, which begins the object.
    return static_cast<CClientRegion*>(
        static_cast<CMouseRegion*>(static_cast<CHandleNode*>(address)));
}

CRect CBaseWindow::RegionRect() const {
    if (!IsEmpty(viewRect)) {
        // The view's x and y are relative to the window: a view of 100 x 50 at 10, 20 in a window
        // at 300, 200 gives 100 x 50 at 310, 220.
        return CRect(viewRect.width, viewRect.height, Cut(viewRect.x + position.x),
                     Cut(viewRect.y + position.y));
    }
    return CRect(width, height, position.x, position.y);
}

// One step is enough at any depth, because a virtual parent's position is already in screen
// coordinates. Without a parent the point is taken as a screen point and comes back unchanged.
CPoint CBaseWindow::ParentPointToScreen(CMEM* parentWindow, CPoint point) {
    CWindow* p = WindowOf(parentWindow);
    if (p == nullptr) return point;
    if (p->hwnd == nullptr) {
        // A virtual parent's client area starts at its own screen position.
        return CPoint(Cut(p->position.x + point.x), Cut(p->position.y + point.y));
    }
    plat::POINT screen{point.x, point.y};
    plat::ClientToScreen(p->hwnd, &screen);
    return CPoint(Cut(screen.x), Cut(screen.y));
}

void CBaseWindow::SetSize(std::uint32_t packedSize) {
    width = PackedX(packedSize);
    height = PackedY(packedSize);
    // The region is brought up to date before the hook runs, so OnSizeChanged finds size and
    // region in agreement.
    Relayout();
    OnSizeChanged();
}

void CBaseWindow::SetViewRect(const CRect& rect) {
    viewRect = rect;
    Relayout();
}

// Stores the geometry and nothing more: neither the region nor the hooks hear of it.
void CBaseWindow::SetPlacement(const CRect& rect) {
    width = rect.width;
    height = rect.height;
    position = CPoint(rect.x, rect.y);
}

void CBaseWindow::CreateRegion() {
    // An existing region is kept, so a second call does no harm. Leave deletes the region, and a
    // window that opens again gets a new one through Init.
    if (region != nullptr || !(GetFlags() & kWinInputRegion)) return;
    auto* client = new CClientRegion(RegionRect(), RegionOrigin(), CPoint(viewRect.x, viewRect.y));
    client->SetZoom(zoom);
    region = client->self;
}

void CBaseWindow::Enter() {
    ++g_OpenWindowCount;
    // Only top-level windows are listed here; CreateOSWindow has already put a virtual child in
    // its parent's list.
    if (parent == nullptr) g_TopLevelWindows.InsertAfter(m_self, g_TopLevelWindows.Last());
    ++openCount;
}

void CBaseWindow::Leave() {
    --g_OpenWindowCount;
    if (CClientRegion* client = InputRegion()) delete client;
    region = nullptr;
    // The parent field picks the list to leave, so it must not change between Enter and Leave, or
    // the handle would stay behind in the other list.
    if (parent != nullptr) {
        FromHandle(parent)->children.Remove(m_self);
    } else {
        g_TopLevelWindows.Remove(m_self);
    }
    --openCount;
}

void CBaseWindow::Relayout() {
    if (CClientRegion* client = InputRegion()) {
        client->SetRect(RegionRect(), RegionOrigin(), CPoint(viewRect.x, viewRect.y));
    }
}

void CBaseWindow::UpdateOrigin() {
    Relayout();
}

void CBaseWindow::OnMoveBy(std::uint32_t packedDelta) {
    clientOrigin.x = Cut(clientOrigin.x + PackedX(packedDelta));
    clientOrigin.y = Cut(clientOrigin.y + PackedY(packedDelta));
    UpdateOrigin();
}

// Expects the new factor in zoom already. Each child's SetZoom comes back here for its own
// children, so the factor spreads down the tree; a child that already has it stops there.
void CBaseWindow::ApplyZoom(std::int32_t) {
    if (CClientRegion* client = InputRegion()) client->SetZoom(zoom);
    const std::int32_t z = zoom;
    ForEachChild([z](CBaseWindow& child) { child.SetZoom(z); });
}

void CBaseWindow::SetLayout(const CRect& rect, const CRect& view, std::int32_t newZoom) {
    // The zoom must be settled before the placement, which multiplies by it: 320 x 240 at zoom 2
    // is placed as 640 x 480, while x and y are not scaled. A factor below 1 is ignored and the
    // current zoom is used.
    if (newZoom >= 1 && newZoom != zoom) {
        const std::int32_t old = zoom;
        zoom = newZoom;
        ApplyZoom(old);
        OnZoomChanged(old);
    }
    viewRect = view;
    SetPlacement(CRect(Cut(rect.width * zoom), Cut(rect.height * zoom), rect.x, rect.y));
}

void CBaseWindow::SetZoom(std::int32_t newZoom) {
    // The zoom divides sizes: only factors of 1 and more are taken.
    if (newZoom < 1 || newZoom == zoom) return;
    // The old factor is kept because CWindow::ApplyZoom needs it to work out the unzoomed client
    // size.
    const std::int32_t old = zoom;
    zoom = newZoom;
    ApplyZoom(old);
    OnZoomChanged(old);
    Relayout();
    OnSizeChanged();
}

int CBaseWindow::AttachRegion(CMouseRegion* mouseRegion) {
    CClientRegion* client = InputRegion();
    return client && mouseRegion ? client->AddChild(mouseRegion) : 0;
}

int CBaseWindow::DetachRegion(CMouseRegion* mouseRegion) {
    CClientRegion* client = InputRegion();
    return client && mouseRegion ? client->RemoveChild(mouseRegion) : 0;
}

void CBaseWindow::CloseChildren() {
    // A child leaves the list as it closes, so the walk always takes the current head; one
    // that stays (it was not open) is taken out, so the walk ends.
    while (CMEM* h = children.head) {
        FromHandle(h)->Close();
        if (children.head == h) children.Remove(h);
    }
}

// ---- CWindow --------------------------------------------------------------------------------

CWindow::CWindow() {
    ++g_LiveWindowCount;
}

CWindow::~CWindow() {
    // The Windows window's WM_DESTROY closes the window; a virtual child is closed here.
    if (hwnd != nullptr && !detached) plat::DestroyWindow(hwnd);
    // The derived part of the object is already gone, so the OnClose reached from here is
    // CWindow's empty one. A derived class that needs its own OnClose must be closed before it is
    // deleted.
    if (IsOpen()) CWindow::Close();
    if (hwnd != nullptr) {
        // Still there (another thread's, or a driver's): its messages go to the default.
        plat::SetWindowLongPtrA(hwnd, plat::GWLP_USERDATA, 0);
        hwnd = nullptr;
    }
    // Both globals are cleared together, so that no later caller follows the handle of a deleted
    // window.
    if (g_ActiveWindowHandle == m_self && m_self != nullptr) {
        g_ActiveWindowHandle = nullptr;
        g_ActiveWindowHwnd = nullptr;
    }
    // The program draws its own pointer: without windows the Windows cursor goes too.
    if (g_LiveWindowCount == 1 && !cursorClass) plat::ShowCursor(0);
    // Lowered only after the test above, where a count of 1 therefore means that this is the last
    // window.
    --g_LiveWindowCount;
}

void CWindow::UpdateMenus() {
    if (hwnd == nullptr || menuTables == nullptr) return;
    plat::HMENU menu = plat::GetMenu(hwnd);
    if (menu == nullptr) return;
    // Two terminators end the walk: a null pointer ends the array of tables, and a record with a
    // null text ends one table.
    for (CMenuCommand** table = menuTables; *table; ++table) {
        for (CMenuCommand* record = *table; record->text; ++record) {
            plat::EnableMenuItem(menu, record->menuId,
                                 plat::MF_BYCOMMAND |
                                     (record->enabled ? plat::MF_ENABLED : plat::MF_GRAYED));
            plat::CheckMenuItem(menu, record->menuId,
                                plat::MF_BYCOMMAND |
                                    (record->checked ? plat::MF_CHECKED : plat::MF_UNCHECKED));
        }
    }
}

void CWindow::Init(const CRect& rect, CMEM* parentWindow, const char* windowTitle) {
    // Only the pointer is kept, so the string must last as long as the title is used.
    title = windowTitle;
    width = rect.width;
    height = rect.height;
    position = CPoint(rect.x, rect.y);
    SetShowState(kShowNormal);
    // The parent is not set yet, so the region starts from the position as given. For a virtual
    // child the Relayout in CreateOSWindow corrects it once the screen position and client origin
    // are known.
    CreateRegion();
    parent = parentWindow;
    nativeParent = parentWindow;
    moved = 0;
    menuTables = nullptr;
    CreateOSWindow(position);
}

void CWindow::CreateOSWindow(CPoint point) {
    const std::uint32_t flags = GetFlags();
    if (parent != nullptr && !(flags & kWinChild)) {
        // A virtual child: drawn inside its parent, without a Windows window of its own.
        CBaseWindow* p = FromHandle(parent);
        p->children.InsertAfter(m_self, p->children.Last());
        // The child keeps both forms of its place: with a virtual parent at 300, 200 and a point
        // of 10, 20, position becomes 310, 220 and clientOrigin stays 10, 20.
        position = ParentPointToScreen(parent, point);
        clientOrigin = point;
        zoom = p->zoom;
        // The region was made with the child's earlier zoom, so it has to be given the parent's
        // factor as well.
        if (CClientRegion* client = InputRegion()) client->SetZoom(zoom);
        Enter();
        OnCreated();
        Relayout();
        OnSizeChanged();
        return;
    }

    cursorClass = (flags & kWinArrowCursor) ? 1 : 0;
    const plat::DWORD style = WindowStyleFor(flags);
    plat::HWND native = nullptr;
    if (flags & kWinChild) {
        if (parent != nullptr) {
            // A real child window: it opens as a top-level library window inside its
            // parent's Windows window; the parent stays known through nativeParent.
            native = WindowOf(parent)->hwnd;
            // With no parent, Enter and Leave use the top-level list and RegionOrigin answers 0,
            // 0.
            parent = nullptr;
        } else {
            native = ownerHwnd;
        }
    }

    // This is the wanted client area. AdjustWindowRect grows it outwards by the frame, caption and
    // menu bar, so left and top may end up less than the point.
    plat::RECT rect{point.x, point.y, point.x + width, point.y + height};
    plat::HMENU menu = nullptr;
    std::uint32_t id = 0;
    CMenuCommand** tables = nullptr;
    if (GetMenu(id, tables) == 1) {
        menuId = id;
        menuTables = tables;
        // A child window's menu argument is its id: it has no menu bar.
        if (!(style & plat::WS_CHILD)) {
            menu = plat::LoadMenuA(g_hInstance, plat::MAKEINTRESOURCEA(plat::LOWORD(id)));
        }
    }
    plat::AdjustWindowRect(&rect, style, menu != nullptr);

    const char* className = cursorClass ? kBaseWindowClassWithCursor : kBaseWindowClass;
    // The memory handle travels as the creation parameter, which Windows hands to the window
    // procedure with WM_NCCREATE and WM_CREATE, before this call returns and hwnd is set below.
    plat::HWND made = plat::CreateWindowExA(0, className, title, style, rect.left, rect.top,
                                            rect.right - rect.left, rect.bottom - rect.top, native,
                                            menu, g_hInstance, m_self);
    if (made == nullptr) {
        // A menu is destroyed along with the window that owns it; here no window took it over, so
        // it must be freed by hand.
        if (menu) plat::DestroyMenu(menu);
        ShowFatalError("Unable to create window");
    }
    hwnd = made;
    if (menu) UpdateMenus();
    if (flags & kWinShowOnCreate) {
        plat::UpdateWindow(hwnd);
        plat::ShowWindow(hwnd, plat::SW_SHOW);
        plat::SetForegroundWindow(hwnd);
    }
}

void CWindow::DestroyOSWindow() {
    if (hwnd != nullptr) plat::DestroyWindow(hwnd);
}

void CWindow::Close() {
    CLockGuard guard(*this);
    // Leave lowers openCount before the Windows window is destroyed, so a Close that comes back
    // through WM_DESTROY ends here. Children close first, while this window is still open and
    // listed.
    if (!IsOpen()) return;
    CloseChildren();
    OnClose();
    Leave();
    DestroyOSWindow();
}

void CWindow::MoveTo(CPoint point) {
    ForEachChild([](CBaseWindow& child) {
        child.UpdateOrigin();
        child.OnMoved();
    });
    position = point;
    clientOrigin = point;
    UpdateOrigin();
    OnMoved();
    if (hwnd != nullptr) PlaceOSWindow(CRect(width, height, point.x, point.y));
}

void CWindow::OnMove(CPoint screenPoint) {
    // The step is taken before position is overwritten: from 100, 100 to 130, 90 the children are
    // moved by 30, -10.
    const std::uint32_t delta =
        PackPoint(Cut(screenPoint.x - position.x), Cut(screenPoint.y - position.y));
    ForEachChild([delta](CBaseWindow& child) { child.OnMoveBy(delta); });
    position = screenPoint;
    clientOrigin = screenPoint;
    UpdateOrigin();
    OnMoved();
}

void CWindow::Flush(const CPoint* size) {
    CLockGuard guard(*this);
    if (!IsOpen() || hwnd == nullptr) return;
    const plat::RECT area{0, 0, size ? size->x : 1, size ? size->y : 1};
    // Only marks the area for a later WM_PAINT, without erasing the background.
    plat::InvalidateRect(hwnd, &area, 0);
}

void CWindow::Minimise() {
    if (hwnd != nullptr) plat::ShowWindow(hwnd, plat::SW_MINIMIZE);
}

void CWindow::Maximise() {
    if (hwnd != nullptr) plat::ShowWindow(hwnd, plat::SW_SHOWMAXIMIZED);
}

void CWindow::Restore() {
    if (hwnd != nullptr) plat::ShowWindow(hwnd, plat::SW_RESTORE);
}

void CWindow::ReplaceMenu(std::uint32_t id, CMenuCommand** tables) {
    plat::HMENU old = hwnd ? plat::GetMenu(hwnd) : nullptr;
    menuId = id;
    menuTables = tables;
    // Without a Windows window only the id and tables are recorded.
    if (hwnd == nullptr) return;
    if (tables != nullptr) {
        plat::SetMenu(hwnd, plat::LoadMenuA(g_hInstance, plat::MAKEINTRESOURCEA(plat::LOWORD(id))));
        UpdateMenus();
    } else {
        // The old menu leaves the window before it is destroyed.
        plat::SetMenu(hwnd, nullptr);
    }
    // SetMenu does not free the menu it replaces, so the old one, fetched before the change, is
    // destroyed here.
    if (old != nullptr) plat::DestroyMenu(old);
}

void CWindow::SetPlacement(const CRect& rect) {
    if (hwnd != nullptr) {
        // WM_MOVE and WM_SIZE bring the new position and size in.
        PlaceOSWindow(rect);
        return;
    }
    // A top-level window without a Windows window only stores the numbers.
    if (parent == nullptr) {
        CBaseWindow::SetPlacement(rect);
        return;
    }
    // A virtual child goes to the given point of its parent's client area, wherever the
    // parent is on the screen.
    width = rect.width;
    height = rect.height;
    clientOrigin = CPoint(rect.x, rect.y);
    position = ParentPointToScreen(parent, clientOrigin);
    UpdateOrigin();
    OnMoved();
    Relayout();
    OnSizeChanged();
}

void CWindow::SetPosition(CPoint point) {
    SetPlacement(CRect(width, height, point.x, point.y));
}

void CWindow::PlaceOSWindow(const CRect& rect) {
    plat::RECT outer;
    plat::GetWindowRect(hwnd, &outer);
    plat::POINT client{0, 0};
    plat::ClientToScreen(hwnd, &client);
    const auto style = static_cast<plat::DWORD>(plat::GetWindowLongPtrA(hwnd, plat::GWL_STYLE));
    plat::RECT wanted{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
    plat::AdjustWindowRect(&wanted, style, plat::GetMenu(hwnd) != nullptr);
    // The frame keeps its offset from the client area.
    plat::POINT corner{outer.left + rect.x - client.x, outer.top + rect.y - client.y};
    // SetWindowPos counts a child's position from its parent's client area, while the corner is a
    // screen point.
    if (style & plat::WS_CHILD) plat::ScreenToClient(plat::GetParent(hwnd), &corner);
    // Only the size of the adjusted rectangle is used; the place comes from the corner.
    plat::SetWindowPos(hwnd, nullptr, corner.x, corner.y, wanted.right - wanted.left,
                       wanted.bottom - wanted.top, plat::SWP_NOZORDER);
}

void CWindow::ApplyZoom(std::int32_t oldZoom) {
    CBaseWindow::ApplyZoom(oldZoom);
    if (hwnd == nullptr || oldZoom < 1) return;
    plat::RECT client;
    plat::GetClientRect(hwnd, &client);
    plat::RECT outer;
    plat::GetWindowRect(hwnd, &outer);
    const plat::LONG w = client.right - client.left;
    const plat::LONG h = client.bottom - client.top;
    // Divides before multiplying, so a remainder is dropped: from zoom 2 to 3, widths of 640 and
    // 641 both give 960.
    const plat::LONG zoomedW = w / oldZoom * zoom;
    const plat::LONG zoomedH = h / oldZoom * zoom;
    // The frame does not zoom, so the outer size changes only by the client's difference: 640 to
    // 960 adds 320. SWP_NOMOVE makes Windows ignore the two zeros.
    plat::SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left + zoomedW - w,
                       outer.bottom - outer.top + zoomedH - h,
                       plat::SWP_NOMOVE | plat::SWP_NOZORDER);
}

int CWindow::IsActive() {
    // The null test keeps a window without a Windows window from counting as active while no
    // window is.
    return hwnd != nullptr && hwnd == g_ActiveWindowHwnd ? 1 : 0;
}

void CWindow::Activate() {
    g_ActiveWindowHwnd = hwnd;
    g_ActiveWindowHandle = m_self;
}

std::uint32_t CWindow::CommandOf(plat::WPARAM id) const {
    if (menuTables == nullptr) return 0;
    for (CMenuCommand** table = menuTables; *table; ++table) {
        for (const CMenuCommand* record = *table; record->text; ++record) {
            // The first match wins. The whole id is compared, so a caller must strip notification
            // bits from a WM_COMMAND wParam first.
            if (id == plat::WPARAM{record->menuId}) return record->command;
        }
    }
    return 0;
}
