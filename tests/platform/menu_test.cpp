// Menus from registered tables: their items and states, menu bars and choosing items.
#include "plat/kernel.h"
#include "window_fixture.h"

namespace window_test {
namespace {

using plat::testing::ReadMenuItem;

constexpr WORD kMenuId = 101;
constexpr UINT kQuitToFrontend = 40025;
constexpr UINT kExit = 40001;
constexpr UINT kZoom1 = 40005;
constexpr UINT kZoom2 = 40006;
constexpr UINT kAbout = 40003;
// No row of the table SetUp registers has this id, so looking it up finds nothing and choosing it
// gives no command.
constexpr UINT kNotThere = 40999;
// The answer of EnableMenuItem and CheckMenuItem when the menu or item is not found. It is -1 as a
// UINT, apart from MF_ENABLED and MF_UNCHECKED, which are 0 and mean an earlier state.
constexpr UINT kNotFound = 0xFFFFFFFF;

// SetUp only registers the table; a test calls Load when it wants a menu and may call it more than
// once. The tests address popups by place, &File 0, &Options 1 and &Help 2, so changing the order
// of the table breaks them.
class Menus : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The separator is an item too, so &File holds three. Zoom x&1 starts checked and Zoom x&2
        // starts greyed, and later tests rely on both as the state before their first change.
        RegisterMenuResource(
            kMenuId,
            {{"&File",
              {{"Quit To &Frontend", kQuitToFrontend}, {"", 0, MF_SEPARATOR}, {"E&xit", kExit}}},
             {"&Options", {{"Zoom x&1", kZoom1, MF_CHECKED}, {"Zoom x&2", kZoom2, MF_GRAYED}}},
             {"&Help", {{"&About", kAbout}}}});
    }
    static HMENU Load() { return LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kMenuId)); }
};

TEST_F(Menus, LoadingBuildsANewMenuFromTheTable) {
    HMENU bar = Load();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(plat::testing::MenuItemCount(bar), 3);
    HMENU file = plat::testing::SubMenu(bar, 0);
    EXPECT_EQ(plat::testing::MenuItemCount(file), 3);
    EXPECT_EQ(ReadMenuItem(bar, 1, MF_BYPOSITION).text, "&Options");
    EXPECT_TRUE(ReadMenuItem(bar, 1, MF_BYPOSITION).popup);
    // Without the position flag the number is a command, looked for inside the popups as well:
    // kZoom1 is found from the bar although it belongs to &Options.
    auto zoom1 = ReadMenuItem(bar, kZoom1);
    EXPECT_TRUE(zoom1.enabled);
    EXPECT_TRUE(zoom1.checked);
    auto zoom2 = ReadMenuItem(bar, kZoom2);
    EXPECT_FALSE(zoom2.enabled);
    EXPECT_TRUE(zoom2.grayed);
    EXPECT_FALSE(ReadMenuItem(bar, 0).exists) << "separators and popups have no command";

    // Each load is a menu of its own.
    HMENU second = Load();
    EnableMenuItem(second, kZoom2, MF_ENABLED);
    EXPECT_FALSE(ReadMenuItem(bar, kZoom2).enabled);

    // Only number 101 is registered, so 102 fails and leaves its reason in GetLastError.
    EXPECT_EQ(LoadMenuA(nullptr, MAKEINTRESOURCEA(102)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(LoadMenuA(nullptr, "GAMEMENU"), nullptr) << "resources are named by number";

    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(bar));
    EXPECT_FALSE(IsMenu(file)) << "its popups go with it";
    // The handle is stale from here on. Calls with it must answer a failure, not the state the
    // exit item had before.
    EXPECT_EQ(EnableMenuItem(bar, kExit, MF_GRAYED), kNotFound);
    EXPECT_FALSE(DestroyMenu(bar));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
}

TEST_F(Menus, EnableAndCheckByCommandOrByPosition) {
    HMENU bar = Load();
    HMENU options = plat::testing::SubMenu(bar, 1);
    // The rows run in order on one menu and build on each other. "disable exit" expects MF_GRAYED
    // as the earlier state because the row before greyed the item, and "check zoom 2 by place"
    // reads it as enabled because an earlier row enabled it.
    struct Case {
        const char* what;
        bool check; // CheckMenuItem, else EnableMenuItem
        HMENU menu;
        UINT item;
        UINT flags;
        UINT answer; // the state before
        // What is read back need not be addressed as it was changed. Place 1 of &Options is read
        // as kZoom2 from the bar, which shows both reach the same item; the rows that fail read
        // &About to see it untouched.
        HMENU readMenu;
        UINT readItem;
        bool enabled;
        bool checked;
    } cases[] = {
        {"grey exit", false, bar, kExit, MF_BYCOMMAND | MF_GRAYED, MF_ENABLED, bar, kExit, false,
         false},
        {"disable exit", false, bar, kExit, MF_BYCOMMAND | MF_DISABLED, MF_GRAYED, bar, kExit,
         false, false},
        {"enable zoom 2", false, bar, kZoom2, MF_BYCOMMAND | MF_ENABLED, MF_GRAYED, bar, kZoom2,
         true, false},
        {"uncheck zoom 1", true, bar, kZoom1, MF_BYCOMMAND | MF_UNCHECKED, MF_CHECKED, bar, kZoom1,
         true, false},
        {"check zoom 2 by place", true, options, 1, MF_BYPOSITION | MF_CHECKED, MF_UNCHECKED, bar,
         kZoom2, true, true},
        {"grey the help popup", false, bar, 2, MF_BYPOSITION | MF_GRAYED, MF_ENABLED, bar, 2, false,
         false},
        {"no such command", false, bar, kNotThere, MF_BYCOMMAND | MF_GRAYED, kNotFound, bar, kAbout,
         true, false},
        {"no such place", true, bar, 3, MF_BYPOSITION | MF_CHECKED, kNotFound, bar, kAbout, true,
         false},
    };
    for (const Case& c : cases) {
        UINT answer = c.check ? CheckMenuItem(c.menu, c.item, c.flags)
                              : EnableMenuItem(c.menu, c.item, c.flags);
        EXPECT_EQ(answer, c.answer) << c.what;
        // Places here stay below 10 and commands start at 40001, so the size of the number tells
        // which one is meant: 2 is the &Help popup, 40003 the &About item.
        UINT readFlags = c.readItem < 10 ? MF_BYPOSITION : MF_BYCOMMAND;
        auto state = ReadMenuItem(c.readMenu, c.readItem, readFlags);
        EXPECT_TRUE(state.exists) << c.what;
        EXPECT_EQ(state.enabled, c.enabled) << c.what;
        EXPECT_EQ(state.checked, c.checked) << c.what;
    }
}

TEST_F(Menus, AMenuBarTakesARowOfTheClientArea) {
    const DWORD style = WS_CAPTION | WS_SYSMENU;
    RECT rect{0, 0, 320, 240};
    // The last argument says there is a menu, so the rectangle grows by the caption and one menu
    // row. Its left and top may turn negative, which is why the window's size is taken as right
    // minus left and bottom minus top.
    AdjustWindowRect(&rect, style, 1);
    HMENU bar = Load();
    HWND window = CreateWindowExA(0, kRecorder, "", style, 100, 100, rect.right - rect.left,
                                  rect.bottom - rect.top, nullptr, bar, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetMenu(window), bar);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);

    // Taking the bar away gives its row to the client area, which grows upwards.
    Journal().clear();
    EXPECT_TRUE(SetMenu(window, nullptr));
    EXPECT_EQ(GetMenu(window), nullptr);
    // The low word of lParam is the width, the high word the height. The outer window keeps its
    // size, so the client height becomes 240 plus the menu row; with a row of 20 that would be
    // 260.
    EXPECT_EQ(Last(window, WM_SIZE).lParam, MAKELPARAM(320, 240 + GetSystemMetrics(SM_CYMENU)));
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    EXPECT_EQ(Last(window, WM_MOVE).lParam, MAKELPARAM(origin.x, origin.y));
    EXPECT_TRUE(IsMenu(bar)) << "the menu that was set stays alive";

    // Putting a new one on and destroying the window destroys the bar with it.
    HMENU replacement = Load();
    // From here the window holds replacement and no longer bar. That decides which of them is gone
    // after DestroyWindow below.
    EXPECT_TRUE(SetMenu(window, replacement));
    EXPECT_TRUE(DrawMenuBar(window));
    // A handle that is no menu is refused and the bar in place stays attached, as its end together
    // with the window shows further down.
    EXPECT_FALSE(SetMenu(window, reinterpret_cast<HMENU>(0x1234)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
    HWND child = Make(WS_CHILD, 0, 0, 10, 10, window);
    EXPECT_FALSE(SetMenu(child, bar)) << "child windows have no menu bar";
    DestroyWindow(window);
    EXPECT_FALSE(IsMenu(replacement));
    EXPECT_TRUE(IsMenu(bar));
}

TEST_F(Menus, TheUserChoosesOnlyEnabledItemsOfTheBar) {
    // The loaded menu goes straight to the window, which destroys it at its own end, so no handle
    // is kept here.
    HWND window = CreateWindowExA(0, kRecorder, "", WS_CAPTION, 0, 0, 300, 200, nullptr, Load(),
                                  nullptr, nullptr);
    HWND bare = Make(WS_CAPTION, 400, 0, 100, 100);
    for (UINT id : {kExit, kZoom2, kNotThere, kAbout}) {
        plat::testing::ChooseMenuItem(window, id);
    }
    plat::testing::ChooseMenuItem(bare, kExit);
    // Choosing only queues the command: the journal is emptied after the choices, and the commands
    // still turn up once Pump has run.
    Journal().clear();
    Pump();
    std::vector<WPARAM> commands;
    for (const Seen& seen : Journal()) {
        if (seen.message != WM_COMMAND) continue;
        EXPECT_EQ(seen.window, window);
        // A zero lParam marks a command from a menu; one from a control would carry the control's
        // handle.
        EXPECT_EQ(seen.lParam, 0);
        commands.push_back(seen.wParam);
    }
    EXPECT_EQ(commands, (std::vector<WPARAM>{kExit, kAbout})) << "greyed and missing items not";
}

} // namespace
} // namespace window_test
