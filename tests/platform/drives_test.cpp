// The drive table.
#include <gtest/gtest.h>

#include "plat/drives.h"

namespace {

// Maps two drives, queries them through paths in either letter case, then unmaps them, since the
// table is shared by the whole process.
TEST(DriveTable, TypesLabelsAndLetters) {
    plat::MapDrive({'d', "/tmp/cd", plat::DRIVE_CDROM, "KALVENOR", 0, 650u << 20});
    plat::MapDrive({'C', "/tmp/c", plat::DRIVE_FIXED, "SYSTEM", 0, 0});
    // Bit 0 stands for A, so C and D are bits 2 and 3, 0xC together. The mask ignores other mapped
    // drives.
    EXPECT_EQ(plat::GetLogicalDrives() & 0xC, 0xCu);
    EXPECT_EQ(plat::GetDriveTypeA("D:\\"), plat::DRIVE_CDROM);
    EXPECT_EQ(plat::GetDriveTypeA("c:"), plat::DRIVE_FIXED);
    EXPECT_EQ(plat::GetDriveTypeA("Q:\\"), plat::DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(plat::GetDriveTypeA("nonsense"), plat::DRIVE_NO_ROOT_DIR);
    // Room for four characters and the terminator.
    char label[5];
    ASSERT_TRUE(plat::GetVolumeInformationA("d:\\", label, sizeof label, nullptr, nullptr, nullptr,
                                            nullptr, 0));
    EXPECT_STREQ(label, "KALV") << "the label is cut to the buffer";
    EXPECT_FALSE(plat::GetVolumeInformationA("Q:\\", label, sizeof label, nullptr, nullptr, nullptr,
                                             nullptr, 0));
    plat::UnmapDrive('d');
    plat::UnmapDrive('c');
    EXPECT_EQ(plat::GetDriveTypeA("D:\\"), plat::DRIVE_NO_ROOT_DIR);
}

} // namespace
