// Screens of the demo data set as the front end draws them once their move has ended, in the
// 8-bit and the 16-bit modes: the main menu (the stars and the sun, the backdrop and the seven
// plates with the first highlighted), and the load screen (the save panel's buttons and its rows
// of saved games over the dark panel).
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
#include "port/screen_text.h"
#include "port_fixture.h"
#include "shell/frontend/frontend.h"
#include "shell/frontend/screens.h"
#include "shell/game_window.h"
#include "shell/save_panel.h"
#include "shell_fixture.h"
#include "support/golden_image.h"
#include "support/raster_world.h"
#include "support/save_files.h"
#include "world/world_setup.h"

namespace {

constexpr std::int32_t kScreenFontFile = 95;
constexpr ResourceId kFirstGlyph = 0x410004;
constexpr ResourceId kLastGlyph = 0x410062;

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
        ASSERT_TRUE(cd.OpenWithResourceList(world));
        // The game's palette, as the game window sets it: the one-pixel stars take the
        // nearest entry to their colour.
        PaletteEntry entries[kPaletteEntries];
        ASSERT_TRUE(ReadPaletteResource(kGamePalette, entries));
        surface.SetPalette(entries);
        surface.RefreshPalette();
    }
    // What the front end's view draws, after its black fill: the save panel's rows when it is
    // shown, the ordering table (the stars, the sun and the texts), then the scene over it.
    void Render() {
        graphics_test::FillSurface(surface, 0);
        graphics_test::Frame frame(surface);
        if (g_Frontend.panelShown) DrawSavePanelOverlay();
        DrawOTag(g_OrderingTable);
        RenderScene();
    }
    // Runs the screen's frames until its move has ended, each drawn as the view draws it: the
    // scene's drawing leaves the camera's view of the world, which the next frame's stars and
    // sun are turned with.
    void Settle() {
        for (int frame = 0; frame < 3 * kTransitionDone; ++frame) {
            FrontendFrame();
            Render();
            g_MenuScene.hotAreasPending = 0; // the frame was drawn
            if (g_MenuScene.transition == kTransitionDone) break;
        }
        EXPECT_EQ(g_MenuScene.transition, kTransitionDone);
        FrontendFrame();
        Render();
    }
    void ExpectGolden(const std::string& screen) {
        const kalv::test::SurfacePixels pixels = kalv::test::ReadSurfacePixels(surface);
        const std::string name = "frontend_" + screen + "_" + (Is8Bit() ? "8" : "16");
        if (Is8Bit()) {
            EXPECT_TRUE(kalv::test::MatchesGoldenChecksum(pixels, name));
        } else {
            EXPECT_TRUE(kalv::test::MatchesGoldenImage(pixels, name));
        }
    }

    port_test::AsyncSwitch async{false};
    port_test::SectionsMemory sections{0x400000};
    demo_test::DemoCd cd{world.drive.drives};
};

TEST_P(FrontendPicture, TheMainMenuWhenItsMoveHasEnded) {
    FrontendStart();
    Settle();
    const kalv::test::SurfacePixels pixels = kalv::test::ReadSurfacePixels(surface);
    int covered = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            covered += pixels.At(x, y) != 0 ? 1 : 0;
    EXPECT_GT(covered, 320 * 240 / 8) << "the backdrop and the plates stand out of the sky";
    ExpectGolden("main_menu");
    FrontendStop();
    EXPECT_EQ(errors.Text(), "");
}

TEST_P(FrontendPicture, TheLoadScreenShowsItsRowsOverTheDarkPanel) {
    demo_test::SavedGamesFolder saves(world.drive.drives);
    kalv::test::WriteSaveFile(saves.Path(),
                              {1, "DECK TWO", kGameSaveValue, kalv::test::CountingData(300, 7)});
    LoadGameFont(kScreenFontFile);
    LoadFontGlyphs(kFirstGlyph, kLastGlyph);
    FrontendStart();
    Settle();
    BuildLoadScreen();
    Settle();
    ASSERT_EQ(g_Frontend.panelShown, 1);
    EXPECT_EQ(g_DarkPanel, 1);
    ExpectGolden("load_screen");
    FrontendStop();
    UnloadFontGlyphs(kFirstGlyph, kLastGlyph);
    FreeTextColours();
    Qeb_RSRC::UnloadResource(kScreenFontFile);
    EXPECT_EQ(errors.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, FrontendPicture, ::testing::ValuesIn(graphics_test::kModes),
                         graphics_test::ModeName);

} // namespace
