// What the world's stand-ins recorded, for tests.
#pragma once

#include <cstdint>
#include <vector>

namespace world_pending {
extern std::int32_t g_StopAmbienceCalls;
extern std::int32_t g_StartAmbienceCalls;
extern std::int32_t g_WriteSavedGameCalls;
extern std::int32_t g_ReadSavedGameCalls;
// What the saved-game stand-ins answer (0: failed).
extern std::int32_t g_SavedGameAnswer;

// The deck in memory as the deck-access stand-ins give it: its number (-1: none loaded) and, per
// cell, the neighbour cells of its room edges (negative: a wall) and its content list.
struct PendingDeckCell {
    std::vector<std::int32_t> edges;
    std::vector<std::uint16_t> contents;
};
struct PendingDeck {
    std::int32_t deck = -1;
    std::vector<PendingDeckCell> cells;
};
extern PendingDeck g_LoadedDeck;
} // namespace world_pending
