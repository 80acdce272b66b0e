// Where a character, an item, a place or the player stands: the 8-byte position record, and
// the tests that decide whether two positions are together, in one place or within sight.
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

    void Set(std::int16_t newX, std::int16_t newY, std::uint16_t newCell, std::uint8_t newDeck) {
        x = newX;
        y = newY;
        cell = newCell;
        deck = newDeck;
    }
};
static_assert(sizeof(Position) == 8);

// Decks 13..16 (the mazes) have no route graph and no Locations.
constexpr std::uint8_t kFirstMazeDeck = 13;

// 1 when both stand in one cell of one deck.
std::int32_t IsSameCell(const Position& a, const Position& b);
// 1 when both stand on one deck no more than `distance` apart, counted as |dx| + |dy|.
std::int32_t IsWithinDistance(const Position& a, const Position& b, std::int32_t distance);
// The Location of the position's cell, or -1: a maze deck, a deck without a route graph, a cell
// outside the deck's table, or a cell that belongs to no Location.
std::int32_t GetLocationAt(const Position& position);
// 1 when the two are within the distance (or, with `sameCellCounts`, in one cell) and in one
// Location; two positions outside any Location count as in one.
std::int32_t IsPositionNear(const Position& a, const Position& b, std::int32_t distance,
                            std::int32_t sameCellCounts);
// 1 when b can be seen from a: near as above, or in a room that opens onto the other's, or,
// when both have a Location and are close, in a room that the other's room lists as seen.
std::int32_t IsPositionInSight(const Position& a, const Position& b, std::int32_t distance);

// Appends the 8 bytes of the position to the saved game's stream; reads them back. A read that
// fails at the stream's end leaves the position as it was.
void SavePosition(const Position& position);
void LoadPosition(Position& position);

// Puts the position on a route place of its cell and answers the place: with n < 0 the least
// held place (x moved aside by 300 per character holding it), else the place n steps after
// the cell's first one. The cell and deck stay; the caller takes the place. A cell without
// such a place leaves the position as it is and answers -1.
std::int32_t ChooseWaypoint(Position& position, std::int16_t n);
