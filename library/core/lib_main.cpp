// The library's entry code and its exit and abort points.
#include "core/lib_main.h"

#include <string>
#include <vector>

#include "core/subsystem.h"
#include "plat/kernel.h"

plat::HINSTANCE g_hInstance = nullptr;

namespace {

ApplicationMain g_applicationMain = nullptr;

// The exit and abort points are exceptions caught in LibMain; the depth counts how many
// LibMain calls are running, so that LibExit knows whether a point exists.
struct ExitJump {
    std::uint32_t code;
};
struct AbortJump {
    std::uint32_t code;
};
int g_exitPointDepth = 0;

int RunApplication() {
    CSubSystemManager& manager = SubSystemManager();
    manager.Init();
    ++g_exitPointDepth;
    int code = 0;
    try {
        if (g_applicationMain) g_applicationMain(manager.Options());
        --g_exitPointDepth;
        manager.Quit();
        return 0;
    } catch (const ExitJump& jump) {
        --g_exitPointDepth;
        manager.Quit();
        code = static_cast<int>(jump.code);
    } catch (const AbortJump& jump) {
        --g_exitPointDepth;
        manager.AbortQuit();
        code = static_cast<int>(jump.code);
    }
    return code;
}

} // namespace

void SetApplicationMain(ApplicationMain main) { g_applicationMain = main; }

int LibMain(const char* commandLine) {
    CSubSystemManager& manager = SubSystemManager();
    ReadDefaultOptionFile(manager.Options(), "ctdef.cl");
    std::string line = commandLine ? commandLine : "";
    manager.Options().Parse(line.data(), 128);
    return RunApplication();
}

int LibMainConsole(std::int32_t count, const char* const* arguments) {
    CSubSystemManager& manager = SubSystemManager();
    ReadDefaultOptionFile(manager.Options(), "ctdef.cl");
    manager.Options().AddArgs(count, arguments, 128);
    return RunApplication();
}

int WinMain(plat::HINSTANCE instance, plat::HINSTANCE, const char* commandLine, std::int32_t) {
    g_hInstance = instance;
    return LibMain(commandLine);
}

int ConsoleMain(std::int32_t count, const char* const* arguments) {
    g_hInstance = plat::GetModuleHandleA(nullptr);
    COptionStore& options = SubSystemManager().Options();
    options.Add("+debugconsole", 125);
    options.Add("-debugwin", 126);
    options.Add("-sysout", 127);
    return LibMainConsole(count > 0 ? count - 1 : 0, count > 0 ? arguments + 1 : arguments);
}

void LibExit(std::uint32_t code) {
    if (g_exitPointDepth > 0) throw ExitJump{code};
    // Before the exit point exists (a failure inside INIT) the process ends at once.
    plat::ExitProcess(code);
}

void LibAbort(std::uint32_t code) {
    if (g_exitPointDepth > 0) throw AbortJump{code};
    plat::ExitProcess(code);
}
