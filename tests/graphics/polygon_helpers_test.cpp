// The polygon helpers: the winding test of a point against the own outline, a triangle's corner
// order and side, rectangle outlines as line records and their colours, the draw surface's clip
// rectangle, and the line fillers of the flat and semi-transparent renderers writing straight into
// an 8-bit surface.
#include <gtest/gtest.h>

#include "graphics/polygon_edges.h"
#include "graphics/quad_lines.h"
#include "support/raster_world.h"

namespace graphics_test {
namespace {

using raster_test::Avg;
using raster_test::Inv;
using raster_test::Mod;

TEST(Polygon, ContainsPointCountsTheWindingAroundThePoint) {
    const PolygonPoint square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const PolygonPoint backwards[] = {{0, 10}, {10, 10}, {10, 0}, {0, 0}};
    const PolygonPoint triangle[] = {{0, 0}, {10, 10}, {0, 10}};
    struct Case {
        const char* what;
        const PolygonPoint* outline;
        std::int32_t count;
        PolygonPoint point;
        bool inside;
    } cases[] = {
        {"middle", square, 4, {5, 5}, true},
        {"right of it", square, 4, {15, 5}, false},
        {"drawn the other way round", backwards, 4, {5, 5}, true},
        // A vertex on the point's line counts below it: the top edge lies below the point,
        // the bottom edge's vertices too, so only the bottom edge's line is inside.
        {"on the top edge", square, 4, {5, 0}, false},
        {"on the bottom edge", square, 4, {5, 10}, true},
        // A vertical edge at the point's x is always crossed.
        {"on the right edge", square, 4, {10, 5}, true},
        {"on the left edge", square, 4, {0, 5}, false},
        // The diagonal crosses y 5 at x 10 + 10 x 5 / -10 = 5.
        {"left of the diagonal", triangle, 3, {3, 5}, true},
        {"on the diagonal", triangle, 3, {5, 5}, true},
        {"right of the diagonal", triangle, 3, {7, 5}, false},
        {"no corners", square, 0, {5, 5}, false},
    };
    for (const Case& c : cases) {
        CNullRenderer polygon;
        polygon.SetVertices(std::max(c.count, 1), c.outline, 0);
        polygon.own.count = static_cast<std::int16_t>(c.count);
        EXPECT_EQ(polygon.ContainsPoint(c.point), c.inside) << c.what;
    }
}

struct Ends {
    int x0, y0, x1, y1;
    friend bool operator==(const Ends&, const Ends&) = default;
};
void PrintTo(const Ends& e, std::ostream* out) {
    *out << "(" << e.x0 << ", " << e.y0 << ")-(" << e.x1 << ", " << e.y1 << ")";
}
std::vector<Ends> EndsOf(const LineRecord* lines) {
    std::vector<Ends> ends;
    for (int i = 0; i < kQuadLines; ++i)
        ends.push_back({lines[i].x0, lines[i].y0, lines[i].x1, lines[i].y1});
    return ends;
}

TEST(Polygon, TexCoordSettersSplitThePackedWordIntoUAndV) {
    RasterPolygon record;
    EXPECT_EQ(CPolygon::SetTexCoord0(record, 0x00400020u), 0x20);
    EXPECT_EQ(CPolygon::SetTexCoord1(record, 0xFFFF00FFu), 0xFF);
    EXPECT_EQ(CPolygon::SetTexCoord2(record, 0x12345678u), 0x5678);
    EXPECT_EQ(CPolygon::SetTexCoord(record, 3, 0x00010002u), 2);
    const std::int16_t expected[4][2] = {{0x20, 0x40}, {0xFF, -1}, {0x5678, 0x1234}, {2, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(record.vertices[i].u, expected[i][0]) << i;
        EXPECT_EQ(record.vertices[i].v, expected[i][1]) << i;
    }
    // An index outside the record writes nothing, on either side.
    const RasterPolygon before = record;
    EXPECT_EQ(CPolygon::SetTexCoord(record, 4, 0x00090009u), 9);
    EXPECT_EQ(CPolygon::SetTexCoord(record, -1, 0x00090009u), 9);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(record.vertices[i].u, before.vertices[i].u) << i;
}

TEST(Polygon, TrianglesOrderTheirCornersTopToBottomAndFindTheMiddleOnesSide) {
    struct Case {
        const char* what;
        WorkVertex corners[3];
        bool drawn;
        int top, mid, bottom;
        bool right;
    } cases[] = {
        {"middle right", {{0, 0}, {10, 5}, {2, 10}}, true, 0, 1, 2, true},
        {"middle left", {{10, 0}, {0, 5}, {8, 10}}, true, 0, 1, 2, false},
        {"given bottom first", {{2, 10}, {10, 5}, {0, 0}}, true, 2, 1, 0, true},
        // The long edge from (0, 0) to (10, 10) passes x 4 on line 4: a corner on it is right.
        {"middle on the long edge", {{0, 0}, {4, 4}, {10, 10}}, true, 0, 1, 2, true},
        {"just left of the long edge", {{0, 0}, {3, 4}, {10, 10}}, true, 0, 1, 2, false},
        // Equal lines take the lowest index as the top and as the bottom.
        {"level top", {{5, 0}, {0, 0}, {3, 8}}, true, 0, 1, 2, false},
        {"level bottom", {{3, 0}, {0, 8}, {6, 8}}, true, 0, 2, 1, true},
        {"all on one line", {{0, 3}, {5, 3}, {9, 3}}, false, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        polygon_edges::TriangleCorners order{};
        ASSERT_EQ(polygon_edges::OrderTriangle(c.corners, order), c.drawn) << c.what;
        if (!c.drawn) continue;
        EXPECT_EQ(order.top, &c.corners[c.top]) << c.what;
        EXPECT_EQ(order.mid, &c.corners[c.mid]) << c.what;
        EXPECT_EQ(order.bottom, &c.corners[c.bottom]) << c.what;
        EXPECT_EQ(order.midOnTheRight, c.right) << c.what;
    }
}

TEST(Polygon, TheTrianglesSideIsTheOneADivisionOfDoublesFinds) {
    // Every middle corner near long edges of many slopes, against the long edge's x on the
    // middle corner's line divided out in doubles.
    for (std::int32_t dx = -40; dx <= 40; dx += 3) {
        for (std::int32_t dy = 2; dy <= 30; dy += 7) {
            const WorkVertex top{100, 50}, bottom{100 + dx, 50 + dy};
            for (std::int32_t y = 50; y < 50 + dy; ++y) {
                for (std::int32_t x = 50; x <= 150; ++x) {
                    const WorkVertex corners[3] = {top, {x, y}, bottom};
                    polygon_edges::TriangleCorners order{};
                    ASSERT_TRUE(polygon_edges::OrderTriangle(corners, order));
                    if (order.mid != &corners[1]) continue;
                    const double longX = top.x + static_cast<double>(top.x - bottom.x) *
                                                     (y - top.y) /
                                                     static_cast<double>(top.y - bottom.y);
                    ASSERT_EQ(order.midOnTheRight, x >= longX)
                        << dx << " " << dy << " " << x << " " << y;
                }
            }
        }
    }
}

TEST(QuadLines, OutlinesRunRoundTheRectangleCornerToCorner) {
    LineRecord lines[kQuadLines];
    RectToQuad(lines, RectRecord{5, 3, 10, 20, 0});
    const std::vector<Ends> outline = {
        {10, 20, 14, 20}, {14, 20, 14, 22}, {14, 22, 10, 22}, {10, 22, 10, 20}};
    EXPECT_EQ(EndsOf(lines), outline);
    LineRecord fromCorners[kQuadLines];
    RectToQuadFromCorners(fromCorners, CPoint(10, 20), CPoint(14, 22));
    EXPECT_EQ(EndsOf(fromCorners), outline);
}

TEST(QuadLines, ColoursGoIntoEveryLine) {
    LineRecord lines[kQuadLines];
    SetQuadColour15(lines, 0x7C1F);
    SetQuadVertexByte(lines, 0x2A);
    for (const LineRecord& l : lines) {
        EXPECT_EQ(l.colour0.red, 0x2A) << "the byte overwrites red";
        EXPECT_EQ(l.colour0.green, 0x00);
        EXPECT_EQ(l.colour0.blue, 0xF8);
    }
    SetQuadColour15(lines, 0x03E0);
    EXPECT_EQ(lines[3].colour0.red, 0x00);
    EXPECT_EQ(lines[3].colour0.green, 0xF8);
    SetQuadColour32(lines, 0x44332211);
    for (const LineRecord& l : lines) {
        for (const LineColour& c : {l.colour0, l.colour1}) {
            EXPECT_EQ(c.red, 0x11);
            EXPECT_EQ(c.green, 0x22);
            EXPECT_EQ(c.blue, 0x33);
            EXPECT_EQ(c.spare, 0x44);
        }
    }
}

TEST(QuadLines, SetDrawClipRectSetsTheDrawSurfacesClip) {
    RasterWorld world;
    CRawSurface& s = world.MakeSurface({32, 24});
    Frame frame(s);
    SetDrawClipRect(RectRecord{10, 8, 4, 2, 0});
    EXPECT_EQ(s.clip, CRect(10, 8, 4, 2));
    // Cut to the surface like any clip rectangle.
    SetDrawClipRect(RectRecord{100, 100, 20, 20, 0});
    EXPECT_EQ(s.clip, CRect(12, 4, 20, 20));
}

// ---- line fillers -----------------------------------------------------------------------------

constexpr std::uint8_t kOld = 0x05;
constexpr std::uint16_t kColour = 0x5294; // red 20, green 20, blue 20

// Texel (u, v) of the 256 x 256 texture surface.
std::uint8_t Texel(int u, int v) {
    return static_cast<std::uint8_t>(u + 16 * v + 1);
}

// An 8-bit surface of 32 x 8 with the test tables, and three lines to fill from line 2: one
// inside, one starting left of the row and one ending past it.
class FillLinesTest : public ::testing::Test {
protected:
    FillLinesTest() : world(kDesktop8), surface(world.MakeSurface({32, 8})) {
        UseTestTables(surface);
        FillSurface(surface, kOld);
    }
    template <class Renderer> Renderer& Get(std::size_t entry) {
        auto* r = dynamic_cast<Renderer*>(g_RendererTable[entry]);
        EXPECT_NE(r, nullptr);
        return *r;
    }
    void Fill(CSoftFlatPoly& renderer, const EdgeRecord* edges = nullptr,
              const TexCoordRecord* tex = nullptr) {
        renderer.own.vertices[0].red = renderer.own.vertices[0].green =
            renderer.own.vertices[0].blue = 20 << 3;
        Frame frame(surface);
        renderer.FillLines(2, 2, leftXs, rightXs, edges, tex);
    }
    // Lines 2 to 4 of the surface.
    std::vector<std::vector<std::uint32_t>> Lines() {
        return {Line(surface, 0, 2, 32), Line(surface, 0, 3, 32), Line(surface, 0, 4, 32)};
    }
    // The lines with pixels from..to (both in) of each line set by value(x).
    template <class Value>
    std::vector<std::vector<std::uint32_t>> Expect(std::initializer_list<std::pair<int, int>> spans,
                                                   Value value) {
        std::vector<std::vector<std::uint32_t>> lines;
        int i = 0;
        for (auto [from, to] : spans) {
            std::vector<std::uint32_t> line(32, kOld);
            for (int x = from; x <= to; ++x)
                line[x] = value(i, x);
            lines.push_back(line);
            ++i;
        }
        return lines;
    }

    const std::int16_t leftXs[3] = {2, -3, 29};
    const std::int16_t rightXs[3] = {6, 2, 35};
    RasterWorld world;
    CRawSurface& surface;
};

TEST_F(FillLinesTest, FlatLinesFillEachLineInsideItsRow) {
    Fill(Get<CSoftFlatPoly>(Renderer::kSoftFlatPoly));
    EXPECT_EQ(Lines(), Expect({{2, 6}, {0, 2}, {29, 31}}, [](int, int) { return Inv(kColour); }));
    FillSurface(surface, kOld);
    // Semi-transparent: the colour first in the average table, the right-most pixel left.
    Fill(Get<CSoftFlatPoly>(Renderer::kSoftFlatPolyTrans));
    EXPECT_EQ(Lines(),
              Expect({{2, 5}, {0, 1}, {29, 31}}, [](int, int) { return Avg(Inv(kColour), kOld); }));
}

TEST_F(FillLinesTest, ShadedLinesTakeTheirColourAtTheRowsEdge) {
    // Red from 0 to 248 over each line; the line from -3 to 2 is cut at 0, where red is
    // 248 x 3 / 5 = 148.8: 0x9400 after the integer division of the 8.8 values.
    EdgeRecord edges[6];
    for (int i = 0; i < 3; ++i) {
        edges[2 * i] = EdgeRecord{leftXs[i] * 65536, 0, 0, 0};
        edges[2 * i + 1] = EdgeRecord{rightXs[i] * 65536, 0, 0xF800, 0};
    }
    Fill(Get<CSoftFlatPoly>(Renderer::kSoftGouraudPolyTrans), edges);
    const auto lines = Lines();
    EXPECT_EQ(lines[1][0], Avg(kOld, Inv((0x94 >> 3) << 10)));
    EXPECT_EQ(lines[1][2], kOld) << "the right-most pixel is left";
    EXPECT_EQ(lines[0][2], Avg(kOld, Inv(0)));
    EXPECT_EQ(lines[0][6], kOld);
    // Cut at 32, one past the row: red 0x7C00 there, stepped by 0x7C00 / 3 from x 29.
    EXPECT_EQ(lines[2][31], Avg(kOld, Inv((0x52 >> 3) << 10)));
}

TEST_F(FillLinesTest, TexturedLinesBlendTheirTexels) {
    CRawSurface& page = world.MakeSurface({256, 256});
    Paint(page, CRect(256, 256, 0, 0), [](int x, int y, std::uint8_t* p) { *p = Texel(x, y); });
    // u runs from 0 by one texel a pixel along each line, v is the line's number.
    TexCoordRecord tex[6];
    for (int i = 0; i < 3; ++i) {
        tex[2 * i] = TexCoordRecord{0, static_cast<std::uint8_t>(i), 0, 0};
        tex[2 * i + 1] = TexCoordRecord{static_cast<std::uint8_t>(rightXs[i] - leftXs[i]),
                                        static_cast<std::uint8_t>(i), 0, 0};
    }
    EdgeRecord edges[6];
    for (int i = 0; i < 3; ++i) {
        edges[2 * i] = EdgeRecord{leftXs[i] * 65536, 20 << 8, 20 << 8, 20 << 8};
        edges[2 * i + 1] = EdgeRecord{rightXs[i] * 65536, 20 << 8, 20 << 8, 20 << 8};
    }
    auto& textured = Get<CSoftFlatPoly>(Renderer::kSoftTexturedPolyTrans);
    textured.own.textureHandle = page.Handle();
    Fill(textured, nullptr, tex);
    const auto texel = [this](int i, int x) { return Texel(x - leftXs[i], i); };
    EXPECT_EQ(Lines(), Expect({{2, 5}, {0, 1}, {29, 31}},
                              [&](int i, int x) { return Avg(kOld, texel(i, x)); }));
    // Shaded textured: each texel first lit by the shade's palette index.
    FillSurface(surface, kOld);
    auto& lit = Get<CSoftFlatPoly>(Renderer::kSoftGouraudTexturedPolyTrans);
    lit.own.textureHandle = page.Handle();
    Fill(lit, edges, tex);
    constexpr std::uint32_t kShade = (2 << 10) | (2 << 5) | 2;
    EXPECT_EQ(Lines(), Expect({{2, 5}, {0, 1}, {29, 31}}, [&](int i, int x) {
                  return Avg(kOld, Mod(Inv(kShade), texel(i, x)));
              }));
}

TEST(FillLines, SixteenBitSurfacesAreLeftAlone) {
    RasterWorld deep(kDesktop16);
    CRawSurface& s = deep.MakeSurface({16, 4});
    FillSurface(s, 0x0842);
    const std::int16_t left[] = {0}, right[] = {8};
    {
        Frame frame(s);
        dynamic_cast<CSoftFlatPoly*>(g_RendererTable[Renderer::kSoftFlatPoly])
            ->FillLines(1, 0, left, right, nullptr, nullptr);
    }
    EXPECT_EQ(Line(s, 0, 1, 9), std::vector<std::uint32_t>(9, 0x0842));
}

} // namespace
} // namespace graphics_test
