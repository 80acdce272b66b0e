// The autorun program run as a user runs it, from a CD folder seen as drive D: labelled
// KALV14M, with its per-user data in a temporary folder that the test shares: a second start
// beside a running autorun, which brings the first one's window to the front, the game's
// message that ends it, a registered patch, the library subsystems it starts, and --help and
// --version.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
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
    // The autorun on the CD, started in the CD's folder.
    kalv::test::ChildResult Run(const std::vector<std::string>& arguments) {
        return kalv::test::RunProgram(cdFolder.File("AUTORUN.EXE"), arguments, cdFolder.Path(),
                                      Environment(), 60);
    }
    std::future<kalv::test::ChildResult> Start(const std::vector<std::string>& arguments) {
        return std::async(std::launch::async, [this, arguments] { return Run(arguments); });
    }
    // The autorun's window among the user's windows, once it is there.
    static HWND WaitForAutorun() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
                char title[256] = {};
                GetWindowTextA(w, title, sizeof title);
                if (std::strcmp(title, "Welcome to Kalvenor V1.4.0.5") == 0) return w;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return nullptr;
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
    // Whether the window comes to the front of the user's desktop within a while.
    static bool WaitForFront(HWND window) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (plat::testing::FrontWindow() != window) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    // Starts the autorun, waits for its window and posts the game's message to it.
    kalv::test::ChildResult RunUntilTheGamesMessage(const std::vector<std::string>& arguments) {
        auto first = Start(arguments);
        HWND window = WaitForAutorun();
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
    HWND window = WaitForAutorun();
    ASSERT_NE(window, nullptr);

    // The user works in another program's window meanwhile.
    const HWND other = MakeFrontWindow();
    ASSERT_EQ(plat::testing::FrontWindow(), other);

    const auto started = std::chrono::steady_clock::now();
    auto second = Run({"/+debugconsole"});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_EQ(second.output.find("Sound is"), std::string::npos) << "no window of its own";
    // The second start brought the first one's window to the front.
    EXPECT_TRUE(WaitForFront(window));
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
