// The texture fills: TXTR texels packed into 5:6:5 and 5:5:5 by the display's shifts, ZRLE
// runs of transparent texels and palette pixels, and data that runs short or rows that run
// long never leaving the image.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/d3d_texture_fill.h"

namespace {

constexpr std::int32_t k565[3] = {8, 3, -3};
constexpr std::int32_t k555[3] = {7, 2, -3};
constexpr std::uint16_t kUntouched = 0xABCD;

// A 4 x 2 image inside a 5-texel-wide surface, every texel marked untouched.
struct Surface {
    std::vector<std::uint16_t> texels = std::vector<std::uint16_t>(10, kUntouched);
    TextureTarget Target(std::int32_t width = 4, std::int32_t height = 2) {
        return {reinterpret_cast<std::uint8_t*>(texels.data()), 10, width, height};
    }
    std::uint16_t At(int x, int y) const { return texels[static_cast<std::size_t>(y * 5 + x)]; }
};

TEST(TextureFill, TxtrTexelsArePackedByTheDisplaysShifts) {
    struct Case {
        std::uint8_t r, g, b;
        const std::int32_t* shifts;
        std::uint16_t texel;
    } cases[] = {
        {8, 16, 24, k565, 0x0883},
        {8, 16, 24, k555, 0x0443},
        {255, 255, 255, k565, 0xFFDF}, // green's lowest bit is never set
        {255, 255, 255, k555, 0x7FFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PackTexel(c.r, c.g, c.b, c.shifts), c.texel);
}

TEST(TextureFill, AShortTxtrLeavesTheRestAsItWas) {
    Surface s;
    std::vector<std::uint8_t> data(3 * 5 + 2, 255); // five texels and two bytes
    FillTxtr(s.Target(), data.data(), data.size(), k565);
    EXPECT_EQ(s.At(3, 0), 0xFFDF);
    EXPECT_EQ(s.At(4, 0), kUntouched) << "outside the image";
    EXPECT_EQ(s.At(0, 1), 0xFFDF);
    EXPECT_EQ(s.At(1, 1), kUntouched) << "the data ran out";
}

TEST(TextureFill, ATxtrWiderThanItsTextureIsCutAtTheEdge) {
    Surface s;
    // Two rows of six texels into a 4 x 2 image: texels 4 and 5 of each row are skipped.
    std::vector<std::uint8_t> data;
    for (std::uint8_t t = 0; t < 12; ++t)
        data.insert(data.end(), {static_cast<std::uint8_t>(t * 8), 0, 0});
    TextureTarget target = s.Target();
    target.dataWidth = 6;
    FillTxtr(target, data.data(), data.size(), k565);
    EXPECT_EQ(s.At(3, 0), PackTexel(24, 0, 0, k565));
    EXPECT_EQ(s.At(4, 0), kUntouched);
    EXPECT_EQ(s.At(0, 1), PackTexel(48, 0, 0, k565)) << "the second row starts at texel 6";
    EXPECT_EQ(s.At(3, 1), PackTexel(72, 0, 0, k565));
}

TEST(TextureFill, ZrleRowsWriteTransparentRunsAndPalettePixels) {
    std::uint16_t pixels[256];
    for (int i = 0; i < 256; ++i)
        pixels[i] = static_cast<std::uint16_t>(0x1000 + i);
    struct Case {
        const char* what;
        std::int32_t width;
        std::vector<std::uint8_t> data;
        std::vector<std::uint16_t> rows; // the 5 x 2 surface afterwards
    } cases[] = {
        {"three transparent texels, then indices 5 and 6",
         5,
         {0x03, 0x82, 5, 6, 0x80},
         {0, 0, 0, 0x1005, 0x1006, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched}},
        {"a row longer than the image stops at its width",
         4,
         {0x86, 1, 2, 3, 4, 5, 6, 0x80, 0x02, 0x80},
         {0x1001, 0x1002, 0x1003, 0x1004, kUntouched, 0, 0, kUntouched, kUntouched, kUntouched}},
        {"indices cut off by the end of the data",
         4,
         {0x01, 0x84, 7},
         {0, 0x1007, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched,
          kUntouched, kUntouched}},
    };
    for (const Case& c : cases) {
        Surface s;
        FillZrle(s.Target(c.width), c.data.data(), c.data.size(), pixels);
        EXPECT_EQ(s.texels, c.rows) << c.what;
    }
}

} // namespace
