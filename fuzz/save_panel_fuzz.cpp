// Saved games as the save panel reads them: the input's first part chooses a saved game (its
// first byte) and each further part is a save file of the current folder (CTSG0001.SAV on).
// Every saved game of the game is laid out as a row, the chosen one is read whole into the
// 51,200-byte save buffer as the front end's load reads it, and the option "loadgame" reads it
// again. A row must never carry a control byte, and a read must never claim a length beyond
// the buffer.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/options.h"
#include "fuzz_input.h"
#include "plat/crt.h"
#include "save_files_input.h"
#include "shell/save_panel.h"
#include "support/file_test_support.h"
#include "support/library_heap.h"
#include "world/world_state.h"

namespace {

// More files than the panel has rows, so that the listing stops too.
constexpr std::size_t kMostFiles = kSavePanelRows + 3;

struct World {
    kalv::test::LibraryHeap heap{0x200000, 256};
    kalv::test::TestDriveC c;
};

void Check(bool holds) {
    if (!holds) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World* const world = new World;
    const auto parts = kalv::fuzz::SplitParts(data, size);
    kalv::fuzz::WriteSaveParts(world->c.folder.Path(), parts, kMostFiles);
    const std::int32_t chosen = parts[0].empty() ? 0 : parts[0][0] % (kSavePanelRows + 2);

    kalv::test::LibraryStreams streams;
    auto fileSystem = std::make_unique<CFileSystem>();
    g_pFileSystem = fileSystem.get();
    plat::_chdrive(3);
    {
        CDiskBackupDevice device;
        if (device.Mount() == BackupResult::kOk) {
            for (std::int32_t n = 0; n < kSavePanelRows; ++n) {
                const CBackupEntry* entry = FindGameSave(device, n);
                if (entry == nullptr) break;
                char row[kSaveTextSize + 1];
                SaveRowText(row, entry->saveName);
                for (const char* p = row; *p; ++p)
                    Check(static_cast<unsigned char>(*p) >= 32);
            }
            std::uint32_t length = 0;
            if (AllocSaveBuffer(kSaveBufferSize)) {
                const bool read = ReadGameSave(device, FindGameSave(device, chosen),
                                               LockSaveBuffer(), kSaveBufferSize, length);
                UnlockSaveBuffer();
                Check(!read || length <= kSaveBufferSize + 2);
            }
            FreeSaveBuffer();
        }
        device.Unmount();

        COptionStore options;
        char number[8];
        std::snprintf(number, sizeof number, "%d", static_cast<int>(chosen));
        options.AddValue("loadgame", number, 0);
        LoadGameFromOption(options);
        Check(g_GameLoaded == 0 || SavedGameLength() <= kSaveBufferSize + 2);
        FreeSaveBuffer();
        g_GameLoaded = 0;
    }
    plat::_chdrive(0);
    g_pFileSystem = nullptr;
    return 0;
}
