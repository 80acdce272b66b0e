// A window's menu bar through the SDL host on a real display (a virtual X server in CI): the
// bar shows above the client area, a popup shows its items greyed and ticked as the menu holds
// them, and the user's clicks and keys, sent through the X server's test extension, choose a
// command that reaches the window as the menu choice does.
#include <SDL.h>

#include <string>

#include "display_wait.h"
#include "gdi_fixture.h"
#include "plat/testing/host.h"

// Xlib's macros (None, Bool ...) come last, after every header that could use the names.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace gdi_test {
namespace {

using window_test::PumpUntil;

constexpr const char* kTitle = "Kalvenor menu test";
constexpr WORD kMenuId = 101;
constexpr std::uint32_t kFace = 0xC0C0C0;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kGrey = 0x808080;

// Popup 0 and 1 of the bar, with an item of each state.
enum : UINT {
    kQuitToFront = 40025,
    kExit = 40001,
    kZoom1 = 40005,
    kZoom2 = 40006,
    kMovies = 40010,
    kSound = 40024,
    kContents = 40004,
};

class SdlMenuBar : public GdiTest {
protected:
    using Seen = window_test::Seen;

    void SetUp() override {
        GdiTest::SetUp();
        std::string error;
        ASSERT_TRUE(plat::testing::UseHost(HostKind::Sdl, &error))
            << "this test needs a display (run it under xvfb-run): " << error;
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
        RegisterMenuResource(
            kMenuId, {{"&File", {{"Quit To &Frontend", kQuitToFront, MF_GRAYED}, {"E&xit", kExit}}},
                      {"&Options",
                       {{"Zoom x&1", kZoom1, MF_CHECKED},
                        {"Zoom x&2", kZoom2, MF_GRAYED},
                        {"", 0, MF_SEPARATOR},
                        {"&Movies", kMovies, MF_CHECKED},
                        {"&Sound", kSound}}},
                      {"&Help", {{"&Contents", kContents}}}});
        window_ = Make(WS_POPUP | WS_VISIBLE, 100, 100, 320, 240 + GetSystemMetrics(SM_CYMENU),
                       nullptr, window_test::kRecorder, kTitle);
        ASSERT_TRUE(SetMenu(window_, LoadMenuA(nullptr, MAKEINTRESOURCEA(kMenuId))));
        // Something to see in the client area: its picture must show below the bar unchanged.
        MemoryBitmap bitmap = MakeBitmap16(320, 240);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                bitmap.Set16(x, y, Pixel555(x % 32, 16, y % 32));
        HDC dc = GetDC(window_);
        EXPECT_TRUE(BitBlt(dc, 0, 0, 320, 240, bitmap.dc, 0, 0, SRCCOPY));
        ReleaseDC(window_, dc);
        bitmap.Release();
        Pump();
        window_test::Journal().clear();
        sent_ = plat::testing::HostInputTaken();
    }
    void TearDown() override {
        if (display_) XCloseDisplay(display_);
        plat::testing::UseHost(HostKind::Headless);
        GdiTest::TearDown();
    }

    // Pumps until the host has taken every key and button sent so far, so that an input that
    // should do nothing has had its chance: however long the X server and SDL take to pass
    // them on, what follows looks only once they are in.
    void Settle() const {
        const unsigned long sent = sent_;
        ASSERT_TRUE(PumpUntil([sent] { return plat::testing::HostInputTaken() >= sent; }))
            << "the host took " << plat::testing::HostInputTaken() << " of " << sent
            << " keys and buttons";
    }

    bool Open(int popup) const {
        return plat::testing::HostMenuPlace(window_, popup, 0).has_value();
    }

    // Clicks the middle of a title (item -1) or of an item of the open popup.
    void Click(int popup, int item) {
        auto place = plat::testing::HostMenuPlace(window_, popup, item);
        ASSERT_TRUE(place.has_value()) << "popup " << popup << " item " << item << " not shown";
        XTestFakeMotionEvent(display_, -1, (place->left + place->right) / 2,
                             (place->top + place->bottom) / 2, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XSync(display_, False);
        sent_ += 2;
    }

    void Press(KeySym key) {
        const KeyCode code = XKeysymToKeycode(display_, key);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XSync(display_, False);
        sent_ += 2;
    }
    // The key pressed while Alt is held.
    void PressWithAlt(KeySym key) {
        const KeyCode alt = XKeysymToKeycode(display_, XK_Alt_L);
        XTestFakeKeyEvent(display_, alt, True, CurrentTime);
        Press(key);
        XTestFakeKeyEvent(display_, alt, False, CurrentTime);
        XSync(display_, False);
        sent_ += 2;
    }

    // The keyboard goes to the real window that shows ours.
    void FocusRealWindow() {
        for (Uint32 id = 1; id < 64; ++id) {
            SDL_Window* real = SDL_GetWindowFromID(id);
            if (!real || std::string(SDL_GetWindowTitle(real)) != kTitle) continue;
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            ASSERT_TRUE(SDL_GetWindowWMInfo(real, &info)) << SDL_GetError();
            XSetInputFocus(display_, info.info.x11.window, RevertToParent, CurrentTime);
            XSync(display_, False);
            // SDL names the window that has the keyboard's focus in each key it passes on: the
            // keys go to the menu only once SDL has taken the focus change.
            ASSERT_TRUE(PumpUntil([real] { return SDL_GetKeyboardFocus() == real; }))
                << "the real window never took the keyboard's focus";
            return;
        }
        FAIL() << "no real window shows the test's window";
    }

    // The part of the whole window's picture that a title or item covers.
    struct Area {
        int black = 0, grey = 0, face = 0;
    };
    Area Look(const Picture& whole, RECT screen, int fromX = 0, int toX = 1 << 20) const {
        const RECT origin = *plat::testing::HostMenuPlace(window_, 0);
        Area area;
        for (int y = screen.top - origin.top; y < screen.bottom - origin.top; ++y) {
            for (int x = screen.left - origin.left + fromX;
                 x < std::min<int>(screen.right - origin.left, screen.left - origin.left + toX);
                 ++x) {
                const std::uint32_t pixel = whole.At(x, y);
                area.black += pixel == kBlack;
                area.grey += pixel == kGrey;
                area.face += pixel == kFace;
            }
        }
        return area;
    }

    std::vector<WPARAM> Commands() const {
        std::vector<WPARAM> commands;
        for (const Seen& seen : window_test::Journal())
            if (seen.window == window_ && seen.message == WM_COMMAND)
                commands.push_back(seen.wParam);
        return commands;
    }

    Display* display_ = nullptr;
    HWND window_ = nullptr;
    // The keys and buttons the host will have taken once it has taken all the test sent.
    unsigned long sent_ = 0;
};

TEST_F(SdlMenuBar, TheBarShowsAboveTheClientArea) {
    const auto whole = plat::testing::ReadHostWindowWithMenuBar(window_);
    ASSERT_TRUE(whole.has_value());
    const int row = GetSystemMetrics(SM_CYMENU);
    EXPECT_EQ(whole->width, 320);
    EXPECT_EQ(whole->height, 240 + row) << "the client area and the bar's row";
    for (int popup = 0; popup < 3; ++popup) {
        const auto title = plat::testing::HostMenuPlace(window_, popup);
        ASSERT_TRUE(title.has_value());
        const Area area = Look(*whole, *title);
        EXPECT_GT(area.black, 10) << "the title's text, popup " << popup;
        EXPECT_GT(area.face, area.black) << "on the bar's face, popup " << popup;
    }
    const auto client = plat::testing::ReadHostWindow(window_);
    ASSERT_TRUE(client.has_value());
    const Picture drawn = plat::testing::ReadShownPicture(window_);
    ASSERT_EQ(client->height, 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            ASSERT_EQ(client->At(x, y), drawn.At(x, y)) << x << "," << y;
            ASSERT_EQ(whole->At(x, y + row), drawn.At(x, y))
                << "below the bar at " << x << "," << y;
        }
    EXPECT_FALSE(Open(0));
    EXPECT_FALSE(Open(1));
}

TEST_F(SdlMenuBar, APopupShowsGreyedAndTickedItemsAndOnlyAnEnabledOneIsChosen) {
    Click(1, -1);
    ASSERT_TRUE(PumpUntil([&] { return Open(1); })) << "a click on the title opens its popup";
    const auto whole = plat::testing::ReadHostWindowWithMenuBar(window_);
    ASSERT_TRUE(whole.has_value());
    const auto item = [&](int index) { return *plat::testing::HostMenuPlace(window_, 1, index); };
    const Area zoom1 = Look(*whole, item(0), 0, 16); // the tick's column
    const Area sound = Look(*whole, item(4), 0, 16);
    EXPECT_GT(zoom1.black, 5) << "a ticked item shows its mark";
    EXPECT_EQ(sound.black, 0) << "an item without a tick shows none";
    const Area zoom2 = Look(*whole, item(1), 16);
    EXPECT_GT(zoom2.grey, 10) << "a greyed item's text is grey";
    EXPECT_EQ(zoom2.black, 0);
    EXPECT_GT(Look(*whole, item(4), 16).black, 10) << "an enabled item's text is black";

    Click(1, 1);
    Settle();
    EXPECT_TRUE(Commands().empty()) << "a greyed item cannot be chosen";
    EXPECT_TRUE(Open(1)) << "and the popup stays open";

    Click(1, 3);
    ASSERT_TRUE(PumpUntil([&] { return !Commands().empty(); }));
    EXPECT_FALSE(Open(1)) << "choosing closes the popup";
    const Seen chosen = Last(window_, WM_COMMAND);
    EXPECT_EQ(MessagesOf(window_, {WM_LBUTTONDOWN, WM_LBUTTONUP}), std::vector<UINT>{})
        << "the clicks on the menu are the menu's";

    // The same choice made by the test control arrives alike.
    window_test::Journal().clear();
    plat::testing::ChooseMenuItem(window_, kMovies);
    Pump();
    const Seen controlled = Last(window_, WM_COMMAND);
    EXPECT_EQ(chosen.wParam, controlled.wParam);
    EXPECT_EQ(chosen.lParam, controlled.lParam);
    EXPECT_EQ(LOWORD(chosen.wParam), kMovies);
}

// As on the desktop: with a popup open, the pointer on another title opens that popup and a
// click there keeps it open; only a second click on the title of the open popup closes it.
TEST_F(SdlMenuBar, AClickOnAnotherTitleOpensItsPopup) {
    Click(0, -1);
    ASSERT_TRUE(PumpUntil([&] { return Open(0); }));
    Click(1, -1);
    ASSERT_TRUE(PumpUntil([&] { return Open(1); })) << "the other title's popup opens";
    Settle();
    EXPECT_TRUE(Open(1)) << "and stays open under the click";
    EXPECT_FALSE(Open(0));
    Click(2, -1);
    ASSERT_TRUE(PumpUntil([&] { return Open(2); }));
    Settle();
    EXPECT_TRUE(Open(2));
    Click(2, -1);
    ASSERT_TRUE(PumpUntil([&] { return !Open(2); })) << "a second click on its title closes it";
    Click(1, -1);
    ASSERT_TRUE(PumpUntil([&] { return Open(1); })) << "a click on a title opens a closed bar";
    Click(1, -1);
    ASSERT_TRUE(PumpUntil([&] { return !Open(1); })) << "and the next click closes it again";
    Settle();
    EXPECT_EQ(MessagesOf(window_, {WM_LBUTTONDOWN, WM_LBUTTONUP}), std::vector<UINT>{});
    EXPECT_TRUE(Commands().empty());
}

TEST_F(SdlMenuBar, AClickBesideAnOpenPopupClosesItAndReachesNothing) {
    Click(0, -1);
    ASSERT_TRUE(PumpUntil([&] { return Open(0); }));
    const RECT title = *plat::testing::HostMenuPlace(window_, 0);
    XTestFakeMotionEvent(display_, -1, title.left + 300, title.top + 200, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
    ASSERT_TRUE(PumpUntil([&] { return !Open(0); }));
    Settle();
    EXPECT_EQ(MessagesOf(window_, {WM_LBUTTONDOWN, WM_LBUTTONUP}), std::vector<UINT>{});
    EXPECT_TRUE(Commands().empty());
}

TEST_F(SdlMenuBar, TheKeyboardOpensTheFirstPopupChoosesAndCloses) {
    FocusRealWindow();
    Press(XK_F10);
    ASSERT_TRUE(PumpUntil([&] { return Open(0); })) << "F10 opens the first popup";
    window_test::Journal().clear();
    Press(XK_Escape);
    ASSERT_TRUE(PumpUntil([&] { return !Open(0); })) << "Escape closes it";
    Settle();
    EXPECT_EQ(MessagesOf(window_, {WM_KEYDOWN, WM_KEYUP}), std::vector<UINT>{})
        << "the keys that worked the menu are not the window's";

    Press(XK_Alt_L);
    ASSERT_TRUE(PumpUntil([&] { return Open(0); })) << "Alt alone opens it too";
    Press(XK_Return);
    Settle();
    EXPECT_TRUE(Commands().empty()) << "the first item is greyed";
    Press(XK_Down);
    Press(XK_Return);
    ASSERT_TRUE(PumpUntil([&] { return !Commands().empty(); }));
    EXPECT_EQ(Commands(), std::vector<WPARAM>{kExit});
    EXPECT_FALSE(Open(0));

    window_test::Journal().clear();
    Press(XK_a);
    ASSERT_TRUE(PumpUntil([&] { return !MessagesOf(window_, {WM_KEYUP}).empty(); }))
        << "with the menu closed, keys reach the window again";
}

TEST_F(SdlMenuBar, AltWithATitlesLetterOpensItsPopupAndAnItemsLetterChoosesIt) {
    FocusRealWindow();
    PressWithAlt(XK_o);
    ASSERT_TRUE(PumpUntil([&] { return Open(1); })) << "Alt+O opens Options";
    Press(XK_2);
    Settle();
    EXPECT_TRUE(Commands().empty()) << "Zoom x2 is greyed";
    EXPECT_TRUE(Open(1));
    Press(XK_m);
    ASSERT_TRUE(PumpUntil([&] { return !Commands().empty(); }));
    EXPECT_EQ(Commands(), std::vector<WPARAM>{kMovies});
    EXPECT_FALSE(Open(1));

    window_test::Journal().clear();
    PressWithAlt(XK_h);
    ASSERT_TRUE(PumpUntil([&] { return Open(2); })) << "Alt+H opens Help";
    PressWithAlt(XK_f);
    ASSERT_TRUE(PumpUntil([&] { return Open(0); })) << "Alt+F moves to File";
    Press(XK_x);
    ASSERT_TRUE(PumpUntil([&] { return !Commands().empty(); }));
    EXPECT_EQ(Commands(), std::vector<WPARAM>{kExit});
    EXPECT_EQ(MessagesOf(window_, {WM_KEYDOWN, WM_KEYUP}), std::vector<UINT>{})
        << "the letters that worked the menu are not the window's";
}

} // namespace
} // namespace gdi_test
