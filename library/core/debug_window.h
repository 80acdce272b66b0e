// The debug window thread: it makes the debug text window, tells the "Debug Window"
// subsystem that the window exists, and runs the window's messages until it is closed.
#pragma once

#include "plat/kernel.h"
#include "plat/window.h"

// The events between the subsystem and the thread: the subsystem sets "ready" once the
// thread may start and waits for "start"; the thread sets "start" once the window exists and
// "end" once it has gone.
struct DebugWindowHandshake {
    plat::HANDLE ready = nullptr;
    plat::HANDLE start = nullptr;
    plat::HANDLE end = nullptr;
    // The debug window, set by the thread before it sets "start".
    plat::HWND window = nullptr;
};

// The title and size of the debug window.
inline constexpr char kDebugWindowTitle[] = "Debug Window";
constexpr int kDebugWindowLines = 10240;

// The thread's function; its parameter is the subsystem's DebugWindowHandshake. Answers 1.
plat::DWORD DebugWindowThread(void* handshake);
