// The cells that particular decks always count as seen when the current cell lists them, and
// deck 6's cells that other seen cells hide again.
#pragma once

#include <cstdint>

struct ForcedSeenCell {
    std::int16_t deck;
    std::int16_t cell;
};
inline constexpr ForcedSeenCell kForcedSeenCells[] = {
    {1, 62},  {4, 143}, {4, 144}, {4, 145},  {4, 146},  {6, 120}, {6, 121},
    {6, 122}, {7, 151}, {8, 138}, {10, 188}, {13, 115}, {14, 77},
};
// On deck 6, cell 121 is hidden again when cell 25 or 32 is seen, and cell 122 when cell 42 is;
// standing in cell 27 the player sees 121 whatever else is seen.
inline constexpr std::int32_t kPortalCorrectedDeck = 6;
inline constexpr std::int32_t kDeck6Hidden = 121;
inline constexpr std::int32_t kDeck6HiddenBy[2] = {25, 32};
inline constexpr std::int32_t kDeck6SecondHidden = 122;
inline constexpr std::int32_t kDeck6SecondHiddenBy = 42;
inline constexpr std::int32_t kDeck6ShownFrom = 27;
