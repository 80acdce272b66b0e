// Where windows are and how they show: rectangles and coordinates, moving and resizing,
// the show state (hidden, minimised, maximised, normal) and the area still to paint.
#include <algorithm>

#include "host_memory.h"
#include "plat/kernel.h"
#include "window_system.h"

namespace plat {

namespace {

using detail::Lock;

// Changes a window's rectangle and style bits under the system mutex, then releases it before
// sending messages, because a handler may call back in or destroy the window. Steps that run after
// a message therefore look the window up again by handle instead of keeping a pointer. Position
// changes pass through Reposition, which stores the rectangle and lets ReportClientChange send
// WM_MOVE and WM_SIZE as needed. ShowWindow first settles the show state and then the activation
// and focus. Each window's unpainted area is a single rectangle that invalidation grows and
// validation clears.
constexpr DWORD kInvalidParameter = 87;

// For callers to whom an unknown handle is an error to report. Steps that may find the window gone
// after a message use FindWindowLocked and just stop.
detail::Window* FindOrFailLocked(HWND window) {
    detail::Window* w = detail::FindWindowLocked(window);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

// Rectangles that do not meet give an inverted result, not zeros: spans 0 to 10 and 20 to 30 yield
// left 20, right 10. Test the result with IsEmpty before using it.
RECT Intersect(const RECT& a, const RECT& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// Shared edges count as covered, so a rectangle covers itself.
bool Covers(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// Adds a part of the client area (null: all of it) to what is still to paint.
void InvalidateLocked(detail::Window& w, const RECT* rect) {
    // The update area is kept in client coordinates, so only the size of the client rectangle is
    // used, with its corner at 0,0.
    RECT client = detail::ClientAreaLocked(w);
    RECT whole{0, 0, client.right - client.left, client.bottom - client.top};
    RECT part = rect ? Intersect(*rect, whole) : whole;
    // Leaving here keeps an inverted rectangle out of the union below and spares the thread a wake
    // with nothing to paint.
    if (IsEmpty(part)) return;
    // The union is the bounding box, which may take in areas nobody asked for: {0,0,10,10} and
    // {50,50,60,60} become {0,0,60,60}.
    if (w.hasUpdate) {
        part = {std::min(part.left, w.update.left), std::min(part.top, w.update.top),
                std::max(part.right, w.update.right), std::max(part.bottom, w.update.bottom)};
    }
    w.update = part;
    w.hasUpdate = true;
    // The window's thread may be waiting for a message and has to notice that there is now
    // something to paint.
    detail::WakeLocked(w.thread);
}

// A maximised window fills the screen with its frame just outside it.
RECT MaximisedRectLocked(const detail::Window& w) {
    auto& s = detail::Sys();
    // The left inset serves for all four sides. With a frame of 4 on an 800 by 600 screen the
    // result is {-4,-4,804,604}.
    LONG frame = detail::FrameInsets(w.style, false).left;
    return {-frame, -frame, s.screenWidth + frame, s.screenHeight + frame};
}

// Leaves w->rect as it was, which is what lets Restore and Maximise pick up the old place. The
// maximised bit moves into maximisedBeforeMinimise, so the two style bits are not set together. As
// no rectangle changes, WM_SIZE has to be sent from here.
void Minimise(HWND window) {
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = detail::FindWindowLocked(window);
    if (!w || (w->style & WS_MINIMIZE)) return;
    w->maximisedBeforeMinimise = (w->style & WS_MAXIMIZE) != 0;
    w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
    lock.unlock();
    SendMessageA(window, WM_SIZE, SIZE_MINIMIZED, 0);
}

// Sends WM_SIZE for a change of show state that did not change the client size.
void ReportSizeUnlessResized(HWND window, const RECT& before) {
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = detail::FindWindowLocked(window);
    if (!w) return;
    RECT after = detail::ClientAreaLocked(*w);
    WPARAM kind = (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    lock.unlock();
    LONG width = after.right - after.left;
    LONG height = after.bottom - after.top;
    // A changed size is left to Reposition, which runs first and sends its own WM_SIZE, so the
    // program is not told twice.
    if (width == before.right - before.left && height == before.bottom - before.top) {
        SendMessageA(window, WM_SIZE, kind, MAKELPARAM(width, height));
    }
}

void Maximise(HWND window) {
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = detail::FindWindowLocked(window);
    if (!w) return;
    bool minimised = (w->style & WS_MINIMIZE) != 0;
    // Going on with a window already maximised would overwrite restoreRect with the maximised
    // rectangle and lose its normal place.
    if ((w->style & WS_MAXIMIZE) && !minimised) return;
    // A window minimised from its maximised state still has the maximised rectangle.
    if (!(minimised && w->maximisedBeforeMinimise)) w->restoreRect = w->rect;
    // The style must be set before Reposition, since ReportClientChange reads it to choose between
    // SIZE_MAXIMIZED and SIZE_RESTORED.
    w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
    w->maximisedBeforeMinimise = false;
    RECT target = MaximisedRectLocked(*w);
    RECT before = detail::ClientAreaLocked(*w);
    lock.unlock();
    detail::Reposition(window, target, true);
    ReportSizeUnlessResized(window, before);
}

// SW_RESTORE brings a minimised window back to the state it had; SW_SHOWNORMAL to normal.
void Restore(HWND window, bool toPreviousState) {
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = detail::FindWindowLocked(window);
    if (!w) return;
    bool minimised = (w->style & WS_MINIMIZE) != 0;
    // Counts a window as maximised also when it was minimised from that state, as Minimise cleared
    // the style bit.
    bool maximised = (w->style & WS_MAXIMIZE) != 0 || (minimised && w->maximisedBeforeMinimise);
    if (!minimised && !(w->style & WS_MAXIMIZE)) return;
    RECT before = detail::ClientAreaLocked(*w);
    RECT target = w->rect;
    // Take a window with normal rectangle R, maximised to M and then minimised: w->rect is still
    // M. Going to the previous state keeps M and sets the maximised bit again; going to normal
    // takes R from restoreRect. A window minimised from normal keeps w->rect either way.
    if (minimised && toPreviousState && maximised) {
        w->style |= WS_MAXIMIZE;
    } else {
        w->style &= ~WS_MAXIMIZE;
        if (maximised) target = w->restoreRect;
    }
    w->style &= ~WS_MINIMIZE;
    w->maximisedBeforeMinimise = false;
    lock.unlock();
    detail::Reposition(window, target, true);
    ReportSizeUnlessResized(window, before);
}

// The front of the list is the top of the stack. The window is removed first, so it cannot appear
// twice and the position is found in the shortened list: C placed after A turns A,B,C into A,C,B.
// An insertAfter that is not in the list puts the window on top, and the topmost values act like
// HWND_TOP.
void Reorder(std::vector<HWND>& order, HWND window, HWND insertAfter) {
    std::erase(order, window);
    auto at = order.begin();
    if (insertAfter == HWND_BOTTOM) {
        at = order.end();
    } else if (insertAfter != HWND_TOP && insertAfter != HWND_TOPMOST &&
               insertAfter != HWND_NOTOPMOST) {
        auto it = std::find(order.begin(), order.end(), insertAfter);
        if (it != order.end()) at = it + 1;
    }
    order.insert(at, window);
}

void DropFocusInside(HWND window) {
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    // The focus may be on a child, which disappears together with its parent.
    bool inside = s.focus == window || detail::IsDescendantLocked(window, s.focus);
    lock.unlock();
    if (inside) detail::ChangeFocus(nullptr);
}

// Gives the focus to an active window that lost it while it was minimised or inactive.
void TakeFocusWhenActive(HWND window) {
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = detail::FindWindowLocked(window);
    if (!w || s.active != window || (w->style & WS_MINIMIZE)) return;
    // A child that already has the focus keeps it; moving it to the top-level window would lose
    // the user's place.
    if (s.focus == window || detail::IsDescendantLocked(window, s.focus)) return;
    lock.unlock();
    detail::ChangeFocus(window);
}

} // namespace

namespace detail {

void Reposition(HWND window, const RECT& rect, bool redraw) {
    auto& s = Sys();
    Lock lock(s.mutex);
    Window* w = FindWindowLocked(window);
    if (!w) return;
    // Taken before the new rectangle is stored, as it is what the change is measured against.
    RECT before = ClientAreaLocked(*w);
    w->rect = rect;
    lock.unlock();
    ReportClientChange(window, before, redraw);
}

// The caller passes the client area from before its change, and a part that did not change sends
// nothing. Going from {10,10,110,60} to {20,10,120,60} sends only WM_MOVE with 20,10.
void ReportClientChange(HWND window, const RECT& before, bool redraw) {
    auto& s = Sys();
    Lock lock(s.mutex);
    Window* w = FindWindowLocked(window);
    if (!w) return;
    RECT after = ClientAreaLocked(*w);
    bool moved = before.left != after.left || before.top != after.top;
    bool resized = before.right - before.left != after.right - after.left ||
                   before.bottom - before.top != after.bottom - after.top;
    // Only a new size asks for a repaint; a pure move leaves the update area alone.
    if (resized && redraw) InvalidateLocked(*w, nullptr);
    // Read with the sizes while the mutex is held, because the WM_MOVE handler may change the
    // window before WM_SIZE is sent.
    WPARAM kind = (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    lock.unlock();
    if (moved) SendMessageA(window, WM_MOVE, 0, MAKELPARAM(after.left, after.top));
    if (resized) {
        SendMessageA(window, WM_SIZE, kind,
                     MAKELPARAM(after.right - after.left, after.bottom - after.top));
    }
}

} // namespace detail

// The static gives the same address on each call, so the handle can be recognised by comparison.
HWND GetDesktopWindow() {
    detail::HostHeapScope hostHeap;
    // A handle no window of the program can have (windows live at aligned addresses).
    static char desktop;
    return reinterpret_cast<HWND>(&desktop);
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    detail::HostHeapScope hostHeap;
    // Must come before the lookup, which would report the desktop as an invalid handle.
    if (window == GetDesktopWindow()) {
        if (rect) *rect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        return rect != nullptr;
    }
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = FindOrFailLocked(window);
    if (!w || !rect) return 0;
    *rect = detail::ScreenRectLocked(*w);
    return 1;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    detail::HostHeapScope hostHeap;
    if (window == GetDesktopWindow()) return GetWindowRect(window, rect);
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = FindOrFailLocked(window);
    if (!w || !rect) return 0;
    RECT client = detail::ClientAreaLocked(*w);
    *rect = {0, 0, client.right - client.left, client.bottom - client.top};
    return 1;
}

BOOL ClientToScreen(HWND window, POINT* point) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = FindOrFailLocked(window);
    if (!w || !point) return 0;
    // With the client corner at 100,50 on the screen, client point 5,5 becomes 105,55.
    // ScreenToClient subtracts the same corner, and its result is negative for points left of or
    // above it.
    POINT origin = detail::ClientOriginOnScreenLocked(*w);
    point->x += origin.x;
    point->y += origin.y;
    return 1;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = FindOrFailLocked(window);
    if (!w || !point) return 0;
    POINT origin = detail::ClientOriginOnScreenLocked(*w);
    point->x -= origin.x;
    point->y -= origin.y;
    return 1;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    detail::HostHeapScope hostHeap;
    // SWP_NOZORDER makes the null insertAfter below meaningless; without it null would mean the
    // top.
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW);
    return SetWindowPos(window, nullptr, x, y, width, height, flags);
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = FindOrFailLocked(window);
    if (!w) return 0;
    RECT rect = w->rect;
    // Moving keeps the old size: {10,10,110,60} moved to 0,0 becomes {0,0,100,50}. The size step
    // below then measures from the new corner, so this order matters. Negative sizes become 0.
    if (!(flags & SWP_NOMOVE)) {
        rect = {x, y, x + (rect.right - rect.left), y + (rect.bottom - rect.top)};
    }
    if (!(flags & SWP_NOSIZE)) {
        rect.right = rect.left + std::max(width, 0);
        rect.bottom = rect.top + std::max(height, 0);
    }
    if (!(flags & SWP_NOZORDER)) {
        // A child is ordered among its siblings, a top-level window among all top-level ones.
        detail::Window* parent = detail::FindWindowLocked(w->parent);
        Reorder(parent ? parent->children : s.topLevel, window, insertAfter);
    }
    // Noted before the mutex is released, after which w may no longer be valid.
    bool topLevel = w->parent == nullptr;
    lock.unlock();
    // Hiding comes before the move and showing after it, so the window is not seen on its way.
    if (flags & SWP_HIDEWINDOW) ShowWindow(window, SW_HIDE);
    detail::Reposition(window, rect, !(flags & SWP_NOREDRAW));
    bool activate = !(flags & SWP_NOACTIVATE) && topLevel;
    if (flags & SWP_SHOWWINDOW) {
        ShowWindow(window, activate ? SW_SHOW : SW_SHOWNA);
    } else if (activate && IsWindowVisible(window)) {
        detail::ActivateTopLevel(window, WA_ACTIVE, detail::Initiator::Program);
    }
    return 1;
}

// Returns whether the window was visible before the call, not whether the call worked, so 0 also
// follows a first successful show.
BOOL ShowWindow(HWND window, int command) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = FindOrFailLocked(window);
    if (!w) return 0;
    if (command < SW_HIDE || command > SW_RESTORE) {
        SetLastError(kInvalidParameter);
        return 0;
    }
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    bool child = (w->style & WS_CHILD) != 0;
    if (command == SW_HIDE) {
        if (!wasVisible) return 0;
        w->style &= ~WS_VISIBLE;
        // Read in the same locked stretch that hides the window, before any handler can change the
        // activation.
        bool wasActive = s.active == window;
        lock.unlock();
        if (wasActive) detail::PassActivationFrom(window);
        DropFocusInside(window);
        return 1;
    }
    if (!wasVisible) {
        w->style |= WS_VISIBLE;
        InvalidateLocked(*w, nullptr);
    }
    lock.unlock();
    // For a child only the visible bit changes; the minimise, maximise and activation steps are
    // for other windows.
    if (child) return wasVisible ? 1 : 0;

    // The show state is settled first, so that activation and focus below see the final style.
    // SW_SHOW and SW_SHOWNA fall to the default and keep a minimised or maximised state.
    switch (command) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        Minimise(window);
        DropFocusInside(window); // an icon takes no keys
        break;
    case SW_SHOWMAXIMIZED:
        Maximise(window);
        break;
    case SW_SHOWNORMAL:
    case SW_SHOWNOACTIVATE:
        Restore(window, false);
        break;
    case SW_RESTORE:
        Restore(window, true);
        break;
    default:
        break;
    }
    // SW_SHOWNOACTIVATE, SW_SHOWMINNOACTIVE and SW_SHOWNA reach the default, which leaves the
    // activation where it is.
    switch (command) {
    case SW_SHOWNORMAL:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMAXIMIZED:
    case SW_SHOW:
    case SW_RESTORE:
        detail::ActivateTopLevel(window, WA_ACTIVE, detail::Initiator::Program);
        // Does nothing for a window that is still minimised or that did not become active.
        TakeFocusWhenActive(window);
        break;
    case SW_MINIMIZE:
        // The icon gives the activation to the next window, or to another program.
        detail::PassActivationFrom(window);
        break;
    default:
        break;
    }
    return wasVisible ? 1 : 0;
}

BOOL IsWindowVisible(HWND window) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    return detail::IsShownLocked(window) ? 1 : 0;
}

BOOL IsIconic(HWND window) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = detail::FindWindowLocked(window);
    return w && (w->style & WS_MINIMIZE) ? 1 : 0;
}

BOOL IsZoomed(HWND window) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = detail::FindWindowLocked(window);
    // A window minimised from its maximised state answers 0, since Minimise clears WS_MAXIMIZE.
    return w && (w->style & WS_MAXIMIZE) ? 1 : 0;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    // With no window given, the rectangle is ignored and every window is marked in full.
    if (!window) {
        for (auto& [key, w] : s.windows)
            InvalidateLocked(*w, nullptr);
        return 1;
    }
    detail::Window* w = FindOrFailLocked(window);
    if (!w) return 0;
    InvalidateLocked(*w, rect);
    return 1;
}

// The area still to paint is kept as one rectangle; validating a part that does not cover
// it leaves it whole, so that nothing is ever left unpainted.
BOOL ValidateRect(HWND window, const RECT* rect) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = FindOrFailLocked(window);
    if (!w) return 0;
    // With {0,0,60,60} pending, validating {0,0,30,60} changes nothing, while a null rectangle
    // clears it all.
    if (!rect || Covers(*rect, w->update)) w->hasUpdate = false;
    return 1;
}

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = FindOrFailLocked(window);
    if (!w) return 0;
    // w->update keeps its last value after validation, so hasUpdate decides whether it means
    // anything. Asking does not clear the area.
    if (rect) *rect = w->hasUpdate ? w->update : RECT{};
    return w->hasUpdate ? 1 : 0;
}

BOOL UpdateWindow(HWND window) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = FindOrFailLocked(window);
    if (!w) return 0;
    // A window that is not shown keeps its pending area for later. WM_PAINT is sent directly, and
    // hasUpdate is not cleared here, so the area stays pending until it is validated.
    bool paint = w->hasUpdate && detail::IsShownLocked(window);
    lock.unlock();
    if (paint) SendMessageA(window, WM_PAINT, 0, 0);
    return 1;
}

} // namespace plat
