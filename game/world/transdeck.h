// The deck transport's tables: the station cells of the four lift shafts on each station deck,
// the shaft points and arrival headings, the decks' access bytes, the stations' holds and panel
// destinations, and the walkers queued at each station.
#pragma once

#include <cstdint>

constexpr std::int32_t kTransDecks = 13;
constexpr std::int32_t kShafts = 4;
// A use holds a shaft's stations this many frames.
constexpr std::int32_t kStationHoldFrames = 180;

// The cell of each deck's station per shaft, -1 none.
extern const std::int16_t kStationCells[kTransDecks][kShafts];
// Where one arriving by shaft s stands, and the heading it arrives with.
struct ShaftPoint {
    std::int16_t x = 0;
    std::int16_t y = 0;
};
extern const ShaftPoint kShaftPoints[kShafts];
extern const std::int32_t kStationHeadings[kShafts];

// Per deck 1 when the panels may choose it (the script command for deck access sets them; the
// last byte is never a deck).
extern std::uint8_t g_TransDeckAccess[kTransDecks + 1];
// Frames left of each station's hold (0 free; negative while the player stands in it), the deck
// its panel shows (-1 none) and the walkers queued at it.
extern std::int32_t g_StationHolds[kTransDecks][kShafts];
extern std::int16_t g_StationDestinations[kTransDecks][kShafts];
extern std::int16_t g_LiftQueues[kTransDecks][kShafts];

// A new game's tables: only deck 3 (the Dock) may be chosen, nothing held, shown or queued.
void ResetTransDeck();
// The station cell of the shaft on the deck, -1 none (also for a deck or shaft outside).
std::int32_t StationCell(std::int32_t deck, std::int32_t shaft);
// Every world tick: holds count down; a hold that runs out clears its station's destination.
// Negative holds keep counting down and stay held.
void UpdateTransDeckHolds();
// 1 when the shaft's station is held on either deck.
std::int32_t StationsHeld(std::int32_t shaft, std::int32_t a, std::int32_t b);
// Holds the shaft's station on both decks for a use; or, while the player stands in them, until
// the player leaves.
void HoldStations(std::int32_t shaft, std::int32_t a, std::int32_t b);
void HoldStationsForPlayer(std::int32_t shaft, std::int32_t a, std::int32_t b);
// The panel of the shaft's station on the deck shows the destination deck.
void SetStationDestination(std::int32_t deck, std::int32_t shaft, std::int32_t destination);
// The walkers queued at a station: -1 for a deck or shaft outside the tables.
std::int32_t LiftQueueCount(std::int32_t deck, std::int32_t shaft);
void ChangeLiftQueue(std::int32_t deck, std::int32_t shaft, std::int32_t change);
// Shaft doors are always opening.
struct Door;
void ShaftDoorStep(Door& door);
// Around loading the crew: the queue counters emptied, then counted again from the walkers
// queued at a lift.
void ClearLiftQueues();
void RebuildLiftQueues();
// The deck transport's section of the saved game: the 13 access bytes padded to 16, then for
// each shaft and, within it, each deck the hold and the destination as i16 (224 bytes). A hold
// beyond the i16 is saved at its end (a station held by the player for more than 18 minutes
// stays held). LoadTransDeck takes nothing and answers false when the section was cut short or
// names a destination that is no station deck.
void SaveTransDeck();
bool LoadTransDeck();
