// The ordering table drawn by the software renderers into a 320 x 240 surface in both pixel
// modes: tiles, pixels, lines, the polygon codes and sprites land on the expected pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory_broker.h"
#include "graphics/offscreen_page.h"
#include "graphics/palette.h"
#include "pixel_world.h"
#include "port/prim_records.h"
#include "support/prim_builder.h"
#include "support/raster_world.h"
#include "testkit/ctr_writer.h"

namespace {

using graphics_test::Frame;
using graphics_test::ModeCase;
using graphics_test::RasterModeTest;
using namespace kalv::test::prims;

// The first entry of the root file: a 16 x 16 texture whose texel (u, v) is red 8 x (u + 1),
// green 8 x (v + 1), blue 72, so that the texels drawn are not the 8-bit transparent 0.
constexpr ResourceId kTexture = MakeResourceId(0, 1);

// The glyph images that follow it.
constexpr ResourceId kGlyphs = MakeResourceId(0, 2);

// Packs the texture's colour at (u, v) as five bits each of red, green and blue. Dividing 8 x (u +
// 1) by 8 leaves u + 1, and blue 72 leaves 9, so texel (0, 0) is 0x0429. The largest value, 16 at
// u or v = 15, still fits its five bits.
std::uint32_t Texel15(int u, int v) {
    return (static_cast<std::uint32_t>(u + 1) << 10) | (static_cast<std::uint32_t>(v + 1) << 5) |
           9u;
}

class PrimPixels : public RasterModeTest {
protected:
    // The base class makes the 320 x 240 surface for the mode being run, and the colour tables are
    // then built from that world and surface, so tables has to be initialised after the base.
    PrimPixels() : RasterModeTest({320, 240}), tables(world, surface, Is8Bit()) {
        kalv::testkit::CtrWriter file;
        // The order of the Add calls sets the entry numbers: the texture must stay first and the
        // two glyphs directly after it, or kTexture and kGlyphs would name other entries.
        file.Add("TEXTURE", ResourceType::kTexture,
                 kalv::testkit::TextureData(16, 16,
                                            [](int u, int v) {
                                                return kalv::testkit::Rgb{
                                                    static_cast<std::uint8_t>(8 * (u + 1)),
                                                    static_cast<std::uint8_t>(8 * (v + 1)), 72};
                                            }),
                 kalv::testkit::TextureHeader(16, 16, 0, 0));
        // Two glyph images: 3 x 2 palette indices, 0 transparent.
        for (const kalv::testkit::Bytes& pixels :
             {kalv::testkit::Bytes{7, 7, 7, 7, 7, 7}, kalv::testkit::Bytes{1, 2, 0, 3, 0, 4}}) {
            file.Add("GLYPH", ResourceType::kZrle, kalv::testkit::EncodeRle(3, 2, pixels),
                     kalv::testkit::ZrleHeader(0, 0, 3, 2));
        }
        // EXPECT is used throughout because ASSERT returns from the function, which a constructor
        // does not allow. A failed load is therefore reported and the test body still runs.
        EXPECT_TRUE(world.OpenResources(file));
        // The texture and both glyphs are fetched here, before any drawing, so a missing resource
        // is reported as such and not as wrong pixels.
        EXPECT_NE(world.vezRes->Get(kTexture, ResourceType::kTexture, 1), nullptr);
        for (ResourceId glyph : {kGlyphs, kGlyphs + 1})
            EXPECT_NE(world.vezRes->Get(glyph, ResourceType::kZrle, 1), nullptr);
        // Puts the table in its empty state at once, so that the destructor's FreeOTag has a valid
        // table even if a test draws nothing.
        ClearOTag(table, kOrderingTableSize);
    }
    ~PrimPixels() override { FreeOTag(table, kOrderingTableSize); }

    // Draws the records, in the order given, in one frame.
    template <typename... Records> void DrawRecords(Records&... records) {
        // Empties the table again so that a second call in one test would draw its own records
        // alone. Each record then takes the next cell from 0 up. The table keeps pointers, so the
        // records are taken by reference and must live until DrawOTag returns.
        ClearOTag(table, kOrderingTableSize);
        int entry = 0;
        (AddPrim(&table[entry++], &records), ...);
        // The frame spans the drawing and ends when this function returns, so the tests read the
        // pixels after it has closed.
        Frame frame(surface);
        DrawOTag(table);
    }
    std::vector<std::string> Picture(int x, int y, int w, int h) {
        // CRect takes its size before its position, the reverse of this function's own order. In
        // the result '#' marks a drawn pixel and '.' the untouched background.
        return ShapeOf(CRect(static_cast<std::int16_t>(w), static_cast<std::int16_t>(h),
                             static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)));
    }
    std::uint32_t At(int x, int y) { return graphics_test::PixelAt(surface, x, y); }
    // A tile's colour as drawn: its 15-bit colour is first reduced to the nearest palette
    // colour, which is then drawn as any 15-bit colour.
    std::uint32_t TileColour(std::uint32_t colour15) const {
        // Rebuilds a 15-bit colour from the palette entry by keeping the top five bits of each
        // channel: red 0xF8 moves to 0x7C00, green 0xF8 to 0x03E0 and blue 0xF8 to 0x001F. The
        // entry may differ from the colour asked for, so tests of tiles must go through here and
        // not compare with the plain colour.
        const PaletteEntry& e = g_Colours.workingPalette[raster_test::Inv(colour15)];
        return ((e.red & 0xF8u) << 7) | ((e.green & 0xF8u) << 2) | (e.blue >> 3);
    }
    // A pixel is written as the palette index, or that entry's 16-bit pixel.
    std::uint32_t PixelColour(std::uint32_t colour15) const {
        // Gives the stored pixel itself, so it is compared with At directly, whereas a 15-bit
        // colour from TileColour is first passed to Opaque or Blended.
        const std::uint8_t index = raster_test::Inv(colour15);
        return Is8Bit() ? index : g_Colours.palettePixels[index];
    }

    port_test::TestColourTables tables;
    // A member and not a local, since the constructor, DrawRecords and the destructor all work on
    // the same table.
    OTagCell table[kOrderingTableSize] = {};
};

// These and the 15-bit constants below are pairs and must change together. 0xF8 is the largest
// channel value with its low three bits clear, so 0xF8 >> 3 = 31 fills the five bits without loss.
constexpr Rgb8 kRed{0xF8, 0, 0};
constexpr Rgb8 kGreen{0, 0xF8, 0};
constexpr Rgb8 kBlue{0, 0, 0xF8};
constexpr std::uint32_t kRed15 = 0x7C00;
constexpr std::uint32_t kGreen15 = 0x03E0;
constexpr std::uint32_t kBlue15 = 0x001F;

TEST_P(PrimPixels, TilesFillsAndPixelsCoverTheirRectangles) {
    // Position, then size: columns 10 to 13 and rows 10 to 12. The pictures in this file start one
    // pixel outside the shape, so a row or column too many shows up as well as one missing.
    PrimTile tile{Head(PrimCode::kTile, kRed), 10, 10, 4, 3};
    PrimFill fill{Head(PrimCode::kFill, kGreen), 300, 230, 3, 2};
    PrimTile1 pixel{Head(PrimCode::kTile1, kBlue), 50, 60};
    DrawRecords(tile, fill, pixel);
    EXPECT_EQ(Picture(9, 9, 6, 5), (std::vector<std::string>{
                                       "......",
                                       ".####.",
                                       ".####.",
                                       ".####.",
                                       "......",
                                   }));
    EXPECT_EQ(At(10, 10), Opaque(TileColour(kRed15)));
    EXPECT_EQ(At(13, 12), Opaque(TileColour(kRed15)));
    EXPECT_EQ(Picture(299, 229, 5, 4), (std::vector<std::string>{
                                           ".....",
                                           ".###.",
                                           ".###.",
                                           ".....",
                                       }));
    // The far corner of the fill, 300 + 3 - 1 and 230 + 2 - 1, and the colour takes the same
    // palette step as a tile.
    EXPECT_EQ(At(302, 231), Opaque(TileColour(kGreen15)));
    EXPECT_EQ(Picture(49, 59, 3, 3), (std::vector<std::string>{"...", ".#.", "..."}));
    // The single pixel is written straight as the palette index or that entry's 16-bit pixel, so
    // it is checked with PixelColour and not with Opaque.
    EXPECT_EQ(At(50, 60), PixelColour(kBlue15));
}

TEST_P(PrimPixels, ASemiTransparentTileBlendsWithTheBackground) {
    // The code is given as a number in place of PrimCode::kTile, and the expected pixel is the
    // tile's reduced colour blended with the background instead of covering it.
    PrimTile tile{Head(0x62, kRed), 20, 20, 3, 3};
    DrawRecords(tile);
    EXPECT_EQ(At(21, 21), Blended(TileColour(kRed15)));
    // Column 23 is the first one past 20 + 3, so the blend must not reach it.
    EXPECT_EQ(At(23, 21), Back());
}

TEST_P(PrimPixels, LinesJoinTheirEnds) {
    // Both ends are drawn, so 20 to 24 gives five pixels, where a tile of width 4 gives four.
    // Lines also keep their 15-bit colour without the palette step, as the plain kRed15 below
    // shows.
    PrimLineF2 flat{nullptr, 0xF8, 0, 0, PrimCode::kLineF2, 20, 30, 24, 30};
    // Three points make two joined segments that share (43, 30), so the picture has a gap if the
    // second one starts late.
    PrimLineF3 corner{Head(PrimCode::kLineF3, kBlue), 40, 30, 43, 30, 43, 33};
    // The same green at both ends makes every shaded step equal, so a pixel between the ends can
    // be compared exactly.
    PrimLineG2 shaded{Head(PrimCode::kLineG2, kGreen), 60, 30, Colour(kGreen), 60, 33};
    DrawRecords(flat, corner, shaded);
    EXPECT_EQ(Picture(19, 29, 7, 3), (std::vector<std::string>{
                                         ".......",
                                         ".#####.",
                                         ".......",
                                     }));
    EXPECT_EQ(At(20, 30), Opaque(kRed15));
    EXPECT_EQ(Picture(39, 29, 6, 6), (std::vector<std::string>{
                                         "......",
                                         ".####.",
                                         "....#.",
                                         "....#.",
                                         "....#.",
                                         "......",
                                     }));
    EXPECT_EQ(At(43, 33), Opaque(kBlue15));
    EXPECT_EQ(Picture(59, 29, 3, 6), (std::vector<std::string>{
                                         "...",
                                         ".#.",
                                         ".#.",
                                         ".#.",
                                         ".#.",
                                         "...",
                                     }));
    EXPECT_EQ(At(60, 31), Opaque(kGreen15));
}

TEST_P(PrimPixels, FlatAndShadedPolygonsFillTheirOutlines) {
    // The corners run top left, top right, bottom left, bottom right, in rows and not around the
    // outline.
    PrimPolyF4 quad{Head(PrimCode::kPolyF4, kRed), 100, 100, 106, 100, 100, 104, 106, 104};
    PrimPolyF3 triangle{Head(PrimCode::kPolyF3, kBlue), 120, 100, 126, 100, 120, 106};
    // All four corners carry one colour, so shading cannot vary the result and the shaded quad can
    // share the flat quad's checks.
    PrimPolyG4 shadedQuad{Head(PrimCode::kPolyG4, kGreen),
                          140,
                          100,
                          Colour(kGreen),
                          146,
                          100,
                          Colour(kGreen),
                          140,
                          104,
                          Colour(kGreen),
                          146,
                          104};
    PrimPolyG3 shadedTriangle{
        Head(PrimCode::kPolyG3, kRed), 160, 100, Colour(kRed), 166, 100, Colour(kRed), 160, 106};
    DrawRecords(quad, triangle, shadedQuad, shadedTriangle);
    // The flat red quad at 100 and the shaded green one at 140 have the same size, so one picture
    // serves both: 100 to 106 is seven columns and 100 to 104 is five rows.
    for (const auto& [x, colour] : {std::pair{100, kRed15}, std::pair{140, kGreen15}}) {
        SCOPED_TRACE(x);
        // Both ends of every edge are drawn.
        EXPECT_EQ(Picture(x - 1, 99, 9, 7), (std::vector<std::string>{
                                                ".........",
                                                ".#######.",
                                                ".#######.",
                                                ".#######.",
                                                ".#######.",
                                                ".#######.",
                                                ".........",
                                            }));
        EXPECT_EQ(At(x + 3, 102), Opaque(colour));
    }
    for (const auto& [x, colour] : {std::pair{120, kBlue15}, std::pair{160, kRed15}}) {
        SCOPED_TRACE(x);
        // The slanted edge is drawn too: the row k below the top has 7 - k pixels, from seven at y
        // = 100 down to one at y = 106.
        EXPECT_EQ(Picture(x - 1, 99, 9, 9), (std::vector<std::string>{
                                                ".........",
                                                ".#######.",
                                                ".######..",
                                                ".#####...",
                                                ".####....",
                                                ".###.....",
                                                ".##......",
                                                ".#.......",
                                                ".........",
                                            }));
        EXPECT_EQ(At(x + 1, 101), Opaque(colour));
    }
}

TEST_P(PrimPixels, TexturedQuadsAndTrianglesShowTheirTexels) {
    // Each corner is a screen position followed by its texel. Four pixels across and down match
    // four texels, so every pixel shows one texel unscaled and the expected colour can be worked
    // out from its offset.
    const Corner corners[4] = {
        {200, 100, 0, 0}, {204, 100, 4, 0}, {200, 104, 0, 4}, {204, 104, 4, 4}};
    // The red given for the quad does not tint it: the texels are expected exactly as the texture
    // holds them.
    PrimPolyFT4 quad = PolyFT4(0x2D, kRed, kTexture, corners);
    // With 0x80 in each channel at all three corners the shaded triangle is expected to leave its
    // texels unchanged, so it can be compared with the same values as the quad.
    const Corner triangle[3] = {{220, 100, 0, 0, {0x80, 0x80, 0x80}},
                                {226, 100, 6, 0, {0x80, 0x80, 0x80}},
                                {220, 106, 0, 6, {0x80, 0x80, 0x80}}};
    PrimPolyGT3 shaded = PolyGT3(PrimCode::kPolyGT3, kTexture, triangle);
    DrawRecords(quad, shaded);
    EXPECT_EQ(Picture(199, 99, 7, 7), (std::vector<std::string>{
                                          ".......",
                                          ".#####.",
                                          ".#####.",
                                          ".#####.",
                                          ".#####.",
                                          ".#####.",
                                          ".......",
                                      }));
    // The points lie inside both shapes. In the triangle, whose sides are six long, x + y must not
    // exceed 6; the largest sum here is 3.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{3, 0}, std::pair{1, 2}}) {
        EXPECT_EQ(At(200 + x, 100 + y), Opaque(Texel15(x, y))) << x << ", " << y;
        EXPECT_EQ(At(220 + x, 100 + y), Opaque(Texel15(x, y))) << x << ", " << y;
    }
}

TEST_P(PrimPixels, ASpriteShowsItsTexelsAndANegativeWidthMirrorsThem) {
    // The last four numbers are the first texel, u = 2 and v = 3, then width 4 and height 2. On
    // row 51, one below the top, v is therefore 4, and column 250 + i shows u = 2 + i.
    PrimSprite upright = Sprite(0x65, kRed, kTexture, 250, 50, 2, 3, 4, 2);
    // A width of -10 from x = 280 starts the picture at column 270, with u counting down from 9.
    PrimSprite mirrored = Sprite(0x65, kRed, kTexture, 280, 50, 9, 0, -10, 2);
    DrawRecords(upright, mirrored);
    EXPECT_EQ(Picture(249, 49, 6, 4), (std::vector<std::string>{
                                          "......",
                                          ".####.",
                                          ".####.",
                                          "......",
                                      }));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(At(250 + i, 51), Opaque(Texel15(2 + i, 4))) << i;
    // Columns x - 10 .. x, the texel at x - 10 is u and the one at x - 1 is u - 9.
    EXPECT_EQ(At(270, 50), Opaque(Texel15(9, 0)));
    // Texel u falls by one for each column: 271 shows 9 - 1 = 8 and 278 shows 9 - 8 = 1.
    EXPECT_EQ(At(271, 50), Opaque(Texel15(8, 0)));
    EXPECT_EQ(At(278, 50), Opaque(Texel15(1, 0)));
    EXPECT_EQ(At(269, 50), Back());
    // The drawn span is 270 to 280, eleven columns for a width of 10. What colour the last one has
    // is left open here; only that it is drawn, and that 269 and 281 are not.
    EXPECT_NE(At(280, 50), Back()) << "column x itself is covered";
    EXPECT_EQ(At(281, 50), Back());
}

TEST_P(PrimPixels, AGlyphDrawsItsImageFromTheFontsFirstGlyph) {
    // The glyph state is shared by the program and gives the range of image ids that a glyph
    // number is counted from. It has to be set before the record is drawn.
    GlyphImageState().first = kGlyphs;
    GlyphImageState().last = kGlyphs + 1;
    // Glyph number 1 selects the second image, kGlyphs + 1, with rows 1 2 0 and 3 0 4. The first
    // image is all 7, so an offset that is out by one would show clearly.
    PrimGlyph glyph{Head(PrimCode::kGlyph), 30, 200, {}, 0, 1, 16};
    DrawRecords(glyph);
    // Put back right after drawing, before the checks, so that the state does not reach the next
    // test.
    GlyphImageState() = {};
    auto index = [&](std::uint8_t i) -> std::uint32_t {
        return Is8Bit() ? i : g_Colours.palettePixels[i];
    };
    // Starts at column 29, one left of the glyph. The index 0 that ends the first row and sits in
    // the middle of the second leaves the background showing.
    EXPECT_EQ(graphics_test::Line(surface, 29, 200, 5),
              (std::vector<std::uint32_t>{Back(), index(1), index(2), Back(), Back()}));
    EXPECT_EQ(graphics_test::Line(surface, 29, 201, 5),
              (std::vector<std::uint32_t>{Back(), index(3), Back(), index(4), Back()}));
}

TEST_P(PrimPixels, AnEnvironmentBeyondTheScreenDrawsIntoThePage) {
    // Owns the page surface that stands for the area right of the screen; the ASSERT below is
    // needed because Surface() is used afterwards.
    port_test::GamePage page;
    ASSERT_NE(page.page->surface, nullptr);
    // The area starts at x = 320, just past the 320-wide screen, which sends the records that
    // follow to the page. The offset of 320 matches the area's left edge, so a tile at (10, 10)
    // lands on page pixel (10, 10). The final true asks for the area to be cleared.
    PrimDrawEnv toPage = DrawEnv({320, 0, 256, 256}, 320, 0, true);
    PrimTile inPage{Head(PrimCode::kTile, kRed), 10, 10, 2, 2};
    PrimDrawEnv back = DrawEnv({0, 0, 320, 240}, 0, 0);
    PrimTile onScreen{Head(PrimCode::kTile, kBlue), 20, 10, 2, 2};
    // The order is the point of the test: an environment applies to the records after it, so the
    // red tile goes to the page and, after back, the blue one goes to the screen.
    DrawRecords(toPage, inPage, back, onScreen);
    CRawSurface& drawn = page.Surface();
    const auto pageAt = [&](int x, int y) { return graphics_test::PixelAt(drawn, x, y); };
    EXPECT_EQ(pageAt(10, 10), Opaque(TileColour(kRed15)));
    EXPECT_EQ(pageAt(11, 11), Opaque(TileColour(kRed15)));
    // Of the 256 rows, 0 to 127 take the clear colour and row 128 does not, so these two checks
    // fix the edge between them.
    EXPECT_EQ(pageAt(200, 127), Opaque(TileColour(1))) << "the top half is cleared";
    EXPECT_NE(pageAt(200, 128), Opaque(TileColour(1)));
    EXPECT_EQ(pageAt(20, 10), Opaque(TileColour(1))) << "the screen's tile is not in the page";
    EXPECT_EQ(At(10, 10), Back()) << "the page's tile is not on the screen";
    EXPECT_EQ(At(20, 10), Opaque(TileColour(kBlue15)));
    // Drawing must end with the screen's surface current again; a pointer left on the page would
    // dangle once the GamePage object is gone.
    EXPECT_EQ(g_pDrawSurface, &surface);
}

// Runs each test above once per entry of kModes. The expected values go through Is8Bit or the
// helpers of the base class, so a new test must do the same to hold in both modes.
INSTANTIATE_TEST_SUITE_P(BothModes, PrimPixels, ::testing::ValuesIn(graphics_test::kModes),
                         graphics_test::ModeName);

} // namespace
