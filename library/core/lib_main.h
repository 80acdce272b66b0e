// The library's entry code: WinMain and LibMain read the options, run INIT, call the
// application's main function and run QUIT; LibExit ends the program from anywhere.
#pragma once

#include <cstdint>

#include "core/options.h"
#include "plat/types.h"

// The application's main function: one per program, called once after INIT.
using ApplicationMain = int (*)(COptionStore& options);

// Binds the program's application main; each program does so before WinMain.
void SetApplicationMain(ApplicationMain main);

// The instance handle of the program, read by window classes and resources.
extern plat::HINSTANCE g_hInstance;

int LibMain(const char* commandLine);
int LibMainConsole(std::int32_t count, const char* const* arguments);
int WinMain(plat::HINSTANCE instance, plat::HINSTANCE previous, const char* commandLine,
            std::int32_t showState);
int ConsoleMain(std::int32_t count, const char* const* arguments);

// Ends the program: control returns to LibMain's exit point, QUIT runs and LibMain returns
// the code. Before the exit point exists the process ends with the code at once.
[[noreturn]] void LibExit(std::uint32_t code);
// Returns control to LibMain's abort point: every subsystem's _Abort runs.
[[noreturn]] void LibAbort(std::uint32_t code);
