// The front end's set-up, frame and tear-down: the menu scene with its images, sheets and
// sounds, the settings record the game and the front end hand each other in the scratch area,
// and the main menu.
#include "core/subsystem.h"
#include "graphics/graphics_driver.h"
#include "menu/menu_items.h"
#include "menu/menu_scene.h"
#include "port/coord_frame.h"
#include "port/graphics_glue.h"
#include "port/models.h"
#include "port/prim_records.h"
#include "port/render_list.h"
#include "port/scratch_area.h"
#include "port/sections.h"
#include "shell/frontend/frontend.h"
#include "shell/frontend/screens.h"
#include "shell/game_config.h"
#include "shell/game_main.h"
#include "shell/game_window.h"
#include "shell/hot_areas.h"
#include "shell/key_pad.h"
#include "shell/main_loop.h"
#include "shell/save_panel.h"
#include "shell/shell_settings.h"
#include "world/world_setup.h"
#include "world/world_state.h"

FrontendState g_Frontend;
std::int32_t g_ShellRenderFlag = 1;

namespace {

constexpr std::int32_t kImageLoadFlag = 1;
constexpr std::int32_t kFirstImageBatch = 10;
constexpr std::int32_t kHalfTurn = 2048;
constexpr std::int32_t kQuarterTurn = 1024;
constexpr std::int32_t kPanelCameraY = -5000;
// The projection distance the game's start-up gives the view, which the menus are laid out for.
constexpr std::int32_t kFrontendProjection = 240;

// The console's memory-card read: there is no card here, so saved settings never come back.
std::int32_t ReadCardSettings(std::int32_t) {
    return 0;
}

void FrontEndHook() {}

// The driver type of each display type: window, Mode X, DirectDraw, Direct3D.
constexpr std::int32_t kDisplayDrivers[] = {DriverType::kCds, DriverType::kModeX,
                                            DriverType::kDirectDrawFull640,
                                            DriverType::kDirect3DFull640};

void ApplyDisplayOptions() {
    g_ExitAllowed = 1;
    RefreshGameMenus();
    CGameWindow* window = GameWindow();
    if (g_DisplayModeIndex == 0 && window) window->SetZoomLayout(g_ZoomShift == 0 ? 1 : 2);
    if (!UsesDirect3D() && g_DisplayModeIndex >= 0 && g_DisplayModeIndex < 4)
        DisplaySwitch(kDisplayDrivers[g_DisplayModeIndex]);
    g_DisplayChanged = 0;
    g_DisplayScreenShown = 0;
}

struct MainMenuRow {
    std::int32_t image;
    std::int32_t highlightImage;
    std::int32_t up, down, left, right;
    MenuAction select;
};

constexpr MainMenuRow kWithSound[] = {
    {8, 7, 4, 1, 6, 5, StartGameFromMenu},  {6, 5, 0, 2, 6, 5, BuildLoadScreen},
    {2, 1, 1, 3, 6, 5, BuildSoundOptions},  {4, 3, 2, 4, 6, 5, BuildControlsScreen},
    {10, 9, 3, 0, 6, 5, BuildGameOptions},  {45, 44, 4, 1, 0, 6, BuildDisplayOptions},
    {27, 26, 4, 0, 5, 0, BuildQuitConfirm},
};
constexpr MainMenuRow kWithoutSound[] = {
    {8, 7, 4, 1, 5, 5, StartGameFromMenu},     {6, 5, 0, 2, 5, 5, BuildLoadScreen},
    {45, 44, 1, 3, 5, 5, BuildDisplayOptions}, {4, 3, 2, 4, 5, 5, BuildControlsScreen},
    {10, 9, 3, 0, 5, 5, BuildGameOptions},     {27, 26, 4, 1, 0, 0, BuildQuitConfirm},
};
constexpr std::int32_t kColumnX = -200;
constexpr std::int32_t kColumnY[] = {400, 200, 0, -200, -400};
constexpr std::int32_t kColumnItems = 5;

constexpr std::int32_t kPanelShowFrame = kTransitionMoved - 1;

// The load panel shows once the camera has nearly reached it, then runs: a loaded game starts
// (the load-panel flag stays for the settings record), any other end goes back to the main
// menu.
void RunLoadPanel() {
    FrontendState& f = g_Frontend;
    if (!f.panelShown && g_MenuScene.transition == kPanelShowFrame) {
        f.panelShown = 1;
        if (CGameWindow* window = GameWindow()) AddSavePanelHotAreas(*window);
    }
    if (!f.panelShown) return;
    const std::int32_t result = UpdateSavePanel();
    if (result == 0) return;
    if (result == SavePanelResult::kLoaded) {
        // The game waits in the save buffer: the new world restores it.
        f.startGame = 1;
        g_LoadMarker = 1;
        g_GameLoaded = 1;
        return;
    }
    CloseSavePanel();
    f.loadPanelOpen = 0;
    f.panelShown = 0;
    BuildMainMenu();
}

void FreeSection(std::int32_t& section) {
    if (section >= 0) DeAllocate(section);
    section = -1;
}

} // namespace

void StartGameFromMenu() {
    g_Frontend.startGame = 1;
    g_LoadMarker = 0;
}

void BuildMainMenu() {
    ApplyDisplayOptions();
    // The front end's own view: the game and the save panel leave a field of view of 750.
    SetProjectionDistance(kFrontendProjection);
    g_DarkPanel = 0;
    SavePreviousMenu();
    PlayMenuWhoosh();
    SetMenuOffset(0, 0, 0);
    const bool sound = g_SoundAvailable != 0;
    const MainMenuRow* rows = sound ? kWithSound : kWithoutSound;
    const std::int32_t count = sound ? 7 : 6;
    for (std::int32_t i = 0; i < count; ++i) {
        const MainMenuRow& r = rows[i];
        AddMenuButton(i, r.image, r.highlightImage, r.up, r.down, r.left, r.right, nullptr,
                      r.select);
    }
    for (std::int32_t i = 0; i < kColumnItems; ++i)
        PlaceMenuItem(i, kColumnX, kColumnY[i], 0);
    if (sound) PlaceMenuItem(5, 270, 400, 0);
    PlaceMenuItem(count - 1, 850, 575, -400);
    SetMenuHighlight(0);
    SetMenuLookTarget(200, 0, 0);
    SetMenuCameraTarget(200, 0, 1100);
    if (sound)
        MoveMenuBackdrop(450, -300, -30);
    else
        MoveMenuBackdrop(400, -200, 130);
    SetMenuTextCallback(nullptr);
    SetMenuItemCount(count);
    g_pFrontendAreaCallback = FrontendAreaCallback;
}

void FrontendStart() {
    g_MenuWaitingForKey = 0;
    g_LastKeyDown = 0;
    g_Frontend.startGame = 0;
    SetupGameMode(0);
    g_Frontend.firstFrame = 1;
    g_MenuEffectsSlider = &g_VolumeSFX;
    InstallFrontendHooks();

    const std::uint32_t marker = g_ScratchWords[kWayBackWord];
    g_ScratchWords[kWayBackWord] = 0;
    SetConfigDefaults();
    const bool fromGame = marker == kGameConfigMagic;
    if (fromGame) ReadConfigRecord(ScratchBytes() + kGameConfigWord * 4);

    FrontEndHook();
    BeginMenuImages(kImageLoadFlag);
    LoadMenuSheets();
    WaitMenuSheets();
    InstallMenuSamples();
    LoadMenuImages(0, kFirstImageBatch);
    LoadMenuImages(kFirstImageBatch, kMenuImageCount);

    if (!fromGame) {
        g_Frontend.settingsSection = Allocate(1);
        ReadCardSettings(g_Frontend.settingsSection);
    }
    WriteConfigRecord();

    g_Frontend.panelCamera = NewFrame(RootFrame());
    if (g_Frontend.panelCamera) {
        RotateFrameZ(g_Frontend.panelCamera, kHalfTurn);
        RotateFrameX(g_Frontend.panelCamera, -kQuarterTurn);
        SetFramePosition(g_Frontend.panelCamera, 0, kPanelCameraY, 0);
    }
    SetDrawCallback(nullptr);
    g_Frontend.workSection = Allocate(kWorkSectionSectors);

    SetupMenuScene(true);
    CreateStarField(kFrontEndStars, g_MenuStars);
    BuildMainMenu();
    SetScreenSize(320, 240);
    SetAspectRatio(4, 3);
}

std::int32_t FrontendFrame() {
    if (g_Frontend.firstFrame) {
        ResetFrameTimer();
        g_Frontend.firstFrame = 0;
    }
    // The last frame's screen texts were drawn: they go before the frame begins, so that their
    // items and glyphs are free for this frame's.
    ReleaseMenuTexts();
    if (g_Frontend.loadPanelOpen) {
        RunLoadPanel();
        BeginFrame();
    } else {
        BeginFrame();
        MenuPadInput();
    }
    DrawMenuFrame();
    UpdateVisibleSlots();
    EndFrame();
    return g_Frontend.startGame ? 0 : 1;
}

const std::uint8_t* FrontendStop() {
    ClearMenuTexts();
    FreeOTag(g_OrderingTable, kOrderingTableSize);
    FreeStarField(g_MenuStars);
    FreeSun(g_MenuSun);
    ReleaseMenuSheets();
    UninstallMenuSamples();
    TearDownMenuScene();
    ReleaseMenuImages();
    UnloadSpriteSet(-1);
    if (g_Frontend.loadPanelOpen) CloseSavePanel();
    g_Frontend.loadPanelOpen = 0;
    g_Frontend.panelShown = 0;
    if (g_Frontend.panelCamera) FreeFrame(g_Frontend.panelCamera);
    g_Frontend.panelCamera = nullptr;
    FreeSection(g_Frontend.settingsSection);
    FreeSection(g_Frontend.workSection);
    return WriteConfigRecord();
}
