// Activation of the program and of its top-level windows, the keyboard focus and the mouse
// capture, with the messages that tell the windows about each change.
#include <algorithm>
#include <utility>
#include <vector>

#include "desktop.h"
#include "host_memory.h"
#include "plat/kernel.h"
#include "window_system.h"

namespace plat {

namespace {

using detail::Lock;

// Keeps the shared record of which window is active, has the focus or holds the mouse capture, and
// sends the messages for each change. SetFocus, SetActiveWindow and SetForegroundWindow go through
// ActivateTopLevel, and focus changes end in ChangeFocus. The record is changed under the lock,
// which is released before a message is sent, because a handler may call back into these
// functions. What held before a message must therefore be checked again after it. Functions ending
// in Locked expect the caller to hold the lock.
bool InsideLocked(HWND window, HWND candidate) {
    return candidate && (candidate == window || detail::IsDescendantLocked(window, candidate));
}

// The result is a copy because callers walk it after unlocking, while handlers may create, destroy
// or reorder windows.
std::vector<HWND> TopLevelWindowsLocked() {
    std::vector<HWND> tops;
    for (HWND top : detail::Sys().topLevel) {
        detail::Window* w = detail::FindWindowLocked(top);
        if (w && !w->destroying) tops.push_back(top);
    }
    return tops;
}

WPARAM ActivationParam(UINT how, HWND window) {
    return MAKEWPARAM(static_cast<int>(how), IsIconic(window) ? 1 : 0);
}

} // namespace

namespace detail {

void ActivateTopLevel(HWND window, UINT how, Initiator initiator) {
    auto& s = Sys();
    Lock lock(s.mutex);
    Window* w = FindWindowLocked(window);
    if (!w || w->parent || w->destroying) return;
    // Activation by the user also lets the program take the front later, until the user
    // deactivates it. Without that right, a request from an inactive program ends here with
    // nothing changed.
    if (initiator == Initiator::User) {
        s.mayTakeForeground = true;
    } else if (!s.programActive && !s.mayTakeForeground) {
        return;
    }
    HWND old = s.active;
    bool wasProgramActive = s.programActive;
    if (old == window && wasProgramActive) {
        lock.unlock();
        // Active in this program already, it still comes in front of the user's other ones.
        NoteFrontTaken();
        return;
    }
    s.active = window;
    s.lastActive = window;
    s.programActive = true;
    // Moving the window to the front of the list makes PassActivationFrom try the most recently
    // activated windows first.
    std::erase(s.topLevel, window);
    s.topLevel.insert(s.topLevel.begin(), window);
    std::vector<HWND> tops;
    // Only a change of the whole program is announced with WM_ACTIVATEAPP; a switch between its
    // own windows leaves this list empty.
    if (!wasProgramActive) tops = TopLevelWindowsLocked();
    lock.unlock();
    NoteFrontTaken();

    if (old && old != window) {
        SendMessageA(old, WM_ACTIVATE, ActivationParam(WA_INACTIVE, old),
                     reinterpret_cast<LPARAM>(window));
    }
    for (HWND top : tops)
        SendMessageA(top, WM_ACTIVATEAPP, 1, 0);
    lock.lock();
    if (s.active != window) return; // a handler moved the activation on meanwhile
    lock.unlock();
    SendMessageA(window, WM_ACTIVATE, ActivationParam(how, window), reinterpret_cast<LPARAM>(old));
    // The focus stays inside the active window: when the window did not take it (a
    // minimised window, or a procedure without the default handling) nobody has it.
    lock.lock();
    bool stray = s.active == window && s.focus && !InsideLocked(window, s.focus);
    lock.unlock();
    if (stray) ChangeFocus(nullptr);
}

void DeactivateProgram(Initiator initiator) {
    auto& s = Sys();
    Lock lock(s.mutex);
    if (initiator == Initiator::User) s.mayTakeForeground = false;
    if (!s.programActive) return;
    HWND old = s.active;
    // The record is cleared before any message goes out, so a handler that asks already sees an
    // inactive program. The old window is kept aside for its own message.
    s.active = nullptr;
    s.programActive = false;
    std::vector<HWND> tops = TopLevelWindowsLocked();
    lock.unlock();
    if (old) SendMessageA(old, WM_ACTIVATE, ActivationParam(WA_INACTIVE, old), 0);
    for (HWND top : tops)
        SendMessageA(top, WM_ACTIVATEAPP, 0, 0);
    ChangeFocus(nullptr);
    ReleaseCapture();
}

void PassActivationFrom(HWND window) {
    auto& s = Sys();
    Lock lock(s.mutex);
    if (s.active != window) return;
    HWND next = nullptr;
    for (HWND top : s.topLevel) {
        Window* w = FindWindowLocked(top);
        if (top != window && w && !w->destroying && (w->style & WS_VISIBLE) &&
            !(w->style & WS_MINIMIZE)) {
            next = top;
            break;
        }
    }
    lock.unlock();
    // Without a visible, unminimised successor the program goes inactive. Passing
    // Initiator::Program leaves mayTakeForeground as it was, so a window opened afterwards can
    // still be activated if the right was there.
    if (next) {
        ActivateTopLevel(next, WA_ACTIVE, Initiator::Program);
    } else {
        DeactivateProgram(Initiator::Program);
    }
}

HWND ChangeFocus(HWND window) {
    auto& s = Sys();
    Lock lock(s.mutex);
    HWND old = s.focus;
    // An unknown window changes nothing, yet the current focus is returned as on success, so the
    // result does not tell the two apart.
    if (old == window || (window && !FindWindowLocked(window))) return old;
    s.focus = window;
    lock.unlock();
    if (old) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    lock.lock();
    // The WM_KILLFOCUS handler may have moved the focus elsewhere. That inner call sends its own
    // WM_SETFOCUS, and one from here would then be false.
    bool stillFocused = window && s.focus == window;
    lock.unlock();
    if (stillFocused) SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

} // namespace detail

HWND SetFocus(HWND window) {
    detail::HostHeapScope hostHeap;
    if (!window) return detail::ChangeFocus(nullptr);
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    if (!detail::FindWindowLocked(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Read before the activation, whose handlers may already move the focus, so the caller learns
    // who had it before the whole call.
    HWND before = s.focus;
    HWND top = detail::TopLevelOfLocked(window);
    bool activate = s.active != top || !s.programActive;
    lock.unlock();
    if (activate) {
        detail::ActivateTopLevel(top, WA_ACTIVE, detail::Initiator::Program);
        lock.lock();
        // ActivateTopLevel reports nothing, so a refusal, or a handler that activated another
        // window, shows only in the shared state. The focus is then not forced into a window that
        // is not active.
        bool refused = s.active != top || !s.programActive;
        lock.unlock();
        if (refused) return nullptr;
    }
    detail::ChangeFocus(window);
    return before;
}

HWND GetFocus() {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    return s.focus;
}

HWND SetActiveWindow(HWND window) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    if (!detail::FindWindowLocked(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND before = s.active;
    HWND top = detail::TopLevelOfLocked(window);
    lock.unlock();
    detail::ActivateTopLevel(top, WA_ACTIVE, detail::Initiator::Program);
    return before;
}

HWND GetActiveWindow() {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    return s.active;
}

BOOL SetForegroundWindow(HWND window) {
    detail::HostHeapScope hostHeap;
    // Another program's window is raised by that program, at its next message pump.
    if (detail::IsForeignWindow(window)) return detail::RaiseForeignWindow(window) ? 1 : 0;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    HWND top = detail::TopLevelOfLocked(window);
    if (!top) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    lock.unlock();
    detail::ActivateTopLevel(top, WA_ACTIVE, detail::Initiator::Program);
    lock.lock();
    // The answer comes from the state after the messages, so it is 0 when activation was refused
    // or a handler moved it on.
    return s.programActive && s.active == top ? 1 : 0;
}

HWND GetForegroundWindow() {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    return s.programActive ? s.active : nullptr;
}

HWND SetCapture(HWND window) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    HWND before = s.capture;
    if (!window) {
        lock.unlock();
        ReleaseCapture();
        return before;
    }
    if (!detail::FindWindowLocked(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Capturing again with the same window sends no WM_CAPTURECHANGED.
    if (before == window) return before;
    s.capture = window;
    lock.unlock();
    if (before) SendMessageA(before, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return before;
}

BOOL ReleaseCapture() {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    // Clearing the capture before the message means that a handler which releases it again finds
    // none and causes no second message.
    HWND before = std::exchange(s.capture, nullptr);
    lock.unlock();
    if (before) SendMessageA(before, WM_CAPTURECHANGED, 0, 0);
    return 1;
}

HWND GetCapture() {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    return s.capture;
}

} // namespace plat
