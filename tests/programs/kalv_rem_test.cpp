// The uninstaller program run as Windows or the autorun runs it, over the per-user data folder
// (its drive C: and the registry store) of the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plat/testing/files.h"
#include "plat/testing/registry.h"
#include "support/child_process.h"
#include "testkit/installed_state.h"

namespace {

namespace fs = std::filesystem;

class KalvRem : public ::testing::Test {
protected:
    KalvRem() { fs::create_directories(data.File("C/WINDOWS/SYSTEM")); }

    kalv::test::ChildResult Run(const std::vector<std::string>& arguments) {
        return kalv::test::RunProgram(KALV_REM_PATH, arguments, folder.Path(),
                                      {{"KALV_DATA_DIR", data.Path()},
                                       {"KALV_HOST", "headless"},
                                       {"KALV_TEST_CLOCK_STEP", "10"}});
    }
    void Install(const std::vector<std::string>& userFiles = {}) {
        plat::testing::DataFolder store(data.Path());
        plat::testing::TestDrives drives;
        drives.Map('C', data.File("C"));
        kalv::testkit::InstalledState state;
        state.records = {"C:\\GAMES\\KALVENOR\\KALVENOR.EXE", "C:\\GAMES\\KALVENOR\\CTRS\\A.CTR",
                         "C:\\WINDOWS\\KALV_REM.EXE"};
        state.unrecordedFiles = userFiles;
        ASSERT_TRUE(kalv::testkit::WriteInstalledState(state));
    }

    kalv::test::TempFolder folder, data;
};

TEST_F(KalvRem, StartsItsOwnSubsystemsAndRemovesTheInstallationWithoutAsking) {
    Install();
    const auto r = Run({"/+debugconsole", "/immediate=1"});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    // The program's own start-up object and exactly its ten library subsystems start.
    std::vector<std::string> started;
    const std::string marker = "INIT : OK : ";
    for (auto at = r.output.find(marker); at != std::string::npos;
         at = r.output.find(marker, at + 1)) {
        const auto name = at + marker.size();
        started.push_back(r.output.substr(name, r.output.find(" : ", name) - name));
    }
    EXPECT_EQ(started, (std::vector<std::string>{"UnInstaller Initialisation", "MainMemoryManager",
                                                 "Debug Window", "OutputStream", "Input",
                                                 "Input Translator", "WindowManager", "FileSystem",
                                                 "File", "FileSystemDevices", "Registry"}))
        << r.output;
    EXPECT_EQ(r.output.find("INIT : FAILED"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(data.File("C/GAMES/KALVENOR")));
    EXPECT_TRUE(fs::exists(data.File("C/WINDOWS/KALV_REM.EXE")));
    EXPECT_FALSE(fs::exists(data.File("C/WINDOWS/START MENU/PROGRAMS/Aldermoor/"
                                      "Kalvenor V1.4.LNK")));
    // The product key and the uninstall entry went with everything below them, and so did the
    // vendor's keys, which held nothing else.
    const std::string store = data.Read("registry.txt");
    EXPECT_EQ(store.find("Corbel Tinworks\\Kalvenor"), std::string::npos) << store;
    EXPECT_EQ(store.find("Uninstall\\Kalvenor"), std::string::npos) << store;
    EXPECT_EQ(store.find("SOFTWARE\\Aldermoor"), std::string::npos) << store;
}

// Without a display nobody can answer the question: the program ends at once as an
// unanswered box does, the removal declined, and says so on standard error.
TEST_F(KalvRem, WithNobodyToAskItEndsAtOnceAndRemovesNothing) {
    Install();
    // On the real clock, where nothing but an answer could end a wait for one: a program that
    // waited would run until RunProgram's limit ends it, and fail on its exit code.
    const auto r =
        kalv::test::RunProgram(KALV_REM_PATH, {"/regentry=Kalvenor"}, folder.Path(),
                               {{"KALV_DATA_DIR", data.Path()}, {"KALV_HOST", "headless"}});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_NE(r.errors.find("[Confirm File Deletion] Are you sure you want to completely remove "
                            "Kalvenor and all it's components?\n"),
              std::string::npos)
        << r.errors;
    EXPECT_NE(r.errors.find("The removal was not confirmed: nothing was removed.\n"),
              std::string::npos)
        << r.errors;
    EXPECT_TRUE(fs::exists(data.File("C/GAMES/KALVENOR/KALVENOR.EXE")));
    EXPECT_TRUE(fs::exists(data.File("C/GAMES/KALVENOR/CTRS/A.CTR")));
    EXPECT_NE(data.Read("registry.txt").find("Uninstall\\Kalvenor"), std::string::npos);
}

// What the removal leaves is named on standard error, whatever the log shows.
TEST_F(KalvRem, NamesWhatItLeavesOnStandardError) {
    Install({"C:\\GAMES\\KALVENOR\\SAVES\\SLOT1.SAV"});
    const auto r = Run({"/immediate=1"});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    for (const char* line :
         {"Not removed: C:\\GAMES\\KALVENOR\\SAVES\\SLOT1.SAV\n",
          "Not removed: C:\\GAMES\\KALVENOR\\SAVES\n", "Not removed: C:\\GAMES\\KALVENOR\n"})
        EXPECT_NE(r.errors.find(line), std::string::npos) << line << r.errors;
    EXPECT_TRUE(fs::exists(data.File("C/GAMES/KALVENOR/SAVES/SLOT1.SAV")));
    EXPECT_FALSE(fs::exists(data.File("C/GAMES/KALVENOR/KALVENOR.EXE")));
}

TEST_F(KalvRem, AnswersHelpAndVersion) {
    struct Case {
        const char* argument;
        const char* expected;
    } cases[] = {{"--help", "Usage: KALV_REM [options]\n"},
                 {"-h", "/immediate=1"},
                 {"--version", "KALV_REM 1.4\n"}};
    for (const auto& k : cases) {
        const auto r = Run({k.argument});
        EXPECT_EQ(r.exitCode, 0) << k.argument;
        EXPECT_NE(r.output.find(k.expected), std::string::npos) << k.argument << r.output;
    }
}

} // namespace
