// Trapping ExitProcess, so that a test sees the code a program ends with.
#pragma once

#include <optional>

#include "plat/types.h"

namespace plat::testing {

// Thrown by ExitProcess while an ExitTrap lives.
struct ProcessExit {
    UINT code;
};

class ExitTrap {
public:
    ExitTrap();
    ~ExitTrap();
    ExitTrap(const ExitTrap&) = delete;
    ExitTrap& operator=(const ExitTrap&) = delete;
};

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
