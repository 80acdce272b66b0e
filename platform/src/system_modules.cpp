// Versions of the system folder's display modules, and their stub files on a real run's C:.
#include "system_modules.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "drive_list.h"
#include "host_paths.h"
#include "plat/version.h"
#include "plat/windows_folders.h"
#include "sound_engine.h"

namespace plat::detail {

namespace {

struct ModuleVersion {
    const char* name;
    // The high word is the major and the low word the minor number: 0x00040005 with 0x0000009B
    // reads as 4.5.0.155.
    DWORD versionMS;
    DWORD versionLS;
};
// DirectX 5's DirectDraw and the DisplayDib libraries of Windows 95.
constexpr ModuleVersion kDisplayModules[] = {
    {"DDRAW.DLL", 0x00040005, 0x0000009B},
    {"DSPDIB32.DLL", 0x00040000, 0x000003B6},
    {"DISPDIB.DLL", 0x00040000, 0x000003B6},
};
// This text is part of what marks a stub as the platform's own: after a change here, stubs written
// earlier no longer match and are left in place.
constexpr char kStubText[] = "Kalvenor platform stub module\n";

std::string SystemFile(const char* name) {
    char folder[64];
    GetSystemDirectoryA(folder, sizeof folder);
    return std::string(folder) + "\\" + name;
}

std::string StubBytes(const ModuleVersion& module) {
    VS_FIXEDFILEINFO info;
    info.dwSignature = VS_FFI_SIGNATURE;
    info.dwStrucVersion = 0x00010000;
    info.dwFileVersionMS = info.dwProductVersionMS = module.versionMS;
    info.dwFileVersionLS = info.dwProductVersionLS = module.versionLS;
    info.dwFileOS = 0x00000004;   // 32-bit Windows
    info.dwFileType = 0x00000002; // a library
    std::string bytes(kStubText);
    // Pads with zeros to a multiple of four, so that the version record starts on a four-byte
    // boundary: 30 characters become 32.
    bytes.resize((bytes.size() + 3) / 4 * 4, '\0');
    bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
    return bytes;
}

} // namespace

void GiveSystemModuleVersion(const char* module, bool offered) {
    for (const ModuleVersion& m : kDisplayModules) {
        // The comparison is case-sensitive, and a name outside the table changes nothing.
        if (std::strcmp(m.name, module) != 0) continue;
        if (offered) {
            SetFileVersion(SystemFile(m.name), m.versionMS, m.versionLS);
        } else {
            ClearFileVersion(SystemFile(m.name));
        }
    }
}

void PlaceDisplayModuleStubs(bool offered) {
    if (!DefaultDriveTableInUse()) return;
    for (const ModuleVersion& m : kDisplayModules) {
        std::string host;
        if (!HostPathFor(SystemFile(m.name).c_str(), host)) continue;
        namespace fs = std::filesystem;
        std::error_code error;
        // Both branches need the same bytes: one writes them, the other compares the file with
        // them.
        const std::string stub = StubBytes(m);
        if (offered) {
            // Any existing file is kept, whatever it holds, so repeated calls do not rewrite a
            // stub.
            if (fs::exists(host, error)) continue;
            // With the error code a failure does not throw; the stream then fails to open, nothing
            // is written and the loop goes on to the next module.
            fs::create_directories(fs::path(host).parent_path(), error);
            std::ofstream(host, std::ios::binary) << stub;
            continue;
        }
        // Only a stub of the platform's own goes; a file the user put there stays.
        std::ifstream in(host, std::ios::binary);
        // A missing file reads as empty, which never equals a stub, so nothing is removed then.
        const std::string held{std::istreambuf_iterator<char>(in), {}};
        in.close();
        if (held == stub) fs::remove(host, error);
    }
}

} // namespace plat::detail
