// Sleeping on the platform clock.
#include <chrono>
#include <thread>

#include "hooks.h"
#include "host_memory.h"
#include "plat/kernel.h"

namespace plat {

void Sleep(DWORD milliseconds) {
    detail::HostHeapScope hostHeap;
    {
        // A test's virtual clock moves only by hand: the sleep is the hand that moves it.
        std::lock_guard lock(detail::ClockMutex());
        if (detail::Clock().virtualClock) {
            detail::Clock().virtualNow += milliseconds;
            return;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace plat
