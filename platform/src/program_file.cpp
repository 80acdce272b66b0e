// The running program's own file: its host path and the Windows form the program sees.
#include <cstring>
#include <filesystem>
#include <mutex>

#include "host_memory.h"
#include "host_paths.h"
#include "plat/kernel.h"
#include "plat/module.h"
#include "program_info.h"

namespace plat {

namespace detail {

namespace {

// A function-local static is built on first use, so the lock is ready even for a call made while
// other files' statics are being set up.
std::mutex& OverrideMutex() {
    static std::mutex m;
    return m;
}
std::optional<std::string>& Override() {
    static std::optional<std::string> path;
    return path;
}

std::string HostProgramFile() {
    {
        std::lock_guard lock(OverrideMutex());
        // An override that holds an empty string still wins, and ProgramFileName then answers an
        // empty name.
        if (Override()) return *Override();
    }
    // With the error code read_symlink does not throw; a failed read becomes an empty string.
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

} // namespace

void SetProgramFileOverride(std::optional<std::string> hostPath) {
    std::lock_guard lock(OverrideMutex());
    Override() = std::move(hostPath);
}

std::string ProgramFileName() {
    const std::string host = HostProgramFile();
    if (host.empty()) return host;
    char letter = 0;
    std::string rest;
    if (DriveOfHostPath(host, letter, rest)) return std::string(1, letter) + ":" + rest;
    return HostToWindows(host);
}

} // namespace detail

DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size) {
    detail::HostHeapScope hostHeap;
    if (module != nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    const std::string name = detail::ProgramFileName();
    if (buffer == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The terminator needs a byte too: a name of 10 characters needs size 11. With size 10 the
    // caller gets 9 characters and a zero, and the answer 10, equal to size, marks the cut.
    if (name.size() >= size) {
        std::memcpy(buffer, name.data(), size - 1);
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return static_cast<DWORD>(name.size());
}

} // namespace plat
