// User input: the entry points that queue keys, mouse moves and buttons, menu choices,
// activation and close requests, and the routing that turns each into a window's message
// when a thread takes its next message.
#include <algorithm>
#include <cstdlib>

#include "hooks.h"
#include "plat/kernel.h"
#include "window_input.h"
#include "window_system.h"

namespace plat::detail {

namespace {

// Virtual keys the keyboard treats specially.
constexpr UINT kShift = 0x10;
constexpr UINT kControl = 0x11;
constexpr UINT kAlt = 0x12;
constexpr UINT kF10 = 0x79;
constexpr UINT kLeftShift = 0xA0;
constexpr UINT kLeftControl = 0xA2;
constexpr UINT kLeftAlt = 0xA4;

constexpr DWORD kKeyExtended = 1u << 24;
constexpr DWORD kKeyAltHeld = 1u << 29;
constexpr DWORD kKeyWasDown = 1u << 30;
constexpr DWORD kKeyReleased = 1u << 31;

constexpr UINT kButtonBits[] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
constexpr UINT kButtonDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
constexpr UINT kUpAfterDown = 1;
constexpr UINT kDoubleAfterDown = 2;

// Programs see either Shift, Ctrl or Alt key as the one generic key.
UINT GenericKey(UINT key) {
    if (key == kLeftShift || key == kLeftShift + 1) return kShift;
    if (key == kLeftControl || key == kLeftControl + 1) return kControl;
    if (key == kLeftAlt || key == kLeftAlt + 1) return kAlt;
    return key;
}

bool HeldLocked(UINT generic) {
    auto& keys = Sys().keys;
    UINT left = generic == kShift ? kLeftShift : generic == kControl ? kLeftControl : kLeftAlt;
    return keys[generic] || keys[left] || keys[left + 1];
}

WPARAM MouseFlagsLocked() {
    auto& s = Sys();
    WPARAM flags = s.buttons;
    if (HeldLocked(kShift)) flags |= MK_SHIFT;
    if (HeldLocked(kControl)) flags |= MK_CONTROL;
    return flags;
}

void QueueLocked(InputEvent event) {
    auto& s = Sys();
    event.time = detail::ClockNow();
    event.pos = s.cursor;
    s.input.push_back(event);
    WakeAllLocked();
}

void PostToWindowLocked(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                        const InputEvent& event) {
    Window* w = FindWindowLocked(window);
    if (!w) return;
    MSG msg;
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = event.time;
    msg.pt = event.pos;
    PostLocked(w->thread, msg);
}

LPARAM ClientPointLocked(const Window& w, POINT screen) {
    POINT origin = ClientOriginOnScreenLocked(w);
    return MAKELPARAM(screen.x - origin.x, screen.y - origin.y);
}

// Keys go to the focus; an active window without it (minimised) gets them as system keys;
// while the program is not active they belong to another program.
void RouteKey(const InputEvent& event) {
    auto& s = Sys();
    Lock lock(s.mutex);
    HWND target = s.focus;
    UINT message = event.message;
    LPARAM data = event.lParam;
    if (!target && s.programActive && s.active) {
        target = s.active;
        bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
        data &= ~static_cast<LPARAM>(kKeyAltHeld);
    }
    if (target) PostToWindowLocked(target, message, event.wParam, data, event);
}

// The mouse goes to the capturing window, else to the client area under the cursor.
void RouteMove(const InputEvent& event) {
    auto& s = Sys();
    Lock lock(s.mutex);
    HWND target = s.capture;
    if (!target) {
        target = WindowFromPointLocked(event.pos);
        Window* w = FindWindowLocked(target);
        if (!w || !PointIn(ClientScreenRectLocked(*w), event.pos)) return;
    }
    if (Window* w = FindWindowLocked(target)) {
        PostToWindowLocked(target, WM_MOUSEMOVE, event.wParam, ClientPointLocked(*w, event.pos),
                           event);
    }
}

// A press on a window of an inactive top-level window activates it first; a press outside
// the client area only activates. A second press soon after and close to the first, on a
// window whose class asks for it, is a double click.
void RouteButton(const InputEvent& event) {
    auto& s = Sys();
    Lock lock(s.mutex);
    HWND target = s.capture;
    if (!target) {
        target = WindowFromPointLocked(event.pos);
        if (!target) return;
        HWND top = TopLevelOfLocked(target);
        if (event.down && (!s.programActive || s.active != top)) {
            lock.unlock();
            ActivateTopLevel(top, WA_CLICKACTIVE, Initiator::User);
            lock.lock();
            target = WindowFromPointLocked(event.pos);
            if (!target) return;
        }
        if (!PointIn(ClientScreenRectLocked(*FindWindowLocked(target)), event.pos)) return;
    }
    Window* w = FindWindowLocked(target);
    if (!w) return;
    auto button = static_cast<std::size_t>(event.button);
    UINT message = kButtonDown[button] + kUpAfterDown;
    if (event.down) {
        ClickRecord& last = s.lastClick;
        int reach = kDoubleClickArea / 2;
        bool doubleClick = (w->windowClass->record.style & CS_DBLCLKS) && last.window == target &&
                           last.button == event.button &&
                           event.time - last.time <= kDoubleClickTime &&
                           std::abs(event.pos.x - last.pos.x) <= reach &&
                           std::abs(event.pos.y - last.pos.y) <= reach;
        if (doubleClick) {
            message = kButtonDown[button] + kDoubleAfterDown;
            last = {}; // a third press starts a new pair
        } else {
            message = kButtonDown[button];
            last = {target, event.button, event.time, event.pos};
        }
    }
    PostToWindowLocked(target, message, event.wParam, ClientPointLocked(*w, event.pos), event);
}

// Only an item of the window's menu bar that is neither greyed nor disabled can be chosen.
void RouteMenuCommand(const InputEvent& event) {
    auto& s = Sys();
    Lock lock(s.mutex);
    Window* w = FindWindowLocked(event.window);
    if (!w || !HasMenuBarLocked(*w)) return;
    MenuItem* item = FindMenuItemLocked(w->menu, event.id, MF_BYCOMMAND);
    if (!item || (item->state & (MF_GRAYED | MF_DISABLED))) return;
    PostToWindowLocked(event.window, WM_COMMAND, MAKEWPARAM(static_cast<int>(event.id), 0), 0,
                       event);
}

// The user brings a window to the front; a minimised one is activated as an icon and then
// restored, as its task button does.
void RouteActivate(const InputEvent& event) {
    auto& s = Sys();
    Lock lock(s.mutex);
    HWND top = TopLevelOfLocked(event.window);
    if (!top) return;
    lock.unlock();
    ActivateTopLevel(top, WA_ACTIVE, Initiator::User);
    if (IsIconic(top)) SendMessageA(top, WM_SYSCOMMAND, SC_RESTORE, 0);
}

} // namespace

void RouteInput(const InputEvent& event) {
    switch (event.kind) {
    case InputKind::Key:
        RouteKey(event);
        break;
    case InputKind::Move:
        RouteMove(event);
        break;
    case InputKind::Button:
        RouteButton(event);
        break;
    case InputKind::MenuCommand:
        RouteMenuCommand(event);
        break;
    case InputKind::Activate:
        RouteActivate(event);
        break;
    case InputKind::Deactivate:
        DeactivateProgram(Initiator::User);
        break;
    case InputKind::Close: {
        auto& s = Sys();
        Lock lock(s.mutex);
        PostToWindowLocked(event.window, WM_SYSCOMMAND, SC_CLOSE,
                           MAKELPARAM(event.pos.x, event.pos.y), event);
        break;
    }
    }
}

void InputKey(UINT virtualKey, UINT scanCode, bool extended, bool down) {
    auto& s = Sys();
    Lock lock(s.mutex);
    UINT key = virtualKey & 0xFF;
    UINT generic = GenericKey(key);
    bool wasDown = s.keys[key];
    s.keys[key] = down;
    bool altHeld = HeldLocked(kAlt);
    // Alt, F10 and every key pressed with Alt are the system's keys.
    bool system = generic == kAlt || generic == kF10 || altHeld;
    InputEvent event;
    event.kind = InputKind::Key;
    if (down) {
        event.message = system ? WM_SYSKEYDOWN : WM_KEYDOWN;
    } else {
        event.message = system ? WM_SYSKEYUP : WM_KEYUP;
    }
    event.wParam = generic;
    DWORD data = 1 | ((scanCode & 0xFF) << 16);
    if (extended) data |= kKeyExtended;
    if (altHeld) data |= kKeyAltHeld;
    if (!down || wasDown) data |= kKeyWasDown;
    if (!down) data |= kKeyReleased;
    event.lParam = static_cast<LPARAM>(data);
    QueueLocked(event);
}

void InputMouseMove(int x, int y) {
    auto& s = Sys();
    Lock lock(s.mutex);
    RECT area{0, 0, s.screenWidth, s.screenHeight};
    if (s.cursorClipped) {
        // The clip rectangle is cut to the screen as it is now; one that misses it keeps the
        // cursor at the screen's nearest edge.
        area.left = std::clamp(s.cursorClip.left, 0, s.screenWidth - 1);
        area.top = std::clamp(s.cursorClip.top, 0, s.screenHeight - 1);
        area.right = std::clamp(s.cursorClip.right, area.left + 1, s.screenWidth);
        area.bottom = std::clamp(s.cursorClip.bottom, area.top + 1, s.screenHeight);
    }
    POINT to{std::clamp(x, area.left, area.right - 1), std::clamp(y, area.top, area.bottom - 1)};
    if (to.x == s.cursor.x && to.y == s.cursor.y) return;
    s.cursor = to;
    // Moves that no thread took yet merge into one, as the mouse reports only where it is.
    if (!s.input.empty() && s.input.back().kind == InputKind::Move) {
        s.input.back().time = detail::ClockNow();
        s.input.back().pos = to;
        s.input.back().wParam = MouseFlagsLocked();
        return;
    }
    InputEvent event;
    event.kind = InputKind::Move;
    event.wParam = MouseFlagsLocked();
    QueueLocked(event);
}

void InputMouseButton(int button, bool down) {
    if (button < 0 || button > 2) return;
    auto& s = Sys();
    Lock lock(s.mutex);
    UINT bit = kButtonBits[button];
    s.buttons = down ? (s.buttons | bit) : (s.buttons & ~bit);
    InputEvent event;
    event.kind = InputKind::Button;
    event.button = button;
    event.down = down;
    event.wParam = MouseFlagsLocked();
    QueueLocked(event);
}

void InputMenuCommand(HWND window, UINT id) {
    auto& s = Sys();
    Lock lock(s.mutex);
    InputEvent event;
    event.kind = InputKind::MenuCommand;
    event.window = window;
    event.id = id;
    QueueLocked(event);
}

void InputActivate(HWND window) {
    auto& s = Sys();
    Lock lock(s.mutex);
    InputEvent event;
    event.kind = InputKind::Activate;
    event.window = window;
    QueueLocked(event);
}

void InputDeactivate() {
    auto& s = Sys();
    Lock lock(s.mutex);
    InputEvent event;
    event.kind = InputKind::Deactivate;
    QueueLocked(event);
}

void InputClose(HWND window) {
    auto& s = Sys();
    Lock lock(s.mutex);
    InputEvent event;
    event.kind = InputKind::Close;
    event.window = window;
    QueueLocked(event);
}

void SetScreenSize(int width, int height) {
    auto& s = Sys();
    Lock lock(s.mutex);
    s.screenWidth = std::max(width, 1);
    s.screenHeight = std::max(height, 1);
    s.cursor.x = std::min(s.cursor.x, s.screenWidth - 1);
    s.cursor.y = std::min(s.cursor.y, s.screenHeight - 1);
}

} // namespace plat::detail
