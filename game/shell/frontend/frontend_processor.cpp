// The front-end processor and its view.
#include "shell/frontend/frontend_processor.h"

#include "core/message.h"
#include "core/output_stream.h"
#include "graphics/d3d_driver.h"
#include "graphics/graphics_device.h"
#include "graphics/primitives.h"
#include "graphics/raster_commands.h"
#include "graphics/screen_surface.h"
#include "menu/menu_items.h"
#include "menu/menu_scene.h"
#include "plat/kernel.h"
#include "port/graphics_glue.h"
#include "port/prim_records.h"
#include "port/render_list.h"
#include "shell/frontend/frontend.h"
#include "shell/game_window.h"
#include "shell/key_pad.h"
#include "shell/save_panel.h"
#include "shell/shell_settings.h"

namespace {

constexpr std::int32_t kGammaLevels = 256;
constexpr std::int32_t kGammaTopSlider = 899;

void FillView() {
    if (g_pTile == nullptr) return;
    TileCommand tile;
    tile.width = kGameViewWidth;
    tile.height = kGameViewHeight;
    g_pTile->DrawTile(tile);
}

void DrawFrontendOrderingTable() {
    DrawOTag(g_OrderingTable);
}

void RenderFrontendScene() {
    RenderScene(0);
}

bool NoPanelShown() {
    return false;
}

void SetDepthState(std::int32_t start, std::int32_t step) {
    D3DDepthCounter = start;
    D3DDepthStep = step;
}

// Past the deadline, by the signed difference, so that the clock's wrap does not matter.
bool IsPast(std::uint32_t now, std::uint32_t deadline) {
    return static_cast<std::int32_t>(now - deadline) > 0;
}

} // namespace

// The save panel's background is its rows of saved games (and the waiting image of a save),
// which it writes into the screen texts when they changed.
FrontendRenderSteps g_FrontendRenderSteps{FillView, DrawSavePanelOverlay, DrawFrontendOrderingTable,
                                          RenderFrontendScene};
bool (*g_FrontendPanelShown)() = NoPanelShown;

// ---- the view -------------------------------------------------------------------------------

void CFrontendView::Activate() {
    CView::Activate();
    rect = CRect(kGameViewWidth, kGameViewHeight, 0, 0);
    ClearPadWords();
}

void CFrontendView::Deactivate() {
    CView::Deactivate();
}

void CFrontendView::Render(CBaseWindow&, const CRect&) {
    if (!active) return;
    CGameWindow* window = GameWindow();
    if (!paletteSet && window && !window->switching) {
        window->SetPalette(kGamePalette);
        paletteSet = 1;
    }
    const FrontendRenderSteps& steps = g_FrontendRenderSteps;
    // Under Direct3D the opaque primitives are executed before the semi-transparent ones, as
    // the game view's scene is: the sun's see-through shading then lies over its textures
    // instead of hiding them behind its depths.
    D3DSubmitOrder = 1;
    SetDepthState(9999, 0);
    if (steps.fill) steps.fill();
    if (g_FrontendPanelShown && g_FrontendPanelShown() && steps.panelBackground)
        steps.panelBackground();
    SetDepthState(9999, -1);
    if (steps.drawOrderingTable) steps.drawOrderingTable();
    SetDepthState(1000, 1);
    if (steps.renderScene) steps.renderScene();
    SetDepthState(1, 0);
    // A frame was drawn: the hot areas of a finished move can be measured now.
    g_MenuScene.hotAreasPending = 0;
}

// ---- the processor --------------------------------------------------------------------------

void CFrontendProcessor::Start() {
    areas = new CHotAreaList;
    view.Activate();
    FrontendStart();
    CProcessor::Start();
    deadline = plat::GetTickCount() + kMainMenuIdleMilliseconds;
    activitySeen = g_MenuTables.activityTick;
    g_ShellRenderFlag = 0;
}

void CFrontendProcessor::Stop() {
    delete areas;
    areas = nullptr;
    view.Deactivate();
    FrontendStop();
    CProcessor::Stop();
    g_ShellRenderFlag = 1;
}

void CFrontendProcessor::Activate() {
    CGameWindow* window = GameWindow();
    if (window == nullptr) return;
    window->AttachProcessor(this);
    view.Attach();
}

void CFrontendProcessor::Deactivate() {
    CGameWindow* window = GameWindow();
    if (window == nullptr) return;
    window->DetachProcessor(this);
    view.Detach();
}

std::int32_t CFrontendProcessor::Process() {
    std::int32_t result = FrontendFrame();
    if (result == 0) next = PROC_GAME;

    // The slider's top end would give 256, which the byte cannot hold.
    if (g_GammaSlider > kGammaTopSlider) g_GammaSlider = kGammaTopSlider;
    const std::int32_t gamma = (g_GammaSlider + 900) * kGammaLevels / 1800;
    if (gamma != g_nGamma) {
        g_nGamma = gamma;
        if (cdebug)
            *cdebug << "Kalvenor : CFrontendProcessor::Process (ctfront) - "
                    << "Gamma level:  g_nGamma: " << g_nGamma << "\n";
    }
    if (g_nGamma != g_GammaApplied) {
        if (g_pScreenSurface) g_pScreenSurface->SetBrightness(g_nGamma, 0);
        g_GammaApplied = g_nGamma;
    }

    const std::uint32_t now = plat::GetTickCount();
    if (g_MenuTables.activityTick != activitySeen) {
        activitySeen = g_MenuTables.activityTick;
        deadline = now + kMainMenuIdleMilliseconds;
    }

    // Only the main menu's items have no back action.
    const std::int32_t highlighted = g_MenuTables.highlighted;
    const bool mainMenu = g_MenuTables.count > 0 && highlighted >= 0 &&
                          highlighted < kMaxMenuItems &&
                          g_MenuTables.current[highlighted].back == nullptr;
    if (mainMenu && (IsPast(now, deadline) || forcedIdle) && result == 1 && g_FilmsEnabled) {
        forcedIdle = 0;
        next = PROC_INTRO;
        result = 0;
    }
    return result;
}

// Bound keys drive the emulated pad; the last key down is kept for the key-binding screen.
int CFrontendProcessor::ProcessMsg(CMessage& message) {
    if (message.type != kMsgKeyDown && message.type != kMsgKeyUp) return 0;
    const std::uint32_t key = message.param;
    deadline = plat::GetTickCount() + kMainMenuIdleMilliseconds;
    if (message.type == kMsgKeyDown) {
        g_LastKeyDown = key;
        return PressBoundKey(key) ? 1 : 0;
    }
    // While a line of the controls waits for its key, the key stays the last one down until a
    // frame takes it: a key tapped between two frames is still taken.
    if (key == g_LastKeyDown && !g_MenuWaitingForKey) g_LastKeyDown = 0;
    return ReleaseBoundKey(key) ? 1 : 0;
}

std::int32_t CFrontendProcessor::AddFrontendArea(const CRect& rect, std::int32_t value,
                                                 std::uint8_t item) {
    return areas ? ::AddFrontendArea(*areas, rect, value, item) : -1;
}

std::int32_t CFrontendProcessor::RemoveArea(std::int32_t index) {
    return areas ? ::RemoveArea(*areas, index) : 0;
}

std::int32_t CFrontendProcessor::ClearAreas() {
    return areas ? ::ClearAreas(*areas) : 0;
}

CProcessor* MakeFrontendProcessor() {
    return new CFrontendProcessor();
}
