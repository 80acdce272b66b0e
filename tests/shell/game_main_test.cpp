// The game main's checks before anything is made: another game window brought to the front, an
// autorun window told to close, the CD asked for until found, and the window title.
#include <gtest/gtest.h>

#include <string>

#include "plat/testing/message_boxes.h"
#include "plat/testing/windows.h"
#include "plat/user.h"
#include "shell/game_main.h"
#include "shell/game_window.h"
#include "support/library_heap.h"

namespace {

using namespace plat;

// The messages that reached windows of the test's classes.
std::vector<MSG>& Received() {
    // One list serves all windows and outlives each test, so it has to be cleared before messages
    // are counted.
    static std::vector<MSG> received;
    return received;
}

// Runs as the window procedure of every class registered here. It notes the message and then
// passes it on, so creating, showing and destroying windows still get their default handling.
LRESULT Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Received().push_back({window, message, wParam, lParam, 0, {}});
    return DefWindowProcA(window, message, wParam, lParam);
}

class OtherWindows : public ::testing::Test {
protected:
    // The window system scope is a member, so it already exists when the classes are registered
    // here. RegisterClassA answers 0 on failure, which ends the set-up.
    void SetUp() override {
        Received().clear();
        for (const char* name :
             {"CT_Base_Window_Class", "CT_Base_Window_Class_wCursor", "Other_Class"}) {
            WNDCLASSA windowClass;
            windowClass.lpfnWndProc = Record;
            windowClass.lpszClassName = name;
            ASSERT_NE(RegisterClassA(&windowClass), 0);
        }
    }
    // The window shown last becomes the foreground window, which the tests use to arrange who is
    // in front. A failed creation is only an EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    static HWND Make(const char* windowClass, const char* title) {
        HWND w = CreateWindowExA(0, windowClass, title, WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
        EXPECT_NE(w, nullptr);
        ShowWindow(w, SW_SHOW);
        return w;
    }
    // Posted messages reach Record only when they are dispatched, so this must run before looking
    // for one in the list.
    static void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    static bool GotUserMessage(HWND w) {
        for (const MSG& m : Received())
            if (m.hwnd == w && m.message == WM_USER && m.wParam == 0 && m.lParam == 0) return true;
        return false;
    }

    plat::testing::WindowSystemScope windows;
};

// The prefix counts only at the start of the title, and an empty prefix accepts any title. The
// class must match in full: the _wCursor class begins with the wanted name and is still refused.
TEST_F(OtherWindows, AWindowMatchesOnItsExactClassAndItsTitlesPrefix) {
    struct Case {
        const char* windowClass;
        const char* title;
        const char* prefix;
        const char* wantedClass;
        bool found;
    } const cases[] = {
        {"CT_Base_Window_Class", "Kalvenor", "Kalvenor", "CT_Base_Window_Class", true},
        {"CT_Base_Window_Class", "Kalvenor Beta v1", "Kalvenor", "CT_Base_Window_Class", true},
        {"CT_Base_Window_Class", "Kalven", "Kalvenor", "CT_Base_Window_Class", false},
        {"CT_Base_Window_Class", "The Kalvenor", "Kalvenor", "CT_Base_Window_Class", false},
        {"Other_Class", "Kalvenor", "Kalvenor", "CT_Base_Window_Class", false},
        {"CT_Base_Window_Class_wCursor", "Kalvenor", "Kalvenor", "CT_Base_Window_Class", false},
        {"CT_Base_Window_Class", "anything", "", "CT_Base_Window_Class", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.windowClass) + " / " + c.title);
        HWND w = Make(c.windowClass, c.title);
        EXPECT_EQ(FindTopLevelWindow(c.prefix, c.wantedClass, 0), c.found ? w : nullptr);
        // A window left over from a matching case would be found by the later cases that expect
        // nullptr.
        DestroyWindow(w);
    }
}

// The game's window is made first, so the other one covers it and the check has something to
// raise. An answer of 1 reports a running game, 0 that none was found.
TEST_F(OtherWindows, AnotherGameIsRaisedAndAnAutorunIsToldToClose) {
    HWND game = Make("CT_Base_Window_Class", "Kalvenor");
    HWND other = Make("Other_Class", "Kalvenor");
    ASSERT_EQ(GetForegroundWindow(), other);
    EXPECT_EQ(CheckOtherInstances(), 1);
    EXPECT_EQ(GetForegroundWindow(), game);
    // With this window still there the second check would answer 1 again and never show the
    // autorun case. The Other_Class window stays, and its title alone does not make it count as a
    // game.
    DestroyWindow(game);

    HWND autorun = Make("CT_Base_Window_Class_wCursor", "Welcome to Kalvenor (CD)");
    // Takes the foreground from the autorun window, so the last expectation can tell whether the
    // check raised it.
    Make("Other_Class", "x");
    // Drops what creating and showing the windows recorded, so a match must come from the check
    // itself.
    Received().clear();
    EXPECT_EQ(CheckOtherInstances(), 0);
    Pump();
    EXPECT_TRUE(GotUserMessage(autorun));
    EXPECT_NE(GetForegroundWindow(), autorun);
}

// The long form still begins with the bare name, so a search by the prefix "Kalvenor" finds a
// window with either title.
TEST(GameTitle, MasterIsTheNameAloneAndOtherStatesTheLongForm) {
    EXPECT_EQ(GameTitle("Master"), "Kalvenor");
    EXPECT_EQ(GameTitle("Beta"), "Kalvenor Beta v1.4.0.47 (7/4/1997)");
}

TEST(CdCheck, CancelEndsTheGameBeforeAnythingIsMade) {
    kalv::test::LibraryHeap heap;
    plat::testing::WindowSystemScope windows;
    plat::testing::MessageBoxScript boxes;
    // The answers are used in order. OK makes the game look again, and as nothing has supplied the
    // CD meanwhile, a second box appears; Cancel then ends the loop, and GameMain returns 0
    // without having made a window.
    boxes.Answer(IDOK);
    boxes.Answer(IDCANCEL);
    COptionStore options;
    EXPECT_EQ(GameMain(options), 0);
    const auto shown = boxes.Shown();
    // Fixes the number of boxes first, since the loop below would pass on an empty list.
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& box : shown) {
        EXPECT_EQ(box.text, "Please place Kalvenor CD in local CD drive");
        EXPECT_EQ(box.caption, "Unable to locate Kalvenor CD");
        EXPECT_EQ(box.type, MB_OKCANCEL | MB_SETFOREGROUND);
    }
    EXPECT_EQ(GameWindow(), nullptr);
}

} // namespace
