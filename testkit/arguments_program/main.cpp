// A stand-in program that tells how it was started, for tests that start programs (and the
// fake CD, where it can stand for a program a test only needs to see started). It writes to
// the Windows path in $KALV_ARGUMENTS_REPORT when that is set, else to standard output:
//   arg <each argument, its own name first>
//   drive <drive number> <current folder>
//   data <per-user data folder>
//   host <KALV_HOST>
//   D <type> <label>           (when there is a D: drive)
// It ends with the code an argument "/exit=<n>" gives, else 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plat/crt.h"
#include "plat/drives.h"
#include "plat/folders.h"

int main(int argc, char** argv) {
    std::string report;
    int code = 0;
    for (int i = 0; i < argc; ++i) {
        report += std::string("arg ") + argv[i] + "\n";
        if (std::strncmp(argv[i], "/exit=", 6) == 0) code = std::atoi(argv[i] + 6);
    }
    char folder[260] = {};
    const char* cwd = plat::_getcwd(folder, sizeof folder);
    report += "drive " + std::to_string(plat::_getdrive()) + " " + (cwd ? cwd : "(none)") + "\n";
    report += "data " + plat::UserDataFolder() + "\n";
    const char* host = std::getenv("KALV_HOST");
    report += std::string("host ") + (host ? host : "") + "\n";
    char label[64] = {};
    if (plat::GetVolumeInformationA("D:\\", label, sizeof label, nullptr, nullptr, nullptr, nullptr,
                                    0)) {
        report += "D " + std::to_string(plat::GetDriveTypeA("D:\\")) + " " + label + "\n";
    }
    if (const char* path = std::getenv("KALV_ARGUMENTS_REPORT"); path && *path) {
        plat::CrtFile* out = plat::fopen(path, "w");
        if (out == nullptr) return 98;
        plat::fputs(report.c_str(), out);
        plat::fclose(out);
    } else {
        std::fputs(report.c_str(), stdout);
    }
    return code;
}
