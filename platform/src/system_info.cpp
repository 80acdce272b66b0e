// The system's version and its memory figures as a 32-bit program of the time saw them.
#include "plat/system_info.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "host_memory.h"
#include "program_info.h"

namespace plat {

namespace detail {

namespace {

// The largest value a signed 32-bit integer holds, so a figure capped here stays positive in a
// program that reads it as signed.
constexpr std::uint64_t kLargest = 0x7FFFFFFF;
// The user part of a 32-bit program's address space.
constexpr std::uint64_t kAddressSpace = 0x7FFE0000;

std::mutex& OverrideMutex() {
    static std::mutex m;
    return m;
}
// The reference leads to shared state, so a caller holds OverrideMutex for as long as it uses it.
std::optional<HostMemory>& Override() {
    static std::optional<HostMemory> figures;
    return figures;
}

// The host's figures from /proc; those it cannot read stay 0.
HostMemory ReadHostMemory() {
    {
        std::lock_guard lock(OverrideMutex());
        // An override replaces every figure at once and /proc is not read; the copy is made while
        // the lock is held.
        if (Override()) return *Override();
    }
    HostMemory figures;
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        std::istringstream fields(line);
        std::string name;
        std::uint64_t kilobytes = 0;
        // A line whose second field is not a number leaves kilobytes at 0. The file counts in
        // units of 1024 bytes, so 16384 becomes 16777216.
        fields >> name >> kilobytes;
        const std::uint64_t bytes = kilobytes * 1024;
        if (name == "MemTotal:") figures.totalPhysical = bytes;
        if (name == "MemAvailable:") figures.availablePhysical = bytes;
        if (name == "SwapTotal:") figures.totalSwap = bytes;
        if (name == "SwapFree:") figures.availableSwap = bytes;
    }
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    // The second read overwrites the first: statm starts with the total size, and the resident
    // count follows it.
    if (statm >> pages >> pages) figures.processUsed = pages * 4096; // resident pages
    return figures;
}

DWORD Clamped(std::uint64_t bytes) {
    // The cap comes before the narrowing cast; without it exactly 4 GiB would wrap to 0.
    return static_cast<DWORD>(std::min(bytes, kLargest));
}

} // namespace

void SetHostMemoryOverride(std::optional<HostMemory> figures) {
    std::lock_guard lock(OverrideMutex());
    Override() = figures;
}

} // namespace detail

DWORD GetVersion() {
    return kPlatformVersion;
}

void GlobalMemoryStatus(MEMORYSTATUS* status) {
    detail::HostHeapScope hostHeap;
    if (status == nullptr) return;
    const detail::HostMemory host = detail::ReadHostMemory();
    status->dwLength = sizeof(MEMORYSTATUS);
    // An override may give more available than total; the cap keeps the unsigned subtraction below
    // from wrapping.
    const std::uint64_t available = std::min(host.availablePhysical, host.totalPhysical);
    // With 8000 total and 3000 available, 3000 * 100 / 8000 is 37, so the load is 63. A total of
    // 0, when nothing could be read, gives 0 instead of a division by zero.
    status->dwMemoryLoad = host.totalPhysical == 0
                               ? 0
                               : static_cast<DWORD>(100 - available * 100 / host.totalPhysical);
    status->dwTotalPhys = detail::Clamped(host.totalPhysical);
    status->dwAvailPhys = detail::Clamped(available);
    // Physical memory and swap are added in 64 bits and only then capped, so the sum cannot wrap.
    status->dwTotalPageFile = detail::Clamped(host.totalPhysical + host.totalSwap);
    status->dwAvailPageFile = detail::Clamped(available + host.availableSwap);
    status->dwTotalVirtual = detail::Clamped(detail::kAddressSpace);
    // The inner minimum stops the difference at 0 when the process uses more than the address
    // space.
    status->dwAvailVirtual =
        detail::Clamped(detail::kAddressSpace - std::min(host.processUsed, detail::kAddressSpace));
}

} // namespace plat
