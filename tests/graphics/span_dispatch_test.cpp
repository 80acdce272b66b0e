// Span dispatch: the bank in force at start-up, bank selection, the coverage-mask walk,
// deferred spans, spans with no pixels and the edge walk into the span buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "graphics/span_dispatch.h"
#include "support/raster_fixture.h"

namespace {

using namespace raster_test;

// Taken while the program starts, before any test selects a bank.
const SpanRoutineBank g_DispatchAtStart = RasterDispatch;

// Two banks count as the same only if the three tables hold the same function pointers, entry by
// entry.
bool SameBank(const SpanRoutineBank& a, const SpanRoutineBank& b) {
    return std::equal(std::begin(a.beginSpan), std::end(a.beginSpan), std::begin(b.beginSpan)) &&
           std::equal(std::begin(a.drawRun), std::end(a.drawRun), std::begin(b.drawRun)) &&
           std::equal(std::begin(a.skipRun), std::end(a.skipRun), std::begin(b.skipRun));
}

// Compares the copy taken at start-up, not RasterDispatch as it is now, so tests that ran earlier
// cannot change the result.
TEST(SpanDispatch, The8BitBankIsInForceFromStartUp) {
    EXPECT_TRUE(SameBank(g_DispatchAtStart, RasterBanks[kRasterBank8]));
}

// Mode 0 selects the 8-bit bank and mode 2 the pixel table; the other modes tried, even 3, 7 and
// -1, end up with the 555 bank.
TEST(SpanDispatch, SelectBankByMode) {
    DispatchGuard guard;
    struct Case {
        std::int32_t mode;
        RasterBank bank;
        std::uint32_t blendMask; // kept only by mode 2
    } cases[] = {
        {0, kRasterBank8, 0x1234},          {1, kRasterBank555, 0x1234},
        {2, kRasterBankPixelTable, 0xF7DF}, {7, kRasterBank555, 0x1234},
        {3, kRasterBank555, 0x1234},        {-1, kRasterBank555, 0x1234},
    };
    for (const Case& c : cases) {
        // Set afresh for each case: mode 7 comes right after mode 2 and would otherwise find
        // 0xF7DF still in place.
        BlendMask = 0x1234;
        RasterSelectBank(c.mode, 0xF7DF);
        EXPECT_TRUE(SameBank(RasterDispatch, RasterBanks[c.bank])) << "mode " << c.mode;
        EXPECT_EQ(BlendMask, c.blendMask) << "mode " << c.mode;
    }
}

// A bank whose routines only record how they were called.
struct Call {
    char what; // 'B'egin, 'D'raw, 'S'kip
    // The start x of a begin call, or the length in pixels of a draw or skip run.
    std::int32_t a;
    std::int32_t b;
    friend bool operator==(const Call&, const Call&) = default;
};
// The run routines receive nothing but a length, so the recorders have to share a global log.
std::vector<Call> g_Calls;
// What RecordBegin returns; false means the span is finished and no runs may follow.
bool g_BeginAnswer = true;

// The n received is the distance between the span's ends, one less than its pixel count: 3 to 9
// gives 6 for 7 pixels.
bool RecordBegin(void*, const SpanNode&, std::int32_t x, std::int32_t n) {
    g_Calls.push_back({'B', x, n});
    return g_BeginAnswer;
}
void RecordDraw(std::uint32_t run) {
    g_Calls.push_back({'D', static_cast<std::int32_t>(run), 0});
}
void RecordSkip(std::uint32_t run) {
    g_Calls.push_back({'S', static_cast<std::int32_t>(run), 0});
}

class RecordingBank {
public:
    RecordingBank() {
        // Every entry is replaced, so whatever kind a test passes ends up in a recorder.
        std::fill(std::begin(RasterDispatch.beginSpan), std::end(RasterDispatch.beginSpan),
                  &RecordBegin);
        std::fill(std::begin(RasterDispatch.drawRun), std::end(RasterDispatch.drawRun),
                  &RecordDraw);
        std::fill(std::begin(RasterDispatch.skipRun), std::end(RasterDispatch.skipRun),
                  &RecordSkip);
        g_Calls.clear();
        g_BeginAnswer = true;
    }

private:
    // As a member it is constructed before the constructor's body overwrites RasterDispatch, and
    // destroyed together with the bank.
    DispatchGuard guard_;
};

Call Begin(std::int32_t x, std::int32_t n) {
    return {'B', x, n};
}
Call Draw(std::int32_t run) {
    return {'D', run, 0};
}
Call Skip(std::int32_t run) {
    return {'S', run, 0};
}

// The top bit of a mask word is its leftmost pixel, and a set bit means covered, so skipped. From
// 36 to 45 with 0x0F000000, x 36 is bit 4 from the top: 36 to 39 are skipped, then 40 to 45 drawn.
// Runs join across words, as in Skip(64), and bits right of xr do not count.
TEST(SpanDispatch, MaskWalkAlternatesDrawAndSkipRuns) {
    struct Case {
        const char* name;
        std::int32_t xl, xr;
        std::vector<std::uint32_t> mask; // from the word that holds xl, up to the one of xr
        std::vector<Call> calls;
    } cases[] = {
        {"16 clear, 16 set, then a clear word",
         0,
         39,
         {0x0000FFFF, 0x00000000},
         {Begin(0, 39), Draw(16), Skip(16), Draw(8)}},
        {"starting inside a word", 36, 45, {0x0F000000}, {Begin(36, 9), Skip(4), Draw(6)}},
        {"whole covered words at once",
         0,
         69,
         {0xFFFFFFFF, 0xFFFFFFFF, 0x3FFFFFFF},
         {Begin(0, 69), Skip(64), Draw(2), Skip(4)}},
        {"single pixels across a word end",
         30,
         33,
         {0x00000001, 0x40000000},
         {Begin(30, 3), Draw(1), Skip(1), Draw(1), Skip(1)}},
        {"a clear span ending on a word end", 0, 63, {0, 0}, {Begin(0, 63), Draw(64)}},
        {"one covered pixel", 5, 5, {0x04000000}, {Begin(5, 0), Skip(1)}},
    };
    RecordingBank bank;
    // One node serves all cases, since the walk takes the ends from its arguments and the recorder
    // ignores the node.
    const SpanNode node = MakeNode(0, 0);
    for (const Case& c : cases) {
        g_Calls.clear();
        RasterDrawMaskedSpan(nullptr, node, c.xl, c.xr, 0, c.mask.data());
        EXPECT_EQ(g_Calls, c.calls) << c.name;
    }
}

TEST(SpanDispatch, UnmaskedSpanIsOneRun) {
    RecordingBank bank;
    RasterDrawSpan(nullptr, MakeNode(0, 0), 3, 9, 5);
    EXPECT_EQ(g_Calls, (std::vector<Call>{Begin(3, 6), Draw(7)}));
}

// Begin is called even for a single pixel, with length 0; when it answers false, neither the plain
// nor the masked walk issues a run.
TEST(SpanDispatch, NoRunsAfterASetupThatFinishedTheSpan) {
    RecordingBank bank;
    g_BeginAnswer = false;
    const std::uint32_t mask = 0;
    RasterDrawSpan(nullptr, MakeNode(0, 0), 4, 4, 1);
    RasterDrawMaskedSpan(nullptr, MakeNode(0, 0), 4, 4, 1, &mask);
    EXPECT_EQ(g_Calls, (std::vector<Call>{Begin(4, 0), Begin(4, 0)}));
}

// With xr one less than xl the span has no pixels, and all three entry points must return before
// even the setup call.
TEST(SpanDispatch, SpanEndingLeftOfItsStartIsNotDrawn) {
    RecordingBank bank;
    const std::uint32_t mask = 0;
    SpanNode deferred = MakeNode(7, 6);
    deferred.snapshot = const_cast<std::uint32_t*>(&mask);
    RasterDrawSpan(nullptr, MakeNode(7, 6), 7, 6, 0);
    RasterDrawMaskedSpan(nullptr, MakeNode(7, 6), 7, 6, 0, &mask);
    RasterDrawDeferredSpan(nullptr, deferred);
    EXPECT_TRUE(g_Calls.empty());
}

// Runs of 5 uncovered, 3 covered and 4 uncovered pixels of a shaded semi-transparent span:
// each draw run leaves its last pixel, and the covered run still advances the shading.
TEST(SpanDispatch, SemiTransparentMaskedSpanLeavesTheLastPixelOfEachRun) {
    DispatchGuard guard;
    PublishedTables tables;
    RasterSelectBank(0, 0);
    SpanNode node = MakeNode(0, 11);
    // 0x5800 is 11 times 0x800, so over the 11 steps red grows by 0x800 a pixel, one unit of its
    // 5-bit value.
    node.right.red = 0x5800; // 5-bit red = pixel number
    const std::uint32_t mask = 0x07000000;
    std::vector<std::uint8_t> row(12, 0x05);
    RasterDrawMaskedSpan(row.data(), node, 0, 11, kSpanShaded | kSpanSemiTransparent, &mask);
    const auto blended = [](std::uint32_t x) { return Avg(0x05, Inv(x << 10)); };
    // Pixels 4 and 11 end their draw runs and 5 to 7 are covered, so they keep 0x05. Pixel 8 must
    // show red 8, not 5, which proves that the skip moved the shading on.
    EXPECT_EQ(row,
              (std::vector<std::uint8_t>{blended(0), blended(1), blended(2), blended(3), 0x05, 0x05,
                                         0x05, 0x05, blended(8), blended(9), blended(10), 0x05}));
}

// A long covered run (40 pixels) advances colours and texture coordinates as far as 40
// single steps would.
TEST(SpanDispatch, LongSkipAdvancesInterpolants) {
    DispatchGuard guard;
    PublishedTables tables;
    RasterSelectBank(1, 0);
    std::vector<std::uint16_t> texture(kTextureEntries);
    for (std::uint32_t i = 0; i < 256; ++i)
        texture[i] = static_cast<std::uint16_t>(0x100 + i);
    SpanNode node = MakeNode(0, 47);
    node.texture = texture.data();
    node.right.red = 47 * 0x200;                            // 5-bit red = pixel / 4
    node.right.u = 47 * 0x100;                              // u = pixel
    // The covered run is 28 bits of the first word and 12 of the second. Pixel 44, the first drawn
    // after it, must have red 11 (0x2C00) or texel 0x12C.
    const std::uint32_t mask[2] = {0x0FFFFFFF, 0xFFF00000}; // pixels 4 to 43 covered
    struct Case {
        std::uint32_t kind;
        std::uint16_t (*pixel)(std::uint32_t x);
    } cases[] = {
        {kSpanShaded, [](std::uint32_t x) { return static_cast<std::uint16_t>((x >> 2) << 10); }},
        {kSpanTextured, [](std::uint32_t x) { return static_cast<std::uint16_t>(0x100 + x); }},
    };
    for (const Case& c : cases) {
        // 0xFFFF is a value neither kind can produce here, so an untouched pixel is told apart
        // from a drawn one.
        std::vector<std::uint16_t> row(48, 0xFFFF);
        RasterDrawMaskedSpan(row.data(), node, 0, 47, c.kind, mask);
        for (std::uint32_t x = 0; x < 48; ++x) {
            const bool covered = x >= 4 && x <= 43;
            EXPECT_EQ(row[x], covered ? 0xFFFF : c.pixel(x)) << "kind " << c.kind << " x " << x;
        }
    }
}

// A deferred node holds its kind times 4, its ends with the origin added, and the coverage
// words from the one that holds its left end.
TEST(SpanDispatch, DeferredSpanDrawsOverItsSnapshot) {
    DispatchGuard guard;
    RasterSelectBank(1, 0);
    // The first word stands for pixels 32 to 63, because the left end, 33, lies in it; bits 5 and
    // 6 from the top are therefore 37 and 38.
    std::uint32_t snapshot[1] = {0x06000000}; // pixels 37 and 38 were covered
    SpanNode node = MakeNode(33, 38);
    node.kind = kSpanSemiTransparent * 4;
    node.colour = 0x7FFF;
    node.snapshot = snapshot;
    std::vector<std::uint16_t> row(40, 0);
    RasterDrawDeferredSpan(row.data(), node);
    std::vector<std::uint16_t> expected(40, 0);
    // White over black averages to 15 in each 5-bit channel, which is 0x3DEF. Pixel 36 ends its
    // run and stays 0.
    expected[33] = expected[34] = expected[35] = 0x3DEF; // the run 33..36 leaves 36
    EXPECT_EQ(row, expected);
}

TEST(SpanDispatch, BackgroundFillsUncoveredPixelsWithColour0) {
    DispatchGuard guard;
    PublishedTables tables;
    RasterSelectBank(0, 0);
    const std::uint32_t mask = 0x3C000000; // pixels 2 to 5 covered
    std::vector<std::uint8_t> row(8, 0xAA);
    // Kind 0 is opaque, so unlike a semi-transparent run each run also writes its last pixel, here
    // 1 and 7.
    RasterDrawMaskedSpan(row.data(), RasterBackgroundNode, 0, 7, 0, &mask);
    const std::uint8_t p = Inv(0);
    EXPECT_EQ(row, (std::vector<std::uint8_t>{p, p, 0xAA, 0xAA, 0xAA, 0xAA, p, p}));
}

// Records the insertions; like the span buffer it takes each node, here by cutting its link.
class RecordingInserter : public CSpanInserter {
public:
    struct Insert {
        bool deferred;
        std::int32_t line;
        SpanNode* node;
        std::uint32_t kind;
        friend bool operator==(const Insert&, const Insert&) = default;
    };
    std::vector<Insert> inserts;

    void InsertSpan(std::int32_t line, SpanNode* node, std::uint32_t kind) override {
        inserts.push_back({false, line, node, kind});
        // The walk must have read the link before it hands the node over; if it read it
        // afterwards, it would stop after the first node.
        node->next = nullptr;
    }
    void InsertDeferredSpan(std::int32_t line, SpanNode* node, std::uint32_t kind) override {
        inserts.push_back({true, line, node, kind});
        node->next = nullptr;
    }
};

// Of the low byte, either of the bits 2 and 4 makes a span deferred; 1 and 8 alone or together do
// not. Hence 0x102 is deferred as kind 2, while 0x200 is inserted directly as kind 0.
TEST(SpanDispatch, WalkEdgesInsertsEveryNodeOnItsFrameLine) {
    struct Case {
        std::uint32_t kind;
        bool deferred;
        std::uint32_t passed;
    } cases[] = {
        {0, false, 0},  {1, false, 1},    {8, false, 8},     {9, false, 9},
        {2, true, 2},   {4, true, 4},     {6, true, 6},      {12, true, 12},
        {15, true, 15}, {0x102, true, 2}, {0x200, false, 0}, // only the low byte counts
    };
    const RasterOriginState savedOrigin = RasterOrigin;
    RasterOrigin.line = 20;
    for (const Case& c : cases) {
        // Built anew for each case because the inserter cuts the links. Value initialisation
        // leaves the last node's link null, which ends the walk.
        std::array<SpanNode, 5> chain{};
        for (std::size_t i = 0; i + 1 < chain.size(); ++i)
            chain[i].next = &chain[i + 1];
        RecordingInserter inserter;
        RasterWalkEdges(inserter, 10, chain.data(), c.kind);
        std::vector<RecordingInserter::Insert> expected;
        for (std::int32_t i = 0; i < 5; ++i)
            expected.push_back({c.deferred, 30 + i, &chain[static_cast<std::size_t>(i)], c.passed});
        EXPECT_EQ(inserter.inserts, expected) << "kind " << c.kind;
    }
    RasterOrigin = savedOrigin;
}

} // namespace
