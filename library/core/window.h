// Library windows: CBaseWindow, the geometry and tree shared by every library window, and
// CWindow, a library window shown in a window of one of the two base window classes, with
// its menu, placement, zoom and messages.
#pragma once

#include <cstdint>

#include "core/list.h"
#include "core/lockable.h"
#include "core/memory_handle.h"
#include "core/point_rect.h"
#include "plat/user.h"

class CMEM;
class CMouseRegion;
class CClientRegion;

// Window flags: the answer of GetFlags. They choose the Windows style, the window class, the
// input region and the double-click channels.
constexpr std::uint32_t kWinShowOnCreate = 0x1; // shown, painted and brought to the front
constexpr std::uint32_t kWinCaption = 0x2;      // WS_CAPTION instead of WS_POPUP
// Caption, system menu, minimise and maximise boxes.
constexpr std::uint32_t kWinStandardFrame = 0x8;
constexpr std::uint32_t kWinVScroll = 0x10;
constexpr std::uint32_t kWinHScroll = 0x20;
constexpr std::uint32_t kWinMaximiseBox = 0x40;
constexpr std::uint32_t kWinMinimiseBox = 0x80;
constexpr std::uint32_t kWinSystemMenu = 0x100;
constexpr std::uint32_t kWinThickFrame = 0x400;
constexpr std::uint32_t kWinInputRegion = 0x800;          // the window gets a CClientRegion
constexpr std::uint32_t kWinDoubleClickChannels = 0x1000; // double clicks on channels 70 to 72
constexpr std::uint32_t kWinArrowCursor = 0x2000;         // the window class with the arrow
constexpr std::uint32_t kWinChild = 0x40000000;           // WS_CHILD instead of WS_POPUP

// The two base window classes; other programs find library windows by these names.
constexpr const char* kBaseWindowClass = "CT_Base_Window_Class";                   // no cursor
constexpr const char* kBaseWindowClassWithCursor = "CT_Base_Window_Class_wCursor"; // the arrow

// The Windows style the flags ask for.
plat::DWORD WindowStyleFor(std::uint32_t flags);

// Show states.
constexpr std::int32_t kShowMinimised = 0;
constexpr std::int32_t kShowMaximised = 1;
constexpr std::int32_t kShowNormal = 2;

// One command of a window's menu. A table of them ends with a record whose text is null; a
// window's menu is a null-terminated array of such tables.
struct CMenuCommand {
    const char* text;
    std::uint32_t menuId;  // the Windows menu id
    std::uint32_t command; // posted as the menu command message's param; 0 posts nothing
    std::int32_t enabled;
    std::int32_t checked;
    std::uint32_t reserved;
};

// The geometry and the tree of a library window. Windows live in library memory and are
// reached through their memory handles: a window's parent, its children and the list of
// top-level windows hold handles.
class CBaseWindow : public CHandleNode {
public:
    CBaseWindow();
    // A window that goes while it still has its input region deletes it.
    ~CBaseWindow() override;

    // The window whose handle it is (the handle of its CBaseWindow part). Windows are made
    // by operator new, which locks them for good, so the address holds after the call.
    static CBaseWindow* FromHandle(CMEM* handle);
    static CBaseWindow* AtAddress(void* address) {
        return static_cast<CBaseWindow*>(static_cast<CHandleNode*>(address));
    }

    virtual void UpdateMenus() {}
    // rect is {w, h, x, y}: the client size and its screen position.
    virtual void Init(const CRect& rect, CMEM* parentWindow, const char* windowTitle) = 0;
    virtual void Close() = 0;
    virtual void MoveTo(CPoint point) = 0;
    // Width in the low, height in the high 16 bits.
    virtual void SetSize(std::uint32_t packedSize);
    // With no size, a 1 x 1 area.
    virtual void Flush(const CPoint* size) = 0;
    virtual void Minimise() = 0;
    virtual void Maximise() = 0;
    virtual void Restore() = 0;
    virtual void SetViewRect(const CRect& rect);
    virtual void ReplaceMenu(std::uint32_t /*id*/, CMenuCommand** /*tables*/) {}
    virtual void SetShowState(std::int32_t state) { showState = state; }
    virtual int SetScreenExclusion(const CRect& /*rect*/) { return 0; }
    virtual int SetBackExclusion(const CRect& /*rect*/) { return 0; }
    virtual void SetPlacement(const CRect& rect);
    virtual void SetPosition(CPoint /*point*/) {}
    // 1 with the menu resource id and the command tables when the window has a menu.
    virtual int GetMenu(std::uint32_t& /*id*/, CMenuCommand**& /*tables*/) { return 0; }
    virtual std::int32_t GetShowState() { return showState; }
    virtual std::uint32_t GetFlags() = 0;
    virtual void CreateRegion();
    virtual void Enter();
    virtual void Leave();
    // Gives the input region the window's rectangle, client origin and view position.
    virtual void Relayout();
    // The parent moved by the delta (x low, y high 16 bits).
    virtual void OnMoveBy(std::uint32_t packedDelta);
    virtual void UpdateOrigin();
    virtual void ApplyZoom(std::int32_t oldZoom);
    virtual void RebindToDriver() {}
    virtual void OnCreated() = 0;
    virtual void OnClose() = 0;
    virtual void OnSizeChanged() = 0;
    virtual void OnMoved() = 0;
    virtual void OnMinimised() = 0;
    virtual void OnMaximised() = 0;
    virtual void OnRestored() = 0;
    virtual void OnZoomChanged(std::int32_t oldZoom) = 0;
    virtual void OnDriverChange() {}
    virtual void RequestFullRefresh() {}
    virtual int IsActive() { return 1; }

    // A new zoom first, then the view rectangle, then the placement of {w, h} times the zoom
    // at x, y.
    void SetLayout(const CRect& rect, const CRect& view, std::int32_t newZoom);
    void SetZoom(std::int32_t newZoom);
    // Makes the mouse region a child of the window's input region, or takes it out; 0 when
    // the window has no input region (flag kWinInputRegion).
    int AttachRegion(CMouseRegion* mouseRegion);
    int DetachRegion(CMouseRegion* mouseRegion);

    CMEM* Handle() const { return m_self; }
    bool IsOpen() const { return openCount == 1; }
    CClientRegion* InputRegion() const;
    // The input region's rectangle: the view rectangle moved by the position when it is not
    // empty, else the window's size at its position.
    CRect RegionRect() const;
    // The client origin the input region counts its bounds from: 0, 0 for a top-level
    // window, whose region already starts at its position.
    CPoint RegionOrigin() const { return parent ? clientOrigin : CPoint(0, 0); }
    // A point of the parent's client area on the screen.
    static CPoint ParentPointToScreen(CMEM* parentWindow, CPoint point);

    CHandleList children;
    std::int32_t openCount = 0; // 1 while open, between Enter and Leave
    std::int32_t zoom = 1;      // sizes are zoomed pixels; the surface is the size / zoom
    std::int32_t contentFlag = 1;
    std::int32_t cursorClass = 0; // created with the arrow cursor's class
    std::int16_t width = 0;
    std::int16_t height = 0;
    CPoint position;     // the client area's top-left on the screen
    CRect viewRect;      // all zero: the whole window
    CPoint clientOrigin; // where the window's mouse coordinates are counted from
    std::int32_t showState = 0;
    CMEM* region = nullptr; // the CClientRegion, or null
    CMEM* parent = nullptr; // the parent library window, null at the top level

protected:
    // Closes every child; each one leaves the list as it closes.
    void CloseChildren();
    // Calls the function on every child; a child may leave the list meanwhile.
    template <typename F> void ForEachChild(F&& function);

    CMEM* m_self = nullptr;
};

template <typename F> void CBaseWindow::ForEachChild(F&& function) {
    for (CMEM* h = children.head; h;) {
        CMemLock lock(h);
        CBaseWindow* child = AtAddress(lock.get());
        CMEM* following = child->next;
        function(*child);
        h = following;
    }
}

// A library window with a window of one of the base window classes, or a virtual child
// drawn inside its parent's.
class CWindow : public CBaseWindow, public CLockable {
public:
    CWindow();
    // A window deleted while open is closed first, so that no list, region or Windows
    // window is left with it.
    ~CWindow() override;

    void UpdateMenus() override;
    void Init(const CRect& rect, CMEM* parentWindow, const char* windowTitle) override;
    void Close() override;
    void MoveTo(CPoint point) override;
    void Flush(const CPoint* size) override;
    void Minimise() override;
    void Maximise() override;
    void Restore() override;
    // A null table takes the menu bar away.
    void ReplaceMenu(std::uint32_t id, CMenuCommand** tables) override;
    void SetPlacement(const CRect& rect) override;
    void SetPosition(CPoint point) override;
    std::uint32_t GetFlags() override { return 0; }
    void ApplyZoom(std::int32_t oldZoom) override;
    void OnCreated() override {}
    void OnClose() override {}
    void OnSizeChanged() override {}
    void OnMoved() override {}
    void OnMinimised() override {}
    void OnMaximised() override {}
    void OnRestored() override {}
    void OnZoomChanged(std::int32_t) override {}
    int IsActive() override;

    virtual void CreateOSWindow(CPoint point);
    virtual void DestroyOSWindow();
    // The Windows window moved; the point is its client area's top-left on the screen.
    virtual void OnMove(CPoint screenPoint);
    virtual void Activate();
    virtual void OnFocusLost() {}
    virtual void OnActivated() {}
    virtual void OnFocusLost2() {}
    // The library window procedure's handling of the window's messages.
    virtual plat::LRESULT HandleMessage(plat::UINT message, plat::WPARAM wParam,
                                        plat::LPARAM lParam);

    CMenuCommand** menuTables = nullptr;
    std::uint32_t menuId = 0; // the low 16 bits name the menu resource
    // Set while the window's Windows window is rebound to another display driver: creation
    // binds without opening, destruction only forgets the handle.
    std::int32_t detached = 0;
    const char* title = nullptr;
    plat::HWND hwnd = nullptr;
    CMEM* nativeParent = nullptr;   // the parent, kept for a WS_CHILD window
    std::int32_t moved = 0;         // the first WM_MOVE after Init only sets it
    plat::HWND ownerHwnd = nullptr; // native parent of a child-flag window without a parent

protected:
    // Moves and sizes the Windows window so that its client area becomes the rectangle.
    void PlaceOSWindow(const CRect& rect);

private:
    // The menu command message of a Windows menu id; 0 when no table has it.
    std::uint32_t CommandOf(plat::WPARAM menuId) const;
    void PressButton(plat::UINT message, plat::LPARAM lParam, std::uint32_t time);
    void ReleaseButton(plat::UINT message, plat::LPARAM lParam, std::uint32_t time);
    // The window that had the focus hears that it lost it.
    static void TellFocusLost();
};

// Live CWindow objects.
extern std::int32_t g_LiveWindowCount;
// Open library windows of every level, and the open top-level ones.
extern std::int32_t g_OpenWindowCount;
extern CHandleList g_TopLevelWindows;
// The window that last took the focus: its Windows window and memory handle.
extern plat::HWND g_ActiveWindowHwnd;
extern CMEM* g_ActiveWindowHandle;
