// The game's one library window: a 320x240 view at zoom 1 or 2 or full screen, with the menu
// bar of menu resource 101. It draws through the current processor's view, fades the screen
// between modes, switches the display driver at run time, keeps the zoom and holds the game's
// brightness; and the in-game options that offer the same switches inside full-screen modes.
#pragma once

#include <cstdint>

#include "core/message_queue.h"
#include "core/resource_id.h"
#include "graphics/movie_window.h"
#include "graphics/raster_commands.h"
#include "shell/processor.h"

// The view's size in surface pixels.
constexpr std::int16_t kGameViewWidth = 320;
constexpr std::int16_t kGameViewHeight = 240;

// The game palette, and the texture resource the window keeps loaded while it is open.
constexpr ResourceId kGamePalette = 0x450001;
constexpr ResourceId kGameWindowTexture = 0x4D0001;

// The two fade-picture sets: the picture (BTMP) and its palette (PAL).
struct FadePictureSet {
    ResourceId picture;
    ResourceId palette;
};
extern FadePictureSet g_FadePictureSets[2];

// The menu resource of the game window's menu bar.
constexpr std::uint32_t kGameMenuResource = 101;

// The fades' length in milliseconds.
constexpr std::uint32_t kFadeMilliseconds = 1500;

// Display state held with the window.
// 0 window, 1 Mode X, 2 DirectDraw, 3 Direct3D.
extern std::int32_t g_DisplayModeIndex;
// The fade-picture set in use (0 or 1), and a request to change to the other one at the end of
// the next fade-out.
extern std::int32_t g_FadeSet;
extern std::int32_t g_FadeSetToggleRequest;
// The game's brightness (0..255) and the level last applied to the screen.
extern std::int32_t g_nGamma;
extern std::int32_t g_GammaApplied;
// The front end's gamma slider (-900..900), which follows the brightness.
extern std::int32_t g_GammaSlider;
// Set when a menu command changed the display or an option, for the front end's screens.
extern std::int32_t g_DisplayChanged;

class CGameWindow : public CMovieWindow {
public:
    static constexpr std::uint32_t kFlags = 0x80000987;

    // Windows live in library memory for good.
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);

    CGameWindow();
    // Gives the fade pictures back.
    ~CGameWindow() override;

    // ---- the library window's operations ----
    std::uint32_t GetFlags() override { return kFlags; }
    int GetMenu(std::uint32_t& id, CMenuCommand**& tables) override;
    void OnCreated() override;
    void OnClose() override;
    void OnSizeChanged() override;
    void OnMoved() override { moved2 = 1; }
    void OnMaximised() override;
    void OnMinimised() override;
    void OnRestored() override;
    void OnDriverChange() override;
    int IsActive() override;
    void OnFocusLost() override;
    // Draws one frame: the film, the switching copy, the fade picture or the view.
    void DrawMovieFrame(const CRect& argument) override;
    void OnBitDepthChange(std::int32_t pixelMode) override;
    void OnDisplayChange2() override;
    // Sets the menu records' marks from the settings and, once the menus are ready, the menu
    // bar's; renews the in-game option lines whose label flag is set.
    void UpdateMenus() override;

    // ---- for the other game modules ----
    void AttachProcessor(CProcessor* processor);
    void DetachProcessor(CProcessor* processor);
    void AttachView(CView* view);
    void DetachView(CView* view);
    bool HasProcessor() const { return !m_processor.Empty(); }
    bool HasView() const { return !m_view.Empty(); }

    // The hot-area calls go to the active processor: -1 for the adds and 0 for the rest
    // without one.
    std::int32_t AddGameHotArea(const CRect& rect, std::int32_t value, std::uint32_t data,
                                std::uintptr_t owner);
    std::int32_t AddFrontendHotArea(const CRect& rect, std::int32_t value, std::uint8_t item);
    std::int32_t RemoveHotAreaAt(std::int32_t index);
    std::int32_t RemoveHotArea(std::uintptr_t owner);
    std::int32_t ClearHotAreas();

    // 1 once the window was asked to close or is not open; else the processor's quit flag.
    std::int32_t ShouldStop();

    // Whether the view at 320 << shift by 240 << shift fits the screen.
    std::int32_t FitsScreen(std::int32_t shift);
    // The view centred on the screen at the zoom factor.
    void SetZoomLayout(std::int32_t factor);
    void SetBrightness(std::int32_t level);
    // Dims the screen to black over 1.5 seconds, showing the window at each step.
    void FadeOut();
    // Raises the brightness back to the level FadeOut saved over 1.5 seconds, without drawing.
    void FadeIn();
    // One step of a fade: the screen's brightness.
    virtual void ApplyFadeLevel(std::int32_t level);

    // The menu commands, key messages and the close request from the Master Input Queue.
    int HandleMenuCommand(CMessage& message);

    std::int32_t menusReady = 0;
    std::int32_t switching = 0;
    std::int32_t reservedWord = 1;
    std::uint8_t brightnessLevel = 0;
    // Set when the library moves the window, cleared on a driver change (CWindow's own
    // `moved` only marks the first move after Init).
    std::int32_t moved2 = 0;
    std::int32_t fade = 0;
    std::int32_t pauseInBackground = 1;
    std::int32_t soundLabel = 0;
    std::int32_t filmsLabel = 0;
    std::int32_t forwardInertiaLabel = 0;
    std::int32_t rotationInertiaLabel = 0;
    std::int32_t closeRequested = 0;
    // The fade picture, drawn by the bitmap raster command.
    BitmapCommand fadePicture;

private:
    // The window's menu-command handler in the Master Input Queue.
    class CMenuHandler : public CMessageHandler {
    public:
        explicit CMenuHandler(CGameWindow& window) : m_window(window) {}
        int HandleMessage(CMessage& message) override;

    private:
        CGameWindow& m_window;
    };

    // Calls the function on the view with its block locked; does nothing without one.
    template <typename F> void WithView(F&& function) {
        if (m_view.Empty()) return;
        CHeldObject::Lock<CView> lock(m_view);
        function(*lock.get());
    }
    template <typename R, typename F> R WithProcessor(R none, F&& function) {
        if (m_processor.Empty()) return none;
        CHeldObject::Lock<CProcessor> lock(m_processor);
        return function(*lock.get());
    }
    void ReleaseFadePictures();
    // Sets the surface's palette without changing the window's palette id.
    void SetSurfacePalette(ResourceId id);
    void CentreForZoom();
    // Lets the glyph images load again and waits (with POLL) until they are in.
    void RefreshGlyphs();

    CMenuHandler m_menuHandler{*this};
    CHeldObject m_processor;
    CHeldObject m_view;
    // What the window holds of the resource manager.
    bool m_textureHeld = false;
    bool m_fadeHeld[2] = {false, false};
};

// The game window, or null while there is none.
CGameWindow* GameWindow();

// The menu bar of menu resource 101, registered as the program's menu resource.
void RegisterGameMenu();
// The menu command records, for tests: the record of a Windows menu id, or null.
CMenuCommand* GameMenuRecord(std::uint32_t menuId);

// The film volume (0..32767) of the film-volume slider.
std::int32_t FilmVolumeOf(std::int32_t slider);

// SetZoomLayout with the current zoom shift (the front end calls it after a zoom change).
void ApplyZoomShift();
// Whether the primary driver is a Direct3D driver (types 8 to 11).
std::int32_t UsesDirect3D();
// UpdateMenus on the game window.
void RefreshGameMenus();

// The front end's gamma slider for a brightness: g x 7.03125 - 900, truncated toward zero.
std::int32_t GammaSliderOf(std::int32_t gamma);

// Changes the display driver (1 window, 3 Mode X, 4 DirectDraw, 8 Direct3D; 0 stands for 8)
// and answers the type in effect afterwards.
std::int32_t DisplaySwitch(std::int32_t type);
void TrySwitchDriver(std::int32_t type);
// The display-mode index of a driver type: 1 Mode X, 2 DirectDraw, 3 Direct3D, else 0.
std::int32_t DisplayModeIndexOf(std::int32_t type);

// The in-game options' action codes.
constexpr std::int32_t kOptionWindow = 1;
constexpr std::int32_t kOptionModeX = 2;
constexpr std::int32_t kOptionDirectDraw = 3;
constexpr std::int32_t kOptionSound = 5;
constexpr std::int32_t kOptionFilms = 6;
constexpr std::int32_t kOptionForwardInertia = 7;
constexpr std::int32_t kOptionRotationInertia = 8;
constexpr std::int32_t kOptionContinue = 9;
constexpr std::int32_t kOptionBrighter = 10;
constexpr std::int32_t kOptionDarker = 11;

// Writes the in-game options menu's lines; and acts on one of them.
void BuildGameOptionsMenu();
void DoGameOption(std::int32_t line);
// Renews the text of the in-game option line of the action from the current state.
void RenewGameOptionLine(std::int32_t action);
