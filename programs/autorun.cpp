// The autorun program that the CD starts: answers --help and --version, else joins its
// arguments into a command line and enters the library.
#include "autorun/autorun_window.h"
#include "core/lib_main.h"
#include "plat/desktop.h"
#include "plat/kernel.h"
#include "programs/command_line.h"
#include "programs/program_info.h"

namespace {

constexpr ProgramInfo kAutorun{
    "autorun", "Kalvenor's CD start: play, install, set up DirectX.",
    "Options of the autorun:\n"
    "  /+dsound        sound through DirectSound where it exists (else waveOut)\n"
    "  /+nochange      leave the registry as it is\n"
    "  /+debugconsole  the log on standard output\n"
    "  /+debugfile     the log in \"debug.out\" in the current folder\n"};

} // namespace

int main(int argc, char** argv) {
    if (auto code = AnswerInformationRequest(argc, argv, kAutorun, KALV_VERSION)) return *code;
    // The autorun looks for a running game's or autorun's window, and the game for the
    // autorun's, among the windows of every program of the user.
    plat::JoinUserDesktop();
    SetApplicationMain(AutorunMain);
    const std::string commandLine = JoinCommandLine(argc, argv);
    return WinMain(plat::GetModuleHandleA(nullptr), nullptr, commandLine.c_str(), 1);
}
