// The draw-mode record's blends as the table walk draws them into a 16-bit 5:5:5 surface: the
// semi-transparent tiles and gouraud triangles after a mode of 1 add their colour and after a
// mode of 2 subtract it, saturating; the mode holds to the end of its table entry, and other
// records after it draw as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "graphics/palette.h"
#include "graphics/raster_state.h"
#include "pixel_world.h"
#include "port/prim_records.h"
#include "support/prim_builder.h"
#include "support/raster_world.h"

namespace {

using namespace kalv::test::prims;

// 5:5:5 of 8-bit channels, and back with the top bits repeated.
std::uint32_t Pack(int r, int g, int b) {
    return static_cast<std::uint32_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}
int Widen(std::uint32_t five) {
    return static_cast<int>((five << 3) | (five >> 2));
}

class BlendPrims : public graphics_test::RasterModeTest {
protected:
    BlendPrims() : RasterModeTest({64, 48}), tables(world, surface, Is8Bit()) {
        ClearOTag(table, kOrderingTableSize);
    }
    ~BlendPrims() override { FreeOTag(table, kOrderingTableSize); }
    void Draw() {
        graphics_test::Frame frame(surface);
        DrawOTag(table);
    }
    std::uint32_t At(int x, int y) { return graphics_test::PixelAt(surface, x, y); }
    // The background (16, 16, 16) with the colour added or subtracted per channel.
    static std::uint32_t Blend(int r, int g, int b, int sign) {
        const int base = Widen(2);
        auto mix = [&](int c) { return std::clamp(base + sign * c, 0, 255); };
        return Pack(mix(r), mix(g), mix(b));
    }

    port_test::TestColourTables tables;
    OTagCell table[kOrderingTableSize] = {};
};

TEST_P(BlendPrims, TilesAddAndSubtractSaturatingUpToTheEndOfTheirEntry) {
    if (Is8Bit()) GTEST_SKIP() << "the exact values are those of the 5:5:5 surface";
    PrimTile add{Head(PrimCode::kTile | PrimCode::kSemiTransparent, {64, 32, 250}), 0, 0, 10, 10};
    PrimTile sub{Head(PrimCode::kTile | PrimCode::kSemiTransparent, {8, 200, 0}), 20, 0, 10, 10};
    PrimTile average{Head(PrimCode::kTile | PrimCode::kSemiTransparent, {64, 32, 250}), 40, 0, 10,
                     10};
    PrimHeader addMode{}, subMode{};
    InitDrawModePrim(&addMode, kBlendAdd);
    InitDrawModePrim(&subMode, kBlendSubtract);
    // Entry 3: the add mode, then its tile; entry 4: the subtract mode and its tile; entry 5: a
    // tile with no mode before it in its entry, which averages.
    AddPrim(&table[3], &add);
    AddPrim(&table[3], &addMode);
    AddPrim(&table[4], &sub);
    AddPrim(&table[4], &subMode);
    AddPrim(&table[5], &average);
    Draw();
    EXPECT_EQ(At(5, 5), Blend(64, 32, 250, 1));
    EXPECT_EQ(At(25, 5), Blend(8, 200, 0, -1));
    EXPECT_NE(At(45, 5), Blend(64, 32, 250, 1)) << "averaged, not added";
    EXPECT_NE(At(45, 5), Back());
    EXPECT_EQ(At(15, 5), Back()) << "nothing between the tiles";
}

// Every pixel value under a tile that adds or subtracts becomes its exact per-channel saturated
// sum: 16-bit pixels field by field, palette indices through their colour and the inverse
// table. A run of 50 pixels and one of 7 (the long runs and the short ones take different
// roads).
TEST_P(BlendPrims, EveryPixelValueBlendsToItsExactSaturatedSum) {
    struct Tint {
        const char* name;
        int r, g, b;
        std::uint32_t mode;
    };
    const Tint tints[] = {
        {"add", 64, 32, 250, kBlendAdd},       {"subtract", 8, 200, 0, kBlendSubtract},
        {"add all", 255, 255, 255, kBlendAdd}, {"subtract all", 255, 255, 255, kBlendSubtract},
        {"add little", 1, 7, 9, kBlendAdd},    {"subtract little", 3, 1, 12, kBlendSubtract},
    };
    const CRect runs[] = {{50, 24, 3, 0}, {7, 24, 40, 24}};
    // Every palette index, or 16-bit values spread over all 32 values of each field.
    auto before = [&](int x, int y) -> std::uint32_t {
        const auto i = static_cast<std::uint32_t>(x + 64 * y);
        return Is8Bit() ? i & 0xFF : i * 10923u & 0x7FFF;
    };
    auto blended = [&](std::uint32_t old, const Tint& t) -> std::uint32_t {
        const int sign = t.mode == kBlendSubtract ? -1 : 1;
        auto mix = [&](int c, int add) { return std::clamp(c + sign * add, 0, 255); };
        if (Is8Bit()) {
            const PaletteEntry& e = g_Colours.workingPalette[old];
            return InverseColourTable[Pack(mix(e.red, t.r), mix(e.green, t.g),
                                           mix(e.blue, t.b))];
        }
        return Pack(mix(Widen(old >> 10 & 31), t.r), mix(Widen(old >> 5 & 31), t.g),
                    mix(Widen(old & 31), t.b));
    };
    for (const Tint& tint : tints) {
        SCOPED_TRACE(tint.name);
        graphics_test::Paint(surface, CRect(64, 48, 0, 0), [&](int x, int y, std::uint8_t* p) {
            if (Is8Bit()) {
                *p = static_cast<std::uint8_t>(before(x, y));
            } else {
                graphics_test::Put16(p, static_cast<std::uint16_t>(before(x, y)));
            }
        });
        const Rgb8 colour{static_cast<std::uint8_t>(tint.r), static_cast<std::uint8_t>(tint.g),
                               static_cast<std::uint8_t>(tint.b)};
        PrimTile tiles[2];
        PrimHeader mode{};
        ClearOTag(table, kOrderingTableSize);
        for (int k = 0; k < 2; ++k) {
            const CRect& r = runs[k];
            tiles[k] = {Head(PrimCode::kTile | PrimCode::kSemiTransparent, colour), r.x, r.y,
                        r.width, r.height};
            AddPrim(&table[3], &tiles[k]);
        }
        InitDrawModePrim(&mode, tint.mode);
        AddPrim(&table[3], &mode);
        Draw();
        int wrong = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                const bool inside = std::any_of(std::begin(runs), std::end(runs), [&](const CRect& r) {
                    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                });
                const std::uint32_t want = inside ? blended(before(x, y), tint) : before(x, y);
                if (At(x, y) != want && ++wrong <= 3)
                    ADD_FAILURE() << "at " << x << ", " << y << ": " << At(x, y) << " for "
                                  << before(x, y) << ", not " << want;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_P(BlendPrims, TrianglesBlendTheirInterpolatedColours) {
    if (Is8Bit()) GTEST_SKIP() << "the exact values are those of the 5:5:5 surface";
    PrimPolyG3 flat{};
    flat.head = Head(PrimCode::kPolyG3 | PrimCode::kSemiTransparent, {40, 40, 40});
    flat.x0 = 0, flat.y0 = 0, flat.x1 = 40, flat.y1 = 0, flat.x2 = 0, flat.y2 = 40;
    flat.c1 = {40, 40, 40, 0};
    flat.c2 = {40, 40, 40, 0};
    PrimPolyG3 ramp{};
    ramp.head = Head(PrimCode::kPolyG3 | PrimCode::kSemiTransparent, {0, 0, 0});
    ramp.x0 = 63, ramp.y0 = 47, ramp.x1 = 23, ramp.y1 = 47, ramp.x2 = 63, ramp.y2 = 7;
    ramp.c1 = {240, 0, 0, 0};
    ramp.c2 = {0, 0, 240, 0};
    PrimHeader subMode{}, addMode{};
    InitDrawModePrim(&subMode, kBlendSubtract);
    InitDrawModePrim(&addMode, kBlendAdd);
    AddPrim(&table[2], &flat);
    AddPrim(&table[2], &subMode);
    AddPrim(&table[3], &ramp);
    AddPrim(&table[3], &addMode);
    Draw();
    EXPECT_EQ(At(5, 5), Pack(0, 0, 0)) << "16 less 40 stops at 0";
    EXPECT_EQ(At(30, 30), Back()) << "outside both";
    // Near the corner of the ramp's first vertex nothing is added; towards the others red or
    // blue grows.
    EXPECT_EQ(At(62, 46), Back());
    const std::uint32_t towardsRed = At(30, 46), towardsBlue = At(62, 12);
    EXPECT_GT(towardsRed >> 10, towardsBlue >> 10);
    EXPECT_GT(towardsBlue & 31, towardsRed & 31);
}

INSTANTIATE_TEST_SUITE_P(Modes, BlendPrims, ::testing::ValuesIn(graphics_test::kModes),
                         graphics_test::ModeName);

} // namespace
