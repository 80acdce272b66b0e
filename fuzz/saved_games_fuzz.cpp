// Saved-game files: the input's first part is a search pattern and each further part a save
// file of the current folder (CTSG0001.SAV on). The drive is mounted, the saves searched by
// name and each one read whole, in part and into a buffer too small, and the directory listed.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/saved_games.h"
#include "fuzz_input.h"
#include "plat/crt.h"
#include "save_files_input.h"
#include "support/file_test_support.h"

namespace {

// More files than a folder may hold saves, so that the limit is reached too.
constexpr std::size_t kMostFiles = kMaxSaveFiles + 2;

struct World {
    kalv::test::TestDriveC c;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World* const world = new World;
    const auto parts = kalv::fuzz::SplitParts(data, size);
    kalv::fuzz::WriteSaveParts(world->c.folder.Path(), parts, kMostFiles);
    std::string pattern(parts[0].begin(), parts[0].end());
    pattern = pattern.c_str();

    kalv::test::LibraryStreams streams;
    auto fileSystem = std::make_unique<CFileSystem>();
    g_pFileSystem = fileSystem.get();
    plat::_chdrive(3);
    {
        CDiskBackupDevice device;
        device.Mount();
        std::vector<std::uint8_t> buffer(0x10000);
        for (CBackupEntry* e = device.FindFirst(pattern.c_str()); e != nullptr;
             e = device.FindNext()) {
            device.ReadSave(e, buffer.data(), kWholeSave,
                            static_cast<std::uint32_t>(buffer.size()));
            device.ReadSave(e, buffer.data(), 7, static_cast<std::uint32_t>(buffer.size()));
            device.ReadSave(e, buffer.data(), kWholeSave, 3);
        }
        device.PrintDirectory();
        device.Unmount();
    }
    plat::_chdrive(0);
    g_pFileSystem = nullptr;
    return 0;
}
