// Flat and shaded lines: the outcode clip, the span nodes of a line (x and colour at both ends
// of every scan line), and lines drawn through the bound interfaces into both pixel modes.
#include <gtest/gtest.h>

#include "graphics/quad_lines.h"
#include "graphics/soft_lines.h"
#include "support/raster_world.h"

namespace graphics_test {
namespace {

// A linked chain of n nodes for the node fillers.
struct Chain {
    // The nodes sit in one vector sized once, so the pointers between them hold as long as the
    // chain is neither copied nor resized. The loop stops one short because the last node has no
    // successor to link.
    explicit Chain(int n) : nodes(static_cast<std::size_t>(n)) {
        for (int i = 0; i + 1 < n; ++i)
            nodes[i].next = &nodes[i + 1];
    }
    std::vector<SpanNode> nodes;
};

// A node's whole-pixel ends, and the red of each end (8.8).
struct Ends {
    int left, right;
    int leftRed = 0, rightRed = 0;
    friend bool operator==(const Ends&, const Ends&) = default;
};
void PrintTo(const Ends& e, std::ostream* out) {
    *out << "{" << e.left << ", " << e.right << ", red " << e.leftRed << ", " << e.rightRed << "}";
}

// Turns the 16.16 x values into whole pixels and fails on any fraction left in the low half. For a
// flat line both reds are put to 0, matching the defaults of Ends, so flat cases can list x alone.
std::vector<Ends> EndsOf(const Chain& chain, bool shaded) {
    std::vector<Ends> ends;
    for (const SpanNode& n : chain.nodes) {
        EXPECT_EQ(n.left.x & 0xFFFF, 0) << "whole pixels only";
        EXPECT_EQ(n.right.x & 0xFFFF, 0) << "whole pixels only";
        ends.push_back(
            {n.left.x >> 16, n.right.x >> 16, shaded ? n.left.red : 0, shaded ? n.right.red : 0});
    }
    return ends;
}

// A line takes one node for each scan line it touches, from the upper point down. From 0, 0 to 4,
// 2 x moves 2 a line, so the rows cover 0 to 2 and 2 to 4, and the last row holds just the end
// point 4. A horizontal line is one node with its ends sorted by x.
TEST(LineNodes, EachScanLineCoversThePixelsOnTheWayToTheNext) {
    struct Case {
        CPoint a, b;
        int top;
        std::vector<Ends> nodes;
    } cases[] = {
        {{10, 5}, {13, 5}, 5, {{10, 13}}},
        {{13, 5}, {10, 5}, 5, {{10, 13}}},
        {{0, 0}, {4, 2}, 0, {{0, 2}, {2, 4}, {4, 4}}},
        {{4, 2}, {0, 0}, 0, {{0, 2}, {2, 4}, {4, 4}}},
        {{4, 0}, {0, 2}, 0, {{2, 4}, {0, 2}, {0, 0}}},
        // The step 10 / 3 is truncated: the next-to-last line stops at 9, the last is the end.
        {{0, 0}, {10, 3}, 0, {{0, 3}, {3, 6}, {6, 9}, {10, 10}}},
        {{7, 3}, {7, 5}, 3, {{7, 7}, {7, 7}, {7, 7}}},
    };
    for (const Case& c : cases) {
        // The filler gets a bare node pointer and no count, so the chain must hold a node for
        // every row between the two points. The length of the expected list supplies that number.
        Chain chain(static_cast<int>(c.nodes.size()));
        EXPECT_EQ(SetLineNodes(chain.nodes.data(), c.a, c.b, 0x1234, 0), c.top);
        EXPECT_EQ(EndsOf(chain, false), c.nodes) << c.a.x << ", " << c.a.y;
        EXPECT_EQ(chain.nodes[0].colour, 0x1234);
    }
}

// Left and right follow x, not the line's direction, so the colours must swap with them. From 8, 0
// to 0, 2 red climbs 0x200 / 2 = 0x100 a row while x falls by 4: the first row goes from x 8 with
// red 0 to x 4 with 0x100, stored as left 0x100, right 0.
TEST(LineNodes, ShadedEndsCarryTheLinesColourAtTheirX) {
    const LineColour red0{0, 0, 0, 0}, red2{2, 0, 0, 0}, red255{255, 0, 0, 0};
    struct Case {
        CPoint a, b;
        LineColour ca, cb;
        std::vector<Ends> nodes;
    } cases[] = {
        {{8, 0},
         {0, 2},
         red0,
         red2,
         {{4, 8, 0x100, 0}, {0, 4, 0x200, 0x100}, {0, 0, 0x200, 0x200}}},
        // Points given bottom first keep their colours.
        {{0, 2},
         {8, 0},
         red2,
         red0,
         {{4, 8, 0x100, 0}, {0, 4, 0x200, 0x100}, {0, 0, 0x200, 0x200}}},
        {{10, 5}, {13, 5}, red255, red0, {{10, 13, 0xFF00, 0}}},
        {{13, 5}, {10, 5}, red255, red0, {{10, 13, 0, 0xFF00}}},
        // 255 over three lines steps 0x5500 a line.
        {{0, 0},
         {0, 3},
         red0,
         red255,
         {{0, 0, 0, 0x5500},
          {0, 0, 0x5500, 0xAA00},
          {0, 0, 0xAA00, 0xFF00},
          {0, 0, 0xFF00, 0xFF00}}},
    };
    for (const Case& c : cases) {
        Chain chain(static_cast<int>(c.nodes.size()));
        SetGouraudLineNodes(chain.nodes.data(), c.a, c.b, c.ca, c.cb);
        EXPECT_EQ(EndsOf(chain, true), c.nodes) << c.a.x << ", " << c.a.y;
    }
}

TEST(LineClip, PointsAreMovedOntoTheRectangle) {
    // CRect takes width and height before x and y, so the last pixels inside are x 31 and y 23.
    const CRect clip(32, 24, 0, 0);
    struct Case {
        const char* what;
        CRect clip;
        CPoint a, b;
        std::int32_t result;
        CPoint clippedA, clippedB;
    } cases[] = {
        {"inside", clip, {1, 2}, {30, 20}, 0, {1, 2}, {30, 20}},
        {"cut at x 0, y kept", clip, {-5, 10}, {5, 10}, 0, {0, 10}, {5, 10}},
        {"cut at both ends", clip, {-10, -10}, {40, 40}, 0, {0, 0}, {23, 23}},
        {"last column and row inside", clip, {31, 0}, {31, 23}, 0, {31, 0}, {31, 23}},
        // The differences span the whole 16-bit range: products need more than 32 bits.
        {"far apart", clip, {-32768, -32768}, {32767, 32767}, 0, {0, 0}, {23, 23}},
        {"both left", clip, {-5, 0}, {-1, 20}, 1, {-5, 0}, {-1, 20}},
        {"passing the corner", clip, {-10, 5}, {5, -10}, 1, {}, {}},
        {"no width", CRect(0, 24, 0, 0), {1, 1}, {2, 2}, 1, {1, 1}, {2, 2}},
        {"no height", CRect(32, 0, 0, 0), {1, 1}, {2, 2}, 1, {1, 1}, {2, 2}},
    };
    for (const Case& c : cases) {
        // The clip moves the points in place, so it is given copies and the case keeps its input.
        CPoint a = c.a, b = c.b;
        const std::int32_t result = ClipLineOutcodes(c.clip, a, b);
        EXPECT_EQ(result != 0, c.result != 0) << c.what;
        // Points are compared just for lines that survive, so the clipped points listed for
        // rejected cases check nothing. The corner case starts left of the rectangle and ends
        // above it, so its ends share no outside side, yet at x 0 it is at y -5, still above.
        if (result == 0 && c.result == 0) {
            EXPECT_EQ(a, c.clippedA) << c.what;
            EXPECT_EQ(b, c.clippedB) << c.what;
        }
    }
}

// ---- drawn ----------------------------------------------------------------------------------

LineRecord Line(int x0, int y0, int x1, int y1, LineColour c0 = {255, 255, 255, 0},
                LineColour c1 = {}) {
    LineRecord r;
    r.x0 = static_cast<std::int16_t>(x0);
    r.y0 = static_cast<std::int16_t>(y0);
    r.x1 = static_cast<std::int16_t>(x1);
    r.y1 = static_cast<std::int16_t>(y1);
    // The default first colour is white: each 255 cut to five bits is 31, which gives the 0x7FFF
    // the flat tests expect.
    r.colour0 = c0;
    r.colour1 = c1;
    return r;
}

// Each helper opens a Frame for a single line and closes it on return, so the tests read pixels
// and the marked area after the frame has ended.
class LineDrawTest : public RasterModeTest {
protected:
    void DrawFlat(const LineRecord& line) {
        Frame frame(surface);
        g_pFlatLine->Draw(line);
    }
    void DrawShaded(const LineRecord& line) {
        Frame frame(surface);
        g_pGouraudLine->Draw(line);
    }
    // Red alone, 5 bits, as drawn.
    std::uint32_t Red(std::uint32_t red5) const { return Opaque(red5 << 10); }
};

// The reported area is that of the bounding box, not of the pixels set: 0, 0 to 4, 2 sets 7 pixels
// but marks 5 x 3 = 15.
TEST_P(LineDrawTest, FlatLinesDrawTheirNodesAndReportTheirBox) {
    struct Case {
        LineRecord line;
        std::vector<std::string> shape; // x 0 to 5, y 0 to 2
        std::uint32_t area;
    } cases[] = {
        {Line(0, 0, 4, 2), {"###...", "..###.", "....#."}, 15},
        {Line(4, 0, 0, 2), {"..###.", "###...", "#....."}, 15},
        {Line(4, 2, 0, 0), {"###...", "..###.", "....#."}, 15},
        {Line(2, 1, 2, 1), {"......", "..#...", "......"}, 1},
    };
    for (const Case& c : cases) {
        FillSurface(surface, Back());
        // One surface serves all the cases, so a line's own share is the increase over this
        // reading.
        const std::uint32_t before = surface.dirty.MarkedArea();
        DrawFlat(c.line);
        EXPECT_EQ(ShapeOf(CRect(6, 3, 0, 0)), c.shape) << c.line.x0 << ", " << c.line.y0;
        EXPECT_EQ(surface.dirty.MarkedArea() - before, c.area);
    }
    EXPECT_EQ(PixelAt(surface, 2, 1), Opaque(0x7FFF));
}

TEST_P(LineDrawTest, ClippedLinesKeepTheirCourse) {
    DrawFlat(Line(-5, 10, 5, 10));
    EXPECT_EQ(ShapeOf(CRect(8, 1, 0, 10)), (std::vector<std::string>{"######.."}));
    // Drawn with the origin moved, the line moves with it.
    FillSurface(surface, Back());
    {
        Frame frame(surface);
        surface.SetDrawOffset(CPoint(3, 2));
        // The offset has to be added before the clip: x -5 to 5 becomes -2 to 8, cut to 0 to 8,
        // which is nine pixels. Clipping first would leave 0 to 5, moved to 3 to 8, and lose the
        // first three.
        g_pFlatLine->Draw(Line(-5, 8, 5, 8));
        surface.SetDrawOffset(CPoint(0, 0));
    }
    EXPECT_EQ(ShapeOf(CRect(10, 1, 0, 10)), (std::vector<std::string>{"#########."}));
}

TEST_P(LineDrawTest, NothingIsDrawnOrReportedOutsideOrWithoutAClipRectangle) {
    const std::uint32_t before = surface.dirty.MarkedArea();
    DrawFlat(Line(-10, 3, -2, 8));
    // Width and height come first here, so this is an empty rectangle at 4, 4, a point the
    // diagonal lines below pass through.
    surface.SetClipRect({0, 0, 4, 4, 0});
    DrawFlat(Line(0, 0, 10, 10));
    DrawShaded(Line(0, 0, 10, 10));
    EXPECT_EQ(surface.dirty.MarkedArea(), before);
    EXPECT_EQ(ShapeOf(CRect(12, 12, 0, 0)), std::vector<std::string>(12, "............"));
}

TEST_P(LineDrawTest, ShadedLinesTakeTheirColourAtTheCut) {
    const LineColour red200{200, 0, 0, 0};
    // Cut at x 0: red 100 there; cut at x 31: 200 x 19 / 100 = 38 there.
    DrawShaded(Line(-50, 10, 50, 10, red200, {}));
    // Comparing at five bits leaves some room for truncated steps: any red from 96 to 103 gives 12
    // here, and any from 32 to 39 gives 4 at the other end.
    EXPECT_EQ(PixelAt(surface, 0, 10), Red(100 >> 3));
    EXPECT_EQ(PixelAt(surface, 31, 10), Red(38 >> 3));
    // Drawn right to left, each point keeps its own colour.
    DrawShaded(Line(20, 4, 10, 4, red200, {}));
    EXPECT_EQ(PixelAt(surface, 20, 4), Red(200 >> 3));
    EXPECT_EQ(PixelAt(surface, 10, 4), Red(0));
    // A vertical line cut at y 0 takes its colour along y: 100 at the cut.
    DrawShaded(Line(5, -10, 5, 10, red200, {}));
    EXPECT_EQ(PixelAt(surface, 5, 0), Red(100 >> 3));
    EXPECT_EQ(PixelAt(surface, 5, 10), Red(0));
}

TEST_P(LineDrawTest, CoincidentPointsDrawOnePixelFlatAndNothingShaded) {
    const std::uint32_t before = surface.dirty.MarkedArea();
    // The shaded line goes first, because the flat one sets the very pixel that must still be
    // background here.
    DrawShaded(Line(7, 7, 7, 7));
    EXPECT_EQ(PixelAt(surface, 7, 7), Back());
    EXPECT_EQ(surface.dirty.MarkedArea(), before);
    DrawFlat(Line(7, 7, 7, 7));
    EXPECT_EQ(PixelAt(surface, 7, 7), Opaque(0x7FFF));
}

TEST_P(LineDrawTest, QuadOutlineDrawsTheRectanglesFourEdges) {
    LineRecord lines[kQuadLines];
    // The record reads width 6, height 4, at 1, 1, so the far edges lie at x 6 and y 4: start plus
    // size minus one.
    RectToQuad(lines, RectRecord{6, 4, 1, 1, 0});
    SetQuadColour15(lines, 0x7C00);
    {
        Frame frame(surface);
        DrawQuadOutline(lines);
    }
    EXPECT_EQ(ShapeOf(CRect(8, 6, 0, 0)), (std::vector<std::string>{
                                              "........",
                                              ".######.",
                                              ".#....#.",
                                              ".#....#.",
                                              ".######.",
                                              "........",
                                          }));
    EXPECT_EQ(PixelAt(surface, 6, 4), Opaque(0x7C00));
}

INSTANTIATE_TEST_SUITE_P(Modes, LineDrawTest, ::testing::ValuesIn(kModes), ModeName);

} // namespace
} // namespace graphics_test
