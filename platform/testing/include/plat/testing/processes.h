// Processes for tests: the record of every program started (by CreateProcessA, _spawnl or
// _execl), and a wait for all of them to end. Under an ExitTrap (plat/testing/exit_trap.h)
// _execl starts the program as a child and then ends the running program as ExitProcess(0)
// would.
#pragma once

#include <string>
#include <vector>

#include "plat/types.h"

namespace plat::testing {

struct StartedProcess {
    std::string windowsPath; // the program's full Windows path
    std::string hostPath;
    std::vector<std::string> arguments; // as the program receives them, its own name first
    bool replacing = false;             // started by _execl
    bool finished = false;
    DWORD exitCode = 0; // once finished
};

// Every process started since the last ClearStartedProcesses, first first.
std::vector<StartedProcess> StartedProcesses();
// Forgets the record, once every process in it has ended (it waits for those still running).
void ClearStartedProcesses();
// Waits (in real time, at most the milliseconds given) until every started process has
// ended; false when some still run.
bool WaitForStartedProcesses(unsigned milliseconds = 30000);

} // namespace plat::testing
