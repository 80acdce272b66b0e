// The autorun program run as a user runs it, from a CD folder seen as drive D: labelled
// KALV14M, with its per-user data in a temporary folder that the test shares: a second start
// beside a running autorun, which brings the first one's window to the front, the game's
// message that ends it, a registered patch, the library subsystems it starts, and --help and
// --version.
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "plat/desktop.h"
#include "plat/registry.h"
#include "plat/testing/desktop.h"
#include "plat/testing/registry.h"
#include "plat/testing/windows.h"
#include "plat/window.h"
#include "support/child_process.h"
#include "testkit/fake_cd.h"

namespace {

using namespace plat;

class AutorunProgram : public ::testing::Test {
protected:
    void SetUp() override {
        kalv::testkit::FakeCd cd;
        cd.autorun = AUTORUN_PATH;
        cd.game = KALV_ARGUMENTS_PROGRAM;
        ASSERT_TRUE(kalv::testkit::WriteFakeCd(cdFolder.Path(), cd));
        ASSERT_TRUE(JoinUserDesktop());
    }
    void TearDown() override { plat::testing::LeaveUserDesktop(); }

    kalv::test::Environment Environment() const {
        return {{"KALV_HOST", "headless"},
                {"KALV_DATA_DIR", data.Path()},
                {"KALV_CDROM", cdFolder.Path()},
                {"KALV_CDROM_LABEL", "KALV14M"}};
    }
    // The autorun on the CD, started in the CD's folder. The test waits for what it does;
    // only an autorun that hangs meets RunProgram's limit, which ends it and fails its test.
    kalv::test::ChildResult Run(const std::vector<std::string>& arguments) {
        return kalv::test::RunProgram(cdFolder.File("AUTORUN.EXE"), arguments, cdFolder.Path(),
                                      Environment());
    }
    std::future<kalv::test::ChildResult> Start(const std::vector<std::string>& arguments) {
        return std::async(std::launch::async, [this, arguments] { return Run(arguments); });
    }
    // The autorun's window among the user's windows, once it is there; null when the autorun
    // ended without it.
    static HWND WaitForAutorun(const std::future<kalv::test::ChildResult>& autorun) {
        HWND window = nullptr;
        kalv::test::SeenWhileRunning(autorun, [&] {
            for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
                char title[256] = {};
                GetWindowTextA(w, title, sizeof title);
                if (std::strcmp(title, "Welcome to Kalvenor V1.4.0.5") == 0) {
                    window = w;
                    return true;
                }
            }
            return false;
        });
        return window;
    }
    // A window of this program, brought to the front as the user would.
    static HWND MakeFrontWindow() {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "Other_Program";
        RegisterClassA(&windowClass);
        HWND w = CreateWindowExA(0, "Other_Program", "Another program", WS_OVERLAPPEDWINDOW, 0, 0,
                                 100, 100, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(w, nullptr);
        ShowWindow(w, SW_SHOW);
        plat::testing::ActivateWindow(w);
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        return w;
    }
    // Whether the autorun's window comes to the front of the user's desktop while it runs.
    static bool WaitForFront(const std::future<kalv::test::ChildResult>& autorun, HWND window) {
        return kalv::test::SeenWhileRunning(
            autorun, [window] { return plat::testing::FrontWindow() == window; });
    }
    // Starts the autorun, waits for its window and posts the game's message to it.
    kalv::test::ChildResult RunUntilTheGamesMessage(const std::vector<std::string>& arguments) {
        auto first = Start(arguments);
        HWND window = WaitForAutorun(first);
        EXPECT_NE(window, nullptr);
        if (window) PostMessageA(window, WM_USER, 0, 0);
        return first.get();
    }
    void RegisterPatch(const std::string& program) {
        HKEY key{};
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                                  "SOFTWARE\\Aldermoor\\Corbel Tinworks\\Kalvenor\\Patches", 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, "Autorun", 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(program.c_str()),
                                 static_cast<DWORD>(program.size() + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    kalv::test::TempFolder data;
    kalv::test::TempFolder cdFolder;
    plat::testing::DataFolder dataFolder{data.Path()};
    plat::testing::WindowSystemScope windows;
};

TEST_F(AutorunProgram, ASecondStartEndsAtOnceAndTheGamesMessageEndsTheFirst) {
    auto first = Start({"/+debugconsole"});
    HWND window = WaitForAutorun(first);
    ASSERT_NE(window, nullptr) << first.get().output;

    // The user works in another program's window meanwhile.
    const HWND other = MakeFrontWindow();
    ASSERT_EQ(plat::testing::FrontWindow(), other);

    // The second start ends by itself while the first runs on: one that waited for the first
    // would meet its limit, since the test ends the first only after the second.
    auto second = Run({"/+debugconsole"});
    EXPECT_EQ(second.exitCode, 0) << second.errors;
    EXPECT_EQ(second.output.find("Sound is"), std::string::npos) << "no window of its own";
    // The second start brought the first one's window to the front.
    EXPECT_TRUE(WaitForFront(first, window));
    PostMessageA(window, WM_USER, 0, 0);
    const auto r = first.get();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.output.find("Shutdown Requested.\n"), std::string::npos) << r.output;

    // It started every library subsystem but the saved-game backups.
    for (const char* name :
         {"Autorun Initialisation", "MainMemoryManager", "Debug Window", "OutputStream",
          "Statistics Manager", "Input", "Input Translator", "Primitives", "WindowManager",
          "Windows GDI SubSystem", "Palette Manager Load SubSystem", "FileSystem", "File",
          "FileSystemDevices", "Registry", "Vez Load SubSystem", "Sound"}) {
        EXPECT_NE(r.output.find(std::string("INIT : OK : ") + name + " : "), std::string::npos)
            << name;
    }
    EXPECT_EQ(r.output.find("BackupSystem"), std::string::npos) << r.output;
}

TEST_F(AutorunProgram, ARegisteredPatchRunsInsteadUnlessItIsMissingOrTheAutorunItself) {
    RegisterPatch("D:\\WINKALV.EXE");
    const auto patched = Run({"/+debugconsole"});
    EXPECT_EQ(patched.exitCode, 0);
    EXPECT_NE(patched.output.find("Found patch -- D:\\WINKALV.EXE\n"), std::string::npos)
        << patched.output;
    EXPECT_NE(patched.output.find("arg D:\\WINKALV.EXE\n"), std::string::npos) << patched.output;
    EXPECT_EQ(patched.output.find("Sound is"), std::string::npos) << patched.output;

    for (const char* ignored : {"D:\\MISSING.EXE", "D:\\AUTORUN.EXE"}) {
        SCOPED_TRACE(ignored);
        RegisterPatch(ignored);
        const auto r = RunUntilTheGamesMessage({"/+debugconsole"});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_NE(r.output.find(std::string("Found patch -- ") + ignored), std::string::npos)
            << r.output;
        // The library's error stream reaches the console with the log.
        EXPECT_NE((r.output + r.errors).find("it is ignored"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("Shutdown Requested.\n"), std::string::npos) << r.output;
    }
}

TEST_F(AutorunProgram, HelpAndVersionAnswerBeforeTheLibraryStarts) {
    struct Case {
        const char* argument;
        const char* expected;
    } const cases[] = {
        {"--help", "Usage: autorun [options]\n"},
        {"-h", "KALV_DRIVES"},
        {"--version", "autorun 1.4"},
    };
    for (const Case& c : cases) {
        const auto r = Run({c.argument});
        EXPECT_EQ(r.exitCode, 0) << c.argument;
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("INIT : "), std::string::npos) << r.output;
    }
}

} // namespace
