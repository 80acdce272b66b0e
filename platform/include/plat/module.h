// Libraries loaded while the program runs, and the entry points taken from them by name.
//
// The system's optional libraries (DirectDraw, DisplayDib, DirectSound, DirectX set-up ...)
// are modules of the platform; a module that is not there cannot be loaded, and the program
// takes the road it takes on a machine without it.
#pragma once

#include "plat/types.h"

namespace plat {

// An entry point, cast by the caller to the function type it has.
using FARPROC = void (*)();

constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;

// Loads a module by its file name; any folder in front is not looked at, case does not
// matter, and a name without an extension means ".DLL". Each load of a module answers the
// same handle and must be matched by one FreeLibrary. Null (ERROR_MOD_NOT_FOUND) when the
// module is not there.
HMODULE LoadLibraryA(const char* fileName);
// The entry point of that name (case counts); null (ERROR_PROC_NOT_FOUND) when the module
// has none of that name. Entry points by number are not offered.
FARPROC GetProcAddress(HMODULE module, const char* name);
// The module goes when its last load is freed; its handle is not valid afterwards.
BOOL FreeLibrary(HMODULE module);

// The path of the running program's file (a null module; any other module answers 0 with
// ERROR_MOD_NOT_FOUND) in Windows form: "X:\FOLDER\WINKALV.EXE" when the host file lies
// inside a drive's host folder (the deepest such drive), else the host path in Windows form
// ("\home\me\winkalv"). Copies at most size - 1 characters and a terminator; answers the
// length copied (size when cut, with ERROR_INSUFFICIENT_BUFFER).
DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size);
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;

} // namespace plat
