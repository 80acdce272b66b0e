// Locations: the 239 named places of the station, their flags (locked, known), script lists,
// the category marks and the per-deck closed bytes, and their saved part.
#pragma once

#include <cstdint>

struct ScriptTrigger;

constexpr std::int32_t kLocationCount = 239;
constexpr std::int32_t kLocationCategories = 14;
constexpr std::int32_t kClosedDecks = 14;
// The highest deck a Location may name.
constexpr std::int16_t kLastLocationDeck = 16;

namespace LocationFlag {
constexpr std::uint8_t kLocked = 0x01; // the doors into its cell are locked
constexpr std::uint8_t kKnown = 0x10;  // known to the player
} // namespace LocationFlag

// One Location. In memory it keeps the fields and their order; the game data's 16-byte record
// is read field by field (see the new-game tables).
struct Location {
    const char* name = nullptr;
    std::int16_t deck = 0;
    std::uint16_t cell = 0; // 1-based in the game data, 0-based once the places are resolved
    std::int16_t place = 0; // the first route place of its deck keyed by its cell
    std::uint8_t bytes[3] = {};
    std::uint8_t flags = 0;
    ScriptTrigger* scripts = nullptr;
    std::uint8_t more[4] = {}; // the second is the Location's category 0..13
};

extern Location g_Locations[kLocationCount];
// Per category 1 once a Location of it is known.
extern std::int16_t g_LocationCategoryMarks[kLocationCategories];
// Per deck 0..13: non-zero while characters may not walk to it.
extern std::uint8_t g_DeckClosed[kClosedDecks];

// At a new game, after the routes are in: the cells become 0-based and each Location of a
// station deck takes the first place of its cell.
void ResolveLocationPlaces();
// The 1-based position of the highest flag bit other than the known bit, 0 when none.
std::int32_t LocationFlagRank(std::int32_t location);
// Locked: the doors into its cell lock when they are on the loaded deck, or when its deck loads.
void LockLocation(std::int32_t location);
void UnlockLocation(std::int32_t location);
// Applies the locks of the Locations on the loaded deck (deck loading).
void LockDeckLocations();
void AttachLocationScript(std::int32_t location, ScriptTrigger* node);

// Inside the crew section of the saved game, through the save stream.
void SaveLocations();
void LoadLocations();
