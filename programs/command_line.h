// Turning a program's arguments into one Windows-style command line.
#pragma once

#include <string>

// The arguments after the program name, separated by blanks; an argument holding white
// space (or nothing) is put in double quotes.
inline std::string JoinCommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (!line.empty()) line += ' ';
        if (argument.empty() || argument.find_first_of(" \t") != std::string::npos) {
            line += '"' + argument + '"';
        } else {
            line += argument;
        }
    }
    return line;
}
