// Windows: creation and destruction with their messages, the window tree, lookups, the
// per-window values and the default handling of messages.
#include <algorithm>
#include <utility>
#include <vector>

#include "desktop.h"
#include "host_memory.h"
#include "plat/kernel.h"
#include "plat/menu.h"
#include "resource_faults.h"
#include "window_system.h"

namespace plat {

namespace {

using detail::Lock;

constexpr DWORD kAccessDenied = 5;
constexpr int kDefaultPosition = 32; // where a window that lets the system choose appears
constexpr WPARAM kVirtualKeyF4 = 0x73;
constexpr LPARAM kAltHeld = LPARAM{1} << 29;
constexpr DWORD kShowStateBits = WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE | WS_CHILD;

// Marks the whole subtree before the first message goes out, so that a handler that destroys one
// of these windows again gets an early success from DestroyWindow. Owned windows are not among the
// children and are not marked.
void MarkDestroyingLocked(HWND handle) {
    if (detail::Window* w = detail::FindWindowLocked(handle)) {
        w->destroying = true;
        for (HWND child : w->children)
            MarkDestroyingLocked(child);
    }
}

bool ExistsNow(HWND window) {
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    return detail::FindWindowLocked(window) != nullptr;
}

// WM_DESTROY to the window, then its children each in full, then WM_NCDESTROY; the window
// is gone after that.
void DestroyTree(HWND handle) {
    auto& s = detail::Sys();
    // Messages go out without the lock, because window procedures call back into functions that
    // take it.
    SendMessageA(handle, WM_DESTROY, 0, 0);
    // A copy, because handlers run while the lock is released and can change the child list;
    // ExistsNow then skips children that are already gone.
    std::vector<HWND> children;
    {
        Lock lock(s.mutex);
        if (detail::Window* w = detail::FindWindowLocked(handle)) children = w->children;
    }
    for (HWND child : children) {
        if (ExistsNow(child)) DestroyTree(child);
    }
    SendMessageA(handle, WM_NCDESTROY, 0, 0);
    Lock lock(s.mutex);
    // Comes last, so the handle can still be looked up while WM_NCDESTROY is handled.
    detail::EraseWindowLocked(handle);
}

// The pointer is good only while the lock is held; once it has been released, the window has to be
// looked up again.
detail::Window* FindOrFailLocked(HWND window) {
    detail::Window* w = detail::FindWindowLocked(window);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

} // namespace

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param) {
    detail::HostHeapScope hostHeap;
    if (detail::g_failWindowCreation) {
        SetLastError(detail::kNotEnoughMemory);
        return nullptr;
    }
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    auto windowClass = detail::FindClassLocked(className);
    if (!windowClass) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    detail::Window* parentWindow = nullptr;
    if (parent && !(parentWindow = FindOrFailLocked(parent))) return nullptr;
    bool child = (style & WS_CHILD) != 0;
    if (child && !parentWindow) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    // For a child the menu argument carries its id, so only a top-level window's menu is checked.
    if (!child && menu && !detail::FindMenuLocked(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return nullptr;
    }
    // CW_USEDEFAULT in x decides y as well, whatever y holds; width does the same for height
    // below. On a 1024 by 768 screen a top-level window gets 768 by 576.
    if (x == CW_USEDEFAULT) x = y = child ? 0 : kDefaultPosition;
    if (width == CW_USEDEFAULT) {
        width = child ? 0 : s.screenWidth * 3 / 4;
        height = child ? 0 : s.screenHeight * 3 / 4;
    }

    auto w = std::make_unique<detail::Window>();
    HWND handle = detail::NewWindowHandleLocked();
    w->handle = handle;
    w->windowClass = windowClass;
    w->thread = GetCurrentThreadId();
    detail::OwnQueueLocked();
    w->proc = windowClass->record.lpfnWndProc;
    // The show state is left out: the window starts hidden, and ShowWindow makes it visible after
    // the creation messages.
    w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    w->exStyle = exStyle;
    w->title = windowName ? windowName : "";
    if (child) {
        w->parent = parent;
        w->id = reinterpret_cast<LONG_PTR>(menu);
        // The front of the list is the top of the order, so a new window goes above its siblings;
        // GetTopWindow and GetWindow rely on this.
        parentWindow->children.insert(parentWindow->children.begin(), handle);
    } else {
        w->owner = parent ? detail::TopLevelOfLocked(parent) : nullptr;
        w->menu = menu;
        s.topLevel.insert(s.topLevel.begin(), handle);
    }
    w->instance = instance;
    // One slot for each 4 bytes, rounded up: 10 extra bytes give (10 + 3) / 4 = 3 slots, reached
    // by the indices 0, 4 and 8.
    w->slots.assign(static_cast<std::size_t>(windowClass->record.cbWndExtra + 3) / 4, 0);
    w->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
    w->restoreRect = w->rect;
    ++windowClass->windows;
    s.windows[reinterpret_cast<std::uintptr_t>(handle)] = std::move(w);
    // The window is registered before its first message, so its procedure can already use the
    // handle. w has been moved from and must not be used below.
    lock.unlock();

    CREATESTRUCTA create;
    create.lpCreateParams = param;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parent;
    create.cx = width;
    create.cy = height;
    create.x = x;
    create.y = y;
    create.style = static_cast<LONG>(style);
    create.lpszName = windowName;
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    auto createParam = reinterpret_cast<LPARAM>(&create);
    // A zero answer refuses the window. It gets WM_NCDESTROY without WM_DESTROY, as WM_CREATE was
    // never sent, unless the handler has already destroyed it.
    if (!SendMessageA(handle, WM_NCCREATE, 0, createParam)) {
        if (ExistsNow(handle)) {
            SendMessageA(handle, WM_NCDESTROY, 0, 0);
            lock.lock();
            detail::EraseWindowLocked(handle);
        }
        return nullptr;
    }
    // From here on a refusal goes through DestroyWindow, so the window gets WM_DESTROY as well as
    // WM_NCDESTROY.
    if (SendMessageA(handle, WM_CREATE, 0, createParam) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }

    lock.lock();
    detail::Window* made = detail::FindWindowLocked(handle);
    if (!made) return nullptr;
    RECT client = detail::ClientAreaLocked(*made);
    lock.unlock();
    SendMessageA(handle, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(client.right - client.left, client.bottom - client.top));
    SendMessageA(handle, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
    if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
    if (!child) detail::PublishDesktopWindows();
    // The size, move and show handlers may destroy the window too, so the handle is returned only
    // if it still exists.
    return ExistsNow(handle) ? handle : nullptr;
}

BOOL DestroyWindow(HWND window) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = FindOrFailLocked(window);
    if (!w) return 0;
    if (w->thread != GetCurrentThreadId()) {
        SetLastError(kAccessDenied);
        return 0;
    }
    // A window already on its way out (a handler destroying it again) is left to finish.
    if (w->destroying) return 1;
    MarkDestroyingLocked(window);
    // Gathered before any is destroyed, because destroying them changes topLevel. They go before
    // their owner, and each takes its own owned windows along by the same path.
    std::vector<HWND> owned;
    for (HWND top : s.topLevel) {
        detail::Window* t = detail::FindWindowLocked(top);
        if (t && t->owner == window) owned.push_back(top);
    }
    lock.unlock();
    for (HWND o : owned)
        DestroyWindow(o);

    lock.lock();
    // Handlers of the owned windows ran in the meantime, so the old pointer may be stale; a window
    // already gone counts as success.
    if (!(w = detail::FindWindowLocked(window))) return 1;
    w->style &= ~WS_VISIBLE;
    auto inside = [&](HWND h) {
        return h && (h == window || detail::IsDescendantLocked(window, h));
    };
    bool captureInside = inside(s.capture);
    bool wasActive = s.active == window;
    lock.unlock();
    if (captureInside) ReleaseCapture();
    if (wasActive) detail::PassActivationFrom(window);
    lock.lock();
    // Read only now, because releasing the capture and passing the activation on can move the
    // focus.
    bool focusInside = inside(s.focus);
    lock.unlock();
    if (focusInside) detail::ChangeFocus(nullptr);
    DestroyTree(window);
    detail::PublishDesktopWindows();
    return 1;
}

BOOL IsWindow(HWND window) {
    detail::HostHeapScope hostHeap;
    return ExistsNow(window) ? 1 : 0;
}

HWND GetParent(HWND window) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = FindOrFailLocked(window);
    if (!w) return nullptr;
    return w->parent ? w->parent : w->owner;
}

BOOL IsChild(HWND parent, HWND window) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    return detail::IsDescendantLocked(parent, window) ? 1 : 0;
}

HWND GetTopWindow(HWND window) {
    detail::HostHeapScope hostHeap;
    if (detail::IsForeignWindow(window)) return nullptr;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    if (!window) {
        if (!s.topLevel.empty()) return s.topLevel.front();
        // This program's windows come first; when it has none, those of other programs follow.
        lock.unlock();
        return detail::FirstForeignWindow();
    }
    detail::Window* w = FindOrFailLocked(window);
    return w && !w->children.empty() ? w->children.front() : nullptr;
}

HWND GetWindow(HWND window, UINT relation) {
    detail::HostHeapScope hostHeap;
    // The windows of other programs follow this program's own, each program's front to back.
    if (detail::IsForeignWindow(window))
        return relation == GW_HWNDNEXT ? detail::ForeignWindowAfter(window) : nullptr;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = FindOrFailLocked(window);
    if (!w) return nullptr;
    if (relation == GW_OWNER) return w->owner;
    if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    detail::Window* parent = detail::FindWindowLocked(w->parent);
    const std::vector<HWND>& siblings = parent ? parent->children : s.topLevel;
    auto it = std::find(siblings.begin(), siblings.end(), window);
    switch (relation) {
    case GW_HWNDFIRST:
        return siblings.front();
    case GW_HWNDLAST:
        return siblings.back();
    case GW_HWNDNEXT:
        if (it + 1 < siblings.end()) return *(it + 1);
        // The last child ends the walk, while the last top-level window leads on to other
        // programs' windows. The way back is not mirrored here: GW_HWNDPREV at this program's
        // first window gives null.
        if (parent) return nullptr;
        lock.unlock();
        return detail::FirstForeignWindow();
    case GW_HWNDPREV:
        return it != siblings.begin() ? *(it - 1) : nullptr;
    default:
        return nullptr;
    }
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    // Looks front to back at this program's top-level windows. A null class or title matches
    // anything, so two nulls return the front window.
    for (HWND top : s.topLevel) {
        detail::Window* w = detail::FindWindowLocked(top);
        if (!w) continue;
        if (className) {
            // A className with nothing above its low word is an atom number, not a pointer, and
            // must not be read as text.
            bool byAtom = IS_INTRESOURCE(className);
            if (byAtom ? w->windowClass->atom != reinterpret_cast<std::uintptr_t>(className)
                       : !detail::SameText(className, w->windowClass->name)) {
                continue;
            }
        }
        if (windowName && !detail::SameText(windowName, w->title)) continue;
        return top;
    }
    return nullptr;
}

int GetWindowTextA(HWND window, char* buffer, int bufferSize) {
    detail::HostHeapScope hostHeap;
    if (detail::IsForeignWindow(window)) {
        std::string className;
        std::string title;
        if (!detail::ForeignWindowText(window, className, title)) title.clear();
        return detail::CopyText(title, buffer, bufferSize);
    }
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = FindOrFailLocked(window);
    if (!w) {
        if (buffer && bufferSize > 0) buffer[0] = '\0';
        return 0;
    }
    return detail::CopyText(w->title, buffer, bufferSize);
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = FindOrFailLocked(window);
    if (!w) return 0;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID:
        return w->id;
    case GWL_STYLE:
        return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA:
        return w->userData;
    default:
        // The index is a byte offset in steps of 4: 8 reaches slot 2, while 6 is refused.
        if (index >= 0 && index % 4 == 0 && static_cast<std::size_t>(index / 4) < w->slots.size()) {
            return w->slots[static_cast<std::size_t>(index / 4)];
        }
        // A stored value can be 0 too, and success does not clear the last error, so a caller that
        // must tell the two apart clears it first.
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = FindOrFailLocked(window);
    if (!w) return 0;
    switch (index) {
    case GWLP_WNDPROC: {
        // A null procedure is refused with the invalid index error, and the current one stays in
        // place.
        if (value == 0) break;
        auto before = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        return before;
    }
    case GWLP_HINSTANCE: {
        auto before = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return before;
    }
    case GWLP_ID:
        return std::exchange(w->id, value);
    case GWL_STYLE: {
        // The show state and the child bit stay as they are: ShowWindow and the window's
        // place in the tree own them.
        DWORD before = w->style;
        // Writing 0 to a visible child clears its other bits but leaves WS_VISIBLE and WS_CHILD
        // set.
        w->style = (static_cast<DWORD>(value) & ~kShowStateBits) | (before & kShowStateBits);
        return static_cast<LONG_PTR>(before);
    }
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(std::exchange(w->exStyle, static_cast<DWORD>(value)));
    case GWLP_USERDATA:
        return std::exchange(w->userData, value);
    default:
        // The same offsets as in GetWindowLongPtrA. GWLP_HWNDPARENT can be read there but not set
        // here: it has no case and, being negative, ends in the error.
        if (index >= 0 && index % 4 == 0 && static_cast<std::size_t>(index / 4) < w->slots.size()) {
            return std::exchange(w->slots[static_cast<std::size_t>(index / 4)], value);
        }
        break;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    detail::HostHeapScope hostHeap;
    switch (message) {
    // CreateWindowExA takes 0 as a refusal, so a procedure that handles WM_NCCREATE without
    // passing it on must return nonzero as well.
    case WM_NCCREATE:
        return 1;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are not part of the command, so 0xF063 still counts as SC_CLOSE, which
        // is 0xF060.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            // Goes through WM_CLOSE instead of destroying the window, so that its procedure can
            // decline. Alt+F4 below takes the same path.
            SendMessageA(window, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(window, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(window, SW_MAXIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(window, SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == kVirtualKeyF4 && (lParam & kAltHeld)) {
            SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_ACTIVATE:
        // An active window that is not minimised takes the keyboard.
        if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0) SetFocus(window);
        return 0;
    case WM_PAINT:
        // Without this the window would stay in need of painting and WM_PAINT would keep coming.
        ValidateRect(window, nullptr);
        return 0;
    // For WM_CREATE this 0 lets the creation go on; only -1 stops it.
    default:
        return 0;
    }
}

} // namespace plat
