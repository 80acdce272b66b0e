// The autorun ended while the installer copies on the file thread: by the window's close box,
// by the program's quit flag, and by the WM_USER a starting game posts. The running copy is
// stopped and waited for before the installer is freed (for ten seconds at most), the file
// thread gets its priority back, and what was copied stays recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/poll_wait.h"
#include "core/window.h"
#include "installer_copy_run.h"
#include "plat/window.h"

namespace autorun_test {
namespace {

enum class Ending { kCloseBox, kQuitFlag, kGameStarts };

struct EndingCase {
    const char* name;
    Ending ending;
};

class InstallerShutdown : public ::testing::TestWithParam<EndingCase> {};

// Walks the installer to its copy with OK on the main and options screens (noting the file
// thread's priority before the copy) and holds the file thread once the copying screen shows:
// true once the first file's copy has begun, which cannot end while the thread is held.
bool CopyHeldOnTheFileThread(CAutorunWindow* w, ScreenArrivals& arrivals, FileThreadHold& hold,
                             std::int32_t& priorityBefore) {
    CInstaller* installer = InstallerOf(w);
    switch (arrivals.Look(installer)) {
    case kScreenMain:
        PostInstallerKey(kKeyEnter);
        break;
    case kScreenOptions:
        priorityBefore = g_pFileSystem->Requests().GetPriority();
        PostInstallerKey(kKeyEnter);
        break;
    case kScreenCopying:
        hold.Hold();
        break;
    default:
        break;
    }
    return installer && installer->CurrentScreen() == kScreenCopying && hold.Held() &&
           !CopyingText(*installer, 35).empty();
}

void End(CAutorunWindow& w, Ending ending) {
    switch (ending) {
    case Ending::kCloseBox:
        plat::PostMessageA(w.hwnd, plat::WM_CLOSE, 0, 0);
        break;
    case Ending::kQuitFlag:
        RequestAutorunQuit();
        break;
    case Ending::kGameStarts:
        plat::PostMessageA(w.hwnd, plat::WM_USER, 0, 0);
        break;
    }
}

TEST_P(InstallerShutdown, TheRunningCopyIsStoppedAndWaitedForAndItsRecordsStay) {
    InstallRun run;
    ScreenArrivals arrivals;
    FileThreadHold hold;
    bool clicked = false;
    bool ended = false;
    int pollsAfterEnd = 0;
    int pollsWithoutWindow = 0;
    bool runningWithoutWindow = false;
    std::int32_t priorityBefore = -1;
    // The windows made by the program and the installer are all gone by its end.
    const std::int32_t windowsBefore = g_LiveWindowCount;
    ASSERT_EQ(run.Run([&](CAutorunWindow* w) {
        if (!StartInstaller(w, clicked)) return;
        if (ended) {
            // A shutdown that never waits for the copy must not hold the thread for ever.
            if (++pollsAfterEnd > 5000) hold.Release();
            if (w != nullptr) return;
            // The window has gone and the installer is being shut down: its copy still runs
            // while the thread is held, and the shutdown waits for it.
            if (++pollsWithoutWindow == 1)
                runningWithoutWindow = g_pFileSystem->Copier().Status() == CopyStatus::kRunning;
            if (pollsWithoutWindow == 3) {
                // The released copy ends on the file thread. Under the test's clock the
                // shutdown looks at the copy again at once, POLL after POLL, as often as the
                // machine lets it while that thread waits its turn: its bound (ten seconds, a
                // thousand POLLs here) or the run's own bound on POLLs could run out first on a
                // busy machine. Wait here for the file thread's word that a request finished,
                // which follows the copy's end, until the copy has ended; the shutdown sees
                // the end at its next look. The bound itself has its own test below.
                hold.Release();
                while (g_pFileSystem->Copier().Status() == CopyStatus::kRunning)
                    WaitForFileRequest(plat::INFINITE);
            }
            return;
        }
        if (CopyHeldOnTheFileThread(w, arrivals, hold, priorityBefore)) {
            ended = true;
            End(*w, GetParam().ending);
        }
    }),
              0);
    hold.Release();
    ASSERT_FALSE(run.timedOut) << arrivals.screens;
    EXPECT_EQ(arrivals.screens, "051");
    EXPECT_TRUE(runningWithoutWindow) << "the copy ran on when the installer was shut down";
    EXPECT_GE(pollsWithoutWindow, 3) << "the shutdown waited for the copy";
    EXPECT_LE(pollsAfterEnd, 5000);

    EXPECT_EQ(g_LiveWindowCount, windowsBefore);
    ASSERT_NE(g_pFileSystem, nullptr);
    EXPECT_EQ(g_pFileSystem->Copier().Status(), CopyStatus::kIdle) << "no copy is left running";
    EXPECT_EQ(g_pFileSystem->Requests().GetPriority(), priorityBefore);
    EXPECT_EQ(run.Records(), std::vector<std::string>{std::string(kInstallFolder) + "BIG.DAT"});
    EXPECT_TRUE(run.IsInstalled("BIG.DAT"));
    EXPECT_FALSE(run.IsInstalled("README.TXT"));
    EXPECT_EQ(run.Value("InstallType"), "NONE");
    EXPECT_FALSE(g_installationCompleted);
    if (GetParam().ending == Ending::kGameStarts) {
        EXPECT_NE(run.Debug().find("Shutdown Requested.\n"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, InstallerShutdown,
                         ::testing::Values(EndingCase{"CloseBox", Ending::kCloseBox},
                                           EndingCase{"QuitFlag", Ending::kQuitFlag},
                                           EndingCase{"GameStarts", Ending::kGameStarts}),
                         [](const ::testing::TestParamInfo<EndingCase>& info) {
                             return std::string(info.param.name);
                         });

// A copy that never ends (the file thread held for good) holds the shutdown only for a while:
// the installer then ends as a cancelled copy does and says so, and the copy is left to the
// copier, which waits for it when the file system goes.
TEST(InstallerShutdownBound, ACopyThatDoesNotStopIsLeftAfterABoundedWait) {
    InstallRun run;
    ScreenArrivals arrivals;
    FileThreadHold hold;
    bool clicked = false;
    plat::DWORD endedAt = 0;
    std::int32_t priorityBefore = -1;
    ASSERT_EQ(run.Run([&](CAutorunWindow* w) {
        if (!StartInstaller(w, clicked) || endedAt != 0) return;
        if (CopyHeldOnTheFileThread(w, arrivals, hold, priorityBefore)) {
            endedAt = run.Now();
            RequestAutorunQuit();
        }
    }),
              0);
    const plat::DWORD shutDownAt = run.Now();
    const bool stillRunning = g_pFileSystem->Copier().Status() == CopyStatus::kRunning;
    hold.Release();
    ASSERT_NE(endedAt, 0u) << arrivals.screens;
    EXPECT_TRUE(stillRunning) << "the copy was held on the file thread throughout";
    // The wait lasted its ten seconds, and not much more.
    EXPECT_GE(shutDownAt - endedAt, 10000u);
    EXPECT_LE(shutDownAt - endedAt, 12000u);
    EXPECT_NE(run.Errors().find("The running copy did not stop within 10 seconds; the installer "
                                "closes without it.\n"),
              std::string::npos)
        << run.Errors();
    EXPECT_EQ(g_pFileSystem->Requests().GetPriority(), priorityBefore);
    EXPECT_EQ(run.Records(), std::vector<std::string>{std::string(kInstallFolder) + "BIG.DAT"});
    EXPECT_EQ(run.Value("InstallType"), "NONE");
    EXPECT_FALSE(g_installationCompleted);
}

} // namespace
} // namespace autorun_test
