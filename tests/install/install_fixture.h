// The installer's test drives: C: a fixed disk over a temporary folder with a set free space
// and a Windows folder, D: the CD labelled KALV14M over a fake CD folder, current as at a start
// from the CD; and the screen items the copy engine reads and writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "install/installer.h"
#include "plat/crt.h"
#include "plat/testing/files.h"
#include "support/file_test_support.h"

namespace kalv::test {

// The items the copy engine reads and writes: the source and destination fields of the
// options screen, the error lines, and the texts of the copying and completed screens.
inline void AddCopyEngineItems(CInstallScreen& screen, const char* source, const char* destination,
                               const char* errorText) {
    screen.AddItem(kInstEditField, 20, kScreenOptions, source);
    screen.AddItem(kInstEditField, 21, kScreenOptions, destination);
    for (int id = 30; id <= 33; ++id)
        screen.AddItem(kInstText, id, kScreenError, errorText);
    for (int id : {34, 35, 36, 39})
        screen.AddItem(kInstText, id, kScreenCopying, "");
    for (int id : {37, 44, 45})
        screen.AddItem(kInstText, id, kScreenCompleted, "");
}

class InstallFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(c.Path() + "/WINDOWS/SYSTEM");
        drives.Map('C', c.Path());
        drives.SetSpace('C', 64 * 1024 * 1024, 512 * 1024 * 1024);
        drives.Map('D', cd.Path(), plat::DRIVE_CDROM, "KALV14M", false);
        AddCopyEngineItems(screen, "D:\\", "C:\\GAMES\\KALVENOR", "ERROR STRING");
        ASSERT_EQ(plat::_chdir("D:\\"), 0) << "the CD is the current drive, as at a start from it";
    }

    // The four lines of the error screen, joined by "|".
    std::string ErrorLines() {
        std::string lines;
        for (int id = 30; id <= 33; ++id) {
            if (id > 30) lines += "|";
            lines += screen.FindItem(id, kInstText, kScreenError)->text;
        }
        return lines;
    }
    std::string Text(int id, std::uint8_t onScreen) {
        return screen.FindItem(id, kInstText, onScreen)->text;
    }
    std::string Field(int id) { return screen.FindItem(id, kInstEditField, kScreenOptions)->text; }
    void SetField(int id, const char* text) {
        std::snprintf(screen.FindItem(id, kInstEditField, kScreenOptions)->text,
                      CInstItem::kTextSize, "%s", text);
    }
    void WriteCd(const std::string& name, std::size_t size) {
        std::filesystem::create_directories(std::filesystem::path(cd.File(name)).parent_path());
        std::string bytes(size, 0);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 31 + name.size() * 7 + i / 253) & 0xFF);
        cd.Write(name, bytes);
    }

    kalv::test::TempFolder c, cd;
    plat::testing::TestDrives drives;
    kalv::test::LibraryStreams streams;
    CInstallScreen screen;
    CInstaller installer{screen};
};

} // namespace kalv::test
