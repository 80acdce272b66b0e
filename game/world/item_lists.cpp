// Listings of items: what a character carries, what lies in a cell or near a position, the
// known kinds of a class, and the searches over them.
#include <cstdint>

#include "crew/character.h"
#include "world/items.h"

namespace {

// The squared distance within which an item lies near a position (512 units).
constexpr std::int64_t kNearSquared = 512 * 512;
// The last kind, inclusive, that ListKnownKindsOfClass scans for a class that is not portable;
// kind 121 is left out whatever its class.
constexpr std::int32_t kLastMachineKind = 120;

// The room is the caller's own setting, so it is kept and only cut down to kMaxItemList: Add tests
// nothing but the room.
void StartList(ItemList& list, std::uint16_t kind) {
    list.kind = kind;
    list.totalWeight = 0;
    list.count = 0;
    if (list.room > kMaxItemList) list.room = kMaxItemList;
}

// Appends an entry while the caller's room lasts; false once the list is full.
bool Add(ItemList& list, std::int32_t entry, std::int32_t weight) {
    if (list.count >= list.room) return false;
    list.entries[list.count++] = static_cast<std::uint16_t>(entry);
    // The total is cut to 16 bits and wraps: 65500 + 100 gives 64.
    list.totalWeight = static_cast<std::uint16_t>(list.totalWeight + weight);
    return true;
}

// Walks the chain from its head (never more steps than instances), listing what passes.
template <typename Test> void ListChain(ItemList& list, std::uint16_t head, Test test) {
    // A link of kItemInstanceCount or more ends the chain. The step count ends the walk even when
    // the links form a ring.
    for (std::int32_t i = head, steps = 0; i < kItemInstanceCount && steps < kItemInstanceCount;
         i = g_ItemNext[i], ++steps) {
        if (!test(g_ItemInstances[i])) continue;
        // An instance without a kind is still listed, with weight 0.
        const ItemKind* kind = KindOf(i);
        if (!Add(list, i, kind ? kind->weight : 0)) return;
    }
}

} // namespace

void ListCharacterItems(const Character& character, ItemList& list) {
    StartList(list, ItemListKind::kCharacter);
    ListChain(list, character.itemHead, [](const ItemInstance& item) { return item.Held(); });
}

void ListCellItems(const Position& position, ItemList& list) {
    StartList(list, ItemListKind::kCell);
    // The list is already reset here, so a deck without a chain answers an empty list, not the
    // caller's old entries.
    if (position.deck >= kItemDeckHeads) return;
    // The holder number has the deck in the high byte and the cell in the low one: deck 2, cell 5
    // gives 0x0205.
    const auto holder = static_cast<std::uint16_t>(position.deck << 8 | (position.cell & 0xFF));
    // The chain runs through the whole deck, so each item's holder is compared. Held items are
    // ruled out first, in case their holder word equals this number.
    ListChain(list, g_DeckItemHeads[position.deck],
              [&](const ItemInstance& item) { return !item.Held() && item.Holder() == holder; });
}

void ListItemsNear(const Position& position, ItemList& list) {
    // Near also means in the same cell: an item just across a cell edge is not found, however
    // close.
    ListCellItems(position, list);
    list.kind = ItemListKind::kNear;
    std::uint16_t kept = 0;
    std::uint16_t weight = 0;
    for (std::uint16_t e = 0; e < list.count; ++e) {
        const ItemInstance& item = g_ItemInstances[list.entries[e]];
        // The differences are widened to 64 bits before squaring, so far positions cannot
        // overflow.
        const std::int64_t dx = std::int64_t{item.X()} - position.x;
        const std::int64_t dy = std::int64_t{item.Y()} - position.y;
        // The limit itself still counts as near. Offsets 300 and 400 give 250000, within 262144,
        // and stay; 400 and 400 give 320000 and drop out.
        if (dx * dx + dy * dy > kNearSquared) continue;
        const ItemKind* kind = KindOf(list.entries[e]);
        weight = static_cast<std::uint16_t>(weight + (kind ? kind->weight : 0));
        // The list is packed in place and keeps its order; kept never passes e, so no unread entry
        // is overwritten.
        list.entries[kept++] = list.entries[e];
    }
    list.count = kept;
    list.totalWeight = weight;
}

void ListKnownKindsOfClass(std::int32_t itemClass, ItemList& list) {
    StartList(list, ItemListKind::kKnownKinds);
    const bool portable = itemClass <= kLastPortableClass;
    const std::int32_t first = portable ? kFirstPortableKind : 0;
    const std::int32_t last = portable ? kItemKindCount - 1 : kLastMachineKind;
    for (std::int32_t k = first; k <= last; ++k) {
        const ItemKind& kind = g_ItemKinds[k];
        if (kind.itemClass != itemClass || kind.coverName != 0 || !kind.known) continue;
        // The entries are kind numbers here, not instances, so ListContains must search such a
        // list with compareKinds and skipInUse both 0.
        if (!Add(list, k, kind.weight)) return;
    }
}

std::int32_t ListContains(const ItemList& list, std::int32_t value, std::int32_t compareKinds,
                          std::int32_t skipInUse) {
    for (std::uint16_t e = 0; e < list.count && e < kMaxItemList; ++e) {
        const std::int32_t instance = list.entries[e];
        // An instance in use is passed over, so a later free one of the same kind can still match.
        if (skipInUse && IsInstanceInUse(instance)) continue;
        const ItemInstance* item = Instance(instance);
        // An entry without an instance compares as -1, which is no kind number.
        const std::int32_t compared = compareKinds ? (item ? item->Kind() : -1) : instance;
        if (compared == value) return 1;
    }
    return 0;
}

std::int32_t FindItemOfKind(const Character& character, std::int32_t kind) {
    ItemList list;
    ListCharacterItems(character, list);
    // The first match in chain order wins.
    for (std::uint16_t e = 0; e < list.count; ++e)
        if (g_ItemInstances[list.entries[e]].Kind() == kind) return list.entries[e];
    return kNoItem;
}

// With inCell set the whole cell is searched, else only what ListItemsNear keeps of it.
std::int32_t FindItemOfKind(const Position& position, std::int32_t kind, std::int32_t inCell) {
    ItemList list;
    if (inCell)
        ListCellItems(position, list);
    else
        ListItemsNear(position, list);
    for (std::uint16_t e = 0; e < list.count; ++e)
        if (g_ItemInstances[list.entries[e]].Kind() == kind) return list.entries[e];
    return kNoItem;
}
