// The fixed hotspots where the player starts a database terminal, a machine panel or the
// deck-transport panel: per deck a range of the table, and the four panels of a station cell.
#pragma once

#include <cstdint>

struct Hotspot {
    std::int16_t x;
    std::int16_t y;
    std::int32_t kind;
};
static_assert(sizeof(Hotspot) == 8);

constexpr std::int32_t kHotspotTerminal = 0;
constexpr std::int32_t kHotspotMachine = 1;
constexpr std::int32_t kHotspotTransDeck = 2;

// Deck d (0..12) uses the entries from its start up to the next deck's.
inline constexpr std::uint8_t kHotspotStart[14] = {0, 0, 0, 0, 0, 0, 3, 4, 6, 8, 8, 10, 13, 15};
inline constexpr Hotspot kHotspots[] = {
    {0, -8600, 1},    {0, 8600, 1},      {-333, 10962, 0},  {-9430, 6888, 0},  {-15253, -650, 0},
    {-8234, 5392, 1}, {-6938, 11926, 1}, {11366, -6371, 1}, {3692, 4788, 1},   {6090, 7525, 1},
    {8186, 8190, 1},  {-15730, 3790, 0}, {-14696, 3966, 0}, {-1325, -9841, 1}, {7548, 9153, 1},
};
static_assert(sizeof(kHotspots) / sizeof(kHotspots[0]) == kHotspotStart[13]);
// In a deck-transport station cell these replace the deck's.
inline constexpr Hotspot kStationHotspots[4] = {
    {0, 1200, 2}, {1200, 0, 2}, {0, -1200, 2}, {-1200, 0, 2}};
