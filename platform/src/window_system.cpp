// The window system's shared state: lookups, thread queues, window removal and the geometry
// of frames, with the frame metrics behind GetSystemMetrics and AdjustWindowRect.
#include "window_system.h"

#include <algorithm>
#include <cctype>

#include "host_memory.h"
#include "plat/kernel.h"
#include "waits.h"

namespace plat::detail {

namespace {

// Handles are this base plus a running number times the step. The number is raised before use, so
// the first window gets 0x10010 and no window gets the null handle.
constexpr std::uintptr_t kWindowHandleBase = 0x10000;
constexpr std::uintptr_t kHandleStep = 0x10;

// Fixed frame metrics, so that window and client rectangles are the same on every host.
constexpr int kCaptionHeight = 18;
constexpr int kMenuBarHeight = 18;
constexpr int kBorder = 1;
constexpr int kDialogFrame = 3;
constexpr int kSizingFrame = 4;
constexpr int kScrollBarWidth = 16;
constexpr int kIconSize = 32;
constexpr int kCursorSize = 32;

// Ends the thread's part of the window system when the thread ends: its windows go without
// messages (nothing of the thread is left to answer them), and whoever waits for a message
// sent to it gets 0.
struct ThreadExitCleanup {
    DWORD thread = 0;
    // Set by OwnQueueLocked. A thread that never used its own queue leaves it false, and its exit
    // takes no lock.
    bool armed = false;
    ~ThreadExitCleanup() {
        if (!armed) return;
        auto& s = Sys();
        Lock lock(s.mutex);
        // The handles are gathered first because EraseWindowLocked removes entries from s.windows,
        // which would break this loop's iterator. It also takes children along, so a handle listed
        // here may be gone when its turn comes; erasing it again does nothing.
        std::vector<HWND> own;
        for (auto& [key, window] : s.windows) {
            if (window->thread == thread) own.push_back(window->handle);
        }
        for (HWND window : own)
            EraseWindowLocked(window);
        auto it = s.queues.find(thread);
        if (it == s.queues.end()) return;
        // The calls are shared objects, so a sender can still read its call after the queue is
        // erased below. `done` is set before the wake, and `result` is left as it stands.
        for (auto& call : it->second->sent) {
            call->done = true;
            WakeLocked(call->sender);
        }
        s.queues.erase(it);
    }
};
thread_local ThreadExitCleanup t_cleanup;

} // namespace

WindowSystem& Sys() {
    static WindowSystem* system = new WindowSystem;
    return *system;
}

void ResetWindowSystem() {
    auto& s = Sys();
    Lock lock(s.mutex);
    // The queues are emptied but not erased: a thread may be waiting on a queue's condition
    // variable or hold a reference to the queue.
    for (auto& [thread, queue] : s.queues) {
        for (auto& call : queue->sent) {
            call->done = true;
            WakeLocked(call->sender);
        }
        queue->posted.clear();
        queue->sent.clear();
        queue->quit = false;
        queue->quitCode = 0;
        queue->lastTime = 0;
        queue->lastPos = {};
    }
    s.classes.clear();
    s.nextAtom = 0xC000;
    s.windows.clear();
    // Numbering starts again, so a handle kept from before the reset can match a new window.
    s.nextWindow = 0;
    s.topLevel.clear();
    s.input.clear();
    s.draining = false;
    s.active = s.focus = s.capture = s.lastActive = nullptr;
    s.programActive = false;
    s.mayTakeForeground = true;
    s.raiseOnHost = nullptr;
    s.cursor = {};
    s.cursorCount = 0;
    s.cursorShape = nullptr;
    s.screenWidth = kDefaultScreenWidth;
    s.screenHeight = kDefaultScreenHeight;
    s.cursorClipped = false;
    s.cursorClip = {};
    s.keys.fill(false);
    s.buttons = 0;
    s.lastClick = {};
    s.menus.clear();
    s.nextMenu = 0;
    s.menuResources.clear();
    s.dialogResources.clear();
    s.bitmapResources.clear();
    s.icons.clear();
    // SetCursor and LoadCursorA are not "Locked" functions, and the mutex is not recursive, so it
    // must be released before they are called.
    lock.unlock();
    // The arrow is the shape the desktop starts with.
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

Window* FindWindowLocked(HWND window) {
    auto& s = Sys();
    // The map is keyed by the handle's numeric value. The pointer returned stays good only until
    // the window is erased, so it must not be kept past the lock.
    auto it = s.windows.find(reinterpret_cast<std::uintptr_t>(window));
    return it == s.windows.end() ? nullptr : it->second.get();
}

HWND NewWindowHandleLocked() {
    auto& s = Sys();
    ++s.nextWindow;
    return reinterpret_cast<HWND>(kWindowHandleBase + s.nextWindow * kHandleStep);
}

bool IsDescendantLocked(HWND ancestor, HWND window) {
    // The walk follows parents, not owners. A window does not count as its own descendant, and an
    // unknown handle gives false.
    for (Window* w = FindWindowLocked(window); w && w->parent; w = FindWindowLocked(w->parent)) {
        if (w->parent == ancestor) return true;
    }
    return false;
}

HWND TopLevelOfLocked(HWND window) {
    Window* w = FindWindowLocked(window);
    while (w && w->parent)
        w = FindWindowLocked(w->parent);
    return w ? w->handle : nullptr;
}

bool IsShownLocked(HWND window) {
    // Only reaching a window without a parent gives true; an unknown handle or a broken parent
    // chain ends the loop and gives false. WS_MINIMIZE plays no part here.
    for (Window* w = FindWindowLocked(window); w; w = FindWindowLocked(w->parent)) {
        if (!(w->style & WS_VISIBLE)) return false;
        if (!w->parent) return true;
    }
    return false;
}

std::string LowerCase(const char* text) {
    std::string lower = text ? text : "";
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which characters above 127 have where char is signed.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool SameText(const char* a, const std::string& b) {
    // A null `a` counts as empty text, so it matches an empty `b`.
    return LowerCase(a) == LowerCase(b.c_str());
}

ThreadQueue& QueueLocked(DWORD thread) {
    auto& slot = Sys().queues[thread];
    // The queue is held by pointer in a map, so the reference returned stays valid while other
    // threads' queues come and go.
    if (!slot) slot = std::make_unique<ThreadQueue>();
    return *slot;
}

ThreadQueue& OwnQueueLocked() {
    DWORD thread = GetCurrentThreadId();
    // t_cleanup is thread-local, so a thread can arm only its own clean-up. That is why this must
    // run on the thread that owns the queue.
    if (!t_cleanup.armed) {
        t_cleanup.thread = thread;
        t_cleanup.armed = true;
    }
    return QueueLocked(thread);
}

void WakeLocked(DWORD thread) {
    auto& queues = Sys().queues;
    // Uses find rather than QueueLocked, so that waking a thread without a queue does not create
    // one.
    auto it = queues.find(thread);
    if (it != queues.end()) it->second->wake.notify_all();
    // A thread may also wait for its messages among other things (MsgWaitForMultipleObjects).
    NoteChange();
}

void WakeAllLocked() {
    for (auto& [thread, queue] : Sys().queues)
        queue->wake.notify_all();
    NoteChange();
}

void PostLocked(DWORD thread, const MSG& msg) {
    QueueLocked(thread).posted.push_back(msg);
    WakeLocked(thread);
}

void EraseWindowLocked(HWND handle) {
    auto& s = Sys();
    Window* w = FindWindowLocked(handle);
    if (!w) return;
    // Loops over a copy, since each recursive call erases the child from w->children.
    for (HWND child : std::vector<HWND>(w->children))
        EraseWindowLocked(child);
    if (Window* parent = FindWindowLocked(w->parent)) {
        std::erase(parent->children, handle);
    } else {
        std::erase(s.topLevel, handle);
    }
    // Owned windows are not removed with their owner; they stay as windows without one.
    for (auto& [key, other] : s.windows) {
        if (other->owner == handle) other->owner = nullptr;
    }
    for (HWND* state : {&s.active, &s.focus, &s.capture, &s.lastActive, &s.lastClick.window}) {
        if (*state == handle) *state = nullptr;
    }
    // Every queue is searched, because PostLocked can put a message for any window into any
    // thread's queue.
    for (auto& [thread, queue] : s.queues) {
        std::erase_if(queue->posted, [&](const MSG& m) { return m.hwnd == handle; });
    }
    std::erase_if(s.input, [&](const InputEvent& e) { return e.window == handle; });
    // Only a window without WS_CHILD gives up its menu, the same condition under which
    // HasMenuBarLocked counts a menu bar.
    if (!(w->style & WS_CHILD) && w->menu) EraseMenuLocked(w->menu);
    --w->windowClass->windows;
    // This destroys the Window, so `w` must not be used after it.
    s.windows.erase(reinterpret_cast<std::uintptr_t>(handle));
}

RECT FrameInsets(DWORD style, bool menu) {
    int frame = 0;
    // The widest frame wins and the widths do not add up. WS_CAPTION is WS_BORDER and WS_DLGFRAME
    // together, so a captioned window without WS_THICKFRAME gets the dialog frame of 3.
    if (style & WS_THICKFRAME) {
        frame = kSizingFrame;
    } else if (style & WS_DLGFRAME) {
        frame = kDialogFrame;
    } else if (style & WS_BORDER) {
        frame = kBorder;
    }
    RECT insets{frame, frame, frame, frame};
    // Both bits must be set; a plain bit test would also give a caption to a window with only
    // WS_BORDER. With a caption and a menu on a dialog frame, the top inset is 3 + 18 + 18 = 39.
    if ((style & WS_CAPTION) == WS_CAPTION) insets.top += kCaptionHeight;
    if (menu) insets.top += kMenuBarHeight;
    return insets;
}

bool HasMenuBarLocked(const Window& window) {
    return !(window.style & WS_CHILD) && window.menu != nullptr;
}

RECT ClientAreaLocked(const Window& window) {
    RECT insets = FrameInsets(window.style, HasMenuBarLocked(window));
    if (window.style & WS_VSCROLL) insets.right += kScrollBarWidth;
    if (window.style & WS_HSCROLL) insets.bottom += kScrollBarWidth;
    const RECT& r = window.rect;
    // For example, a window at (100, 100)-(500, 400) with a sizing frame, caption and vertical
    // scroll bar has insets of 4, 22, 20 and 4, so its client area is (104, 122)-(480, 396).
    RECT client{r.left + insets.left, r.top + insets.top, r.right - insets.right,
                r.bottom - insets.bottom};
    // A window smaller than its frame has an empty client area.
    client.right = std::max(client.right, client.left);
    client.bottom = std::max(client.bottom, client.top);
    return client;
}

POINT SpaceOriginLocked(const Window& window) {
    // This and ClientOriginOnScreenLocked call each other up the parent chain until a window has
    // no parent. With a top-level parent whose client area starts at (104, 122), a child at (10,
    // 20) lands at (114, 142) on the screen.
    if (Window* parent = FindWindowLocked(window.parent)) {
        return ClientOriginOnScreenLocked(*parent);
    }
    return {0, 0};
}

POINT ClientOriginOnScreenLocked(const Window& window) {
    POINT origin = SpaceOriginLocked(window);
    RECT client = ClientAreaLocked(window);
    return {origin.x + client.left, origin.y + client.top};
}

RECT ScreenRectLocked(const Window& window) {
    POINT origin = SpaceOriginLocked(window);
    const RECT& r = window.rect;
    return {origin.x + r.left, origin.y + r.top, origin.x + r.right, origin.y + r.bottom};
}

RECT ClientScreenRectLocked(const Window& window) {
    POINT origin = SpaceOriginLocked(window);
    RECT c = ClientAreaLocked(window);
    return {origin.x + c.left, origin.y + c.top, origin.x + c.right, origin.y + c.bottom};
}

bool PointIn(const RECT& rect, POINT point) {
    // The right and bottom edges are outside, so adjoining rectangles never share a point and an
    // empty one contains none.
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

namespace {

HWND DeepestChildAtLocked(const Window& window, POINT point) {
    // A point on the frame, caption, menu bar or scroll bars belongs to the window itself, even
    // where a child's rectangle reaches under it.
    if (!PointIn(ClientScreenRectLocked(window), point)) return window.handle;
    // Children are stored front to back, so the first visible one under the point wins and those
    // behind it are not tried.
    for (HWND child : window.children) {
        Window* c = FindWindowLocked(child);
        if (c && (c->style & WS_VISIBLE) && PointIn(ScreenRectLocked(*c), point)) {
            return DeepestChildAtLocked(*c, point);
        }
    }
    return window.handle;
}

} // namespace

HWND WindowFromPointLocked(POINT point) {
    for (HWND top : Sys().topLevel) {
        Window* w = FindWindowLocked(top);
        // A hidden or minimised window is passed over, so the point can fall through to a window
        // behind it.
        if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE)) continue;
        if (PointIn(ScreenRectLocked(*w), point)) return DeepestChildAtLocked(*w, point);
    }
    return nullptr;
}

} // namespace plat::detail

namespace plat {

int GetSystemMetrics(int index) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    switch (index) {
    case SM_CXSCREEN: {
        // The screen size is changeable state and needs the lock; the other metrics are constants
        // and do not.
        detail::Lock lock(s.mutex);
        return s.screenWidth;
    }
    case SM_CYSCREEN: {
        detail::Lock lock(s.mutex);
        return s.screenHeight;
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return detail::kScrollBarWidth;
    case SM_CYCAPTION:
        return detail::kCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return detail::kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return detail::kDialogFrame;
    case SM_CXICON:
    case SM_CYICON:
        return detail::kIconSize;
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return detail::kCursorSize;
    case SM_CYMENU:
        return detail::kMenuBarHeight;
    case SM_MOUSEPRESENT:
        return 1;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return detail::kSizingFrame;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return detail::kDoubleClickArea;
    default:
        return 0;
    }
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) {
    detail::HostHeapScope hostHeap;
    return AdjustWindowRectEx(rect, style, menu, 0);
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD) {
    detail::HostHeapScope hostHeap;
    if (!rect) return 0;
    // Scroll bars are not allowed for, although ClientAreaLocked subtracts them. A client area of
    // (0, 0)-(640, 480) with WS_CAPTION and a menu becomes (-3, -39)-(643, 483).
    RECT insets = detail::FrameInsets(style, menu != 0);
    rect->left -= insets.left;
    rect->top -= insets.top;
    rect->right += insets.right;
    rect->bottom += insets.bottom;
    return 1;
}

} // namespace plat
