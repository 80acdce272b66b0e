// An installation made through the installer's screens in the autorun, the installed game
// started by Play, a later start of the autorun that recognises the installed version, and
// the installation removed again by the uninstaller, started from the
// uninstall entry as Windows starts it: drive C: and the registry are as they were before the
// autorun ran, apart from what the programs keep on purpose.
#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "installer_copy_run.h"
#include "plat/kernel.h"
#include "plat/process.h"
#include "plat/testing/message_boxes.h"
#include "plat/testing/processes.h"
#include "support/snapshot.h"

namespace autorun_test {
namespace {

using Changes = std::vector<std::string>;

// Starts a program by its command line and waits for its end: its exit code, or -1 when it
// did not start.
long RunToEnd(const std::string& commandLine) {
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back(0);
    plat::PROCESS_INFORMATION information;
    if (!plat::CreateProcessA(nullptr, line.data(), nullptr, nullptr, 0, 0, nullptr, nullptr,
                              nullptr, &information))
        return -1;
    plat::WaitForSingleObject(information.hProcess, plat::INFINITE);
    plat::DWORD code = 0;
    plat::GetExitCodeProcess(information.hProcess, &code);
    plat::CloseHandle(information.hProcess);
    plat::CloseHandle(information.hThread);
    return static_cast<long>(code);
}

std::string UninstallString(CRegistry& registry) {
    const char* key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kalvenor";
    char text[CRegistry::kPathSize] = {};
    plat::DWORD size = sizeof text;
    if (!registry.QueryValue(registry.RootKey(), key, "UninstallString", nullptr, text, &size))
        return "<none>";
    return text;
}

TEST(InstallerRoundTrip, PlayingAndRemovingAnInstallationMadeThroughTheScreensLeavesTheMachine) {
    InstallRun run(CopyCd(KALV_REM_PATH, WINKALV_PATH));
    // A machine with its Windows folders and a program of its own.
    const kalv::test::TempFolder& c = run.world.drive.folder;
    std::filesystem::create_directories(c.File("WINDOWS/SYSTEM"));
    std::filesystem::create_directories(c.File("WINDOWS/START MENU/PROGRAMS"));
    std::filesystem::create_directories(c.File("GAMES/OTHER"));
    c.Write("GAMES/OTHER/OTHER.EXE", "another game");
    // Another program's uninstall entry, as a machine has them.
    CRegistry::KeyRecord& root = run.registry.RootKey();
    const char* other = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other Game";
    ASSERT_TRUE(run.registry.CreateKey(root, other));
    ASSERT_TRUE(run.registry.SetString(root, other, "DisplayName", "Other Game"));
    // The machine before any of the product's programs ran: without the product key that the
    // library's start-up writes, which is then written again as the start-up writes it.
    for (const char* key : {"SOFTWARE\\Aldermoor\\Corbel Tinworks\\Kalvenor",
                            "SOFTWARE\\Aldermoor\\Corbel Tinworks", "SOFTWARE\\Aldermoor"})
        ASSERT_TRUE(run.registry.DeleteKey(root, key)) << key;
    const kalv::test::Snapshot machine = kalv::test::SnapshotFolder(c.Path());
    const kalv::test::Snapshot registry = kalv::test::SnapshotRegistry();
    ASSERT_TRUE(run.registry.WriteProductKey());

    plat::testing::ClearStartedProcesses();
    ScreenArrivals arrivals;
    bool clicked = false;
    std::string buttonsAtPlay;
    ASSERT_EQ(run.Run([&](CAutorunWindow* w) {
        if (!StartInstaller(w, clicked) || w == nullptr) return;
        PressOnCompletingRoad(arrivals.Look(InstallerOf(w)), arrivals);
        // Once the installer has closed and the area is idle again, Play.
        if (!buttonsAtPlay.empty() || arrivals.screens.empty() || w->state != AutorunState::kIdle)
            return;
        buttonsAtPlay = ButtonsEnabled(*w);
        AutorunRun::Click(*w, autorun::kPlayButton);
    }),
              0);
    ASSERT_FALSE(run.timedOut) << arrivals.screens;
    ASSERT_EQ(arrivals.screens, "05120");
    ASSERT_TRUE(run.IsInstalled("BIG.DAT"));
    ASSERT_TRUE(run.IsInstalled("KALVENOR.EXE"));
    ASSERT_TRUE(c.Exists("WINDOWS/KALV_REM.EXE"));
    EXPECT_EQ(buttonsAtPlay, "1011") << "Install stays disabled after the installation";

    // Play started the installed copy, by the path its command expands to, and the game ended
    // by itself.
    ASSERT_TRUE(plat::testing::WaitForStartedProcesses(120000)) << "the game never ended";
    const auto started = plat::testing::StartedProcesses();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(strcasecmp(started[0].windowsPath.c_str(), "C:\\GAMES\\KALVENOR\\kalvenor.exe") ==
                0)
        << started[0].windowsPath;
    EXPECT_TRUE(
        std::filesystem::equivalent(started[0].hostPath, c.File("GAMES/KALVENOR/KALVENOR.EXE")))
        << started[0].hostPath << ": the copy inside the install folder";
    EXPECT_TRUE(started[0].finished);
    EXPECT_EQ(started[0].exitCode, 0u);
    plat::testing::ClearStartedProcesses();

    // A later start of the autorun takes the installation for this very version, whatever the
    // game wrote into the product key's Minor and Major meanwhile: it compares KalvMajor and
    // KalvMinor. The removal it offers is declined.
    g_installedVersionChecked = 0;
    {
        plat::testing::MessageBoxScript boxes;
        boxes.Answer(plat::IDCANCEL);
        ASSERT_EQ(run.Run([](CAutorunWindow* w) {
            if (w != nullptr && w->setupFinished) RequestAutorunQuit();
        }),
                  0);
        const auto shown = boxes.Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, "Remove current version");
    }
    EXPECT_EQ(run.Value("InstallType"), "Minimum") << "the installation stays as it was";

    const std::string command = UninstallString(run.registry);
    ASSERT_EQ(command, "C:\\WINDOWS\\kalv_rem.exe /regentry=Kalvenor");
    // The uninstaller's pauses run on a clock of its own that moves at every poll.
    ::setenv("KALV_TEST_CLOCK_STEP", "10", 1);
    const long code = RunToEnd(command + " /immediate=1");
    ::unsetenv("KALV_TEST_CLOCK_STEP");
    EXPECT_EQ(code, 0);

    // The uninstaller does not delete itself; the start-menu folder the installer made for its
    // shortcut goes with the shortcut.
    Changes kept = {
        "added file WINDOWS/KALV_REM.EXE",
    };
    Changes changes = kalv::test::Differences(machine, kalv::test::SnapshotFolder(c.Path()));
    std::sort(changes.begin(), changes.end());
    EXPECT_EQ(changes, kept);
    EXPECT_EQ(kalv::test::Differences(registry, kalv::test::SnapshotRegistry()), Changes{});
}

} // namespace
} // namespace autorun_test
