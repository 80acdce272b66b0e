// Stand-ins for world calls and flags the shell already uses: each records that it was used and
// does nothing else, until the world's own module replaces it.
#include "world/world_pending.h"

#include <cstddef>

#include "graphics/screen_surface.h"
#include "world/deck_access.h"
#include "world/game_clock.h"
#include "world/world_pending_record.h"

namespace world_pending {
std::int32_t g_StopAmbienceCalls = 0;
std::int32_t g_StartAmbienceCalls = 0;
std::int32_t g_WriteSavedGameCalls = 0;
std::int32_t g_ReadSavedGameCalls = 0;
std::int32_t g_SavedGameAnswer = 0;
PendingDeck g_LoadedDeck;
} // namespace world_pending

std::int32_t g_AmbiencePlaying = 0;

// Stand-ins until the game sound module plays the ambience itself.
void StopAmbience() {
    ++world_pending::g_StopAmbienceCalls;
    g_AmbiencePlaying = 0;
}

void StartAmbience() {
    ++world_pending::g_StartAmbienceCalls;
    g_AmbiencePlaying = 1;
}

// Stand-ins until the player motion module owns the two inertia switches (both on).
std::int32_t g_ForwardInertia = 1;
std::int32_t g_RotationInertia = 1;

// Stand-in until the new-game tables reset the clock with the rest of the world's start
// values: only the clock is put back here.
void ResetGameClock() {
    g_GameClock = GameClock();
    g_GameFrameCounter = 0;
}

// Stand-ins until the deck loader and the screen effects keep their state: nothing loads and
// nothing arrives; a load's begin and end switch its flag and the display's per-frame clear,
// and the arrival's end only clears its flag.
std::int32_t g_DeckLoading = 0;
std::int32_t g_DeckLoadingFrames = 0;
std::int32_t g_DeckArrival = 0;
std::int32_t g_ArrivalCountdown = 0;

void BeginDeckLoading() {
    g_DeckLoading = 1;
    g_DeckLoadingFrames = 0;
    // The white flashes build up over the last picture.
    ScreenClearFlag = 0;
}

void EndDeckLoading() {
    g_DeckLoading = 0;
    ScreenClearFlag = 1;
}

void FinishDeckLoad() {}

void StartDeckArrival() {}

void EndDeckArrival() {
    g_DeckArrival = 0;
}

// Stand-ins until the saved-game body is written and read: both fail unless a test says.
std::int32_t WriteSavedGame() {
    ++world_pending::g_WriteSavedGameCalls;
    return world_pending::g_SavedGameAnswer;
}

std::int32_t ReadSavedGame() {
    ++world_pending::g_ReadSavedGameCalls;
    return world_pending::g_SavedGameAnswer;
}

// Stand-ins, replaced by deck loading: the deck in memory is the one a test describes.
namespace {

const world_pending::PendingDeckCell* PendingCell(std::int32_t cell) {
    const auto& cells = world_pending::g_LoadedDeck.cells;
    if (world_pending::g_LoadedDeck.deck < 0 || cell < 0 ||
        static_cast<std::size_t>(cell) >= cells.size())
        return nullptr;
    return &cells[static_cast<std::size_t>(cell)];
}

} // namespace

bool IsLoadedDeck(std::int32_t deck) {
    return world_pending::g_LoadedDeck.deck >= 0 && deck == world_pending::g_LoadedDeck.deck;
}

std::int32_t LoadedDeckCellCount() {
    if (world_pending::g_LoadedDeck.deck < 0) return 0;
    return static_cast<std::int32_t>(world_pending::g_LoadedDeck.cells.size());
}

std::int32_t CellEdgeCount(std::int32_t cell) {
    const auto* c = PendingCell(cell);
    return c ? static_cast<std::int32_t>(c->edges.size()) : 0;
}

std::int32_t CellEdgeNeighbour(std::int32_t cell, std::int32_t edge) {
    const auto* c = PendingCell(cell);
    if (!c || edge < 0 || static_cast<std::size_t>(edge) >= c->edges.size()) return -1;
    return c->edges[static_cast<std::size_t>(edge)];
}

std::int32_t CellContentCount(std::int32_t cell) {
    const auto* c = PendingCell(cell);
    return c ? static_cast<std::int32_t>(c->contents.size()) : 0;
}

std::uint16_t CellContentEntry(std::int32_t cell, std::int32_t entry) {
    const auto* c = PendingCell(cell);
    if (!c || entry < 0 || static_cast<std::size_t>(entry) >= c->contents.size()) return 0;
    return c->contents[static_cast<std::size_t>(entry)];
}
