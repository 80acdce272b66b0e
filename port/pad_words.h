// The pad words: the raw word the game shell writes from the keys and the pointer, and the
// held, previous and pressed words that the frame's latch computes from it. Only the low 16
// bits are used.
#pragma once

#include <cstdint>

struct PadWords {
    std::uint32_t raw = 0;
    std::uint32_t held = 0;
    std::uint32_t previous = 0;
    std::uint32_t pressed = 0; // held and not held at the frame before
};

inline PadWords g_Pad;
