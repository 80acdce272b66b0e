// The game program: answers --help and --version, else joins its arguments into a command
// line and enters the library.
#include <string>

#include "core/lib_main.h"
#include "plat/desktop.h"
#include "plat/kernel.h"
#include "programs/command_line.h"
#include "programs/program_info.h"
#include "shell/game_main.h"

namespace {

constexpr ProgramInfo kWinkalv{
    "winkalv", "Kalvenor, the game.",
    "Options of the game:\n"
    "  /driver=name    the display driver: cds (in a window, the default), vga and\n"
    "                  vgax (VGA full screen), ddf640 (DirectDraw full screen), d3d\n"
    "                  (Direct3D full screen), dd640 (DirectDraw in a window, on a\n"
    "                  desktop of 8 or 16 bits only: here it falls back to cds)\n"
    "  /+debugconsole  the log on standard output\n"
    "  /+debugfile     the log in \"debug.out\" in the current folder\n"
    "  /+debugwin      the log in a window of its own\n"};

} // namespace

int main(int argc, char** argv) {
    if (auto code = AnswerInformationRequest(argc, argv, kWinkalv, KALV_VERSION)) return *code;
    // The game looks for another game's window, and the autorun for the game's, among the
    // windows of every program of the user.
    plat::JoinUserDesktop();
    SetApplicationMain(GameMain);
    const std::string commandLine = JoinCommandLine(argc, argv);
    return WinMain(plat::GetModuleHandleA(nullptr), nullptr, commandLine.c_str(), 1);
}
