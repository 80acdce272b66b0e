// The polygon renderers drawn through the bound interfaces into real surfaces of both pixel
// modes: the shapes of triangles and quads, the pixels of every kind of renderer, clipping at
// each edge of the clip rectangle, the drawing origin, and what is reported as changed.
#include <gtest/gtest.h>

#include "graphics/shade_table.h"
#include "support/raster_world.h"

namespace graphics_test {
namespace {

using raster_test::Avg;
using raster_test::Inv;
using raster_test::Mod;

using PolygonTest = RasterModeTest;

TEST_P(PolygonTest, TriangleDrawsEveryLineFromItsLeftToItsRightPixel) {
    Draw(g_pPolyF, Polygon({{0, 0, 255, 255, 255}, {10, 0}, {0, 10}}));
    EXPECT_EQ(ShapeOf(CRect(12, 12, 0, 0)), (std::vector<std::string>{
                                                "###########.",
                                                "##########..",
                                                "#########...",
                                                "########....",
                                                "#######.....",
                                                "######......",
                                                "#####.......",
                                                "####........",
                                                "###.........",
                                                "##..........",
                                                "#...........",
                                                "............",
                                            }));
    // The first corner has 255 in each channel, which is 31 in each 5-bit field, 0x7FFF. The other
    // two corners give no colour, so the flat fill must come from the first.
    EXPECT_EQ(PixelAt(surface, 3, 3), Opaque(0x7FFF));
}

// The corners share y 4 and the third lies between the other two, so the triangle has no area. Its
// line must stay empty for the flat and the shaded renderer alike, although an ordinary triangle
// does draw the line of a single bottom corner.
TEST_P(PolygonTest, ThreeCornersOnOneLineDrawNothing) {
    Draw(g_pPolyF, Polygon({{0, 4, 255}, {10, 4}, {5, 4}}));
    Draw(g_pPolyG, Polygon({{0, 4, 255}, {10, 4}, {5, 4}}));
    EXPECT_EQ(ShapeOf(CRect(12, 1, 0, 4)), (std::vector<std::string>{"............"}));
}

TEST_P(PolygonTest, QuadInConsoleOrderFillsItsSquare) {
    // Console order is top left, top right, bottom left, bottom right. It does not run round the
    // outline, so swapping the last two corners here would describe a different, crossed shape.
    const auto square = Polygon({{0, 0, 255}, {9, 0}, {0, 9}, {9, 9}});
    Draw(g_pPolyF, square);
    const std::vector<std::string> full(10, "##########.");
    EXPECT_EQ(ShapeOf(CRect(11, 10, 0, 0)), full);
    // The pixel of the fourth corner belongs to the square too: corners at 0 and 9 cover ten
    // pixels each way. Red 255 is 31 in bits 10 to 14, 0x7C00.
    EXPECT_EQ(PixelAt(surface, 9, 9), Opaque(0x7C00));

    // Semi-transparent runs leave their last pixel; the square's right-hand corners move one
    // pixel right, so that it still covers ten pixels a line, each blended once.
    FillSurface(surface, Back());
    // Blending mixes with what the surface holds, so the refill above is needed for the values
    // below. A pixel blended twice, such as one where two halves of the square meet, would lie
    // nearer to red than Blended(0x7C00).
    Draw(g_pPolyFTrans, square);
    EXPECT_EQ(ShapeOf(CRect(11, 10, 0, 0)), full);
    EXPECT_EQ(PixelAt(surface, 0, 0), Blended(0x7C00));
    // Column 9 is the one a semi-transparent run would leave out if the right-hand corners stayed
    // where they are.
    EXPECT_EQ(PixelAt(surface, 9, 5), Blended(0x7C00));
}

TEST_P(PolygonTest, SemiTransparentTriangleLeavesTheRightMostPixelOfEachLine) {
    Draw(g_pPolyFTrans, Polygon({{0, 0, 0, 0, 255}, {6, 0}, {0, 6}}));
    EXPECT_EQ(ShapeOf(CRect(8, 7, 0, 0)), (std::vector<std::string>{
                                              "######..",
                                              "#####...",
                                              "####....",
                                              "###.....",
                                              "##......",
                                              "#.......",
                                              "........",
                                          }));
    EXPECT_EQ(PixelAt(surface, 2, 2), Blended(0x001F));
}

// Red runs from 0 at the left to 248 at the right of a four-pixel rectangle: the span's step
// is 0xF800 / 3 = 0x52AA, so the pixels take 5-bit red 0, 10, 20 and 30 (not 31: the step
// is truncated).
TEST_P(PolygonTest, ShadedSpansStepTheirColoursByTruncatedSteps) {
    Draw(g_pPolyG,
         Polygon({{0, 0, 0, 0, 64}, {3, 0, 248, 0, 64}, {0, 2, 0, 0, 64}, {3, 2, 248, 0, 64}}));
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(Line(surface, 0, y, 5),
                  (std::vector<std::uint32_t>{Opaque(0x0008), Opaque(0x2808), Opaque(0x5008),
                                              Opaque(0x7808), Back()}))
            << "line " << y;
    }
    // Down the edges: green from 0 to 255 over five lines steps 0x3FC0 a line.
    Draw(g_pPolyG, Polygon({{10, 0, 0, 0, 0}, {10, 4, 0, 255, 0}, {14, 0, 0, 0, 0}}));
    // Column 10 is the triangle's left edge, so its pixels show the edge's colour before any step
    // across. 0xFF00 / 4 is 0x3FC0 exactly, and its multiples have 7, 15, 23 and 31 in their top
    // five bits. Nothing is lost to truncation here, so the last line does reach 31. The corners
    // also go round the other way from those of the triangles above.
    std::vector<std::uint32_t> down;
    for (int y = 0; y < 5; ++y)
        down.push_back(PixelAt(surface, 10, y));
    EXPECT_EQ(down, (std::vector<std::uint32_t>{Opaque(0), Opaque(7 << 5), Opaque(15 << 5),
                                                Opaque(23 << 5), Opaque(31 << 5)}));
}

// The two draws share one surface but use different renderers, so the case depends on the order:
// the shaded triangle has to be drawn first and then wiped, leaving the flat one to be judged
// alone.
TEST_P(PolygonTest, AFlatRendererAskedToShadeDrawsItsFlatColour) {
    // A shaded polygon first leaves colour steps behind; the flat renderer then given a
    // shaded kind must not take them up, but fill with its first corner's colour.
    Draw(g_pPolyG, Polygon({{0, 0, 0, 255, 0}, {9, 0, 255, 0, 0}, {0, 9, 0, 0, 255}}));
    FillSurface(surface, Back());
    // The second argument of Polygon is the record's kind. The three corners have different
    // colours, so a fill that was shaded after all would differ from plain red away from the first
    // corner.
    Draw(g_pPolyF, Polygon({{0, 0, 255, 0, 0}, {9, 0, 0, 255, 0}, {0, 9, 0, 0, 255}}, kSpanShaded));
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{4, 2}, std::pair{1, 7}})
        EXPECT_EQ(PixelAt(surface, x, y), Opaque(0x7C00)) << x << ", " << y;
}

// ---- textures -------------------------------------------------------------------------------

// A 256 x 256 surface serves as the texture (the way the off-screen page does): texel (u, v)
// is 0 in column 0 and a value naming u and v elsewhere.
std::uint32_t Texel(bool eightBit, int u, int v) {
    // Column 0 holds the texel that the keyed kinds leave clear, so a quad starting at u 0 has
    // both clear and solid columns.
    if (u == 0) return 0;
    // With 8 bits the low four bits of v and of u share the byte: (2, 10) gives 0xA2. With 16 bits
    // v goes into the high byte and u into the low one, 0x0A02, and the mask keeps the top bit
    // clear.
    return eightBit ? static_cast<std::uint32_t>(((v & 0xF) << 4) | (u & 0xF))
                    : static_cast<std::uint32_t>(((v << 8) | u) & 0x7FFF);
}

// A 4 x 4 quad at (2, 2) whose u runs 0, 2, 4, 6 across and v 10 to 13 down, shaded mid-grey.
RasterPolygon TexturedQuad(CMEM* texture, std::uint8_t kind) {
    // The corners lie three pixels apart, so u moves by 6 / 3 = 2 a pixel and v by 3 / 3 = 1 a
    // line. Both steps are whole, and each pixel's texel can be named without rounding.
    auto p = Polygon({{2, 2, 128, 128, 128, 0, 10},
                      {5, 2, 128, 128, 128, 6, 10},
                      {2, 5, 128, 128, 128, 0, 13},
                      {5, 5, 128, 128, 128, 6, 13}},
                     kind);
    // The texture is given by the handle of its memory here, not by a resource id, which is how a
    // surface can serve as one.
    p.textureHandle = texture;
    return p;
}

// Each case draws the same quad, and the expected pixel is worked out from the texel in the order
// shade, blend, clear. A renderer that took these steps in another order would show up in the
// first column, where the texel is 0.
TEST_P(PolygonTest, TexturedKindsReadTheirTexels) {
    CRawSurface& page = world.MakeSurface({256, 256});
    const bool eightBit = Is8Bit();
    // Each pixel of the page is written in the mode's own size, since texels are read in the same
    // format as the surface's pixels.
    Paint(page, CRect(256, 256, 0, 0), [&](int x, int y, std::uint8_t* p) {
        const std::uint32_t t = Texel(eightBit, x, y);
        if (eightBit) {
            *p = static_cast<std::uint8_t>(t);
        } else {
            Put16(p, static_cast<std::uint16_t>(t));
        }
    });
    // The grey shade: 16 in each 5-bit field.
    constexpr std::uint32_t kGrey = 0x4210;
    // The test builds a table of its own, so the expected values do not depend on whether the
    // shared ShadeTable16 exists at this point.
    std::vector<std::uint16_t> shade(kShadeTableEntries);
    BuildShadeTable16(shade.data());
    // A corner colour of 128 is 16 in five bits, hence kGrey. The two modes shade in different
    // ways: with 8 bits the texel is combined with the inverse of the shade, with 16 bits texel
    // and shade together index the table.
    const auto lit = [&](std::uint32_t t) -> std::uint32_t {
        return eightBit ? Mod(Inv(kGrey), t) : shade[ShadeTableIndex(t, kGrey)];
    };
    // The mask 0x7BDE drops the lowest bit of each 5-bit field before the sum is halved, so that
    // no bit slides into the field below. The price is precision: 31 with 31 gives (30 + 30) / 2 =
    // 30.
    const auto blend = [&](std::uint32_t t) -> std::uint32_t {
        return eightBit ? Avg(Back(), t) : ((t & 0x7BDE) + (Back() & 0x7BDE)) >> 1;
    };
    // The three flags say only how the expected pixel is worked out; what is drawn depends on the
    // renderer and the kind. The cases with kind 0 still expect textured pixels, so there the
    // renderer has to supply its own kind.
    struct Case {
        const char* what;
        CPolygon* renderer;
        std::uint8_t kind; // the record's
        bool shaded, semi, keyed;
    } cases[] = {
        {"textured", g_pPolyT, 0, false, false, false},
        {"texel 0 clear", g_pPolyT, kSpanTextured | kSpanKeyed, false, false, true},
        {"semi-transparent", g_pPolyTTrans, 0, false, true, false},
        {"shaded textured", g_pPolyGT, 0, true, false, false},
        {"shaded, texel 0 clear", g_pPolyGT, 13, true, false, true},
        {"shaded semi-transparent", g_pPolyGTTrans, 0, true, true, false},
    };
    for (const Case& c : cases) {
        FillSurface(surface, Back());
        Draw(c.renderer, TexturedQuad(page.Handle(), c.kind));
        for (int y = 2; y <= 5; ++y) {
            for (int x = 2; x <= 5; ++x) {
                // This follows the quad's corners back to the texel: pixel (4, 3) reads u 4 and v
                // 11.
                const std::uint32_t t = Texel(eightBit, 2 * (x - 2), 10 + (y - 2));
                std::uint32_t want = c.shaded ? lit(t) : t;
                // A semi-transparent run leaves its last pixel, and for a textured quad the
                // right-hand corners are not moved out to make up for it, as they are for the flat
                // square. Column 5 therefore keeps the background.
                if (c.semi) want = x == 5 ? Back() : blend(want);
                // Clearing goes by the texel as read, not by its shaded value, so this test comes
                // last and overrides what was worked out above.
                if (c.keyed && t == 0) want = Back();
                ASSERT_EQ(PixelAt(surface, x, y), want) << c.what << " at " << x << ", " << y;
            }
        }
        // Pixel 6 is the first one right of the quad, and no kind may reach it.
        EXPECT_EQ(PixelAt(surface, 6, 3), Back()) << c.what;
    }
}

// ---- clipping -------------------------------------------------------------------------------

class ClipTest : public RasterModeTest {
protected:
    // The clip rectangle covers x 8 to 23 and y 6 to 17.
    ClipTest() { surface.SetClipRect({16, 12, 8, 6, 0}); }
};

TEST_P(ClipTest, EachEdgeCutsThePolygonAtTheClipRectangle) {
    struct Case {
        const char* what;
        RasterPolygon polygon;
        std::vector<std::string> shape; // of x 6 to 25, y 4 to 19
    } cases[] = {
        {"left",
         Polygon({{2, 8, 255}, {11, 8}, {2, 10}, {11, 10}}),
         {
             "....................",
             "....................",
             "....................",
             "....................",
             "..####..............",
             "..####..............",
             "..####..............",
             "....................",
             "....................",
             "....................",
             "....................",
             "....................",
             "....................",
             "....................",
             "....................",
             "....................",
         }},
        {"right and bottom",
         Polygon({{20, 15, 255}, {30, 15}, {20, 22}, {30, 22}}),
         {
             "....................",
             "....................",
             "....................",
             "....................",
             "....................",
             "....................",
             "....................",
             "....................",
             "....................",
             "....................",
             "....................",
             "..............####..",
             "..............####..",
             "..............####..",
             "....................",
             "....................",
         }},
        {"top, round the corner",
         Polygon({{4, 0, 255}, {16, 0}, {4, 12}}),
         {
             "....................",
             "....................",
             "..###...............",
             "..##................",
             "..#.................",
             "....................",
             "....................",
             "....................",
             "....................",
             "....................",
             "....................",
             "....................",
             "....................",
             "....................",
             "....................",
             "....................",
         }},
        {"all round",
         Polygon({{0, 0, 255}, {31, 0}, {0, 23}, {31, 23}}),
         {
             "....................",
             "....................",
             "..################..",
             "..################..",
             "..################..",
             "..################..",
             "..################..",
             "..################..",
             "..################..",
             "..################..",
             "..################..",
             "..################..",
             "..################..",
             "..################..",
             "....................",
             "....................",
         }},
        {"exactly the clip rectangle, drawn without clipping",
         Polygon({{8, 6, 255}, {23, 6}, {8, 17}, {23, 17}}),
         {
             "....................",
             "....................",
             "..################..",
             "..################..",
             "..################..",
             "..################..",
             "..################..",
             "..################..",
             "..################..",
             "..################..",
             "..################..",
             "..################..",
             "..################..",
             "..################..",
             "....................",
             "....................",
         }},
    };
    for (const Case& c : cases) {
        // Each case starts from a bare background, or the pixels of the case before would count as
        // part of its shape.
        FillSurface(surface, Back());
        Draw(g_pPolyF, c.polygon);
        EXPECT_EQ(ShapeOf(CRect(20, 16, 6, 4)), c.shape) << c.what;
    }
}

// The red and u of these triangles run 4 + 8x across the surface, and what is left of each
// after clipping is one triangle whose steps come out whole: every pixel of a shaded one shows
// x as its 5-bit red, and every texel read is (8x + 4, 0), only if the clip rectangle's
// corner and the points cut on the edges took the right values from the polygon.
TEST_P(ClipTest, CutPointsAndCornersTakeThePolygonsColoursAndTexels) {
    CRawSurface& page = world.MakeSurface({256, 256});
    const bool eightBit = Is8Bit();
    // A texel holds its own column divided by 8, so the column 8x + 4 read for pixel x gives back
    // x: column 68 holds 0x40 | 8. The 0x40 lies above any x of the surface's clip rectangle and
    // keeps the number readable beside it.
    Paint(page, CRect(256, 256, 0, 0), [&](int x, int, std::uint8_t* p) {
        if (eightBit) {
            *p = static_cast<std::uint8_t>(0x40 | (x >> 3));
        } else {
            Put16(p, static_cast<std::uint16_t>(0x40 | (x >> 3)));
        }
    });
    // Round the clip rectangle's corner, and cut at its left edge.
    const RasterPolygon polygons[] = {
        Polygon({{4, 0, 36, 0, 0, 36, 0}, {16, 0, 132, 0, 0, 132, 0}, {4, 12, 36, 0, 0, 36, 0}}),
        Polygon({{4, 8, 36, 0, 0, 36, 0}, {20, 8, 164, 0, 0, 164, 0}, {4, 16, 36, 0, 0, 36, 0}}),
    };
    const int drawn[] = {3 + 2 + 1, 13 + 11 + 9 + 7 + 5 + 3 + 1};
    for (int i = 0; i < 2; ++i) {
        const RasterPolygon& polygon = polygons[i];
        for (bool textured : {false, true}) {
            FillSurface(surface, Back());
            // The handle is set for the shaded renderer as well, which has no use for it; a copy
            // is changed because the two corner lists serve both rounds.
            RasterPolygon p = polygon;
            p.textureHandle = page.Handle();
            Draw(textured ? g_pPolyT : g_pPolyG, p);
            int count = 0;
            for (int y = 6; y <= 17; ++y) {
                for (int x = 8; x <= 23; ++x) {
                    const std::uint32_t pixel = PixelAt(surface, x, y);
                    // Background pixels are passed over here, so this loop checks values alone.
                    // The count after it is what catches pixels that are missing or too many.
                    if (pixel == Back()) continue;
                    ++count;
                    // Both answers name the pixel's own column: the texel as 0x40 | x, the shaded
                    // colour as x in the red field. At x 8 the red is 4 + 64 = 68, and 68 / 8 is
                    // 8.
                    const std::uint32_t want =
                        textured ? 0x40u | static_cast<std::uint32_t>(x) : Opaque(x << 10);
                    ASSERT_EQ(pixel, want) << (textured ? "texel" : "red") << " at " << x << ", "
                                           << y << " of polygon " << i;
                }
            }
            EXPECT_EQ(count, drawn[i]) << "polygon " << i;
            // Pixel (7, 8) lies inside both triangles as given, so nothing but the clipping keeps
            // it at the background.
            EXPECT_EQ(PixelAt(surface, 7, 8), Back()) << "left of the clip rectangle";
        }
    }
}

// The marked area is compared with its value at the start, so whatever was marked before the first
// draw does not matter.
TEST_P(ClipTest, OnlyTheDrawnPartIsReportedAndAPolygonOutsideReportsNothing) {
    const std::uint32_t before = surface.dirty.MarkedArea();
    // The square's x 0 to 12 and y 0 to 12 meet the clip rectangle in 5 columns and 7 lines, 35
    // pixels, and this is what must be reported instead of the whole 13 x 13.
    Draw(g_pPolyF, Polygon({{0, 0, 255}, {12, 0}, {0, 12}, {12, 12}}));
    EXPECT_EQ(surface.dirty.MarkedArea() - before, 5u * 7u) << "x 8 to 12, y 6 to 12";
    // This triangle begins at x 24, one past the last clipped column, and the next at y 18, one
    // past the last line. An edge test that is off by one would let either of them mark something.
    Draw(g_pPolyF, Polygon({{24, 0, 255}, {30, 0}, {24, 5}}));
    Draw(g_pPolyG, Polygon({{0, 18, 255}, {30, 18}, {0, 23}}));
    EXPECT_EQ(surface.dirty.MarkedArea() - before, 5u * 7u);
    EXPECT_EQ(ShapeOf(CRect(32, 24, 0, 0))[20], "................................");
}

// ---- where polygons land ----------------------------------------------------------------------

TEST_P(PolygonTest, TheDrawOffsetAndAChildsPlaceMoveThePolygon) {
    // The child lies at (10, 8) on the surface and draws into the surface's pixels. With the draw
    // offset (2, 1) added, the polygon's (0, 0) lands on (12, 9), and the 4 x 4 square covers x 12
    // to 15 and y 9 to 12.
    CRawSurface& child = world.MakeSurface({12, 10}, &surface, CPoint(10, 8));
    child.SetDrawOffset(CPoint(2, 1));
    {
        // The surface's frame stays open round the child's. Within it the child is locked before
        // its frame begins, and its frame ends before it is unlocked.
        Frame frame(surface);
        child.LockPixels(0);
        child.BeginFrame();
        RasterPolygon p = Polygon({{0, 0, 255}, {3, 0}, {0, 3}, {3, 3}});
        g_pPolyF->Draw(&p);
        child.EndFrame();
        child.UnlockPixels(0);
        // Back on the surface itself, its own origin holds again.
        surface.LockPixels(0);
        // This square has to land at (0, 0). If the child's origin were still in force, it would
        // appear at (12, 9), inside the first one, and the picture's top left would be empty.
        RasterPolygon q = Polygon({{0, 0, 255}, {1, 0}, {0, 1}, {1, 1}});
        g_pPolyF->Draw(&q);
        surface.UnlockPixels(0);
    }
    EXPECT_EQ(ShapeOf(CRect(16, 14, 0, 0)), (std::vector<std::string>{
                                                "##..............",
                                                "##..............",
                                                "................",
                                                "................",
                                                "................",
                                                "................",
                                                "................",
                                                "................",
                                                "................",
                                                "............####",
                                                "............####",
                                                "............####",
                                                "............####",
                                                "................",
                                            }));
}

// These are two separate conditions for drawing: an open frame, and a count of three or four
// corners.
TEST_P(PolygonTest, NothingIsDrawnOutsideAFrameOrForOtherCounts) {
    RasterPolygon p = Polygon({{0, 0, 255}, {5, 0}, {0, 5}});
    // The pixels are locked but no frame is begun, so this shows that the lock alone is not
    // enough.
    surface.LockPixels(0);
    g_pPolyF->Draw(&p);
    surface.UnlockPixels(0);
    // The counts lie just below and just above the two that are drawn, with a negative one for a
    // signed field. The corners themselves stay good, so the count alone must stop the draw.
    for (std::int16_t count : {std::int16_t{2}, std::int16_t{5}, std::int16_t{-1}}) {
        p.count = count;
        Draw(g_pPolyF, p);
    }
    EXPECT_EQ(ShapeOf(CRect(6, 6, 0, 0)), std::vector<std::string>(6, "......"));
}

} // namespace

// A parameterized suite runs only where it is instantiated, and each fixture needs this line of
// its own. Every test above then runs once for each entry of kModes.
INSTANTIATE_TEST_SUITE_P(BothModes, PolygonTest, ::testing::ValuesIn(kModes), ModeName);
INSTANTIATE_TEST_SUITE_P(BothModes, ClipTest, ::testing::ValuesIn(kModes), ModeName);

} // namespace graphics_test
