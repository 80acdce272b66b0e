// The game view's frames read back as golden pictures: the display's clear before each frame,
// the maze deck's smear once the clear is off, and the scene's glass under the 2D layer.
#include <gtest/gtest.h>

#include "graphics/primitives.h"
#include "graphics/screen_surface.h"
#include "graphics/span_buffer.h"
#include "port/geometry_unit.h"
#include "port/graphics_glue.h"
#include "port/sections.h"
#include "shell/game_processor.h"
#include "shell_fixture.h"
#include "support/golden_image.h"
#include "world/world_driver.h"
#include "world/world_setup.h"

namespace shell_test {
namespace {

// Where the scene's boxes stand in the next frame.
std::int16_t g_BoxX = 0;

RasterPolygon Box(std::int16_t x, std::int16_t y, std::int16_t side, std::uint8_t r, std::uint8_t g,
                  std::uint8_t b) {
    RasterPolygon p;
    const std::int16_t xs[4] = {x, static_cast<std::int16_t>(x + side),
                                static_cast<std::int16_t>(x + side), x};
    const std::int16_t ys[4] = {y, y, static_cast<std::int16_t>(y + side),
                                static_cast<std::int16_t>(y + side)};
    for (int i = 0; i < 4; ++i) {
        p.vertices[i].x = xs[i];
        p.vertices[i].y = ys[i];
        p.vertices[i].red = r;
        p.vertices[i].green = g;
        p.vertices[i].blue = b;
    }
    p.count = 4;
    CPolygon::CalcBounds(p);
    return p;
}

// The scene, as the scene renderer draws it: an opaque red box and a pane of blue glass in
// front of it, reaching down behind the 2D layer's bar.
void DrawSceneBoxes(std::int32_t) {
    SpanBufferActive = 1;
    RasterPolygon glass = Box(static_cast<std::int16_t>(g_BoxX + 30), 150, 70, 0x20, 0x40, 0xF8);
    g_pPolyFTrans->Draw(&glass);
    RasterPolygon box = Box(g_BoxX, 120, 60, 0xF8, 0x20, 0x20);
    g_pPolyF->Draw(&box);
    SpanBufferActive = 0;
}

// The 2D layer: a green bar across the bottom of the view.
void DrawBar(OTagCell*) {
    for (std::int16_t x = 0; x < 320; x += 16) {
        RasterPolygon bar = Box(x, 200, 16, 0x20, 0xF8, 0x20);
        g_pPolyF->Draw(&bar);
    }
}

class GameViewPictures : public ::testing::Test {
protected:
    GameViewPictures() {
        primitives.Initialise(*cerr, world.manager->Options());
        world.Driver().BindPrimitives();
        SetupMM(0x400000);
        g_SaveBufferSection = -1;
        window = world.OpenWindow();
        SetProcessorMaker(PROC_GAME, &MakeGameProcessor);
        g_GameViewCalls = kGameViewCalls;
        g_GameViewCalls.renderScene = &DrawSceneBoxes;
        g_GameViewCalls.drawOTag = &DrawBar;
        g_ProcessorSwitch.Switch(PROC_GAME);
    }
    ~GameViewPictures() override {
        g_ProcessorSwitch.Switch(PROC_NONE);
        g_GameViewCalls = kGameViewCalls;
        g_CurrentDeck = kStartDeck;
        ScreenClearFlag = 1;
        FreeZTable();
        FreePrimitiveBuffers();
        ResetBuffer();
        delete world.window;
        world.window = nullptr;
        primitives.Quit(*cerr);
        world.manager->Remove(&primitives);
        BindSoftwarePrimitives();
    }

    void Frames(std::int32_t deck, std::initializer_list<std::int16_t> places) {
        g_CurrentDeck = deck;
        for (std::int16_t x : places) {
            g_BoxX = x;
            window->Flush(nullptr);
        }
    }
    kalv::test::SurfacePixels Shown() { return kalv::test::ReadSurfacePixels(*window->Surface()); }

    ShellWorld world;
    CPrimitivesInit primitives;
    RecordingMakers makers;
    CGameWindow* window = nullptr;
};

TEST_F(GameViewPictures, EachFrameStartsFromACleanScreenWithTheBarOverTheGlass) {
    Frames(kStartDeck, {20, 90, 160});
    EXPECT_EQ(ScreenClearFlag, 1);
    EXPECT_TRUE(kalv::test::MatchesGoldenImage(Shown(), "game_view_cleared"));
}

TEST_F(GameViewPictures, TheMazeDeckSmearsOnceItsFirstFrameBlackedTheView) {
    Frames(kStartDeck, {20});
    // The first maze frame ends black; from the next the display no longer clears.
    Frames(16, {40, 90, 160});
    EXPECT_EQ(ScreenClearFlag, 0);
    EXPECT_TRUE(kalv::test::MatchesGoldenImage(Shown(), "game_view_maze_smear"));
}

} // namespace
} // namespace shell_test
