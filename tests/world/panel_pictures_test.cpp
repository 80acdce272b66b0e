// The HUD's panels as a room's screen shows them, drawn by the software renderers in both pixel
// modes: the frame's ordering table into a 320 x 240 surface and the off-screen page, then the
// page's 256 x 128 HUD area on one textured quad without a texture id, 1:1 at (32, 56); the
// standard frame, the ship status page typed in part and whole, a thruster warning, the greeting
// page and the overload panel, each compared with a reviewed golden picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "graphics/polygon.h"
#include "pixel_world.h"
#include "port/bsp_renderer.h"
#include "port/graphics_glue.h"
#include "port/pad_words.h"
#include "port/prim_records.h"
#include "port/screen_text.h"
#include "support/golden_image.h"
#include "support/raster_world.h"
#include "support/text_pictures.h"
#include "testkit/ctr_writer.h"
#include "testkit/font_file.h"
#include "testkit/resource_data.h"
#include "world/game_clock.h"
#include "world/hud.h"
#include "world/station_systems.h"
#include "world/world_driver.h"
#include "world/world_state.h"

namespace world_test {
namespace {

namespace tk = kalv::testkit;
using graphics_test::Frame;

constexpr std::int32_t kHudEntry = 3;
constexpr std::int32_t kTextEntry = 13;
constexpr std::int32_t kSheetFile = 0x30; // child 48 holds resources 0x31xxxx, the sheets

// The sheets the panels use, each of its own look; the others small and plain.
tk::Rgb SheetTexel(int sheet, int u, int v) {
    switch (sheet) {
    case 232: { // the status picture: a station's outline on dark blue
        const int dx = u - 64, dy = v - 64;
        const int d2 = dx * dx + dy * dy;
        if (d2 > 44 * 44 && d2 < 48 * 48) return {90, 200, 255};
        if ((u > 58 && u < 70 && v > 8 && v < 120) || (v > 60 && v < 68 && u > 16 && u < 112))
            return {60, 140, 200};
        return {8, 16, 40};
    }
    case 201: // the greeting picture: rings
        return {static_cast<std::uint8_t>(((u ^ v) & 8) ? 240 : 120),
                static_cast<std::uint8_t>(4 * u), static_cast<std::uint8_t>(4 * v)};
    case 238: // the bar segment
        return {255, 255, static_cast<std::uint8_t>(160 + 5 * v)};
    default: // the node pictures and the rest
        return {static_cast<std::uint8_t>(100 + 4 * u), 140,
                static_cast<std::uint8_t>(100 + 4 * v)};
    }
}

int SheetSize(int sheet) {
    switch (sheet) {
    case 232:
        return 128;
    case 201:
        return 64;
    default:
        return sheet == 224 || sheet == 238 ? 16 : 8;
    }
}

class PanelPictures : public graphics_test::RasterModeTest {
protected:
    PanelPictures() : RasterModeTest({320, 240}) {
        graphics_test::Use332Palette(surface);
        // The 8-bit driver converts the sheets' texels through the same inverse table.
        if (Is8Bit()) world.Driver().SetColourTables(BlockBytes(surface.inverse), nullptr);
        AllocPrimitiveBuffers(51);
        g_ControlWords = kDefaultControlWords;
        g_Pad = PadWords();
        g_WorldState = WS_WALK;
        g_GameClock = GameClock();
        g_GameClock.hours = 3;
        g_GameClock.minutes = 47;
        g_GameClock.seconds = 5;
        g_ShipState.orbitalVelocity = 7;
        g_ShipState.altitude = 58211;
        g_ShipState.hullTemperature = 207;
        ResetProgramRunForTest();
        InitHud();
    }
    ~PanelPictures() override {
        SetHudMode(HUD_NONE);
        FreeOverloadSprites();
        if (g_ShipStatus.greetingLoaded) UnloadSpriteSheet(g_ShipStatus.greetingSheet);
        g_OverloadMachine = 0;
        ResetProgramRunForTest();
        g_ShipState = ShipState();
        g_GameClock = GameClock();
        FreePrimitiveBuffers();
        FreeOTag(g_OrderingTable, kOrderingTableSize);
    }

    static tk::FontFileSpec Font() {
        tk::FontFileSpec spec;
        spec.fonts = {tk::UniformFont(5, 8, 4)};
        return spec;
    }
    // The root's children C0 .. C48, the last holding sprite sheets 0..279.
    void AddSheets(tk::CtrWriter& root) {
        for (int c = 0; c <= kSheetFile; ++c)
            root.AddChild("C:\\C" + std::to_string(c) + ".CTR");
        tk::CtrWriter sheets;
        // Sheet n is the set's entry n + 1.
        for (int s = 0; s < 280; ++s) {
            const auto n = static_cast<std::uint16_t>(SheetSize(s));
            tk::Rgb (*texel)(int, int) = [](int u, int v) { return SheetTexel(0, u, v); };
            if (s == 232) texel = [](int u, int v) { return SheetTexel(232, u, v); };
            if (s == 201) texel = [](int u, int v) { return SheetTexel(201, u, v); };
            if (s == 238) texel = [](int u, int v) { return SheetTexel(238, u, v); };
            sheets.Add("S" + std::to_string(s), ResourceType::kTexture,
                       tk::TextureData(n, n, texel), tk::TextureHeader(n, n, 0, 0));
        }
        sheets.Save(world.drive.folder.File("C" + std::to_string(kSheetFile) + ".CTR"));
    }

    // Frames of the HUD as the world's tick runs them, its text after it; the last one drawn
    // and shown on the screen model. `draw` stands in for UpdateHud where a panel is drawn
    // without the systems behind it.
    template <typename Draw> void Frames(std::int32_t n, Draw draw) {
        for (std::int32_t i = 1; i <= n; ++i) {
            BeginFrame();
            draw(g_OrderingTable + kHudEntry);
            AddTextToOTag(m_context, g_OrderingTable, kTextEntry, nullptr, 0);
            if (i == n) {
                graphics_test::FillSurface(surface, Back());
                Frame frame(surface);
                DrawOTag(g_OrderingTable);
                ShowHudArea();
            }
            EndFrame();
        }
    }
    void Frames(std::int32_t n) {
        Frames(n, [](OTagCell* entry) { UpdateHud(entry); });
    }
    // The room's screen: the page's HUD area as a texture, 1:1 at (32, 56).
    static void ShowHudArea() {
        RasterPolygon quad;
        quad.count = 4;
        quad.textureHandle = PageSurface();
        // The raster order of a quad's corners: top left, top right, bottom left, bottom right;
        // the texels of the HUD area's last column and row at its right and bottom edges.
        const std::int16_t corners[4][4] = {
            {32, 56, 0, 0}, {288, 56, 255, 0}, {32, 184, 0, 127}, {288, 184, 255, 127}};
        for (int k = 0; k < 4; ++k) {
            RasterVertex& v = quad.vertices[k];
            v.x = corners[k][0];
            v.y = corners[k][1];
            v.u = corners[k][2];
            v.v = corners[k][3];
            v.red = v.green = v.blue = 248;
        }
        CPolygon::CalcBounds(quad);
        RasterInterface(8)->Draw(&quad);
    }
    ::testing::AssertionResult Matches(const std::string& name) {
        return kalv::test::MatchesGoldenImage(kalv::test::ReadSurfacePixels(surface),
                                              "world/panel_" + name + (Is8Bit() ? "_8" : "_16"));
    }

    kalv::test::TextPictureFont m_font{
        world, Font(),
        tk::TextPaletteRows({{250, 250, 250}, {120, 120, 120}, {40, 60, 140}, {20, 30, 70}}),
        [this](tk::CtrWriter& root) { AddSheets(root); }};
    port_test::GamePage m_page;
    FrameDrawContext m_context;
};

TEST_P(PanelPictures, TheStandardFrameMovesItsLinesAndDarkensOnlyInBufferOne) {
    SetHudMode(HUD_FRAME);
    Frames(1);
    EXPECT_TRUE(Matches("frame_1"));
    Frames(1);
    EXPECT_TRUE(Matches("frame_2"));
    Frames(298);
    EXPECT_TRUE(Matches("frame_300"));
}

TEST_P(PanelPictures, TheStatusPageTypedInPartAndWhole) {
    SetHudMode(HUD_STATUS);
    Frames(40);
    EXPECT_TRUE(Matches("status_typing"));
    Frames(60);
    EXPECT_TRUE(Matches("status_typed"));
}

TEST_P(PanelPictures, AThrusterWarningGrowsItsDiagramAndBlinksItsMarkers) {
    SetHudMode(HUD_STATUS);
    Frames(100);
    ShowShipWarning(0, 56);
    Frames(24);
    EXPECT_TRUE(Matches("warning56_growing"));
    Frames(14);
    EXPECT_TRUE(Matches("warning56_blinking"));
}

TEST_P(PanelPictures, TheGreetingPageHalfwayThrough) {
    SetHudMode(HUD_STATUS);
    Frames(10);
    for (const std::int32_t k : {0, 1, 2, 3}) {
        g_Pad.wentDown = g_ControlWords.words[kGreetingKeys[k]];
        Frames(1);
    }
    ASSERT_EQ(g_ShipStatus.page, kGreetingPage);
    Frames(149);
    ASSERT_EQ(g_ShipStatus.timer, 150);
    EXPECT_TRUE(Matches("greeting_150"));
}

// The systems are off here: the panel is drawn as the HUD's mode 7 draws it, between the HUD
// area's environments, at a given level and setting.
TEST_P(PanelPictures, TheOverloadPanelAtLevelFourAndAtTwelveWithItsCaution) {
    g_OverloadMachine = 3;
    SetHudMode(HUD_OVERLOAD);
    for (const auto& [level, name] : {std::pair{4, "overload_4"}, std::pair{12, "overload_12"}}) {
        Frames(1, [level](OTagCell* entry) {
            HudBuffer& b = g_HudBuffers[HudBufferIndex()];
            AddPrim(entry, &b.restoreEnv);
            DrawOverloadPanel(entry, level, level - 2);
            AddPrim(entry, &b.clearEnv);
        });
        EXPECT_TRUE(Matches(name));
    }
}

INSTANTIATE_TEST_SUITE_P(BothModes, PanelPictures, ::testing::ValuesIn(graphics_test::kModes),
                         graphics_test::ModeName);

} // namespace
} // namespace world_test
