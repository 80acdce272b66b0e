// The copy through the installer's screens inside the autorun: a completed installation with
// its files and records and the Install button it leaves disabled until the next start, and a
// copy cancelled from the copying screen with what it leaves behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "installer_copy_run.h"

namespace autorun_test {
namespace {

// The number a "PERCENTAGE COMPLETE : n" line shows.
int Percentage(const std::string& line) {
    const std::size_t colon = line.rfind(": ");
    return colon == std::string::npos ? -1 : std::atoi(line.c_str() + colon + 2);
}

TEST(InstallerCopy, TheScreensInstallEveryFileAndRecordItThenInstallStaysDisabled) {
    InstallRun run;
    ScreenArrivals arrivals;
    bool clicked = false;
    std::vector<std::string> progress; // each line the copying screen showed
    std::string copyingFrom;
    std::string buttonsAfter;
    ASSERT_EQ(run.Run([&](CAutorunWindow* w) {
        if (!StartInstaller(w, clicked)) return;
        CInstaller* installer = InstallerOf(w);
        if (installer && installer->CurrentScreen() == kScreenCopying &&
            installer->CameraArrived()) {
            const std::string line = CopyingText(*installer, 39);
            if (!line.empty() && (progress.empty() || progress.back() != line))
                progress.push_back(line);
            if (copyingFrom.empty()) copyingFrom = CopyingText(*installer, 35);
        }
        FollowCompletingRoad(w, installer, arrivals, buttonsAfter);
    }),
              0);
    ASSERT_FALSE(run.timedOut) << arrivals.screens;
    EXPECT_EQ(arrivals.screens, "05120");

    std::vector<std::string> expected;
    for (const CopyCdFile& file : CopyCdFiles()) {
        EXPECT_TRUE(run.InstalledBytes(file.name) ==
                    kalv::testkit::CdDataBytes(file.name, file.size))
            << file.name;
        expected.push_back(std::string(kInstallFolder) + file.name);
    }
    EXPECT_EQ(run.Records(), expected);
    EXPECT_EQ(run.Value("InstallType"), "Minimum");
    EXPECT_EQ(run.Value("Root"), "C:\\GAMES\\KALVENOR");

    EXPECT_EQ(copyingFrom.rfind("Copying From : ", 0), 0u) << copyingFrom;
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), "PERCENTAGE COMPLETE : 100");
    for (std::size_t i = 1; i < progress.size(); ++i)
        EXPECT_LE(Percentage(progress[i - 1]), Percentage(progress[i])) << progress[i];

    // Play, DirectX and Quit come back; Install does not.
    EXPECT_EQ(buttonsAfter, "1011");
    EXPECT_TRUE(g_installationCompleted);
}

TEST(InstallerCopy, InstallIsOfferedAgainWhenTheAutorunStartsAgain) {
    // What a completed installation of an earlier run left.
    g_installationCompleted = true;
    AutorunRun run;
    ScreenArrivals arrivals;
    bool clicked = false;
    std::string buttonsAfter;
    ASSERT_EQ(run.Run([&](CAutorunWindow* w) {
        if (!StartInstaller(w, clicked)) return;
        CInstaller* installer = InstallerOf(w);
        if (arrivals.Look(installer) == kScreenMain) PostInstallerKey(kKeyEscape);
        FollowAreaAfterInstaller(w, arrivals, buttonsAfter);
    }),
              0);
    ASSERT_FALSE(run.timedOut) << arrivals.screens;
    EXPECT_EQ(buttonsAfter, "1111");
    EXPECT_FALSE(g_installationCompleted);
}

TEST(InstallerCopy, BackDuringTheCopyCancelsItAndKeepsWhatWasRecorded) {
    // After the cancelled screen's OK, the options are left, or the copy is started again.
    struct Case {
        const char* name;
        std::uint32_t optionsAgain; // the key on the options screen after the cancel
        const char* screens;
        bool completed;
        const char* buttonsAfter;
    } const cases[] = {
        {"leave", kKeyEscape, "051350", false, "1111"},
        {"again", kKeyEnter, "05135120", true, "1011"},
    };
    std::vector<std::string> everyFile;
    for (const CopyCdFile& file : CopyCdFiles())
        everyFile.push_back(std::string(kInstallFolder) + file.name);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallRun run;
        ScreenArrivals arrivals;
        FileThreadHold hold;
        bool clicked = false;
        int pollsSinceBack = -1;
        std::int32_t priorityBefore = -1, priorityAfter = -1;
        bool copyingAfter = true;
        std::vector<std::string> recordsAfter;
        std::vector<bool> installedAfter;
        std::string installTypeAfter;
        std::string buttonsAfter;
        ASSERT_EQ(run.Run([&](CAutorunWindow* w) {
            if (!StartInstaller(w, clicked)) return;
            CInstaller* installer = InstallerOf(w);
            // The cancel is passed on while the first copy still runs; then it may end.
            if (pollsSinceBack >= 0 && ++pollsSinceBack > 50) hold.Release();
            if (installer && installer->CurrentScreen() == kScreenCopying && hold.Held() &&
                pollsSinceBack < 0 && !CopyingText(*installer, 35).empty()) {
                PostInstallerKey(kKeyEscape); // Back
                pollsSinceBack = 0;
            }
            const bool first = pollsSinceBack < 0;
            const std::uint8_t arrived = arrivals.Look(installer);
            if (arrived == kScreenOptions) {
                if (first) priorityBefore = g_pFileSystem->Requests().GetPriority();
                PostInstallerKey(first ? kKeyEnter : c.optionsAgain);
            } else if (arrived == kScreenCopying && first) {
                // The first file's copy begins at the next frame and cannot end while held.
                hold.Hold();
            } else if (arrived == kScreenCancelled) {
                priorityAfter = g_pFileSystem->Requests().GetPriority();
                copyingAfter = installer->IsCopying();
                recordsAfter = run.Records();
                for (const CopyCdFile& file : CopyCdFiles())
                    installedAfter.push_back(run.IsInstalled(file.name));
                installTypeAfter = run.Value("InstallType");
                PostInstallerKey(kKeyEnter);
            } else {
                PressOnCompletingRoad(arrived, arrivals);
            }
            FollowAreaAfterInstaller(w, arrivals, buttonsAfter);
        }),
                  0);
        hold.Release();
        ASSERT_FALSE(run.timedOut) << arrivals.screens;
        EXPECT_EQ(arrivals.screens, c.screens);

        // The file whose copy was stopped stays with its record, for the uninstaller; nothing
        // after it was copied, and the installation was not recorded as made.
        EXPECT_EQ(recordsAfter, std::vector<std::string>{everyFile[0]});
        EXPECT_EQ(installedAfter, (std::vector<bool>{true, false, false, false}));
        EXPECT_EQ(installTypeAfter, "NONE");
        EXPECT_FALSE(copyingAfter);
        EXPECT_EQ(priorityAfter, priorityBefore) << "the file thread is back at its saved priority";

        // A copy started again records from the first number on and completes.
        EXPECT_EQ(run.Records(), c.completed ? everyFile : std::vector<std::string>{everyFile[0]});
        EXPECT_EQ(run.Value("InstallType"), c.completed ? "Minimum" : "NONE");
        EXPECT_EQ(g_installationCompleted, c.completed);
        EXPECT_EQ(buttonsAfter, c.buttonsAfter);
    }
}

} // namespace
} // namespace autorun_test
