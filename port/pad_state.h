// The game's pad queries over the latched pad words: which bits are held this frame, which went
// down at this frame, and taking pressed bits away from later readers of the same frame.
#pragma once

#include <cstdint>

#include "port/pad_words.h"

// The mask's bits that are held this frame.
std::uint32_t PadHeld(std::uint16_t mask);
// 1 when every bit of the mask is held, else 0.
std::int32_t PadAllHeld(std::uint16_t mask);
// The mask's bits that went down at this frame.
std::uint32_t PadPressed(std::uint16_t mask);
// Takes the mask's bits out of this frame's pressed word, so that later readers of the frame do
// not see them; answers the new pressed word.
std::uint32_t PadClear(std::uint16_t mask);
// The world start calls it; the latch needs no preparation.
void InitPad();
