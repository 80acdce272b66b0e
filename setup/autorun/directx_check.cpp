// The DirectX test of the autorun (the system's DirectDraw against the CD's) and the set-up
// run from DSETUP.DLL.
#include "autorun/directx_check.h"

#include <string>

#include "autorun/autorun_window.h"
#include "core/output_stream.h"
#include "core/registry.h"
#include "install/installer.h"
#include "plat/dsetup.h"
#include "plat/module.h"
#include "plat/windows_folders.h"

// Starts at 1, so DirectX counts as up to date until TestDirectXVersion finds otherwise;
// RunDirectXSetupLibrary puts it back to 1 once the set-up has returned.
std::int32_t g_directXUpToDate = 1;

std::int32_t IsNewerFileVersion(const char* fileA, const char* fileB) {
    return IsNewerDllVersion(fileA, fileB) ? 1 : 0;
}

std::string CdDirectDrawFile() {
    char drive[CRegistry::kPathSize] = {};
    // No separator is added between drive and folder, so the expanded macro has to end with its
    // own.
    if (g_pRegistry == nullptr || !g_pRegistry->ExpandPath(CdMacro(), drive, sizeof drive))
        return "";
    return std::string(drive) + AutorunFolder() + "\\DirectX\\DDRAW.DLL";
}

bool TestDirectXVersion() {
    plat::HMODULE directDraw = plat::LoadLibraryA("DDRAW.DLL");
    // The load only proves that DirectDraw is present; without it there is no version to compare
    // and DirectX counts as outdated.
    if (directDraw == nullptr) {
        g_directXUpToDate = 0;
        return false;
    }
    plat::FreeLibrary(directDraw);

    char system[CRegistry::kPathSize] = {};
    plat::GetSystemDirectoryA(system, sizeof system);
    const std::string fileA = std::string(system) + "\\DDRAW.DLL";
    const std::string fileB = CdDirectDrawFile();
    // Only a strictly newer CD file clears the flag: equal versions, or a file without a version,
    // compare as 0 and leave 1.
    g_directXUpToDate = IsNewerFileVersion(fileA.c_str(), fileB.c_str()) == 1 ? 0 : 1;
    return g_directXUpToDate != 0;
}

bool RunDirectXSetupLibrary(void (*starting)(void* context), void* context) {
    plat::HMODULE library = plat::LoadLibraryA("DSETUP.DLL");
    if (library == nullptr) {
        if (cerr) *cerr << "Unable to Load library DSETUP.DLL\n";
        return false;
    }
    auto setup =
        reinterpret_cast<plat::LPDIRECTXSETUPA>(plat::GetProcAddress(library, "DirectXSetupA"));
    if (setup == nullptr) {
        if (cerr) *cerr << "Unable to find proc address\n";
        plat::FreeLibrary(library);
        return false;
    }
    // Called only once the entry point is found, so the early failures return false without it.
    if (starting) starting(context);
    const int result = setup(nullptr, nullptr, autorun::kDirectXSetupFlags);
    if (cerr) *cerr << "DSETUP returned " << static_cast<std::int32_t>(result) << "\n";
    // A failed set-up is not offered again in this run either.
    g_directXUpToDate = 1;
    plat::FreeLibrary(library);
    // True means that the set-up ran, not that it succeeded; its result goes only to the log.
    return true;
}
