// Release assertions and fatal errors.
#include "core/assertion.h"

#include <atomic>
#include <cstdio>

#include "core/output_stream.h"
#include "plat/kernel.h"
#include "plat/user.h"

namespace {

CAssertHandler g_defaultHandler;
std::atomic<CAssertHandler*> g_currentHandler{&g_defaultHandler};
// How many assertions are being reported now (on any thread).
std::atomic<int> g_reporting{0};

[[noreturn]] void DefaultReport(const char* cause, const char* file, std::int32_t line) {
    char text[1024];
    std::snprintf(text, sizeof text, "File   :  %s\nLine   :  %d\nCause  :  %s\nDo You Wish To DEBUG?\n",
                  file ? file : "", static_cast<int>(line), cause ? cause : "");
    // No debugger can be attached to this build from the box: either answer ends the process.
    plat::MessageBoxA(nullptr, text, "Release Assertion Failure",
                      plat::MB_YESNO | plat::MB_TASKMODAL | plat::MB_SETFOREGROUND);
    plat::ExitProcess(kFatalExitCode);
}

} // namespace

void CAssertHandler::Report(const char* cause, const char* file, std::int32_t line) {
    DefaultReport(cause, file, line);
}

CAssertHandler* GetAssertHandler() { return g_currentHandler.load(); }
void SetAssertHandler(CAssertHandler* handler) {
    g_currentHandler.store(handler ? handler : &g_defaultHandler);
}
CAssertHandler* DefaultAssertHandler() { return &g_defaultHandler; }

void ReportAssertion(const char* cause, const char* file, std::int32_t line) {
    const int depth = g_reporting.fetch_add(1);
    struct Leave {
        ~Leave() { g_reporting.fetch_sub(1); }
    } leave; // a trapped exit in a test unwinds through here
    // The handler failed (out of memory while it built its box, say): no handler is trusted
    // again, and when even the default box failed the process ends without one.
    if (depth >= 2) plat::ExitProcess(kFatalExitCode);
    if (depth == 1) DefaultReport(cause, file, line);
    g_currentHandler.load()->Report(cause, file, line);
    plat::ExitProcess(kFatalExitCode); // a handler that returned still ends the process
}

void ShowFatalError(const char* message) {
    const plat::DWORD error = plat::GetLastError();
    char text[128];
    COutputStreamBuf buffer(text, sizeof text, nullptr);
    COutputStream stream(&buffer);
    stream << message << "\n" << " GetLastError()=" << static_cast<std::int32_t>(error) << ", ";
    stream.PutHex8(error);
    plat::MessageBoxA(nullptr, text, "FATAL ERROR", plat::MB_OK);
    plat::ExitProcess(kFatalExitCode);
}
