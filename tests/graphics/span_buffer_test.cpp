// The span buffer on a 320 x 240 surface of either pixel mode: spans drawn at once while it is
// off, the coverage that hides later spans while it is on, deferred spans and their snapshots,
// the fill of uncovered pixels, a pool or snapshot store running out in the middle of a frame,
// origins, and the blocks following the surfaces they serve.
#include <gtest/gtest.h>

#include <random>

#include "support/raster_world.h"

namespace graphics_test {
namespace {

constexpr std::uint16_t kRed = 0x7C00;
constexpr std::uint16_t kGreen = 0x03E0;
constexpr std::uint16_t kBlue = 0x001F;

class SpanBufferTest : public RasterModeTest {
protected:
    SpanBufferTest() : RasterModeTest({320, 240}) {}

    // One span from xl to xr of a frame line, taken from the open frame's pool.
    static void Span(std::int32_t line, std::int32_t xl, std::int32_t xr, std::uint16_t colour,
                     std::uint32_t kind = 0) {
        CSpanBuffer* buffer = CSpanBuffer::Open();
        ASSERT_NE(buffer, nullptr);
        SpanNode *first, *marked, *last;
        ASSERT_TRUE(buffer->TakeChain(first, marked, last, 1, 0));
        first->left.x = xl * 65536;
        first->right.x = xr * 65536;
        first->colour = colour;
        RasterWalkEdges(*buffer, line, first, kind);
    }
    // The pixels of a line from x on, as expected: runs of a value.
    static std::vector<std::uint32_t>
    Runs(std::initializer_list<std::pair<int, std::uint32_t>> runs) {
        std::vector<std::uint32_t> values;
        for (const auto& [count, value] : runs)
            values.insert(values.end(), static_cast<std::size_t>(count), value);
        return values;
    }
};

TEST_P(SpanBufferTest, WhileOffEverySpanIsDrawnInTurn) {
    {
        Frame frame(surface);
        Span(5, 10, 19, kRed);
        Span(5, 15, 30, kGreen);
    }
    EXPECT_EQ(Line(surface, 9, 5, 23),
              Runs({{1, Back()}, {5, Opaque(kRed)}, {16, Opaque(kGreen)}, {1, Back()}}));
}

TEST_P(SpanBufferTest, AFullLineHidesEveryLaterSpanAndIsLeftOutOfTheFill) {
    {
        Frame frame(surface, true);
        Span(7, 0, 319, kRed);
        CSpanBuffer* buffer = CSpanBuffer::Open();
        EXPECT_EQ(buffer->CoverageRow(7)[0], 0xFFC00000u);
        const std::uint32_t free = g_NodePool.FreeCount();
        Span(7, 100, 120, kGreen);
        Span(7, 0, 50, kBlue, kSpanSemiTransparent);
        EXPECT_EQ(g_NodePool.FreeCount(), free) << "both nodes are back in the pool";
        Span(8, 0, 99, kGreen);
        RasterFlushLines(320, 240);
        EXPECT_EQ(buffer->CoverageRow(9)[kCoverageHeaderWords], 0u) << "the fill covers nothing";
    }
    EXPECT_EQ(Line(surface, 98, 7, 4), Runs({{4, Opaque(kRed)}}));
    EXPECT_EQ(Line(surface, 98, 8, 4), Runs({{2, Opaque(kGreen)}, {2, Opaque(0)}}));
    EXPECT_EQ(Line(surface, 0, 239, 2), Runs({{2, Opaque(0)}}));
    EXPECT_EQ(PixelAt(surface, 319, 200), Opaque(0));
}

TEST_P(SpanBufferTest, ABoxIsCoveredOnlyWhenEveryPixelInItIsCovered) {
    struct Case {
        const char* what;
        std::int32_t top, bottom, left, right;
        bool covered;
    };
    // Lines 10 to 12 are covered from x 40 to 100 (over three coverage words), line 15 all but
    // 61 to 69, line 20 whole, lines 30 to 39 from x 64 to 127 but line 36 only to 100.
    const Case cases[] = {
        {"inside the covered block", 10, 12, 40, 100, true},
        {"one line of it", 11, 11, 63, 64, true},
        {"one pixel left of it", 10, 12, 39, 100, false},
        {"one pixel right of it", 10, 12, 40, 101, false},
        {"one line below it", 10, 13, 40, 100, false},
        {"over the hole in a middle word", 15, 15, 0, 319, false},
        {"left of the hole", 15, 15, 0, 60, true},
        {"right of the hole", 15, 15, 70, 319, true},
        {"a full line, cut to the frame", 20, 20, -50, 400, true},
        {"a full line and the lines above", 19, 20, 0, 319, false},
        {"lines below the frame", 300, 310, 0, 10, true},
        {"left of the frame", 10, 12, -20, -1, true},
        {"an empty box", 12, 10, 40, 100, true},
        {"ten lines inside one word", 30, 39, 64, 95, true},
        {"ten lines over two words", 30, 39, 70, 100, true},
        {"ten lines in one word, one line short", 30, 39, 101, 120, false},
        {"ten lines over two words, one line short", 30, 39, 70, 110, false},
        {"eleven lines in one word, the last open", 30, 40, 64, 95, false},
    };
    Frame frame(surface, true);
    for (std::int32_t line = 10; line <= 12; ++line)
        Span(line, 40, 100, kRed);
    Span(15, 0, 60, kRed);
    Span(15, 70, 319, kRed);
    Span(20, 0, 319, kRed);
    for (std::int32_t line = 30; line <= 39; ++line)
        Span(line, 64, line == 36 ? 100 : 127, kRed);
    const CSpanBuffer* buffer = CSpanBuffer::Open();
    ASSERT_NE(buffer, nullptr);
    for (const Case& c : cases) {
        EXPECT_EQ(buffer->CoversBox(c.top, c.bottom, c.left, c.right), c.covered) << c.what;
    }
}

TEST_P(SpanBufferTest, APartlyCoveredSpanDrawsOnlyItsUncoveredRuns) {
    {
        Frame frame(surface, true);
        Span(3, 10, 19, kRed);
        Span(3, 5, 30, kGreen);
        Span(3, 12, 18, kBlue); // all covered
        // Across a mask word's end.
        Span(4, 30, 40, kRed);
        Span(4, 0, 63, kGreen);
    }
    EXPECT_EQ(Line(surface, 4, 3, 28), Runs({{1, Back()},
                                             {5, Opaque(kGreen)},
                                             {10, Opaque(kRed)},
                                             {11, Opaque(kGreen)},
                                             {1, Back()}}));
    EXPECT_EQ(Line(surface, 0, 4, 65),
              Runs({{30, Opaque(kGreen)}, {11, Opaque(kRed)}, {23, Opaque(kGreen)}, {1, Back()}}));
}

// Line 2: a semi-transparent span, then an opaque one over part of it: the semi-transparent
// one was inserted over uncovered pixels, so at the end of the frame it is blended over the
// opaque one too. Line 3: the other way round: it shows only where nothing covered, and each
// of its two runs leaves its last pixel.
TEST_P(SpanBufferTest, DeferredSpansAreBlendedAtTheEndWhereTheirSnapshotWasClear) {
    const std::uint32_t overRed = Blended(kBlue, Opaque(kRed));
    {
        Frame frame(surface, true);
        Span(2, 0, 20, kBlue, kSpanSemiTransparent);
        Span(2, 5, 10, kRed);
        Span(3, 5, 10, kRed);
        Span(3, 0, 20, kBlue, kSpanSemiTransparent);
        EXPECT_EQ(PixelAt(surface, 0, 2), Back()) << "not drawn before the frame ends";
    }
    EXPECT_EQ(Line(surface, 0, 2, 21),
              Runs({{5, Blended(kBlue)}, {6, overRed}, {9, Blended(kBlue)}, {1, Back()}}));
    EXPECT_EQ(Line(surface, 0, 3, 21), Runs({{4, Blended(kBlue)},
                                             {1, Back()},
                                             {6, Opaque(kRed)},
                                             {9, Blended(kBlue)},
                                             {1, Back()}}));
}

// A pool of 300 nodes, 150 of them holding deferred spans, and a polygon of 200 lines: the
// deferred spans are drawn at once, under the polygon, which is then drawn.
TEST_P(SpanBufferTest, APoolRunningShortDrawsTheDeferredSpansEarly) {
    surface.spanCapacity = 300;
    {
        Frame frame(surface, true);
        for (int line = 0; line < 150; ++line)
            Span(line, 0, 49, kBlue, kSpanSemiTransparent);
        EXPECT_EQ(g_NodePool.FreeCount(), 150u);
        RasterPolygon p = Polygon({{20, 0, 255}, {29, 0}, {20, 199}, {29, 199}});
        g_pPolyF->Draw(&p);
    }
    EXPECT_EQ(PixelAt(surface, 25, 10), Opaque(kRed));
    EXPECT_EQ(PixelAt(surface, 5, 10), Blended(kBlue));
    EXPECT_EQ(PixelAt(surface, 25, 180), Opaque(kRed));
    EXPECT_EQ(PixelAt(surface, 5, 180), Back());
}

// More deferred spans than the snapshot store has room for (34000 words against 32768), wide
// ones and ones of two coverage words, inserted one by one and as a polygon's chain: the spans
// held so far are drawn when it is full, and every span is blended once all the same.
TEST_P(SpanBufferTest, AFullSnapshotStoreDrawsTheDeferredSpansEarly) {
    struct Case {
        int spans, left, right;
        bool chain;
    };
    constexpr int kLines = 200;
    for (const Case& c : {Case{3400, 0, 318, false}, Case{3400, 0, 318, true},
                          Case{17000, 40, 70, false}, Case{17000, 40, 70, true}}) {
        FillSurface(surface, Back());
        // Nodes enough that the store runs out before the pool.
        surface.spanCapacity = c.spans + 1000;
        {
            Frame frame(surface, true);
            for (int i = 0; i < c.spans; ++i) {
                if (!c.chain) {
                    Span(i % kLines, c.left, c.right, kBlue, kSpanSemiTransparent);
                    continue;
                }
                CSpanBuffer* buffer = CSpanBuffer::Open();
                SpanNode *first, *marked, *last;
                ASSERT_TRUE(buffer->TakeChain(first, marked, last, 1, 0));
                *first = SpanNode{};
                first->left.x = c.left * 65536;
                first->right.x = c.right * 65536;
                first->colour = kBlue;
                buffer->InsertChain(i % kLines, first, kSpanSemiTransparent);
            }
        }
        for (int line : {0, 1, 199}) {
            const int times = c.spans / kLines + (line < c.spans % kLines ? 1 : 0);
            std::uint32_t want = Back();
            for (int i = 0; i < times; ++i)
                want = Blended(kBlue, want);
            EXPECT_EQ(Line(surface, c.right - 2, line, 4), Runs({{2, want}, {2, Back()}}))
                << c.spans << " spans " << (c.chain ? "as chains" : "one by one") << ", line "
                << line;
        }
        EXPECT_EQ(PixelAt(surface, c.left, 200), Back());
    }
}

TEST_P(SpanBufferTest, SpansAreCutToTheSurface) {
    {
        Frame frame(surface, true);
        Span(10, -20, 400, kRed);
        Span(-1, 0, 319, kRed);
        Span(240, 0, 319, kRed);
    }
    EXPECT_EQ(Line(surface, 0, 10, 2), Runs({{2, Opaque(kRed)}}));
    EXPECT_EQ(PixelAt(surface, 319, 10), Opaque(kRed));
    EXPECT_EQ(PixelAt(surface, 0, 11), Back()) << "nothing ran on into the next row";
    EXPECT_EQ(PixelAt(surface, 0, 239), Back());
}

TEST_P(SpanBufferTest, OriginsNestAndThePopWithoutAPushEndsTheFrame) {
    Frame frame(surface);
    CSpanBuffer* buffer = CSpanBuffer::Open();
    ASSERT_NE(buffer, nullptr);
    buffer->PushOrigin(CPoint(10, 20));
    EXPECT_EQ(RasterOrigin.x, 10 << 16);
    EXPECT_EQ(RasterOrigin.line, 20);
    // Deeper than the stack holds: the pops still match the pushes.
    for (int i = 1; i <= 5; ++i)
        buffer->PushOrigin(CPoint(static_cast<std::int16_t>(i), static_cast<std::int16_t>(i)));
    for (int i = 0; i < 5; ++i)
        buffer->PopOrigin();
    EXPECT_EQ(RasterOrigin.x, 10 << 16);
    EXPECT_EQ(RasterOrigin.line, 20);
    buffer->PopOrigin();
    EXPECT_EQ(RasterOrigin.line, 0);
    EXPECT_TRUE(buffer->InFrame());
    Span(0, 0, 3, kRed);
    buffer->PopOrigin();
    EXPECT_FALSE(buffer->InFrame());
    EXPECT_EQ(CSpanBuffer::Open(), nullptr);
    EXPECT_EQ(PixelAt(surface, 3, 0), Opaque(kRed));
}

TEST_P(SpanBufferTest, TheBlocksFollowTheSurfacesServed) {
    CRawSurface& narrow = world.MakeSurface({256, 16});
    {
        Frame frame(narrow);
        const std::uint32_t* row0 = CSpanBuffer::Open()->CoverageRow(0);
        EXPECT_EQ(CSpanBuffer::Open()->CoverageRow(1) - row0, 8 + kCoverageHeaderWords);
    }
    { Frame frame(surface); }
    {
        // Begun after a wider surface, it lays its lines out with the wider one's words.
        Frame frame(narrow);
        const std::uint32_t* row0 = CSpanBuffer::Open()->CoverageRow(0);
        EXPECT_EQ(CSpanBuffer::Open()->CoverageRow(1) - row0, 10 + kCoverageHeaderWords);
    }
    narrow.Resize({256, 64});
    if (Is8Bit()) UseTestTables(narrow);
    {
        Frame frame(narrow, true);
        Span(63, 0, 255, kRed);
        Span(63, 0, 255, kGreen);
    }
    EXPECT_EQ(PixelAt(narrow, 255, 63), Opaque(kRed));
}

TEST_P(SpanBufferTest, ASurfaceWithoutParentDropsItsDeferredSpans) {
    CRawSurface& page = *CRawSurface::FromHandle(world.Device().CreateSurface({64, 8}, nullptr));
    if (Is8Bit()) UseTestTables(page);
    FillSurface(page, Back());
    {
        Frame frame(page, true);
        Span(1, 0, 9, kBlue, kSpanSemiTransparent);
        Span(2, 0, 9, kRed);
    }
    EXPECT_EQ(PixelAt(page, 0, 1), Back());
    EXPECT_EQ(PixelAt(page, 0, 2), Opaque(kRed));
    world.Device().DeleteSurface(page.Handle());
}

TEST_P(SpanBufferTest, AFrameBegunWhileAnotherIsOpenEndsTheOther) {
    CRawSurface& other = world.MakeSurface({64, 8});
    Frame first(surface, true);
    Span(0, 0, 9, kBlue, kSpanSemiTransparent);
    {
        Frame second(other);
        EXPECT_EQ(CSpanBuffer::Open(), other.SpanBuffer());
        EXPECT_EQ(PixelAt(surface, 0, 0), Blended(kBlue)) << "the first frame's end drew it";
    }
    EXPECT_EQ(CSpanBuffer::Open(), nullptr);
}

// Seeded random flat spans, short and reaching over many coverage words, on lines of more
// than 32 words (the summary keeps bits for the first 32 only), drawn as the polygons' spans
// are and through the former insertion: the pixels and every coverage word agree, and boxes
// are found covered exactly where every bit under them is set.
TEST_P(SpanBufferTest, WideSpansCoverAsTheFormerInsertionDoesOverSeededSpans) {
    constexpr std::int32_t kWidth = 1200, kLines = 6;
    CRawSurface& wide = world.MakeSurface({kWidth, kLines});
    if (Is8Bit()) UseTestTables(wide);
    struct Drawn {
        std::vector<std::uint32_t> coverage, pixels;
    } drawn[2];
    for (const bool former : {true, false}) {
        Drawn& out = drawn[former ? 0 : 1];
        FillSurface(wide, Back());
        RasterUseFormerSpans = former;
        {
            Frame frame(wide, true);
            CSpanBuffer* buffer = CSpanBuffer::Open();
            std::mt19937 random(1997);
            for (int i = 0; i < 300; ++i) {
                const auto line = static_cast<std::int32_t>(random() % kLines);
                const auto xl = static_cast<std::int32_t>(random() % kWidth);
                const auto length =
                    static_cast<std::int32_t>(random() % 4 ? random() % 90 : random() % kWidth);
                const std::int32_t xr = std::min(xl + length, kWidth - 1);
                const auto colour = static_cast<std::uint16_t>(random() & 0x7FFF);
                if (former) {
                    Span(line, xl, xr, colour);
                    continue;
                }
                SpanNode node{};
                node.left.x = xl * 65536;
                node.right.x = xr * 65536;
                node.colour = colour;
                COpaqueSpans(*buffer, 0, line).Draw(0, node);
            }
            const std::uint32_t words = (kWidth + 31) / 32 + kCoverageHeaderWords;
            for (std::int32_t y = 0; y < kLines; ++y) {
                const std::uint32_t* row = buffer->CoverageRow(y);
                out.coverage.insert(out.coverage.end(), row, row + words);
            }
            // Boxes over the coverage so drawn, against its bits one by one.
            for (int i = 0; i < 200; ++i) {
                const auto top = static_cast<std::int32_t>(random() % kLines);
                const auto bottom = top + static_cast<std::int32_t>(random() % 6);
                const auto left = static_cast<std::int32_t>(random() % kWidth);
                const auto right = left + static_cast<std::int32_t>(random() % 200);
                // The frame's lines run on to a whole number of 8-line cells.
                bool covered = true;
                for (std::int32_t y = top; y <= std::min(bottom, buffer->Lines() - 1); ++y) {
                    const std::uint32_t* mask = buffer->CoverageRow(y) + kCoverageHeaderWords;
                    for (std::int32_t x = left; x <= std::min(right, buffer->Width() - 1); ++x)
                        covered = covered && (mask[x / 32] & (0x80000000u >> (x % 32))) != 0;
                }
                ASSERT_EQ(buffer->CoversBox(top, bottom, left, right), covered)
                    << "lines " << top << " to " << bottom << ", x " << left << " to " << right;
            }
        }
        RasterUseFormerSpans = false;
        for (std::int32_t y = 0; y < kLines; ++y) {
            const std::vector<std::uint32_t> line = Line(wide, 0, y, kWidth);
            out.pixels.insert(out.pixels.end(), line.begin(), line.end());
        }
    }
    EXPECT_EQ(drawn[1].coverage, drawn[0].coverage);
    EXPECT_EQ(drawn[1].pixels, drawn[0].pixels);
}

INSTANTIATE_TEST_SUITE_P(BothModes, SpanBufferTest, ::testing::ValuesIn(kModes), ModeName);

} // namespace
} // namespace graphics_test
