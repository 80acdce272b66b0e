// The game view: each frame the 3D scene, the software rasteriser's remaining lines, the 2D
// ordering table and, while a deck loads or the player arrives on a deck, the white flashes.
#include "graphics/d3d_driver.h"
#include "graphics/primitives.h"
#include "graphics/screen_surface.h"
#include "graphics/span_buffer.h"
#include "graphics/span_kind.h"
#include "port/graphics_glue.h"
#include "port/render_list.h"
#include "shell/game_processor.h"
#include "shell/game_window.h"
#include "shell/key_pad.h"
#include "shell/save_panel.h"
#include "shell/shell_pending.h"
#include "world/world_driver.h"
#include "world/world_pending.h"

namespace {

// The maze deck, drawn without clearing so that the picture smears.
constexpr std::int32_t kMazeDeck = 16;
constexpr std::int32_t kFlashEvery = 10;
constexpr std::int32_t kOpaqueFlashAfter = 50;

// Set once the view has set the window's base palette in this run.
std::int32_t g_GameViewPaletteSet = 0;

void SetD3DDepthState(std::int32_t start, std::int32_t step, std::int32_t write,
                      std::int32_t firstBuffer) {
    D3DDepthCounter = start;
    D3DDepthStep = step;
    D3DScenePass = write;
    D3DSubmitOrder = firstBuffer;
}

// The scene's semi-transparent spans and the Direct3D buffers go to the screen before the 2D
// layer, which then lies on top of them.
void FinishScene() {
    if (g_pDrawSurface == nullptr) return;
    g_pDrawSurface->EndSceneSpans();
    g_pDrawSurface->EndSceneBuffers();
}

void DrawTile(const TileCommand& tile) {
    if (g_pTile) g_pTile->DrawTile(tile);
}

// The record carries its kind: the Direct3D renderers serve the opaque and the semi-transparent
// interface with one object and read semi-transparency from the record alone, so a flash of
// kind 0 would cover the view instead of whitening it.
void DrawFlatPolygon(std::int32_t semiTransparent, RasterPolygon& polygon) {
    CPolygon* const renderer = semiTransparent ? g_pPolyFTrans : g_pPolyF;
    if (renderer == nullptr) return;
    polygon.kind = semiTransparent ? std::uint8_t{kSpanSemiTransparent} : std::uint8_t{0};
    CPolygon::CalcBounds(polygon);
    renderer->Draw(&polygon);
}

// The display clears its screen by itself only without a Direct3D driver that clears its
// render target.
bool DriverClears() {
    return UsesDirect3D() && D3DClearTarget;
}

} // namespace

const GameViewCalls kGameViewCalls = {
    &ClearScreenForFrame, &SetD3DDepthState, &RenderScene, &RasterFlushLines,
    &FinishScene,         &DrawOTag,         &DrawTile,    &DrawFlatPolygon,
};
GameViewCalls g_GameViewCalls = kGameViewCalls;

void CGameView::Activate() {
    ClearPadWords();
    fill.width = 0;
    fill.height = 0;
    CView::Activate();
}

void CGameView::DrawFlash(std::int32_t semiTransparent, CSize view) {
    if (view != flashSize) {
        flashSize = view;
        const std::int16_t right = view.width;
        const std::int16_t bottom = view.height;
        const std::int16_t xs[4] = {0, right, 0, right};
        const std::int16_t ys[4] = {0, 0, bottom, bottom};
        for (int i = 0; i < 4; ++i) {
            RasterVertex& v = flash.vertices[i];
            v.x = xs[i];
            v.y = ys[i];
            v.red = v.green = v.blue = 255;
        }
        flash.count = 4;
    }
    g_GameViewCalls.drawPolygon(semiTransparent, flash);
}

void CGameView::Render(CBaseWindow&, const CRect&) {
    CGameWindow* const window = GameWindow();
    if (window == nullptr) return;
    if (!g_GameViewPaletteSet && !window->switching) {
        g_GameViewPaletteSet = 1;
        window->SetPaletteOnBase(kGamePalette);
    }
    const std::int32_t zoom = window->zoom > 0 ? window->zoom : 1;
    const CSize view{static_cast<std::int16_t>(window->width / zoom),
                     static_cast<std::int16_t>(window->height / zoom)};
    g_GameViewCalls.clearScreen(view);
    if (g_SavePanelOpen) {
        // The panel stands on a cleared view.
        g_GameViewCalls.setDepthState(9999, -1, 1, 1);
        TileCommand whole;
        whole.width = view.width;
        whole.height = view.height;
        g_GameViewCalls.drawTile(whole);
    }
    g_GameViewCalls.setDepthState(1000, 1, 1, 1);
    if (g_DeckLoading && !IsLoadingResources() && !g_SavePanelOpen) {
        EndDeckLoading();
        FinishDeckLoad();
        StartDeckArrival();
    }
    if (!g_DeckLoading) g_GameViewCalls.renderScene(0);
    if (!g_DeckLoading && !UsesDirect3D()) {
        if (g_CurrentDeck != kMazeDeck) {
            g_GameViewCalls.flushLines(view.width, view.height);
        } else {
            TileCommand column;
            column.width = 1;
            column.height = view.height;
            column.x = static_cast<std::int16_t>(view.width - 1);
            g_GameViewCalls.drawTile(column);
        }
    }
    g_GameViewCalls.finishScene();
    g_GameViewCalls.setDepthState(999, -1, 0, 0);
    if (!g_DeckLoading) g_GameViewCalls.drawOTag(g_OrderingTable);
    if (g_DeckLoading) {
        if (!g_SavePanelOpen && g_DeckLoadingFrames % kFlashEvery == 0)
            DrawFlash(g_DeckLoadingFrames > kOpaqueFlashAfter ? 0 : 1, view);
    } else if (g_DeckArrival && !g_SavePanelOpen) {
        const std::int32_t times = g_ArrivalCountdown / kFlashEvery;
        for (std::int32_t i = 0; i < times; ++i)
            DrawFlash(1, view);
        if (times == 0) EndDeckArrival();
    }
    // The panel's rows, and its waiting image when an action waits for it to be seen.
    if (g_SavePanelOpen) DrawSavePanelOverlay();
    if (g_CurrentDeck == kMazeDeck && !g_DeckLoading && !DriverClears()) {
        if (previousDeck != kMazeDeck) {
            fill.width = view.width;
            fill.height = view.height;
            fill.x = 0;
            fill.y = 0;
            g_GameViewCalls.drawTile(fill);
        } else {
            ScreenClearFlag = 0;
        }
    }
    previousDeck = g_CurrentDeck;
}
