// A window's own scroll bars: their range and position, and the room they take from the
// client area while they show.
#include <algorithm>

#include "host_memory.h"
#include "plat/kernel.h"
#include "plat/scroll.h"
#include "window_system.h"

namespace plat {

namespace {

using detail::Lock;

constexpr DWORD kInvalidParameter = 87;

// Every value but SB_VERT maps to WS_HSCROLL, so SetScrollRange has FindBarLocked check the bar
// before it asks.
DWORD StyleOf(int bar) {
    return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
}

// The bar of a window, or null (with the error set) when there is no such window or bar.
detail::ScrollBar* FindBarLocked(HWND window, int bar, detail::Window** owner = nullptr) {
    detail::Window* w = detail::FindWindowLocked(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (bar != SB_HORZ && bar != SB_VERT) {
        SetLastError(kInvalidParameter);
        return nullptr;
    }
    if (owner) *owner = w;
    // The bar doubles as the index here, which is why other values are turned away above. The
    // pointer leads into the window itself, so callers use it only while they hold the lock.
    return &w->scrollBars[bar];
}

// The minimum is applied last and so wins when a range is reversed: with 10 to 5, position 7
// becomes 5 and then 10.
int Within(const detail::ScrollBar& bar, int position) {
    return std::max(bar.minimum, std::min(position, bar.maximum));
}

} // namespace

BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = nullptr;
    detail::ScrollBar* b = FindBarLocked(window, bar, &w);
    if (!b) return 0;
    b->minimum = minimum;
    b->maximum = maximum;
    // A new range pulls the old position inside: 80 becomes 50 when the range turns into 0 to 50.
    b->position = Within(*b, b->position);
    const bool show = maximum > minimum;
    // A range whose ends are equal hides the bar. Returning when the style bit already agrees
    // means the exclusive-or below can only flip it to the wanted state.
    if (show == ((w->style & StyleOf(bar)) != 0)) return 1;
    // Measured before the style flips, since the report needs the area as it was.
    const RECT before = detail::ClientAreaLocked(*w);
    w->style ^= StyleOf(bar);
    lock.unlock();
    detail::ReportClientChange(window, before, true);
    return 1;
}

BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::ScrollBar* b = FindBarLocked(window, bar);
    if (!b || !minimum || !maximum) return 0;
    *minimum = b->minimum;
    *maximum = b->maximum;
    return 1;
}

int SetScrollPos(HWND window, int bar, int position, BOOL) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::ScrollBar* b = FindBarLocked(window, bar);
    if (!b) return 0;
    // The answer is the position before the move. It is 0 as well when the lookup failed, so only
    // the last error tells the two apart.
    const int before = b->position;
    b->position = Within(*b, position);
    return before;
}

int GetScrollPos(HWND window, int bar) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::ScrollBar* b = FindBarLocked(window, bar);
    return b ? b->position : 0;
}

} // namespace plat
