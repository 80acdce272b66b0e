// The fillers' inner loops against the run routines, over seeded random spans shaped the way
// the loops tell them apart: texture steps along one row (no v step, or a v step that
// truncates to nothing), shades that hold, creep or sweep across the span, and lengths from one
// pixel to several blocks. Every bank and kind, whole and through coverage, must leave exactly
// the pixels the run routines leave. And the steps taken by multiplication against division.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "graphics/shade_table.h"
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

// The built shade table published as the renderers publish it, for the object's life.
class BuiltShadeTable {
public:
    BuiltShadeTable() : m_table(kShadeTableEntries) {
        BuildShadeTable16(m_table.data());
        ShadeTable16 = BuiltShadeTable16 = m_table.data();
    }
    ~BuiltShadeTable() { BuiltShadeTable16 = nullptr; }
    BuiltShadeTable(const BuiltShadeTable&) = delete;
    BuiltShadeTable& operator=(const BuiltShadeTable&) = delete;

private:
    std::vector<std::uint16_t> m_table;
};

// Lit 5:5:5 texels along a row with the built shade table, which the vector painters work out
// instead of looking up: every texel of the texture under every value of each shade field, by
// spans over whole rows in one shade, then keyed and through coverage, sweeping shades over
// random texels; the pixels are those the run routines look up.
TEST(SpanLoops, LitTexelsWorkedOutAreThoseTheBuiltShadeTableHolds) {
    PublishedTables tables;
    DispatchGuard guard;
    const BuiltShadeTable built;
    RasterDispatch = RasterBanks[kRasterBank555];
    const SpanFillerBank& fillers = RasterFillerBanks[kRasterBank555];
    std::vector<std::uint16_t> texture(kTextureEntries);
    for (std::uint32_t i = 0; i < kTextureEntries; ++i)
        texture[i] = static_cast<std::uint16_t>(i);
    constexpr std::int32_t kPixels = 300;
    auto compare = [&](const SpanNode& node, std::int32_t xl, std::int32_t xr, std::uint32_t kind,
                       const std::uint32_t* mask) {
        std::vector<std::uint16_t> former(kPixels, 0x1234), fast = former;
        if (mask == nullptr) {
            RasterDrawSpan(former.data(), node, xl, xr, kind);
            fillers.fill[kind](fast.data(), node, xl, xr);
        } else {
            RasterDrawMaskedSpan(former.data(), node, xl, xr, kind, mask + xl / 32);
            fillers.fillMasked[kind](fast.data(), node, xl, xr, mask + xl / 32);
        }
        return fast == former;
    };
    // Row v, u from 0 to 255 over 256 pixels, one shade: a shade field's value a, its others
    // spread from it.
    for (std::uint32_t v = 0; v < 256; ++v) {
        for (std::uint16_t a = 0; a < 32; ++a) {
            SpanNode node{};
            node.texture = texture.data();
            node.left.red = node.right.red = static_cast<std::uint16_t>(a << 11);
            node.left.green = node.right.green = static_cast<std::uint16_t>((a * 7 % 32) << 11);
            node.left.blue = node.right.blue = static_cast<std::uint16_t>((a * 13 % 32) << 11);
            node.left.u = 0;
            node.right.u = 255 << 8;
            node.left.v = node.right.v = static_cast<std::uint16_t>(v << 8);
            ASSERT_TRUE(compare(node, 10, 265, kSpanTextured | kSpanShaded, nullptr))
                << "row " << v << ", shade field " << a;
        }
    }
    Random15 random{31};
    for (std::uint16_t& texel : texture)
        texel = random.Between(0, 4) == 0 ? 0 : static_cast<std::uint16_t>(random.Next() << 1);
    std::vector<std::uint32_t> mask(kPixels / 32 + 1);
    for (int trial = 0; trial < 2000; ++trial) {
        const std::int32_t xl = random.Between(0, 100);
        const std::int32_t xr = xl + random.Between(0, 180);
        SpanNode node{};
        node.texture = texture.data();
        for (SpanEnd* end : {&node.left, &node.right}) {
            end->red = Word(random);
            end->green = Word(random);
            end->blue = Word(random);
            end->u = Word(random);
        }
        node.left.v = node.right.v = Word(random);
        for (std::uint32_t& word : mask)
            word = random.Between(0, 2) == 0 ? 0xFFFFFFFFu : random.Next() << 17 ^ random.Next();
        const std::uint32_t kind =
            kSpanTextured | kSpanShaded | (trial % 2 ? static_cast<std::uint32_t>(kSpanKeyed) : 0);
        const bool masked = trial % 3 == 0;
        ASSERT_TRUE(compare(node, xl, xr, kind, masked ? mask.data() : nullptr))
            << "kind " << kind << ", pixels " << xl << " to " << xr
            << (masked ? " through a mask" : "");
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
