// The colour algorithms: the system palette and its sources, brightness in the palette and in
// the 16-bit pixel tables, and the inverse, average and modulate tables.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/palette.h"

namespace {

PaletteEntry Grey(std::uint8_t v) {
    return {v, v, v, 0};
}

// The source fills the entries from 12 up; those below it and the last ten are fixed. A table of
// 256 rows fills up to 245, but one of 300 rows stops at 235 and leaves 236 to 245 untouched.
TEST(SystemPalette, StaticColoursSurroundTheSource) {
    std::vector<std::uint8_t> rows(300 * 4);
    for (std::size_t i = 0; i < 300; ++i) {
        // Red carries the row number, so a row copied to the wrong entry shows. It wraps to 0 at
        // row 256.
        rows[4 * i] = static_cast<std::uint8_t>(i);
        rows[4 * i + 1] = 1;
        rows[4 * i + 2] = 2;
    }
    const PaletteRows clut256{rows.data(), 256};
    const PaletteRows clut300{rows.data(), 300};
    PaletteEntry rgbx[256];
    for (int i = 0; i < 256; ++i)
        rgbx[i] = {9, 8, static_cast<std::uint8_t>(i), 0};
    const PaletteEntry marker{1, 2, 3, 0};
    struct Case {
        const char* what;
        const PaletteRows* clut;
        const PaletteEntry* rgbx;
        int last; // the last entry the source fills
        PaletteEntry at12, at235, at236;
    } cases[] = {
        {"grey ramp", nullptr, nullptr, 245, Grey(242), Grey(20), Grey(19)},
        {"256-row colour table",
         &clut256,
         nullptr,
         245,
         {12, 1, 2, 0},
         {235, 1, 2, 0},
         {236, 1, 2, 0}},
        {"300-row colour table", &clut300, nullptr, 235, {12, 1, 2, 0}, {235, 1, 2, 0}, marker},
        {"a palette", nullptr, rgbx, 245, {9, 8, 12, 0}, {9, 8, 235, 0}, {9, 8, 236, 0}},
    };
    for (const auto& c : cases) {
        PaletteEntry out[256];
        // Filling the output with the marker first tells an entry that was left alone from one
        // that was written.
        std::fill(out, out + 256, marker);
        BuildSystemPalette(out, c.clut, c.rgbx);
        EXPECT_EQ(out[0], (PaletteEntry{0, 0, 0, 0})) << c.what;
        EXPECT_EQ(out[7], (PaletteEntry{192, 192, 192, 0})) << c.what;
        EXPECT_EQ(out[9], (PaletteEntry{166, 202, 240, 0})) << c.what;
        EXPECT_EQ(out[10], Grey(255)) << c.what;
        EXPECT_EQ(out[11], Grey(0)) << c.what;
        EXPECT_EQ(out[12], c.at12) << c.what;
        EXPECT_EQ(out[235], c.at235) << c.what;
        EXPECT_EQ(out[236], c.at236) << c.what;
        EXPECT_EQ(out[246], (PaletteEntry{255, 251, 240, 0})) << c.what;
        EXPECT_EQ(out[255], Grey(255)) << c.what;
    }
    PaletteEntry ramp[256];
    BuildSystemPalette(ramp, nullptr, nullptr);
    // The two halves of the ramp meet here: 254 - 126 and 255 - 127 are both 128.
    EXPECT_EQ(ramp[126], Grey(128));
    EXPECT_EQ(ramp[127], Grey(128)) << "the ramp steps over one value in its middle";
    EXPECT_EQ(ramp[245], Grey(10));
}

TEST(Brightness, ThePaletteScalesAndSaturates) {
    // The factor is fixed point with 4096 as one. Level 64 gives 2047, just under a half.
    EXPECT_EQ(BrightnessFactor(128), 4096);
    EXPECT_EQ(BrightnessFactor(64), 2047);
    EXPECT_EQ(BrightnessFactor(0), 0);
    struct Case {
        std::int32_t level;
        std::uint8_t expected;
    } cases[] = {{128, 200}, {64, 99}, {255, 255}, {0, 0}};
    // At level 64, 200 * 2047 / 4096 is 99.95, cut down to 99. At 255 the result would pass the
    // top of a byte and is held there instead of wrapping.
    for (const auto& c : cases) {
        g_Colours.basePalette[50] = {200, 10, 0, 7};
        // Scaling reads the base palette and writes the working one, so levels do not build up
        // from one case to the next.
        ScalePalette(BrightnessFactor(c.level));
        EXPECT_EQ(g_Colours.workingPalette[50].red, c.expected) << c.level;
        EXPECT_EQ(g_Colours.workingPalette[50].flags, 7) << "flags are kept";
    }
}

// The expected pixels follow from scaling 8-bit components and then dropping low bits. At level
// 255 green 128 nearly doubles and reaches 31, while blue 8 stays below 16 and remains 1.
TEST(Brightness, SixteenBitPixelsScaleEachComponentAsThePaletteDoes) {
    const PixelFormat f555 = PixelFormat::FromMasks(0x7C00, 0x03E0, 0x001F);
    const PixelFormat f565 = PixelFormat::FromMasks(0xF800, 0x07E0, 0x001F);
    const std::uint32_t key = ColourKey(248, 128, 8);
    struct Case {
        const char* format;
        const PixelFormat& f;
        std::int32_t level;
        std::uint16_t pixel;
        std::uint16_t normal; // the pixel at the normal level
    } cases[] = {
        // 248, 128, 8 at level 64 are 123, 63, 3, kept to the channels' bits.
        {"5:5:5", f555, 64, (15 << 10) | (7 << 5) | 0, (31 << 10) | (16 << 5) | 1},
        {"5:5:5", f555, 128, (31 << 10) | (16 << 5) | 1, (31 << 10) | (16 << 5) | 1},
        {"5:5:5", f555, 255, (31 << 10) | (31 << 5) | 1, (31 << 10) | (16 << 5) | 1},
        {"5:6:5", f565, 64, (15 << 11) | (15 << 5) | 0, (31 << 11) | (32 << 5) | 1},
        {"5:6:5", f565, 0, 0, (31 << 11) | (32 << 5) | 1},
    };
    for (const auto& c : cases) {
        // The tables hold pixels of one format, so they are built anew for each case before being
        // scaled.
        BuildPixelTables(c.f);
        ScalePixelTable(c.f, BrightnessFactor(c.level));
        EXPECT_EQ(g_Colours.workingPixels[key], c.pixel) << c.format << " at " << c.level;
        EXPECT_EQ(g_Colours.basePixels[key], c.normal) << "the base table stays";
    }
}

TEST(ColourTables, NearestEntriesWithTheLowerIndexWinningTies) {
    // The entries not set below are black, so black has many equal matches and must resolve to
    // index 0.
    PaletteEntry palette[256] = {};
    palette[5] = {248, 0, 0, 0};
    palette[9] = {248, 0, 0, 0};
    palette[20] = {0, 0, 248, 0};
    palette[30] = {120, 0, 120, 0};
    palette[40] = {128, 128, 128, 0};
    std::vector<std::uint8_t> inverse(kInverseTableBytes), modulate(kPairTableBytes),
        average(kPairTableBytes);
    ComputeInverseTable(palette, inverse.data());
    EXPECT_EQ(inverse[ColourKey(248, 0, 0)], 5) << "the same colour twice: the lower index";
    // This colour is not in the palette; entry 5 is only 8 away in red and in green.
    EXPECT_EQ(inverse[ColourKey(240, 8, 0)], 5);
    EXPECT_EQ(inverse[ColourKey(0, 0, 0)], 0);
    EXPECT_EQ(inverse[ColourKey(0, 0, 200)], 20);
    // The blend tables look their results up in the inverse table, so that one has to be computed
    // first.
    ComputeBlendTables(palette, inverse.data(), modulate.data(), average.data());
    // A pair's place is the first index times 256 plus the second. The mean of 248, 0, 0 and 0, 0,
    // 248 is 124, 0, 124, nearest to entry 30.
    EXPECT_EQ(average[5 * 256 + 20], 30) << "the mean of red and blue is purple";
    EXPECT_EQ(average[20 * 256 + 5], 30);
    // Grey 128 has to act as a factor of about one. Were it a half, red would drop to 124, no
    // nearer to entry 5 than to black.
    EXPECT_EQ(modulate[5 * 256 + 40], 5) << "red times mid grey stays red";
    EXPECT_EQ(modulate[40 * 256 + 40], 40);
    // The two colours share no component, so each product is zero.
    EXPECT_EQ(modulate[20 * 256 + 5], 0) << "blue times red is black";
}

} // namespace
