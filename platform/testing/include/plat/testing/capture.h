// Capture of the text a program sends to the debugger and to the console.
#pragma once

#include <string>

namespace plat::testing {

class DebuggerCapture {
public:
    DebuggerCapture();
    ~DebuggerCapture();
    DebuggerCapture(const DebuggerCapture&) = delete;
    DebuggerCapture& operator=(const DebuggerCapture&) = delete;
    std::string Text() const;
    void Clear();
};

class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    std::string Text() const;
    void Clear();
};

} // namespace plat::testing
