// The world's 2D overlay drawn by the software renderers into a 320 x 240 surface in both pixel
// modes: two overlay sprites (one of a sheet whose size bytes are 0, running off the screen), the
// marker sprite and the green pick box, compared with reviewed golden pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/resource_types.h"
#include "pixel_world.h"
#include "port/coord_frame.h"
#include "port/graphics_glue.h"
#include "port/prim_records.h"
#include "port_fixture.h"
#include "support/golden_image.h"
#include "support/raster_world.h"
#include "testkit/resource_data.h"
#include "world/item_models.h"
#include "world/overlay_sprites.h"
#include "world/world_driver.h"
#include "world/world_state.h"

namespace {

using graphics_test::Frame;
namespace tk = kalv::testkit;

constexpr std::uint32_t kPictureSheets = 0x30;
constexpr std::int32_t kBadge = 2;    // 40 x 24
constexpr std::int32_t kPanel = 3;    // 256 x 256: its size bytes are 0
constexpr std::int32_t kMarker = 164; // 16 x 16

// A badge: bands of colour with a dark frame.
tk::Rgb Badge(int x, int y) {
    if (x < 2 || y < 2 || x > 37 || y > 21) return {20, 20, 60};
    return {static_cast<std::uint8_t>(60 + x * 5), static_cast<std::uint8_t>(200 - y * 6), 90};
}

// A panel: squares of 32 in two blues with a bright diagonal.
tk::Rgb Panel(int x, int y) {
    if (std::abs(x - y) < 3) return {240, 230, 120};
    return ((x / 32 + y / 32) % 2) ? tk::Rgb{40, 70, 150} : tk::Rgb{70, 110, 200};
}

// The marker: an orange ring.
tk::Rgb Marker(int x, int y) {
    const int dx = 2 * x - 15, dy = 2 * y - 15, d2 = dx * dx + dy * dy;
    return d2 <= 225 && d2 >= 100 ? tk::Rgb{250, 140, 30} : tk::Rgb{10, 10, 10};
}

tk::Rgb Plain(int, int) {
    return {128, 128, 128};
}

class OverlayPictures : public graphics_test::RasterModeTest {
protected:
    OverlayPictures() : RasterModeTest({320, 240}), tables(world, surface, Is8Bit()) {
        tk::CtrWriter sheets;
        for (std::int32_t n = 0; n <= kMarker; ++n) {
            const auto [w, h, texel] = n == kBadge    ? Sheet{40, 24, Badge}
                                       : n == kPanel  ? Sheet{256, 256, Panel}
                                       : n == kMarker ? Sheet{16, 16, Marker}
                                                      : Sheet{2, 2, Plain};
            sheets.Add("SHEET" + std::to_string(n), ResourceType::kTexture,
                       tk::TextureData(w, h, texel), tk::TextureHeader(w, h, 0, 0));
        }
        sheets.Save(world.drive.folder.File("C" + std::to_string(kPictureSheets) + ".CTR"));
        tk::CtrWriter root;
        root.Add("ROOT", ResourceType::kBinary, tk::Bytes{0});
        for (std::uint32_t c = 0; c <= kPictureSheets; ++c)
            root.AddChild("C:\\C" + std::to_string(c) + ".CTR");
        EXPECT_TRUE(world.OpenResources(root));
        FreePrimitiveBuffers();
        AllocPrimitiveBuffers(4);
        m_projection = FrameScreenSettings().projection;
        FrameScreenSettings().projection = 240;
        m_marker = g_PickHighlightSheet;
        g_OverlaySprites = OverlaySprites();
    }
    ~OverlayPictures() override {
        // The table's link nodes live in the test's library heap.
        FreeOTag(g_OrderingTable, kOrderingTableSize);
        FreePrimitiveBuffers();
        g_OverlaySprites = OverlaySprites();
        g_PickHighlight = 0;
        g_PickHighlightSheet = m_marker;
        FrameScreenSettings().projection = m_projection;
    }

    struct Sheet {
        std::uint16_t w, h;
        tk::Rgb (*texel)(int, int);
    };
    port_test::TestColourTables tables;
    port_test::SectionsMemory sections{0x100000};
    std::int32_t m_projection = 240;
    std::uint16_t m_marker = 0;
};

TEST_P(OverlayPictures, TwoSpritesTheMarkerAndThePickBox) {
    AddOverlaySprite(LoadSpriteSheet(kBadge, 0), 24, 20);
    AddOverlaySprite(LoadSpriteSheet(kPanel, 0), 150, 110);
    g_PickHighlightSheet = LoadSpriteSheet(kMarker, 0);
    g_PickHighlight = 1;
    SetPickScreenPlace({90, 150, 480, kPlaceOnScreen});
    // The 8-bit test tables give the box's green the background's index: another background.
    if (Is8Bit()) graphics_test::FillSurface(surface, 0x40);
    BeginFrame();
    DrawSprites(g_OrderingTable + 6);
    DrawMarkerSprite(82, 142, g_OrderingTable + 6);
    DrawPickBox(g_OrderingTable + 3);
    {
        Frame frame(surface);
        DrawOTag(g_OrderingTable);
    }
    EXPECT_TRUE(kalv::test::MatchesGoldenImage(kalv::test::ReadSurfacePixels(surface),
                                               std::string("world_overlay_") +
                                                   (Is8Bit() ? "8bit" : "16bit")));
}

INSTANTIATE_TEST_SUITE_P(BothModes, OverlayPictures, ::testing::ValuesIn(graphics_test::kModes),
                         graphics_test::ModeName);

} // namespace
