// The per-user data folder, the one place that decides where shared per-user files live.
#include "plat/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "folders_hooks.h"
#include "host_memory.h"

namespace plat {

namespace {

std::mutex& OverrideMutex() {
    static std::mutex m;
    return m;
}

std::optional<std::string>& Override() {
    static std::optional<std::string> folder;
    return folder;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string HomeFolder() {
    std::string home = Environment("HOME");
    if (!home.empty()) return home;
    // Without HOME the account's own record names it.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return ".";
}

} // namespace

namespace detail {

void SetDataFolderOverride(std::optional<std::string> folder) {
    std::lock_guard lock(OverrideMutex());
    Override() = std::move(folder);
}

} // namespace detail

std::string UserDataFolder() {
    detail::HostHeapScope hostHeap;
    {
        std::lock_guard lock(OverrideMutex());
        if (Override()) return *Override();
    }
    if (std::string folder = Environment("KALV_DATA_DIR"); !folder.empty()) return folder;
    if (std::string data = Environment("XDG_DATA_HOME"); !data.empty()) return data + "/kalvenor";
    return HomeFolder() + "/.local/share/kalvenor";
}

} // namespace plat
