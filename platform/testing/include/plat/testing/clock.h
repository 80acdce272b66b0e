// A virtual millisecond clock that a test advances by hand.
#pragma once

#include <functional>

#include "plat/types.h"

namespace plat::testing {

// While an object lives, GetTickCount and timeGetTime read the virtual clock.
class VirtualClock {
public:
    explicit VirtualClock(DWORD start = 0);
    ~VirtualClock();
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    void Advance(DWORD milliseconds);
    void Set(DWORD now);
    DWORD Now() const;
    // From now on every library POLL moves the clock on by this step first (0, the start:
    // POLL leaves the clock alone). The step ends with the clock.
    void SetStepPerPoll(DWORD milliseconds);
    // From now on a wait that spins on the clock without POLL sees time pass: when the calling
    // thread (the one that runs the program) reads the clock `reads` times in a row without a
    // POLL of its own between, the clock moves on by this step (0: never). Other threads' reads
    // and POLLs do not count, so the step falls at the same place in every run. The setting
    // ends with the clock.
    void SetStepWhileSpinning(DWORD milliseconds, int reads);
    // From now on a wait for messages or objects (MsgWaitForMultipleObjects) with a time-out
    // that nothing ends moves the clock on by the time-out, as a real wait would take that
    // time; off (the start), such a wait returns at once and the clock stays. The setting ends
    // with the clock.
    void SetWaitsTakeTime(bool on);
};

// Installs the one function that runs at every library POLL, after the clock's step; an empty
// function removes it. A POLL reached from inside the hook does not run it again. The hook
// stays until it is removed.
void SetPollHook(std::function<void()> hook);

} // namespace plat::testing
