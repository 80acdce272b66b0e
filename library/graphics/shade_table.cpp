// The build of ShadeTable16.
#include "graphics/shade_table.h"

const std::uint16_t* BuiltShadeTable16 = nullptr;

namespace {

// One field of the result from a field sum already scaled to 7 bits: under 0 gives 0, 128
// and over give 124; the field keeps bits 2 to 6.
std::uint16_t Field(std::int32_t scaled) {
    if (scaled < 0) scaled = 0;
    if (scaled >= 128) scaled = 124;
    return static_cast<std::uint16_t>((scaled >> 2) & 0x1F);
}

} // namespace

void BuildShadeTable16(std::uint16_t* table) {
    for (std::uint32_t k = 0; k < kShadeTableEntries; ++k) {
        // The masks leave four bits of red and green and five of blue in each colour, so
        // the sums take bits 11-15, 6-10 and 0-5 of the index.
        const auto redSum = static_cast<std::int32_t>((k >> 11) & 0x1F);
        const auto greenSum = static_cast<std::int32_t>((k >> 6) & 0x1F);
        const auto blueSum = static_cast<std::int32_t>(k & 0x3F);
        table[k] =
            static_cast<std::uint16_t>((Field(redSum * 8 - 64) << 10) |
                                       (Field(greenSum * 8 - 64) << 5) | Field(blueSum * 4 - 64));
    }
}
