// The record of every process the program started, which the test surface reads.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "plat/types.h"

namespace plat::detail {

struct ProcessRecord {
    std::string windowsPath;
    std::string hostPath;
    std::vector<std::string> arguments; // the program's own name first
    bool replacing = false;             // started by _execl in place of the program
    bool finished = false;
    DWORD exitCode = 0;
};

struct ProcessRecords {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<ProcessRecord> started;
};
ProcessRecords& Processes();

// Another handle to the same kernel object, given back on its own (threads.cpp).
HANDLE SecondHandle(HANDLE object);

} // namespace plat::detail
