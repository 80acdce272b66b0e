// The statistics table that a program prints at QUIT, run through LibMain in child processes.
#include <gtest/gtest.h>

#include <string>

#include "core/lib_main.h"
#include "core/statistics.h"
#include "plat/testing/clock.h"
#include "support/child_process.h"

namespace {

// Attaches a value statistic that asks for decimal itself and a frame timer.
int StatisticsMain(COptionStore&) {
    if (g_pStatisticsManager == nullptr) return 1;
    plat::testing::VirtualClock clock(5000);
    // Both statistics are made with new and never deleted here, because the manager they are
    // attached to deletes them.
    auto* loads = new CStatistic("loads");
    loads->decimal = 1;
    for (const std::uint32_t sample : {5u, 7u, 3u}) loads->AddSample(sample);
    auto* frames = new CTimerStatistic("frames");
    // The first timing is counted but not added, so the total is 40 + 26 = 66 and the average 66 /
    // 3 = 22. The largest is 40, the smallest 26 and the count 3.
    for (const std::uint32_t ms : {33u, 40u, 26u}) {
        frames->Start();
        clock.Advance(ms);
        frames->Stop();
    }
    // The table lists the newest attachment first, so attaching loads before frames puts the
    // frames line on top.
    g_pStatisticsManager->Attach(loads);
    g_pStatisticsManager->Attach(frames);
    return 0;
}

TEST(StatisticsAtQuit, TheTableIsPrintedInTheBaseTheSwitchesChoose) {
    const std::string hexFrames = " 000016.000 000042.000 000028.000 00001a.000 000003 frames\n";
    const std::string decimalFrames = "22      66      40      26      3 frames\n";
    const std::string hexLoads = " 000003  00000a  000007  000003  000003  loads\n";
    const std::string decimalLoads = "3       10      7       3       3        loads\n";
    // Loads has its own decimal flag set and frames has not, so the two lines differ when no
    // switch is given. /+stathex overrides that flag, /+statdecimal wins over /+stathex, and
    // /-statdecimal leaves each statistic its own choice.
    const struct {
        const char* commandLine;
        std::string lines;
    } cases[] = {
        {"/+debugconsole", hexFrames + decimalLoads},
        {"/+debugconsole /+statdecimal", decimalFrames + decimalLoads},
        {"/+debugconsole /+stathex", hexFrames + hexLoads},
        {"/+debugconsole /+stathex /+statdecimal", decimalFrames + decimalLoads},
        {"/+debugconsole /-statdecimal", hexFrames + decimalLoads},
    };
    const std::string dashes(61, '-');
    for (const auto& c : cases) {
        kalv::test::TempFolder folder;
        const auto r = kalv::test::RunInChild([&] {
            kalv::test::WorkingFolder cwd(folder.Path());
            SetApplicationMain(StatisticsMain);
            return WinMain(nullptr, nullptr, c.commandLine, 1);
        });
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_NE(r.output.find("INIT : OK : Statistics Manager : \n"), std::string::npos)
            << r.output;
        // The text is searched for as one piece, so the QUIT line has to follow the closing dashes
        // directly.
        const std::string table = "Stats Output\n" + dashes +
                                  "\nAverage  Total    Max     Min   nSamples  Desc\n" + c.lines +
                                  dashes + "\nQUIT : OK : Statistics Manager : \n";
        EXPECT_NE(r.output.find(table), std::string::npos) << c.commandLine << "\n" << r.output;
    }
}

} // namespace
