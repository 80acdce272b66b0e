// The Location table: resolving its places, its flags and locks, its script lists and its
// saved part.
#include "world/locations.h"

#include <algorithm>
#include <iterator>

#include "world/deck.h"
#include "world/location_names.h"
#include "world/route_data.h"
#include "world/save_stream.h"
#include "world/scene_cells.h"
#include "world/world_driver.h"
#include "world/world_objects.h"

// Keeps the station's Locations in one global table and links them to the route network, the doors
// and the saved game. ResolveLocationPlaces must run before the locks are used, since it turns the
// cells into the 0-based form that the door calls share with the route keys. A lock lives in two
// places: the flag here, which is saved, and the doors of the loaded deck, which LockDeckLocations
// sets again from the flags. Functions that take a Location number ignore one outside the table.
Location g_Locations[kLocationCount];
std::int16_t g_LocationCategoryMarks[kLocationCategories] = {};
std::uint8_t g_DeckClosed[kClosedDecks] = {};

namespace {

// The names are the program's own and never change.
const bool g_locationNamesGiven = [] {
    // Runs during static initialisation, so the names are in before main starts, and neither
    // ResolveLocationPlaces nor LoadLocations touches them.
    for (std::int32_t l = 0; l < kLocationCount; ++l)
        g_Locations[l].name = kLocationNames[l];
    return true;
}();

bool IsLocation(std::int32_t location) {
    return location >= 0 && location < kLocationCount;
}

void SetLocked(std::int32_t location, std::int32_t locked) {
    if (!IsLocation(location)) return;
    Location& l = g_Locations[location];
    // Changes the lock bit alone: unlocking flags 0x11 leaves 0x10, so the known bit survives.
    l.flags = static_cast<std::uint8_t>(locked ? l.flags | LocationFlag::kLocked
                                               : l.flags & ~LocationFlag::kLocked);
    SetCellDoorsLocked(l.deck, l.cell, locked);
}

} // namespace

void ResolveLocationPlaces() {
    // Location 0 is left out and keeps its cell as it is.
    for (std::int32_t i = 1; i < kLocationCount; ++i) {
        Location& l = g_Locations[i];
        // Each call takes off another 1, so this may run just once for each fresh set of cells. It
        // comes before the deck test, so Locations off the station decks become 0-based too. A
        // cell of 0 would wrap to 65535.
        l.cell = static_cast<std::uint16_t>(l.cell - 1);
        if (l.deck < 0 || l.deck > kLastStationDeck) continue;
        const std::int32_t places = GetPlaceCount(l.deck);
        if (places < 0) continue;
        std::int32_t first = -1, count = 0;
        FindPlacesByKey(l.deck, l.cell, first, count);
        // A cell without a route place gets the deck's place count, one past the last valid index:
        // on a deck of 40 places that is 40. Users of place must allow for this value.
        l.place = static_cast<std::int16_t>(first >= 0 ? first : places);
    }
}

std::int32_t LocationFlagRank(std::int32_t location) {
    if (!IsLocation(location)) return 0;
    // The known bit is masked out first, or it would outrank the lower bits: flags 0x14 give 3
    // (from 0x04), and 0x10 alone gives 0.
    const std::uint8_t flags = g_Locations[location].flags & ~LocationFlag::kKnown;
    for (std::int32_t bit = 7; bit >= 0; --bit)
        if (flags & (1u << bit)) return bit + 1;
    return 0;
}

void LockLocation(std::int32_t location) {
    SetLocked(location, 1);
}

void UnlockLocation(std::int32_t location) {
    SetLocked(location, 0);
}

void LockDeckLocations() {
    // Sets locks but clears none: doors of a Location whose flag is clear keep the state they
    // already have.
    for (const Location& l : g_Locations)
        if (l.flags & LocationFlag::kLocked) SetCellDoorsLocked(l.deck, l.cell, 1);
}

void AttachLocationScript(std::int32_t location, ScriptTrigger* node) {
    // With a number outside the table the node is not attached to any list.
    if (IsLocation(location)) PushScriptTrigger(g_Locations[location].scripts, node);
}

void SaveLocations() {
    // The order and widths here must match LoadLocations exactly. The 14 marks take 28 bytes; the
    // 239 flags and 14 closed bytes together take 253, hence the second alignment. Cells, places
    // and script lists are not written.
    SaveStream& s = g_SaveStream;
    for (const std::int16_t mark : g_LocationCategoryMarks)
        s.WriteU16(static_cast<std::uint16_t>(mark));
    s.Align4();
    for (const Location& l : g_Locations)
        s.WriteU8(l.flags);
    for (const std::uint8_t closed : g_DeckClosed)
        s.WriteU8(closed);
    s.Align4();
}

// The doors follow at the next deck load. A section cut short changes nothing.
void LoadLocations() {
    SaveStream& s = g_SaveStream;
    // Everything is read into local copies first, so that a failure halfway cannot leave old and
    // new values mixed in the globals.
    std::int16_t marks[kLocationCategories];
    std::uint8_t flags[kLocationCount];
    std::uint8_t closed[kClosedDecks];
    for (std::int16_t& mark : marks)
        mark = static_cast<std::int16_t>(s.ReadU16());
    s.SkipAlign4();
    s.ReadBytes(flags, sizeof flags);
    s.ReadBytes(closed, sizeof closed);
    s.SkipAlign4();
    // One test after all the reads is enough, because nothing global has been changed up to here.
    if (s.Failed()) return;
    std::copy(std::begin(marks), std::end(marks), g_LocationCategoryMarks);
    for (std::int32_t l = 0; l < kLocationCount; ++l)
        g_Locations[l].flags = flags[l];
    std::copy(std::begin(closed), std::end(closed), g_DeckClosed);
}
