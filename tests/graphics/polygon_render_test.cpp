// The polygon renderers drawn through the bound interfaces into real surfaces of both pixel
// modes: the shapes of triangles and quads, the pixels of every kind of renderer, clipping at
// each edge of the clip rectangle, the drawing origin, and what is reported as changed.
#include <gtest/gtest.h>

#include "raster_world.h"

namespace graphics_test {
namespace {

using raster_test::Avg;
using raster_test::Inv;
using raster_test::Mod;

constexpr std::uint32_t kBack8 = 0x05;
constexpr std::uint16_t kBack16 = 0x0842;

// A world of either mode with one 32 x 24 surface filled with the background value.
struct ModeCase {
    const char* name;
    int desktop;
    std::uint32_t background;
};
const ModeCase kModes[] = {{"8-bit", kDesktop8, kBack8}, {"16-bit", kDesktop16, kBack16}};
void PrintTo(const ModeCase& mode, std::ostream* out) {
    *out << mode.name;
}

class PolygonTest : public ::testing::TestWithParam<ModeCase> {
protected:
    PolygonTest() : world(GetParam().desktop), surface(world.MakeSurface({32, 24})) {
        if (Is8Bit()) UseTestTables(surface);
        FillSurface(surface, GetParam().background);
    }
    bool Is8Bit() const { return GetParam().desktop == kDesktop8; }
    std::uint32_t Back() const { return GetParam().background; }
    // What a 15-bit colour drawn opaque becomes.
    std::uint32_t Opaque(std::uint32_t colour) const { return Is8Bit() ? Inv(colour) : colour; }
    // What it becomes over the background, semi-transparent. The flat kind looks the pair up
    // with its own colour first, the others with the old pixel first.
    std::uint32_t Blended(std::uint32_t colour, bool flat = true) const {
        if (Is8Bit()) return flat ? Avg(Inv(colour), Back()) : Avg(Back(), Inv(colour));
        return ((colour & 0x7BDE) + (Back() & 0x7BDE)) >> 1;
    }
    void Draw(CPolygon* renderer, RasterPolygon polygon, bool active = false) {
        Frame frame(surface, active);
        renderer->Draw(&polygon);
    }
    std::vector<std::string> ShapeOf(const CRect& r) { return Shape(surface, r, Back()); }

    RasterWorld world;
    CRawSurface& surface;
};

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
    EXPECT_EQ(PixelAt(surface, 3, 3), Opaque(0x7FFF));
}

TEST_P(PolygonTest, ThreeCornersOnOneLineDrawNothing) {
    Draw(g_pPolyF, Polygon({{0, 4, 255}, {10, 4}, {5, 4}}));
    Draw(g_pPolyG, Polygon({{0, 4, 255}, {10, 4}, {5, 4}}));
    EXPECT_EQ(ShapeOf(CRect(12, 1, 0, 4)), (std::vector<std::string>{"............"}));
}

TEST_P(PolygonTest, QuadInConsoleOrderFillsItsSquare) {
    const auto square = Polygon({{0, 0, 255}, {9, 0}, {0, 9}, {9, 9}});
    Draw(g_pPolyF, square);
    const std::vector<std::string> full(10, "##########.");
    EXPECT_EQ(ShapeOf(CRect(11, 10, 0, 0)), full);
    EXPECT_EQ(PixelAt(surface, 9, 9), Opaque(0x7C00));

    // Semi-transparent runs leave their last pixel; the square's right-hand corners move one
    // pixel right, so that it still covers ten pixels a line, each blended once.
    FillSurface(surface, Back());
    Draw(g_pPolyFTrans, square);
    EXPECT_EQ(ShapeOf(CRect(11, 10, 0, 0)), full);
    EXPECT_EQ(PixelAt(surface, 0, 0), Blended(0x7C00));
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
    Draw(g_pPolyG, Polygon({{0, 0, 0, 0, 64}, {3, 0, 248, 0, 64}, {0, 2, 0, 0, 64},
                            {3, 2, 248, 0, 64}}));
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(Line(surface, 0, y, 5),
                  (std::vector<std::uint32_t>{Opaque(0x0008), Opaque(0x2808), Opaque(0x5008),
                                              Opaque(0x7808), Back()}))
            << "line " << y;
    }
    // Down the edges: green from 0 to 255 over five lines steps 0x3FC0 a line.
    Draw(g_pPolyG, Polygon({{10, 0, 0, 0, 0}, {10, 4, 0, 255, 0}, {14, 0, 0, 0, 0}}));
    std::vector<std::uint32_t> down;
    for (int y = 0; y < 5; ++y)
        down.push_back(PixelAt(surface, 10, y));
    EXPECT_EQ(down, (std::vector<std::uint32_t>{Opaque(0), Opaque(7 << 5), Opaque(15 << 5),
                                                Opaque(23 << 5), Opaque(31 << 5)}));
}

} // namespace

INSTANTIATE_TEST_SUITE_P(BothModes, PolygonTest, ::testing::ValuesIn(kModes),
                         [](const auto& info) {
                             return std::string(info.param.desktop == kDesktop8 ? "Palette8"
                                                                                : "Pixels16");
                         });

} // namespace graphics_test
