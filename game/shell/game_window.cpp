// The game window: its life, its events, its drawing, the fades and the zoom layout.
#include "shell/game_window.h"
#include "shell/main_loop.h"

#include <algorithm>

#include "core/input_init.h"
#include "core/memory_broker.h"
#include "core/poll_wait.h"
#include "core/resource.h"
#include "core/resource_manager.h"
#include "core/subsystem.h"
#include "core/window.h"
#include "crew/talk_menu.h"
#include "graphics/graphics_device.h"
#include "graphics/pointer.h"
#include "graphics/primitives.h"
#include "graphics/screen_surface.h"
#include "plat/kernel.h"
#include "port/graphics_glue.h"
#include "shell/about_box.h"
#include "shell/game_main.h"
#include "shell/save_panel.h"
#include "shell/shell_settings.h"

// Connects the library's window to the game's current mode: window events go to the attached view
// and hot-area calls to the attached processor, and either may be absent. DrawMovieFrame chooses
// what a frame shows: a playing film first, then the fade picture, then the view. FadeOut saves
// the brightness it starts from and FadeIn climbs back to it, so FadeOut has to run first. Zoom is
// kept as the shift g_ZoomShift, while the layout calls take the factor 1 << g_ZoomShift.
FadePictureSet g_FadePictureSets[2] = {{0x4A000F, 0x4A0020}, {0x4A000E, 0x4A001F}};
std::int32_t g_DisplayModeIndex = 0;
std::int32_t g_FadeSet = 0;
std::int32_t g_FadeSetToggleRequest = 0;
std::int32_t g_nGamma = 128;
std::int32_t g_GammaApplied = 128;
std::int32_t g_GammaSlider = 0;
std::int32_t g_DisplayChanged = 0;

namespace {

// Set by the constructor, so GameWindow() already answers for a window that is built but not yet
// open.
CGameWindow* g_pGameWindow = nullptr;

std::int16_t S16(std::int32_t v) {
    return static_cast<std::int16_t>(v);
}

// Also false without a graphics device: callers then skip the zoom layout or place the window at
// the corner.
bool WindowedDriver() {
    return g_pGraphicsDevice && g_pGraphicsDevice->type == DriverType::kCds;
}

CSize ScreenSize() {
    return g_pGraphicsDevice ? g_pGraphicsDevice->GetScreenSize() : CSize{};
}

} // namespace

CGameWindow* GameWindow() {
    return g_pGameWindow;
}

std::int32_t UsesDirect3D() {
    return g_pGraphicsDevice && g_pGraphicsDevice->IsDirect3D() ? 1 : 0;
}

void ApplyZoomShift() {
    if (CGameWindow* window = GameWindow()) window->SetZoomLayout(1 << g_ZoomShift);
}

void RefreshGameMenus() {
    if (CGameWindow* window = GameWindow()) window->UpdateMenus();
}

// ---- life -----------------------------------------------------------------------------------

void* CGameWindow::operator new(std::size_t size) {
    return MemNew(size);
}

void CGameWindow::operator delete(void* pointer) {
    MemDelete(pointer);
}

CGameWindow::CGameWindow() {
    fadePicture.bitmap = g_FadePictureSets[g_FadeSet].picture;
    RegisterGameMenu();
    RegisterAboutBox();
    g_pGameWindow = this;
}

CGameWindow::~CGameWindow() {
    // Closed here, while the window's own close still runs.
    if (IsOpen()) Close();
    ReleaseFadePictures();
    // Cleared only while it still names this window, so that a window built later keeps its place.
    if (g_pGameWindow == this) g_pGameWindow = nullptr;
}

// The flags record what Get really delivered; clearing them makes a second call release nothing.
void CGameWindow::ReleaseFadePictures() {
    for (int set = 0; set < 2; ++set) {
        if (m_fadeHeld[set] && g_pVezRes) g_pVezRes->Release(g_FadePictureSets[set].picture);
        m_fadeHeld[set] = false;
    }
}

// ---- events ---------------------------------------------------------------------------------

void CGameWindow::OnCreated() {
    WithView([](CView& v) { v.WindowHook1(); });
    if (g_pMasterInputQueue) g_pMasterInputQueue->AttachHandler(&m_menuHandler, 0);
    if (g_pPointer) {
        g_pPointer->Enable(1);
        g_pPointer->followMouse = 1;
        g_pPointer->imageVisible = 0;
    }
    if (WindowedDriver()) SetZoomLayout(1 << g_ZoomShift);
}

void CGameWindow::OnClose() {
    if (m_textureHeld && g_pVezRes) g_pVezRes->Release(kGameWindowTexture);
    m_textureHeld = false;
    // The queue was given the address of a member of this window, so it has to let go before the
    // window is destroyed.
    if (g_pMasterInputQueue) g_pMasterInputQueue->DetachHandler(&m_menuHandler);
    if (g_pPointer) g_pPointer->SetImage(0);
    WithView([](CView& v) { v.WindowHook2(); });
    CMovieWindow::OnClose();
}

void CGameWindow::OnSizeChanged() {
    WithView([](CView& v) { v.WindowHook3(); });
}

void CGameWindow::OnMaximised() {
    WithView([](CView& v) { v.WindowHook4(); });
}

void CGameWindow::OnMinimised() {
    WithView([](CView& v) { v.WindowHook5(); });
}

void CGameWindow::OnRestored() {
    WithView([](CView& v) { v.WindowHook6(); });
}

int CGameWindow::IsActive() {
    // Without the null test, a window with no handle would count as active whenever no window is
    // active.
    return g_ActiveWindowHandle != nullptr && g_ActiveWindowHandle == Handle() ? 1 : 0;
}

// Opens the in-game menu only from PROC_GAME, and not over a menu or save panel that is already
// up.
void CGameWindow::OnFocusLost() {
    if (pauseInBackground && !g_GameMenuUp && IsOpen() &&
        g_ProcessorSwitch.Current() == PROC_GAME && !g_SavePanelOpen) {
        OpenGameMenu();
    }
}

// Unlike SetZoomLayout, this lays out even when the factor is unchanged, because a new driver can
// bring another screen size. On a 1024x768 screen with shift 1 the offsets are (1024 - 640) / 2 =
// 192 and (768 - 480) / 2 = 144.
void CGameWindow::CentreForZoom() {
    const CSize screen = ScreenSize();
    const std::int32_t factor = 1 << g_ZoomShift;
    SetLayout(CRect(kGameViewWidth, kGameViewHeight,
                    S16((screen.width - kGameViewWidth * factor) / 2),
                    S16((screen.height - kGameViewHeight * factor) / 2)),
              CRect(), factor);
}

// Blocks the caller until the range has loaded.
void CGameWindow::RefreshGlyphs() {
    RefreshResourceRange();
    while (IsRangeLoading())
        SubSystemManager().Poll();
}

void CGameWindow::OnDriverChange() {
    CMovieWindow::OnDriverChange();
    // Cleared ahead of the layout calls below, so that a move they report through OnMoved still
    // counts.
    moved2 = 0;
    // The picture's converted image belonged to the old driver.
    const int set = g_FadeSet;
    const ResourceId picture = g_FadePictureSets[set].picture;
    if (g_pVezRes && picture != 0) {
        // A picture the manager already has is loaded again in place without a new hold; otherwise
        // Get takes one, which ReleaseFadePictures gives back.
        if (CResource* loaded = ResourceOf(g_pVezRes->Find(picture))) {
            loaded->LoadNow();
        } else if (g_pVezRes->Get(picture, ResourceType::kBitmap, 1)) {
            m_fadeHeld[set] = true;
        }
    }
    if (WindowedDriver()) {
        CentreForZoom();
    } else {
        MoveTo(CPoint(0, 0));
    }
    UpdateMenus();
    RefreshGlyphs();
}

// Whatever driver was running, a depth change asks for the windowed one. The new mode code is
// stored first, so that code run by the switch sees it.
void CGameWindow::OnBitDepthChange(std::int32_t pixelMode) {
    CMovieWindow::OnBitDepthChange(pixelMode);
    g_PixelModeCode = pixelMode;
    DisplaySwitch(DriverType::kCds);
    RefreshGlyphs();
}

void CGameWindow::OnDisplayChange2() {
    // A zoom that no longer fits falls back to factor 1, but g_ZoomShift stays, so a later change
    // to a larger screen restores the player's zoom.
    if (WindowedDriver()) SetZoomLayout(FitsScreen(g_ZoomShift) ? 1 << g_ZoomShift : 1);
    UpdateMenus();
}

// ---- processor and view ---------------------------------------------------------------------

void CGameWindow::AttachProcessor(CProcessor* processor) {
    m_processor = CHeldObject(processor);
}

// The argument is not compared: whichever processor is attached is dropped, so detach the old one
// before attaching the next. DetachView works the same way.
void CGameWindow::DetachProcessor(CProcessor*) {
    m_processor = CHeldObject();
}

void CGameWindow::AttachView(CView* view) {
    m_view = CHeldObject(view);
}

void CGameWindow::DetachView(CView*) {
    m_view = CHeldObject();
}

std::int32_t CGameWindow::AddGameHotArea(const CRect& rect, std::int32_t value, std::uint32_t data,
                                         std::uintptr_t owner) {
    return WithProcessor(-1,
                         [&](CProcessor& p) { return p.AddGameArea(rect, value, data, owner); });
}

std::int32_t CGameWindow::AddFrontendHotArea(const CRect& rect, std::int32_t value,
                                             std::uint8_t item) {
    return WithProcessor(-1, [&](CProcessor& p) { return p.AddFrontendArea(rect, value, item); });
}

std::int32_t CGameWindow::RemoveHotAreaAt(std::int32_t index) {
    return WithProcessor(0, [&](CProcessor& p) { return p.RemoveArea(index); });
}

std::int32_t CGameWindow::RemoveHotArea(std::uintptr_t owner) {
    return WithProcessor(0, [&](CProcessor& p) { return p.RemoveAreaFor(owner); });
}

std::int32_t CGameWindow::ClearHotAreas() {
    return WithProcessor(0, [](CProcessor& p) { return p.ClearAreas(); });
}

// The window's own state is tested first, so a close request counts even with no processor
// attached.
std::int32_t CGameWindow::ShouldStop() {
    if (closeRequested || !IsOpen()) return 1;
    return WithProcessor(0, [](CProcessor& p) { return p.quit; });
}

// ---- zoom -----------------------------------------------------------------------------------

std::int32_t CGameWindow::FitsScreen(std::int32_t shift) {
    const CSize screen = ScreenSize();
    const std::int64_t w = std::int64_t{kGameViewWidth} << shift;
    const std::int64_t h = std::int64_t{kGameViewHeight} << shift;
    if (w * h < std::int64_t{screen.width} * screen.height) return 1;
    return w == screen.width && h == screen.height && g_pGraphicsDevice &&
                   g_pGraphicsDevice->IsFullScreen()
               ? 1
               : 0;
}

// Takes a factor, not a shift. An unchanged factor makes no new centred layout.
void CGameWindow::SetZoomLayout(std::int32_t factor) {
    if (factor == zoom) {
        SetZoom(factor);
        return;
    }
    const CSize screen = ScreenSize();
    SetLayout(CRect(kGameViewWidth, kGameViewHeight,
                    S16((screen.width - kGameViewWidth * factor) / 2),
                    S16((screen.height - kGameViewHeight * factor) / 2)),
              CRect(), factor);
}

// ---- brightness and fades -------------------------------------------------------------------

void CGameWindow::SetSurfacePalette(ResourceId id) {
    // The surface's colours change; the window's palette id stays the one last set, so that
    // the fade picture is drawn only once per palette change.
    const ResourceId kept = palette;
    SetPaletteOnBase(id);
    palette = kept;
}

// Does more than set the level: it takes the texture and fade pictures, clears the window, and
// lets UpdateMenus reach the menu bar from now on.
void CGameWindow::SetBrightness(std::int32_t level) {
    if (g_pScreenSurface) g_pScreenSurface->SetBrightness(level, 0);
    // The flag is set only when Get succeeds, so a failed load is tried again on the next call.
    if (!m_textureHeld && g_pVezRes)
        m_textureHeld = g_pVezRes->Get(kGameWindowTexture, ResourceType::kTexture, 1) != nullptr;
    for (int set = 0; set < 2; ++set) {
        const FadePictureSet& s = g_FadePictureSets[set];
        // A palette of 0 marks an unused set; its picture is not loaded either.
        if (s.palette == 0) continue;
        SetPalette(s.palette);
        if (!m_fadeHeld[set] && g_pVezRes)
            m_fadeHeld[set] = g_pVezRes->Get(s.picture, ResourceType::kBitmap, 1) != nullptr;
    }
    Fill(0);
    menusReady = 1;
    Flush(nullptr);
    SetSurfacePalette(kGamePalette);
}

void CGameWindow::ApplyFadeLevel(std::int32_t level) {
    if (g_pScreenSurface) g_pScreenSurface->SetBrightness(level, 0);
}

namespace {

// Runs a ramp over the fade's length for a brightness level: the function gets how many steps
// of 1500 / level milliseconds have passed and answers false to stop early. A level of 0 (the
// gamma slider at its bottom) has no ramp to run: it would divide by zero, and the screen is
// black already.
template <typename F> void RunFadeRamp(std::int32_t level, F&& atStep) {
    if (level <= 0) return;
    // The level must not exceed 1500, or the step becomes 0 and the divisions below fail. The top
    // brightness of 255 gives 5 ms, and 128 gives 11 ms.
    const std::uint32_t step = kFadeMilliseconds / static_cast<std::uint32_t>(level);
    const std::uint32_t start = plat::GetTickCount();
    for (;;) {
        // Unsigned subtraction keeps the elapsed time right when the tick counter wraps to 0.
        const std::uint32_t elapsed = plat::GetTickCount() - start;
        // The ramp ends without a last step, so the caller sets the final state itself.
        if (elapsed >= kFadeMilliseconds) return;
        if (!atStep(static_cast<std::int32_t>(elapsed / step))) return;
        // The level stays until the next step: the processor is given up until then.
        WaitForTime(std::min(step - elapsed % step, kFadeMilliseconds - elapsed));
    }
}

} // namespace

void CGameWindow::FadeOut() {
    const std::int32_t level = g_pScreenSurface ? g_pScreenSurface->brightness : kNormalBrightness;
    // Saved before the ramp lowers the level; FadeIn has no other source for it.
    brightnessLevel = static_cast<std::uint8_t>(level);
    RunFadeRamp(level, [&](std::int32_t steps) {
        // Rounding the step down lets the count pass the level: at 128 the 11 ms steps reach 1499
        // / 11 = 136, which would give -8 without the clamp.
        ApplyFadeLevel(std::clamp(level - steps, 0, 255));
        if (!IsOpen()) return false;
        Flush(nullptr);
        return true;
    });
    // The old picture is wiped while the screen is dark, so a following fade-in does not bring it
    // back.
    Fill(0);
    if (g_FadeSetToggleRequest) {
        g_FadeSetToggleRequest = 0;
        const int other = g_FadeSet ^ 1;
        // The request is used up even when the other set has no picture and the current one stays.
        if (g_FadePictureSets[other].picture != 0) g_FadeSet = other;
    }
    ResetFrameTimer();
}

void CGameWindow::FadeIn() {
    const std::int32_t level = brightnessLevel;
    RunFadeRamp(level, [this](std::int32_t steps) {
        ApplyFadeLevel(steps);
        return true;
    });
    // Lands on the exact saved level whatever step the ramp ended on; for a level of 0 this is the
    // only call made.
    ApplyFadeLevel(level);
}

// ---- drawing --------------------------------------------------------------------------------

void CGameWindow::DrawMovieFrame(const CRect& argument) {
    if (!contentFlag) return;
    if (IsPlaying()) {
        CMovieWindow::DrawMovieFrame(argument);
        return;
    }
    // Guards the divisions below against a zoom of 0.
    const std::int32_t z = zoom > 0 ? zoom : 1;
    // Window pixels become surface pixels: a width of 640 at zoom 2 flushes 320.
    if (switching) FlushRect(CRect(S16(width / z), S16(height / z), 0, 0));
    // Tested before the plain switching return, so the fade picture can appear during a driver
    // switch too.
    if (fade) {
        if (UsesDirect3D()) {
            g_pGraphicsDevice->Set2DMode(1);
            SetZoomLayout(2);
        }
        const FadePictureSet& set = g_FadePictureSets[g_FadeSet];
        fadePicture.bitmap = set.picture;
        // With set 0, the first frame finds a palette other than 0x4A0020 and draws the picture;
        // later frames find it equal and draw nothing, leaving the picture on the surface.
        if (palette != set.palette) {
            SetPalette(set.palette);
            // The palette change may have made another surface current: the picture goes
            // into this window's.
            if (CRawSurface* s = Surface(); s && g_pBitmapImage) {
                s->LockPixels(0);
                g_pBitmapImage->DrawBitmapResource(fadePicture);
                s->UnlockPixels(0);
            }
            SetSurfacePalette(kGamePalette);
        }
        return;
    }
    // While the switch runs, the window's last contents are shown without the view.
    if (switching) return;
    if (m_view.Empty()) return;
    // Undoes the 2D mode that the fade branch may have left on.
    if (UsesDirect3D()) g_pGraphicsDevice->Set2DMode(0);
    WithView([&](CView& v) { v.Render(*this, argument); });
}

// ---- the menu-command handler ---------------------------------------------------------------

int CGameWindow::CMenuHandler::HandleMessage(CMessage& message) {
    const int consumed = m_window.HandleMenuCommand(message);
    // Counts only the messages the window did not consume.
    if (!consumed) ++messageCount;
    return consumed;
}
