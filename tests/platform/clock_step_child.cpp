// A program that prints its clock, POLLs three times over 30 real milliseconds and prints it
// again: "<before> <after>".
#include <chrono>
#include <cstdio>
#include <thread>

#include "plat/kernel.h"

int main() {
    const plat::DWORD before = plat::GetTickCount();
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        plat::NotifyPoll();
    }
    std::printf("%u %u\n", before, plat::GetTickCount());
    return 0;
}
