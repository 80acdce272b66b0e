// The front end's screens over the demo data set: every builder's items, places and targets,
// the main menu's way to each screen, the display screen's buttons, the controls screen's
// lines, key binding and pad layouts, the quit confirmation, the load panel run from the load
// screen, and the display settings applied on the way back to the main menu.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/registry.h"
#include "frontend_fixture.h"
#include "graphics/graphics_device.h"
#include "menu/menu_items.h"
#include "menu/menu_scene.h"
#include "plat/testing/fake_display.h"
#include "port/graphics_glue.h"
#include "port/prim_records.h"
#include "port/screen_text.h"
#include "shell/config_settings.h"
#include "shell/frontend/frontend.h"
#include "shell/frontend/screens.h"
#include "shell/game_main.h"
#include "shell/game_window.h"
#include "shell/hot_areas.h"
#include "shell/key_pad.h"
#include "shell/main_loop.h"
#include "shell/save_panel.h"
#include "support/save_files.h"

namespace {

// One call of the menu's sound hook: the sample asked for and its left and right levels, kept so
// that a test can check them afterwards.
struct Sound {
    std::int32_t sample, left, right;
};
// Filled by the lambda that SetUp installs. The lambda captures nothing, so the list it appends to
// has to live outside the fixture, and SetUp must empty it or one test would count another's
// sounds.
std::vector<Sound> g_sounds;

// Runs every test on a front end that StartedFrontend has already brought up, and listens to the
// menu's sounds. The hook goes in after the base's SetUp and comes out before its TearDown, so a
// test counts only the sounds it causes itself.
class Screens : public frontend_test::StartedFrontend {
protected:
    void SetUp() override {
        g_sounds.clear();
        StartedFrontend::SetUp();
        g_MenuHooks.playSound = [](std::int32_t s, std::int32_t l, std::int32_t r) {
            g_sounds.push_back({s, l, r});
        };
    }
    void TearDown() override {
        g_MenuHooks.playSound = nullptr;
        StartedFrontend::TearDown();
    }

    // Refers to the live table and does not copy it. A build or a select can change what it shows,
    // so the tests call it again after each such step. The index is not checked.
    static const MenuItem& Item(std::int32_t i) { return g_MenuTables.current[i]; }
    // Goes through the same MenuInput path as a pad press, so the item's own action runs,
    // including any change of screen. After the call the item numbers may belong to another menu.
    static void Select(std::int32_t item) {
        SetMenuHighlight(item);
        MenuInput(kMenuSelect);
    }
    // The texts of the screen's text box, in creation order, with the widths of their lines.
    struct Text {
        std::int32_t x, y, colour, width;
    };
    // Skips free slots, items without glyphs and items of other text boxes. The order of the
    // result matters: the test of the controls lines tells name, key and dashes apart by their
    // place in a row. Taking 1 off the width makes it comparable with Width(): an item that stores
    // 41 is returned as 40.
    static std::vector<Text> Texts() {
        std::vector<Text> out;
        for (std::int32_t i = 0; i < kTextItemCount; ++i) {
            const TextItem* t = TextItemAt(i);
            // An item's width counts the pen's step after its last glyph.
            if (t && t->glyphCount > 0 && t->box == 0)
                out.push_back({t->x, t->y, t->colour, t->width - 1});
        }
        return out;
    }
    // Measures with the program's own text code, so the expected positions follow the loaded font
    // and are not fixed numbers that hold for one font only.
    static std::int32_t Width(const char* text) {
        TextSize size;
        MeasureText(text, 0, size);
        return size.width;
    }
};

// The four directions hold the index of the item the highlight moves to, and -1 stands where there
// is no neighbour that way.
struct ItemCase {
    std::int32_t index, kind, image, highlightImage, up, down, left, right;
    LongVector at; // with the screen's offset
};
// The count covers the whole screen, while the item list is a sample: mostly the first and last
// items, whose links wrap round, and those with links of their own.
struct ScreenCase {
    const char* name;
    void (*build)();
    std::int32_t count, highlight;
    LongVector look, camera, backdrop; // with the offset
    std::vector<ItemCase> items;
};

// Checks the tables the builders fill in, without running the camera's move. In the display case
// the three buttons form a ring to the right, 0 to 1 to 2 and back to 0, each with the slider,
// item 3, above and below; the slider leads up to 2 and down to 0.
TEST_F(Screens, EachBuilderMakesItsItemsAndTargets) {
    const ScreenCase cases[] = {
        {"sound",
         BuildSoundOptions,
         3,
         0,
         {-2000, -10000, 4000},
         {-2000, -10000, 5600},
         {-2000, -9700, 5000},
         {{0, kMenuSlider, 15, 16, 2, 1, -1, -1, {-2000, -9700, 4000}},
          {2, kMenuSlider, 15, 16, 1, 0, -1, -1, {-2000, -10300, 4000}}}},
        {"game",
         BuildGameOptions,
         3,
         0,
         {4300, -13000, 4000},
         {4000, -13000, 6000},
         {4250, -13350, 5850},
         {{1, kMenuSlider, 12, 13, 0, 2, -1, -1, {4250, -12750, 4100}}}},
        {"display",
         BuildDisplayOptions,
         4,
         0,
         {-2000, -10000, 4000},
         {-2000, -10000, 5600},
         {-2000, -9700, 5000},
         {{0, kMenuButton, 37, 36, 3, 3, 2, 1, {-2400, -10150, 4750}},
          {1, kMenuButton, 47, 46, 3, 3, 0, 2, {-2000, -10150, 4750}},
          {2, kMenuButton, 35, 34, 3, 3, 1, 0, {-1600, -10150, 4750}},
          {3, kMenuSlider, 15, 16, 2, 0, -1, -1, {-2000, -9700, 4000}}}},
        {"controls",
         BuildControlsScreen,
         18,
         1,
         {2000, -4600, 2000},
         {2000, -4600, 2700},
         {2200, -5000, 2500},
         {{0, kMenuSpinner, 40, 40, 1, 1, -1, -1, {1900, -4050, 3500}},
          {1, kMenuToggle, 18, 20, 17, 2, -1, -1, {2000, -4050, 1000}},
          {2, kMenuButton, 11, 11, 1, 3, -1, -1, {-3000, -10000, 3500}},
          {17, kMenuButton, 11, 11, 16, 1, -1, -1, {-3000, -10000, 3500}}}},
        {"quit",
         BuildQuitConfirm,
         2,
         0,
         {-2000, -10000, 4000},
         {-2000, -10000, 5600},
         {-2000, -9700, 5000},
         {{0, kMenuButton, 56, 55, 1, 1, -1, -1, {-2000, -10000, 4500}},
          {1, kMenuButton, 58, 57, 0, 0, -1, -1, {-2000, -10300, 4500}}}},
        {"films",
         BuildFilmViewer,
         16,
         0,
         {200, -12000, 0},
         {200, -12000, 1100},
         {350, -12200, 350},
         {{0, kMenuButton, 11, 17, 15, 1, -1, 6, {-200, -11625, 0}},
          {10, kMenuButton, 11, 17, 9, 11, 4, 0, {-100, -12235, 0}},
          {15, kMenuButton, 11, 17, 14, 0, 9, 5, {0, -12075, 0}}}},
        {"machine",
         BuildMachineOptions,
         7,
         0,
         {4400, -2000, 4000},
         {4000, -2000, 6000},
         {4250, -2350, 5850},
         {{0, kMenuSlider, 15, 16, 6, 1, -1, -1, {4200, -1100, 3700}},
          {6, kMenuSlider, 15, 16, 5, 0, -1, -1, {4200, -2900, 3700}}}},
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each screen is entered from the main menu, so no case starts from the screen the case
        // before it left behind.
        BuildMainMenu();
        c.build();
        EXPECT_EQ(GetBuiltMenuItemCount(), c.count);
        EXPECT_EQ(GetHighlightedItem(), c.highlight);
        EXPECT_EQ(g_MenuScene.lookNew, c.look);
        EXPECT_EQ(g_MenuScene.cameraNew, c.camera);
        const MenuScene& s = g_MenuScene;
        // The backdrop's place is held as a start and a way to go, so its target is the sum of the
        // two. The start depends on the menu before, which is why neither part is compared alone.
        EXPECT_EQ((LongVector{s.backdropStart.x + s.backdropDelta.x,
                              s.backdropStart.y + s.backdropDelta.y,
                              s.backdropStart.z + s.backdropDelta.z}),
                  c.backdrop);
        for (const ItemCase& i : c.items) {
            SCOPED_TRACE(i.index);
            const MenuItem& m = Item(i.index);
            EXPECT_EQ(m.kind, i.kind);
            EXPECT_EQ(m.image, i.image);
            EXPECT_EQ(m.highlightImage, i.highlightImage);
            EXPECT_EQ((std::vector{m.up, m.down, m.left, m.right}),
                      (std::vector{i.up, i.down, i.left, i.right}));
            EXPECT_EQ((LongVector{m.x, m.y, m.z}), i.at);
            EXPECT_NE(m.back, nullptr) << "back builds the main menu";
        }
    }
}

TEST_F(Screens, TheMainMenuLeadsToEachScreen) {
    // Each target is recognised by its item count and first image. Without sound the items do not
    // simply move up by one: the display screen goes from item 5 to item 2, the controls and game
    // screens stay at 3 and 4, and quit moves from 6 to 5.
    struct Case {
        std::int32_t sound, item, count, firstImage;
    } cases[] = {
        {1, 2, 3, 15}, {1, 3, 18, 40}, {1, 4, 3, 12}, {1, 5, 4, 37}, {1, 6, 2, 56},
        {0, 2, 4, 37}, {0, 3, 18, 40}, {0, 4, 3, 12}, {0, 5, 2, 56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sound " << c.sound << " item " << c.item);
        // Has to be set before the build, since BuildMainMenu decides by it between seven and six
        // items.
        g_SoundAvailable = c.sound;
        BuildMainMenu();
        ASSERT_EQ(GetBuiltMenuItemCount(), c.sound ? 7 : 6);
        Select(c.item);
        EXPECT_EQ(GetBuiltMenuItemCount(), c.count);
        EXPECT_EQ(Item(0).image, c.firstImage);
        MenuInput(kMenuBack);
        EXPECT_EQ(GetBuiltMenuItemCount(), c.sound ? 7 : 6) << "back at the main menu";
    }
}

TEST_F(Screens, ALoadPanelThatCannotOpenGoesBackToTheMainMenu) {
    // No folder of saved games: the panel's device is not ready.
    Select(1);
    EXPECT_EQ(SavePanel(), nullptr);
    EXPECT_EQ(g_Frontend.loadPanelOpen, 0);
    // The count and the first image together identify the main menu, so a failed opening leaves
    // neither an empty screen nor a half-open panel.
    EXPECT_EQ(GetBuiltMenuItemCount(), 7);
    EXPECT_EQ(Item(0).image, 8);
}

TEST_F(Screens, TheLoadScreenRunsThePanelInPlaceOfItsItems) {
    // The folder and its file must be there before item 1 is selected, because the panel looks for
    // its device as it opens. The folder object lives to the end of the test, through both cases.
    demo_test::SavedGamesFolder saves(world.drive.drives);
    kalv::test::WriteSaveFile(saves.Path(),
                              {1, "DECK TWO", kGameSaveValue, kalv::test::CountingData(300, 7)});
    // A frameResult of 1 means the front end goes on, and 0 that it is done. The load case comes
    // last because it leaves the panel open and the item table empty, while cancel cleans up after
    // itself.
    struct Case {
        const char* name;
        void (*choose)();
        std::int32_t frameResult, startGame, loadPanelOpen, count;
    } cases[] = {
        // The pointer's right button cancels: back at the main menu.
        {"cancel", [] { SavePanelAreaEvent(kAreaRightDown, 0); }, 1, 0, 0, 7},
        // The saved game's row, then Load: the game starts from the load panel.
        {"load",
         [] {
             SavePanelAreaEvent(kAreaLeftDown, kPanelButtons + 0);
             SavePanelAreaEvent(kAreaLeftDown, kLoadButton);
         },
         0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildMainMenu();
        Select(1);
        EXPECT_EQ(GetBuiltMenuItemCount(), 0) << "the panel takes the items' place";
        ASSERT_NE(SavePanel(), nullptr);
        EXPECT_EQ(SavePanel()->DeviceReady(), 1);
        EXPECT_EQ(g_Frontend.loadPanelOpen, 1);
        // The panel shows once the camera has nearly reached it.
        std::int32_t frames = 0;
        // The limit of kTransitionDone frames ends the loop even if the panel never shows, and the
        // check after it then reports the failure. Every frame on the way has to return 1, or the
        // front end would have ended during the move.
        while (!g_Frontend.panelShown && frames < kTransitionDone) {
            EXPECT_EQ(FrontendFrame(), 1);
            ++frames;
        }
        EXPECT_EQ(g_Frontend.panelShown, 1);
        c.choose();
        // The choice made through the area event is judged after one more frame, whose result
        // tells the caller whether to leave the front end.
        EXPECT_EQ(FrontendFrame(), c.frameResult);
        EXPECT_EQ(g_Frontend.startGame, c.startGame);
        // The load marker is set together with startGame, so it stays 0 after a cancel.
        EXPECT_EQ(g_LoadMarker, c.startGame);
        EXPECT_EQ(g_Frontend.loadPanelOpen, c.loadPanelOpen);
        EXPECT_EQ(SavePanel() != nullptr, c.loadPanelOpen == 1);
        EXPECT_EQ(GetBuiltMenuItemCount(), c.count);
    }
}

// Selecting the zoom button has an effect in type 0 only, where the shift goes from 0 to 1; in the
// other types the shift stays 0 and the button shows image 43. The type button steps 0, 1, 2 and
// back to 0, but type 3 stays at 3.
TEST_F(Screens, TheDisplayButtonsFollowTheDisplayType) {
    BuildDisplayOptions();
    struct Case {
        std::int32_t type;
        std::int32_t zoomImage; // after the zoom's select
        std::int32_t zoomShift;
        std::int32_t nextType;
        std::int32_t typeImage; // after the type's select
    } cases[] = {
        {0, 39, 1, 1, 29},
        {1, 43, 0, 2, 31},
        {2, 43, 0, 0, 35},
        {3, 43, 0, 3, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Both settings go in before the build, so the buttons are made for this case and not for
        // what the last one selected.
        g_DisplayModeIndex = c.type;
        g_ZoomShift = 0;
        BuildDisplayOptions();
        Select(0);
        EXPECT_EQ(g_ZoomShift, c.zoomShift);
        EXPECT_EQ(Item(0).image, c.zoomImage);
        // A button's highlighted image is the one just before its plain image, for example 38 for
        // 39 and 42 for 43.
        EXPECT_EQ(Item(0).highlightImage, c.zoomImage - 1);
        Select(2);
        EXPECT_EQ(g_DisplayModeIndex, c.nextType);
        EXPECT_EQ(Item(2).image, c.typeImage);
        // A change of type also redraws the zoom button. From type 2 the next type is 0 with the
        // shift still 0, so the image is 39 - 2 * (1 - 0) = 37, the undoubled one; from type 0 the
        // next type is 1, which gives 43.
        EXPECT_EQ(Item(0).image, c.nextType == 0 ? 39 - 2 * (1 - c.zoomShift) : 43);
    }
    // The last case leaves type 3 in this global, so it is put back to 0.
    g_DisplayModeIndex = 0;
}

TEST_F(Screens, TheFilmsButtonAndAChangeThroughTheWindowsMenu) {
    BuildDisplayOptions();
    Select(1);
    EXPECT_EQ(g_FilmsEnabled, 0);
    EXPECT_EQ(Item(1).image, 49);
    // The window's menu turns the films on and doubles the zoom meanwhile.
    g_FilmsEnabled = 1;
    g_ZoomShift = 1;
    // The flag tells the display screen that settings changed behind its back. MenuPadInput then
    // sets both buttons from the globals and clears the flag; without it the images would go on
    // showing the old settings.
    g_DisplayChanged = 1;
    MenuPadInput();
    EXPECT_EQ(Item(1).image, 47);
    EXPECT_EQ(Item(0).image, 39);
    EXPECT_EQ(g_DisplayChanged, 0);
    // Elsewhere a change is left for the display screen.
    MenuInput(kMenuBack);
    g_DisplayChanged = 1;
    MenuPadInput();
    EXPECT_EQ(g_DisplayChanged, 1);
}

TEST_F(Screens, TheMainMenuAppliesTheZoom) {
    CGameWindow* window = world.OpenWindow();
    // The window's zoom is the shift plus one, so shift 1 gives 2 and shift 0 gives 1. Going from
    // 1 to 0 shows that the menu also takes a doubled window back.
    for (const std::int32_t shift : {1, 0}) {
        g_ZoomShift = shift;
        BuildMainMenu();
        EXPECT_EQ(window->zoom, shift + 1);
        EXPECT_EQ(g_ExitAllowed, 1);
    }
}

// The fake display devices outlive the world, whose driver gives back what it holds of them.
struct DisplayDevices {
    plat::testing::FakeDisplayDevices devices;
};
// The order of the bases matters. Bases are built from left to right and destroyed in reverse, so
// the devices are there before Screens and go after it. Swapped, the driver would give back
// surfaces to devices already destroyed.
class DisplayScreens : public DisplayDevices, public Screens {};

TEST_F(DisplayScreens, TheMainMenuSwitchesToTheChosenDisplayType) {
    CGameWindow* window = world.OpenWindow();
    // The cases build on each other, as each switch starts from the driver the one before left.
    // Type 3 has to come just before the last case, which shows that the driver then stays. Types
    // 2 and 3 give a window zoom of 2 although their shift is 0.
    struct Case {
        std::int32_t type, zoomShift;
        std::int32_t driver, zoom;
    } cases[] = {
        {1, 0, DriverType::kModeX, 1},
        {0, 1, DriverType::kCds, 2},
        {2, 0, DriverType::kDirectDrawFull640, 2},
        {0, 0, DriverType::kCds, 1},
        {3, 0, DriverType::kDirect3DFull640, 2},
        // Direct3D is never left: the menu keeps the chosen type all the same.
        {0, 1, DriverType::kDirect3DFull640, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " zoom " << c.zoomShift);
        BuildDisplayOptions();
        g_DisplayModeIndex = c.type;
        g_ZoomShift = c.zoomShift;
        // Nothing is switched while the display screen is up. Back builds the main menu, and that
        // build applies the type and the zoom.
        MenuInput(kMenuBack);
        EXPECT_EQ(GetBuiltMenuItemCount(), 7);
        ASSERT_NE(g_pGraphicsDevice, nullptr);
        EXPECT_EQ(g_pGraphicsDevice->type, c.driver);
        EXPECT_EQ(window->zoom, c.zoom);
        EXPECT_EQ(g_DisplayModeIndex, c.type);
        EXPECT_EQ(g_DisplayScreenShown, 0);
    }
}

TEST_F(Screens, TheControlsLinesShowNamesKeysAndDashes) {
    BuildControlsScreen();
    SetMenuHighlight(4); // line 2
    ClearMenuTexts();
    DrawControlsText();
    const std::vector<Text> texts = Texts();
    struct Line {
        std::int32_t line;
        const char* name;
        const char* key;
    } lines[] = {
        {0, "Forwards/Up", "Up Arrow"}, {2, "Left", "Left Arrow"}, {15, "Smile (Happy)", "M"}};
    for (const Line& l : lines) {
        SCOPED_TRACE(l.line);
        const std::int32_t y = 64 + 10 * l.line;
        const std::int32_t colour = l.line == 2 ? 7 : 2;
        std::vector<Text> row;
        for (const Text& t : texts)
            if (t.y == y) row.push_back(t);
        ASSERT_EQ(row.size(), 3u) << "name, key and dashes";
        EXPECT_EQ(row[0].x, 8);
        EXPECT_EQ(row[1].x + Width(l.key), 250 - 4 * l.line) << "the key ends there";
        // The room for dashes between name and key. The name starts at 8, and a space of 8 is kept
        // on each side of the dashes, which makes 24 with the name's own start.
        const std::int32_t gap = row[1].x - Width(l.name) - 24;
        // A dash takes its width plus one step of the pen, and there are at most 32. With a dash 4
        // wide and a gap of 100, 100 / 5 gives 20 dashes.
        std::string dashes(static_cast<std::size_t>(std::min(32, gap / (Width("-") + 1))), '-');
        EXPECT_EQ(row[2].x, Width(l.name) + 16);
        EXPECT_EQ(row[2].width, Width(dashes.c_str()));
        for (const Text& t : row)
            EXPECT_EQ(t.colour, colour);
    }
}

TEST_F(Screens, ALineWaitsForAFreeKeyWithABlinkingMark) {
    constexpr std::int32_t kPause = 9, kInventory = 7;
    BuildControlsScreen();
    // The spinner and the toggle come before the key lines, so line n is item n + 2. Selecting it
    // drops the old binding at once, and -1 stays there until a free key arrives.
    Select(kPause + 2);
    EXPECT_EQ(g_KeyBindings[kPause], -1);
    EXPECT_EQ(g_MenuWaitingForKey, 1);
    ASSERT_EQ(g_sounds.size(), 1u);
    EXPECT_EQ(g_sounds[0].sample, 0);

    // The mark blinks through its four phases and keeps its right edge.
    const char* const marks[] = {".", "o", "O", "#"};
    // Drawing steps the phase first and then shows the mark, so the first mark seen is the one
    // after the stored phase. From phase 0 the five frames show o, O, #, the dot and o again,
    // which covers the wrap.
    const std::int32_t first = g_KeyBindingWait.phase + 1;
    for (std::int32_t frame = 0; frame < 5; ++frame) {
        const char* mark = marks[(first + frame) % 4];
        SCOPED_TRACE(mark);
        ClearMenuTexts();
        DrawControlsText();
        bool found = false;
        for (const Text& t : Texts())
            found |= t.y == 64 + 10 * kPause && t.x + t.width == 250 - 4 * kPause &&
                     t.width == Width(mark);
        EXPECT_TRUE(found);
    }

    // The key Inventory holds is not taken.
    g_LastKeyDown = static_cast<std::uint32_t>(g_KeyBindings[kInventory]);
    DrawControlsText();
    EXPECT_EQ(g_KeyBindings[kPause], -1);
    EXPECT_EQ(g_MenuWaitingForKey, 1);
    // The pointer waits too: leaving would keep the wait on the main menu.
    FrontendAreaCallback(7, 1, CPoint{0, 0});
    FrontendAreaCallback(4, 1, CPoint{0, 0});
    EXPECT_EQ(GetBuiltMenuItemCount(), 18);
    EXPECT_EQ(g_SpeechConfirm, 0);

    // A free key ends the wait.
    g_LastKeyDown = 50;
    DrawControlsText();
    EXPECT_EQ(g_KeyBindings[kPause], 50);
    EXPECT_EQ(g_MenuWaitingForKey, 0);
    // The key is used up when it is bound, so a later wait does not find it still there and take
    // it without a press.
    EXPECT_EQ(g_LastKeyDown, 0u);
    ASSERT_EQ(g_sounds.size(), 2u);
    EXPECT_EQ(g_sounds[1].sample, 0);
    EXPECT_EQ(g_sounds[1].left, 1000);
    EXPECT_EQ(g_sounds[1].right, 1000);
}

TEST_F(Screens, ANewBindingIsWrittenToTheConfigAtTheEnd) {
    constexpr std::int32_t kPause = 9;
    cd.registry.WriteProductKey(); // as the library's start-up does
    BuildControlsScreen();
    Select(kPause + 2);
    g_LastKeyDown = 50;
    DrawControlsText();
    MenuInput(kMenuBack);
    SaveConfigSettings();
    // Gives 0 for a value that is absent or not four bytes long. No binding expected below is 0,
    // so a missing entry fails the comparison and is not overlooked.
    const auto stored = [](const char* name) {
        alignas(4) unsigned char buffer[CRegistry::kPathSize] = {};
        plat::DWORD type = 0;
        plat::DWORD length = 0;
        std::uint32_t value = 0;
        if (g_pRegistry->GetSubValue("Config", name, buffer, &type, &length) && length == 4)
            std::memcpy(&value, buffer, 4);
        return value;
    };
    EXPECT_EQ(stored("Pause"), 50u);
    // 13 is the letter I, as the letters start with A at 5 and 5 + 8 = 13.
    EXPECT_EQ(stored("Inventory"), 13u) << "the other lines keep theirs";
}

// Tests the ends of the runs: letters at 5 to 30 and again at 31 to 56, digits at 57 to 66,
// function keys at 112 to 123. Codes 0, -1 and 134 have no name and give null, so a caller must be
// ready for that.
TEST_F(Screens, KeyNamesCoverTheLibraryCodes) {
    struct Case {
        std::int32_t code;
        const char* name;
    } cases[] = {{0, nullptr}, {1, "Up Arrow"}, {5, "A"},       {30, "Z"},    {31, "A"},
                 {56, "Z"},    {57, "0"},       {66, "9"},      {75, "EXT2"}, {93, "ESC"},
                 {99, "\\"},   {109, "Shift"},  {112, "F1"},    {123, "F12"}, {129, "Enter"},
                 {130, "."},   {133, "#"},      {134, nullptr}, {-1, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        if (c.name)
            EXPECT_STREQ(KeyName(c.code), c.name);
        else
            EXPECT_EQ(KeyName(c.code), nullptr);
    }
}

TEST_F(Screens, ThePadLayoutSpinnerWrapsAndLaysTheDiagramOut) {
    BuildControlsScreen();
    // There are ten layouts, 0 to 9, and the label counts from 1. Both steps also lay out the
    // diagram again, as the label is already right without a call of LayOutPadDiagram.
    g_KeyLayout = 9;
    NextPadLayout();
    EXPECT_EQ(g_KeyLayout, 0);
    EXPECT_STREQ(g_PadLayoutDiagram.label, "Config 1");
    PrevPadLayout();
    EXPECT_EQ(g_KeyLayout, 9);
    EXPECT_STREQ(g_PadLayoutDiagram.label, "Config 10");

    g_KeyLayout = 0;
    LayOutPadDiagram();
    // Button 6 holds OK, Talk, Access Screen and Open Door in the first layout.
    const LayoutBox& ok = g_PadLayoutDiagram.boxes[6];
    EXPECT_EQ(ok.entries, 4);
    // Each entry takes 12 in height and the box adds 2, so four entries make 50. The width is that
    // of the longest text plus 3, but not under 32, which is also what a box without entries gets.
    EXPECT_EQ(ok.height, 12 * 4 + 2);
    EXPECT_EQ(ok.width, std::max(32, Width("Access Screen") + 3));
    const LayoutBox& label = g_PadLayoutDiagram.boxes[14];
    EXPECT_EQ(label.entries, 1);
    EXPECT_EQ(label.width, std::max(32, Width("Config 1") + 3));
    EXPECT_EQ(g_PadLayoutDiagram.boxes[8].entries, 0);
    EXPECT_EQ(g_PadLayoutDiagram.boxes[8].width, 32) << "an empty box";

    // The spinner's left and right turn it.
    SetMenuHighlight(0);
    MenuInput(kMenuRight);
    EXPECT_EQ(g_KeyLayout, 1);
    MenuInput(kMenuLeft);
    EXPECT_EQ(g_KeyLayout, 0);
}

TEST_F(Screens, TheDiagramDrawsEachFilledBoxBehindItsColouredTexts) {
    BuildControlsScreen();
    g_KeyLayout = 0;
    LayOutPadDiagram();
    // The table and the texts are emptied first, so that what is found afterwards comes from this
    // one drawing and the counts can be exact.
    ClearOTag(g_OrderingTable, kOrderingTableSize);
    ClearMenuTexts();
    DrawPadLayoutDiagram();

    // Every action and the label: in the first layout button 6 holds OK (colour 2), Talk,
    // Access Screen and Open Door (colour 4), one under the other.
    const std::vector<Text> texts = Texts();
    EXPECT_EQ(texts.size(), static_cast<std::size_t>(kPadActionCount + 1));
    const LayoutBox& ok = g_PadLayoutDiagram.boxes[6];
    // A box stores its centre, and this gives its top left corner. With a height of 50 the corner
    // is 25 above the centre.
    const LayoutBoxPlace at = PadDiagramBoxPlace(ok);
    EXPECT_EQ(at.x, ok.x - ok.width / 2);
    EXPECT_EQ(at.y, ok.y - ok.height / 2);
    const std::int32_t colours[] = {9, 11, 11, 11};
    for (std::int32_t e = 0; e < 4; ++e) {
        SCOPED_TRACE(e);
        bool found = false;
        for (const Text& t : texts)
            found |= t.x == at.x + 2 && t.y == at.y + 1 + 12 * e && t.colour == colours[e];
        EXPECT_TRUE(found);
    }

    // Below the texts: per filled box its translucent box, then its outline over it.
    std::int32_t filled = 0;
    for (const LayoutBox& box : g_PadLayoutDiagram.boxes)
        filled += box.entries > 0 ? 1 : 0;
    std::vector<PrimHeader*> drawn;
    // The entry's list ends at the link to the next entry.
    for (PrimHeader* p = g_OrderingTable[3]; p && p->code != PrimCode::kLink; p = p->next)
        drawn.push_back(p);
    // A filled box makes five primitives, one tile and four lines for its edges, and an empty box
    // makes none. The loop below relies on this to step from box to box by five.
    ASSERT_EQ(drawn.size(), static_cast<std::size_t>(filled * 5));
    bool sawOk = false;
    for (std::size_t i = 0; i < drawn.size(); i += 5) {
        // The low two bits of a code are flags and not part of the kind, so they are masked off
        // here; bit 2, the translucent one, is tested by itself. The kind has to be certain before
        // the cast to PrimTile.
        ASSERT_EQ(drawn[i]->code & 0xFC, PrimCode::kTile);
        EXPECT_NE(drawn[i]->code & 2, 0) << "translucent";
        const auto& back = *reinterpret_cast<PrimTile*>(drawn[i]);
        for (std::size_t k = 1; k < 5; ++k) {
            EXPECT_EQ(drawn[i + k]->code & 0xFC, PrimCode::kLineF2);
            EXPECT_EQ((std::vector{drawn[i + k]->r, drawn[i + k]->g, drawn[i + k]->b}),
                      (std::vector<std::uint8_t>{0x40, 0x40, 0xE0}));
        }
        // The boxes come in no promised order, so the one wanted is found by its corner, and sawOk
        // makes the test fail if it was not drawn at all.
        if (back.x == at.x && back.y == at.y) {
            sawOk = true;
            EXPECT_EQ(back.w, ok.width);
            EXPECT_EQ(back.h, 12 * 4 + 2);
        }
    }
    EXPECT_TRUE(sawOk);
    ClearOTag(g_OrderingTable, kOrderingTableSize);
}

TEST_F(Screens, TheDirect3DMessageIsCentredOverTheMenus) {
    ClearMenuTexts();
    DrawModeNotAvailable();
    const std::vector<Text> texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    // Half the width is taken from the middle column, 160, so a text 200 wide would start at 60.
    EXPECT_EQ(texts[0].x, 160 - Width("Mode not available from Direct 3D") / 2);
    EXPECT_EQ(texts[0].y, 70);
    EXPECT_EQ(texts[0].colour, 2);
}

// Each case names a layout, an action and the pad bit expected in that action's word. Action 0 is
// 0x1000 in layout 0 but 0x2 in layout 1, so each call has to overwrite what the layout before
// wrote.
TEST_F(Screens, ApplyingALayoutWritesThePadActionWords) {
    struct Case {
        std::int32_t layout, action;
        std::uint16_t bit;
    } cases[] = {{0, 0, 0x1000},  {1, 0, 0x2},  {1, 6, 0x1}, {3, 12, 0x4},
                 {8, 13, 0x4000}, {9, 18, 0x1}, {5, 8, 0x80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layout << " " << c.action);
        g_KeyLayout = c.layout;
        ApplyPadLayout();
        EXPECT_EQ(g_ControlCodes[c.action], c.bit);
    }
}

TEST_F(Screens, TheQuitConfirmationAsksFirst) {
    BuildQuitConfirm();
    // Leaving is barred while the question is up; BuildMainMenu sets the flag to 1 again.
    EXPECT_EQ(g_ExitAllowed, 0);
    ClearMenuTexts();
    // The screen's text is drawn by the callback the builder put into the scene, called here
    // directly without a whole frame.
    g_MenuScene.textCallback();
    const std::vector<Text> texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].x, 160 - Width("Are you absolutely sure ?") / 2);
    EXPECT_EQ(texts[0].y, 70);
    EXPECT_EQ(texts[0].colour, 2);

    // Item 1 and the back key both lead to the main menu without a request to quit; item 0 alone
    // sets it. Each answer leaves the screen, so the question is built again before the next one.
    Select(1);
    EXPECT_EQ(GetBuiltMenuItemCount(), 7) << "no: the main menu";
    EXPECT_EQ(g_QuitRequested, 0);
    BuildQuitConfirm();
    MenuInput(kMenuBack);
    EXPECT_EQ(GetBuiltMenuItemCount(), 7);
    BuildQuitConfirm();
    Select(0);
    EXPECT_EQ(g_QuitRequested, 1);
}

} // namespace
