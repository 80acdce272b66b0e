// Internal side of what the program learns of itself and of the host: its own file, and the
// host's memory figures, each with the override that tests set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace plat::detail {

// The running program's file in Windows form (see GetModuleFileNameA); empty when the host
// cannot say.
std::string ProgramFileName();
void SetProgramFileOverride(std::optional<std::string> hostPath);
// Forgets the version block the program registered (version.cpp).
void ClearProgramVersion();

struct HostMemory {
    std::uint64_t totalPhysical = 0;
    std::uint64_t availablePhysical = 0;
    std::uint64_t totalSwap = 0;
    std::uint64_t availableSwap = 0;
    std::uint64_t processUsed = 0;
};
void SetHostMemoryOverride(std::optional<HostMemory> figures);

} // namespace plat::detail
