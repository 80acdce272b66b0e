// Shell links: a shortcut made through the component calls and saved as a file, the saves
// that fail, the wide-character conversion and the shell's change notices.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "plat/files.h"
#include "plat/shell.h"
#include "plat/testing/files.h"
#include "plat/testing/shell.h"
#include "support/child_process.h"

namespace {

// The tests run with two temporary host folders mapped as drives, C as an ordinary drive and D as
// a CD-ROM, and with the component calls initialised by SetUp. SaveLink takes a shortcut through
// its whole life, from creating the object to releasing it, and hands back the first failure or
// the save's result. ReadShortcut then reads the file again by its drive path, so a test sees what
// was really written. The shell recorder makes saves fail on request and keeps the change notices
// for the last test.
class PlatformShell : public ::testing::Test {
protected:
    void SetUp() override {
        // A save does not make missing folders, so the links' folder has to exist before any test
        // saves there.
        std::filesystem::create_directories(c.Path() + "/WINDOWS/START MENU");
        drives.Map('C', c.Path());
        drives.Map('D', d.Path(), plat::DRIVE_CDROM, "KALV14M", false);
        ASSERT_EQ(plat::CoInitialize(nullptr), plat::S_OK);
    }
    void TearDown() override { plat::CoUninitialize(); }

    // Makes a link to target and saves it at path: the save's result.
    static plat::HRESULT SaveLink(const char* path, const char* target = "C:\\GAMES\\K.EXE") {
        void* object = nullptr;
        const plat::HRESULT made =
            plat::CoCreateInstance(plat::CLSID_ShellLink, nullptr, plat::CLSCTX_INPROC_SERVER,
                                   plat::IID_IShellLinkA, &object);
        // Returns before the object is used: this is the path taken when the component calls are
        // not initialised.
        if (plat::FAILED(made)) return made;
        auto* link = static_cast<plat::IShellLinkA*>(object);
        link->SetPath(target);
        link->SetWorkingDirectory("C:\\GAMES");
        link->SetDescription("Kalvenor V1.4.0.5");
        void* persist = nullptr;
        // The second interface belongs to the same object and holds a reference of its own, so the
        // object needs two releases: the first leaves 1, the last leaves 0.
        plat::HRESULT saved = link->QueryInterface(plat::IID_IPersistFile, &persist);
        if (plat::SUCCEEDED(saved)) {
            // Save takes a wide path. The length -1 converts up to and including the closing zero,
            // and a result of 0 would mean that the path did not fit.
            plat::WCHAR wide[plat::MAX_PATH];
            EXPECT_GT(plat::MultiByteToWideChar(plat::CP_ACP, 0, path, -1, wide, plat::MAX_PATH),
                      0);
            auto* file = static_cast<plat::IPersistFile*>(persist);
            saved = file->Save(wide, 1);
            EXPECT_EQ(file->Release(), 1u);
        }
        EXPECT_EQ(link->Release(), 0u);
        return saved;
    }

    // Members are destroyed in reverse order, so the drives go before the folders they were given.
    kalv::test::TempFolder c, d;
    plat::testing::TestDrives drives;
    plat::testing::ShellRecorder shell;
};

TEST_F(PlatformShell, ASavedLinkReadsBack) {
    // The case of the path differs from the folder made in SetUp and from the path read below; all
    // of them must lead to the same file.
    ASSERT_EQ(SaveLink("C:\\WINDOWS\\Start Menu\\Kalvenor V1.4.LNK"), plat::S_OK);
    plat::testing::Shortcut shortcut;
    ASSERT_TRUE(
        plat::testing::ReadShortcut("c:\\windows\\start menu\\kalvenor v1.4.lnk", shortcut));
    EXPECT_EQ(shortcut.target, "C:\\GAMES\\K.EXE");
    EXPECT_EQ(shortcut.workingFolder, "C:\\GAMES");
    EXPECT_EQ(shortcut.description, "Kalvenor V1.4.0.5");
    EXPECT_FALSE(plat::testing::ReadShortcut("C:\\WINDOWS\\START MENU\\NONE.LNK", shortcut));
}

TEST_F(PlatformShell, SavesFailAsFileWritesFail) {
    struct Case {
        const char* what;
        const char* path;
        bool failSaves;
    } cases[] = {
        {"a missing folder", "C:\\WINDOWS\\NOWHERE\\K.LNK", false},
        {"a read-only drive", "D:\\K.LNK", false},
        {"a save the test fails", "C:\\WINDOWS\\START MENU\\K.LNK", true},
    };
    for (const auto& k : cases) {
        // Set anew for each case, so the first two fail through their path alone and only the
        // third through the recorder.
        shell.FailSaves(k.failSaves);
        EXPECT_TRUE(plat::FAILED(SaveLink(k.path))) << k.what;
        plat::testing::Shortcut shortcut;
        EXPECT_FALSE(plat::testing::ReadShortcut(k.path, shortcut)) << k.what;
    }
}

TEST_F(PlatformShell, ComponentCallsNeedInitialisationAndTheLinkClass) {
    void* object = nullptr;
    // Matches neither the link class nor an interface of it, so it serves as the unknown one in
    // both calls.
    const plat::GUID other = {1, 2, 3, {}};
    EXPECT_EQ(plat::CoCreateInstance(other, nullptr, plat::CLSCTX_INPROC_SERVER,
                                     plat::IID_IShellLinkA, &object),
              plat::REGDB_E_CLASSNOTREG);
    EXPECT_EQ(plat::CoCreateInstance(plat::CLSID_ShellLink, nullptr, plat::CLSCTX_INPROC_SERVER,
                                     other, &object),
              plat::E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // Undoes SetUp's initialisation; the call at the end of the test restores it, so that TearDown
    // has one to undo.
    plat::CoUninitialize();
    EXPECT_EQ(SaveLink("C:\\K.LNK"), plat::CO_E_NOTINITIALIZED);
    plat::CoInitialize(nullptr);
}

TEST_F(PlatformShell, WideConversionAndChangeNotices) {
    plat::WCHAR wide[4];
    // With no buffer the call only tells the size needed: three letters and the closing zero make
    // 4.
    EXPECT_EQ(plat::MultiByteToWideChar(plat::CP_ACP, 0, "abc", -1, nullptr, 0), 4);
    // Four letters and the zero need 5 places, one more than the buffer has.
    EXPECT_EQ(plat::MultiByteToWideChar(plat::CP_ACP, 0, "abcd", -1, wide, 4), 0) << "no room";
    // An explicit length of 2 converts just those bytes and adds no closing zero, hence 2 and not
    // 3.
    EXPECT_EQ(plat::MultiByteToWideChar(plat::CP_ACP, 0, "a\xE9", 2, wide, 4), 2);
    EXPECT_EQ(wide[1], 0xE9) << "bytes above 127 keep their value";

    plat::SHChangeNotify(plat::SHCNE_CREATE, plat::SHCNF_PATHA, "C:\\A.LNK", nullptr);
    plat::SHChangeNotify(plat::SHCNE_DELETE, plat::SHCNF_PATHA, "C:\\B.LNK", nullptr);
    const auto changes = shell.Changes();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].event, plat::SHCNE_CREATE);
    EXPECT_EQ(changes[0].item1, "C:\\A.LNK");
    EXPECT_EQ(changes[1].event, plat::SHCNE_DELETE);
    EXPECT_EQ(changes[1].item1, "C:\\B.LNK");
}

} // namespace
