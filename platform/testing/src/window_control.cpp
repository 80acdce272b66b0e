// The test control surface over the window system: reset, user input and read-back.
#include "plat/testing/windows.h"
#include "window_input.h"
#include "window_system.h"

namespace plat::testing {

// Plays the user towards the window system and reads its state back. The input functions pass key,
// mouse, menu and activation events on to the detail layer, with clicks built from presses and
// releases; the readers hold the system's mutex while they look. A WindowSystemScope resets the
// system at both ends of its life, so that state does not leak from one test into the next.
void ResetWindowSystem() {
    detail::ResetWindowSystem();
}

WindowSystemScope::WindowSystemScope() {
    ResetWindowSystem();
}
WindowSystemScope::~WindowSystemScope() {
    ResetWindowSystem();
}

void SetScreenSize(int width, int height) {
    detail::SetScreenSize(width, height);
}

void KeyDown(UINT virtualKey, UINT scanCode, bool extended) {
    detail::InputKey(virtualKey, scanCode, extended, true);
}
void KeyUp(UINT virtualKey, UINT scanCode, bool extended) {
    detail::InputKey(virtualKey, scanCode, extended, false);
}

void MoveCursor(int x, int y) {
    detail::InputMouseMove(x, y);
}

void PressButton(Button button, int x, int y) {
    // The button call carries no position of its own, so the cursor has to be moved to the point
    // first.
    detail::InputMouseMove(x, y);
    detail::InputMouseButton(static_cast<int>(button), true);
}
void ReleaseButton(Button button, int x, int y) {
    detail::InputMouseMove(x, y);
    detail::InputMouseButton(static_cast<int>(button), false);
}
void Click(Button button, int x, int y) {
    PressButton(button, x, y);
    ReleaseButton(button, x, y);
}
void DoubleClick(Button button, int x, int y) {
    // Two whole clicks at one point; no separate double-click event is sent from here.
    Click(button, x, y);
    Click(button, x, y);
}

void ChooseMenuItem(HWND window, UINT id) {
    detail::InputMenuCommand(window, id);
}
void ActivateWindow(HWND window) {
    detail::InputActivate(window);
}
void SwitchToOtherProgram() {
    detail::InputDeactivate();
}
void RequestClose(HWND window) {
    detail::InputClose(window);
}

std::size_t PendingInput() {
    auto& s = detail::Sys();
    detail::Lock lock(s.mutex);
    return s.input.size();
}

MenuItemState ReadMenuItem(HMENU menu, UINT item, UINT flags) {
    auto& s = detail::Sys();
    detail::Lock lock(s.mutex);
    MenuItemState state;
    detail::MenuItem* found = detail::FindMenuItemLocked(menu, item, flags);
    // A missing item returns the state as constructed, before exists is set.
    if (!found) return state;
    state.exists = true;
    // Either flag makes the item not enabled, while grayed follows MF_GRAYED alone: an item with
    // just MF_DISABLED is neither enabled nor grayed.
    state.enabled = !(found->state & (MF_GRAYED | MF_DISABLED));
    state.grayed = (found->state & MF_GRAYED) != 0;
    state.checked = (found->state & MF_CHECKED) != 0;
    state.popup = found->popup != nullptr;
    state.text = found->text;
    return state;
}

int MenuItemCount(HMENU menu) {
    auto& s = detail::Sys();
    detail::Lock lock(s.mutex);
    detail::Menu* found = detail::FindMenuLocked(menu);
    // -1 tells an unknown menu from an empty one, which gives 0.
    return found ? static_cast<int>(found->items.size()) : -1;
}

HMENU SubMenu(HMENU menu, int position) {
    auto& s = detail::Sys();
    detail::Lock lock(s.mutex);
    detail::MenuItem* item =
        detail::FindMenuItemLocked(menu, static_cast<UINT>(position), MF_BYPOSITION);
    // Null means either no item at that position or an item that opens no submenu.
    return item ? item->popup : nullptr;
}

int CursorShowCount() {
    auto& s = detail::Sys();
    detail::Lock lock(s.mutex);
    return s.cursorCount;
}

HCURSOR CursorShape() {
    auto& s = detail::Sys();
    detail::Lock lock(s.mutex);
    return s.cursorShape;
}

} // namespace plat::testing
