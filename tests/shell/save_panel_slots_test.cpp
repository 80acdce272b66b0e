// The saved games behind the save panel: reading one whole into the save buffer with its
// length, the files that must not be read, and the option "loadgame".
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/options.h"
#include "plat/crt.h"
#include "shell/save_panel.h"
#include "support/file_test_support.h"
#include "support/library_heap.h"
#include "support/save_files.h"
#include "world/world_state.h"

namespace {

using kalv::test::CountingData;
using kalv::test::SaveFileSpec;

// Sets up a heap, captured streams, a temporary drive C and a file system for each test, and
// points the library's globals at them.
class SaveSlots : public ::testing::Test {
protected:
    SaveSlots() {
        g_pFileSystem = fileSystem.get();
        // Drives count from 1 for A, so 3 selects C, the drive that the test folder stands in for.
        plat::_chdrive(3);
        g_GameLoaded = 0;
    }
    ~SaveSlots() override {
        // The destructor body runs before the members are destroyed, so the save buffer is given
        // back while the heap still exists, and the global pointer is cleared before its file
        // system goes.
        FreeSaveBuffer();
        plat::_chdrive(0);
        g_pFileSystem = nullptr;
        g_GameLoaded = 0;
    }
    void Write(const SaveFileSpec& spec) { kalv::test::WriteSaveFile(c.folder.Path(), spec); }
    // Copies n bytes out while the buffer is locked; the pointer is not used after the unlock. The
    // caller must know that the buffer exists and holds at least n bytes.
    std::vector<std::uint8_t> Buffer(std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(LockSaveBuffer());
        std::vector<std::uint8_t> bytes(p, p + n);
        UnlockSaveBuffer();
        return bytes;
    }

    kalv::test::LibraryHeap heap{0x100000, 256};
    kalv::test::LibraryStreams streams;
    kalv::test::TestDriveC c;
    // The last member, so it is built after the heap and the drive and destroyed before them.
    std::unique_ptr<CFileSystem> fileSystem = std::make_unique<CFileSystem>();
};

TEST_F(SaveSlots, ReadsAWholeGameThatFitsAndRefusesTheRest) {
    struct Case {
        const char* what;
        std::size_t dataSize;
        // Lets the length claimed in the header differ from the data really written, for the two
        // cases where they disagree.
        std::int64_t headerLength; // -1: the data's own
        bool read;
    };
    // The limit is inclusive: kSaveBufferSize bytes are read, one more is refused. The file's real
    // size counts as well as the claim, so a header saying 10 does not let kSaveBufferSize + 40
    // bytes through.
    const Case cases[] = {
        {"a small game", 100, -1, true},
        {"a header alone", 0, -1, true},
        {"a game that fills the buffer", kSaveBufferSize, -1, true},
        {"a game one byte larger than the buffer", kSaveBufferSize + 1, -1, false},
        {"a short header claim with more bytes behind it than the buffer holds",
         kSaveBufferSize + 40, 10, false},
        {"a header claiming more than the file holds", 100, 500, false},
    };
    constexpr std::size_t kGuard = 64;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::vector<std::uint8_t> data = CountingData(k.dataSize, 7);
        Write({1, "GAME", kGameSaveValue, data, k.headerLength});
        // Each round writes game number 1 again and then mounts a new device, so the listing
        // describes the file just written.
        CDiskBackupDevice device;
        ASSERT_EQ(device.Mount(), BackupResult::kOk);
        // The buffer is 64 bytes longer than the size passed to the read. Those extra bytes hold
        // 0xEE and must still do so afterwards, whether the game was read or refused.
        std::vector<std::uint8_t> buffer(kSaveBufferSize + kGuard, 0xEE);
        std::uint32_t length = 0xDEAD;
        EXPECT_EQ(
            ReadGameSave(device, FindGameSave(device, 0), buffer.data(), kSaveBufferSize, length),
            k.read);
        if (k.read) {
            // For 100 bytes of data this is kSaveHeaderSize + 22; for a header alone it is
            // kSaveHeaderSize - 78.
            EXPECT_EQ(length, kSaveHeaderSize + k.dataSize - 78);
            EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin()));
        } else {
            EXPECT_EQ(length, 0xDEADu) << "no length for a game not read";
        }
        for (std::size_t i = kSaveBufferSize; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 0xEE) << "written past the buffer at " << i;
    }
}

TEST_F(SaveSlots, AFileCutShorterThanItsHeaderAfterTheListingIsNotRead) {
    Write({1, "GAME", kGameSaveValue, CountingData(40, 1)});
    CDiskBackupDevice device;
    ASSERT_EQ(device.Mount(), BackupResult::kOk);
    const CBackupEntry* entry = FindGameSave(device, 0);
    ASSERT_NE(entry, nullptr);
    // The entry was listed while the file was whole. Cutting it to 50 bytes now means the read
    // cannot rely on the listing and has to notice the missing bytes itself.
    std::filesystem::resize_file(c.folder.File("CTSG0001.SAV"), 50);
    std::vector<std::uint8_t> buffer(kSaveBufferSize);
    std::uint32_t length = 0;
    EXPECT_FALSE(ReadGameSave(device, entry, buffer.data(), kSaveBufferSize, length));
}

// The option counts from 0 and only over entries with kGameSaveValue. File 2 carries the value 7
// and is skipped, so "1" means SECOND with 500 bytes, and "3" is past the last game.
TEST_F(SaveSlots, LoadGameOptionReadsTheNthGameOfTheGameAlone) {
    Write({1, "FIRST", kGameSaveValue, CountingData(300, 10)});
    Write({2, "OTHER PROGRAM", 7, CountingData(30, 90)});
    Write({3, "SECOND", kGameSaveValue, CountingData(500, 20)});
    Write({4, "THIRD", kGameSaveValue, CountingData(700, 30)});

    struct Case {
        const char* loadgame; // null: no option
        bool loaded;
        std::size_t dataSize;
        std::uint8_t seed;
    };
    // Values that are not numbers would read as 0: they load nothing.
    const Case cases[] = {
        {"1", true, 500, 20}, {"0", true, 300, 10},   {"+1", true, 500, 20}, {"3", false, 0, 0},
        {"-1", false, 0, 0},  {nullptr, false, 0, 0}, {"x", false, 0, 0},    {"", false, 0, 0},
        {"1x", false, 0, 0},  {"0x1", false, 0, 0},   {"-", false, 0, 0},    {"1.5", false, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.loadgame ? k.loadgame : "no option");
        FreeSaveBuffer();
        g_GameLoaded = 0;
        COptionStore options;
        // The switch is stored with the value 0, so the check below looks at whether GetSwitch
        // still finds it, not at its value.
        options.AddSwitch("frontend", 0, 0);
        if (k.loadgame) options.AddValue("loadgame", k.loadgame, 0);
        LoadGameFromOption(options);
        std::int32_t frontend = 1;
        EXPECT_EQ(options.GetSwitch("frontend", frontend), k.loaded ? 0 : 1)
            << "the switch goes only with a loaded game";
        EXPECT_EQ(g_GameLoaded, k.loaded ? 1 : 0);
        if (!k.loaded) {
            EXPECT_EQ(SaveBufferSize(), 0u);
            continue;
        }
        // The buffer has its full size whatever the game's length, which is kept separately. The
        // ASSERT also protects the copy made by Buffer below.
        ASSERT_EQ(SaveBufferSize(), kSaveBufferSize);
        EXPECT_EQ(SavedGameLength(), kSaveHeaderSize + k.dataSize - 78);
        EXPECT_EQ(Buffer(k.dataSize), CountingData(k.dataSize, k.seed));
    }
    // The debug text is never cleared between rounds, so this looks for a part of it. FIRST and
    // SECOND are numbered 0 and 1 with the other program's file left out.
    EXPECT_NE(streams.debug.Text().find("0:: Filename=FIRST\n1:: Filename=SECOND\n"),
              std::string::npos)
        << streams.debug.Text();
    // "3" and "-1" are not in this list: they are numbers, just without a matching game.
    for (const char* bad : {"x", "1x", "0x1", "-", "1.5"}) {
        const std::string line =
            std::string("loadgame: \"") + bad + "\" is not a number; no game is loaded\n";
        EXPECT_NE(streams.debug.Text().find(line), std::string::npos) << line;
    }
}

TEST_F(SaveSlots, LoadGameOptionForAGameThatCannotBeReadLeavesNoBuffer) {
    // The header claims 5000 bytes but only 100 follow. Index 0 does find the game, so it is the
    // read that fails, and afterwards there must be neither a buffer nor a loaded mark.
    Write({1, "BROKEN", kGameSaveValue, CountingData(100, 1), 5000});
    COptionStore options;
    options.AddValue("loadgame", "0", 0);
    LoadGameFromOption(options);
    EXPECT_EQ(SaveBufferSize(), 0u);
    EXPECT_EQ(g_GameLoaded, 0);
}

} // namespace
