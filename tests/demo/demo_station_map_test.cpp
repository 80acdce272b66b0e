// The Dock's station map on the demo data: unfolded above Dock Control from the demo's
// MAPDATA.FUK and map model, drawn over the room with its markers and the selected place's name,
// kept as golden pictures in both pixel modes.
#include <gtest/gtest.h>

#include "crew/character.h"
#include "crew/deck_lists.h"
#include "demo_deck_scene.h"
#include "demo_world.h"
#include "model_scene.h"
#include "pixel_world.h"
#include "port/game_random.h"
#include "port/graphics_glue.h"
#include "port/models.h"
#include "port/numbered_data.h"
#include "port/particles.h"
#include "port/render_list.h"
#include "port/screen_text.h"
#include "port_fixture.h"
#include "support/golden_image.h"
#include "support/raster_world.h"
#include "testkit/demo/demo_data.h"
#include "world/camera.h"
#include "world/deck.h"
#include "world/items.h"
#include "world/locations.h"
#include "world/new_game_tables.h"
#include "world/route_data.h"
#include "world/scene_cells.h"
#include "world/station_map.h"
#include "world/world_driver.h"

namespace demo_test {
namespace {

// Dock Control, cell 20 of the Dock: its point is the room's middle, (6500, 6500).
constexpr std::int32_t kDock = 3;
constexpr std::int32_t kDockControl = 20;
constexpr std::int32_t kDockMap = 10;
constexpr ResourceId kFirstGlyph = 0x410004;
constexpr ResourceId kLastGlyph = 0x410062;

class DemoStationMap : public graphics_test::RasterModeTest, public port_test::ModelScene {
protected:
    DemoStationMap() : RasterModeTest({320, 240}), tables(world, surface, Is8Bit()) {}
    ~DemoStationMap() override {
        FreeMap();
        ReleaseMapData();
        g_StationMap = StationMap();
        CloseTextSystem();
        CloseDemoDeckScene();
    }
    void SetUp() override {
        ASSERT_TRUE(cd.OpenWithResourceList(world));
        OpenDemoDeckScene();
        ASSERT_EQ(InitTextSystem(95, kalv::testkit::demo_id::kGamePalette), 1);
        DefineTextBox(0, 0, TextRect{0, 0, 320, 240});
        ASSERT_EQ(errors.Text(), "");
    }

    port_test::TestColourTables tables;
    port_test::AsyncSwitch async{false};
    port_test::SectionsMemory sections{0x300000};
    DemoCd cd{world.drive.drives};
};

TEST_P(DemoStationMap, TheDocksMapUnfoldsOverDockControlWithItsPlaces) {
    // The player stands in the room's south part, facing north towards the map.
    g_PlayerHeading = 0;
    g_CurrentDeck = kDock;
    g_CurrentCell = kDockControl;
    g_CameraX = 6500;
    g_CameraY = 5300;
    LoadDeck();
    ASSERT_EQ(g_DeckLoaded, 1) << errors.Text();
    PlaceCameraFrame();
    LoadFontGlyphs(kFirstGlyph, kLastGlyph);
    g_MapNumber = kDockMap;
    LoadMap();
    ASSERT_NE(g_StationMap.frame, nullptr);
    EXPECT_EQ(g_StationMap.frame->local.translation, (LongVector{6500, kMapHeight, 6500}));
    // 52 frames to full size; the markers show from the next.
    OTagCell entry = nullptr;
    for (std::int32_t f = 1; f <= 53; ++f) {
        ServiceModelCache();
        ResolveFrameTree();
        ClearOTag(g_OrderingTable, kOrderingTableSize);
        entry = nullptr;
        DrawMap(&entry);
    }
    EXPECT_EQ(g_StationMap.scaleX, kMapFullScale);
    EXPECT_EQ(MapPointCount(), 10);
    ASSERT_NE(entry, nullptr) << "the markers";
    ASSERT_TRUE(DrawableModel(g_StationMap.node).has_value()) << errors.Text();
    graphics_test::FillSurface(surface, 0);
    {
        graphics_test::Frame frame(surface);
        // The visible cells' groups, the map's among them, fill the render list.
        DropHiddenCells();
        RenderScene();
        RasterFlushLines(320, 240);
        DrawOTag(&entry);
        FrameDrawContext context;
        OTagCell texts[kTextBoxCount] = {};
        ClearOTag(texts, kTextBoxCount);
        AddTextToOTag(context, texts, 0, nullptr, 0);
        DrawOTag(texts);
    }
    EXPECT_TRUE(kalv::test::MatchesGoldenImage(kalv::test::ReadSurfacePixels(surface),
                                               std::string("world/station_map_dock_") +
                                                   (Is8Bit() ? "8" : "16")));
    UnloadFontGlyphs(kFirstGlyph, kLastGlyph);
    EXPECT_EQ(errors.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, DemoStationMap, ::testing::ValuesIn(graphics_test::kModes),
                         graphics_test::ModeName);

} // namespace
} // namespace demo_test
