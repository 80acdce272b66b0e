// The game window's menu bar as the window system shows it: menu resource 101 with its three
// popups and items, greyed and ticked as UpdateMenus leaves them, and a chosen item reaching the
// window's menu commands; and the in-game menu opened when the window loses the focus.
#include <gtest/gtest.h>

#include "plat/menu.h"
#include "plat/testing/windows.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

namespace pt = plat::testing;

// The popups are compared by position and their marks by command id, so a moved item and a wrongly
// marked one fail separately. The availability and film flags are set before UpdateMenus because
// the marks are worked out there.
TEST(GameMenuBar, ShowsThePopupsWithTheirItemsAndMarks) {
    ShellWorld world;
    CGameWindow* window = world.OpenWindow();
    g_SoundAvailable = 0;
    g_FilmsEnabled = 0;
    // Set by hand here because UpdateMenus leaves the bar as it was while this is 0.
    window->menusReady = 1;
    window->UpdateMenus();
    plat::HMENU bar = plat::GetMenu(window->hwnd);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(pt::MenuItemCount(bar), 3);
    struct Popup {
        const char* title;
        std::vector<const char*> items;
    } popups[] = {
        {"&File", {"Quit To &Frontend", "E&xit"}},
        {"&Options",
         {"Mode X - 256 Colour", "Direct Draw - 16 Bit", "Zoom x&1", "Zoom x&2",
          "&PauseInBacground", "&Movies", "&Inertia F/B", "&Rotation", "&Sound"}},
        {"&Help", {"&Contents", "&Search Topic", "&Help On Help", "&About"}},
    };
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(pt::ReadMenuItem(bar, p, plat::MF_BYPOSITION).text, popups[p].title);
        plat::HMENU popup = pt::SubMenu(bar, p);
        // This has to be an ASSERT: the loop below indexes the expected items with the menu's own
        // count.
        ASSERT_EQ(pt::MenuItemCount(popup), static_cast<int>(popups[p].items.size()));
        for (int i = 0; i < pt::MenuItemCount(popup); ++i)
            EXPECT_EQ(pt::ReadMenuItem(popup, i, plat::MF_BYPOSITION).text, popups[p].items[i]);
    }
    // Grey and tick are independent: 40024 is expected greyed because g_SoundAvailable is 0, yet
    // still ticked. 40010 loses its tick through g_FilmsEnabled but stays selectable.
    struct Mark {
        plat::UINT id;
        bool grayed, checked;
    } marks[] = {
        {40025, true, false}, // not in the game
        {40001, false, false}, {40005, false, true},  {40006, false, false},
        {40023, false, true},  {40010, false, false}, {40020, false, true},
        {40022, false, true},  {40024, true, true}, // no sound driver
    };
    for (const Mark& m : marks) {
        const auto item = pt::ReadMenuItem(bar, m.id);
        EXPECT_EQ(item.grayed, m.grayed) << item.text;
        EXPECT_EQ(item.checked, m.checked) << item.text;
    }
}

TEST(GameMenuBar, TheBarIsLeftAloneUntilTheMenusAreReady) {
    ShellWorld world;
    CGameWindow* window = world.OpenWindow();
    g_SoundAvailable = 0;
    window->UpdateMenus();
    EXPECT_FALSE(pt::ReadMenuItem(plat::GetMenu(window->hwnd), 40024).grayed);
    // Setting the brightness is what marks the menus ready here, so the same UpdateMenus call that
    // changed nothing above now greys 40024.
    window->SetBrightness(128);
    EXPECT_EQ(window->menusReady, 1);
    window->UpdateMenus();
    EXPECT_TRUE(pt::ReadMenuItem(plat::GetMenu(window->hwnd), 40024).grayed);
}

TEST(GameMenuBar, AChosenItemReachesTheMenuCommands) {
    ShellWorld world;
    CGameWindow* window = world.OpenWindow();
    // Drops whatever opening the window wrote, since the text is compared whole below.
    world.streams.stream.Clear();
    pt::ChooseMenuItem(window->hwnd, 40020); // Inertia F/B
    world.Poll();
    world.Poll();
    EXPECT_EQ(g_ForwardInertia, 0);
    EXPECT_EQ(world.streams.stream.Text(), "Movement inertia now off.\n");
}

// The first case opens the menu, and the other four each change one condition of it, so every
// condition is shown to block the opening by itself.
TEST(GameWindowFocus, LosingItInTheGameWithPauseInBackgroundOpensTheInGameMenu) {
    struct Case {
        const char* what;
        ProcessorId processor;
        std::int32_t pause, menuUp, savePanel;
        int opens;
    } cases[] = {
        {"in the game", PROC_GAME, 1, 0, 0, 1},
        {"in the front end", PROC_FRONTEND, 1, 0, 0, 0},
        {"pause in background off", PROC_GAME, 0, 0, 0, 0},
        {"the menu is up already", PROC_GAME, 1, 1, 0, 0},
        {"the save panel is open", PROC_GAME, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        ShellWorld world;
        RecordingMakers makers;
        CGameWindow* window = world.OpenWindow();
        // The switch comes before the case's flags are written, so nothing done on entering a
        // processor can overwrite them.
        g_ProcessorSwitch.Switch(c.processor);
        window->pauseInBackground = c.pause;
        g_GameMenuUp = c.menuUp;
        g_SavePanelOpen = c.savePanel;
        window->OnFocusLost();
        EXPECT_EQ(g_WorldHold, c.opens ? kWorldHeldByMenu : kWorldRuns) << c.what;
        // For the menu that is up already this stays 1 while the hold above stays kWorldRuns,
        // which tells a menu left alone from one opened a second time.
        EXPECT_EQ(g_GameMenuUp, c.opens || c.menuUp) << c.what;
    }
}

} // namespace
} // namespace shell_test
