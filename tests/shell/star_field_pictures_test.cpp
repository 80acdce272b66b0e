// The star field and the sun drawn by the software renderers into a 320 x 240 surface in both
// pixel modes, from the game's random sequence seeded with 2026, compared with golden pictures.
#include <gtest/gtest.h>

#include "menu/star_field.h"
#include "port/coord_frame.h"
#include "port/game_random.h"
#include "port/geometry_unit.h"
#include "port/graphics_glue.h"
#include "port/pixel_world.h"
#include "port/port_fixture.h"
#include "port/prim_records.h"
#include "support/golden_image.h"
#include "support/raster_world.h"
#include "testkit/ctr_writer.h"
#include "testkit/resource_data.h"

namespace {

using graphics_test::Frame;

constexpr std::uint32_t kSeed = 2026;
// The two halves' textures: entries 1 and 2 of the root file, 128 x 256 patterns (a half of
// the sun takes u 0..127 and v 0..255).
constexpr ResourceId kLeftTexture = MakeResourceId(0, 1);
constexpr ResourceId kRightTexture = MakeResourceId(0, 2);

// A warm pattern for the left half, a cooler one for the right.
kalv::testkit::Rgb WarmTexel(int u, int v) {
    return {static_cast<std::uint8_t>(0x80 + u), static_cast<std::uint8_t>(v / 2), 0x10};
}
kalv::testkit::Rgb CoolTexel(int u, int v) {
    return {static_cast<std::uint8_t>(v / 2), static_cast<std::uint8_t>(0x40 + u), 0xC0};
}

class StarFieldPictures : public graphics_test::RasterModeTest {
protected:
    StarFieldPictures() : RasterModeTest({320, 240}), tables(world, surface, Is8Bit()) {
        kalv::testkit::CtrWriter file;
        file.Add("SUNLEFT", ResourceType::kTexture, kalv::testkit::TextureData(128, 256, WarmTexel),
                 kalv::testkit::TextureHeader(128, 256, 0, 0));
        file.Add("SUNRIGHT", ResourceType::kTexture,
                 kalv::testkit::TextureData(128, 256, CoolTexel),
                 kalv::testkit::TextureHeader(128, 256, 0, 0));
        EXPECT_TRUE(world.OpenResources(file));
        for (ResourceId id : {kLeftTexture, kRightTexture})
            EXPECT_NE(world.vezRes->Get(id, ResourceType::kTexture, 1), nullptr);
        InitGeometryUnit();
        SetGeomScreenOffset(160, 120);
        // A wide view, so that many stars and the whole sun are on the screen.
        SetZTableDistance(200);
        ResetFrames();
        ClearOTag(g_OrderingTable, kOrderingTableSize);
        SeedGameRand(kSeed);
        g_DarkPanel = 0;
    }
    ~StarFieldPictures() override {
        FreeOTag(g_OrderingTable, kOrderingTableSize);
        FreeZTable(); // it lives in this test's heap
        g_DarkPanel = 0;
    }
    void DrawFrame() {
        Frame frame(surface);
        DrawOTag(g_OrderingTable);
    }
    std::string Name(const char* picture) const {
        return std::string("star_field_") + picture + "_seed2026" + (Is8Bit() ? "_8bit" : "_16bit");
    }

    port_test::TestColourTables tables;
    port_test::SectionsMemory sections{0x100000};
};

TEST_P(StarFieldPictures, StarsMatchTheirGoldenPicture) {
    StarField field;
    ASSERT_EQ(CreateStarField(kFrontEndStars, field), 1);
    DrawStarField(field);
    DrawFrame();
    EXPECT_TRUE(
        kalv::test::MatchesGoldenImage(kalv::test::ReadSurfacePixels(surface), Name("stars")));
    FreeStarField(field);
}

TEST_P(StarFieldPictures, TheSunUnderTheDarkPanelMatchesItsGoldenPicture) {
    Sun sun;
    ASSERT_EQ(CreateSun(sun), 1);
    // Looking down on the sun, which lies 500 below the camera.
    RotationX(-1024, RootFrame()->world.rotation);
    g_DarkPanel = 1;
    DrawSun(sun, kLeftTexture, kRightTexture);
    DrawFrame();
    EXPECT_TRUE(
        kalv::test::MatchesGoldenImage(kalv::test::ReadSurfacePixels(surface), Name("sun")));
    FreeSun(sun);
}

INSTANTIATE_TEST_SUITE_P(Modes, StarFieldPictures, ::testing::ValuesIn(graphics_test::kModes),
                         graphics_test::ModeName);

} // namespace
