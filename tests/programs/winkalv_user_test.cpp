// The game program as a user on Linux meets it: a fatal failure says why on standard error,
// --help and --version answer before the library starts, the display driver named is the one
// that runs where the display devices are offered, and folders that do not work are named.
#include <gtest/gtest.h>

#include <string>

#include "support/child_process.h"

namespace {

class WinkalvUser : public ::testing::Test {
protected:
    kalv::test::ChildResult Run(const std::vector<std::string>& arguments,
                                kalv::test::Environment environment = {}) {
        environment.insert(environment.begin(),
                           {{"KALV_HOST", "headless"}, {"KALV_DATA_DIR", data.Path()}});
        return kalv::test::RunProgram(WINKALV_PATH, arguments, folder.Path(), environment);
    }

    kalv::test::TempFolder folder;
    kalv::test::TempFolder data;
};

// Too little memory or too few handles ends the run with the fatal exit code (0xAAAA & 0xFF)
// and the assertion's box on standard error, by itself: the box takes no memory of the
// program's, so reporting the failure cannot wait for itself (a run that did would meet
// RunProgram's limit and end with another code).
TEST_F(WinkalvUser, TooLittleMemoryEndsWithTheAssertionOnStandardError) {
    struct Case {
        const char* option;
        const char* text;
    } cases[] = {
        {"/memsize=1000", "File   :  INITMEM\nLine   :  98\nCause  :  fAllocBroker\n"},
        {"/numcmems=10", "Cause  :  fEnoughMemory\n"},
    };
    for (const Case& c : cases) {
        auto r = Run({c.option});
        EXPECT_EQ(r.exitCode, 170) << c.option << "\n" << r.errors;
        EXPECT_NE(r.errors.find("[Release Assertion Failure] File   :  "), std::string::npos)
            << c.option << "\n"
            << r.errors;
        EXPECT_NE(r.errors.find(c.text), std::string::npos) << c.option << "\n" << r.errors;
        EXPECT_NE(r.errors.find("Do You Wish To DEBUG?\n"), std::string::npos) << r.errors;
    }
}

TEST_F(WinkalvUser, HelpAndVersionAnswerBeforeTheLibraryStarts) {
    struct Case {
        std::vector<std::string> arguments;
        const char* expected;
    } cases[] = {
        {{"--help"}, "Usage: winkalv [options]\n"},
        {{"-h"}, "Usage: winkalv [options]\n"},
        {{"/+debugconsole", "--help"}, "/+cthelp /+debugconsole"},
        {{"--version"}, "winkalv 1.4\n"},
    };
    for (const Case& c : cases) {
        auto r = Run(c.arguments);
        EXPECT_EQ(r.exitCode, 0) << c.arguments.back();
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("INIT : "), std::string::npos) << r.output;
        EXPECT_EQ(r.errors, "");
    }
    const std::string help = Run({"--help"}).output;
    for (const char* named : {"/name=value", "ctdef.cl", "KALV_HOST", "KALV_DATA_DIR", "KALV_CDROM",
                              "KALV_CDROM_LABEL", "KALV_DRIVES", "KALV_FAKE_DIRECTX", "/driver="}) {
        EXPECT_NE(help.find(named), std::string::npos) << named;
    }
    // Every display driver the program makes is named in the usage.
    for (const char* driver : {" cds ", " vga ", " vgax ", " ddf640 ", " d3d", " dd640 "})
        EXPECT_NE(help.find(driver), std::string::npos) << driver;
}

TEST_F(WinkalvUser, TheFullScreenDriverRunsWhereTheDisplayDevicesAreOffered) {
    auto offered = Run({"/+debugconsole", "/driver=ddf640"}, {{"KALV_FAKE_DIRECTX", "1"}});
    EXPECT_EQ(offered.exitCode, 0);
    EXPECT_NE(offered.output.find("Initialising graphics device driver: Direct Draw (Full Screen "
                                  "640*480)...\nSwitching to 16-bit mode...\n"),
              std::string::npos)
        << offered.output;
    // The system folder of drive C: holds the offered modules as files carrying a version.
    const char* modules[] = {"DDRAW.DLL", "DSPDIB32.DLL", "DISPDIB.DLL"};
    for (const char* name : modules) {
        const std::string stub = data.Read(std::string("C/WINDOWS/SYSTEM/") + name);
        EXPECT_NE(stub.find("\xBD\x04\xEF\xFE"), std::string::npos) << name;
    }

    auto withdrawn = Run({"/+debugconsole", "/driver=ddf640"}, {{"KALV_FAKE_DIRECTX", "0"}});
    EXPECT_EQ(withdrawn.exitCode, 0);
    EXPECT_NE(withdrawn.output.find(
                  "CGDIInit::_Initialise - failed to create Direct Draw 640x400 full screen "
                  "driver\nCGDIInit::_Initialise - Unable to create requested driver. Defaulting "
                  "to CDS driver.\nInitialising graphics device driver: CDS...\n"),
              std::string::npos)
        << withdrawn.output;
    for (const char* name : modules)
        EXPECT_FALSE(data.Exists(std::string("C/WINDOWS/SYSTEM/") + name)) << name;
}

// The windowed DirectDraw driver draws on a desktop of 8 or 16 bits only; the desktop here is
// of 32, so the game says why in the log and shows its window through the CDS driver.
TEST_F(WinkalvUser, TheWindowedDirectDrawDriverFallsBackToTheWindowOnTheDeepDesktop) {
    auto r = Run({"/+debugconsole", "/driver=dd640"}, {{"KALV_FAKE_DIRECTX", "1"}});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.output.find("the desktop shows 32 bits a pixel, the driver draws in 8 or 16 only"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("Defaulting to CDS driver.\nInitialising graphics device driver: "
                            "CDS...\n"),
              std::string::npos)
        << r.output;
}

// Each folder that does not work gives one line, and the run goes on (to the game's request
// for its CD, which these runs do not have).
TEST_F(WinkalvUser, FoldersThatDoNotWorkAreNamedOnce) {
    const std::string missingCd = folder.File("no-such-cd");
    const std::string cdRequest =
        "[Unable to locate Kalvenor CD] Please place Kalvenor CD in local CD drive\n";
    struct Case {
        kalv::test::Environment environment;
        std::string line;
    } cases[] = {
        {{{"KALV_DATA_DIR", "/proc/kalvenor-data"}},
         "The data folder /proc/kalvenor-data cannot be created or written: settings and the "
         "registry will not be kept.\n"},
        {{{"KALV_CDROM", missingCd}},
         "KALV_CDROM names no folder (" + missingCd + "): there is no CD-ROM drive D:.\n"},
    };
    for (const Case& c : cases) {
        auto r = Run({}, c.environment);
        EXPECT_EQ(r.exitCode, 0) << c.line;
        EXPECT_EQ(r.errors, c.line + cdRequest);
    }
    EXPECT_EQ(Run({}).errors, cdRequest);
}

} // namespace
