// A whole frame under the driver "d3d": polygons, lines, tiles and an image drawn through the
// global interfaces while the screen surface is locked, flushed, and read back from the fake
// full screen, doubled to 640 x 480 or, on an adapter that cannot stretch, centred.
#include <gtest/gtest.h>

#include "d3d_fixture.h"
#include "graphics/d3d_renderers.h"

namespace graphics_test {
namespace {

namespace t = plat::testing;

TEST(D3DRoad, TheFrameIsShownDoubled) {
    FullScreenWorld world(16, "d3d");
    WorldPrimitives primitives(*world);
    DrawTestScene(Direct3DOf(*world));
    const Picture screen = t::ReadFullScreen();
    ASSERT_EQ(screen.width, 640);
    ASSERT_EQ(screen.height, 480);
    const std::uint32_t red = screen.At(20, 20);
    const std::uint32_t blue = screen.At(100, 100);
    const std::uint32_t green = screen.At(200, 10);
    EXPECT_EQ(red & 0xFF0000, red) << "red only";
    EXPECT_NE(red, 0u);
    EXPECT_EQ(blue & 0xFF, blue);
    EXPECT_NE(blue, 0u);
    EXPECT_EQ(green & 0xFF00, green);
    EXPECT_NE(green, 0u);
    // Each image pixel is two by two screen pixels: the tile covers 20..59 x 20..39.
    EXPECT_EQ(screen.At(59, 39), red);
    EXPECT_EQ(screen.At(60, 39), 0u);
    EXPECT_EQ(screen.At(59, 40), 0u);
    EXPECT_EQ(screen.At(19, 20), 0u);
    // The flat quad 50..69 covers its last column: 100..139 on the screen.
    EXPECT_EQ(screen.At(139, 139), blue);
    EXPECT_EQ(screen.At(140, 139), 0u);
}

TEST(D3DRoad, OnAnAdapterThatCannotStretchTheFrameIsCentred) {
    FullScreenWorld world(16, "d3d", true, true, [](t::FakeDisplayDevices&) {
        t::OfferDisplayAdapter("Add-on 3D", plat::DDCAPS_3D);
    });
    WorldPrimitives primitives(*world);
    CD3DDriver& d3d = Direct3DOf(*world);
    ASSERT_EQ(d3d.stretch, 0);
    DrawTestScene(d3d);
    const Picture screen = t::ReadFullScreen();
    ASSERT_EQ(screen.width, 640);
    const std::uint32_t red = screen.At(160 + 10, 120 + 10);
    EXPECT_NE(red, 0u);
    EXPECT_EQ(red & 0xFF0000, red);
    EXPECT_EQ(screen.At(160 + 29, 120 + 19), red);
    EXPECT_EQ(screen.At(160 + 30, 120 + 19), 0u);
    EXPECT_EQ(screen.At(160 + 9, 120 + 10), 0u);
    EXPECT_NE(screen.At(160 + 69, 120 + 69), 0u) << "the quad's last column";
}

} // namespace
} // namespace graphics_test
