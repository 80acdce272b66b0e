// The game mode: the processor that starts and stops the world and runs one world tick per
// frame, turns keys into pad bits and the pointer's buttons and movement into mouse-look and
// pointer-mode input, keeps the game's hot areas and leaves for the ending or the front end;
// and its view, which draws the scene, the 2D layer and the deck-loading effects.
#pragma once

#include <cstdint>

#include "core/memory_handle.h"
#include "core/point_rect.h"
#include "graphics/graphics_driver.h"
#include "graphics/polygon.h"
#include "graphics/raster_commands.h"
#include "port/prim_records.h"
#include "shell/view_processor.h"

// What the game processor's input handler leaves for the world and the talk menus.
struct GameInput {
    std::int32_t leftHeld = 0;
    std::int32_t leftReleased = 0;
    std::int32_t rightHeld = 0;
    std::int32_t rightReleased = 0;
    // Set by the talk menus: the next left press only clears it.
    std::int32_t skipNextLeftPress = 0;
    // The raw position of the last button-down.
    std::uint32_t pressPosition = 0;
    // Mouse-look: the previous pointer position (the current one is the pointer operations'
    // g_MouseLookCurrent) and their difference for this message.
    CPoint lookPrevious;
    std::int32_t lookDeltaX = 0;
    std::int32_t lookDeltaY = 0;
    std::int32_t lookActive = 0;
};
extern GameInput g_GameInput;
// The on-screen debug switch (toggled by I while I is not bound).
extern std::int32_t g_OnScreenDebug;

// The pointer image while the right button looks around.
constexpr ResourceId kMouseLookPointer = 0x4C0003;

// The calls through which the game view draws, so that their order can be followed; they are
// the graphics library's and the port layer's.
struct GameViewCalls {
    // The display's clear of the view before the frame (while its screen-clear flag is set).
    void (*clearScreen)(CSize view);
    // The Direct3D depth state of the primitives that follow.
    void (*setDepthState)(std::int32_t start, std::int32_t step, std::int32_t write,
                          std::int32_t firstBuffer);
    void (*renderScene)(std::int32_t unused);
    void (*flushLines)(std::int32_t width, std::int32_t lines);
    // The screen surface's work at the end of the 3D scene.
    void (*finishScene)();
    void (*drawOTag)(OTagCell* firstCell);
    void (*drawTile)(const TileCommand& tile);
    void (*drawPolygon)(std::int32_t semiTransparent, RasterPolygon& polygon);
};
extern GameViewCalls g_GameViewCalls;
extern const GameViewCalls kGameViewCalls;

class CGameView : public CView {
public:
    void Activate() override;
    void Render(CBaseWindow& window, const CRect& argument) override;

    // Clears the view.
    TileCommand fill;
    // The white flash over the view while a deck loads, and its size.
    RasterPolygon flash;
    CSize flashSize;
    // The deck of the previous frame.
    std::int32_t previousDeck = -1;

private:
    void DrawFlash(std::int32_t semiTransparent, CSize view);
};

// The view rectangle: the client size divided by the zoom, then the client position.
struct ViewRect {
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
};

class CGameProcessor : public CViewProcessor<CGameView> {
public:
    // Asks the game window to use the other fade pictures at the next fade-out.
    ~CGameProcessor() override;

    int ProcessMsg(CMessage& message) override;
    void Start() override;
    void Stop() override;
    std::int32_t Process() override;
    std::int32_t AddGameArea(const CRect& rect, std::int32_t value, std::uint32_t data,
                             std::uintptr_t owner) override;
    std::int32_t RemoveArea(std::int32_t index) override;
    std::int32_t RemoveAreaFor(std::uintptr_t owner) override;

    ViewRect viewRect;
    // The game's hot-area list, made by Start and deleted by Stop; unlocked between calls.
    CHeldObject hotAreas;

private:
    int KeyDown(CMessage& message);
    int ButtonDown(const CMessage& message);
    int ButtonUp(const CMessage& message);
    int PointerMove(const CMessage& message);
    void TakeViewRect();
    template <typename F> std::int32_t WithAreas(F&& function);
    CPoint ViewCentre() const;
};

CProcessor* MakeGameProcessor();
