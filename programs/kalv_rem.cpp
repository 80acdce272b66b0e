// The uninstaller program: answers --help and --version, else joins its arguments into a
// command line and enters the library, which runs the removal.
#include "core/lib_main.h"
#include "plat/kernel.h"
#include "programs/command_line.h"
#include "programs/program_info.h"
#include "uninstall/uninstaller.h"

namespace {

constexpr ProgramInfo kKalvRem{
    "KALV_REM", "Kalvenor's uninstaller: removes an installation of the game.",
    "Options of the uninstaller:\n"
    "  /regentry=name  the product's registry key and uninstall entry to remove\n"
    "                  (default: Kalvenor)\n"
    "  /immediate=1    remove without asking and close a second after finishing\n"
    "  /+debugconsole  the log on standard output\n"};

// Registered before the library starts, so that it names the product key and sets the
// library's form and memory first.
CUninstallInit g_UninstallInit;

} // namespace

int main(int argc, char** argv) {
    if (auto code = AnswerInformationRequest(argc, argv, kKalvRem, KALV_VERSION)) return *code;
    RegisterUninstallDialog();
    SetApplicationMain(UninstallMain);
    const std::string commandLine = JoinCommandLine(argc, argv);
    return WinMain(plat::GetModuleHandleA(nullptr), nullptr, commandLine.c_str(), 1);
}
