// The saved-game device: the header as stored, scanning the folder, the numbers of new saves
// and their limit, write, read, overwrite and delete round trips, damaged files, space and
// write failures, the name search, the directory listing and the manager's drive codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/saved_games.h"
#include "support/file_test_support.h"
#include "plat/crt.h"
#include "plat/drives.h"
#include "plat/testing/files.h"

namespace {

// Tests the saved-game device against real files in a temporary folder mapped as drive C. Le32,
// Text32 and SaveFile build a save byte by byte without the device, so its reading and writing are
// checked against an independent layout. Put drops such files into the folder directly, and the
// device learns of them at its next Mount or Scan, which is also how the tests play changes made
// behind its back. Mount comes before any search or write, and successful writes rescan the
// folder, so entry pointers have to be fetched again after them. Faults, free space and drive
// types are set through the platform's test hooks.
std::string Le32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

// The field is exactly 32 bytes: longer text is cut, shorter text is filled with zeros. Text of 32
// characters or more therefore has no terminator on disk.
std::string Text32(const std::string& text) {
    std::string field = text.substr(0, 32);
    field.resize(32, '\0');
    return field;
}

// A save file's bytes as they lie on disk.
struct SaveFile {
    std::string name = "Saved";
    std::string comment = "Kalvenor (Corbel Tinworks Ltd)";
    std::uint32_t value = 2;
    // Twenty bytes, so a default save is 80 + 20 = 100 bytes long, the size the scan test expects.
    std::string data = "0123456789abcdefghij";
    std::uint32_t version = 1;
    std::uint32_t headerSize = 80;
    std::int64_t dataLength = -1; // -1: the data's own length

    // The order is the disk layout: version, value, comment, name, header size, data length, then
    // the data. The header takes 4 + 4 + 32 + 32 + 4 + 4 = 80 bytes, the default of headerSize.
    std::string Bytes() const {
        const auto length = dataLength < 0 ? static_cast<std::uint32_t>(data.size())
                                           : static_cast<std::uint32_t>(dataLength);
        return Le32(version) + Le32(value) + Text32(comment) + Text32(name) + Le32(headerSize) +
               Le32(length) + data;
    }
};

std::string FileName(int number) {
    char name[16];
    // Four digits are a minimum and not a limit: 10000 would give CTSG10000.SAV, which still fits
    // the 16 characters with its terminator.
    std::snprintf(name, sizeof name, "CTSG%04d.SAV", number);
    return name;
}

// Gives every test a fresh file system, folder and device. The device is not mounted here, because
// the tests first put files in place or set the drive's space.
class SavedGames : public ::testing::Test {
protected:
    void SetUp() override {
        fileSystem = std::make_unique<CFileSystem>();
        g_pFileSystem = fileSystem.get();
        // Drives are numbered from 1 for A, so 3 makes C current, and the device mounts the
        // current drive.
        ASSERT_EQ(plat::_chdrive(3), 0);
    }
    void TearDown() override {
        plat::_chdrive(0);
        // The global pointer is cleared before the object is destroyed, so it does not point at a
        // dead file system in between.
        g_pFileSystem = nullptr;
        fileSystem.reset();
    }

    void Put(int number, const SaveFile& file) { c.folder.Write(FileName(number), file.Bytes()); }
    // FindNext carries on the search that FindFirst began, with the same pattern. The names are
    // copied, since entries do not outlast a rescan.
    std::vector<std::string> Names(const char* pattern) {
        std::vector<std::string> names;
        for (CBackupEntry* e = device.FindFirst(pattern); e != nullptr; e = device.FindNext())
            names.push_back(e->saveName);
        return names;
    }

    // The names in the drive's folder, sorted.
    std::vector<std::string> FilesInFolder() const {
        std::vector<std::string> names;
        for (const auto& file : std::filesystem::directory_iterator(c.folder.Path()))
            names.push_back(file.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted before they are compared
        // with a list.
        std::sort(names.begin(), names.end());
        return names;
    }

    kalv::test::LibraryStreams streams;
    kalv::test::TestDriveC c;
    std::unique_ptr<CFileSystem> fileSystem;
    CDiskBackupDevice device;
};

TEST_F(SavedGames, ScanListsTheSaveFilesWithTheirHeaders) {
    // Free space comes first, then the total. The listing's used bytes are their difference:
    // 409600 - 40960 = 368640.
    c.drives.SetSpace('C', 40960, 409600);
    SaveFile first;
    first.name = "(  5: 7: 9) Dock";
    Put(1, first);
    SaveFile full;
    full.name = std::string(40, 'N'); // cut to 32 characters on disk
    full.comment = std::string(32, 'C');
    full.value = 9;
    full.data = "";
    Put(7, full);
    // Each name misses the CTSG0000.SAV form in one way: three digits, another name, another
    // extension, a character in front. Their contents would fail as a header, so taking one for a
    // save would also spoil the Mount result.
    for (const char* other : {"CTSG001.SAV", "NOTE.SAV", "CTSG0003.TXT", "XCTSG0004.SAV"})
        c.folder.Write(other, "not a save");

    ASSERT_EQ(device.Mount(), BackupResult::kOk);
    ASSERT_EQ(device.EntryCount(), 2);
    // The number comes from the file names and not from the count, which is 2 here.
    EXPECT_EQ(device.HighestNumber(), 7u);
    const CBackupEntry* e = device.FindFirst("*");
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->fileName, "CTSG0001.SAV");
    EXPECT_STREQ(e->saveName, "(  5: 7: 9) Dock");
    EXPECT_STREQ(e->comment, "Kalvenor (Corbel Tinworks Ltd)");
    EXPECT_EQ(e->value, 2u);
    EXPECT_EQ(e->version, 1u);
    EXPECT_EQ(e->fileSize, 100u);
    EXPECT_EQ(e->fileSizeAgain, 100u);
    EXPECT_EQ(e->access, 0);
    e = device.FindNext();
    ASSERT_NE(e, nullptr);
    // The 32 characters on disk fill the field without a terminator, so the entry has to add its
    // own. The comparison would run on into other bytes if it did not.
    EXPECT_EQ(std::string(e->saveName), std::string(32, 'N')) << "terminated after 32";
    EXPECT_EQ(std::string(e->comment), std::string(32, 'C'));
    EXPECT_EQ(e->value, 9u);
    EXPECT_EQ(device.FindNext(), nullptr);

    const BackupDriveRecord* drive = device.Drive();
    ASSERT_NE(drive, nullptr);
    EXPECT_STREQ(drive->folder, "C:\\");
    EXPECT_EQ(drive->flags, BackupDriveRecord::kFixedDrive);
    device.PrintDirectory();
    EXPECT_EQ(streams.stream.Text(), "Directory of Backup device <C:\\>\n\n"
                                     "(  5: 7: 9) Dock  100 (100) \n" +
                                         std::string(32, 'N') +
                                         "  80 (80) \n"
                                         "\n    2 file(s) 368640 bytes used\n"
                                         "      40960 bytes free\n\n");
}

TEST_F(SavedGames, AWrittenSaveHasTheHeaderAsStored) {
    ASSERT_EQ(device.Mount(), BackupResult::kOk);
    const std::string name(40, 'n');
    ASSERT_EQ(device.WriteNewSave(name.c_str(), "DATA!", 5, "a comment", 0x01020304),
              BackupResult::kOk);
    // The lengths are passed explicitly because the literals contain zero bytes, which would
    // otherwise end them early. The value 0x01020304 is stored low byte first as 4 3 2 1, and 0x50
    // is the header size of 80. The 40-character name keeps its first 32.
    const std::string expected = std::string("\1\0\0\0\4\3\2\1", 8) + Text32("a comment") +
                                 std::string(32, 'n') + std::string("\x50\0\0\0\5\0\0\0", 8) +
                                 "DATA!";
    EXPECT_EQ(c.folder.Read("CTSG0001.SAV"), expected);
    EXPECT_EQ(device.EntryCount(), 1) << "rescanned";
}

TEST_F(SavedGames, NewSavesTakeTheFirstFreeNumberAfterTheHighest) {
    Put(1, {});
    Put(7, {});
    ASSERT_EQ(device.Mount(), BackupResult::kOk);
    // The gap from 2 to 6 is not filled: the search starts one past the highest number of the last
    // scan.
    EXPECT_EQ(device.WriteNewSave("eight", "x", 1, "", 2), BackupResult::kOk);
    EXPECT_TRUE(c.folder.Exists("CTSG0008.SAV"));
    // The device still believes 8 is the highest, so it tries 9, finds the file there and moves on
    // to 10.
    Put(9, {}); // written since the last scan
    EXPECT_EQ(device.WriteNewSave("ten", "x", 1, "", 2), BackupResult::kOk);
    EXPECT_TRUE(c.folder.Exists("CTSG0010.SAV"));
    EXPECT_EQ(device.EntryCount(), 5);
    EXPECT_EQ(device.HighestNumber(), 10u);
}

TEST_F(SavedGames, ANewSaveTriesTwentyNamesAndNeverAFifthDigit) {
    Put(1, {});
    ASSERT_EQ(device.Mount(), BackupResult::kOk);
    // The scan saw only 1, so the numbers tried are 2 to 21, and all twenty are now taken. Number
    // 22 is free, but the save gives up before reaching it.
    for (int n = 2; n <= 21; ++n)
        Put(n, {});
    EXPECT_EQ(device.WriteNewSave("late", "x", 1, "", 2), BackupResult::kWriteFailed);
    EXPECT_FALSE(c.folder.Exists(FileName(22)));
    EXPECT_EQ(device.EntryCount(), 21) << "rescanned after giving up";
    EXPECT_EQ(device.MaxSaves(), 20u);

    // The highest number becomes 9998, so one name is left. After 9999 the next would need a fifth
    // digit and is refused, although many lower numbers are free.
    Put(9998, {});
    ASSERT_EQ(device.Scan(), BackupResult::kOk);
    EXPECT_EQ(device.WriteNewSave("last", "x", 1, "", 2), BackupResult::kOk);
    EXPECT_TRUE(c.folder.Exists("CTSG9999.SAV"));
    EXPECT_EQ(device.WriteNewSave("lost", "x", 1, "", 2), BackupResult::kWriteFailed);
    EXPECT_FALSE(c.folder.Exists("CTSG10000.SAV"));
}

TEST_F(SavedGames, SaveLoadAndSaveAgainGiveTheSameBytes) {
    ASSERT_EQ(device.Mount(), BackupResult::kOk);
    EXPECT_EQ(device.FindFirst("*"), nullptr) << "an empty folder";
    // Multiples of 13 cut to a byte cover zeros and values above 127, so text handling anywhere on
    // the way would show.
    std::string game(300, '\0');
    for (std::size_t i = 0; i < game.size(); ++i)
        game[i] = static_cast<char>(i * 13);
    ASSERT_EQ(device.WriteNewSave("Bridge", game.data(), 300, "comment", 2), BackupResult::kOk);
    const std::string stored = c.folder.Read("CTSG0001.SAV");

    char loaded[512];
    // The fill makes a write past the 300 bytes visible at loaded[300], as the stored byte there
    // could not be told from a stray one otherwise.
    std::memset(loaded, 0x55, sizeof loaded);
    CBackupEntry* entry = device.FindFirst("*");
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(device.ReadSave(entry, loaded, kWholeSave, sizeof loaded), BackupResult::kOk);
    EXPECT_EQ(std::string(loaded, 300), game);
    EXPECT_EQ(loaded[300], 0x55) << "exactly the header's data length";

    // Writing back what was just read, with the same name, comment and value, has to give the same
    // file byte for byte, header included.
    ASSERT_EQ(device.OverwriteSave(entry, "Bridge", loaded, 300, "comment", 2), BackupResult::kOk);
    EXPECT_EQ(c.folder.Read("CTSG0001.SAV"), stored);

    entry = device.FindFirst("*"); // the rescan made the entries anew
    // The new data is shorter than the old, so the size of 80 + 3 = 83 checked below shows that no
    // tail of the 300 bytes is left.
    ASSERT_EQ(device.OverwriteSave(entry, "Shorter", "abc", 3, "", 5), BackupResult::kOk);
    entry = device.FindFirst("*");
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->saveName, "Shorter");
    EXPECT_EQ(entry->value, 5u);
    EXPECT_EQ(entry->fileSize, 83u);
    EXPECT_EQ(device.EntryCount(), 1);
    char part[2];
    // A length below the stored one is a plain partial read and succeeds, unlike asking for more
    // than is stored.
    EXPECT_EQ(device.ReadSave(entry, part, 2, sizeof part), BackupResult::kOk);
    EXPECT_EQ(std::string(part, 2), "ab");

    // The checks after this use the same entry once its file is gone: reading fails at the open
    // and deleting again fails too. They rely on the delete leaving the entry itself in place.
    EXPECT_EQ(device.DeleteSave(entry), BackupResult::kOk);
    EXPECT_FALSE(c.folder.Exists("CTSG0001.SAV"));
    EXPECT_EQ(device.ReadSave(entry, part, 2, sizeof part), BackupResult::kOpenFailed);
    EXPECT_EQ(device.DeleteSave(entry), BackupResult::kDeleteFailed);
}

TEST_F(SavedGames, AShortFileStopsTheScanWithTheEntriesFoundSoFar) {
    Put(1, {});
    // Fifty bytes are less than the 80 of a header. The scan ends there, so the sound save number
    // 3 is not listed either, and nothing goes to the error stream.
    c.folder.Write(FileName(2), SaveFile{}.Bytes().substr(0, 50));
    Put(3, {});
    EXPECT_EQ(device.Mount(), BackupResult::kShortHeader);
    EXPECT_EQ(device.EntryCount(), 1);
    EXPECT_EQ(streams.error.Text(), "");
}

TEST_F(SavedGames, DamagedFilesAreRefusedBeforeAnythingIsRead) {
    struct Case {
        const char* what;
        SaveFile file;
        std::uint32_t length, bufferSize, code;
        const char* complaint;
        std::size_t delivered;
    };
    // Each of these has one wrong field, and the scan accepts them all: Mount succeeds in the loop
    // below. The header is checked against the file only when the save is read.
    SaveFile wrongVersion, smallHeader, headerPastEnd, lengthPastEnd, highBits;
    wrongVersion.version = 2;
    smallHeader.headerSize = 40;
    headerPastEnd.headerSize = 500;
    // The case reads into 2000 bytes, so the 1000 claimed would fit and the refusal comes from the
    // file's length, not from the buffer.
    lengthPastEnd.dataLength = 1000;
    // The low 16 bits of 0x10050 are 0x50, or 80, so the data is found in its usual place.
    highBits.headerSize = 0x10050; // only the low 16 bits place the data
    const char* damaged = "Saved game CTSG0001.SAV has a damaged header\n";
    const Case cases[] = {
        {"sound", {}, kWholeSave, 64, BackupResult::kOk, "", 20},
        {"high bits of the header size", highBits, kWholeSave, 64, BackupResult::kOk, "", 20},
        {"version", wrongVersion, kWholeSave, 64, BackupResult::kShortHeader, damaged, 0},
        {"header size below 80", smallHeader, kWholeSave, 64, BackupResult::kShortHeader, damaged,
         0},
        {"header size past the end", headerPastEnd, kWholeSave, 64, BackupResult::kShortHeader,
         damaged, 0},
        {"data length past the end", lengthPastEnd, kWholeSave, 2000, BackupResult::kShortData,
         "Saved game CTSG0001.SAV is shorter than the data length in its header\n", 0},
        {"more than the buffer",
         {},
         kWholeSave,
         10,
         BackupResult::kShortData,
         "Saved game CTSG0001.SAV: 20 bytes do not fit a buffer of 10\n",
         0},
        {"more asked than stored", {}, 30, 64, BackupResult::kShortData, "", 20},
    };
    for (const auto& k : cases) {
        Put(1, k.file);
        ASSERT_EQ(device.Mount(), BackupResult::kOk) << k.what;
        // Cleared after the mount, so the text compared below comes from ReadSave alone.
        streams.error.Clear();
        char buffer[2048];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(device.ReadSave(device.FindFirst("*"), buffer, k.length, k.bufferSize), k.code)
            << k.what;
        EXPECT_EQ(streams.error.Text(), k.complaint) << k.what;
        EXPECT_EQ(std::string(buffer, k.delivered), k.file.data.substr(0, k.delivered)) << k.what;
        // The byte after the delivered part must still be the fill. For the refused cases that is
        // the first byte, so nothing was copied before the check failed. Asking for 30 of 20 bytes
        // is different: it reports short data but delivers the 20.
        EXPECT_EQ(buffer[k.delivered], '#') << k.what;
    }
}

TEST_F(SavedGames, WritesThatCannotCompleteLeaveNoFileBehind) {
    // With 4096 bytes free, 4096 - 79 bytes of data plus the 80 of the header make 4097, one too
    // many, while 4096 - 80 fits exactly.
    c.drives.SetSpace('C', 4096, 8192);
    ASSERT_EQ(device.Mount(), BackupResult::kOk);
    std::string game(4096, 'g');
    EXPECT_EQ(device.WriteNewSave("big", game.data(), 4096 - 79, "", 2), BackupResult::kNoSpace);
    EXPECT_FALSE(c.folder.Exists("CTSG0001.SAV")) << "refused without touching the disk";
    EXPECT_EQ(device.WriteNewSave("fits", game.data(), 4096 - 80, "", 2), BackupResult::kOk);
    EXPECT_EQ(device.OverwriteSave(device.FindFirst("*"), "big", game.data(), 4096 - 79, "", 2),
              BackupResult::kNoSpace);
    // From here on the failures are kWriteFailed and not kNoSpace, so the space check lets the
    // writes through to the faults set up below.
    c.drives.SetSpace('C', 0, 0);
    ASSERT_EQ(device.Mount(), BackupResult::kOk);

    // A header or a body cut short: the new file goes.
    for (unsigned nth : {1u, 2u}) {
        plat::testing::FileFaults faults;
        faults.ShortWrite(nth, 10);
        EXPECT_EQ(device.WriteNewSave("cut", "0123456789ABCDEF", 16, "", 2),
                  BackupResult::kWriteFailed)
            << nth;
        EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"CTSG0001.SAV"}) << nth;
        EXPECT_EQ(device.EntryCount(), 1) << nth;
    }
    EXPECT_EQ(device.Scan(), BackupResult::kOk) << "nothing left to stop a scan";

    kalv::test::TempFolder readOnly;
    // The last argument makes the drive read-only. Mounting it still works, so the failure shows
    // only when a save is written.
    c.drives.Map('D', readOnly.Path(), plat::DRIVE_FIXED, "", false);
    ASSERT_EQ(plat::_chdrive(4), 0);
    ASSERT_EQ(device.Mount(), BackupResult::kOk);
    EXPECT_EQ(device.WriteNewSave("ro", "x", 1, "", 2), BackupResult::kWriteFailed);
    EXPECT_FALSE(readOnly.Exists("CTSG0001.SAV"));

    // Without a mounted drive both calls answer kNotWritable, the delete even for a null entry.
    device.Unmount();
    EXPECT_EQ(device.WriteNewSave("none", "x", 1, "", 2), BackupResult::kNotWritable);
    EXPECT_EQ(device.DeleteSave(nullptr), BackupResult::kNotWritable);
}

TEST_F(SavedGames, AnOverwriteThatFailsLeavesTheOldSaveAsItWas) {
    SaveFile old;
    old.name = "Dock";
    old.data = "the game before";
    Put(1, old);
    ASSERT_EQ(device.Mount(), BackupResult::kOk);
    const std::string before = c.folder.Read(FileName(1));
    const struct {
        const char* what;
        unsigned failedOpens, shortWrite;
        std::size_t bytes;
    } cases[] = {
        {"the open fails", 1, 0, 0},
        {"nothing of the header", 0, 1, 0},
        {"a cut header", 0, 1, 10},
        {"a cut body", 0, 2, 3},
    };
    for (const auto& k : cases) {
        {
            // The faults end with this inner scope. They have to be gone before the checks below,
            // which open and read files themselves.
            plat::testing::FileFaults faults;
            if (k.failedOpens) faults.FailOpens(k.failedOpens);
            if (k.shortWrite) faults.ShortWrite(k.shortWrite, k.bytes);
            EXPECT_EQ(device.OverwriteSave(device.FindFirst("*"), "Bridge", "0123456789ABCDEF", 16,
                                           "", 3),
                      BackupResult::kWriteFailed)
                << k.what;
        }
        EXPECT_EQ(c.folder.Read(FileName(1)), before) << k.what;
        // The exact list also catches any second file left beside the save by the failed attempt.
        EXPECT_EQ(FilesInFolder(), std::vector<std::string>{FileName(1)}) << k.what;
        ASSERT_EQ(device.EntryCount(), 1) << k.what;
        EXPECT_STREQ(device.FindFirst("*")->saveName, "Dock") << k.what;
    }
    // The same device then completes an overwrite, so the failures left it usable.
    ASSERT_EQ(device.OverwriteSave(device.FindFirst("*"), "Bridge", "0123", 4, "", 3),
              BackupResult::kOk);
    EXPECT_EQ(FilesInFolder(), std::vector<std::string>{FileName(1)});
    EXPECT_STREQ(device.FindFirst("*")->saveName, "Bridge");
}

TEST_F(SavedGames, TheFreeSpaceIsReadAgainBeforeEachWrite) {
    c.drives.SetSpace('C', 1 << 20, 1 << 22);
    Put(1, {});
    ASSERT_EQ(device.Mount(), BackupResult::kOk);
    const std::string before = c.folder.Read(FileName(1));
    const std::string game(4096, 'g');

    c.drives.SetSpace('C', 4096, 1 << 22); // the disk filled since the mount
    EXPECT_EQ(device.WriteNewSave("new", game.data(), 4096 - 79, "", 2), BackupResult::kNoSpace);
    // The 100 bytes of the old save are not counted as room: 4096 + 100 would hold the 4097
    // needed, yet the overwrite is refused.
    EXPECT_EQ(device.OverwriteSave(device.FindFirst("*"), "over", game.data(), 4096 - 79, "", 2),
              BackupResult::kNoSpace);
    EXPECT_EQ(FilesInFolder(), std::vector<std::string>{FileName(1)}) << "nothing was written";
    EXPECT_EQ(c.folder.Read(FileName(1)), before);
    EXPECT_EQ(device.Drive()->freeBytes, 4096u) << "the directory shows the space as read";

    c.drives.SetSpace('C', 8192, 1 << 22); // and space was freed again
    // The same 4097 bytes now fit into 8192 without a new mount, so the figure from the last
    // refusal is not kept either.
    EXPECT_EQ(device.OverwriteSave(device.FindFirst("*"), "over", game.data(), 4096 - 79, "", 2),
              BackupResult::kOk);
    EXPECT_EQ(c.folder.Read(FileName(1)).size(), 4096u + 1);

    // With the drive unmapped the query itself fails. The write then stops with its own code and
    // does not fall back on the last known figure.
    plat::UnmapDrive('C');
    EXPECT_EQ(device.WriteNewSave("gone", "x", 1, "", 2), BackupResult::kFreeSpaceFailed)
        << "a drive that cannot tell its space";
}

TEST_F(SavedGames, SaveNamesAreSearchedByPattern) {
    const char* names[] = {"Dock", "Bridge", "dock two", "Deck", "Dockyard"};
    int number = 1;
    for (const char* name : names) {
        SaveFile file;
        file.name = name;
        // Numbers follow the order of the list, so the expected results below are in file order.
        Put(number++, file);
    }
    ASSERT_EQ(device.Mount(), BackupResult::kOk);
    using List = std::vector<std::string>;
    // Matching ignores case, and "?" stands for one character. "*" skips to the first place where
    // the next pattern character fits and does not try a later one: "d*k" stops at the k of
    // "Dockyard", the pattern is used up while "yard" remains, and the name is refused. "*e" finds
    // "Bridge" because its first e is also its last character.
    const struct {
        const char* pattern;
        List found;
    } cases[] = {
        {"*", {"Dock", "Bridge", "dock two", "Deck", "Dockyard"}},
        {"DOCK", {"Dock"}},
        {"D?ck", {"Dock", "Deck"}},
        {"d*k", {"Dock", "Deck"}},           // no backtracking: "dock two" goes on past "k"
        {"Dock*", {"dock two", "Dockyard"}}, // the name's end ends the match before "*"
        {"*e", {"Bridge"}},
        {"Zed", {}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(Names(k.pattern), k.found) << k.pattern;
}

TEST_F(SavedGames, TheManagerMountsOnlyDrivesThatCanHoldSaves) {
    kalv::test::TempFolder other;
    c.drives.Map('A', other.Path(), plat::DRIVE_REMOVABLE);
    c.drives.Map('D', other.Path(), plat::DRIVE_CDROM, "", false);
    c.drives.Map('E', other.Path(), plat::DRIVE_RAMDISK);
    c.drives.Map('F', other.Path(), plat::DRIVE_REMOTE);
    // The drive numbers are those of the letters mapped above: 1 is A, 4 is D, 5 is E, 6 is F and
    // 3 is C. Only the fixed and the remote drive are accepted.
    const struct {
        int drive;
        std::uint32_t code;
        std::uint16_t flags;
    } cases[] = {
        {1, BackupResult::kUnsuitableDrive, 0},
        {4, BackupResult::kUnsuitableDrive, 0},
        {5, BackupResult::kUnsuitableDrive, 0},
        {6, BackupResult::kOk, 35},
        {3, BackupResult::kOk, 11},
    };
    for (const auto& k : cases) {
        ASSERT_EQ(plat::_chdrive(k.drive), 0);
        CBackupManager manager;
        EXPECT_EQ(manager.MountCurrentDrive(), k.code) << k.drive;
        // A device exists exactly when the mount succeeded. The check stops the test if not, since
        // the flags are read through that pointer.
        ASSERT_EQ(manager.Device() != nullptr, k.code == BackupResult::kOk) << k.drive;
        if (manager.Device()) {
            EXPECT_EQ(manager.Device()->Drive()->flags, k.flags) << k.drive;
        }
    }
    plat::_chdrive(0);
    EXPECT_EQ(CBackupManager().MountCurrentDrive(), BackupResult::kUnsuitableDrive)
        << "no current drive";

    ASSERT_EQ(plat::_chdrive(3), 0);
    // No mount is asked for here, yet a device is expected at once: the constructor mounts the
    // current drive, and so drive C is made current first.
    CBackupManager manager;
    ASSERT_NE(manager.Device(), nullptr);
    EXPECT_EQ(manager.Device()->EntryCount(), 0);
    Put(4, {});
    EXPECT_EQ(manager.Remount(), BackupResult::kOk);
    EXPECT_EQ(manager.Device()->EntryCount(), 1);
    // Five bytes cannot hold a header, so the scan inside the remount fails. The device alone
    // would keep the entries found so far, but the manager drops the whole device.
    c.folder.Write(FileName(5), "short");
    EXPECT_EQ(manager.Remount(), BackupResult::kShortHeader);
    EXPECT_EQ(manager.Device(), nullptr) << "a device that fails to mount is dropped";
    EXPECT_EQ(manager.Close(), 0u);

    // A drive gone from the table cannot tell its space.
    plat::UnmapDrive('C');
    // This uses the fixture's own device, which has not been mounted in this test, so the result
    // comes from the space query of a first mount.
    EXPECT_EQ(device.Mount(), BackupResult::kFreeSpaceFailed);
}

} // namespace
