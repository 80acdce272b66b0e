// Fixed-point helpers shared by the span routines: the packed 8.8 interpolants, the shade
// colour and the texel address.
#pragma once

#include <cstdint>

// Two 8.8 values in one word, the first in the high half. Stepped by one 32-bit addition:
// a negative low step borrows from the high half, which the high step makes good, so each
// value stays exact while it stays within 0..65535. Everything wraps, hence unsigned.
constexpr std::uint32_t PackSpanPair(std::uint16_t high, std::uint16_t low) {
    return (static_cast<std::uint32_t>(high) << 16) | low;
}

// Per-pixel step of one 8.8 value over n pixels (n > 0): signed, truncated toward zero.
constexpr std::uint32_t SpanStep(std::uint16_t right, std::uint16_t left, std::int32_t n) {
    return static_cast<std::uint32_t>((static_cast<std::int32_t>(right) - left) / n);
}

// The packed step of a pair: the high step in the high half plus the signed low step.
constexpr std::uint32_t PackSpanStep(std::uint32_t highStep, std::uint32_t lowStep) {
    return (highStep << 16) + lowStep;
}

// The shade colour from red and green packed (red high) and blue in the high half of its
// word: the upper five bits of each component's integer part.
constexpr std::uint32_t SpanShadeColour(std::uint32_t redGreen, std::uint32_t blue) {
    return ((redGreen >> 27) << 10) | (((redGreen >> 11) & 0x1F) << 5) | (blue >> 27);
}

// v integer * 256 + u integer from u and v packed (u high). Only the integer byte of each
// coordinate counts, so coordinates wrap at 256 and the index stays inside the 256 x 256
// texture.
constexpr std::uint32_t SpanTexelIndex(std::uint32_t uv) {
    return (uv & 0xFF00) | (uv >> 24);
}
