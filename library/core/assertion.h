// Release assertions and fatal errors: a message box, then the end of the process with
// exit code 0xAAAA.
#pragma once

#include <cstdint>

constexpr std::uint32_t kFatalExitCode = 0xAAAA;

class CAssertHandler {
public:
    virtual ~CAssertHandler() = default;
    // Shows the failed condition and ends the process; does not return (should a replacement
    // return, ReportAssertion ends the process itself).
    virtual void Report(const char* cause, const char* file, std::int32_t line);
};

// The handler that reports assertions now; the default one unless a subsystem replaced it.
CAssertHandler* GetAssertHandler();
void SetAssertHandler(CAssertHandler* handler);
CAssertHandler* DefaultAssertHandler();

// Reports through the current handler. An assertion raised while one is being reported goes
// straight to the default box; one raised while that box is being shown ends the process.
[[noreturn]] void ReportAssertion(const char* cause, const char* file, std::int32_t line);
[[noreturn]] void ShowFatalError(const char* message);
