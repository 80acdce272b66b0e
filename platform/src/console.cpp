// The console: the process's standard output, and its standard error.
#include "plat/console.h"

#include <cstdio>

#include "hooks.h"
#include "host_memory.h"

namespace plat {

// Text for the console goes to the capture string while capture is on, otherwise to stdout,
// flushed at once. Error text goes to stderr and is not captured. Both writers ignore a null
// pointer.
void ConsoleWrite(const char* text) {
    detail::HostHeapScope hostHeap;
    if (text == nullptr) return;
    {
        std::lock_guard lock(detail::CaptureMutex());
        auto& capture = detail::Capture();
        if (capture.consoleCaptured) {
            capture.console += text;
            return;
        }
    }
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void ErrorWrite(const char* text) {
    detail::HostHeapScope hostHeap;
    if (text == nullptr) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}

} // namespace plat
