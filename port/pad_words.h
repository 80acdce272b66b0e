// The pad words: the raw word the game shell writes from the keys and the pointer, and the
// held, previous and pressed words that the frame's latch computes from it. Only the low 16
// bits are used.
#pragma once

#include <cstdint>

struct PadWords {
    std::uint32_t raw = 0;
    std::uint32_t held = 0;
    std::uint32_t previous = 0;
    std::uint32_t pressed = 0; // held and not held at the frame before, or gone down since
    // The bits whose keys went down since the last latch, up again or not: a key pressed and
    // released between two frames still counts as held and pressed for one frame.
    std::uint32_t wentDown = 0;
};

inline PadWords g_Pad;
