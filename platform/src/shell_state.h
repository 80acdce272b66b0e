// The shell links' recorded state, shared with the test control.
#pragma once

#include <mutex>

#include "host_memory.h"
#include "plat/types.h"

namespace plat::detail {

struct ShellChangeRecord {
    LONG event = 0;
    HostString item1, item2;
};

struct ShellState {
    int comInitCount = 0;
    bool failSaves = false;
    HostVector<ShellChangeRecord> changes;
};

ShellState& Shell();
std::mutex& ShellMutex();

} // namespace plat::detail
