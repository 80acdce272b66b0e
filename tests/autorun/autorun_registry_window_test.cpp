// The registry set-up as the autorun's window runs it at start: "nochange" leaves the store
// alone, and a start from the CD writes the run-from-CD values after offering to remove an
// older installation with the uninstaller beside the autorun.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "autorun_fixture.h"
#include "plat/testing/message_boxes.h"
#include "plat/testing/modules.h"
#include "plat/testing/processes.h"
#include "plat/user.h"
#include "support/snapshot.h"

namespace {

using autorun_test::AutorunRun;

constexpr const char* kProductKey = "SOFTWARE\\Aldermoor\\Corbel Tinworks\\Kalvenor";

// The script that ends the run once the window's set-up has finished.
auto QuitAfterSetUp() {
    return [](CAutorunWindow* w) {
        if (w != nullptr && w->setupFinished) RequestAutorunQuit();
    };
}

std::string Value(CRegistry& registry, const char* sub, const char* name) {
    char text[CRegistry::kPathSize] = {};
    return registry.GetSubValue(sub, name, text) ? text : "<none>";
}

// An older version's installation, which the autorun offers to remove.
void RecordOlderInstallation(CRegistry& registry) {
    registry.SetSubString(nullptr, "InstallType", "Medium");
    registry.CreateSubKey("Minimum");
    registry.SetSubString("Minimum", "General", "<CDROM::KALV13M>\\CTRS");
    registry.SetSubInt(nullptr, "KalvMinor", 3);
    registry.SetSubInt(nullptr, "KalvMajor", 1);
}

TEST(AutorunRegistrySetUp, NoChangeLogsAndLeavesTheStoreAlone) {
    AutorunRun run;
    run.registry.CreateKey(run.registry.RootKey(), "SOFTWARE\\Corbel Tinworks\\Kalvenor");
    RecordOlderInstallation(run.registry);
    const auto before = kalv::test::SnapshotRegistry();
    plat::testing::MessageBoxScript boxes;

    ASSERT_EQ(run.Run(QuitAfterSetUp(), {"/+nochange"}), 0);
    EXPECT_FALSE(run.timedOut);
    EXPECT_NE(run.Debug().find("Registry will stay intact.\n"), std::string::npos) << run.Debug();
    EXPECT_EQ(kalv::test::Differences(before, kalv::test::SnapshotRegistry()),
              std::vector<std::string>{});
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST(AutorunRegistrySetUp, AStartFromTheCdOffersTheRemovalAndWritesTheRunFromCdValues) {
    kalv::testkit::FakeCd cd;
    cd.remover = KALV_ARGUMENTS_PROGRAM_PATH;
    AutorunRun run(cd);
    plat::testing::ProgramFileOverride program(run.cdFolder.File("AUTORUN.EXE"));
    RecordOlderInstallation(run.registry);
    plat::testing::ClearStartedProcesses();
    plat::testing::MessageBoxScript boxes;
    // The uninstaller removes the product key.
    boxes.Answer(plat::IDOK, [&] { run.registry.DeleteKey(run.registry.RootKey(), kProductKey); });

    ASSERT_EQ(run.Run(QuitAfterSetUp()), 0);
    EXPECT_FALSE(run.timedOut);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "Remove older version");
    const auto started = plat::testing::StartedProcesses();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].arguments,
              (std::vector<std::string>{"D:\\KALV_REM.EXE", "/regentry=Kalvenor", "/immediate=1"}));
    EXPECT_TRUE(started[0].finished);
    EXPECT_NE(run.Debug().find("KALV_REM.EXE Path is D:\\KALV_REM.EXE\n"), std::string::npos)
        << run.Debug();
    EXPECT_NE(run.world.streams.stream.Text().find(" Installed verion is 1.3\n"),
              std::string::npos);
    run.registry.SetKeyPath("SOFTWARE\\Aldermoor\\Corbel Tinworks\\", "Kalvenor");
    EXPECT_EQ(Value(run.registry, nullptr, "Version"), "Master") << "written again";
    EXPECT_EQ(Value(run.registry, nullptr, "InstallType"), "NONE");
    EXPECT_EQ(Value(run.registry, nullptr, "Root"), "<CDROM::KALV14M>");
    EXPECT_EQ(Value(run.registry, "Minimum", "General"), "<CDROM::KALV14M>\\CTRS");
}

} // namespace
