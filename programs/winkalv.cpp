// The game program: joins its arguments into a command line and enters the library.
#include "core/lib_main.h"
#include "plat/kernel.h"
#include "programs/command_line.h"
#include "shell/game_main.h"

int main(int argc, char** argv) {
    SetApplicationMain(GameMain);
    const std::string commandLine = JoinCommandLine(argc, argv);
    return WinMain(plat::GetModuleHandleA(nullptr), nullptr, commandLine.c_str(), 1);
}
