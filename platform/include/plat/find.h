// The C runtime's folder search (_findfirst, _findnext, _findclose), over FindFirstFileA: the
// same patterns, the same order, the same "." and "..", and host links listed as files.
#pragma once

#include <cstdint>

namespace plat {

constexpr unsigned _A_NORMAL = 0x00;
constexpr unsigned _A_RDONLY = 0x01;
constexpr unsigned _A_SUBDIR = 0x10;
constexpr unsigned _A_ARCH = 0x20;

struct _finddata_t {
    unsigned attrib = 0;
    std::uint32_t size = 0;
    char name[260] = {};
};

// A search handle, or -1 when nothing matches (or the folder does not exist).
std::intptr_t _findfirst(const char* pattern, _finddata_t* data);
// 0 with the next match, -1 when there is none.
int _findnext(std::intptr_t handle, _finddata_t* data);
// 0 on success, -1 for a handle that is not open.
int _findclose(std::intptr_t handle);

} // namespace plat
