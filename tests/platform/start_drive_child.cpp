// A program that prints the drive and folder it started in: "<drive number> <_getcwd>".
#include <cstdio>

#include "plat/crt.h"

int main() {
    char folder[260] = {};
    const int drive = plat::_getdrive();
    const char* cwd = plat::_getcwd(folder, sizeof folder);
    std::printf("%d %s\n", drive, cwd ? cwd : "(none)");
    return 0;
}
