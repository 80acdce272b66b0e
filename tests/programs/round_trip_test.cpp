// The whole life of an installation with the real programs, on a C: drive over a temporary
// folder that already holds a user's files, another game and shared libraries, and a registry
// that holds another vendor's key and another program's uninstall entry:
//  - the autorun runs from the CD until its window shows, and a WM_USER ends it;
//  - the copy engine, run here as the installer's OK runs it, installs Maximum from the CD;
//  - the installed game is started as Play starts it;
//  - the uninstaller is started from the uninstall entry, as Windows starts it.
// Afterwards the machine is as it was, apart from what the programs keep on purpose.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/registry.h"
#include "install/install_fixture.h"
#include "install/installer.h"
#include "plat/crt.h"
#include "plat/desktop.h"
#include "plat/kernel.h"
#include "plat/process.h"
#include "plat/registry.h"
#include "plat/testing/desktop.h"
#include "plat/testing/files.h"
#include "plat/testing/processes.h"
#include "plat/testing/registry.h"
#include "plat/window.h"
#include "support/child_process.h"
#include "support/file_test_support.h"
#include "support/library_heap.h"
#include "support/snapshot.h"
#include "testkit/copy_list_writer.h"
#include "testkit/fake_cd.h"
#include "testkit/versioned_file.h"

namespace {

namespace fs = std::filesystem;
using kalv::test::Differences;
using kalv::test::Snapshot;
using kalv::testkit::CopyListWriter;
using Changes = std::vector<std::string>;

constexpr char kAutorunTitle[] = "Welcome to Kalvenor V1.4.0.5";
// The test waits for what the programs do, however long a busy machine makes them take (a few
// seconds here); only a program that hangs reaches this limit, which reports it before the
// test's own time-out ends the run.
constexpr unsigned kHungMilliseconds = 100000;

// The libraries of the CD's system section against the machine's own copies.
const kalv::testkit::FileVersion kCdLibrary{4, 5, 0, 100};
const kalv::testkit::FileVersion kOlderOnMachine{4, 5, 0, 20};
const kalv::testkit::FileVersion kNewerOnMachine{4, 7, 0, 1};

void WriteValue(const char* key, const char* name, const std::string& text) {
    plat::HKEY handle{};
    ASSERT_EQ(plat::RegCreateKeyExA(plat::HKEY_LOCAL_MACHINE, key, 0, nullptr, 0,
                                    plat::KEY_ALL_ACCESS, nullptr, &handle, nullptr),
              plat::ERROR_SUCCESS);
    ASSERT_EQ(plat::RegSetValueExA(handle, name, 0, plat::REG_SZ,
                                   reinterpret_cast<const plat::BYTE*>(text.c_str()),
                                   static_cast<plat::DWORD>(text.size() + 1)),
              plat::ERROR_SUCCESS);
    plat::RegCloseKey(handle);
}

std::string ReadValue(const char* key, const char* name) {
    plat::HKEY handle{};
    if (plat::RegOpenKeyExA(plat::HKEY_LOCAL_MACHINE, key, 0, plat::KEY_ALL_ACCESS, &handle) !=
        plat::ERROR_SUCCESS)
        return "<none>";
    char text[512] = {};
    plat::DWORD size = sizeof text;
    const bool read =
        plat::RegQueryValueExA(handle, name, nullptr, nullptr, reinterpret_cast<plat::BYTE*>(text),
                               &size) == plat::ERROR_SUCCESS;
    plat::RegCloseKey(handle);
    return read ? text : "<none>";
}

// The top-level window of another program on the desktop with that title; null when none.
plat::HWND FindOtherWindow(const std::string& title) {
    for (plat::HWND w = plat::GetTopWindow(nullptr); w != nullptr;
         w = plat::GetWindow(w, plat::GW_HWNDNEXT)) {
        char text[256] = {};
        plat::GetWindowTextA(w, text, sizeof text);
        if (title == text) return w;
    }
    return nullptr;
}

class RoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plat::JoinUserDesktop());
        drives.Map('C', c.Path());
        drives.SetSpace('C', 1ull << 30, 4ull << 30);
        drives.Map('D', cd.Path(), plat::DRIVE_CDROM, "KALV14M", false);
        WriteCd();
        PrepareMachine();
        // The CD is the current drive, as when the autorun was started from it.
        ASSERT_EQ(plat::_chdir("D:\\"), 0);
    }
    void TearDown() override {
        plat::testing::WaitForStartedProcesses(kHungMilliseconds);
        plat::testing::ClearStartedProcesses();
        plat::testing::LeaveUserDesktop();
    }

    void WriteCd() {
        kalv::testkit::FakeCd disc;
        disc.autorun = AUTORUN_PATH;
        disc.game = WINKALV_PATH;
        disc.installedGame = WINKALV_PATH;
        disc.remover = KALV_REM_PATH;
        disc.dataFiles = {{"CTRS\\KALV_01.CTR", 70000},
                          {"CTRS\\KALV_02.CTR", 3 * 0x40000 + 17},
                          {"README.TXT", 900},
                          {"EXTRA\\BONUS.DAT", 1200}};
        disc.libraries = {
            {"NEW.DLL", kCdLibrary}, {"OLDER.DLL", kCdLibrary}, {"NEWER.DLL", kCdLibrary}};
        CopyListWriter list;
        list.Begin("WIN_Maximum")
            .File("KALVENOR.EXE")
            .Copy("DATA")
            .CopyToWindows("WINDOWS")
            .CopyToSystem("SYSTEM")
            .File("README.TXT")
            .Rename("README.TXT", "READ.ME")
            .CopyFile("EXTRA\\BONUS.DAT")
            .End();
        list.Begin("DATA").File("CTRS\\KALV_01.CTR").File("CTRS\\KALV_02.CTR").End();
        list.Begin("WINDOWS").File("KALV_REM.EXE").End();
        list.Begin("SYSTEM").File("NEW.DLL").File("OLDER.DLL").File("NEWER.DLL").End();
        disc.copyList = list;
        ASSERT_TRUE(kalv::testkit::WriteFakeCd(cd.Path(), disc));
    }

    // A file on C:, with its folders.
    void Put(const std::string& name, const std::string& contents) {
        fs::create_directories(fs::path(c.File(name)).parent_path());
        c.Write(name, contents);
    }

    void PrepareMachine() {
        Put("MY DOCUMENTS/LETTER.TXT", "Dear all,");
        Put("MY DOCUMENTS/PLANS/GARDEN.TXT", "roses");
        fs::create_directories(c.Path() + "/EMPTY");
        Put("GAMES/OTHER/OTHER.EXE", "another game");
        Put("GAMES/OTHER/SAVES/SLOT1.SAV", "its saved game");
        Put("WINDOWS/START MENU/PROGRAMS/Other Vendor/Other Game.LNK", "a link");
        Put("WINDOWS/WIN.INI", "[windows]");
        for (auto [name, version] :
             {std::pair{"OLDER.DLL", kOlderOnMachine}, std::pair{"NEWER.DLL", kNewerOnMachine}}) {
            ASSERT_TRUE(
                kalv::testkit::WriteVersionedLibrary(c.File("WINDOWS/SYSTEM/") + name, version));
        }
        WriteValue("SOFTWARE\\Brightwater\\Sketcher", "Path", "C:\\GAMES\\OTHER");
        WriteValue(kOtherUninstall, "DisplayName", "Other Game");
        WriteValue(kOtherUninstall, "UninstallString", "C:\\GAMES\\OTHER\\REMOVE.EXE");
    }

    // Waits for a started program to end and gives its handles back: its exit code, or -1
    // when it hung.
    static long WaitForEnd(plat::PROCESS_INFORMATION& information) {
        const bool ended = plat::WaitForSingleObject(information.hProcess, kHungMilliseconds) ==
                           plat::WAIT_OBJECT_0;
        plat::DWORD code = 0;
        plat::GetExitCodeProcess(information.hProcess, &code);
        plat::CloseHandle(information.hProcess);
        plat::CloseHandle(information.hThread);
        return ended ? static_cast<long>(code) : -1;
    }

    // Starts a program and waits for it to end: its exit code, or -1 when it did not start or
    // hung.
    static long RunToEnd(const char* application, const std::string& commandLine) {
        std::vector<char> line(commandLine.begin(), commandLine.end());
        line.push_back(0);
        plat::PROCESS_INFORMATION information;
        if (!plat::CreateProcessA(application, line.data(), nullptr, nullptr, 0, 0, nullptr,
                                  nullptr, nullptr, &information))
            return -1;
        return WaitForEnd(information);
    }

    // The autorun from the CD until its window shows (it has then set the registry up for a
    // run from the CD), ended by the WM_USER a starting game sends it.
    void RunAutorun() {
        char command[] = "D:\\AUTORUN.EXE";
        plat::PROCESS_INFORMATION information;
        ASSERT_TRUE(plat::CreateProcessA(command, command, nullptr, nullptr, 0, 0, nullptr, nullptr,
                                         nullptr, &information));
        // The window shows first; the registry is set up right after it. Between the looks
        // the wait is on the autorun itself: one that ends without its window fails at once.
        plat::HWND window = nullptr;
        bool ended = false;
        const auto hung =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kHungMilliseconds);
        for (;;) {
            window = FindOtherWindow(kAutorunTitle);
            if ((window != nullptr && ReadValue(kProductKey, "InstallType") == "NONE") || ended)
                break;
            ASSERT_LT(std::chrono::steady_clock::now(), hung) << "the autorun hangs";
            ended = plat::WaitForSingleObject(information.hProcess, 20) == plat::WAIT_OBJECT_0;
        }
        ASSERT_NE(window, nullptr) << "the autorun ended before its window showed";
        EXPECT_EQ(ReadValue(kProductKey, "InstallType"), "NONE") << "the run-from-CD state";
        ASSERT_TRUE(plat::PostMessageA(window, plat::WM_USER, 0, 0));
        EXPECT_EQ(WaitForEnd(information), 0);
        plat::testing::ClearStartedProcesses();
    }

    // The copy engine installs Maximum into C:\GAMES\KALVENOR, as OK on the options screen
    // starts it and the installer's frames run it.
    void Install() {
        kalv::test::LibraryHeap heap{0x800000, 2048};
        kalv::test::LibraryStreams streams;
        CFileSystem fileSystem;
        g_pFileSystem = &fileSystem;
        CRegistry::SetProductName("Kalvenor");
        CRegistry::SetRootKey("SOFTWARE\\Aldermoor\\Corbel Tinworks\\");
        CRegistry::SetVersion(6, 4, 1);
        {
            CWin32Registry registry;
            g_pRegistry = &registry;
            // As the autorun's Registry subsystem does when it starts.
            registry.WriteProductKey();
            CInstallScreen screen;
            kalv::test::AddCopyEngineItems(screen, "", "", "");
            CInstaller installer(screen);
            installer.ReadDriveTypes();
            installer.InitSourceAndDest();
            installer.SetInstallType(kInstallMaximum);
            EXPECT_TRUE(installer.ConfirmOptions())
                << screen.FindItem(30, kInstText, kScreenError)->text << " "
                << screen.FindItem(31, kInstText, kScreenError)->text;
            // Frames until the copy leaves its screen, however long the copy threads take
            // over the large programs; between the frames they are given the processor.
            while (installer.CurrentScreen() == kScreenCopying && installer.CopyStep() != 0)
                plat::SwitchToThread();
            EXPECT_EQ(installer.CurrentScreen(), kScreenCompleted)
                << screen.FindItem(30, kInstText, kScreenError)->text << " "
                << screen.FindItem(31, kInstText, kScreenError)->text;

            // Play starts the installed copy by the expansion of its command.
            char program[CRegistry::kPathSize] = {};
            ASSERT_TRUE(
                registry.ExpandPath("<KALVENOR\\ROOT>\\kalvenor.exe", program, sizeof program));
            m_installedGame = program;
            g_pRegistry = nullptr;
        }
        g_pFileSystem = nullptr;
        CRegistry::SetProductName(nullptr);
    }

    void RunInstalledGame() {
        ASSERT_EQ(m_installedGame, "C:\\GAMES\\KALVENOR\\kalvenor.exe");
        EXPECT_EQ(RunToEnd(m_installedGame.c_str(), m_installedGame), 0);
        const auto started = plat::testing::StartedProcesses();
        ASSERT_EQ(started.size(), 1u);
        EXPECT_TRUE(fs::equivalent(started[0].hostPath, c.File("GAMES/KALVENOR/KALVENOR.EXE")))
            << started[0].hostPath << ": the copy inside the install folder";
        plat::testing::ClearStartedProcesses();
    }

    // The uninstall entry's command with "/immediate=1", started as Windows starts it; the
    // uninstaller's pauses run on the virtual clock.
    void RunUninstaller() {
        const std::string command = ReadValue(kUninstall, "UninstallString");
        ASSERT_EQ(command, "C:\\WINDOWS\\kalv_rem.exe /regentry=Kalvenor");
        ::setenv("KALV_TEST_CLOCK_STEP", "10", 1);
        const long code = RunToEnd(nullptr, command + " /immediate=1");
        ::unsetenv("KALV_TEST_CLOCK_STEP");
        EXPECT_EQ(code, 0);
        plat::testing::ClearStartedProcesses();
    }

    // What stays on purpose on C:: the uninstaller never deletes itself; the older shared
    // library is the CD's copy now. The start-menu folder the installer made goes once empty.
    static Changes KeptOnPurpose(const Changes& more = {}) {
        Changes kept = {
            "added file WINDOWS/KALV_REM.EXE",
            "changed file WINDOWS/SYSTEM/OLDER.DLL",
        };
        kept.insert(kept.end(), more.begin(), more.end());
        std::sort(kept.begin(), kept.end());
        return kept;
    }
    static Changes Sorted(Changes changes) {
        std::sort(changes.begin(), changes.end());
        return changes;
    }

    static constexpr const char* kProductKey = "SOFTWARE\\Aldermoor\\Corbel Tinworks\\Kalvenor";
    static constexpr const char* kUninstall =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kalvenor";
    static constexpr const char* kOtherUninstall =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other Game";

    kalv::test::TempFolder c, cd, data;
    plat::testing::DataFolder dataFolder{data.Path()};
    plat::testing::TestDrives drives;
    std::string m_installedGame;
};

TEST_F(RoundTrip, InstallingRunningAndRemovingLeavesTheMachineAsItWas) {
    const Snapshot machine = kalv::test::SnapshotFolder(c.Path());
    const Snapshot disc = kalv::test::SnapshotFolder(cd.Path());
    const Snapshot registry = kalv::test::SnapshotRegistry();

    RunAutorun();
    Install();
    EXPECT_TRUE(c.Read("GAMES/KALVENOR/READ.ME") == cd.Read("README.TXT")) << "renamed";
    EXPECT_EQ(c.Read("WINDOWS/SYSTEM/NEWER.DLL").size(),
              kalv::testkit::VersionedLibrary(kNewerOnMachine).size());
    RunInstalledGame();
    RunUninstaller();

    EXPECT_EQ(Differences(disc, kalv::test::SnapshotFolder(cd.Path())), Changes{})
        << "nothing is written to the CD";
    EXPECT_EQ(Sorted(Differences(machine, kalv::test::SnapshotFolder(c.Path()))), KeptOnPurpose());
    EXPECT_EQ(Differences(registry, kalv::test::SnapshotRegistry()), Changes{})
        << "the registry is as it was, the vendor's keys above the product key included";
    EXPECT_TRUE(c.Read("WINDOWS/SYSTEM/OLDER.DLL") == cd.Read("OLDER.DLL"));
}

TEST_F(RoundTrip, ASavedGameInTheInstallFolderStaysWithItsFolders) {
    const Snapshot machine = kalv::test::SnapshotFolder(c.Path());
    const Snapshot registry = kalv::test::SnapshotRegistry();

    RunAutorun();
    Install();
    RunInstalledGame();
    // Saved games are written beside the program.
    Put("GAMES/KALVENOR/CTSG0001.SAV", "a saved game");
    RunUninstaller();

    EXPECT_EQ(
        Sorted(Differences(machine, kalv::test::SnapshotFolder(c.Path()))),
        KeptOnPurpose({"added file GAMES/KALVENOR/CTSG0001.SAV", "added folder GAMES/KALVENOR"}));
    EXPECT_EQ(Differences(registry, kalv::test::SnapshotRegistry()), Changes{})
        << "the registry is as it was, the vendor's keys above the product key included";
}

} // namespace
