// The Windows folder of the emulated installation.
#include <cstring>

#include "host_memory.h"
#include "plat/windows_folders.h"

namespace plat {

UINT GetWindowsDirectoryA(char* buffer, UINT size) {
    detail::HostHeapScope hostHeap;
    constexpr char kWindowsFolder[] = "C:\\WINDOWS";
    constexpr UINT length = sizeof kWindowsFolder - 1;
    if (buffer == nullptr || size <= length) return length + 1;
    std::memcpy(buffer, kWindowsFolder, length + 1);
    return length;
}

} // namespace plat
