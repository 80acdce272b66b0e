// The game window's menu bar through the SDL host on a real display (a virtual X server in
// CI): menu 101 shows File, Options and Help above the view, greyed and ticked as UpdateMenus
// leaves them, and an item the user clicks reaches the window's menu commands.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "plat/menu.h"
#include "plat/testing/host.h"
#include "plat/testing/windows.h"
#include "plat/window.h"
#include "shell_fixture.h"

// Xlib's macros (None, Bool ...) come last, after every header that could use the names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace shell_test {
namespace {

namespace pt = plat::testing;

constexpr plat::UINT kInertiaItem = 40020;
constexpr plat::UINT kSoundItem = 40024;
constexpr plat::UINT kQuitToFrontendItem = 40025;

// The position of an entry among its popup's entries, as the host lays them out.
int PositionOf(plat::HMENU popup, const std::string& text) {
    for (int i = 0; i < pt::MenuItemCount(popup); ++i)
        if (pt::ReadMenuItem(popup, i, plat::MF_BYPOSITION).text == text) return i;
    return -1;
}

class GameMenuBarOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sdl.started) << "this test needs a display (run it under xvfb-run): "
                                 << sdl.error;
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override {
        if (display) XCloseDisplay(display);
    }

    // Polls the world until the condition holds, however long the X server and SDL take on a
    // busy machine; a minute bounds a wait for something that never comes.
    bool PollUntil(ShellWorld& world, const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            world.Poll();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // Clicks the middle of a popup's title (item -1) or of an item of the open popup.
    void Click(plat::HWND window, int popup, int item) {
        const auto place = pt::HostMenuPlace(window, popup, item);
        ASSERT_TRUE(place.has_value()) << "popup " << popup << " item " << item << " not shown";
        XTestFakeMotionEvent(display, -1, (place->left + place->right) / 2,
                             (place->top + place->bottom) / 2, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
    }

    pt::SdlHostScope sdl;
    Display* display = nullptr;
};

TEST_F(GameMenuBarOnScreen, AClickedItemReachesTheMenuCommands) {
    ShellWorld world;
    CGameWindow* window = world.OpenWindow();
    g_SoundAvailable = 0;
    window->menusReady = 1;
    window->UpdateMenus();
    // The view's top-left corner at the screen's puts the bar above the screen: move it down.
    plat::SetWindowPos(window->hwnd, nullptr, 100, 100, 0, 0,
                       plat::SWP_NOSIZE | plat::SWP_NOZORDER);
    world.Poll();

    plat::HMENU bar = plat::GetMenu(window->hwnd);
    ASSERT_NE(bar, nullptr);
    for (int popup = 0; popup < 3; ++popup)
        EXPECT_TRUE(pt::HostMenuPlace(window->hwnd, popup).has_value()) << "title " << popup;
    // The marks the host draws are the menu's.
    EXPECT_TRUE(pt::ReadMenuItem(bar, kQuitToFrontendItem).grayed) << "not in the game";
    EXPECT_TRUE(pt::ReadMenuItem(bar, kSoundItem).grayed) << "no sound driver";
    EXPECT_TRUE(pt::ReadMenuItem(bar, kInertiaItem).checked);

    const int inertia = PositionOf(pt::SubMenu(bar, 1), "&Inertia F/B");
    ASSERT_GE(inertia, 0);
    world.streams.stream.Clear();
    Click(window->hwnd, 1, -1);
    ASSERT_TRUE(PollUntil(world, [&] { return pt::HostMenuPlace(window->hwnd, 1, 0).has_value(); }))
        << "a click on Options opens its popup";
    Click(window->hwnd, 1, inertia);
    ASSERT_TRUE(PollUntil(world, [] { return g_ForwardInertia == 0; }))
        << "Inertia F/B reached the window's commands";
    EXPECT_EQ(world.streams.stream.Text(), "Movement inertia now off.\n");
    window->UpdateMenus();
    EXPECT_FALSE(pt::ReadMenuItem(bar, kInertiaItem).checked) << "its tick follows";
}

} // namespace
} // namespace shell_test
