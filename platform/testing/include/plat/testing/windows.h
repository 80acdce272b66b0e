// The window system for tests: a clean system per test, the user's input (keys, mouse,
// menus, activation, close requests) and the states a test reads back.
#pragma once

#include <cstddef>
#include <string>

#include "plat/menu.h"
#include "plat/window.h"

namespace plat::testing {

// Empties the window system without sending any message: windows, classes, menus and the
// menu and icon resources, every queue and the pending input, focus, activation, capture,
// the keyboard and buttons, the cursor (at 0, 0, shown, the arrow) and the screen size.
void ResetWindowSystem();

// Resets the window system when it is made and again when it goes.
class WindowSystemScope {
public:
    WindowSystemScope();
    ~WindowSystemScope();
    WindowSystemScope(const WindowSystemScope&) = delete;
    WindowSystemScope& operator=(const WindowSystemScope&) = delete;
};

// The desktop size that SM_CXSCREEN and SM_CYSCREEN answer.
void SetScreenSize(int width, int height);

// All input below waits, stamped with the clock and the cursor position, until a thread
// takes its next message; it then goes where the user's input would go at that moment.

// A key, as the keyboard reports it: the virtual key and the key's scan code (the key data
// of the message carries the scan code, the extended flag, Alt and the earlier state).
void KeyDown(UINT virtualKey, UINT scanCode, bool extended = false);
void KeyUp(UINT virtualKey, UINT scanCode, bool extended = false);

enum class Button { Left = 0, Right = 1, Middle = 2 };
// Moves the cursor (screen coordinates).
void MoveCursor(int x, int y);
// Moves the cursor to x, y, then presses or releases the button.
void PressButton(Button button, int x, int y);
void ReleaseButton(Button button, int x, int y);
// Press and release; twice for a double click (at one clock reading).
void Click(Button button, int x, int y);
void DoubleClick(Button button, int x, int y);

// The user chooses a menu item (by command id) of the window's menu bar; an item that is
// not there, greyed or disabled cannot be chosen and nothing happens.
void ChooseMenuItem(HWND window, UINT id);
// The user brings the window to the front (a minimised one is restored).
void ActivateWindow(HWND window);
// The user switches to another program.
void SwitchToOtherProgram();
// The user clicks the window's close box.
void RequestClose(HWND window);

// Input that no thread has taken yet.
std::size_t PendingInput();

struct MenuItemState {
    bool exists = false;
    bool enabled = false; // neither greyed nor disabled
    bool grayed = false;
    bool checked = false;
    bool popup = false;
    std::string text;
};
// An item named as EnableMenuItem names it (MF_BYCOMMAND or MF_BYPOSITION).
MenuItemState ReadMenuItem(HMENU menu, UINT item, UINT flags = MF_BYCOMMAND);
int MenuItemCount(HMENU menu); // -1 for no menu
HMENU SubMenu(HMENU menu, int position);

// The cursor's display count (ShowCursor) and its shape (SetCursor).
int CursorShowCount();
HCURSOR CursorShape();

} // namespace plat::testing
