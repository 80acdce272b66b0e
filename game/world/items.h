// Items: the item kinds, the 361 item instances in their chains (one per character, one per
// deck floor), moving them between characters and floors, listings, quantities and repairs.
#pragma once

#include <cstdint>

#include "world/position.h"

struct Character;
struct ScriptTrigger;

constexpr std::int32_t kItemKindCount = 221;
// Kinds 0..219 come from the game data at each new game; kind 220 is the program's own.
constexpr std::int32_t kLoadedItemKinds = 220;
constexpr std::int32_t kFirstPortableKind = 134;
constexpr std::int32_t kItemInstanceCount = 361;
// Instances 0..120 are the station's machines (instance m - 1 for machine m).
constexpr std::int32_t kLastMachineInstance = 120;
constexpr std::int32_t kItemClassCount = 34;
// Classes 0..17 are portable, 18..33 machines and fixtures; class 17 items keep a facing.
constexpr std::uint8_t kLastPortableClass = 17;
constexpr std::uint8_t kFacingClass = 17;
constexpr std::uint8_t kNoItemClass = 255;
constexpr std::uint8_t kCannotCarry = 255;
// Item chains: a next index per instance and a head per character and per deck 0..13.
constexpr std::uint16_t kNoItem = 0xFFFF;
constexpr std::int32_t kItemDeckHeads = 14;
// The floor where the items not in play lie: deck 0, cell 255.
constexpr std::uint16_t kUnusedFloor = 0x00FF;
// A character holds at most this many items, and a cell's floor this many portable ones.
constexpr std::int32_t kMaxHeldItems = 16;
constexpr std::int32_t kMaxFloorItems = 16;
constexpr std::int32_t kMaxQuantity = 100;
constexpr std::int32_t kWorkingQuantity = 50;
// Item kinds the repairs need.
constexpr std::uint16_t kElectricalRepairKit = 152;
constexpr std::uint16_t kMechanicalRepairKit = 153;

// One kind of item. In memory it keeps the fields and their order; the game data's 20-byte
// record is read field by field (see the new-game tables).
struct ItemKind {
    std::uint8_t number = 0;
    std::uint8_t flags = 0;         // bits 6-7 the article class, bits 4-5 the pronoun class
    std::uint8_t secondGeneric = 0; // generic item names, 0 none
    std::uint8_t firstGeneric = 0;
    const char* name = nullptr;
    std::uint8_t model = 0; // item model; 240 and above: scene emitter definition + 240
    std::uint8_t groupByte = 0;
    std::uint8_t itemClass = 0;
    std::uint8_t skill = 0; // the Character skill that repairing it needs
    std::uint8_t defaultBits = 0;
    std::uint8_t spareA[3] = {};
    std::uint8_t value = 0;
    std::uint8_t weight = 0; // 255: cannot be carried
    std::uint8_t coverName = 0;
    std::uint8_t useFlag = 0;
    std::uint8_t known = 0;
    std::uint8_t spareB[3] = {};
    ScriptTrigger* scripts = nullptr;
};

// One item instance: three 32-bit words, saved as they stand.
//   word 0: bits 0-15 kind, 16 held, 17 working, 18-24 condition or quantity, 25-30 the kind's
//           default bits (an emitter item's emitter while its model is shown);
//   word 1: bits 0-11 holder (the Character when held, else deck << 8 | cell), 12 in use at its
//           place, 13 linked into a chain, 14-19 the user while in use (for class 17 the same
//           bits times 256 are the model's heading);
//   word 2: x in the low half, y in the high half (signed).
struct ItemInstance {
    std::uint32_t words[3] = {};

    std::uint16_t Kind() const { return static_cast<std::uint16_t>(words[0] & 0xFFFF); }
    bool Held() const { return (words[0] >> 16) & 1; }
    bool Working() const { return (words[0] >> 17) & 1; }
    std::int32_t Quantity() const { return static_cast<std::int32_t>((words[0] >> 18) & 0x7F); }
    std::uint8_t Bits() const { return static_cast<std::uint8_t>((words[0] >> 25) & 0x3F); }
    std::uint16_t Holder() const { return static_cast<std::uint16_t>(words[1] & 0xFFF); }
    bool InUse() const { return (words[1] >> 12) & 1; }
    bool Linked() const { return (words[1] >> 13) & 1; }
    std::uint8_t User() const { return static_cast<std::uint8_t>((words[1] >> 14) & 0x3F); }
    std::int16_t X() const { return static_cast<std::int16_t>(words[2] & 0xFFFF); }
    std::int16_t Y() const { return static_cast<std::int16_t>(words[2] >> 16); }
    // The floor's deck and cell (when not held).
    std::int32_t FloorDeck() const { return Holder() >> 8; }
    std::int32_t FloorCell() const { return Holder() & 0xFF; }

    void SetKind(std::uint16_t kind) { Put(0, 0, 0xFFFF, kind); }
    void SetHeld(bool held) { Put(0, 16, 1, held); }
    void SetWorking(bool working) { Put(0, 17, 1, working); }
    void SetQuantity(std::int32_t q) { Put(0, 18, 0x7F, static_cast<std::uint32_t>(q)); }
    void SetBits(std::uint32_t bits) { Put(0, 25, 0x3F, bits); }
    void SetHolder(std::uint32_t holder) { Put(1, 0, 0xFFF, holder); }
    void SetInUse(bool inUse) { Put(1, 12, 1, inUse); }
    void SetLinked(bool linked) { Put(1, 13, 1, linked); }
    void SetUser(std::uint32_t user) { Put(1, 14, 0x3F, user); }
    void SetPlace(std::int16_t x, std::int16_t y) {
        words[2] = static_cast<std::uint16_t>(x) | std::uint32_t{static_cast<std::uint16_t>(y)}
                                                       << 16;
    }

private:
    void Put(int word, int shift, std::uint32_t mask, std::uint32_t value) {
        words[word] = (words[word] & ~(mask << shift)) | ((value & mask) << shift);
    }
};
static_assert(sizeof(ItemInstance) == 12);

// What the move operations answer.
namespace ItemResult {
constexpr std::int32_t kDone = 1;
constexpr std::int32_t kAlreadyThere = 6;
constexpr std::int32_t kAlreadyHeld = 7;
constexpr std::int32_t kNoRoom = 9;
constexpr std::int32_t kCannotCarry = 10;
constexpr std::int32_t kInUse = 15;
constexpr std::int32_t kNotPortable = 16;
} // namespace ItemResult

// The events the moves fire.
constexpr std::int32_t kEventItemDropped = 16;
constexpr std::int32_t kEventItemTaken = 22;
constexpr std::int32_t kEventItemGiven = 31;

// A listing: its kind (1 a character's items, 2 a cell's, 3 items near a position, 13 known
// kinds of a class), the total weight of the entries, and the entries. A listing stops at the
// room its caller gives (never beyond kMaxItemList).
constexpr std::int32_t kMaxItemList = kItemInstanceCount;
// The moves list into this much room and take a full list as no room.
constexpr std::int32_t kMoveListRoom = 32;
namespace ItemListKind {
constexpr std::uint16_t kCharacter = 1;
constexpr std::uint16_t kCell = 2;
constexpr std::uint16_t kNear = 3;
constexpr std::uint16_t kKnownKinds = 13;
} // namespace ItemListKind
struct ItemList {
    std::uint16_t kind = 0;
    std::uint16_t totalWeight = 0;
    std::uint16_t count = 0;
    std::uint16_t room = kMaxItemList;
    std::uint16_t entries[kMaxItemList] = {};
};

// The tables.
extern ItemKind g_ItemKinds[kItemKindCount];
extern ItemInstance g_ItemInstances[kItemInstanceCount];
extern std::uint16_t g_ItemNext[kItemInstanceCount];
extern std::uint16_t g_DeckItemHeads[kItemDeckHeads];
extern std::uint16_t g_ItemInstanceTotal;
// Per class whether the player knows it (32-bit words).
extern std::uint32_t g_ItemClassKnown[kItemClassCount];
// The offset the station systems give the quantities' instance numbers (0 until they set it).
extern std::int32_t g_ItemMachineBase;

// The instance, or null for a number outside the table.
ItemInstance* Instance(std::int32_t instance);
// The instance's kind record, or null for a kind outside the table.
ItemKind* KindOf(std::int32_t instance);
// Where the instance is: its holder's position when held, else its floor place.
Position ItemPosition(std::int32_t instance);

// Builds the chains at a new game from the instances' holders, in index order.
void BuildItemChains();
// Unlinks the instance from its chain, and appends it at the end of its holder's chain.
void UnlinkItem(std::int32_t instance);
void AppendItem(std::int32_t instance);

std::int32_t TakeItem(Character& taker, std::int32_t instance);
std::int32_t DropItem(Character& dropper, std::int32_t instance);
std::int32_t GiveItem(Character& giver, std::int32_t instance, Character& receiver);
// Moves the instance to a character (holder = its index) or to a floor (holder = the cell);
// 1 moved, 0 refused.
std::int32_t MoveItemInstance(std::int32_t instance, std::int32_t holder, std::int32_t deck,
                              std::int32_t toFloor, std::int16_t x, std::int16_t y);
// Puts the instance on the floor where the character stands: 1 put, 0 where no floor keeps
// items (the maze decks), and the instance stays where it was.
std::int32_t PlaceItemAtCharacter(const Character& character, std::int32_t instance);

// Listings (item_lists.cpp).
void ListCharacterItems(const Character& character, ItemList& list);
void ListCellItems(const Position& position, ItemList& list);
void ListItemsNear(const Position& position, ItemList& list);
void ListKnownKindsOfClass(std::int32_t itemClass, ItemList& list);
std::int32_t ListContains(const ItemList& list, std::int32_t value, std::int32_t compareKinds,
                          std::int32_t skipInUse);
// The first instance of the kind, or kNoItem: held by the character, or lying in the
// position's cell (inCell) or near it.
std::int32_t FindItemOfKind(const Character& character, std::int32_t kind);
std::int32_t FindItemOfKind(const Position& position, std::int32_t kind, std::int32_t inCell);

// 1 while the instance's user still stands in its cell; else bit 12 is cleared and 0.
std::int32_t IsInstanceInUse(std::int32_t instance);
std::int32_t CanCarry(const Character& character, std::int32_t instanceOrKind, std::int32_t isKind);
std::int32_t CanRepairMachine(const Character& character, std::int32_t instance,
                              std::uint16_t& kit);
std::int32_t RepairKitKind(const Character& character, std::int32_t kind);
std::int32_t HasSkill(const Character& character, std::int32_t skill);

std::int32_t GetQuantity(std::int32_t instance);
void AddQuantity(std::int32_t instance, std::int32_t amount);
void ReduceQuantity(std::int32_t instance, std::int32_t amount);
void UpdateWorkingBit(std::int32_t instance);

void SetItemKindKnown(std::int32_t kind);
void RevealItemKind(std::int32_t kind);
void AttachItemKindScript(std::int32_t kind, ScriptTrigger* node);

// The items section of the saved game, through the save stream. LoadItems answers 0 (and
// changes nothing) for a section whose indices or chains cannot be right.
void SaveItems();
std::int32_t LoadItems();
