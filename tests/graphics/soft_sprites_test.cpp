// Tiles, pixels and the scaled sprite's loop in both pixel modes: where a clipped tile lands and
// what is reported, its colour, semi-transparent tiles, the clip rectangle's last column, tiles
// hiding and hidden in the span buffer, and pixels written directly.
#include <gtest/gtest.h>

#include "graphics/palette.h"
#include "graphics/soft_sprites.h"
#include "graphics/span_standalone.h"
#include "support/raster_world.h"

namespace graphics_test {
namespace {

using raster_test::Inv;

TileCommand Tile(int width, int height, int x, int y, std::uint8_t index = 12,
                 std::uint16_t kind = 0) {
    TileCommand t;
    t.index = index;
    t.width = static_cast<std::int16_t>(width);
    t.height = static_cast<std::int16_t>(height);
    t.x = static_cast<std::int16_t>(x);
    t.y = static_cast<std::int16_t>(y);
    t.kind = kind;
    return t;
}

// The 15-bit colour a palette entry is drawn in.
std::uint32_t PaletteColour(std::uint8_t index) {
    const PaletteEntry& e = g_Colours.workingPalette[index];
    return ((e.red & 0xF8u) << 7) | ((e.green & 0xF8u) << 2) | (e.blue >> 3);
}

class TileTest : public RasterModeTest {
protected:
    // The 16-bit surface gets the test tables too, for its 15-bit colours' palette indices.
    TileTest() {
        if (!Is8Bit()) UseTestTables(surface);
    }
    void DrawTile(const TileCommand& tile, bool active = false) {
        Frame frame(surface, active);
        g_pTile->DrawTile(tile);
    }
    // Every pixel of the surface: value inside the rectangle, the background elsewhere.
    void ExpectOnly(const CRect& r, std::uint32_t value, const char* what) {
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 32; ++x) {
                const bool in = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                ASSERT_EQ(PixelAt(surface, x, y), in ? value : Back())
                    << what << " at " << x << ", " << y;
            }
        }
    }
};

TEST_P(TileTest, ATileIsCutToTheClipRectangleAndReportsWhatItDrew) {
    struct Case {
        const char* what;
        TileCommand tile;
        CRect drawn;
    } cases[] = {
        {"inside", Tile(3, 2, 4, 5), {3, 2, 4, 5}},
        {"cut on the left", Tile(30, 2, -10, 1), {20, 2, 0, 1}},
        {"cut at the bottom right", Tile(4, 3, 30, 22), {2, 2, 30, 22}},
        {"negative width", Tile(-5, 2, 3, 3), {}},
        {"negative height", Tile(5, -2, 3, 3), {}},
        {"wholly outside", Tile(4, 4, 32, 0), {}},
    };
    const std::uint32_t colour = Opaque(PaletteColour(12));
    for (const Case& c : cases) {
        FillSurface(surface, Back());
        const std::uint32_t before = surface.dirty.MarkedArea();
        DrawTile(c.tile);
        ExpectOnly(c.drawn, colour, c.what);
        EXPECT_EQ(surface.dirty.MarkedArea() - before,
                  static_cast<std::uint32_t>(c.drawn.width * c.drawn.height))
            << c.what;
    }
}

TEST_P(TileTest, AFifteenBitColourIsFirstReducedToItsPaletteColour) {
    constexpr std::uint16_t kColour = 0x2A4B;
    TileCommand tile = Tile(2, 2, 1, 1, 0);
    tile.colour15 = kColour;
    tile.use15 = 1;
    DrawTile(tile);
    const std::uint8_t nearest = BlockBytes(surface.inverse)[kColour];
    EXPECT_EQ(PixelAt(surface, 1, 1), Opaque(PaletteColour(nearest)));
    // Without the flag the index is taken.
    tile.use15 = 0;
    tile.index = 200;
    DrawTile(tile);
    EXPECT_EQ(PixelAt(surface, 2, 2), Opaque(PaletteColour(200)));
}

TEST_P(TileTest, ASemiTransparentTileBlendsItsWholeWidthOnce) {
    DrawTile(Tile(4, 2, 3, 3, 12, kSpanSemiTransparent));
    const std::uint32_t blended = Blended(PaletteColour(12));
    ExpectOnly({4, 2, 3, 3}, blended, "semi-transparent");
    // Opaque, the same width.
    FillSurface(surface, Back());
    DrawTile(Tile(4, 2, 3, 3, 12, 0));
    ExpectOnly({4, 2, 3, 3}, Opaque(PaletteColour(12)), "opaque");
    // Kind 6 is drawn by the opaque routines: not one pixel more than the tile.
    FillSurface(surface, Back());
    DrawTile(Tile(4, 2, 3, 3, 12, kSpanSemiTransparent | kSpanKeyed));
    ExpectOnly({4, 2, 3, 3}, Opaque(PaletteColour(12)), "semi-transparent drawn opaque");
    // A textured kind has no texture on a tile: it draws flat.
    FillSurface(surface, Back());
    DrawTile(Tile(4, 2, 3, 3, 12, kSpanTextured));
    ExpectOnly({4, 2, 3, 3}, Opaque(PaletteColour(12)), "textured kind");
}

TEST_P(TileTest, ThePixelStopsShortOfTheClipRectanglesLastColumnAndRowTheTileDoesNot) {
    surface.SetClipRect({16, 12, 8, 6, 0}); // x 8 to 23, y 6 to 17
    PixelCommand pixel;
    pixel.index = 12;
    struct Case {
        int x, y;
        bool written;
    } cases[] = {{8, 6, true}, {22, 16, true}, {23, 10, false}, {10, 17, false}, {7, 10, false}};
    {
        Frame frame(surface);
        for (const Case& c : cases) {
            pixel.x = static_cast<std::int16_t>(c.x);
            pixel.y = static_cast<std::int16_t>(c.y);
            g_pPixel->DrawPixel(pixel);
        }
    }
    const std::uint32_t written =
        Is8Bit() ? 12u : static_cast<std::uint32_t>(g_Colours.palettePixels[12]);
    for (const Case& c : cases)
        EXPECT_EQ(PixelAt(surface, c.x, c.y), c.written ? written : Back()) << c.x << ", " << c.y;
    DrawTile(Tile(1, 1, 23, 10));
    EXPECT_EQ(PixelAt(surface, 23, 10), Opaque(PaletteColour(12)));
}

TEST_P(TileTest, PixelsTakeTheDrawOffsetTheirColourAndReportOnePixel) {
    auto* renderer = dynamic_cast<CSoftPixel*>(g_pPixel);
    ASSERT_NE(renderer, nullptr);
    renderer->own.colour15 = 0x1234;
    renderer->own.use15 = 1;
    renderer->own.x = 2;
    renderer->own.y = 3;
    const std::uint32_t before = surface.dirty.MarkedArea();
    {
        Frame frame(surface);
        surface.SetDrawOffset(CPoint(5, 1));
        renderer->DrawOwnPixel();
        surface.SetDrawOffset(CPoint(0, 0));
    }
    const std::uint8_t index = BlockBytes(surface.inverse)[0x1234];
    // Written once, whole: a 16-bit pixel keeps both its bytes.
    const std::uint32_t want =
        Is8Bit() ? index : static_cast<std::uint32_t>(g_Colours.palettePixels[index]);
    EXPECT_EQ(PixelAt(surface, 7, 4), want);
    EXPECT_EQ(PixelAt(surface, 8, 4), Back());
    EXPECT_EQ(surface.dirty.MarkedArea() - before, 1u);
}

TEST_P(TileTest, InTheSceneTheFirstToCoverAPixelKeepsIt) {
    const auto square = Polygon({{0, 0, 0, 255, 0}, {9, 0}, {0, 9}, {9, 9}});
    const std::uint32_t green = Opaque(0x03E0), tile = Opaque(PaletteColour(12));
    {
        Frame frame(surface, true);
        RasterPolygon p = square;
        g_pPolyF->Draw(&p);
        g_pTile->DrawTile(Tile(10, 2, 5, 4));
    }
    EXPECT_EQ(Line(surface, 3, 4, 14),
              (std::vector<std::uint32_t>{green, green, green, green, green, green, green, tile,
                                          tile, tile, tile, tile, Back(), Back()}));
    FillSurface(surface, Back());
    {
        Frame frame(surface, true);
        g_pTile->DrawTile(Tile(10, 2, 5, 4));
        RasterPolygon p = square;
        g_pPolyF->Draw(&p);
    }
    EXPECT_EQ(Line(surface, 3, 4, 14),
              (std::vector<std::uint32_t>{green, green, tile, tile, tile, tile, tile, tile, tile,
                                          tile, tile, tile, Back(), Back()}));
}

INSTANTIATE_TEST_SUITE_P(Modes, TileTest, ::testing::ValuesIn(kModes), ModeName);

// ---- the scaled sprite's loop ----------------------------------------------------------------

// A 32-bit texel of 6-bit components.
constexpr std::uint32_t Texel32(std::uint32_t r6, std::uint32_t g6, std::uint32_t b6) {
    return (r6 << 16) | (g6 << 8) | b6;
}

TEST(ScaledSprite, TexelsMapThroughTheInverseTableAndIndexZeroLeavesThePixel) {
    raster_test::PublishedTables tables;
    std::vector<std::uint32_t> texture(kTextureEntries);
    for (std::uint32_t v = 0; v < 256; ++v) {
        for (std::uint32_t u = 0; u < 256; ++u)
            texture[v * 256 + u] = Texel32((2 * u) & 0x3F, (2 * v) & 0x3F, 7);
    }
    const auto index = [](std::uint32_t u, std::uint32_t v) {
        return Inv(((u & 0x1F) << 10) | ((v & 0x1F) << 5) | 3);
    };
    // A texel whose colour maps to index 0: Inv(c) = (c >> 7) ^ (c & 0x1F) is 0 for 0x0081.
    texture[1 * 256 + 2] = Texel32(0, 8, 2);
    ASSERT_EQ(Inv(0x0081), 0);
    // Two rows of four pixels, 6 bytes a row: u from 0.5 by 0.75, v from 0.5 by 1.0.
    std::vector<std::uint8_t> dest(12, 0xEE);
    ScaledSpriteBlit(4, 2, dest.data(), 0x0080, 2, InverseColourTable, 0x0080, 0x00C0, 0x0100,
                     texture.data());
    EXPECT_EQ(dest,
              (std::vector<std::uint8_t>{index(0, 0), index(1, 0), index(2, 0), index(2, 0), 0xEE,
                                         0xEE, index(0, 1), index(1, 1), 0xEE, 0xEE, 0xEE, 0xEE}));
    // u and v wrap at 256 texels: v 255.5 stepped by 1 reads row 0 next.
    std::vector<std::uint8_t> wrapped(2, 0xEE);
    ScaledSpriteBlit(1, 2, wrapped.data(), 0xFF80, 0, InverseColourTable, 0xFF80, 0, 0x0100,
                     texture.data());
    EXPECT_EQ(wrapped, (std::vector<std::uint8_t>{index(255, 255), index(255, 0)}));
    // The palette-index form writes the texels as they are.
    std::vector<std::uint8_t> indices(kTextureEntries);
    indices[0] = 9;
    indices[1] = 0;
    std::vector<std::uint8_t> plain(2, 0xEE);
    ScaledSpriteBlit8(2, 1, plain.data(), 0x0080, 0, 0x0080, 0x0100, 0, indices.data());
    EXPECT_EQ(plain, (std::vector<std::uint8_t>{9, 0xEE}));
}

} // namespace
} // namespace graphics_test
