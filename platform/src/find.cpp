// The C runtime's folder search over the Windows one.
#include "plat/find.h"

#include <cstring>

#include "host_memory.h"
#include "plat/files.h"

namespace plat {

namespace {

// Runs each C runtime search call through its Windows counterpart, narrows the record found with
// Copy, and passes the search handle on as an integer. A successful _findfirst needs a matching
// _findclose, which frees the search behind the handle.
void Copy(const WIN32_FIND_DATAA& from, _finddata_t& to) {
    to = {};
    // The mask drops attribute bits outside these three; no translation is done, as both
    // interfaces use the same values for them.
    to.attrib = from.dwFileAttributes & (_A_RDONLY | _A_SUBDIR | _A_ARCH);
    to.size = from.nFileSizeLow;
    std::memcpy(to.name, from.cFileName, sizeof to.name);
    to.name[sizeof to.name - 1] = 0;
}

} // namespace

std::intptr_t _findfirst(const char* pattern, _finddata_t* data) {
    detail::HostHeapScope hostHeap;
    if (data == nullptr) return -1;
    WIN32_FIND_DATAA found;
    HANDLE handle = FindFirstFileA(pattern, &found);
    if (handle == INVALID_HANDLE_VALUE) return -1;
    Copy(found, *data);
    return reinterpret_cast<std::intptr_t>(handle);
}

int _findnext(std::intptr_t handle, _finddata_t* data) {
    detail::HostHeapScope hostHeap;
    if (handle == -1 || handle == 0 || data == nullptr) return -1;
    WIN32_FIND_DATAA found;
    if (FindNextFileA(reinterpret_cast<HANDLE>(handle), &found) == 0) return -1;
    Copy(found, *data);
    return 0;
}

int _findclose(std::intptr_t handle) {
    detail::HostHeapScope hostHeap;
    if (handle == -1 || handle == 0) return -1;
    return FindClose(reinterpret_cast<HANDLE>(handle)) != 0 ? 0 : -1;
}

} // namespace plat
