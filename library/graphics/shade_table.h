// ShadeTable16: the 15-bit colour of a texel lit by a shade colour, looked up by the sum of
// the two colours with the lowest bit of red and green (and the bit above each field) masked
// off, so that the three field sums cannot run into each other.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t kShadeSumMask = 0x7BDF;
inline constexpr std::size_t kShadeTableEntries = 65536; // covers every masked sum

constexpr std::uint32_t ShadeTableIndex(std::uint32_t texel, std::uint32_t shade) {
    return (texel & kShadeSumMask) + (shade & kShadeSumMask);
}

// The table the shaded textured renderers share, while one exists (null otherwise). It is
// filled by BuildShadeTable16 and never written after, so that a lit texel looked up in it may
// as well be worked out field by field.
extern const std::uint16_t* BuiltShadeTable16;

// Fills kShadeTableEntries entries. Per field the result is texel + shade - 16 in 5-bit
// units, limited to 0..31, so a mid-grey shade (16, 16, 16) leaves the texel as it is.
void BuildShadeTable16(std::uint16_t* table);
