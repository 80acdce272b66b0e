// Item kinds and instances: the chains of what each character carries and what lies on each
// deck's floor, taking, dropping and giving with their checks and events, moving instances,
// quantities, repairs, and the items section of the saved game.
#include "world/items.h"
#include "world/devices.h"

#include <algorithm>
#include <iterator>

#include "crew/character.h"
#include "crew/script_events.h"
#include "world/item_models.h"
#include "world/save_stream.h"
#include "world/world_objects.h"

// Keeps every item instance in one linked chain, either the chain of the character holding it or
// the chain of the deck whose floor it lies on. The holder bits inside the instance decide which
// chain that is, so each move unlinks the item first, rewrites the holder bits and then appends it
// again. Take, drop and give share MoveItem, which runs the checks and fires a script event;
// MoveItemInstance and PlaceItemAtCharacter relocate an item without that event. BuildItemChains
// must run on a new game's instances before the chains are used, while LoadItems restores saved
// links after checking them.
ItemKind g_ItemKinds[kItemKindCount];
ItemInstance g_ItemInstances[kItemInstanceCount];
std::uint16_t g_ItemNext[kItemInstanceCount];
std::uint16_t g_DeckItemHeads[kItemDeckHeads];
std::uint16_t g_ItemInstanceTotal = kItemInstanceCount;
std::uint32_t g_ItemClassKnown[kItemClassCount] = {};
std::int32_t g_ItemMachineBase = 0;

namespace {

enum class Move { kTake, kDrop, kGive };

// Only kinds up to this one are repaired.
constexpr std::int32_t kLastRepairableKind = 120;

Character* CharacterAt(std::int32_t index) {
    return index >= 0 && index < kCharacterCount ? &g_CrewState.characters[index] : nullptr;
}

// A character's number: its place in the crew table (its index byte outside it).
std::int32_t IndexOf(const Character& c) {
    const Character* first = g_CrewState.characters;
    if (&c >= first && &c < first + kCharacterCount) return static_cast<std::int32_t>(&c - first);
    return c.index;
}

// Whether the position's deck keeps the items dropped on its floor: the floor chains and the
// holder's deck and cell bits reach decks 0..13 and cells 0..255 only, so an item put down on
// the mazes would lie in no chain, or on another deck's floor.
bool HasFloor(const Position& p) {
    // Deck 13, cell 255 packs to 3583, which still fits the 12 holder bits; deck 16 would lose its
    // high bit and read back as deck 0.
    return p.deck < kItemDeckHeads && p.cell <= 0xFF;
}

// Deck 3, cell 18 gives 3 * 256 + 18 = 786, the same form that FloorDeck and FloorCell take apart.
std::uint16_t FloorHolder(const Position& p) {
    return static_cast<std::uint16_t>(p.deck << 8 | p.cell);
}

// The head of the chain the instance belongs to by its holder; null for a holder outside the
// tables.
std::uint16_t* ChainHead(const ItemInstance& item) {
    // The held bit decides how the holder number reads: 5 is character 5 when held, but deck 0,
    // cell 5 when lying. Changing either field on a linked item therefore points this function at
    // the wrong chain.
    if (item.Held()) {
        Character* c = CharacterAt(item.Holder());
        return c ? &c->itemHead : nullptr;
    }
    // Four deck bits can give 14 or 15, which have no head, so the range is checked before
    // indexing.
    const std::int32_t deck = item.FloorDeck();
    return deck < kItemDeckHeads ? &g_DeckItemHeads[deck] : nullptr;
}

// How many instances of the chain from `head` pass the test (never more steps than instances).
template <typename Test> std::int32_t CountChain(std::uint16_t head, Test test) {
    std::int32_t n = 0;
    // kNoItem is 65535, above every instance number, so the same test ends the walk at the chain's
    // end and at a bad index. The step limit ends it if the links loop.
    for (std::int32_t i = head, steps = 0; i < kItemInstanceCount && steps < kItemInstanceCount;
         i = g_ItemNext[i], ++steps)
        n += test(i) ? 1 : 0;
    return n;
}

void FireItemEvent(std::int32_t event, const Character& c, std::int32_t instance,
                   std::int32_t previousHolder) {
    // The order of the five values is what scripts see as parameters, so a take or drop fills the
    // fourth with an empty value to keep the instance in the fifth.
    TaggedValue values[5];
    std::int32_t n = 0;
    values[n++] = {TaggedKind::kItem, g_ItemInstances[instance].Kind()};
    values[n++] = {TaggedKind::kLocation, GetLocationAt(c.position)};
    values[n++] = {TaggedKind::kCharacter, IndexOf(c)};
    // The giver for a gift; the instance always at p4.
    values[n++] = event == kEventItemGiven ? TaggedValue{TaggedKind::kCharacter, previousHolder}
                                           : TaggedValue{};
    values[n++] = {TaggedKind::kItem, instance};
    FireScriptEvent(g_CrewState, event, values, n);
}

// The common body of take, drop and give; `c` is the taker, the dropper or the receiver.
std::int32_t MoveItem(Character& c, std::int32_t instance, Move move, std::int32_t giver) {
    ItemInstance* item = Instance(instance);
    const ItemKind* kind = KindOf(instance);
    // A bad instance or kind number answers 0, which is none of the ItemResult codes.
    if (item == nullptr || kind == nullptr) return 0;
    // Lists the place the item is going to: the dropper's cell for a drop, otherwise what the
    // taker or receiver already holds. The count feeds both room checks below.
    ItemList list;
    list.room = kMoveListRoom;
    if (move == Move::kDrop)
        ListCellItems(c.position, list);
    else
        ListCharacterItems(c, list);
    // This call also clears a stale in-use bit, so an item whose user has walked away can be
    // moved.
    if (IsInstanceInUse(instance)) return ItemResult::kInUse;
    if (kind->itemClass > kLastPortableClass) return ItemResult::kNotPortable;
    if (list.count >= list.room) return ItemResult::kNoRoom;
    // Checked before anything changes, so the PlaceItemAtCharacter call for a drop further down
    // cannot refuse and its result need not be read.
    if (move == Move::kDrop && !HasFloor(c.position)) return ItemResult::kNoRoom;
    const std::int32_t index = IndexOf(c);
    if (move == Move::kDrop) {
        if (!item->Held() && item->Holder() == FloorHolder(c.position))
            return ItemResult::kAlreadyThere;
    } else {
        if (item->Held() && item->Holder() == index) return ItemResult::kAlreadyHeld;
        if (!CanCarry(c, instance, 0)) return ItemResult::kCannotCarry;
        // With 16 items held, a take is refused but a gift is still accepted by making room. A
        // gift to the player is laid on the floor at the player's feet and returns before the
        // event below. Any other receiver first drops the first item of its list, then goes on to
        // receive the gift.
        if (list.count >= kMaxHeldItems) {
            if (move == Move::kTake) return ItemResult::kNoRoom;
            if (index == kPlayerCharacter)
                return PlaceItemAtCharacter(c, instance) ? ItemResult::kDone : ItemResult::kNoRoom;
            // This nested call runs as a drop, which never enters this branch, so the recursion
            // goes one level deep. It fires its own drop event before the gift's event.
            if (DropItem(c, list.entries[0]) != ItemResult::kDone) return ItemResult::kNoRoom;
        }
    }
    // Read before the move overwrites the holder bits. The passed giver stands in when the item
    // was lying on a floor, whose holder number is a deck and cell rather than a character.
    const std::int32_t previousHolder = item->Held() ? item->Holder() : giver;
    if (move == Move::kDrop) {
        PlaceItemAtCharacter(c, instance);
    } else {
        // Unlinking finds the old chain through the holder bits, and the model is removed at the
        // old floor position, so both come before SetHeld and SetHolder. AppendItem then follows
        // the new bits.
        UnlinkItem(instance);
        if (!item->Held()) RemoveItemModel(ItemPosition(instance), instance);
        item->SetHeld(true);
        item->SetHolder(static_cast<std::uint32_t>(index));
        AppendItem(instance);
    }
    const std::int32_t event = move == Move::kTake   ? kEventItemTaken
                               : move == Move::kDrop ? kEventItemDropped
                                                     : kEventItemGiven;
    // Fired only after the holder and chains are updated; refused moves have already returned
    // without an event.
    FireItemEvent(event, c, instance, previousHolder);
    return ItemResult::kDone;
}

} // namespace

ItemInstance* Instance(std::int32_t instance) {
    return instance >= 0 && instance < kItemInstanceCount ? &g_ItemInstances[instance] : nullptr;
}

ItemKind* KindOf(std::int32_t instance) {
    const ItemInstance* item = Instance(instance);
    return item && item->Kind() < kItemKindCount ? &g_ItemKinds[item->Kind()] : nullptr;
}

// A held item has no place of its own, since its stored x and y are not updated while it is
// carried. A bad instance or holder number gives a default Position.
Position ItemPosition(std::int32_t instance) {
    const ItemInstance* item = Instance(instance);
    if (item == nullptr) return {};
    if (item->Held()) {
        const Character* c = CharacterAt(item->Holder());
        return c ? c->position : Position{};
    }
    Position p;
    p.Set(item->X(), item->Y(), static_cast<std::uint16_t>(item->FloorCell()),
          static_cast<std::uint8_t>(item->FloorDeck()));
    return p;
}

// Clears every head, link and linked bit before appending, because AppendItem ignores an instance
// still marked as linked and walks whatever the heads contain.
void BuildItemChains() {
    std::fill(std::begin(g_DeckItemHeads), std::end(g_DeckItemHeads), kNoItem);
    for (Character& c : g_CrewState.characters)
        c.itemHead = kNoItem;
    // Kind 220 too: a new game never follows the triggers of an earlier one.
    for (ItemKind& kind : g_ItemKinds)
        kind.scripts = nullptr;
    std::fill(std::begin(g_ItemNext), std::end(g_ItemNext), kNoItem);
    g_ItemMachineBase = 0;
    for (ItemInstance& item : g_ItemInstances) {
        item.SetInUse(false);
        item.SetLinked(false);
    }
    for (std::int32_t i = 0; i < kItemInstanceCount; ++i) {
        ItemInstance& item = g_ItemInstances[i];
        const ItemKind* kind = KindOf(i);
        // An instance with a kind outside the table stays out of all chains.
        if (kind == nullptr) continue;
        item.SetBits(kind->defaultBits);
        // Appending in index order fixes the chain order: instances 5, 9 and 200 on one deck are
        // chained 5, 9, 200, whatever their cells.
        AppendItem(i);
        // What the player carries at the start is known from the outset, without a cover name.
        if (item.Linked() && item.Held() && item.Holder() == kPlayerCharacter)
            RevealItemKind(item.Kind());
    }
}

void UnlinkItem(std::int32_t instance) {
    ItemInstance* item = Instance(instance);
    if (item == nullptr || !item->Linked()) return;
    item->SetLinked(false);
    // The pointer addresses the slot that leads to an instance, first the head and then each next
    // entry, so removing the first item and a middle one is the same assignment.
    std::uint16_t* link = ChainHead(*item);
    for (std::int32_t steps = 0; link && *link != kNoItem && steps < kItemInstanceCount; ++steps) {
        if (*link == instance) {
            *link = g_ItemNext[instance];
            break;
        }
        // A link outside the table would index past g_ItemNext, so the walk stops there.
        if (*link >= kItemInstanceCount) break;
        link = &g_ItemNext[*link];
    }
    g_ItemNext[instance] = kNoItem;
}

// Does nothing for an item already linked, so an item must be unlinked before it can join another
// chain. With no chain for its holder it stays unlinked.
void AppendItem(std::int32_t instance) {
    ItemInstance* item = Instance(instance);
    if (item == nullptr || item->Linked()) return;
    std::uint16_t* link = ChainHead(*item);
    for (std::int32_t steps = 0; link && *link != kNoItem; ++steps) {
        // Finding the instance already in the chain, a bad index or more steps than instances ends
        // the append with no link written, as a second entry would turn the chain into a loop.
        if (*link == instance || *link >= kItemInstanceCount || steps >= kItemInstanceCount) return;
        link = &g_ItemNext[*link];
    }
    if (link == nullptr) return;
    *link = static_cast<std::uint16_t>(instance);
    g_ItemNext[instance] = kNoItem;
    item->SetLinked(true);
}

std::int32_t TakeItem(Character& taker, std::int32_t instance) {
    return MoveItem(taker, instance, Move::kTake, IndexOf(taker));
}

std::int32_t DropItem(Character& dropper, std::int32_t instance) {
    return MoveItem(dropper, instance, Move::kDrop, IndexOf(dropper));
}

// The receiver is the character MoveItem works on; the giver passes only its number, for the
// event.
std::int32_t GiveItem(Character& giver, std::int32_t instance, Character& receiver) {
    return MoveItem(receiver, instance, Move::kGive, IndexOf(giver));
}

// The holder argument is a cell number when toFloor is set and a character number otherwise. Apart
// from stopping the device, nothing changes until the limits have been checked. Unlike MoveItem,
// it does not test the item's class, weight or in-use bit.
std::int32_t MoveItemInstance(std::int32_t instance, std::int32_t holder, std::int32_t deck,
                              std::int32_t toFloor, std::int16_t x, std::int16_t y) {
    ItemInstance* item = Instance(instance);
    if (item == nullptr) return 0;
    // The hand-held device that shows an instance the player holds stops when it moves.
    if (item->Held() && item->Holder() == kPlayerCharacter && instance == DeviceInUse())
        StopDevice();
    std::uint16_t newHolder = 0;
    if (toFloor) {
        if (deck < 0 || deck >= kItemDeckHeads || holder < 0 || holder > 0xFF) return 0;
        newHolder = static_cast<std::uint16_t>(deck << 8 | holder);
        // The floor for items not in play takes any number of them, so the limit is skipped there.
        if (newHolder != kUnusedFloor) {
            // A deck's chain mixes all its cells, so the holder is compared to pick out the one
            // cell. Machines do not count, nor does the item itself, which lets it be moved within
            // a full cell: 15 others pass, 16 others refuse.
            const std::int32_t lying = CountChain(g_DeckItemHeads[deck], [&](std::int32_t i) {
                const ItemInstance& other = g_ItemInstances[i];
                return i != instance && i > kLastMachineInstance && !other.Held() &&
                       other.Holder() == newHolder;
            });
            if (lying >= kMaxFloorItems) return 0;
        }
    } else {
        Character* c = CharacterAt(holder);
        if (c == nullptr) return 0;
        // Leaving out the item itself lets a character with 16 items be handed one of those 16
        // again.
        const std::int32_t held = CountChain(c->itemHead, [&](std::int32_t i) {
            return i != instance && g_ItemInstances[i].Held();
        });
        if (held >= kMaxHeldItems) return 0;
        newHolder = static_cast<std::uint16_t>(holder);
    }
    if (!item->Held()) {
        RemoveItemModel(ItemPosition(instance), instance);
        // An item brought into play with place 0, 0 keeps the x and y already stored in it, so a
        // caller can put it on a floor without knowing its coordinates.
        if (item->Holder() == kUnusedFloor && toFloor && x == 0 && y == 0) {
            x = item->X();
            y = item->Y();
        }
    }
    // The chain is left under the old holder and joined under the new one. The place is set before
    // PlaceItemModel, which gets its position from the stored floor place.
    UnlinkItem(instance);
    item->SetHolder(newHolder);
    item->SetHeld(!toFloor);
    if (toFloor) item->SetPlace(x, y);
    AppendItem(instance);
    if (toFloor) PlaceItemModel(ItemPosition(instance), instance);
    return 1;
}

// Checks the floor first, so a refusal changes nothing. It does not count what already lies in the
// cell and fires no item event itself; callers do their own checks.
std::int32_t PlaceItemAtCharacter(const Character& character, std::int32_t instance) {
    ItemInstance* item = Instance(instance);
    if (item == nullptr || !HasFloor(character.position)) return 0;
    if (!item->Held()) RemoveItemModel(ItemPosition(instance), instance);
    UnlinkItem(instance);
    item->SetHeld(false);
    item->SetHolder(FloorHolder(character.position));
    item->SetPlace(character.position.x, character.position.y);
    AppendItem(instance);
    PlaceItemModel(ItemPosition(instance), instance);
    return 1;
}

// The in-use bit is cleared lazily: nothing here resets it when the user walks off, but the next
// query finds the user in another cell and clears it. Asking can therefore change the instance.
std::int32_t IsInstanceInUse(std::int32_t instance) {
    ItemInstance* item = Instance(instance);
    if (item == nullptr || !item->InUse()) return 0;
    const Character* user = CharacterAt(item->User());
    if (user && IsSameCell(user->position, ItemPosition(instance))) return 1;
    item->SetInUse(false);
    return 0;
}

// Only the weight 255 forbids carrying; a weight of 254 passes. The character plays no part, and
// the load already carried is not added up.
std::int32_t CanCarry(const Character&, std::int32_t instanceOrKind, std::int32_t isKind) {
    const ItemKind* kind = nullptr;
    if (isKind)
        kind = instanceOrKind >= 0 && instanceOrKind < kItemKindCount ? &g_ItemKinds[instanceOrKind]
                                                                      : nullptr;
    else
        kind = KindOf(instanceOrKind);
    return kind && kind->weight != kCannotCarry ? 1 : 0;
}

std::int32_t HasSkill(const Character& character, std::int32_t skill) {
    // Skill 0 means that none is needed. Otherwise the value must be above 10, so 11 passes and 10
    // does not.
    if (skill == 0) return 1;
    return skill > 0 && skill < kSkillBytes && character.skills[skill] > 10 ? 1 : 0;
}

std::int32_t RepairKitKind(const Character&, std::int32_t kind) {
    if (kind < 0 || kind >= kItemKindCount) return -1;
    const std::uint8_t c = g_ItemKinds[kind].itemClass;
    // Classes 10 to 16 have no repair kit, and CanRepairMachine turns the -1 into a refusal.
    if (c >= 10 && c <= 16) return -1;
    return c == 3 || c == 5 || c == 6 ? kElectricalRepairKit : kMechanicalRepairKit;
}

// Answers 1 when the repair can go ahead, and 0, 17 or 18 for the different refusals. The kit is
// written only after the skill check, so it means something only when the answer is 1.
std::int32_t CanRepairMachine(const Character& character, std::int32_t instance,
                              std::uint16_t& kit) {
    const ItemKind* kind = KindOf(instance);
    if (kind == nullptr) return 0;
    const std::int32_t k = g_ItemInstances[instance].Kind();
    if (k > kLastRepairableKind) return 0;
    // Only the player is held back by a cover name; RevealItemKind clears it.
    if (IndexOf(character) == kPlayerCharacter && kind->coverName != 0) return 18;
    if (!HasSkill(character, kind->skill)) return 17;
    const std::int32_t needed = RepairKitKind(character, k);
    kit = static_cast<std::uint16_t>(needed);
    return needed < 0 ? 0 : 1;
}

std::int32_t GetQuantity(std::int32_t instance) {
    const ItemInstance* item = Instance(instance + g_ItemMachineBase);
    return item ? item->Quantity() : 0;
}

void AddQuantity(std::int32_t instance, std::int32_t amount) {
    ItemInstance* item = Instance(instance + g_ItemMachineBase);
    if (item == nullptr) return;
    // The quantity has seven bits, so a negative sum would wrap to a large value if it were not
    // clamped. 90 plus 20 is stored as 100, and 30 minus 50 as 0.
    item->SetQuantity(std::clamp(item->Quantity() + amount, 0, kMaxQuantity));
    // Passes the number without the base, because UpdateWorkingBit adds g_ItemMachineBase itself.
    UpdateWorkingBit(instance);
}

void ReduceQuantity(std::int32_t instance, std::int32_t amount) {
    AddQuantity(instance, -amount);
}

void UpdateWorkingBit(std::int32_t instance) {
    ItemInstance* item = Instance(instance + g_ItemMachineBase);
    // Recomputed from the quantity each time: 50 sets the bit and 49 clears it.
    if (item) item->SetWorking(item->Quantity() >= kWorkingQuantity);
}

void SetItemKindKnown(std::int32_t kind) {
    if (kind >= 0 && kind < kItemKindCount) g_ItemKinds[kind].known = 1;
}

// Goes further than SetItemKindKnown: it also drops the cover name and marks the whole item class
// as known.
void RevealItemKind(std::int32_t kind) {
    if (kind < 0 || kind >= kItemKindCount) return;
    ItemKind& k = g_ItemKinds[kind];
    k.known = 1;
    k.coverName = 0;
    if (k.itemClass < kItemClassCount) g_ItemClassKnown[k.itemClass] = 1;
}

// BuildItemChains empties every kind's trigger list, so triggers have to be attached after it.
void AttachItemKindScript(std::int32_t kind, ScriptTrigger* node) {
    if (kind >= 0 && kind < kItemKindCount) PushScriptTrigger(g_ItemKinds[kind].scripts, node);
}

namespace {

// The items section as it is read, before it is taken.
struct ItemsSection {
    std::uint16_t total = 0;
    std::uint8_t cover[kItemKindCount] = {};
    std::uint8_t known[kItemKindCount] = {};
    std::uint32_t classKnown[kItemClassCount] = {};
    ItemInstance instances[kItemInstanceCount];
    std::uint16_t next[kItemInstanceCount] = {};
    std::uint16_t heads[kItemDeckHeads] = {};
};

bool IsLink(std::uint16_t link) {
    return link == kNoItem || link < kItemInstanceCount;
}

// Every index names what the tables hold, and no chain loops or reaches an instance twice.
bool IsSound(const ItemsSection& s) {
    if (s.total != kItemInstanceCount) return false;
    std::uint8_t incoming[kItemInstanceCount] = {};
    for (std::int32_t i = 0; i < kItemInstanceCount; ++i) {
        const ItemInstance& item = s.instances[i];
        if (item.Kind() >= kItemKindCount || !IsLink(s.next[i])) return false;
        if (item.Held() ? item.Holder() >= kCharacterCount : item.FloorDeck() >= kItemDeckHeads)
            return false;
        if (s.next[i] != kNoItem && ++incoming[s.next[i]] > 1) return false;
    }
    for (const std::uint16_t head : s.heads) {
        if (!IsLink(head)) return false;
        if (head != kNoItem && ++incoming[head] > 1) return false;
    }
    // With at most one way into each instance, a loop is a walk that never ends.
    for (std::int32_t i = 0; i < kItemInstanceCount; ++i) {
        // A closed ring such as 4 to 7 to 4 gives each member just one way in, so the counts above
        // miss it; walking from every instance finds it even when no head leads there.
        std::int32_t at = i;
        for (std::int32_t steps = 0; at != kNoItem; ++steps, at = s.next[at])
            if (steps > kItemInstanceCount) return false;
    }
    return true;
}

} // namespace

// The class words are 32-bit words, as the saved game's words are.
void SaveItems() {
    SaveStream& s = g_SaveStream;
    s.WriteU16(g_ItemInstanceTotal);
    for (const ItemKind& kind : g_ItemKinds) {
        s.WriteU8(kind.coverName);
        s.WriteU8(kind.known);
    }
    s.Align4();
    for (const std::uint32_t word : g_ItemClassKnown)
        s.WriteU32(word);
    for (const ItemInstance& item : g_ItemInstances)
        for (const std::uint32_t word : item.words)
            s.WriteU32(word);
    for (const std::uint16_t next : g_ItemNext)
        s.WriteU16(next);
    for (const std::uint16_t head : g_DeckItemHeads)
        s.WriteU16(head);
    s.Align4();
}

std::int32_t LoadItems() {
    SaveStream& s = g_SaveStream;
    // Everything is read into this copy first, so a short or unsound section leaves the game's
    // tables untouched.
    static ItemsSection section;
    section = ItemsSection();
    section.total = s.ReadU16();
    for (std::int32_t k = 0; k < kItemKindCount; ++k) {
        section.cover[k] = s.ReadU8();
        section.known[k] = s.ReadU8();
    }
    s.SkipAlign4();
    for (std::uint32_t& word : section.classKnown)
        word = s.ReadU32();
    for (ItemInstance& item : section.instances)
        for (std::uint32_t& word : item.words)
            word = s.ReadU32();
    for (std::uint16_t& next : section.next)
        next = s.ReadU16();
    for (std::uint16_t& head : section.heads)
        head = s.ReadU16();
    s.SkipAlign4();
    // Both tests come before the first assignment to the live tables. The kinds' script lists are
    // not part of the section and stay as they are.
    if (s.Failed() || !IsSound(section)) return 0;
    g_ItemInstanceTotal = section.total;
    for (std::int32_t k = 0; k < kItemKindCount; ++k) {
        g_ItemKinds[k].coverName = section.cover[k];
        g_ItemKinds[k].known = section.known[k];
    }
    std::copy(std::begin(section.classKnown), std::end(section.classKnown), g_ItemClassKnown);
    std::copy(std::begin(section.instances), std::end(section.instances), g_ItemInstances);
    std::copy(std::begin(section.next), std::end(section.next), g_ItemNext);
    std::copy(std::begin(section.heads), std::end(section.heads), g_DeckItemHeads);
    return 1;
}
