// Loading modules by name and taking their entry points: a table of the modules the platform
// offers, with a load count for each.
#include "modules.h"

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

#include "dsetup_module.h"
#include "fake_devices.h"
#include "host_memory.h"
#include "plat/kernel.h"

namespace plat::detail {

namespace {

constexpr std::uintptr_t kModuleBase = 0x10000000;
constexpr std::uintptr_t kModuleStep = 0x10000;
constexpr DWORD kInvalidHandle = 6;

struct Module {
    ModuleExports exports;
    std::uintptr_t handle = 0;
    int loads = 0;
};

struct ModuleTable {
    std::mutex mutex;
    std::map<std::string, Module> modules; // by canonical name
    std::uintptr_t nextHandle = 0;
};

ModuleTable& Table() {
    static ModuleTable* table = new ModuleTable;
    return *table;
}

// The file name without its folder, in upper case, with ".DLL" when it has no extension.
std::string Canonical(const char* path) {
    std::string name = path;
    std::size_t slash = name.find_last_of("\\/:");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name.find('.') == std::string::npos) name += ".DLL";
    return name;
}

Module* FindLoadedLocked(HMODULE handle) {
    for (auto& [name, module] : Table().modules) {
        if (module.loads > 0 && module.handle == reinterpret_cast<std::uintptr_t>(handle)) {
            return &module;
        }
    }
    return nullptr;
}

} // namespace

void RegisterModule(const std::string& fileName, ModuleExports exports) {
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    Module& module = table.modules[Canonical(fileName.c_str())];
    module.exports = std::move(exports);
    if (module.handle == 0) module.handle = kModuleBase + ++table.nextHandle * kModuleStep;
}

void UnregisterModule(const std::string& fileName) {
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    table.modules.erase(Canonical(fileName.c_str()));
}

int ModuleLoadCount(const std::string& fileName) {
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    auto it = table.modules.find(Canonical(fileName.c_str()));
    return it == table.modules.end() ? 0 : it->second.loads;
}

} // namespace plat::detail

namespace plat {

HMODULE LoadLibraryA(const char* fileName) {
    detail::HostHeapScope hostHeap;
    // The fake display devices are offered from the first load on where the host shows them
    // or the environment asks for them; the DirectX set-up where a CD is.
    static std::once_flag offered;
    std::call_once(offered, [] {
        detail::OfferFakeDevicesFromEnvironment();
        detail::OfferDirectXSetupFromEnvironment();
    });
    if (!fileName || !*fileName) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    auto& table = detail::Table();
    std::lock_guard lock(table.mutex);
    auto it = table.modules.find(detail::Canonical(fileName));
    if (it == table.modules.end()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ++it->second.loads;
    return reinterpret_cast<HMODULE>(it->second.handle);
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    detail::HostHeapScope hostHeap;
    auto& table = detail::Table();
    std::lock_guard lock(table.mutex);
    detail::Module* found = detail::FindLoadedLocked(module);
    if (!found) {
        SetLastError(detail::kInvalidHandle);
        return nullptr;
    }
    // A name below 0x10000 is an entry point's number, which no module here offers.
    if (name && (reinterpret_cast<std::uintptr_t>(name) >> 16) != 0) {
        for (const auto& [exported, proc] : found->exports) {
            if (exported == name) return proc;
        }
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
    detail::HostHeapScope hostHeap;
    auto& table = detail::Table();
    std::lock_guard lock(table.mutex);
    detail::Module* found = detail::FindLoadedLocked(module);
    if (!found) {
        SetLastError(detail::kInvalidHandle);
        return 0;
    }
    --found->loads;
    return 1;
}

} // namespace plat
