// Kernel services: time, critical sections, process exit, debugger output, modules.
#pragma once

#include <cstddef>
#include <mutex>

#include "plat/types.h"

namespace plat {

// Milliseconds since the platform started (or the virtual clock's reading in tests).
DWORD GetTickCount();
DWORD timeGetTime();

// A recursive lock: a thread may enter a section it holds again and must leave it as often.
struct CRITICAL_SECTION {
    std::recursive_mutex mutex;
};
void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);

// System memory. Blocks are aligned to 16 bytes.
HANDLE GetProcessHeap();
void* HeapAlloc(HANDLE heap, DWORD flags, std::size_t bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, void* memory);
constexpr DWORD HEAP_ZERO_MEMORY = 0x8;

// Ends the process with the given code. Tests can trap it (plat/testing/exit_trap.h).
[[noreturn]] void ExitProcess(UINT code);

// An id of the calling thread, unique while the thread lives.
DWORD GetCurrentThreadId();

DWORD GetLastError();
void SetLastError(DWORD error);

// Sends text to the debugger's output window.
void OutputDebugStringA(const char* text);

// The handle of the running program's module (null name) or of a loaded module.
HMODULE GetModuleHandleA(const char* name);

} // namespace plat
