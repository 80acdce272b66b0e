// The drive a program starts on: started in a host folder inside a drive's host folder, that
// drive is current with that folder; started anywhere else, no drive is current.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;

struct StartCase {
    const char* name;
    const char* folder;   // where the program starts, inside the test's folder
    const char* cd;       // the CD's host folder inside the test's folder ("" for none)
    const char* dataVia;  // the name the data folder is given by ("data", or the link "via")
    const char* expected; // what the program prints; a trailing '*' matches any rest
};

const StartCase kCases[] = {
    {"GameFolderOnC", "data/C/KALVENOR", "", "data", "3 C:\\KALVENOR"},
    {"RootOfC", "data/C", "", "data", "3 C:\\"},
    {"DeepFolderKeepsItsCase", "data/C/Games/Kalv Run", "", "data", "3 C:\\Games\\Kalv Run"},
    {"DataFolderNamedThroughALink", "data/C/KALVENOR", "", "via", "3 C:\\KALVENOR"},
    {"TheDeepestDriveWins", "data/C/IMAGE/CTRS", "data/C/IMAGE", "data", "4 D:\\CTRS"},
    {"OutsideEveryDrive", "elsewhere", "", "data", "0 \\*"},
    {"BesideCWithALongerName", "data/C2", "", "data", "0 \\*"},
    {"TheDataFolderItself", "data", "", "data", "0 \\*"},
};

class StartDrive : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartDrive, TheProgramFindsItsDriveAndFolder) {
    const StartCase& c = GetParam();
    const kalv::test::TempFolder temp;
    const fs::path root = temp.Path();
    fs::create_directories(root / "data/C");
    fs::create_directories(root / "elsewhere");
    fs::create_directories(root / c.folder);
    fs::create_directory_symlink(root / "data", root / "via");
    kalv::test::Environment environment = {{"KALV_DATA_DIR", (root / c.dataVia).string()},
                                           {"KALV_CDROM", ""},
                                           {"KALV_CDROM_LABEL", ""}};
    if (c.cd[0] != 0) environment[1].second = (root / c.cd).string();

    const kalv::test::ChildResult result =
        kalv::test::RunProgram(KALV_START_DRIVE_CHILD, {}, (root / c.folder).string(), environment);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    std::string expected = c.expected;
    std::string output = result.output;
    if (!output.empty() && output.back() == '\n') output.pop_back();
    if (expected.back() == '*') {
        expected.pop_back();
        output = output.substr(0, expected.size());
    }
    EXPECT_EQ(output, expected) << result.output << result.errors;
}

INSTANTIATE_TEST_SUITE_P(Folders, StartDrive, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
