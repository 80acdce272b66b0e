// What a program says about itself before the library starts: its usage for --help (or -h)
// and its name and version for --version.
#pragma once

#include <cstdio>
#include <cstring>
#include <optional>

struct ProgramInfo {
    const char* name;    // the program's file name, as the user starts it
    const char* purpose; // one line: what the program is
    const char* options; // the program's own options worth naming (lines), or null
};

// The usage: the Windows-style option syntax, where options are read from, and the
// environment variables that every program reads.
inline void PrintUsage(const ProgramInfo& program) {
    std::printf("Usage: %s [options]\n"
                "%s\n"
                "\n"
                "Options are written the Windows way and start with a slash:\n"
                "  /+name        switches the option on\n"
                "  /-name        switches it off\n"
                "  /name=value   gives it a value\n"
                "They are read from the file \"ctdef.cl\" in the current folder, then from the\n"
                "command line. \"%s /+cthelp /+debugconsole\" lists the library's own options.\n",
                program.name, program.purpose, program.name);
    if (program.options) std::printf("\n%s", program.options);
    std::printf(
        "\n"
        "Environment:\n"
        "  KALV_HOST=sdl|headless   show the windows through SDL, or run without a display\n"
        "                           (default: SDL when a display exists)\n"
        "  KALV_DATA_DIR=folder     per-user data: the registry (registry.txt) and drive C:\n"
        "                           (default: $XDG_DATA_HOME/kalvenor or\n"
        "                           ~/.local/share/kalvenor)\n"
        "  KALV_CDROM=folder        a host folder that the programs see as CD-ROM drive D:\n"
        "  KALV_CDROM_LABEL=label   the volume label of that drive (default: the folder's\n"
        "                           name in capitals)\n"
        "  KALV_DRIVES=list         the whole drive table, read before KALV_CDROM (the\n"
        "                           programs pass theirs to the programs they start):\n"
        "                           <letter>=<type>[/ro],<label>,<host folder>;... with\n"
        "                           type fixed, cdrom, removable, remote or ramdisk\n"
        "  KALV_FAKE_DIRECTX=0|1    0 withdraws the display devices (DirectDraw, DisplayDib,\n"
        "                           mode X), 1 offers them even without the SDL host\n"
        "\n"
        "  --help, -h   this text      --version   the program's name and version\n");
}

// Answers --help, -h and --version when one of them is among the arguments: the text goes
// to standard output and the program is to end with the code given back.
inline std::optional<int>
AnswerInformationRequest(int argc, char** argv, const ProgramInfo& program, const char* version) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintUsage(program);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", program.name, version);
            return 0;
        }
    }
    return std::nullopt;
}
