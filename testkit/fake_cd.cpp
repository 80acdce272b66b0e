// The fake CD folder.
#include "testkit/fake_cd.h"

#include <filesystem>
#include <iostream>

namespace kalv::testkit {

bool WriteFakeCd(const std::string& hostRoot, const FakeCd& cd) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(hostRoot) / cd.folder;
    std::error_code error;
    fs::create_directories(folder, error);
    const std::pair<const std::string*, const char*> programs[] = {
        {&cd.autorun, "AUTORUN.EXE"}, {&cd.game, "WINKALV.EXE"}, {&cd.remover, "KALV_REM.EXE"}};
    for (const auto& [source, name] : programs) {
        if (source->empty()) continue;
        // A copy keeps the program's execute permission.
        fs::copy_file(*source, folder / name, fs::copy_options::overwrite_existing, error);
        if (error) {
            std::cerr << "cannot copy " << *source << " to " << (folder / name).string() << ": "
                      << error.message() << "\n";
            return false;
        }
    }
    if (cd.directDraw &&
        !WriteVersionedLibrary((folder / "DirectX" / "DDRAW.DLL").string(), *cd.directDraw)) {
        return false;
    }
    if (cd.autorunData) WriteAutorunData(folder.string(), cd.data);
    return true;
}

} // namespace kalv::testkit
