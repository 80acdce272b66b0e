// The demo CD installs with the copy engine: its copy list names what it carries, and each
// install type takes the files the registry then points the game at.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "core/file_system.h"
#include "core/registry.h"
#include "install_fixture.h"
#include "plat/kernel.h"
#include "plat/testing/registry.h"
#include "support/library_heap.h"
#include "testkit/demo/demo_data.h"

namespace {

namespace fs = std::filesystem;

// The files below a host folder, by their path relative to it.
std::set<std::string> FilesBelow(const std::string& folder) {
    // Paths come back with forward slashes and without the folder they were found under, so the
    // sets taken from the CD and from C: can be compared name by name. A folder that does not
    // exist gives an empty set, not a failure.
    std::set<std::string> files;
    std::error_code error;
    if (!fs::is_directory(folder, error)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file(error))
            files.insert(fs::relative(entry.path(), folder, error).generic_string());
    return files;
}

class DemoInstall : public kalv::test::InstallFixture {
protected:
    void SetUp() override {
        // The base maps C: and D: and makes the CD current, so it runs before the demo data and
        // the drive types below.
        InstallFixture::SetUp();
        // The demo set becomes the CD, with small stand-ins for the programs: the copy only
        // moves their bytes.
        programs.Write("game", "the game");
        programs.Write("remover", "the uninstaller");
        kalv::testkit::DemoPrograms demoPrograms;
        demoPrograms.game = programs.File("game");
        demoPrograms.remover = programs.File("remover");
        kalv::testkit::BuildDemoData(cd.Path(), demoPrograms);
        // 4 GiB free of 8 GiB, in place of the base's 64 MiB.
        drives.SetSpace('C', 1ull << 32, 1ull << 33);
        CRegistry::SetProductName("Kalvenor");
        CRegistry::SetRootKey("SOFTWARE\\Aldermoor\\Corbel Tinworks\\");
        fileSystem = std::make_unique<CFileSystem>();
        g_pFileSystem = fileSystem.get();
        registry = std::make_unique<CWin32Registry>();
        g_pRegistry = registry.get();
        // Comes after the mapping, so that C: and D: are there to be read.
        installer.ReadDriveTypes();
    }
    void TearDown() override {
        // Each global is cleared before the object it points to goes, in the reverse of the order
        // in SetUp.
        g_pRegistry = nullptr;
        registry.reset();
        g_pFileSystem = nullptr;
        fileSystem.reset();
        CRegistry::SetProductName(nullptr);
    }

    // The order matters: dataFolder takes its path from data, and the registry and file system,
    // declared after heap, are destroyed before it.
    kalv::test::TempFolder programs, data;
    kalv::test::LibraryHeap heap{0x800000, 2048};
    plat::testing::DataFolder dataFolder{data.Path()};
    std::unique_ptr<CFileSystem> fileSystem;
    std::unique_ptr<CRegistry> registry;
};

TEST_F(DemoInstall, EachTypeTakesTheProgramsAndItsShareOfTheData) {
    const auto cdChildren = FilesBelow(cd.Path() + "/CTRS");
    ASSERT_FALSE(cdChildren.empty());
    for (std::uint8_t type : {kInstallMinimum, kInstallMedium, kInstallMaximum}) {
        SCOPED_TRACE(StartSectionName(type));
        // Files left by the previous type would otherwise be counted as this type's share.
        fs::remove_all(c.Path() + "/GAMES");
        installer.SetInstallType(type);
        // A zero from CopyStep ends the loop as well as a change of screen, so the assertion after
        // it tells a finished copy from a failed one.
        ASSERT_TRUE(installer.ConfirmOptions()) << ErrorLines();
        while (installer.CurrentScreen() == kScreenCopying && installer.CopyStep() != 0)
            plat::SwitchToThread();
        ASSERT_EQ(installer.CurrentScreen(), kScreenCompleted) << ErrorLines();

        EXPECT_EQ(c.Read("GAMES/KALVENOR/KALVENOR.EXE"), "the game");
        EXPECT_EQ(c.Read("WINDOWS/KALV_REM.EXE"), "the uninstaller");
        EXPECT_EQ(c.Read("GAMES/KALVENOR/RAZIZIV.CTR"), cd.Read("RAZIZIV.CTR"));
        const auto installed = FilesBelow(c.Path() + "/GAMES/KALVENOR/CTRS");
        for (const auto& name : installed)
            EXPECT_TRUE(cdChildren.count(name)) << name;
        if (type == kInstallMinimum) {
            EXPECT_TRUE(installed.empty());
        }
        // Each installed name was found on the CD above, so a smaller, non-empty set is a true
        // part of the CD's.
        if (type == kInstallMedium) {
            EXPECT_FALSE(installed.empty());
            EXPECT_LT(installed.size(), cdChildren.size()) << "the films stay on the CD";
        }
        if (type == kInstallMaximum) {
            EXPECT_EQ(installed, cdChildren);
        }
    }
}

} // namespace
