// Modules for tests: a module with entry points of the test's own that LoadLibraryA finds
// while the object lives, and the number of loads a module holds.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "plat/module.h"

namespace plat::testing {

class FakeModule {
public:
    FakeModule(std::string fileName, std::vector<std::pair<std::string, FARPROC>> entryPoints);
    ~FakeModule();
    FakeModule(const FakeModule&) = delete;
    FakeModule& operator=(const FakeModule&) = delete;

private:
    std::string fileName_;
};

// Loads held by the program and not yet freed.
int ModuleLoadCount(const std::string& fileName);

} // namespace plat::testing

namespace plat::testing {

// While an object lives, the running program's host file (the one GetModuleFileNameA names)
// is the host path given, and the host's memory figures are those given.
class ProgramFileOverride {
public:
    explicit ProgramFileOverride(std::string hostPath);
    ~ProgramFileOverride();
    ProgramFileOverride(const ProgramFileOverride&) = delete;
    ProgramFileOverride& operator=(const ProgramFileOverride&) = delete;
};

struct HostMemoryFigures {
    std::uint64_t totalPhysical = 0;
    std::uint64_t availablePhysical = 0;
    std::uint64_t totalSwap = 0;
    std::uint64_t availableSwap = 0;
    std::uint64_t processUsed = 0;
};
class HostMemoryOverride {
public:
    explicit HostMemoryOverride(const HostMemoryFigures& figures);
    ~HostMemoryOverride();
    HostMemoryOverride(const HostMemoryOverride&) = delete;
    HostMemoryOverride& operator=(const HostMemoryOverride&) = delete;
};

} // namespace plat::testing

namespace plat::testing {

// The running program has no version block of its own (as before it registers one).
void ClearProgramVersion();

} // namespace plat::testing
