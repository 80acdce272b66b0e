// A program's start and stop through LibMain, run in child processes with the library's own
// operator new: the INIT and QUIT log, the exit point, help and the log file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/lib_main.h"
#include "core/output_stream.h"
#include "core/subsystem.h"
#include "support/child_process.h"

namespace {

// Selects what TestMain does: 0 lets it return normally, 1 sends it through Deeper into LibExit.
// StartProgram sets it inside the child, so the test process keeps its 0.
int g_mode = 0;
std::string g_sequence;

// The object below is built during static initialisation, so it exists before WinMain runs. The
// first test expects its name at the head of the INIT lines, and the help test expects its text
// before that of the library's own parts.
class CTestAppInit : public CSubSystemInit {
public:
    CTestAppInit() : CSubSystemInit("Test Initialisation", 5, 10000) {}
    void _Help(COutputStream& stream) override { stream << "Test Specific initialisation\n"; }
};
CTestAppInit g_testAppInit;

// Calls LibExit from a few frames down.
void Deeper(int depth) {
    // Deeper(5) goes down to depth 0, so six frames of this function are open when LibExit is
    // called, and the exit has to work without any of them returning.
    if (depth < 0) return;
    if (depth > 0) {
        Deeper(depth - 1);
        return;
    }
    LibExit(0xAAAA);
}

int TestMain(COptionStore&) {
    if (cstrm) *cstrm << "application main\n";
    if (g_mode == 1) Deeper(5);
    return 0;
}

// The folder, the mode and the application main are set within the child, so one run cannot affect
// the next. The folder is entered before WinMain because debug.out and ctdef.cl are found there by
// plain name.
kalv::test::ChildResult StartProgram(const std::string& folder, const char* commandLine, int mode) {
    return kalv::test::RunInChild([&] {
        kalv::test::WorkingFolder cwd(folder);
        g_mode = mode;
        SetApplicationMain(TestMain);
        return WinMain(nullptr, nullptr, commandLine, 1);
    });
}

const char kBanner[] = "\nObrix library v1.5.82.417, built on 7/4/1997.\n";

TEST(LibMain, LogsInitRunsTheApplicationAndQuits) {
    kalv::test::TempFolder folder;
    auto r = StartProgram(folder.Path(), "/+debugconsole", 0);
    EXPECT_EQ(r.exitCode, 0);
    const std::string& out = r.output;
    // rfind with position 0 matches at the very start or not at all, so this is a starts-with
    // check.
    ASSERT_EQ(out.rfind(kBanner, 0), 0u) << out;
    // Searched for as one string, so the four lines must be adjacent and in this order.
    const std::string initLines = "INIT : OK : Test Initialisation : \n"
                                  "INIT : OK : MainMemoryManager : \n"
                                  "INIT : OK : Debug Window : \n"
                                  "INIT : OK : OutputStream : cdebug, cstrm, cerr, cout\n";
    EXPECT_NE(out.find(initLines), std::string::npos) << out;
    const auto app = out.find("application main\n");
    const auto report = out.find("Number of managers 1\nfl=810fff01:tot=");
    const auto quit = out.find("QUIT : OK : OutputStream : \n");
    EXPECT_NE(app, std::string::npos);
    // Offsets in the output stand for time: the application's line, then the memory report, then
    // the stream's QUIT line.
    EXPECT_LT(app, report);
    EXPECT_LT(report, quit);
    // "Debug Window" takes its sinks away: no later line reaches the console.
    EXPECT_EQ(out.find("QUIT : OK : Debug Window"), std::string::npos);
}

TEST(LibMain, LibExitFromTheApplicationRunsQuitAndGivesItsCode) {
    kalv::test::TempFolder folder;
    auto r = StartProgram(folder.Path(), "/+debugconsole", 1);
    // The parent sees just the low byte of the code: 0xAAAA & 0xFF is 0xAA, or 170.
    EXPECT_EQ(r.exitCode, 0xAAAA & 0xFF);
    EXPECT_NE(r.output.find("QUIT : OK : OutputStream : \n"), std::string::npos) << r.output;
}

TEST(LibMain, NoSinkIsAttachedByDefault) {
    kalv::test::TempFolder folder;
    auto r = StartProgram(folder.Path(), "", 0);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_FALSE(folder.Exists("debug.out"));
}

TEST(LibMain, HelpListsTheOptions) {
    kalv::test::TempFolder folder;
    auto r = StartProgram(folder.Path(), "/+debugconsole /+cthelp", 0);
    const std::string& out = r.output;
    // Tabs reach the console as blanks up to the next multiple of eight columns.
    const auto heading = out.find("\n        Command Line Options Help\n");
    const auto app = out.find("Test Specific initialisation\n");
    const auto memory = out.find("\nMemory Manager Options\n        /+lockcheck     : forces memory blocks");
    const auto debug = out.find("\nDebug Window Command Line Options\n        /+debugwin      : outputs "
                                "all debug messages to debug window\n        /+debugfile     : sends "
                                "all debug messages to file debug.out\n");
    ASSERT_NE(heading, std::string::npos) << out;
    EXPECT_LT(heading, app);
    EXPECT_LT(app, memory);
    EXPECT_LT(memory, debug);
}

TEST(LibMain, DebugFileCollectsTheLogAndNewDebugFileStartsAfresh) {
    kalv::test::TempFolder folder;
    folder.Write("debug.out", "earlier run\n");
    StartProgram(folder.Path(), "/+debugfile", 0);
    std::string log = folder.Read("debug.out");
    // The seeded text is still in front, so /+debugfile appends to an existing file.
    EXPECT_EQ(log.rfind("earlier run\n", 0), 0u);
    EXPECT_NE(log.find("INIT : OK : OutputStream"), std::string::npos);
    EXPECT_NE(log.find("fl=810fff01"), std::string::npos);
    EXPECT_NE(log.find("QUIT : OK : OutputStream"), std::string::npos);

    StartProgram(folder.Path(), "/+newdebugfile", 0);
    log = folder.Read("debug.out");
    // With the banner at offset 0, both the seeded text and the log of the first run are gone.
    EXPECT_EQ(log.rfind(kBanner, 0), 0u) << log;
}

TEST(LibMain, DefaultOptionFileIsRead) {
    kalv::test::TempFolder folder;
    folder.Write("ctdef.cl", "# the console log\n/+debugconsole\n");
    auto r = StartProgram(folder.Path(), "", 0);
    EXPECT_NE(r.output.find("INIT : OK : OutputStream"), std::string::npos);
    // The option file still turns the console on, but the command line turns it off again and
    // wins.
    auto silenced = StartProgram(folder.Path(), "/-debugconsole", 0);
    EXPECT_EQ(silenced.output, "");
}

TEST(LibMain, MemoryOptionsSizeTheMainHeap) {
    kalv::test::TempFolder folder;
    auto r = kalv::test::RunInChild([&] {
        kalv::test::WorkingFolder cwd(folder.Path());
        // Set in the child before WinMain, since StartProgram has no way to pass it; g_mode stays
        // 0.
        g_LibMemorySettings.optionsAllowed = 1;
        SetApplicationMain(TestMain);
        return WinMain(nullptr, nullptr, "/+debugconsole /memsize=1048576 /numcmems=100", 1);
    });
    // The manager object and the block map take their room at the region start.
    EXPECT_NE(r.output.find("fl=810fff01:tot=000ff"), std::string::npos) << r.output;
}

} // namespace
