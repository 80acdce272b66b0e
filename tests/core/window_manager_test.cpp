// The window manager: keys, buttons, double clicks and menu commands of two library windows
// reaching the Master Input Queue, the pointer-move poll, the quit that the last window's
// destruction gives POLL, the mouse capture, the focus, and the base window classes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/assertion.h"
#include "core/lib_main.h"
#include "core/mouse_region.h"
#include "plat/kernel.h"
#include "plat/testing/exit_trap.h"
#include "plat/testing/message_boxes.h"
#include "window_test_support.h"

namespace {

using kalv::test::TestWindow;
using kalv::test::WindowTest;
using plat::testing::Button;
namespace pt = plat::testing;

// Plays keys, clicks, menu choices and window closings on a simulated window system and checks
// what reaches the log handler, the capture, the focus and POLL's return value. Input needs two
// POLLs: one gathers what was played, the next dispatches it, so the log is read after the second.
// In the expected strings 2 and 1 are key down and up, 6 and 5 button down and up, 7 a pointer
// move and 15 a menu command. The class tests at the end do without the shared fixture, because
// they control the start of the window classes themselves.
constexpr plat::WORD kMenuResource = 101;
constexpr plat::UINT kExitId = 40001;
constexpr plat::UINT kBackId = 40002;
constexpr plat::UINT kHelpId = 40004;  // in the table with command 0
constexpr plat::UINT kStrayId = 40099; // in the menu but in no table

class InputRoadTest : public WindowTest {
protected:
    // The base fixture has already started the manager and attached the log, and the tables below
    // are filled before this body runs, so OpenB can hand them to the window.
    InputRoadTest() {
        plat::RegisterMenuResource(
            kMenuResource,
            {{"&File",
              {{"E&xit", kExitId}, {"&Back", kBackId}, {"&Help", kHelpId}, {"&Stray", kStrayId}}}});
        // A: a borderless window; B: a captioned window with a menu and double-click channels.
        a = Open(kWinShowOnCreate, CRect(200, 100, 100, 50));
        // B opens after A and therefore starts as the active window; the focus test relies on it.
        OpenB();
        // The first POLLs report the pointer even if it never moved. Draining that here lets the
        // tests compare whole strings.
        PollTwice();
    }

    // Also used to get a fresh B after the old one was deleted. Menu id and tables must be set
    // before OpenAs, because opening the window asks GetMenu for them.
    void OpenB() {
        auto* withMenu = new TestWindow(kWinShowOnCreate | kWinCaption | kWinDoubleClickChannels);
        withMenu->menuResource = kMenuResource;
        withMenu->commandTables = tables;
        b = OpenAs(withMenu, CRect(200, 100, 400, 200));
    }

    // A record ties a menu id to the command number that is dispatched: choosing 40001 logs 15:1,
    // choosing 40002 logs 15:17. A null text ends the table.
    CMenuCommand file[4] = {{"E&xit", kExitId, 1, 1, 0, 0},
                            {"&Help", kHelpId, 0, 1, 0, 0},
                            {"&Back", kBackId, 17, 1, 0, 0},
                            {nullptr, 0, 0, 0, 0, 0}};
    // The list of tables ends with a null pointer.
    CMenuCommand* tables[2] = {file, nullptr};
    TestWindow* a = nullptr;
    // The fixture's window list owns both windows. After Delete(b) this pointer is stale until
    // OpenB sets it again.
    TestWindow* b = nullptr;
};

// Each case parks the cursor at the point where it will click, so no pointer move mixes with the
// expected messages. A covers x 100 to 299 and y 50 to 149, B covers x 400 to 599 and y 200 to
// 299, so 150,80 hits A and 450,230 hits B.
TEST_F(InputRoadTest, InputOfTwoWindowsArrivesInTheNextPoll) {
    struct Case {
        const char* what;
        int x, y; // where the cursor waits
        std::function<void()> act;
        std::string expected;
    };
    const Case cases[] = {
        {"keys of A", 150, 80,
         [this] {
             // B is active at the start, and keys go to the active window.
             pt::ActivateWindow(a->hwnd);
             pt::KeyDown('A', 0x1E);
             pt::KeyUp('A', 0x1E);
         },
         "2:65 1:65 "},
        {"keys of B", 450, 230,
         [this] {
             pt::ActivateWindow(b->hwnd);
             pt::KeyDown(0x0D, 0x1C);
             pt::KeyUp(0x0D, 0x1C);
         },
         "2:13 1:13 "},
        {"system keys", 150, 80,
         [] {
             // Windows sends Alt and F10 as system key messages, not as plain key messages, and
             // the empty expected string says that nothing of them is logged.
             pt::KeyDown(0x12, 0x38); // Alt
             pt::KeyUp(0x12, 0x38);
             pt::KeyDown(0x79, 0x44); // F10
             pt::KeyUp(0x79, 0x44);
         },
         ""},
        {"left click in A", 150, 80, [] { pt::Click(Button::Left, 150, 80); },
         "6:150,80:67 5:150,80:67 "},
        {"right click in B", 450, 230, [] { pt::Click(Button::Right, 450, 230); },
         "6:450,230:68 5:450,230:68 "},
        {"double click in A", 150, 80, [] { pt::DoubleClick(Button::Left, 150, 80); },
         "6:150,80:67 5:150,80:67 6:150,80:67 5:150,80:67 "},
        {"double clicks on their own channels in B", 450, 230,
         [] {
             // With the double-click flag the second press comes on a channel three higher, 67 to
             // 70 and 69 to 72, while its release keeps the plain channel. A lacks the flag and
             // logs 67 for both presses.
             pt::DoubleClick(Button::Left, 450, 230);
             pt::DoubleClick(Button::Middle, 450, 230);
         },
         "6:450,230:67 5:450,230:67 6:450,230:70 5:450,230:67 "
         "6:450,230:69 5:450,230:69 6:450,230:72 5:450,230:69 "},
        {"menu commands", 450, 230,
         [this] {
             // Of the three choices one is logged: Exit has command 1, Help is in the table with
             // command 0, and Stray has no record at all.
             pt::ChooseMenuItem(b->hwnd, kExitId);
             pt::ChooseMenuItem(b->hwnd, kHelpId);
             pt::ChooseMenuItem(b->hwnd, kStrayId);
         },
         "15:1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clock.Advance(1000); // no click pairs with the case before
        pt::MoveCursor(c.x, c.y);
        // Dispatches the move to the waiting point and empties the log before the case acts.
        PollTwice();
        c.act();
        Poll();
        EXPECT_EQ(log->Take(), "") << "dispatched in the POLL that gathered it";
        Poll();
        EXPECT_EQ(log->Take(), c.expected);
    }
}

// The order in the log is that of the queue and not that of the calls: the cursor moves first at
// 5000, the key follows at 5005, and the POLL that samples the cursor runs at 5010.
TEST_F(InputRoadTest, KeysKeepTheirInputTimeAndPointerMovesTakeThePollTime) {
    pt::ActivateWindow(a->hwnd);
    PollTwice();
    clock.Set(5000);
    pt::MoveCursor(120, 70);
    clock.Advance(5);
    pt::KeyDown('Q', 0x10);
    clock.Advance(5);
    Poll();
    Poll();
    // The move is sampled when the POLL runs, after the key was pressed.
    EXPECT_EQ(log->text, "2:81 7:120,70 ");
    // The times are compared before Take, which clears them together with the text.
    EXPECT_EQ(log->times, (std::vector<std::uint32_t>{5005, 5010}));
    log->Take();

    // Chosen while the clock still reads 5010, so a time of 6000 can come from the POLL alone.
    pt::ChooseMenuItem(b->hwnd, kBackId);
    clock.Set(6000);
    Poll();
    Poll();
    EXPECT_EQ(log->text, "15:17 ");
    EXPECT_EQ(log->times, (std::vector<std::uint32_t>{6000}))
        << "commands carry the time they are handled";
}

// The poll compares positions, so two moves between POLLs give one message with the last place,
// and a resting cursor gives none.
TEST_F(InputRoadTest, OnePointerMovePerPollThatSawTheCursorMove) {
    EXPECT_EQ(PollTwice(), "");
    pt::MoveCursor(10, 20);
    pt::MoveCursor(30, 40);
    EXPECT_EQ(PollTwice(), "7:30,40 ");
    EXPECT_EQ(PollTwice(), "");
    pt::MoveCursor(31, 40);
    EXPECT_EQ(PollTwice(), "7:31,40 ");
}

// POLL returns 1 once after the last window is gone and 0 otherwise. The cases differ in who
// closes the window, and with that in how many POLLs pass before the report.
TEST_F(InputRoadTest, DestroyingTheLastWindowEndsThePoll) {
    pt::RequestClose(a->hwnd);
    EXPECT_EQ(Poll(), 0) << "one window is left";
    EXPECT_FALSE(a->IsOpen());
    EXPECT_EQ(g_OpenWindowCount, 1);

    struct Case {
        const char* what;
        std::function<void()> close;
        int pollsBefore; // POLLs that run before the one that reports
    };
    // The lambdas capture the fixture and not the window, so they act on whichever B is open when
    // they run.
    const Case cases[] = {
        {"the user closes it", [this] { pt::RequestClose(b->hwnd); }, 0},
        {"the program closes it", [this] { b->Close(); }, 0},
        // A menu command's handler runs in the input dispatch, before the pump of the same
        // POLL: that POLL reports the quit.
        {"a menu handler closes it",
         [this] {
             log->react = [this](CMessage& m) {
                 if (m.type == kMsgMenuCommand) b->Close();
             };
             pt::ChooseMenuItem(b->hwnd, kExitId);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before has closed B. Its object is deleted and a new window opened, and the
        // extra POLL takes in the messages of that opening.
        if (!b->IsOpen()) {
            Delete(b);
            OpenB();
            Poll();
        }
        // Must come before the case acts, since the menu case installs its own reaction.
        log->react = nullptr;
        c.close();
        // For the menu case this POLL gathers the command and returns 0; the next one dispatches
        // it, the handler closes B, and the same call returns 1.
        for (int i = 0; i < c.pollsBefore; ++i)
            EXPECT_EQ(Poll(), 0);
        EXPECT_EQ(Poll(), 1);
        EXPECT_FALSE(b->IsOpen());
        EXPECT_EQ(b->hwnd, nullptr);
        EXPECT_EQ(g_OpenWindowCount, 0);
        EXPECT_EQ(g_TopLevelWindows.head, nullptr);
        EXPECT_EQ(Poll(), 0) << "reported once";
    }
}

// Left goes down, right goes down, left comes up: one button is still held, so A keeps the
// capture. It ends with the release of the right button.
TEST_F(InputRoadTest, ButtonsHeldTogetherKeepTheCaptureUntilTheLastRelease) {
    pt::PressButton(Button::Left, 150, 80);
    Poll();
    EXPECT_EQ(plat::GetCapture(), a->hwnd);
    pt::PressButton(Button::Right, 150, 80);
    pt::ReleaseButton(Button::Left, 150, 80);
    Poll();
    EXPECT_EQ(plat::GetCapture(), a->hwnd);
    pt::ReleaseButton(Button::Right, 150, 80);
    Poll();
    EXPECT_EQ(plat::GetCapture(), nullptr);
}

// Presses and releases may reach the window unevenly. Whatever was missed, the next press must
// capture again and its release must let go, which a leftover count of held buttons would prevent.
TEST_F(InputRoadTest, CaptureLostOrReleaseWithoutPressDoesNotUnpairTheCapture) {
    // The capture goes while the button is held and the button comes up elsewhere.
    pt::PressButton(Button::Left, 150, 80);
    Poll();
    pt::SwitchToOtherProgram();
    Poll();
    EXPECT_EQ(plat::GetCapture(), nullptr);
    // This point lies outside both windows, so neither sees the release.
    pt::ReleaseButton(Button::Left, 900, 700);
    Poll();
    // Puts the next press too far from the last one to count as a double click.
    clock.Advance(1000);
    pt::PressButton(Button::Left, 150, 80);
    Poll();
    EXPECT_EQ(plat::GetCapture(), a->hwnd) << "the next press captures again";
    pt::ReleaseButton(Button::Left, 150, 80);
    Poll();
    EXPECT_EQ(plat::GetCapture(), nullptr);

    // A release whose press nobody saw counts nothing.
    pt::ReleaseButton(Button::Right, 150, 80);
    Poll();
    clock.Advance(1000);
    pt::PressButton(Button::Left, 150, 80);
    Poll();
    EXPECT_EQ(plat::GetCapture(), a->hwnd);
    pt::ReleaseButton(Button::Left, 150, 80);
    Poll();
    EXPECT_EQ(plat::GetCapture(), nullptr);
}

TEST_F(InputRoadTest, TheFocusMakesTheActiveWindow) {
    EXPECT_TRUE(b->IsActive());
    EXPECT_FALSE(a->IsActive());
    // Drops the hook calls made while the windows opened, so the strings below hold the change of
    // focus alone.
    a->events.clear();
    b->events.clear();
    pt::ActivateWindow(a->hwnd);
    Poll();
    EXPECT_TRUE(a->IsActive());
    EXPECT_FALSE(b->IsActive());
    EXPECT_EQ(b->events, "lost ");
    EXPECT_EQ(a->events, "activated ");

    // Closing the active window hands the focus to the remaining one, whereas switching to another
    // program leaves no active window.
    pt::RequestClose(a->hwnd);
    Poll();
    EXPECT_EQ(g_ActiveWindowHandle, b->Handle()) << "the focus passed on to B";
    pt::SwitchToOtherProgram();
    Poll();
    EXPECT_EQ(g_ActiveWindowHwnd, nullptr);
    EXPECT_FALSE(b->IsActive());
}

// A mouse region on a window's input region hears the clicks at its place, also when the
// window is zoomed away from the screen's origin.
class ProbeRegion : public CMouseRegion {
public:
    explicit ProbeRegion(const CRect& rect) : CMouseRegion(rect) {}
    // Logs the point as the region receives it, which is relative to the window's client area and
    // not to the region's own corner.
    void ButtonDown(CPoint p, std::int32_t button) override {
        text += "down " + std::to_string(p.x) + "," + std::to_string(p.y) + ":" +
                std::to_string(button) + " ";
    }
    std::string text;
};

// The region covers 10,10 to 59,49 of the client area. The click at screen 120,75 less the
// window's origin 100,50 gives 20,25, which lies inside it.
TEST_F(WindowTest, RegionsOfTheInputRegionHearClicksAtTheirPlace) {
    TestWindow* w = Open(kWinShowOnCreate | kWinInputRegion, CRect(200, 100, 100, 50));
    auto* probe = new ProbeRegion(CRect(50, 40, 10, 10));
    ASSERT_EQ(w->AttachRegion(probe), 1);
    pt::Click(Button::Left, 100 + 20, 50 + 25);
    PollTwice();
    EXPECT_EQ(probe->text, "down 20,25:0 ");

    probe->text.clear();
    w->SetZoom(2);
    clock.Advance(1000);
    // At zoom 2 the same spot is at screen 140,100: less the origin that is 40,50, and divided by
    // the zoom 20,25 again.
    pt::Click(Button::Left, 100 + 2 * 20, 50 + 2 * 25);
    PollTwice();
    EXPECT_EQ(probe->text, "down 20,25:0 ");

    // The test owns the probe, and the window outlives this body, so the region has to leave the
    // window before it is deleted.
    EXPECT_EQ(w->DetachRegion(probe), 1);
    delete probe;
    TestWindow* plain = Open(kWinShowOnCreate, CRect(50, 50, 600, 400));
    ProbeRegion other(CRect(1, 1, 0, 0));
    EXPECT_EQ(plain->AttachRegion(&other), 0) << "no input region without its flag";
}

class ClassTest : public ::testing::Test {
protected:
    pt::WindowSystemScope scope;
    kalv::test::LibraryHeap heap;
};

TEST_F(ClassTest, TheIconComesFromTheApplicationOrTheBareIconOption) {
    // The loop overwrites these three globals, so their values are kept for the lines after it.
    const plat::HINSTANCE savedInstance = g_hInstance;
    const LibIconSetting savedIcon = g_LibIconSetting;
    const LibMemorySettings savedMemory = g_LibMemorySettings;
    g_hInstance = plat::GetModuleHandleA(nullptr);
    plat::RegisterIconResource(111);
    const plat::HICON own = plat::LoadIconA(g_hInstance, plat::MAKEINTRESOURCEA(111));
    const plat::HICON standard = plat::LoadIconA(nullptr, plat::IDI_APPLICATION);
    ASSERT_NE(own, nullptr);

    struct Case {
        bool applicationIcon;
        bool optionsAllowed;
        const char* commandLine;
        plat::HICON expected;
    };
    const Case cases[] = {
        {true, false, "/icon", own},     // the options may not override
        {true, true, "/icon=5", own},    // no record reads just "icon"
        {true, true, "/icon", standard}, // the bare option: the default icon
        {false, false, "", standard},    {false, false, "/icon", standard},
    };
    // Has to run before the first manager of the loop is made: it takes the program's own
    // subsystems, so that the test's managers hold just what each case creates.
    SubSystemManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.commandLine) + (c.applicationIcon ? " app" : "") +
                     (c.optionsAllowed ? " allowed" : ""));
        pt::ResetWindowSystem();
        // The expected handles were loaded before the reset, so the comparison needs this icon to
        // load under the same handle again.
        plat::RegisterIconResource(111);
        g_LibIconSetting = {111, c.applicationIcon ? 1 : 0};
        g_LibMemorySettings.optionsAllowed = c.optionsAllowed ? 1 : 0;
        // The manager is made before the subsystem that it starts, and as a local it is destroyed
        // after it, the same order as in the window fixture.
        CSubSystemManager manager;
        CWindowManagerInit windowManager;
        // Parse takes a writable buffer, which the literal in the case is not.
        std::string line = c.commandLine;
        manager.Options().Parse(line.data(), 128);
        // The options must be parsed by now, because Init registers the classes and chooses their
        // icon.
        manager.Init();
        EXPECT_EQ(windowManager.initialised, 1);
        plat::WNDCLASSA plain;
        plat::WNDCLASSA arrow;
        ASSERT_TRUE(plat::GetClassInfoA(g_hInstance, kBaseWindowClass, &plain));
        ASSERT_TRUE(plat::GetClassInfoA(g_hInstance, kBaseWindowClassWithCursor, &arrow));
        EXPECT_EQ(plain.hIcon, c.expected);
        EXPECT_EQ(arrow.hIcon, c.expected);
        EXPECT_EQ(plain.hCursor, nullptr) << "the program draws its own pointer";
        EXPECT_EQ(arrow.hCursor, plat::LoadCursorA(nullptr, plat::IDC_ARROW));
        // Without CS_DBLCLKS Windows would send two plain presses in place of a double-click
        // message.
        EXPECT_EQ(plain.style, plat::CS_VREDRAW | plat::CS_HREDRAW | plat::CS_DBLCLKS);
        manager.Quit();
        EXPECT_FALSE(plat::GetClassInfoA(g_hInstance, kBaseWindowClassWithCursor, &arrow));
    }
    g_hInstance = savedInstance;
    g_LibIconSetting = savedIcon;
    g_LibMemorySettings = savedMemory;
}

// The name of the cursor class is registered first by the test, so the library's own registration
// of it fails. The library must then show a message and exit with the fatal code.
TEST_F(ClassTest, FailingToRegisterTheCursorClassIsFatal) {
    plat::WNDCLASSA taken;
    taken.lpfnWndProc = plat::DefWindowProcA;
    taken.lpszClassName = kBaseWindowClassWithCursor;
    ASSERT_NE(plat::RegisterClassA(&taken), 0);
    pt::MessageBoxScript boxes;
    const auto code = pt::CatchExit([] { RegisterBaseWindowClasses(0); });
    // An empty value would mean that the function returned normally.
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, kFatalExitCode);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find("Unable to register base window class"),
              std::string::npos);
}

} // namespace
