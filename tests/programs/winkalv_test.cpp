// The game program run as a user runs it, in an empty folder, with its per-user data (the
// registry store) in a temporary folder of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plat/registry.h"
#include "plat/testing/registry.h"
#include "support/child_process.h"

namespace {

// Runs the game program as a child process and judges it by its exit code, its captured output,
// its log file and the registry store it leaves behind. Each test starts the program with
// command-line options and then searches the text for INIT, QUIT and other lines. Lines joined in
// one search string must follow one another directly; where positions are compared instead, other
// lines may come between. Both folders belong to the fixture, so every test begins with new ones,
// while runs inside one test share them.
class Winkalv : public ::testing::Test {
protected:
    // Keeps the working folder and the data folder apart: debug.out is read back from the first,
    // the registry store from the second. A test that needs a further environment variable calls
    // RunProgram itself.
    kalv::test::ChildResult Run(const std::vector<std::string>& arguments) {
        return kalv::test::RunProgram(WINKALV_PATH, arguments, folder.Path(),
                                      {{"KALV_DATA_DIR", data.Path()}});
    }

    kalv::test::TempFolder folder;
    kalv::test::TempFolder data;
};

TEST_F(Winkalv, StartsAndStopsThroughTheSubsystemManager) {
    auto r = Run({"/+debugconsole"});
    EXPECT_EQ(r.exitCode, 0);
    // Adjacent literals join into one string, so the banner and the four INIT lines must appear in
    // this order with nothing logged between them.
    const std::string expectedStart = "\nObrix library v1.5.82.417, built on 7/4/1997.\n"
                                      "INIT : OK : Kalvenor Initialisation : \n"
                                      "INIT : OK : MainMemoryManager : \n"
                                      "INIT : OK : Debug Window : \n"
                                      "INIT : OK : OutputStream : cdebug, cstrm, cerr, cout\n";
    // The graphics subsystem's own lines reach the console at once, before the INIT log.
    EXPECT_EQ(r.output.find(expectedStart), r.output.find("\nObrix library")) << r.output;
    // The equality above also holds when neither text is found, since both searches then give
    // npos. This check rules that out.
    EXPECT_NE(r.output.find(expectedStart), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("fl=810fff01:tot="), std::string::npos);
    EXPECT_NE(r.output.find("QUIT : OK : OutputStream : \n"), std::string::npos);
    // The input subsystems start after the streams and stop before them, the translator
    // inside the life of the Master Input Queue.
    const auto inputInit = r.output.find("INIT : OK : Input : \nINIT : OK : Input Translator : \n");
    const auto inputQuit = r.output.find("QUIT : OK : Input Translator : \nQUIT : OK : Input : \n");
    EXPECT_NE(inputInit, std::string::npos) << r.output;
    EXPECT_NE(inputQuit, std::string::npos) << r.output;
    // A start block of N characters at offset 0 ends at N - 1, so the input lines have to begin at
    // N or later. npos would pass here too, hence the separate check of inputInit above.
    EXPECT_GT(inputInit, expectedStart.size() - 1);
    // npos is the largest value, so a missing OutputStream line would let this pass; its presence
    // is checked further up.
    EXPECT_LT(inputQuit, r.output.find("QUIT : OK : OutputStream : \n"));
}

TEST_F(Winkalv, HelpShowsTheGameAndLibraryOptions) {
    auto r = Run({"/+debugconsole", "/+cthelp"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(
        r.output.find("        Command Line Options Help\nKalvenor Specific initialisation\n"),
        std::string::npos)
        << r.output;
    // Tabs reach the console as blanks up to the next multiple of eight columns.
    EXPECT_NE(r.output.find("\nWindow Manager Options\n        /icon=x         : specifies icon "
                            "for windows where x the icon no.\n"),
              std::string::npos)
        << r.output;
}

TEST_F(Winkalv, DebugFileKeepsTheLog) {
    auto r = Run({"/+debugfile"});
    EXPECT_EQ(r.exitCode, 0);
    // With the file option alone nothing may reach the console, so the log has to be looked for in
    // the file.
    EXPECT_EQ(r.output, "");
    const std::string log = folder.Read("debug.out");
    EXPECT_NE(log.find("INIT : OK : Kalvenor Initialisation"), std::string::npos);
    EXPECT_NE(log.find("QUIT : OK : OutputStream"), std::string::npos);
}

TEST_F(Winkalv, StatisticsAndRegistryStartAndTheProductKeyStays) {
    auto r = Run({"/+debugconsole"});
    EXPECT_EQ(r.exitCode, 0);
    const std::string& out = r.output;
    // The expected order is a nest: statistics start before the registry and stop after it, and
    // the table is printed between the two stops.
    const auto initStatistics = out.find("INIT : OK : Statistics Manager : \n");
    const auto initRegistry = out.find("INIT : OK : Registry : \n");
    const auto table = out.find("Stats Output\n");
    const auto quitRegistry = out.find("QUIT : OK : Registry : \n");
    const auto quitStatistics = out.find("QUIT : OK : Statistics Manager : \n");
    // One check covers all five searches. A missing line gives npos, the largest value, and each
    // position below must be less than the next, up to quitStatistics. Once that one is known to
    // be found, an npos earlier in the chain fails its comparison.
    ASSERT_NE(quitStatistics, std::string::npos) << out;
    EXPECT_LT(initStatistics, initRegistry);
    EXPECT_LT(initRegistry, quitRegistry);
    EXPECT_LT(quitRegistry, table);
    EXPECT_LT(table, quitStatistics);

    // The store the game wrote, read back where the environment put it.
    plat::testing::DataFolder store(data.Path());
    plat::HKEY key{};
    // Ends the test on failure, because the queries below would otherwise run on a key that was
    // not opened.
    ASSERT_EQ(plat::RegOpenKeyExA(plat::HKEY_LOCAL_MACHINE,
                                  "SOFTWARE\\Aldermoor\\Corbel Tinworks\\Kalvenor", 0,
                                  plat::KEY_ALL_ACCESS, &key),
              plat::ERROR_SUCCESS);
    char version[32] = {};
    // Goes in as the room in the buffer and comes back as the length of the data, as in the Win32
    // call.
    plat::DWORD size = sizeof version;
    EXPECT_EQ(plat::RegQueryValueExA(key, "Version", nullptr, nullptr,
                                     reinterpret_cast<plat::BYTE*>(version), &size),
              plat::ERROR_SUCCESS);
    EXPECT_STREQ(version, "Master");
    // These are read after the program has ended, so Running is expected to be still 1 after a
    // normal exit.
    const struct {
        const char* name;
        plat::DWORD value;
    } numbers[] = {{"Minor", 1}, {"Major", 4}, {"Running", 1}};
    for (const auto& n : numbers) {
        plat::DWORD value = 0;
        // Set again for each query, because the call before has overwritten it with the length of
        // its own data. A stale length would misstate the four bytes of room in value.
        size = sizeof value;
        EXPECT_EQ(plat::RegQueryValueExA(key, n.name, nullptr, nullptr,
                                         reinterpret_cast<plat::BYTE*>(&value), &size),
                  plat::ERROR_SUCCESS);
        EXPECT_EQ(value, n.value) << n.name;
    }
    // The checks since the key was opened are EXPECTs, which carry on after a failure, so this
    // line is reached whatever they find.
    plat::RegCloseKey(key);
}

TEST_F(Winkalv, TheWindowManagerStartsAfterTheInputAndStopsBeforeIt) {
    auto r = Run({"/+debugconsole"});
    EXPECT_EQ(r.exitCode, 0);
    const std::string& out = r.output;
    const auto initInput = out.find("INIT : OK : Input Translator : \n");
    const auto initWindows = out.find("INIT : OK : WindowManager : \n");
    // The " : " after the name matters: without it the search would also match the
    // FileSystemDevices line.
    const auto initFiles = out.find("INIT : OK : FileSystem : \n");
    const auto quitFiles = out.find("QUIT : OK : FileSystem : \n");
    const auto quitWindows = out.find("QUIT : OK : WindowManager : \n");
    const auto quitInput = out.find("QUIT : OK : Input Translator : \n");
    // The stop positions are compared in a chain that ends in quitInput, so finding this line
    // means that a missing FileSystem or WindowManager stop line fails below.
    ASSERT_NE(quitInput, std::string::npos) << out;
    EXPECT_LT(initInput, initWindows);
    EXPECT_LT(initWindows, initFiles);
    EXPECT_LT(quitFiles, quitWindows);
    EXPECT_LT(quitWindows, quitInput);
}

TEST_F(Winkalv, MakesThePrimitivesBeforeTheWindowsAndTheDisplay) {
    auto r = Run({"/+debugconsole"});
    EXPECT_EQ(r.exitCode, 0);
    const std::string& out = r.output;
    // Stricter than comparing positions: Primitives must stand directly between the other two, so
    // a subsystem added there breaks this test.
    EXPECT_NE(out.find("INIT : OK : Input Translator : \n"
                       "INIT : OK : Primitives : \n"
                       "INIT : OK : WindowManager : \n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("QUIT : OK : WindowManager : \n"
                       "QUIT : OK : Primitives : \n"
                       "QUIT : OK : Input Translator : \n"),
              std::string::npos)
        << out;
}

TEST_F(Winkalv, StartsTheDisplayAndThePaletteManager) {
    auto r = Run({"/+debugconsole"});
    EXPECT_EQ(r.exitCode, 0);
    const std::string& out = r.output;
    // The desktop is deeper than 8 bits, so the windowed driver draws in 16-bit mode.
    EXPECT_NE(out.find("Initialising graphics device driver: None...\n"
                       "[ Auto selected: CDS ]\n"
                       "Switching to 16-bit mode...\n"),
              std::string::npos)
        << out;
    // These four lines must be adjacent, and the stop block below is their exact mirror. A
    // subsystem put between them has to be added to both.
    const auto init = out.find("INIT : OK : WindowManager : \n"
                               "INIT : OK : Windows GDI SubSystem : \n"
                               "INIT : OK : Palette Manager Load SubSystem : \n"
                               "INIT : OK : FileSystem : \n");
    const auto quit = out.find("QUIT : OK : FileSystem : \n"
                               "QUIT : OK : Palette Manager Load SubSystem : \n"
                               "QUIT : OK : Windows GDI SubSystem : \n"
                               "QUIT : OK : WindowManager : \n");
    EXPECT_NE(init, std::string::npos) << out;
    EXPECT_NE(quit, std::string::npos) << out;
}

TEST_F(Winkalv, StartsAndStopsTheFileSubsystems) {
    auto r = Run({"/+debugconsole"});
    EXPECT_EQ(r.exitCode, 0);
    // The saved games start on the file system's devices and before the registry.
    const std::string init = "INIT : OK : FileSystem : \n"
                             "INIT : OK : File : \n"
                             "INIT : OK : FileSystemDevices : \n"
                             "INIT : OK : BackupSystem : \n"
                             "INIT : OK : Registry : \n";
    // The same five names in reverse: what started last stops first.
    const std::string quit = "QUIT : OK : Registry : \n"
                             "QUIT : OK : BackupSystem : \n"
                             "QUIT : OK : FileSystemDevices : \n"
                             "QUIT : OK : File : \n"
                             "QUIT : OK : FileSystem : \n";
    EXPECT_NE(r.output.find(init), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(quit), std::string::npos) << r.output;
}

TEST_F(Winkalv, StartsAndStopsTheResourceManagerAndSound) {
    // The help option is there for the option lines searched at the end; the start and stop lines
    // must still come out with it.
    auto r = Run({"/+debugconsole", "/+cthelp"});
    EXPECT_EQ(r.exitCode, 0);
    // Sound is the last library subsystem to start and the first to stop.
    const auto init = r.output.find("INIT : OK : Registry : \nINIT : OK : Vez Load SubSystem : \n"
                                    "INIT : OK : Sound : \n");
    const auto quit = r.output.find("QUIT : OK : Sound : \nQUIT : OK : Vez Load SubSystem : \n"
                                    "QUIT : OK : Registry : \n");
    EXPECT_NE(init, std::string::npos) << r.output;
    EXPECT_NE(quit, std::string::npos) << r.output;
    // The console shows the help's tabs as spaces.
    const auto help = r.output.find("\nResource Manager Options\n");
    // The position is the starting point of the searches below, and a search that starts at npos
    // finds nothing, so the test ends here if the heading is missing.
    ASSERT_NE(help, std::string::npos) << r.output;
    for (const char* line : {"/+showloading   : displays message on loading resources\n",
                             "/+showunloading : displays message on auto-unloading resources\n"}) {
        // Searching from the heading on means that the same words earlier in the output do not
        // count.
        const auto at = r.output.find(line, help);
        EXPECT_NE(at, std::string::npos) << line;
    }
}

// Asks for the same driver twice. With the devices offered, the fallback message must be absent;
// with them withdrawn, the fallback must be announced and the RGB masks line absent. Either way
// the GDI subsystem starts and the program ends with 0, so a driver that cannot be made is no
// fatal error.
TEST_F(Winkalv, TheDirect3DDriverStartsOnTheFakeDevicesAndFallsBackWithoutThem) {
    struct Case {
        const char* devices; // KALV_FAKE_DIRECTX
        // Each text is searched from the start of the output on its own, so their order in the log
        // is not checked.
        std::vector<std::string> expected;
        std::string absent;
    } cases[] = {
        {"1",
         {"Initialising graphics device driver: Direct 3D (Full Screen 640*480)...\n",
          "INIT : OK : Windows GDI SubSystem"},
         "Unable to create requested driver"},
        {"0",
         {"Initialising graphics device driver: Direct 3D (Full Screen 640*480)...\n",
          "CGDIInit::_Initialise - Unable to create requested driver. Defaulting to CDS "
          "driver.\n",
          "INIT : OK : Windows GDI SubSystem"},
         "RGB Masks:"},
    };
    for (const Case& c : cases) {
        // Calls RunProgram directly because Run has no parameter for the second variable. Both
        // passes use the same folders, so the second meets the data left by the first.
        auto r = kalv::test::RunProgram(
            WINKALV_PATH, {"/driver=d3d", "/+debugconsole"}, folder.Path(),
            {{"KALV_DATA_DIR", data.Path()}, {"KALV_FAKE_DIRECTX", c.devices}});
        EXPECT_EQ(r.exitCode, 0) << c.devices;
        for (const std::string& line : c.expected)
            EXPECT_NE(r.output.find(line), std::string::npos) << c.devices << ": " << r.output;
        EXPECT_EQ(r.output.find(c.absent), std::string::npos) << c.devices << ": " << r.output;
        // Holds for the fallback as well: its message says "Unable to create", so the word
        // "failed" anywhere in the output means something else went wrong.
        EXPECT_EQ(r.output.find("failed"), std::string::npos) << c.devices << ": " << r.output;
    }
}

} // namespace
