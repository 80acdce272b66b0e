// Modules for tests: a module with entry points of the test's own that LoadLibraryA finds
// while the object lives, and the number of loads a module holds.
#pragma once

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
