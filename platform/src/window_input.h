// The window system's input entry points, one per kind of input. The host feeds them (and
// the test control surface does) in the order the user acts; each event is stamped with the
// platform clock and the cursor position, and waits in the input queue until a thread takes
// its next message.
#pragma once

#include "plat/window.h"

namespace plat::detail {

// A key pressed or released; the message and its key data are made as the keyboard would.
void InputKey(UINT virtualKey, UINT scanCode, bool extended, bool down);
// The mouse moved to a screen point (kept on the screen).
void InputMouseMove(int x, int y);
// A button (0 left, 1 right, 2 middle) pressed or released where the cursor is.
void InputMouseButton(int button, bool down);
// The user chose a menu item of the window's menu bar (only an enabled one can be).
void InputMenuCommand(HWND window, UINT id);
// The user brought the window to the front (its title, its task button); a minimised window
// is restored.
void InputActivate(HWND window);
// The user switched to another program.
void InputDeactivate();
// The user asked the window to close (its close box).
void InputClose(HWND window);

// The desktop's size (SM_CXSCREEN, SM_CYSCREEN); the cursor is kept on it.
void SetScreenSize(int width, int height);

} // namespace plat::detail
