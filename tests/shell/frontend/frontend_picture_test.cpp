// The main menu of the demo data set as the front end draws it once its move has ended, in the
// 8-bit and the 16-bit modes: the stars and the sun behind the backdrop and the seven plates
// with the first highlighted.
#include <gtest/gtest.h>

#include <string>

#include "demo_world.h"
#include "graphics/display_window.h"
#include "menu/menu_items.h"
#include "menu/menu_scene.h"
#include "model_scene.h"
#include "pixel_world.h"
#include "port/graphics_glue.h"
#include "port/models.h"
#include "port/numbered_data.h"
#include "port/prim_records.h"
#include "port/render_list.h"
#include "port_fixture.h"
#include "shell/frontend/frontend.h"
#include "shell/game_window.h"
#include "shell_fixture.h"
#include "support/golden_image.h"
#include "support/raster_world.h"
#include "world/world_setup.h"

namespace {

class FrontendPicture : public graphics_test::RasterModeTest, public port_test::ModelScene {
protected:
    FrontendPicture() : RasterModeTest({320, 240}) {
        shell_test::ResetShellState();
        g_SaveBufferSection = -1;
    }
    ~FrontendPicture() override {
        ResetModelCache();
        port_test::ReleaseNumberedData();
        g_SaveBufferSection = -1;
        shell_test::ResetShellState();
    }
    void SetUp() override {
        ASSERT_TRUE(cd.Open(*world.vezRes)) << world.streams.error.Text();
        world.Driver().SizeFromResources();
        Qeb_RSRC::InstallResourceList(nullptr);
        ASSERT_EQ(Qeb_RSRC::InitialiseResourceList(), 183);
        // The game's palette, as the game window sets it: the one-pixel stars take the
        // nearest entry to their colour.
        PaletteEntry entries[kPaletteEntries];
        ASSERT_TRUE(ReadPaletteResource(kGamePalette, entries));
        surface.SetPalette(entries);
        surface.RefreshPalette();
    }
    // What the front end's view draws, after its black fill: the ordering table (the stars,
    // the sun and the texts), then the scene over it.
    void Render() {
        graphics_test::FillSurface(surface, 0);
        graphics_test::Frame frame(surface);
        DrawOTag(g_OrderingTable);
        RenderScene();
    }

    port_test::AsyncSwitch async{false};
    port_test::SectionsMemory sections{0x400000};
    demo_test::DemoCd cd{world.drive.drives};
};

TEST_P(FrontendPicture, TheMainMenuWhenItsMoveHasEnded) {
    FrontendStart();
    // Each frame is drawn as the view draws it: the scene's drawing leaves the camera's view
    // of the world, which the next frame's stars and sun are turned with.
    for (int frame = 0; frame < kTransitionDone; ++frame) {
        FrontendFrame();
        Render();
        g_MenuScene.hotAreasPending = 0; // the frame was drawn
    }
    EXPECT_EQ(g_MenuScene.transition, kTransitionDone);
    FrontendFrame();
    Render();
    const kalv::test::SurfacePixels pixels = kalv::test::ReadSurfacePixels(surface);
    int covered = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            covered += pixels.At(x, y) != 0 ? 1 : 0;
    EXPECT_GT(covered, 320 * 240 / 4) << "the backdrop and the plates fill the view";
    const std::string name = std::string("frontend_main_menu_") + (Is8Bit() ? "8" : "16");
    if (Is8Bit()) {
        EXPECT_TRUE(kalv::test::MatchesGoldenChecksum(pixels, name));
    } else {
        EXPECT_TRUE(kalv::test::MatchesGoldenImage(pixels, name));
    }
    FrontendStop();
    EXPECT_EQ(errors.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, FrontendPicture, ::testing::ValuesIn(graphics_test::kModes),
                         graphics_test::ModeName);

} // namespace
