// Waiting on a real display: the X server and SDL take their time with input and windows, so
// display tests pump the thread's messages (and with them the host) until what they wait for
// has happened.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "plat/user.h"

namespace window_test {

// Pumps until the condition holds or the patience ends; whether it held. The patience only
// bounds a wait for something that never comes: a busy machine may keep the X server and SDL
// waiting for seconds, and the condition ends the wait as soon as it holds.
inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds patience = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < end) {
        plat::MSG msg;
        while (plat::PeekMessageA(&msg, nullptr, 0, 0, plat::PM_REMOVE)) {
            plat::TranslateMessage(&msg);
            plat::DispatchMessageA(&msg);
        }
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

} // namespace window_test
