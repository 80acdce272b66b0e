// A program that prints its clock, POLLs three times over 30 real milliseconds and prints it
// again: "<before> <after the first 10 ms, before its POLL> <after>". Only the real clock moves
// between two POLLs.
#include <chrono>
#include <cstdio>
#include <thread>

#include "plat/kernel.h"

int main() {
    const plat::DWORD before = plat::GetTickCount();
    plat::DWORD between = before;
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (i == 0) between = plat::GetTickCount();
        plat::NotifyPoll();
    }
    std::printf("%u %u %u\n", before, between, plat::GetTickCount());
    return 0;
}
