// Where a character, an item, a place or the player stands: the 8-byte position record.
#pragma once

#include <cstdint>

// A position on a deck, copied whole and stored in the saved game as it lies here: x and y on
// the ground plane (y is the world's depth axis), the cell (room) within the deck, the deck
// (0..16), and a spare byte carried along.
struct Position {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint16_t cell = 0;
    std::uint8_t deck = 0;
    std::uint8_t spare = 0;
};
static_assert(sizeof(Position) == 8);
