// ShadeTable16: texel lit by shade, per 5-bit field texel + shade - 16 within 0..31.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/shade_table.h"

namespace {

TEST(ShadeTable16, LightsTexelsByShade) {
    std::vector<std::uint16_t> table(kShadeTableEntries);
    BuildShadeTable16(table.data());
    struct Case {
        std::uint16_t texel, shade, lit;
    } cases[] = {
        // Mid-grey (16, 16, 16): red and green lose the lowest bit the mask drops.
        {0x7FFF, 0x4210, 0x7BDF}, {0x2108, 0x4210, 0x2108}, // (8, 8, 8) unchanged
        {0x7FFF, 0x7FFF, 0x7FFF},                           // bright shade stops at 31
        {0x7FFF, 0x0000, 0x39CF},                           // black shade: (14, 14, 15)
        {0x0000, 0x0000, 0x0000},                           // and stops at 0
        {0x7C00, 0x4210, 0x7800},                           // one field at a time: pure red
        {0x001F, 0x4210, 0x001F},                           // pure blue keeps its lowest bit
    };
    for (const Case& c : cases)
        EXPECT_EQ(table[ShadeTableIndex(c.texel, c.shade)], c.lit)
            << std::hex << c.texel << " by " << c.shade;
}

} // namespace
