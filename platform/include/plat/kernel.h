// Kernel services: time, critical sections, process exit, debugger output, modules, threads,
// events and waits.
#pragma once

#include <cstddef>
#include <mutex>

#include "plat/types.h"

namespace plat {

// Milliseconds since the platform started (or the virtual clock's reading in tests).
DWORD GetTickCount();
DWORD timeGetTime();
// Waits the milliseconds on the platform clock; under a test's virtual clock it moves the
// clock on by them and returns at once.
void Sleep(DWORD milliseconds);

// The library's POLL tells the platform at its start: in tests a virtual clock may step on
// and a hook may run there (plat/testing/clock.h); otherwise nothing happens.
void NotifyPoll();

// A recursive lock: a thread may enter a section it holds again and must leave it as often.
struct CRITICAL_SECTION {
    std::recursive_mutex mutex;
};
void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
// Enters the section when no other thread holds it (non-zero), else returns 0 at once.
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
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

// ---- threads, events and waits -------------------------------------------------------------
// Threads and events are kernel objects reached through handles; CloseHandle gives a handle
// back (a thread runs on when its handle is closed). A thread's handle is signalled when the
// thread ends, an event's when it is set.

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);

// Starts a thread that runs start(parameter); its id goes to threadId when that is given.
// The security attributes, stack size and creation flags are accepted and not used.
HANDLE CreateThread(void* securityAttributes, std::size_t stackSize, LPTHREAD_START_ROUTINE start,
                    void* parameter, DWORD creationFlags, DWORD* threadId);
// The priority is kept with the thread (the host schedules every thread alike).
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
// The exit code of an ended thread; STILL_ACTIVE while it runs.
constexpr DWORD STILL_ACTIVE = 259;
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
// Gives the rest of the calling thread's time slice to another thread.
BOOL SwitchToThread();

// A manual-reset event stays set until ResetEvent; an automatic one is reset by the wait it
// ends. The name is accepted and not used.
HANDLE CreateEventA(void* securityAttributes, BOOL manualReset, BOOL initialState,
                    const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

BOOL CloseHandle(HANDLE object);

// Waits until the object is signalled (WAIT_OBJECT_0) or the time-out has passed on the
// platform clock (WAIT_TIMEOUT); under a test's virtual clock a time-out ends only when the
// test advances the clock. On the main thread under a host that shows windows, the host goes
// on while the thread waits, so that the user can still use the windows of other threads.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
// With waitAll, until every object is signalled at once; otherwise until one is, answering
// WAIT_OBJECT_0 + its index (the lowest when several are).
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds);

} // namespace plat
