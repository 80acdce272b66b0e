// Kernel services over the host: the millisecond clock, locks, exit, debugger output.
#include "plat/kernel.h"
#include "host_memory.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "hooks.h"
#include "host_backend.h"
#include "test_control.h"

namespace plat {

namespace detail {

namespace {

// A program that a test starts with KALV_TEST_CLOCK_STEP=<milliseconds> runs on the virtual
// clock from its start, moved on only by that step at every POLL (and by its own waits), so
// that its timed pauses take no real time. Anything but a plain number leaves the real clock.
ClockState StartClock() {
    ClockState state;
    const char* value = std::getenv("KALV_TEST_CLOCK_STEP");
    if (value == nullptr || *value == 0) return state;
    DWORD step = 0;
    for (const char* c = value; *c != 0; ++c) {
        if (*c < '0' || *c > '9' || step > 100000) return state;
        step = step * 10 + static_cast<DWORD>(*c - '0');
    }
    state.virtualClock = true;
    state.stepPerPoll = step;
    // A program that a journey test controls (KALV_TEST_CONTROL) also sees its clock move while
    // its main thread waits spinning on it without POLL (a fade, a pause): by the step after
    // every four reads in a row; and its main thread lets the other threads settle first.
    const char* control = std::getenv("KALV_TEST_CONTROL");
    if (control != nullptr && *control != 0 && OnMainThread()) {
        state.spinStep = step > 0 ? step : 1;
        state.spinReads = kTestControlSpinReads;
        state.spinThread = std::this_thread::get_id();
        g_testControlSettles = true;
    }
    return state;
}

} // namespace

ClockState& Clock() {
    static ClockState state = StartClock();
    return state;
}
std::mutex& ClockMutex() {
    static std::mutex m;
    return m;
}
std::function<void()>& PollHook() {
    static std::function<void()> hook;
    return hook;
}

std::function<void(UINT)> g_exitHook;
std::atomic<std::size_t> g_heapAllocLimit{0};

CaptureState& Capture() {
    static CaptureState state;
    return state;
}
std::mutex& CaptureMutex() {
    static std::mutex m;
    return m;
}

} // namespace detail

namespace {

DWORD RealTicks() {
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    // Wraps after 49.7 days, as the 32-bit tick count does.
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

thread_local DWORD t_lastError = 0;

} // namespace

DWORD GetTickCount() {
    detail::HostHeapScope hostHeap;
    // A journey test's program lets its other threads settle before the spin moves its clock.
    for (bool settled = !detail::TestControlSettles();; settled = true) {
        {
            std::lock_guard lock(detail::ClockMutex());
            detail::ClockState& clock = detail::Clock();
            if (!clock.virtualClock) break;
            const bool spins =
                clock.spinStep != 0 && std::this_thread::get_id() == clock.spinThread;
            if (!spins || clock.readsSincePoll + 1 < clock.spinReads) {
                if (spins) ++clock.readsSincePoll;
                return clock.virtualNow;
            }
            if (settled) {
                clock.readsSincePoll = 0;
                clock.virtualNow += clock.spinStep;
                return clock.virtualNow;
            }
        }
        detail::TestControlSettle();
    }
    return RealTicks();
}

DWORD timeGetTime() {
    detail::HostHeapScope hostHeap;
    return GetTickCount();
}

namespace detail {

DWORD ClockNow() {
    {
        std::lock_guard lock(ClockMutex());
        if (Clock().virtualClock) return Clock().virtualNow;
    }
    return RealTicks();
}

} // namespace detail

void NotifyPoll() {
    detail::HostHeapScope hostHeap;
    // A hook that runs the program's loop reaches POLL again: it does not run inside itself.
    thread_local bool inHook = false;
    std::function<void()> hook;
    detail::TestControlSettle();
    {
        std::lock_guard lock(detail::ClockMutex());
        detail::ClockState& clock = detail::Clock();
        // A journey test's program steps with its main thread's POLLs alone, so that the
        // steps do not depend on when other threads POLL.
        if (clock.virtualClock && (!detail::TestControlSettles() || detail::OnMainThread()))
            clock.virtualNow += clock.stepPerPoll;
        if (std::this_thread::get_id() == clock.spinThread) clock.readsSincePoll = 0;
        if (!inHook) hook = detail::PollHook();
    }
    detail::TestControlPoll();
    if (!hook) return;
    inHook = true;
    struct Leave {
        ~Leave() { inHook = false; }
    } leave;
    detail::ProgramHeapScope program;
    hook();
}

void InitializeCriticalSection(CRITICAL_SECTION*) {}
void DeleteCriticalSection(CRITICAL_SECTION*) {}
void EnterCriticalSection(CRITICAL_SECTION* section) {
    detail::HostHeapScope hostHeap;
    section->mutex.lock();
    detail::TestControlSectionHeld(1);
}
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
    detail::HostHeapScope hostHeap;
    if (!section->mutex.try_lock()) return 0;
    detail::TestControlSectionHeld(1);
    return 1;
}
void LeaveCriticalSection(CRITICAL_SECTION* section) {
    detail::HostHeapScope hostHeap;
    section->mutex.unlock();
    detail::TestControlSectionHeld(-1);
}

HANDLE GetProcessHeap() {
    detail::HostHeapScope hostHeap;
    static int processHeap;
    return &processHeap;
}

void* HeapAlloc(HANDLE, DWORD flags, std::size_t bytes) {
    detail::HostHeapScope hostHeap;
    if (detail::g_heapAllocLimit != 0 && bytes > detail::g_heapAllocLimit) return nullptr;
    void* memory = std::aligned_alloc(16, (bytes + 15) / 16 * 16 + (bytes == 0 ? 16 : 0));
    if (memory && (flags & HEAP_ZERO_MEMORY)) std::memset(memory, 0, bytes);
    return memory;
}

BOOL HeapFree(HANDLE, DWORD, void* memory) {
    detail::HostHeapScope hostHeap;
    std::free(memory);
    return 1;
}

void ExitProcess(UINT code) {
    detail::HostHeapScope hostHeap;
    if (detail::g_exitHook) {
        detail::ProgramHeapScope program;
        detail::g_exitHook(code);
    }
    detail::TestControlExit(static_cast<int>(code));
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(static_cast<int>(code));
}

DWORD GetCurrentThreadId() {
    detail::HostHeapScope hostHeap;
    static std::atomic<DWORD> next{1};
    thread_local const DWORD id = next.fetch_add(1);
    return id;
}

DWORD GetLastError() {
    return t_lastError;
}
void SetLastError(DWORD error) {
    t_lastError = error;
}

void OutputDebugStringA(const char* text) {
    detail::HostHeapScope hostHeap;
    if (text == nullptr) return;
    std::lock_guard lock(detail::CaptureMutex());
    auto& capture = detail::Capture();
    if (capture.debuggerCaptured) {
        capture.debugger += text;
        return;
    }
    // No debugger is attached on this host: the text goes to the error output.
    std::fputs(text, stderr);
}

HMODULE GetModuleHandleA(const char* name) {
    detail::HostHeapScope hostHeap;
    // The running program is the only module; its handle is the classic image base.
    if (name == nullptr) return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x400000));
    return nullptr;
}

} // namespace plat
