// The fillers' inner loops against the run routines, over seeded random spans shaped the way
// the loops tell them apart: texture steps along one row (no v step, or a v step that
// truncates to nothing), shades that hold, creep or sweep across the span, and lengths from one
// pixel to several blocks. Every bank and kind, whole and through coverage, must leave exactly
// the pixels the run routines leave. And the steps taken by multiplication against division.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "graphics/span_dispatch.h"
#include "graphics/span_pixels.h"
#include "support/random15.h"
#include "support/raster_fixture.h"

namespace {

using kalv::test::Random15;
using namespace raster_test;

constexpr std::int32_t kRowPixels = 1100;

struct Shape {
    const char* name;
    bool rowOnly;             // v the same at both ends, or so close that its step truncates to 0
    std::int32_t shadeSpread; // how far a colour end may lie from the other, 8.8
    std::int32_t shortest, longest;
};

const Shape kShapes[] = {
    {"one row, flat shade", true, 0, 1, 40},
    {"one row, creeping shade", true, 0x0800, 12, 300},
    {"one row, sweeping shade", true, 0xFFFF, 12, 1000},
    {"slanted, creeping shade", false, 0x0800, 12, 300},
    {"slanted, sweeping shade", false, 0xFFFF, 1, 1000},
};

std::uint16_t Near(Random15& r, std::uint16_t from, std::int32_t spread) {
    const std::int32_t value = from + r.Between(-spread, spread);
    return static_cast<std::uint16_t>(std::clamp(value, 0, 0xFFFF));
}

std::uint16_t Word(Random15& r) {
    return static_cast<std::uint16_t>(r.Next() << 1 ^ r.Next());
}

SpanNode ShapedNode(Random15& r, const Shape& shape, std::int32_t n, const void* texture) {
    SpanNode node{};
    node.texture = texture;
    node.colour = Word(r);
    node.left.red = Word(r);
    node.left.green = Word(r);
    node.left.blue = Word(r);
    node.right.red = Near(r, node.left.red, shape.shadeSpread);
    node.right.green = Near(r, node.left.green, shape.shadeSpread);
    node.right.blue = Near(r, node.left.blue, shape.shadeSpread);
    node.left.u = Word(r);
    node.right.u = Word(r);
    node.left.v = Word(r);
    // Within n of the left end, the v step truncates to 0.
    node.right.v = shape.rowOnly ? Near(r, node.left.v, r.Between(0, 1) ? 0 : n) : Word(r);
    return node;
}

TEST(SpanLoops, DrawWhatTheRunRoutinesDrawForEveryShapeOfSpan) {
    PublishedTables tables;
    DispatchGuard guard;
    BlendMask = 0xF7DE;
    Random15 random{2024};
    std::vector<std::uint8_t> texture8(kTextureEntries);
    std::vector<std::uint16_t> texture16(kTextureEntries);
    for (std::uint32_t i = 0; i < kTextureEntries; ++i) {
        // Texel 0 now and then, for the keyed kinds.
        const bool zero = random.Between(0, 4) == 0;
        texture8[i] = zero ? 0 : static_cast<std::uint8_t>(random.Next());
        texture16[i] = zero ? 0 : static_cast<std::uint16_t>(random.Next());
    }
    for (const RasterBank bank : {kRasterBank8, kRasterBank555, kRasterBankPixelTable}) {
        SCOPED_TRACE(testing::Message() << "bank " << bank);
        RasterDispatch = RasterBanks[bank];
        const SpanFillerBank& fillers = RasterFillerBanks[bank];
        const std::size_t bytes = bank == kRasterBank8 ? 1 : 2;
        const void* texture = bytes == 1 ? static_cast<const void*>(texture8.data())
                                         : static_cast<const void*>(texture16.data());
        for (const Shape& shape : kShapes) {
            for (std::uint32_t kind = 0; kind < kSpanKindCount; ++kind) {
                for (int trial = 0; trial < 40; ++trial) {
                    const std::int32_t n = random.Between(shape.shortest, shape.longest) - 1;
                    const std::int32_t xl = random.Between(0, kRowPixels - 1 - n);
                    const SpanNode node = ShapedNode(random, shape, n, texture);
                    // Every fourth span through coverage: whole words set, others mixed.
                    std::vector<std::uint32_t> mask;
                    if (trial % 4 == 3) {
                        mask.resize(kRowPixels / 32 + 1);
                        for (std::uint32_t& word : mask)
                            word = random.Between(0, 2) == 0 ? 0xFFFFFFFFu : random.Next() << 17;
                    }
                    std::vector<std::uint8_t> former(std::size_t{kRowPixels} * bytes);
                    for (std::uint8_t& byte : former)
                        byte = static_cast<std::uint8_t>(random.Next());
                    std::vector<std::uint8_t> fast = former;
                    const std::uint32_t* words = mask.empty() ? nullptr : mask.data() + xl / 32;
                    if (words == nullptr) {
                        RasterDrawSpan(former.data(), node, xl, xl + n, kind);
                        fillers.fill[kind](fast.data(), node, xl, xl + n);
                    } else {
                        RasterDrawMaskedSpan(former.data(), node, xl, xl + n, kind, words);
                        fillers.fillMasked[kind](fast.data(), node, xl, xl + n, words);
                    }
                    ASSERT_EQ(fast, former) << shape.name << ", kind " << kind << ", pixels " << xl
                                            << " to " << xl + n << (words ? " through a mask" : "");
                }
            }
        }
    }
}

// Every step the fillers and the polygon walk take by multiplication: each 8.8 difference and
// each whole-pixel x difference (as 16.16) over every count the reciprocal table holds, both
// signs, against the quotient truncated toward zero, kept as a running quotient and remainder;
// and the same by four to a vector of packed pairs for the shortest counts, the longest and
// others between (the lanes divide as one at a time does).
TEST(SpanLoops, StepsByReciprocalAreTheTruncatedQuotientsForEveryDifferenceAndCount) {
    for (std::int32_t n = 1; n <= span_pixels::kReciprocals; ++n) {
        const bool vector = n <= 24 || n % 251 == 0 || n > span_pixels::kReciprocals - 4;
        // d = quotient * n + remainder, stepping d by one, then by 65536 for the x steps.
        std::int32_t quotient = 0, remainder = 0;
        std::int32_t wrong = -1;
        for (std::int32_t d = 0; d <= 0xFFFF && wrong < 0; ++d) {
            const auto up = static_cast<std::uint16_t>(d);
            const auto q = static_cast<std::uint32_t>(quotient);
            if (span_pixels::StepByReciprocal(up, 0, n) != q ||
                span_pixels::StepByReciprocal(0, up, n) != 0u - q) {
                wrong = d;
            }
            if (vector) {
                // Word 1 rises in both halves, word 2 falls in both, word 3 in its low half.
                const std::uint32_t both = PackSpanPair(up, up);
                const span_pixels::FourWords steps =
                    span_pixels::PackedStepsByReciprocal(span_pixels::FourWords{0, 0, both, 0},
                                                         span_pixels::FourWords{0, both, 0, up}, n);
                if (steps[1] != PackSpanStep(q, q) || steps[2] != PackSpanStep(0u - q, 0u - q) ||
                    steps[3] != q) {
                    wrong = d;
                }
            }
            if (++remainder == n) remainder = 0, ++quotient;
        }
        ASSERT_LT(wrong, 0) << "8.8 difference " << wrong << " over " << n;
        // Wider than the steps: past the last difference the running quotient reaches 2^31.
        std::int64_t xQuotient = 0, xRemainder = 0;
        for (std::int32_t dx = 0; dx < 0x8000 && wrong < 0; ++dx) {
            if (span_pixels::WholeStepByReciprocal(dx, n) != xQuotient ||
                span_pixels::WholeStepByReciprocal(-dx, n) != -xQuotient) {
                wrong = dx;
            }
            xQuotient += 0x10000 / n;
            xRemainder += 0x10000 % n;
            if (xRemainder >= n) xRemainder -= n, ++xQuotient;
        }
        ASSERT_LT(wrong, 0) << "x difference " << wrong << " over " << n;
    }
}

// The flat semi-transparent 8-bit blend through a row of the average table, by words and, where
// the processor has them, by byte permutes: the same pixels for every length from none to past
// several registers, at every alignment, and not one byte touched past either end.
TEST(SpanLoops, FlatBlendsThroughARowAreTheSameByEveryRoute) {
    Random15 random{1999};
    std::vector<std::uint8_t> row(256);
    for (std::uint8_t& entry : row)
        entry = static_cast<std::uint8_t>(random.Next());
    constexpr std::uint32_t kGuard = 64;
    for (std::uint32_t count = 0; count <= 200; ++count) {
        for (std::uint32_t offset = 0; offset < 4; ++offset) {
            std::vector<std::uint8_t> pixels(kGuard + offset + count + kGuard);
            for (std::uint8_t& byte : pixels)
                byte = static_cast<std::uint8_t>(random.Next());
            std::vector<std::uint8_t> expected = pixels;
            for (std::uint32_t i = 0; i < count; ++i) {
                std::uint8_t& pixel = expected[kGuard + offset + i];
                pixel = row[pixel];
            }
            std::vector<std::vector<std::uint8_t>> routes = {pixels, pixels};
            span_pixels::BlendThroughRowByWords(row.data(), routes[0].data() + kGuard + offset,
                                                count);
            span_pixels::BlendThroughRow(row.data(), routes[1].data() + kGuard + offset, count);
#if defined(__x86_64__) && defined(__GNUC__)
            if (span_pixels::HasBytePermutes()) {
                routes.push_back(pixels);
                span_pixels::BlendThroughRowByPermutes(
                    row.data(), routes.back().data() + kGuard + offset, count);
            }
#endif
            for (std::size_t r = 0; r < routes.size(); ++r)
                ASSERT_EQ(routes[r], expected) << "route " << r << ", " << count << " pixels";
        }
    }
}

} // namespace
