// A virtual millisecond clock that a test advances by hand.
#pragma once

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
};

} // namespace plat::testing
