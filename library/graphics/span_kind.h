// SpanKind: the four bits of a span node's kind word that choose how its pixels are made.
#pragma once

#include <cstdint>

// Bits of the kind; the routines look at the low four bits of the kind word only.
enum SpanKind : std::uint32_t {
    kSpanShaded = 1,          // red, green and blue are interpolated across the span
    kSpanSemiTransparent = 2, // each pixel is averaged with the one already there
    kSpanKeyed = 4,           // textured kinds: texel 0 is not drawn
    kSpanTextured = 8,        // pixels come from a 256 x 256 texture
};

inline constexpr std::uint32_t kSpanKindCount = 16;
inline constexpr std::uint32_t kSpanKindMask = kSpanKindCount - 1;

// Kinds the span buffer holds back until the opaque spans of the frame are drawn: the
// semi-transparent ones and those with bit 2 (kinds 4 to 7 included, although their
// untextured forms draw opaque).
constexpr bool IsDeferredSpanKind(std::uint32_t kind) {
    return (kind & (kSpanSemiTransparent | kSpanKeyed)) != 0;
}
