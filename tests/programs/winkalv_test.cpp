// The game program run as a user runs it, in an empty folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/child_process.h"

namespace {

TEST(Winkalv, StartsAndStopsThroughTheSubsystemManager) {
    kalv::test::TempFolder folder;
    auto r = kalv::test::RunProgram(WINKALV_PATH, {"/+debugconsole"}, folder.Path());
    EXPECT_EQ(r.exitCode, 0);
    const std::string expectedStart = "\nObrix library v1.5.82.417, built on 7/4/1997.\n"
                                      "INIT : OK : Kalvenor Initialisation : \n"
                                      "INIT : OK : MainMemoryManager : \n"
                                      "INIT : OK : Debug Window : \n"
                                      "INIT : OK : OutputStream : cdebug, cstrm, cerr, cout\n";
    EXPECT_EQ(r.output.substr(0, expectedStart.size()), expectedStart) << r.output;
    EXPECT_NE(r.output.find("fl=810fff01:tot="), std::string::npos);
    EXPECT_NE(r.output.find("QUIT : OK : OutputStream : \n"), std::string::npos);
}

TEST(Winkalv, HelpShowsTheGameAndLibraryOptions) {
    kalv::test::TempFolder folder;
    auto r = kalv::test::RunProgram(WINKALV_PATH, {"/+debugconsole", "/+cthelp"}, folder.Path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(
        r.output.find("        Command Line Options Help\nKalvenor Specific initialisation\n"),
        std::string::npos)
        << r.output;
}

TEST(Winkalv, DebugFileKeepsTheLog) {
    kalv::test::TempFolder folder;
    auto r = kalv::test::RunProgram(WINKALV_PATH, {"/+debugfile"}, folder.Path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "");
    const std::string log = folder.Read("debug.out");
    EXPECT_NE(log.find("INIT : OK : Kalvenor Initialisation"), std::string::npos);
    EXPECT_NE(log.find("QUIT : OK : OutputStream"), std::string::npos);
}

TEST(Winkalv, StartsAndStopsTheFileSubsystems) {
    kalv::test::TempFolder folder;
    // Drive C: of the default drive table lies in the per-user data folder: keep it here.
    setenv("KALV_DATA", folder.Path().c_str(), 1);
    auto r = kalv::test::RunProgram(WINKALV_PATH, {"/+debugconsole"}, folder.Path());
    unsetenv("KALV_DATA");
    EXPECT_EQ(r.exitCode, 0);
    const std::string init = "INIT : OK : FileSystem : \n"
                             "INIT : OK : File : \n"
                             "INIT : OK : FileSystemDevices : \n";
    const std::string quit = "QUIT : OK : FileSystemDevices : \n"
                             "QUIT : OK : File : \n"
                             "QUIT : OK : FileSystem : \n";
    EXPECT_NE(r.output.find(init), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(quit), std::string::npos) << r.output;
}

} // namespace
