// What the program learns of the system it runs on: the system's version and its memory.
#pragma once

#include "plat/types.h"

namespace plat {

// The platform answers as Windows 95 (version 4.0, build 950): the top bit is set as on every
// system of that family, the major version is in the low byte and the minor in the next, and
// the build sits in the high word beside that bit (0xC3B60004).
constexpr DWORD kPlatformVersion = 0xC3B60004;
DWORD GetVersion();

struct MEMORYSTATUS {
    DWORD dwLength = 0;
    DWORD dwMemoryLoad = 0; // percent of the physical memory in use
    DWORD dwTotalPhys = 0;
    DWORD dwAvailPhys = 0;
    DWORD dwTotalPageFile = 0;
    DWORD dwAvailPageFile = 0;
    DWORD dwTotalVirtual = 0;
    DWORD dwAvailVirtual = 0;
};
// The host's memory as a 32-bit program saw it: every figure at most 0x7FFFFFFF bytes.
// Physical memory is the host's; the page file counts its swap and its physical memory
// together; the address space is the 2 GB a 32-bit program had, less what the process uses.
// The memory load is the percent of physical memory in use (0 when the total is unknown).
void GlobalMemoryStatus(MEMORYSTATUS* status);

} // namespace plat
