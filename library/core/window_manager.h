// The "WindowManager" subsystem: the two base window classes, the library window procedure
// that hands every message of a library window to its object, the pointer-move poll and the
// pump of the thread's message queue.
#pragma once

#include <cstdint>

#include "core/subsystem.h"
#include "plat/window.h"

class CWindowManagerInit : public CSubSystemInit {
public:
    CWindowManagerInit() : CSubSystemInit("WindowManager", 90, 160) {}

    // Registers the base window classes with the application's icon (or the one the option
    // "icon" gives); fails when the cursor class could not be registered.
    int _Initialise(COutputStream& messages, COptionStore& options) override;
    int _Quit(COutputStream& messages) override;
    // Posts the pointer's move and pumps the thread's messages; 1 once the last library
    // window has been destroyed.
    int _Poll() override;
    void _Help(COutputStream& stream) override;

    std::int32_t registered = 0; // the cursor class was registered
};

// Registers both classes; 1 when the cursor class was registered (its failure is fatal).
int RegisterBaseWindowClasses(std::uint32_t icon);
// Posts a pointer-move message into the Master Input Queue when the cursor has moved.
void PollMousePosition();
// The window procedure of both base classes.
plat::LRESULT BaseWindowProc(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                             plat::LPARAM lParam);

// Set when the destruction of a library window leaves none open. The pump reports it once:
// the POLL in which it was set returns 1, whichever subsystem closed the window.
extern std::int32_t g_WindowManagerQuit;
// Mouse buttons held down in library windows; the first press captures the mouse and the
// last release lets it go.
extern std::int32_t g_CaptureCount;
// Where the cursor was at the last pointer-move poll; -1, -1 before the first.
extern plat::POINT g_LastCursorPosition;
