// A character's perception: the characters in front of it on its deck, and the items lying in
// its cell, each raising the see event; the items also become facts.
#include "crew/character.h"
#include "crew/crew_step.h"
#include "crew/deck_lists.h"
#include "crew/knowledge.h"
#include "port/fixed_math.h"
#include "world/items.h"
#include "world/scene_cells.h"
#include "world/world_driver.h"

namespace {

constexpr std::int32_t kEyeAhead = 5120; // a quarter turn past a whole one: 4096 ahead
constexpr std::uint16_t kCellBits = 0x0FFF;
constexpr std::int32_t kLastSeenKind = 2; // content kinds 0..2 are seen through

std::int64_t Squared(std::int64_t d) {
    return d * d;
}

// On the shown deck: whether the observer's cell lists the cell as one it sees into.
bool CellSeesCell(std::int32_t from, std::int32_t to) {
    const CellContents contents = GetCellContents(from);
    for (std::uint32_t i = 0; i < contents.count; ++i) {
        const auto entry =
            static_cast<std::uint16_t>(contents.entries[2 * i] | contents.entries[2 * i + 1] << 8);
        if ((entry & kCellBits) == to && entry >> 12 <= kLastSeenKind) return true;
    }
    return false;
}

} // namespace

std::int32_t CanSee(const Character& observer, const Character& seen) {
    const Position& a = observer.position;
    const Position& b = seen.position;
    if (a.deck >= kDeckLists || a.deck != b.deck) return 0;
    if (a.deck == g_CurrentDeck && !CellSeesCell(a.cell, b.cell)) return 0;
    const std::int32_t heading = kEyeAhead - observer.walker.heading;
    const std::int64_t eyeX = a.x + rcos(heading);
    const std::int64_t eyeY = a.y + rsin(heading);
    const std::int64_t distance = Squared(b.x - a.x) + Squared(b.y - a.y);
    if (distance >= kSightRadiusSquared) return 0;
    const std::int64_t fromEye = Squared(b.x - eyeX) + Squared(b.y - eyeY);
    return fromEye < kSightRadiusSquared - (distance >> 2) - (distance >> 1) ? 1 : 0;
}

void FullUpdate(Character& ch) {
    if (ch.index == kPlayerCharacter) return;
    // A character off the decks sees no one and nothing.
    const DeckListEntry* list = DeckListOf(ch.position.deck);
    if (list == nullptr) return;
    TaggedValue p[4];
    p[1] = {TaggedKind::kLocation, GetLocationAt(ch.position)};
    p[3] = {TaggedKind::kCharacter, ch.index};
    for (std::int32_t i = 0; i < list->count; ++i) {
        const Character& m = g_CrewState.characters[list->characters[i]];
        if (&m == &ch || !CanSee(ch, m)) continue;
        p[2] = {TaggedKind::kCharacter, m.index};
        FireScriptEvent(g_CrewState, kEventSee, p, 4);
    }
    ItemList items;
    ListCellItems(ch.position, items);
    const std::int32_t place = ch.position.deck * 256 + ch.position.cell;
    for (std::int32_t i = 0; i < items.count; ++i) {
        const std::int32_t kind = g_ItemInstances[items.entries[i]].Kind();
        p[0] = {TaggedKind::kItem, kind};
        FireScriptEvent(g_CrewState, kEventSee, p, 4);
        AddFact(ch, kFactItemAt, kind, 0, place, 0);
    }
}
