// The game's application main, the check for another copy, and the start-up and shutdown of
// the console-style modules.
#include "shell/game_main.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/memory_broker.h"
#include "core/registry.h"
#include "core/resource_manager.h"
#include "core/statistics.h"
#include "graphics/graphics_device.h"
#include "graphics/offscreen_page.h"
#include "graphics/pointer.h"
#include "plat/user.h"
#include "plat/window.h"
#include "port/geometry_unit.h"
#include "port/graphics_glue.h"
#include "port/numbered_data.h"
#include "port/port_calls.h"
#include "port/prim_records.h"
#include "port/screen_text.h"
#include "port/sections.h"
#include "shell/config_settings.h"
#include "shell/game_init.h"
#include "shell/game_window.h"
#include "shell/main_loop.h"
#include "shell/processor.h"
#include "shell/processor_makers.h"
#include "shell/save_panel.h"
#include "shell/shell_settings.h"
#include "sound/sound_selector.h"
#include "world/world_setup.h"
#include "world/world_state.h"

// Runs the program from the first checks to the last release. GameMain finds the data, chooses
// display and sound from the option switches, starts the modules and the first processor, and then
// repeats the main loop pass until a pass or the quit flag ends it. The shutdown then stops the
// processor and the sound before the window and offscreen page go, and the resources go last. The
// helpers pass their results on through shared globals such as g_SoundOn, g_DisplayModeIndex and
// g_pGraphicsDevice, so their order in GameMain matters.
std::int32_t g_SoundAvailable = 1;
std::int32_t g_SoundOn = 1;
std::int32_t g_PixelModeCode = 0;
std::int32_t g_GameBrightness = 128;
// The driver in effect before the "ddraw" switch was tried, to which GameMain returns at exit.
std::int32_t g_RememberedDriverType = DriverType::kNone;
std::int32_t g_VoiceCount = 0;

namespace {

constexpr const char* kGameClass = "CT_Base_Window_Class";
constexpr const char* kAutorunClass = "CT_Base_Window_Class_wCursor";
constexpr const char* kGameTitlePrefix = "Kalvenor";
constexpr const char* kAutorunTitlePrefix = "Welcome to Kalvenor";
constexpr const char* kCdPath = "<KALVENOR\\MINIMUM\\GENERAL>";
constexpr const char* kRootFile = "RAZIZIV.CTR";
constexpr std::uint32_t kResourceBudget = 0x200000;
constexpr ResourceId kPointerImage = 0x4C0001;
constexpr ResourceId kBlankFilms[2] = {0x460001, 0x460002};
// Places in the resource list, each taking the film at the same index in kBlankFilms.
constexpr std::int32_t kBlankFilmEntries[2] = {101, 102};
constexpr std::int32_t kScreenFontFile = 95;
// The glyph images of the screen font: characters 33 to 127.
constexpr ResourceId kFirstGlyphImage = 0x410004;
// 0x410062 - 0x410004 is 94, so the two ends span 95 images, one for each of the characters 33 to
// 127.
constexpr ResourceId kLastGlyphImage = 0x410062;
constexpr int kClassTextSize = 256;

// The game's resource-id list with the "blank" films in place.
ResourceId g_GameResourceList[kNumberedFileCount + 1];

// The fallback goes in before the call and stands unless GetSwitch writes over it.
std::int32_t Switch(COptionStore& options, const char* name, std::int32_t fallback) {
    std::int32_t value = fallback;
    options.GetSwitch(name, value);
    return value;
}

// Asks for the CD until the data can be found; false when the player cancels.
bool FindCd() {
    char path[CRegistry::kPathSize];
    // With no registry object the path cannot be expanded either, so the question comes back until
    // the player cancels.
    while (!g_pRegistry || !g_pRegistry->ExpandPath(kCdPath, path, sizeof path)) {
        const int answer = plat::MessageBoxA(nullptr, "Please place Kalvenor CD in local CD drive",
                                             "Unable to locate Kalvenor CD",
                                             plat::MB_OKCANCEL | plat::MB_SETFOREGROUND);
        if (answer == plat::IDCANCEL) return false;
    }
    return true;
}

// A wish for 16 bits falls back to 8 when the driver will not take it; 0 means that neither worked
// or that there is no device.
std::int32_t TrySwitch(std::int32_t type, std::int32_t sixteenBit) {
    CGraphicsDevice* const device = g_pGraphicsDevice;
    if (!device) return 0;
    if (sixteenBit && device->SwitchDriver(type, PixelMode::k16Bit)) return 1;
    return device->SwitchDriver(type, PixelMode::k8Bit) ? 1 : 0;
}

// Whether the driver in effect is DirectDraw's 640x480 full screen, however it was chosen (the
// switch "ddraw", or the library's option "driver"). The 320x240 view then fills the screen
// at zoom 2 from its top left corner, as a display switch to DirectDraw lays it out.
bool FullScreenDirectDraw() {
    return g_pGraphicsDevice && g_pGraphicsDevice->type == DriverType::kDirectDrawFull640;
}

// Chooses the display driver; answers whether the DirectDraw wish was fulfilled and sets the
// window's position.
std::int32_t ChooseDisplay(COptionStore& options, std::int16_t& x, std::int16_t& y) {
    const std::int32_t sixteenBit = Switch(options, "16bit", 1);
    if (Switch(options, "d3d", 0)) TrySwitch(DriverType::kDirect3DFull640, sixteenBit);
    CGraphicsDevice* const device = g_pGraphicsDevice;
    // Taken after the Direct3D attempt and before the DirectDraw one, so that leaving DirectDraw
    // at exit goes back to whatever the first attempt left in effect.
    g_RememberedDriverType = device ? device->type : DriverType::kNone;
    std::int32_t ddraw = 0;
    if (Switch(options, "ddraw", 0)) ddraw = TrySwitch(DriverType::kDirectDrawFull640, sixteenBit);
    x = 0;
    y = 0;
    // Only outside full-screen DirectDraw is the view centred; there the position stays 0, 0. On a
    // 1024-wide screen a 320-wide view gets x = 704 / 2 = 352.
    if (!ddraw && !FullScreenDirectDraw() && device) {
        if (!sixteenBit) device->SetPixelMode(PixelMode::k8Bit);
        const CSize screen = device->GetScreenSize();
        // Signed 16-bit arithmetic, as the window's position is kept.
        x = static_cast<std::int16_t>(static_cast<std::int16_t>(screen.width - kGameViewWidth) / 2);
        y = static_cast<std::int16_t>(static_cast<std::int16_t>(screen.height - kGameViewHeight) /
                                      2);
    }
    // Worked out after all the switching, so the index is that of the driver really in effect; the
    // display screen picks its images by it.
    g_DisplayModeIndex = DisplayModeIndexOf(device ? device->type : DriverType::kNone);
    return ddraw;
}

void ChooseSound(COptionStore& options, CGameWindow& window) {
    g_SoundOn = 0;
    std::int32_t made = 0;
    if (Switch(options, "sound", 1) && g_pSoundSelector) {
        // DirectSound is tried first, and wave output when it is switched off or cannot be made.
        if (Switch(options, "dsound", 1))
            made = g_pSoundSelector->CreateDriver(SoundDevice::kDirectSound, &window, 3);
        if (!made) made = g_pSoundSelector->CreateDriver(SoundDevice::kWaveOut, &window, 3);
    }
    g_SoundOn = made ? 1 : 0;
    g_VoiceCount = SoundVoiceCount();
    // Only ever cleared here; the shutdown reads it to tell whether there is a driver to stop.
    if (!made) g_SoundAvailable = 0;
    SetPortSoundState(g_SoundAvailable != 0, g_VoiceCount);
}

// All four numbers are needed. They are read into a local, so with one of them missing
// g_StartOverride keeps the cleared state GameMain gave it.
void ReadStartOverride(COptionStore& options) {
    StartPositionOverride o;
    if (options.GetInt("deck", o.deck) && options.GetInt("room", o.room) &&
        options.GetInt("x", o.x) && options.GetInt("y", o.y)) {
        o.active = 1;
        g_StartOverride = o;
    }
}

void InstallBlankFilms() {
    // The change is made in a copy, leaving the built-in list as it is. The copy is a global
    // because both the resource manager and g_FilmList are given it.
    std::copy(std::begin(ResourceIdList), std::end(ResourceIdList), g_GameResourceList);
    for (int i = 0; i < 2; ++i)
        g_GameResourceList[kBlankFilmEntries[i]] = kBlankFilms[i];
    Qeb_RSRC::InstallResourceList(g_GameResourceList);
    g_FilmList = g_GameResourceList;
}

void ChooseFirstProcessor(COptionStore& options, CGameWindow& window) {
    // The intro goes first unless switched off; then comes the front end, and the game itself only
    // with both switched off.
    ProcessorId first = PROC_INTRO;
    if (!Switch(options, "intro", 1))
        first = Switch(options, "frontend", 1) ? PROC_FRONTEND : PROC_GAME;
    // Marks the window as switching and hides the pointer during the start; OpeningFade undoes
    // both.
    window.switching = 1;
    SetPointerVisible(0);
    g_ProcessorSwitch.Switch(first);
}

void OpeningFade(CGameWindow& window) {
    window.fade = 1;
    window.FadeOut();
    // The palette is set between the two fades, so the change of colours happens while the picture
    // is dark.
    window.SetPalette(kGamePalette);
    window.switching = 0;
    SetPointerVisible(1);
    window.fade = 0;
    window.FadeIn();
    if (g_pPointer) g_pPointer->SetImage(kPointerImage);
    // The stored zoom counts only for this driver type and only when it is 0 or 1; these give
    // layouts 1 and 2. g_ZoomShift is set with it so that the display screen shows the same zoom.
    if (g_ConfigZoom >= 0 && g_ConfigZoom <= 1 && g_pGraphicsDevice &&
        g_pGraphicsDevice->type == DriverType::kCds) {
        window.SetZoomLayout(1 << g_ConfigZoom);
        g_ZoomShift = g_ConfigZoom;
    }
    RefreshGameMenus();
}

// The statistic is attached to the manager if there is one; GameMain gets it back to start and
// stop it around each pass, and does not delete it.
CTimerStatistic* StartStatistics() {
    auto* statistic = new CTimerStatistic("Time through main loop");
    if (g_pStatisticsManager) g_pStatisticsManager->Attach(statistic);
    g_PixelModeCode = g_pGraphicsDevice ? g_pGraphicsDevice->GetPixelMode() : 0;
    g_FrameStatistics.start = plat::GetTickCount();
    g_FrameStatistics.framesPerSecond = 0;
    g_FrameStatistics.frameCounter = 0;
    return statistic;
}

} // namespace

std::string GameTitle(const char* releaseState) {
    if (std::strcmp(releaseState, "Master") == 0) return "Kalvenor";
    return std::string("Kalvenor ") + releaseState + " v1.4.0.47 (7/4/1997)";
}

// Walks the top-level windows from the topmost down and answers the first match, or null. The
// class must match in full but the title only at its start, so a title with a release state and
// version behind the name is found too.
plat::HWND FindTopLevelWindow(const char* titlePrefix, const char* className,
                              std::int32_t bringToFront) {
    for (plat::HWND w = plat::GetTopWindow(nullptr); w != nullptr;
         w = plat::GetWindow(w, plat::GW_HWNDNEXT)) {
        char text[kClassTextSize] = {};
        plat::GetClassNameA(w, text, kClassTextSize);
        if (std::strcmp(text, className) != 0) continue;
        // Cleared so that a title that cannot be read compares as empty and not as the class name
        // left in the buffer.
        std::memset(text, 0, sizeof text);
        plat::GetWindowTextA(w, text, kClassTextSize);
        if (std::strncmp(text, titlePrefix, std::strlen(titlePrefix)) != 0) continue;
        if (bringToFront) plat::SetForegroundWindow(w);
        return w;
    }
    return nullptr;
}

// Another running game is brought to the front and ends this start. An autorun window is only sent
// a message, posted without waiting for an answer, and the start goes on.
std::int32_t CheckOtherInstances() {
    if (FindTopLevelWindow(kGameTitlePrefix, kGameClass, 1)) return 1;
    if (plat::HWND autorun = FindTopLevelWindow(kAutorunTitlePrefix, kAutorunClass, 0))
        plat::PostMessageA(autorun, plat::WM_USER, 0, 0);
    return 0;
}

void StartGameModules() {
    // The resource list comes first, since the glyphs loaded next are asked for by resource id.
    Qeb_RSRC::InitialiseResourceList();
    LoadFontGlyphs(kFirstGlyphImage, kLastGlyphImage);
    ResetSubTextureSlots();
    g_GlueSetupWord = 2;
    SetConsoleSettings(156, 154);
    SetupConsole();
    ResetGameView();
    ResetTextureBanks();
    InstallCDFileTable();
    SetupGameMode(0);
    LoadGameFont(kScreenFontFile);
}

void StopGameModules() {
    MMDefragment();
    ResetBuffer();
    FreeZTable();
    FreeOTag(g_OrderingTable, kOrderingTableSize);
    UnloadSpriteSet(0);
    // The same first and last ids as in StartGameModules; the two calls must keep to one range.
    UnloadFontGlyphs(kFirstGlyphImage, kLastGlyphImage);
    FreeTextColours();
    Qeb_RSRC::UnloadResource(kScreenFontFile);
    Qeb_RSRC::ReleaseAll();
    Qeb_RSRC::Shutdown();
    // The resource file is closed last, after everything loaded has been given up.
    if (g_pVezRes) g_pVezRes->Close();
}

int GameMain(COptionStore& options) {
    // Both early returns come before anything has been made, so they have nothing to release.
    if (CheckOtherInstances()) return 0;
    if (!FindCd()) return 0;
    CheckOtherInstances();
    LoadConfigSettings();

    std::int32_t endgame = 0;
    options.GetInt("endgame", endgame);
    g_GameBrightness = 128;
    options.GetInt("gamma", g_GameBrightness);
    // The fades divide by the level and it is kept in a byte: 1..255.
    g_GameBrightness = std::clamp(g_GameBrightness, 1, 255);
    g_nGamma = g_GameBrightness;
    // Cleared before ReadStartOverride, which writes it only when a whole position is given.
    g_StartOverride = StartPositionOverride();

    if (g_pVezRes) g_pVezRes->Open({kRootFile, 0}, kResourceBudget, 0);
    auto* window = new CGameWindow;
    const std::string title = GameTitle("Master");

    std::int16_t x = 0;
    std::int16_t y = 0;
    const std::int32_t ddraw = ChooseDisplay(options, x, y);
    window->InitSurfaceWindow(CRect(kGameViewWidth, kGameViewHeight, x, y), nullptr, title.c_str(),
                              kGamePalette);
    window->SetBrightness(g_GameBrightness);
    // Covers DirectDraw chosen by the library's own option as well as by the switch "ddraw".
    if (ddraw || FullScreenDirectDraw()) window->SetZoomLayout(2);

    ChooseSound(options, *window);
    BuildGameOptionsMenu();
    g_NoSync = Switch(options, "nosync", 0);
    if (Switch(options, "blank", 0)) InstallBlankFilms();
    g_PortalsVisible = Switch(options, "portals", 1);
    ReadStartOverride(options);
    StartGameModules();

    auto* page = new COffscreenPage;
    SetOffscreenPage(CMemBroker::HandleOf(page));

    InstallProcessorMakers();
    LoadGameFromOption(options);
    ChooseFirstProcessor(options, *window);
    // The switch can only turn films off; left at 1, it keeps the setting as it is.
    if (!Switch(options, "movies", 1)) g_FilmsEnabled = 0;
    CTimerStatistic* const loopTime = StartStatistics();
    OpeningFade(*window);

    std::int32_t stop = 0;
    // Both conditions are tested between passes, so a quit asked for within a pass lets that pass
    // finish.
    while (!stop && !g_QuitRequested) {
        loopTime->Start();
        stop = RunMainLoopPass();
        loopTime->Stop();
    }

    // Sound may be off at this moment although a driver exists; turning it on again makes the
    // block below reset and release the driver.
    if (g_SoundAvailable) g_SoundOn = 1;
    // The current processor is ended while the window, the sound and the offscreen page still
    // exist.
    g_ProcessorSwitch.Switch(PROC_NONE);
    if (g_SoundOn && g_pSoundSelector) {
        SoundReset();
        g_pSoundSelector->SelectDevice(SoundDevice::kNone, nullptr, 0);
    }
    window->Close();
    // Only a switch made by "ddraw" is undone, and only after the window is closed.
    if (ddraw && g_pGraphicsDevice)
        g_pGraphicsDevice->SwitchDriver(g_RememberedDriverType, PixelMode::k8Bit);
    delete window;
    // Withdrawn before the page is deleted, so that no handle to a deleted page is left behind.
    SetOffscreenPage(nullptr);
    delete page;
    SaveConfigSettings();
    StopGameModules();
    return 0;
}
