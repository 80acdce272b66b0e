// Trapping ExitProcess, so that a test sees the code a program ends with.
#pragma once

#include <functional>
#include <optional>

#include "plat/types.h"

namespace plat::testing {

// Thrown by ExitProcess while an ExitTrap lives.
struct ProcessExit {
    UINT code;
};

// Traps nest: a trap ending gives the process back to the trap that was there before it.
class ExitTrap {
public:
    ExitTrap();
    ~ExitTrap();
    ExitTrap(const ExitTrap&) = delete;
    ExitTrap& operator=(const ExitTrap&) = delete;

private:
    std::function<void(UINT)> m_previous;
};

// Lets ExitProcess end the process again whatever traps the process was made with: a forked
// child whose exit is what its test looks at drops the traps it inherited.
void DropExitTraps();

// Runs the function under an ExitTrap; answers the exit code when it ended the process.
template <typename F> std::optional<UINT> CatchExit(F&& function) {
    ExitTrap trap;
    try {
        function();
    } catch (const ProcessExit& exit) {
        return exit.code;
    }
    return std::nullopt;
}

} // namespace plat::testing
