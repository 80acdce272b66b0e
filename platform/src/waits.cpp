// Waiting for a change: the count of changes, the wait on it (in the host's event wait on the
// thread that pumps a host), and MsgWaitForMultipleObjects over them.
#include "waits.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>

#include "desktop.h"
#include "hooks.h"
#include "host_backend.h"
#include "host_memory.h"
#include "plat/kernel.h"
#include "plat/window.h"

namespace plat {

namespace detail {

namespace {

struct Changes {
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t count = 0;
    // The thread that pumps the host waits in the host's event wait, which a change must end.
    bool hostWaits = false;
    bool hostWoken = false;
};

// Lives for the whole process: threads may end, and signal their end, after static
// destruction has begun.
Changes& TheChanges() {
    static auto* changes = new (std::malloc(sizeof(Changes))) Changes;
    return *changes;
}

// Enters the host's wait unless a change came since `seen`.
bool BeginHostWait(std::uint64_t seen) {
    Changes& c = TheChanges();
    std::lock_guard lock(c.mutex);
    if (c.count != seen) return false;
    c.hostWaits = true;
    c.hostWoken = false;
    return true;
}

void EndHostWait() {
    Changes& c = TheChanges();
    std::lock_guard lock(c.mutex);
    c.hostWaits = false;
}

} // namespace

bool VirtualClockRunning() {
    std::lock_guard lock(ClockMutex());
    return Clock().virtualClock;
}

std::uint64_t ChangeCount() {
    Changes& c = TheChanges();
    std::lock_guard lock(c.mutex);
    return c.count;
}

void NoteChange() {
    Changes& c = TheChanges();
    {
        std::lock_guard lock(c.mutex);
        ++c.count;
        // Woken under the lock: the waiting thread leaves the host's wait under it too, and
        // may end the host right after, which then is no longer woken.
        if (c.hostWaits && !c.hostWoken) {
            c.hostWoken = true;
            WakeHostWait();
        }
    }
    c.changed.notify_all();
}

void WaitForChange(std::uint64_t seen, DWORD milliseconds, bool host) {
    DWORD slice = milliseconds;
    if (host || DesktopJoined()) slice = std::min(slice, kLookAgainMilliseconds);
    if (host) {
        if (!BeginHostWait(seen)) return;
        const bool waited = HostWaitForEvent(slice);
        EndHostWait();
        if (waited) return;
    }
    Changes& c = TheChanges();
    std::unique_lock lock(c.mutex);
    const auto changed = [&] { return c.count != seen; };
    if (slice == INFINITE) {
        c.changed.wait(lock, changed);
    } else {
        c.changed.wait_for(lock, std::chrono::milliseconds(slice), changed);
    }
}

} // namespace detail

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll,
                                DWORD milliseconds, DWORD wakeMask) {
    detail::HostHeapScope hostHeap;
    if (count > 0 && objects == nullptr) return WAIT_FAILED;
    const bool input = (wakeMask & QS_ALLINPUT) != 0;
    const bool host = input && detail::HostPumpsHere();
    const bool virtualClock = detail::VirtualClockRunning();
    // No clock is read under the virtual clock: a test may count the reads.
    const DWORD start = virtualClock ? 0 : GetTickCount();
    for (;;) {
        // The user's input comes in through the host first.
        if (host) detail::PumpHost();
        const std::uint64_t seen = detail::ChangeCount();
        if (count > 0) {
            const DWORD taken = detail::TakeSignalledObjects(count, objects, waitAll != 0);
            if (taken != WAIT_TIMEOUT) return taken;
        }
        if (input && detail::InputWaiting()) return WAIT_OBJECT_0 + count;
        if (virtualClock && milliseconds != INFINITE) {
            // The test's clock alone says when time passes: nothing is waited for, unless the
            // test lets waits take their time on it.
            {
                std::lock_guard lock(detail::ClockMutex());
                if (detail::Clock().waitsTakeTime) detail::Clock().virtualNow += milliseconds;
            }
            SwitchToThread();
            return WAIT_TIMEOUT;
        }
        DWORD left = INFINITE;
        if (milliseconds != INFINITE) {
            const DWORD elapsed = virtualClock ? 0 : GetTickCount() - start;
            if (elapsed >= milliseconds) return WAIT_TIMEOUT;
            left = milliseconds - elapsed;
        }
        // A wait without end tells the tests that the thread has reached it.
        if (left == INFINITE) ++detail::g_threadsWaiting;
        detail::WaitForChange(seen, left, host);
        if (left == INFINITE) --detail::g_threadsWaiting;
    }
}

} // namespace plat
