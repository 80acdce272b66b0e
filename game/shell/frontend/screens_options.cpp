// The option screens around the main menu: sound, game, display and machine settings, the
// quit confirmation, the film viewer, and the labels drawn on their items.
#include <array>
#include <cstdint>
#include <utility>

#include "menu/menu_items.h"
#include "menu/menu_scene.h"
#include "port/coord_frame.h"
#include "port/screen_text.h"
#include "shell/frontend/frontend.h"
#include "shell/frontend/screens.h"
#include "shell/game_window.h"
#include "shell/hot_areas.h"
#include "shell/main_loop.h"
#include "shell/save_panel.h"
#include "world/world_setup.h"

// Builds each front-end screen by the same three steps: EnterScreen saves the menu before it and
// sets the offset, the builder fills the item table from item 0, and FinishScreen sets the
// highlight, camera, text callback and item count. The slider screens share one label table, which
// their text callback reads back while the screen is up. The display screen differs: its buttons
// are replaced in place as settings change, under g_DisplayScreenShown. The load screen adds no
// items and hands its area events to the save panel.
std::int32_t g_DisplayScreenShown = 0;
std::int32_t g_ExitAllowed = 1;

namespace {

constexpr std::int32_t kLabelColour = 7;
constexpr std::int32_t kMessageColour = 2;
constexpr std::int32_t kScreenCentreX = 160;
constexpr std::int32_t kMessageY = 70;

struct Vec {
    std::int32_t x, y, z;
};

// Where a screen stands and where the camera, its look and the backdrop go.
struct ScreenView {
    Vec offset, look, camera, backdrop;
};

// The opening half of a build; items are added between this and FinishScreen, which must be given
// the same view.
void EnterScreen(const ScreenView& view) {
    SavePreviousMenu();
    PlayMenuWhoosh();
    SetMenuOffset(view.offset.x, view.offset.y, view.offset.z);
}

// The count must equal the number of items the builder has added from 0 up. A null text callback
// is allowed, as the film viewer has no labels. The view's offset is not used here, since
// EnterScreen has already set it.
void FinishScreen(const ScreenView& view, std::int32_t count, std::int32_t highlight,
                  void (*texts)()) {
    SetMenuHighlight(highlight);
    SetMenuLookTarget(view.look.x, view.look.y, view.look.z);
    SetMenuCameraTarget(view.camera.x, view.camera.y, view.camera.z);
    MoveMenuBackdrop(view.backdrop.x, view.backdrop.y, view.backdrop.z);
    SetMenuTextCallback(texts);
    SetMenuItemCount(count);
}

// The sound, display and quit screens share their place and their camera.
constexpr ScreenView kOptionView = {{-2000, -10000, 4000}, {0, 0, 0}, {0, 0, 1600}, {0, 300, 1000}};
constexpr ScreenView kGameView = {
    {4000, -13000, 4000}, {300, 0, 0}, {0, 0, 2000}, {250, -350, 1850}};
constexpr ScreenView kMachineView = {
    {4000, -2000, 4000}, {400, 0, 0}, {0, 0, 2000}, {250, -350, 1850}};
constexpr ScreenView kFilmView = {{0, -12000, 0}, {200, 0, 0}, {200, 0, 1100}, {350, -200, 350}};

// A slider row: the setting it edits, its links and its label.
struct SliderRow {
    // The address of the program's own setting, not of a copy.
    std::int32_t* value;
    // Item numbers of the neighbouring rows, wrapping at the ends: row 0 of three has up 2 and
    // down 1.
    std::int32_t up, down;
    const char* label;
    Vec at;
};

// The labels of the current screen's sliders, centred on their items.
const SliderRow* g_labelRows = nullptr;
// Set together with g_labelRows; while it is 0 the null row pointer is never read.
std::int32_t g_labelCount = 0;

// Row i becomes item i, which lets DrawSliderLabels find a label's item by its row number. Just
// the pointer to the rows is kept, so the table must outlive this call; a builder's local array
// would not do.
void AddSliders(const SliderRow* rows, std::int32_t count, std::int32_t image,
                std::int32_t highlightImage) {
    for (std::int32_t i = 0; i < count; ++i) {
        const SliderRow& r = rows[i];
        AddMenuSlider(i, image, highlightImage, 11, 17, r.up, r.down, r.value, BuildMainMenu,
                      nullptr);
        PlaceMenuItem(i, r.at.x, r.at.y, r.at.z);
    }
    g_labelRows = rows;
    g_labelCount = count;
}

void DrawSliderLabels() {
    for (std::int32_t i = 0; i < g_labelCount; ++i)
        DrawItemLabel(g_labelRows[i].label, i, kLabelColour);
}

// The settings behind the rows live in the program's globals: the tables are made when a
// screen is built.
SliderRow g_soundRows[3];
SliderRow g_gameRows[3];
SliderRow g_machineRows[kTuningCount];

} // namespace

// The frame is projected anew at each call, so a label keeps to its item when the item or camera
// moves. The end entry of the table and an item with no frame have no place, and nothing is drawn
// for them. Half the measured width is taken off: a 60-wide text on x 160 starts at 130.
void DrawItemLabel(const char* text, std::int32_t item, std::int32_t colour) {
    const MenuItem& entry = g_MenuTables.current[item];
    if (entry.kind == kMenuEnd || entry.frame == nullptr) return;
    ScreenPlace place;
    ProjectFrameOrigin(place, entry.frame);
    TextSize size;
    MeasureText(text, 0, size);
    PrintMenuText(text, place.x - size.width / 2, place.y, colour);
}

void DrawCentredMessage(const char* text) {
    TextSize size;
    MeasureText(text, 0, size);
    PrintMenuText(text, kScreenCentreX - size.width / 2, kMessageY, kMessageColour);
}

void BuildSoundOptions() {
    // While this is set SetConfigDefaults leaves the volumes alone, so the player's choices here
    // are not put back to full.
    g_ConfigLoaded = 1;
    g_DarkPanel = 0;
    EnterScreen(kOptionView);
    g_soundRows[0] = {&g_VolumeEnv, 2, 1, "Background Effects Volume", {0, 300, 0}};
    g_soundRows[1] = {&g_VolumeSFX, 0, 2, "Spot Effects Volume", {0, 0, 0}};
    g_soundRows[2] = {&g_VolumeXA, 1, 0, "Film Sequences Volume", {0, -300, 0}};
    AddSliders(g_soundRows, 3, 15, 16);
    FinishScreen(kOptionView, 3, 0, DrawSliderLabels);
}

void BuildGameOptions() {
    g_ConfigLoaded = 1;
    EnterScreen(kGameView);
    g_gameRows[0] = {&g_DiffDisease, 2, 1, "Disease Spread", {250, 650, 100}};
    g_gameRows[1] = {&g_DiffRespect, 0, 2, "Respect for Player", {250, 250, 100}};
    g_gameRows[2] = {&g_DiffSim, 1, 0, "Ship Simulator", {250, -150, 100}};
    AddSliders(g_gameRows, 3, 12, 13);
    FinishScreen(kGameView, 3, 0, DrawSliderLabels);
}

void BuildMachineOptions() {
    // In the order of g_TuningSliders and of the tuning values in the configuration record; a
    // label moved here would name another setting.
    static constexpr const char* kLabels[kTuningCount] = {
        "Machine Decay Rate",  "Machine Skill Base", "Machine Skill Effect", "Rate Of Descent",
        "Effect Of Thrusters", "Initial Altitude",   "Effect Of Shields"};
    EnterScreen(kMachineView);
    for (std::int32_t i = 0; i < kTuningCount; ++i) {
        // Adding kTuningCount before the remainder keeps the up link from going negative: row 0
        // gives 6, row 6 gives 5. The heights run from 900 for row 0 to -900 for row 6.
        g_machineRows[i] = {&g_TuningSliders[i],
                            (i + kTuningCount - 1) % kTuningCount,
                            (i + 1) % kTuningCount,
                            kLabels[i],
                            {200, 900 - 300 * i, -300}};
    }
    AddSliders(g_machineRows, kTuningCount, 15, 16);
    FinishScreen(kMachineView, kTuningCount, 0, DrawSliderLabels);
}

// ---- display ----

namespace {

// Indexed by display type; each pair is in the order in which ReplaceMenuButton takes its two
// images.
constexpr std::int32_t kDisplayTypeImages[4][2] = {{35, 34}, {29, 28}, {31, 30}, {33, 32}};

// The flag must be cleared, or RefreshDisplayItems would go on replacing items 0 and 1 when they
// belong to the main menu.
void BackFromDisplay() {
    g_DisplayScreenShown = 0;
    BuildMainMenu();
}

// The zoom shows only in display mode 0: shift 1 gives images 39 and 38 there. Every other mode
// gives 43 and 42 whatever the shift, matching NextZoom, which then does nothing.
void MakeZoomItem() {
    std::int32_t image = g_ZoomShift == 0 ? 37 : 39;
    if (g_DisplayModeIndex != 0) image = 43;
    ReplaceMenuButton(0, image, image - 1, 3, 3, 2, 1, BackFromDisplay, NextZoom);
}

void MakeFilmsItem() {
    const std::int32_t image = g_FilmsEnabled ? 47 : 49;
    ReplaceMenuButton(1, image, image - 1, 3, 3, 0, 2, BackFromDisplay, NextFilmSetting);
}

void MakeDisplayTypeItem() {
    // An index outside 0..3 takes the first row, so the image table is never read past its ends.
    const std::int32_t type =
        g_DisplayModeIndex >= 0 && g_DisplayModeIndex < 4 ? g_DisplayModeIndex : 0;
    ReplaceMenuButton(2, kDisplayTypeImages[type][0], kDisplayTypeImages[type][1], 3, 3, 1, 0,
                      BackFromDisplay, NextDisplayType);
}

void DrawDisplayText() {
    DrawItemLabel("Gamma Correction", 3, kLabelColour);
}

} // namespace

void BuildDisplayOptions() {
    EnterScreen(kOptionView);
    g_DisplayScreenShown = 1;
    // Up and down from each of the three buttons lead to the slider, item 3; left and right go
    // round among items 0 to 2. The images given here are placeholders for one state, and the Make
    // functions below put in those of the current settings.
    AddMenuButton(0, 37, 36, 3, 3, 2, 1, BackFromDisplay, NextZoom);
    AddMenuButton(1, 47, 46, 3, 3, 0, 2, BackFromDisplay, NextFilmSetting);
    AddMenuButton(2, 35, 34, 3, 3, 1, 0, BackFromDisplay, NextDisplayType);
    AddMenuSlider(3, 15, 16, 11, 17, 2, 0, &g_GammaSlider, BackFromDisplay, nullptr);
    MakeZoomItem();
    MakeFilmsItem();
    MakeDisplayTypeItem();
    PlaceMenuItem(0, -400, -150, 750);
    PlaceMenuItem(1, 0, -150, 750);
    PlaceMenuItem(2, 400, -150, 750);
    PlaceMenuItem(3, 0, 300, 0);
    FinishScreen(kOptionView, 4, 0, DrawDisplayText);
}

void NextZoom() {
    if (g_DisplayModeIndex != 0) return;
    g_ZoomShift = 1 - g_ZoomShift;
    MakeZoomItem();
    RefreshGameMenus();
}

void NextFilmSetting() {
    g_FilmsEnabled = g_FilmsEnabled ? 0 : 1;
    MakeFilmsItem();
    RefreshGameMenus();
}

// Steps 0, 1, 2 and back to 0. Type 3 is never reached by stepping, and once in effect it is not
// left from here.
void NextDisplayType() {
    if (g_DisplayModeIndex == 3) return;
    g_DisplayModeIndex = (g_DisplayModeIndex + 1) % 3;
    MakeDisplayTypeItem();
    // The zoom button's image depends on the display mode too, so it is made again.
    MakeZoomItem();
    RefreshGameMenus();
}

// A change noticed while another screen is up keeps its flag, because the return comes before the
// clearing; the items are then made again at the first call with this screen shown.
void RefreshDisplayItems() {
    if (!g_DisplayScreenShown || !g_DisplayChanged) return;
    g_DisplayChanged = 0;
    MakeZoomItem();
    MakeFilmsItem();
}

// ---- quit ----

namespace {

// Only raises the flag: GameMain tests it between passes, so the current pass ends and the whole
// shutdown follows.
void QuitProgram() {
    g_QuitRequested = 1;
}

void DrawQuitText() {
    DrawCentredMessage("Are you absolutely sure ?");
}

} // namespace

void BuildQuitConfirm() {
    g_ExitAllowed = 0;
    RefreshGameMenus();
    EnterScreen(kOptionView);
    AddMenuButton(0, 56, 55, 1, 1, -1, -1, BuildMainMenu, QuitProgram);
    // Both going back and choosing this item return to the main menu; only item 0 quits.
    AddMenuButton(1, 58, 57, 0, 0, -1, -1, BuildMainMenu, BuildMainMenu);
    PlaceMenuItem(0, 0, 0, 500);
    PlaceMenuItem(1, 0, -300, 500);
    FinishScreen(kOptionView, 2, 0, DrawQuitText);
}

// ---- films ----

namespace {

constexpr std::int32_t kViewerFilmCount = 16;
constexpr std::int32_t kFilms[kViewerFilmCount] = {106, 129, 151, 145, 130, 153, 144, 146,
                                                   174, 175, 147, 107, 149, 148, 176, 177};
constexpr std::int32_t kFilmColumn = 6;
constexpr std::int32_t kFilmRowY[kFilmColumn] = {375, 225, 75, -75, -235, -375};

// A menu action takes no arguments, so the film's index is built into the function, one function
// for each item.
template <std::int32_t I> void PlayViewerFilm() {
    PlayFilm(kFilms[I], 1, 0, 0);
}

// Expands 0 to 15 into a table in which entry i plays kFilms[i].
template <std::size_t... I> constexpr auto MakeFilmActions(std::index_sequence<I...>) {
    return std::array<MenuAction, sizeof...(I)>{PlayViewerFilm<static_cast<std::int32_t>(I)>...};
}
constexpr auto kFilmActions = MakeFilmActions(std::make_index_sequence<kViewerFilmCount>{});

} // namespace

void BuildFilmViewer() {
    g_DarkPanel = 0;
    EnterScreen(kFilmView);
    for (std::int32_t i = 0; i < kViewerFilmCount; ++i) {
        // Items fill columns of six from the top. The first column has no left neighbour; item 8
        // goes left to item 2.
        const std::int32_t left = i < kFilmColumn ? -1 : i - kFilmColumn;
        // Wraps by item number, not by row: item 5 goes to 11, but item 10 goes to 0 and item 12
        // to 2.
        const std::int32_t right = (i + kFilmColumn) % kViewerFilmCount;
        AddMenuButton(i, 11, 17, (i + kViewerFilmCount - 1) % kViewerFilmCount,
                      (i + 1) % kViewerFilmCount, left, right, BuildMainMenu,
                      kFilmActions[static_cast<std::size_t>(i)]);
        // Item 13 is in column 2, row 1, and so stands at x 0, y 225; the last column holds four
        // films.
        PlaceMenuItem(i, -200 + 100 * (i / kFilmColumn), kFilmRowY[i % kFilmColumn], 0);
    }
    FinishScreen(kFilmView, kViewerFilmCount, 0, nullptr);
}

// ---- loading ----

// The save panel opens in load mode over the main menu's table, which stays until the panel
// ends; a panel that cannot open goes back to the main menu.
void BuildLoadScreen() {
    SetMenuOffset(0, -5000, 0);
    SetMenuHighlight(0);
    SetMenuLookTarget(0, -1000, -20);
    SetMenuCameraTarget(0, 500, 0);
    MoveMenuBackdrop(200, 2000, -200);
    if (!OpenSavePanel(1, 0, 1, g_Frontend.panelCamera, 0, 0)) {
        CloseSavePanel();
        BuildMainMenu();
        return;
    }
    // Set only once the panel is open; the failing path above has returned before it.
    g_Frontend.loadPanelOpen = 1;
    SetMenuTextCallback(nullptr);
    SetMenuItemCount(0);
    g_pFrontendAreaCallback = [](std::int32_t event, std::uint8_t item, CPoint point) {
        SavePanelAreaEvent(event, item, point);
    };
}

void OpenQuitConfirmation() {
    BuildQuitConfirm();
}
