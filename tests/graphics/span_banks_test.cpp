// The span routines of the three banks: every kind on one small span, one-pixel spans,
// fixed-point stepping and the 16-bit half-sums.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "graphics/span_dispatch.h"
#include "support/raster_fixture.h"

namespace {

using namespace raster_test;

constexpr std::size_t kRowLength = 10;
constexpr std::uint8_t kOld8 = 0x05;     // what the 8-bit row holds before drawing
constexpr std::uint16_t kOld16 = 0x0842; // and the 16-bit row
constexpr std::uint16_t kFlat = 0x7C1F;

// The span of KindNode covers pixels 2 to 6. Its shade colours, pixel by pixel: red rises
// by one 5-bit step, green falls by two (its negative step borrows across the packed word)
// and blue falls by one.
constexpr std::uint16_t kS[5] = {0x0204, 0x05C3, 0x0982, 0x0D41, 0x1100};
// u rises one texel a pixel and v half a texel, so the texels read are at v * 256 + u:
// 0x100, 0x201, 0x202, 0x303, 0x304. Texel 0x100 is 0 (keyed kinds leave it out).
constexpr std::uint16_t kT8[5] = {0x00, 0x21, 0x22, 0x33, 0x34};
constexpr std::uint16_t kT16[5] = {0x000, 0x201, 0x202, 0x303, 0x304};
// The shade-table entries the 16-bit lit kinds read: texel and shade with 0x7BDF taken off
// each and summed (bit 10 of the second and fourth shade is masked away).
constexpr std::uint16_t kLit16[5] = {Shade(0x0204), Shade(0x03C4), Shade(0x0B84), Shade(0x0C44),
                                     Shade(0x1404)};

// Texture entries: 8-bit (v low nibble, u low nibble), 16-bit the index itself.
std::vector<std::uint8_t> Texture8() {
    std::vector<std::uint8_t> texture(kTextureEntries);
    for (std::uint32_t i = 0; i < kTextureEntries; ++i)
        texture[i] = static_cast<std::uint8_t>(((i >> 4) & 0xF0) | (i & 0x0F));
    texture[0x100] = 0;
    return texture;
}

std::vector<std::uint16_t> Texture16() {
    std::vector<std::uint16_t> texture(kTextureEntries);
    for (std::uint32_t i = 0; i < kTextureEntries; ++i)
        texture[i] = static_cast<std::uint16_t>(i);
    texture[0x100] = 0;
    return texture;
}

SpanNode KindNode(const void* texture) {
    SpanNode node = MakeNode(2, 6);
    node.colour = kFlat;
    node.texture = texture;
    node.left.red = 0x0000;
    node.right.red = 0x2000;
    node.left.green = 0x8000;
    node.right.green = 0x4000;
    node.left.blue = 0x2000;
    node.right.blue = 0x0000;
    node.left.u = 0x0000;
    node.right.u = 0x0400;
    node.left.v = 0x0180;
    node.right.v = 0x0380;
    return node;
}

struct KindCase {
    std::uint32_t kind;
    std::array<std::uint16_t, 5> span; // pixels 2 to 6
};

template <class Pixel>
void ExpectKinds(const SpanNode& node, Pixel old, const std::vector<KindCase>& cases) {
    for (const KindCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        std::vector<Pixel> row(kRowLength, old);
        RasterDrawSpan(row.data(), node, 2, 6, c.kind);
        std::vector<Pixel> expected(kRowLength, old);
        for (std::size_t i = 0; i < 5; ++i)
            expected[2 + i] = static_cast<Pixel>(c.span[i]);
        EXPECT_EQ(row, expected);
    }
}

std::uint16_t Half(std::uint32_t pixel, std::uint32_t old, std::uint32_t mask) {
    return static_cast<std::uint16_t>(((pixel & mask) + (old & mask)) >> 1);
}

TEST(SpanBanks, EveryKindOfThe8BitBank) {
    DispatchGuard guard;
    PublishedTables tables;
    const auto texture = Texture8();
    RasterSelectBank(0, 0);
    const std::uint8_t d = kOld8;
    const std::uint8_t p = Inv(kFlat);
    const auto inv = [](int i) -> std::uint16_t { return Inv(kS[i]); };
    const auto lit = [](int i) -> std::uint16_t { return Mod(Inv(kS[i]), kT8[i]); };
    const auto avg = [](std::uint16_t pixel) -> std::uint16_t { return Avg(kOld8, pixel); };
    ExpectKinds<std::uint8_t>(
        KindNode(texture.data()), d,
        {
            {0, {p, p, p, p, p}},
            {1, {inv(0), inv(1), inv(2), inv(3), inv(4)}},
            // The flat kind puts the new index in the high byte of the average table.
            {2, {Avg(p, d), Avg(p, d), Avg(p, d), Avg(p, d), d}},
            {3, {avg(inv(0)), avg(inv(1)), avg(inv(2)), avg(inv(3)), d}},
            {4, {p, p, p, p, p}},
            {5, {inv(0), inv(1), inv(2), inv(3), inv(4)}},
            {6, {p, p, p, p, p}},
            {7, {inv(0), inv(1), inv(2), inv(3), inv(4)}},
            {8, {kT8[0], kT8[1], kT8[2], kT8[3], kT8[4]}},
            {9, {lit(0), lit(1), lit(2), lit(3), lit(4)}},
            {10, {avg(kT8[0]), avg(kT8[1]), avg(kT8[2]), avg(kT8[3]), d}},
            {11, {avg(lit(0)), avg(lit(1)), avg(lit(2)), avg(lit(3)), d}},
            {12, {d, kT8[1], kT8[2], kT8[3], kT8[4]}},
            {13, {d, lit(1), lit(2), lit(3), lit(4)}},
            {14, {d, avg(kT8[1]), avg(kT8[2]), avg(kT8[3]), d}},
            {15, {d, avg(lit(1)), avg(lit(2)), avg(lit(3)), d}},
        });
}

TEST(SpanBanks, EveryKindOfThe555Bank) {
    DispatchGuard guard;
    PublishedTables tables;
    const auto texture = Texture16();
    RasterSelectBank(1, 0x7BDF);
    const std::uint16_t d = kOld16;
    const std::uint16_t c = kFlat;
    const auto half = [](std::uint16_t pixel) { return Half(pixel, kOld16, 0x7BDE); };
    const auto* s = kS;
    const auto* t = kT16;
    const auto* l = kLit16;
    ExpectKinds<std::uint16_t>(KindNode(texture.data()), d,
                               {
                                   {0, {c, c, c, c, c}},
                                   {1, {s[0], s[1], s[2], s[3], s[4]}},
                                   {2, {half(c), half(c), half(c), half(c), d}},
                                   {3, {half(s[0]), half(s[1]), half(s[2]), half(s[3]), d}},
                                   {4, {c, c, c, c, c}},
                                   {5, {s[0], s[1], s[2], s[3], s[4]}},
                                   {6, {c, c, c, c, c}},
                                   {7, {s[0], s[1], s[2], s[3], s[4]}},
                                   {8, {t[0], t[1], t[2], t[3], t[4]}},
                                   {9, {l[0], l[1], l[2], l[3], l[4]}},
                                   {10, {half(t[0]), half(t[1]), half(t[2]), half(t[3]), d}},
                                   {11, {half(l[0]), half(l[1]), half(l[2]), half(l[3]), d}},
                                   {12, {d, t[1], t[2], t[3], t[4]}},
                                   {13, {d, l[1], l[2], l[3], l[4]}},
                                   {14, {d, half(t[1]), half(t[2]), half(t[3]), d}},
                                   {15, {d, half(l[1]), half(l[2]), half(l[3]), d}},
                               });
}

TEST(SpanBanks, EveryKindOfThePixelTableBank) {
    DispatchGuard guard;
    PublishedTables tables;
    const auto texture = Texture16();
    RasterSelectBank(2, 0xF7DF);
    const std::uint16_t d = kOld16;
    const auto half = [](std::uint16_t colour) { return Half(Pix(colour), kOld16, 0xF7DF); };
    const auto pc = Pix(kFlat);
    const auto s = [](int i) { return Pix(kS[i]); };
    const auto t = [](int i) { return Pix(kT16[i]); };
    const auto l = [](int i) { return Pix(kLit16[i]); };
    ExpectKinds<std::uint16_t>(
        KindNode(texture.data()), d,
        {
            {0, {pc, pc, pc, pc, pc}},
            {1, {s(0), s(1), s(2), s(3), s(4)}},
            {2, {half(kFlat), half(kFlat), half(kFlat), half(kFlat), d}},
            {3, {half(kS[0]), half(kS[1]), half(kS[2]), half(kS[3]), d}},
            {4, {pc, pc, pc, pc, pc}},
            {5, {s(0), s(1), s(2), s(3), s(4)}},
            {6, {pc, pc, pc, pc, pc}},
            {7, {s(0), s(1), s(2), s(3), s(4)}},
            {8, {t(0), t(1), t(2), t(3), t(4)}},
            {9, {l(0), l(1), l(2), l(3), l(4)}},
            {10, {half(kT16[0]), half(kT16[1]), half(kT16[2]), half(kT16[3]), d}},
            {11, {half(kLit16[0]), half(kLit16[1]), half(kLit16[2]), half(kLit16[3]), d}},
            {12, {d, t(1), t(2), t(3), t(4)}},
            {13, {d, l(1), l(2), l(3), l(4)}},
            {14, {d, half(kT16[1]), half(kT16[2]), half(kT16[3]), d}},
            {15, {d, half(kLit16[1]), half(kLit16[2]), half(kLit16[3]), d}},
        });
}

// A span of one pixel (n = 0): the shaded and textured setups draw it from the left end
// themselves, as a run of one of their kind would; the flat ones leave it to the run.
TEST(SpanBanks, OnePixelSpans) {
    DispatchGuard guard;
    PublishedTables tables;
    const auto texture8 = Texture8();
    const auto texture16 = Texture16();
    struct Case {
        std::int32_t mode;
        std::uint32_t kind;
        bool drawn;
        std::uint16_t pixel;
    } cases[] = {
        {0, 0, true, Inv(kFlat)}, {0, 1, true, Inv(kS[0])},
        {0, 2, false, 0}, // a semi-transparent run of one changes nothing
        {0, 3, false, 0},         {0, 7, true, Inv(kS[0])},
        {0, 8, true, kT8[0]}, // texel 0 is drawn when it is not keyed
        {0, 12, false, 0},    // and left out when it is
        {1, 1, true, kS[0]},      {1, 11, false, 0},
        {2, 1, true, Pix(kS[0])}, {2, 9, true, Pix(kLit16[0])},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " kind " << c.kind);
        RasterSelectBank(c.mode, 0xF7DF);
        SpanNode node = KindNode(c.mode == 0 ? static_cast<const void*>(texture8.data())
                                             : static_cast<const void*>(texture16.data()));
        node.right = node.left;
        if (c.mode == 0) {
            std::vector<std::uint8_t> row(kRowLength, kOld8);
            RasterDrawSpan(row.data(), node, 2, 2, c.kind);
            std::vector<std::uint8_t> expected(kRowLength, kOld8);
            if (c.drawn) expected[2] = static_cast<std::uint8_t>(c.pixel);
            EXPECT_EQ(row, expected);
        } else {
            std::vector<std::uint16_t> row(kRowLength, kOld16);
            RasterDrawSpan(row.data(), node, 2, 2, c.kind);
            std::vector<std::uint16_t> expected(kRowLength, kOld16);
            if (c.drawn) expected[2] = c.pixel;
            EXPECT_EQ(row, expected);
        }
    }
}

// Red from 0 to 255 over 256 pixels steps 0xFF00 / 255 = 256, one unit a pixel, so the
// 5-bit red rises every eighth pixel and reaches 31 at the last.
TEST(SpanBanks, ShadedRampStepsOneUnitAPixel) {
    DispatchGuard guard;
    RasterSelectBank(1, 0);
    SpanNode node = MakeNode(0, 255);
    node.right.red = 0xFF00;
    std::vector<std::uint16_t> row(256, 0xFFFF);
    RasterDrawSpan(row.data(), node, 0, 255, kSpanShaded);
    for (std::uint32_t x = 0; x < 256; ++x)
        ASSERT_EQ(row[x], (x >> 3) << 10) << "pixel " << x;
}

// Steps are divided truncating toward zero: a ramp over three steps stops short of its end
// value, rising or falling; a falling step rounded down would run red below 0 and wrap.
TEST(SpanBanks, StepsTruncateTowardZero) {
    DispatchGuard guard;
    RasterSelectBank(1, 0);
    struct Case {
        std::uint16_t leftRed, rightRed;
        std::array<std::uint16_t, 4> pixels;
    } cases[] = {
        {0x0000, 0x0800, {0x0000, 0x0000, 0x0000, 0x0000}}, // red 0x7FE at the end, not 0x800
        {0x0800, 0x0000, {0x0400, 0x0000, 0x0000, 0x0000}}, // red 2 at the end, not -1
    };
    for (const Case& c : cases) {
        SpanNode node = MakeNode(0, 3);
        node.left.red = c.leftRed;
        node.right.red = c.rightRed;
        std::array<std::uint16_t, 4> row{};
        RasterDrawSpan(row.data(), node, 0, 3, kSpanShaded);
        EXPECT_EQ(row, c.pixels) << c.leftRed << " to " << c.rightRed;
    }
}

// The 16-bit half-sum averages each field on its own: the mask drops the bit where the
// field below would carry in.
TEST(SpanBanks, SemiTransparentHalfSumKeepsFieldsApart) {
    DispatchGuard guard;
    PublishedTables tables; // Pix(0x7FFF) is 0xFFFF
    struct Case {
        std::int32_t mode;
        std::uint16_t mask;
        std::uint16_t colour, old, blended;
    } cases[] = {
        {2, 0xF7DF, 0x7FFF, 0x0000, 0x7BEF}, // 5:6:5: 0xFFFF over 0
        {2, 0xF7DF, 0x7FFF, 0xFFFF, 0xF7DF},
        {1, 0x7BDF, 0x7FFF, 0x0000, 0x3DEF}, // 5:5:5 with its fixed mask
        {1, 0x7BDF, 0x4210, 0x0842, 0x2529},
    };
    for (const Case& c : cases) {
        RasterSelectBank(c.mode, c.mask);
        SpanNode node = MakeNode(0, 1);
        node.colour = c.colour;
        std::uint16_t row[2] = {c.old, c.old};
        RasterDrawSpan(row, node, 0, 1, kSpanSemiTransparent);
        EXPECT_EQ(row[0], c.blended) << "mode " << c.mode << " colour " << c.colour;
        EXPECT_EQ(row[1], c.old);
    }
}

// The 15-bit tables hold 32768 entries; a colour word with bit 15 set is looked up by its
// low fifteen bits instead of past the table's end.
TEST(SpanBanks, ColourWordsWithBit15StayInsideThe15BitTables) {
    DispatchGuard guard;
    PublishedTables tables;
    std::vector<std::uint16_t> texture(kTextureEntries, 0x8421);
    SpanNode node = MakeNode(0, 1);
    node.colour = 0xFC1F;
    node.texture = texture.data();

    RasterSelectBank(0, 0);
    std::uint8_t row8[2] = {};
    RasterDrawSpan(row8, node, 0, 1, 0);
    EXPECT_EQ(row8[0], Inv(0x7C1F));

    RasterSelectBank(2, 0xF7DF);
    std::uint16_t row16[2] = {};
    RasterDrawSpan(row16, node, 0, 1, 0);
    EXPECT_EQ(row16[0], Pix(0x7C1F));
    RasterDrawSpan(row16, node, 0, 1, kSpanTextured);
    EXPECT_EQ(row16[0], Pix(0x0421));
}

// Coordinates at the top of their range read the block's last texel and nothing past it.
TEST(SpanBanks, TexelsStayInsideTheTextureBlock) {
    DispatchGuard guard;
    PublishedTables tables;
    std::vector<std::uint8_t> texture8(kTextureEntries, 1);
    std::vector<std::uint16_t> texture16(kTextureEntries, 1);
    texture8[0xFFFE] = 0x7E;
    texture8[0xFFFF] = 0x7F;
    texture16[0xFFFE] = 0x1234;
    texture16[0xFFFF] = 0x4321;
    SpanNode node = MakeNode(0, 1);
    node.left.u = 0xFEFF;
    node.right.u = 0xFFFF;
    node.left.v = node.right.v = 0xFFFF;

    RasterSelectBank(0, 0);
    node.texture = texture8.data();
    std::uint8_t row8[2] = {};
    RasterDrawSpan(row8, node, 0, 1, kSpanTextured);
    EXPECT_EQ(row8[0], 0x7E);
    EXPECT_EQ(row8[1], 0x7F);

    RasterSelectBank(1, 0);
    node.texture = texture16.data();
    std::uint16_t row16[2] = {};
    RasterDrawSpan(row16, node, 0, 1, kSpanTextured | kSpanShaded);
    EXPECT_EQ(row16[0], Shade((0x1234 & 0x7BDF)));
    EXPECT_EQ(row16[1], Shade((0x4321 & 0x7BDF)));
}

} // namespace
