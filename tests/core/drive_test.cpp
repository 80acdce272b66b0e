// Drive objects: types, space, the current folder, and changing and making folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/drive.h"
#include "support/file_test_support.h"
#include "plat/crt.h"

namespace {

namespace fs = std::filesystem;

// B is left unmapped on purpose and must read as no drive. H gets 99, which is not among the
// platform types used here, and must fall into the "other" group instead of failing.
TEST(Drive, TypesOfEveryKindOfDrive) {
    kalv::test::TempFolder a, c, d, f, g, h;
    plat::testing::TestDrives drives;
    drives.Map('A', a.Path(), plat::DRIVE_REMOVABLE);
    drives.Map('C', c.Path(), plat::DRIVE_FIXED);
    drives.Map('D', d.Path(), plat::DRIVE_CDROM, "KALVENOR", false);
    drives.Map('E', c.Path(), plat::DRIVE_RAMDISK);
    drives.Map('F', f.Path(), plat::DRIVE_REMOTE);
    // F and G have the same platform type; the final false is what makes G read-only, and the
    // drive object has to find that out by itself.
    drives.Map('G', g.Path(), plat::DRIVE_REMOTE, "", false);
    drives.Map('H', h.Path(), 99);
    struct Case {
        char letter;
        std::uint32_t type;
    } cases[] = {
        {'A', DriveType::kRemovable},       {'B', DriveType::kNone},
        {'C', DriveType::kFixed},           {'D', DriveType::kCdRom},
        {'E', DriveType::kRamDisk},         {'F', DriveType::kNetworkWritable},
        {'G', DriveType::kNetworkReadOnly}, {'H', DriveType::kOther},
    };
    CDrive drive;
    for (const auto& k : cases) {
        // Drive numbers count from A as 0, so 'D' becomes 3, the number used for the root path and
        // the label below.
        EXPECT_EQ(drive.DriveType(static_cast<std::uint32_t>(k.letter - 'A')), k.type) << k.letter;
    }
    EXPECT_TRUE(fs::is_empty(f.Path())) << "the write test leaves nothing behind";
    EXPECT_STREQ(drive.RootPath(3), "D:\\");
    // GetVolumeLabel takes no drive number, so the drive has to be selected first.
    drive.Select(3);
    char label[16];
    EXPECT_TRUE(drive.GetVolumeLabel(label, sizeof label));
    EXPECT_STREQ(label, "KALVENOR");
}

// Sizes are answered in 32 bits. 4 GB is 2^32, one more than fits, and must read as 0xFFFFFFFF
// where wrapping would give 0; 4 GB less 4096 still fits as 0xFFFFF000.
TEST(Drive, SpaceSaturatesInsteadOfWrapping) {
    kalv::test::TestDriveC c;
    struct Case {
        std::uint64_t freeBytes, totalBytes;
        std::uint32_t free, total;
    } cases[] = {
        {409600, 4096000, 409600, 4096000},
        {5ull << 30, 10ull << 30, 0xFFFFFFFF, 0xFFFFFFFF}, // 5 and 10 GB
        {(4ull << 30) - 4096, 4ull << 30, 0xFFFFF000, 0xFFFFFFFF},
    };
    CDrive drive;
    for (const auto& k : cases) {
        c.drives.SetSpace('C', k.freeBytes, k.totalBytes);
        // Select answers the total size of the drive it selects. Free then speaks of that drive,
        // while FreeBytes names its drive, and both must saturate alike.
        EXPECT_EQ(drive.Select(2), k.total);
        EXPECT_EQ(drive.Free(), k.free);
        EXPECT_EQ(drive.FreeBytes(2), k.free);
    }
}

TEST(Drive, MakePathMakesEveryFolderAndLeavesTheCurrentDriveAlone) {
    kalv::test::LibraryStreams streams;
    kalv::test::TestDriveC c;
    kalv::test::TempFolder e;
    c.drives.Map('E', e.Path());
    CDrive drive;
    drive.Select(2);
    const int before = plat::_getdrive();
    EXPECT_EQ(drive.MakePath("C:\\Games\\Kalv"), 1);
    EXPECT_TRUE(fs::is_directory(c.folder.Path() + "/Games/Kalv"));
    // MakePath also enters the folder it made, which is why the relative SAVES below lands under
    // Games\Kalv.
    EXPECT_STREQ(drive.GetCurrentDirectory(), "C:\\Games\\Kalv");
    EXPECT_EQ(plat::_getdrive(), before);
    EXPECT_EQ(drive.GetCurrentDrive(), before);

    // Existing folders are fine; a relative path goes below the drive's current folder.
    EXPECT_EQ(drive.MakePath("SAVES"), 1);
    EXPECT_TRUE(fs::is_directory(c.folder.Path() + "/Games/Kalv/SAVES"));
    // Differs from the existing folders only in case, so it must find them and succeed.
    EXPECT_EQ(drive.MakePath("C:\\GAMES\\KALV"), 1);

    // A path on another drive is made on that drive.
    EXPECT_EQ(drive.MakePath("E:\\INSTALL\\DATA"), 1);
    EXPECT_TRUE(fs::is_directory(e.Path() + "/INSTALL/DATA"));
    EXPECT_FALSE(fs::exists(c.folder.Path() + "/INSTALL"));
    // The object has moved to the drive of the last path, E being 4 counted from A as 0, although
    // the process's own drive stays put.
    EXPECT_EQ(drive.Number(), 4u);

    c.folder.Write("FILE", "x");
    EXPECT_EQ(drive.MakePath("C:\\FILE\\SUB"), 0) << "a file is in the way";
    EXPECT_EQ(drive.MakePath("Q:\\X"), 0) << "no such drive";
    EXPECT_EQ(plat::_getdrive(), before);
}

TEST(Drive, ChangeDirectoryKeepsTheChangeOnItsDrive) {
    kalv::test::LibraryStreams streams;
    kalv::test::TestDriveC c;
    fs::create_directories(c.folder.Path() + "/DATA");
    CDrive drive;
    drive.Select(2);
    EXPECT_EQ(drive.ChangeDirectory("C:\\DATA"), 1);
    EXPECT_STREQ(drive.GetCurrentDirectory(), "C:\\DATA");
    EXPECT_EQ(plat::_getdrive(), 0) << "the process is where it was";
    // A failed change must leave the folder of the last successful one in place.
    EXPECT_EQ(drive.ChangeDirectory("C:\\MISSING"), 0);
    EXPECT_STREQ(drive.GetCurrentDirectory(), "C:\\DATA");
    EXPECT_EQ(drive.ChangeDirectory("Q:\\X"), 0);
    // Each attempt is logged before it is tried. The two failures stop at different steps: the
    // missing folder at _chdir, the missing drive already at _fullpath.
    EXPECT_EQ(streams.debug.Text(), "Changing to directory C:\\DATA\n"
                                    "Changing to directory C:\\MISSING\n"
                                    "Failed on _chdir( C:\\MISSING )\n"
                                    "Changing to directory Q:\\X\n"
                                    "Failed on _fullpath\n");
}

} // namespace
