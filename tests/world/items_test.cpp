// Items without a deck in memory: taking, dropping and giving with their results and events (on
// decks with and without a floor), the chains, moving instances, listings, quantities, repairs,
// world flags, reply kinds and the items section of the saved game.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "cleared_records.h"
#include "crew/character.h"
#include "crew/crew_pending_record.h"
#include "world/items.h"
#include "world/locations.h"
#include "world/new_game_tables.h"
#include "world/save_stream.h"
#include "world/world_objects.h"

namespace {

// Writes item kinds, instances and characters straight into the global tables, builds the chains
// from them, then drives the world's item functions and reads back return codes, listings,
// instance fields and the event trace. The order matters: records first, then BuildItemChains,
// then in-use bits, and last the call under test. All of this state outlives a test, so the
// fixture's constructor resets it, and tables of cases that need a clean world reset it again for
// each row. The save tests go one step further, writing the tables to a byte buffer and reading
// them back whole or damaged.
constexpr std::int32_t kBox = 140;       // portable, class 2, weight 5
constexpr std::int32_t kAnvil = 141;     // portable class, weight 255
constexpr std::int32_t kFixture = 142;   // class 18
constexpr std::int32_t kCovered = 143;   // portable, known under a cover name
// HoldSixteen takes 200 to 215, so a test that uses it places its other instances outside that
// range, such as 230.
constexpr std::int32_t kFirstFree = 200; // instances the tests place

// The cell is narrowed to 16 bits and the deck to 8. The default x and y of 100 differ from the
// player's 300 and 400, which lets a test tell whose place an item took.
Position At(std::int32_t deck, std::int32_t cell, std::int16_t x = 100, std::int16_t y = 100) {
    Position p;
    p.Set(x, y, static_cast<std::uint16_t>(cell), static_cast<std::uint8_t>(deck));
    return p;
}

// Googletest constructs the fixture anew for each test, so the constructor's Reset gives each one
// the same start whatever ran before it.
class Items : public ::testing::Test {
protected:
    Items() { Reset(); }
    // Characters at their places, the tests' kinds, every instance on the unused floor.
    static void Reset() {
        // Everyone starts on deck 5, away from the cells under test. Whether an item counts as in
        // use depends on its user standing in the item's cell, so a stray character there could
        // change a result.
        for (std::int32_t c = 0; c < kCharacterCount; ++c) {
            ClearCharacter(g_CrewState.characters[c], c);
            g_CrewState.characters[c].position = At(5, 40);
        }
        player().position = At(3, 5, 300, 400);
        // The first character shares the player's cell and the second stands one cell on. Tests
        // rely on this split to put a user beside an item or away from it.
        one().position = At(3, 5);
        two().position = At(3, 6);
        // The kinds' names are the program's own, given once at start-up: keep them for the
        // tests that run after these in the same process.
        for (ItemKind& k : g_ItemKinds) {
            // The clear resets the whole record, so the name pointer is carried around it by hand.
            const char* name = k.name;
            ClearItemKind(k);
            k.name = name;
        }
        for (ItemInstance& i : g_ItemInstances) {
            // A fresh record gets the unused floor as its holder, so that unplaced instances do
            // not turn up in the cells whose listings the tests compare.
            i = ItemInstance();
            i.SetHolder(kUnusedFloor);
        }
        Kind(kBox, 2, 5);
        Kind(kAnvil, 2, kCannotCarry);
        Kind(kFixture, 18, 5);
        // Kind returns the record, which lets the cover name be set in the same statement. Cover
        // name 3 keeps the kind disguised until something reveals it.
        Kind(kCovered, 4, 1).coverName = 3;
        crew_pending::ClearEventTrace();
        // The chains still describe the previous test's items until they are rebuilt from the
        // emptied table.
        BuildItemChains();
    }

    static Character& player() { return g_CrewState.characters[0]; }
    static Character& one() { return g_CrewState.characters[1]; }
    static Character& two() { return g_CrewState.characters[2]; }
    // The number is kept in 8 bits, enough for the kinds used here, which end at 220. Fields other
    // than these three keep what Reset left.
    static ItemKind& Kind(std::int32_t k, std::uint8_t itemClass, std::uint8_t weight) {
        g_ItemKinds[k].number = static_cast<std::uint8_t>(k);
        g_ItemKinds[k].itemClass = itemClass;
        g_ItemKinds[k].weight = weight;
        return g_ItemKinds[k];
    }
    // An instance held by the character, or lying at the position; chains are built again.
    static void Hold(std::int32_t i, std::int32_t kind, const Character& c) {
        // This writes the record alone. The item joins its character's chain when the test calls
        // BuildItemChains, so listing or moving it before that would work on old chains.
        g_ItemInstances[i].SetKind(static_cast<std::uint16_t>(kind));
        g_ItemInstances[i].SetHeld(true);
        g_ItemInstances[i].SetHolder(c.index);
    }
    static void Lay(std::int32_t i, std::int32_t kind, const Position& p) {
        g_ItemInstances[i].SetKind(static_cast<std::uint16_t>(kind));
        g_ItemInstances[i].SetHeld(false);
        // One field serves both cases: a character's index while the held bit is set, otherwise
        // deck and cell packed together. Deck 3, cell 5 becomes 3 * 256 + 5 = 773, so a cell must
        // stay below 256 or it would spill into the deck.
        g_ItemInstances[i].SetHolder(static_cast<std::uint32_t>(p.deck << 8 | p.cell));
        g_ItemInstances[i].SetPlace(p.x, p.y);
    }
    // Fills a character to the limit with instances 200 to 215. Calling it for a second character
    // hands over the same sixteen, so the first no longer holds them once the chains are rebuilt.
    static void HoldSixteen(const Character& c) {
        for (std::int32_t i = 0; i < kMaxHeldItems; ++i)
            Hold(kFirstFree + i, kBox, c);
    }
    static std::vector<std::int32_t> Listed(const ItemList& list) {
        return {list.entries, list.entries + list.count};
    }
    static std::vector<std::int32_t> CharacterItems(const Character& c) {
        ItemList list;
        ListCharacterItems(c, list);
        return Listed(list);
    }
    static std::vector<std::int32_t> CellItems(const Position& p) {
        ItemList list;
        ListCellItems(p, list);
        return Listed(list);
    }
};

// Each row builds a small world, performs one move and compares its result code. The rows come in
// near pairs, where one changed condition, such as where the user stands, turns success into
// refusal.
TEST_F(Items, TakeDropAndGiveAnswerTheirResults) {
    const std::int32_t item = 230;
    // A usedItem of -1 leaves all in-use bits clear. The user is a character's index and is read
    // only when usedItem names an instance.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<std::int32_t()> act;
        std::int32_t result;
        // Set in use by the user once the chains are built (building clears the bit).
        std::int32_t usedItem = -1, user = 0;
    } cases[] = {
        {"a character carrying 16 cannot take",
         [] {
             HoldSixteen(one());
             Lay(item, kBox, At(3, 5));
         },
         [] { return TakeItem(one(), item); }, ItemResult::kNoRoom},
        {"giving to a full character drops its first item first",
         [] {
             // The receiver's first item, 200, is free to be put down, which makes room for the
             // gift.
             HoldSixteen(one());
             Hold(item, kBox, two());
         },
         [] { return GiveItem(two(), item, one()); }, ItemResult::kDone},
        {"a give whose first drop fails gives no room",
         [] {
             // The same setup as the row above, but the loop marks 200 as in use by its own
             // carrier. It cannot be dropped, no place opens up and the gift is refused.
             HoldSixteen(one());
             Hold(item, kBox, two());
         },
         [] { return GiveItem(two(), item, one()); }, ItemResult::kNoRoom, kFirstFree, 1},
        {"giving to the full player puts it at the player's feet",
         [] {
             // Unlike another character, a full player drops nothing to make room. The gift is
             // laid on the floor and the give still counts as done.
             HoldSixteen(player());
             Hold(item, kBox, one());
         },
         [] { return GiveItem(one(), item, player()); }, ItemResult::kDone},
        {"dropping where it lies", [] { Lay(item, kBox, At(3, 5)); },
         [] { return DropItem(one(), item); }, ItemResult::kAlreadyThere},
        {"held by the taker", [] { Hold(item, kBox, one()); }, [] { return TakeItem(one(), item); },
         ItemResult::kAlreadyHeld},
        {"weight 255", [] { Lay(item, kAnvil, At(3, 5)); }, [] { return TakeItem(one(), item); },
         ItemResult::kCannotCarry},
        {"in use at its place", [] { Lay(item, kBox, At(3, 6)); },
         [] { return TakeItem(one(), item); }, ItemResult::kInUse, item, 2},
        {"its user gone from the cell", [] { Lay(item, kBox, At(3, 5)); },
         [] { return TakeItem(one(), item); }, ItemResult::kDone, item, 2},
        {"class above 17", [] { Lay(item, kFixture, At(3, 5)); },
         [] { return TakeItem(one(), item); }, ItemResult::kNotPortable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        c.arrange();
        // This has to come between arranging and marking. Marking first would lose the in-use bit
        // and turn the expected refusals into successes.
        BuildItemChains();
        if (c.usedItem >= 0) {
            g_ItemInstances[c.usedItem].SetInUse(true);
            g_ItemInstances[c.usedItem].SetUser(static_cast<std::uint32_t>(c.user));
        }
        crew_pending::ClearEventTrace();
        EXPECT_EQ(c.act(), c.result);
    }
}

TEST_F(Items, TheEdgesOfTheMovesLeaveTheItemsWhereTheyBelong) {
    // A give to a full character: its first item lies at its feet, the gift ends its chain.
    HoldSixteen(one());
    Hold(230, kBox, two());
    BuildItemChains();
    ASSERT_EQ(GiveItem(two(), 230, one()), ItemResult::kDone);
    // Instance 200 has the lowest index of the sixteen, so it heads the chain and is the one put
    // down. The count stays at 16 - 1 + 1 = 16.
    EXPECT_EQ(CellItems(one().position), std::vector<std::int32_t>{kFirstFree});
    EXPECT_EQ(CharacterItems(one()).back(), 230);
    EXPECT_EQ(CharacterItems(one()).size(), 16u);

    // A give to the full player: at the player's feet, with no event.
    HoldSixteen(player());
    // The sixteen boxes have just passed from the first character to the player, 200 among them
    // although it lay on the floor. That leaves the giver well below the limit, with 231 in hand.
    Hold(231, kBox, one());
    BuildItemChains();
    crew_pending::ClearEventTrace();
    ASSERT_EQ(GiveItem(one(), 231, player()), ItemResult::kDone);
    EXPECT_FALSE(g_ItemInstances[231].Held());
    // The floor place is the player's own x and y, not those of the giver at 100, 100.
    EXPECT_EQ(g_ItemInstances[231].X(), 300);
    EXPECT_EQ(g_ItemInstances[231].Y(), 400);
    EXPECT_EQ(crew_pending::g_EventTraceCount, 0);

    // The user gone from the cell: bit 12 is cleared.
    Lay(232, kBox, At(3, 6));
    // The item lies in cell 6 while its user, character 1, stands in cell 5, so the mark is stale.
    g_ItemInstances[232].SetInUse(true);
    g_ItemInstances[232].SetUser(1);
    // The question has a side effect: finding the user gone, it clears the bit in the record as
    // well as answering 0.
    EXPECT_EQ(IsInstanceInUse(232), 0);
    EXPECT_FALSE(g_ItemInstances[232].InUse());
}

// The floors keep items on decks 0..13 only: on the mazes a drop, or a gift the full player
// cannot carry, is refused and the item stays with its holder, never lost from every chain nor
// put on another deck's floor.
TEST_F(Items, ItemsPutDownOnTheMazesStayWithTheirHolder) {
    const std::int32_t item = 230;
    // Deck 13 is the last one with a floor and serves as the control; 14, 15 and 16 have to
    // refuse.
    for (const std::uint8_t deck : {13, 14, 15, 16}) {
        SCOPED_TRACE(static_cast<int>(deck));
        const bool floor = deck == 13;
        const std::int32_t result = floor ? ItemResult::kDone : ItemResult::kNoRoom;

        Reset();
        one().position = At(deck, 5);
        Hold(item, kBox, one());
        BuildItemChains();
        crew_pending::ClearEventTrace();
        EXPECT_EQ(DropItem(one(), item), result);
        EXPECT_EQ(CharacterItems(one()).size(), floor ? 0u : 1u);
        EXPECT_EQ(g_ItemInstances[item].Held(), !floor);
        EXPECT_EQ(CellItems(At(deck, 5)).size(), floor ? 1u : 0u);
        // Masking to four bits turns deck 16 into deck 0 and leaves 13 to 15 alone. A drop on deck
        // 16 that kept only the low bits of the deck would show up here as an item on deck 0.
        EXPECT_EQ(CellItems(At(deck & 0xF, 5)).size(), floor ? 1u : 0u) << "no other deck's floor";
        // A refused drop must be silent as well, or listeners would hear of a move that never
        // happened.
        EXPECT_EQ(crew_pending::g_EventTraceCount, floor ? 1 : 0);

        // The second half covers the other way onto the floor: a gift to a full player, which
        // needs a floor under the player rather than under the giver.
        Reset();
        player().position = At(deck, 5);
        HoldSixteen(player());
        Hold(item, kBox, one());
        BuildItemChains();
        EXPECT_EQ(GiveItem(one(), item, player()), result);
        EXPECT_EQ(CharacterItems(one()).size(), floor ? 0u : 1u);
        EXPECT_EQ(CellItems(At(deck & 0xF, 5)).size(), floor ? 1u : 0u);
        // The player's load is the same in both outcomes, because the gift goes to the floor or
        // stays with the giver.
        EXPECT_EQ(CharacterItems(player()).size(), 16u);
    }
}

TEST_F(Items, EachMoveFiresItsEventWithItsTaggedValues) {
    Lay(230, kBox, At(3, 5));
    BuildItemChains();
    // One box makes the whole trip from floor to character 1 to character 2 to floor, so the trace
    // holds the three events in that order.
    ASSERT_EQ(TakeItem(one(), 230), ItemResult::kDone);
    ASSERT_EQ(GiveItem(one(), 230, two()), ItemResult::kDone);
    ASSERT_EQ(DropItem(two(), 230), ItemResult::kDone);
    using crew_pending::g_EventTrace;
    ASSERT_EQ(crew_pending::g_EventTraceCount, 3);
    // The pairs are kind and value, in firing order. The third names the character who takes,
    // receives or drops. In the give the fourth names the giver, so receiver 2 comes before giver
    // 1; the take and the drop have 0, 0 there. The last pair is the instance.
    struct Expected {
        std::int32_t event;
        std::vector<std::pair<std::int32_t, std::int32_t>> values;
    } expected[] = {
        {kEventItemTaken, {{1, kBox}, {3, -1}, {2, 1}, {0, 0}, {1, 230}}},
        {kEventItemGiven, {{1, kBox}, {3, -1}, {2, 2}, {2, 1}, {1, 230}}},
        {kEventItemDropped, {{1, kBox}, {3, -1}, {2, 2}, {0, 0}, {1, 230}}},
    };
    for (std::int32_t e = 0; e < 3; ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(g_EventTrace[e].event, expected[e].event);
        // Copying exactly the recorded number of values makes an event with too few or too many
        // fail the comparison, not just one with a wrong value.
        std::vector<std::pair<std::int32_t, std::int32_t>> values;
        for (std::int32_t v = 0; v < g_EventTrace[e].count; ++v)
            values.emplace_back(g_EventTrace[e].values[v].kind, g_EventTrace[e].values[v].value);
        EXPECT_EQ(values, expected[e].values);
    }
    EXPECT_FALSE(g_ItemInstances[230].Held());
    // The box comes to rest in cell 6, where the second character stands, not in cell 5 where it
    // was picked up.
    EXPECT_EQ(g_ItemInstances[230].Holder(), 3 << 8 | 6);
}

TEST_F(Items, ChainsKeepTheOrderOfArrival) {
    // Built in index order; the player's kinds are revealed.
    Lay(210, kBox, At(3, 5));
    // Laid after 210 but listed before it: the build walks the table by index, so the order of
    // these calls does not matter.
    Lay(205, kBox, At(3, 5));
    Hold(220, kCovered, player());
    BuildItemChains();
    EXPECT_EQ(CellItems(At(3, 5)), (std::vector<std::int32_t>{205, 210}));
    // Building with a covered kind in the player's hands reveals it. The kind becomes known, its
    // cover name goes from 3 to 0 and its class, 4, is marked known too.
    EXPECT_EQ(g_ItemKinds[kCovered].known, 1);
    EXPECT_EQ(g_ItemKinds[kCovered].coverName, 0);
    EXPECT_EQ(g_ItemClassKnown[4], 1u);
    EXPECT_TRUE(g_ItemInstances[205].Linked());

    // A move unlinks and appends: the first to arrive is listed first.
    ASSERT_EQ(TakeItem(one(), 210), ItemResult::kDone);
    ASSERT_EQ(TakeItem(one(), 205), ItemResult::kDone);
    // Taken as 210 and then 205, the items keep that order, the reverse of the floor's. Dropping
    // 210 afterwards removes the head of the chain and must leave 205 reachable.
    EXPECT_EQ(CharacterItems(one()), (std::vector<std::int32_t>{210, 205}));
    EXPECT_EQ(CellItems(At(3, 5)), std::vector<std::int32_t>{});
    ASSERT_EQ(DropItem(one(), 210), ItemResult::kDone);
    EXPECT_EQ(CharacterItems(one()), std::vector<std::int32_t>{205});
}

TEST_F(Items, MovingAnInstanceRefusesASeventeenthAndKeepsAnUnusedItemsPlace) {
    // Fills the cell with portable items from instance 260 upwards, so that one more would pass
    // the floor's limit.
    for (std::int32_t i = 0; i < kMaxFloorItems; ++i)
        Lay(260 + i, kBox, At(2, 7));
    Lay(50, kFixture, At(2, 7)); // a machine does not count
    HoldSixteen(two());
    Lay(240, kBox, At(0, 255, 1234, -567));
    BuildItemChains();
    // The fourth argument picks the destination: with 1 the second and third are a cell and its
    // deck, with 0 the second is a character. Both refusals return 0 and leave the item free for
    // the moves that follow.
    EXPECT_EQ(MoveItemInstance(240, 7, 2, 1, 10, 10), 0) << "a 17th portable item on a floor";
    EXPECT_EQ(MoveItemInstance(240, 2, 0, 0, 0, 0), 0) << "a 17th held item";
    // A place of 0, 0 for an item coming from the unused floor means that it keeps the x and y it
    // already has. Here 1234 and -567 survive the move.
    EXPECT_EQ(MoveItemInstance(240, 8, 2, 1, 0, 0), 1);
    EXPECT_EQ(g_ItemInstances[240].X(), 1234) << "from deck 0, cell 255 with x = y = 0";
    EXPECT_EQ(g_ItemInstances[240].Y(), -567);
    EXPECT_EQ(CellItems(At(2, 8)), std::vector<std::int32_t>{240});
    EXPECT_EQ(MoveItemInstance(240, 1, 0, 0, 0, 0), 1);
    EXPECT_TRUE(g_ItemInstances[240].Held());
    EXPECT_EQ(CharacterItems(one()), std::vector<std::int32_t>{240});
}

TEST_F(Items, ListingsStopAtTheirRoomAndMeasureNearnessInSixtyFourBits) {
    const Position here = At(3, 9, -32768, 0);
    // The limit for near is 512 units and includes it: this box is listed and the next, one unit
    // further, is not.
    Lay(230, kBox, At(3, 9, -32768 + 512, 0));
    Lay(231, kBox, At(3, 9, -32768 + 513, 0));
    // The distance is 65535 and its square 4294836225. Kept in a signed 32-bit number that becomes
    // -131071, which would pass for very near.
    Lay(232, kBox, At(3, 9, 32767, 0)); // its squared distance wraps in 32 bits
    BuildItemChains();
    ItemList list;
    ListItemsNear(here, list);
    EXPECT_EQ(list.kind, ItemListKind::kNear);
    EXPECT_EQ(Listed(list), std::vector<std::int32_t>{230});
    EXPECT_EQ(list.totalWeight, 5);
    // All three boxes lie in the cell, but the list takes the first two and stops. The box left
    // out, 232, is then not found in it.
    list.room = 2;
    ListCellItems(here, list);
    EXPECT_EQ(Listed(list), (std::vector<std::int32_t>{230, 231}));
    // With a third argument of 1 the number is looked up as a kind; with 0, as in the next check,
    // it is looked up as an instance.
    EXPECT_EQ(ListContains(list, kBox, 1, 0), 1);
    EXPECT_EQ(ListContains(list, 232, 0, 0), 0);
    EXPECT_EQ(FindItemOfKind(here, kBox, 1), 230);
    EXPECT_EQ(FindItemOfKind(one(), kBox), kNoItem);
}

TEST_F(Items, KnownKindsAreListedFromTheRangeOfTheirClass) {
    // Kinds below 134 get class 20 and the others class 2, all known. Kinds 121 and 133 then have
    // the right class and are still left out of class 20's list, because its range of kinds ends
    // at 120.
    for (const std::int32_t k : {0, 120, 121, 133, 134, 220}) {
        g_ItemKinds[k].itemClass = k < 134 ? 20 : 2;
        g_ItemKinds[k].known = 1;
    }
    g_ItemKinds[kBox].known = 1;
    // Moved into class 2 and marked known, this kind meets every other condition, so its absence
    // shows that a cover name alone keeps a kind off the list.
    g_ItemKinds[kCovered].itemClass = 2;
    g_ItemKinds[kCovered].known = 1; // still under its cover name
    ItemList list;
    ListKnownKindsOfClass(2, list);
    EXPECT_EQ(list.kind, ItemListKind::kKnownKinds);
    EXPECT_EQ(Listed(list), (std::vector<std::int32_t>{134, kBox, 220}));
    ListKnownKindsOfClass(20, list);
    EXPECT_EQ(Listed(list), (std::vector<std::int32_t>{0, 120}));
}

TEST_F(Items, QuantitiesStayWithinTheirRangeAndKeepTheWorkingBit) {
    g_ItemInstances[5].SetQuantity(90);
    // 90 + 20 would be 110 and is held at 100. Further down, 50 - 200 is held at 0 in the same
    // way.
    AddQuantity(5, 20);
    EXPECT_EQ(GetQuantity(5), 100);
    ReduceQuantity(5, 60);
    // At 40 the working bit is off and ten more turn it on, so the bit follows the quantity across
    // 50 in both directions.
    EXPECT_EQ(GetQuantity(5), 40);
    EXPECT_FALSE(g_ItemInstances[5].Working());
    AddQuantity(5, 10);
    EXPECT_TRUE(g_ItemInstances[5].Working()) << "working at 50";
    ReduceQuantity(5, 200);
    EXPECT_EQ(GetQuantity(5), 0);
    // The base is added to the machine's number. 100 becomes instance 400, beyond the table's 361,
    // and is ignored; 60 becomes 360, the last valid one.
    g_ItemMachineBase = 300;
    AddQuantity(100, 30); // past the table: nothing
    EXPECT_EQ(GetQuantity(100), 0);
    AddQuantity(60, 30);
    EXPECT_EQ(g_ItemInstances[360].Quantity(), 30);
    // Reset does not touch the base, so a value left here would shift the quantities of later
    // tests.
    g_ItemMachineBase = 0;
}

TEST_F(Items, RepairsNeedTheSkillAndTheKitOfTheClass) {
    // This is the one skill raised here. The row asking for skill 3 passes, the row asking for
    // skill 4 answers 17, and a required skill of 0 asks for nothing.
    one().skills[3] = 11;
    struct Case {
        std::uint8_t itemClass, skill, cover;
        std::int32_t kind;
        const Character* who;
        std::int32_t result;
        std::uint16_t kit;
    } cases[] = {
        {3, 0, 0, 10, &one(), 1, kElectricalRepairKit},
        {5, 3, 0, 10, &one(), 1, kElectricalRepairKit},
        {6, 0, 0, 10, &one(), 1, kElectricalRepairKit},
        {20, 0, 0, 10, &one(), 1, kMechanicalRepairKit},
        {12, 0, 0, 10, &one(), 0, kNoItem},
        {20, 4, 0, 10, &one(), 17, 0},
        {20, 0, 2, 10, &player(), 18, 0},
        {20, 0, 0, 125, &one(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.itemClass} << " " << c.kind);
        ItemKind& kind = g_ItemKinds[c.kind];
        kind.itemClass = c.itemClass;
        kind.skill = c.skill;
        kind.coverName = c.cover;
        g_ItemInstances[7].SetKind(static_cast<std::uint16_t>(c.kind));
        // The kit starts at 0, so rows refused before a kit is chosen leave 0. The class 12 row
        // also answers 0 but sets kNoItem, which separates a class without a kit from an early
        // refusal.
        std::uint16_t kit = 0;
        EXPECT_EQ(CanRepairMachine(*c.who, 7, kit), c.result);
        EXPECT_EQ(kit, c.kit);
    }
}

// A new game's Location table leaves nothing of the last game: neither the categories it came
// to know nor the decks its scripts closed.
TEST(WorldTables, ANewGamesLocationsForgetTheLastGamesCategoriesAndClosedDecks) {
    g_LocationCategoryMarks[4] = 1;
    // Marking the last category as well catches a load that clears just part of the array.
    g_LocationCategoryMarks[kLocationCategories - 1] = 1;
    g_DeckClosed[2] = 1;
    LoadLocationTable();
    for (const std::int16_t mark : g_LocationCategoryMarks)
        EXPECT_EQ(mark, 0);
    for (const std::uint8_t closed : g_DeckClosed)
        EXPECT_EQ(closed, 0);
}

TEST(WorldTables, WorldFlagsAndReplyKinds) {
    ClearWorldFlags();
    // The second argument selects the action: 0 sets the flag, 1 clears it and 2 reads it. The
    // answer is the flag's state afterwards, and the neighbouring flag 76 must stay untouched.
    EXPECT_EQ(WorldFlag(77, 2), 0);
    EXPECT_EQ(WorldFlag(77, 0), 1);
    EXPECT_EQ(WorldFlag(77, 2), 1);
    EXPECT_EQ(WorldFlag(76, 2), 0);
    EXPECT_EQ(WorldFlag(77, 1), 0);
    EXPECT_EQ(WorldFlag(256, 0), 0) << "outside the flags";
    // The three columns differ in length and content. Index 27 answers 0 in columns 0 and 1 but 45
    // in column 2, while index 28 and column 3 fall back to 1.
    struct Case {
        std::int32_t index, column, kind;
    } cases[] = {{0, 0, 0},  {10, 0, 1},  {13, 0, 2},  {21, 0, 3}, {27, 0, 0}, {1, 0, 1},
                 {0, 1, 4},  {26, 1, 30}, {27, 1, 0},  {0, 2, 31}, {2, 2, 1},  {15, 2, 40},
                 {22, 2, 1}, {23, 2, 41}, {27, 2, 45}, {28, 2, 1}, {3, 3, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(LookupReplyKind(c.index, c.column), c.kind) << c.index << "," << c.column;
}

class ItemsSaved : public Items {
protected:
    std::vector<std::uint8_t> Save() {
        // The buffer is larger than the section and filled with a visible value. Cutting it at the
        // cursor leaves exactly what SaveItems produced.
        std::vector<std::uint8_t> bytes(8192, 0xEE);
        g_SaveStream.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        SaveItems();
        bytes.resize(g_SaveStream.Cursor());
        return bytes;
    }
    // The bytes come by value, so the caller's copy stays intact. The stream points into this
    // copy, which is gone on return, and must be opened again before its next use, as Save and
    // Load both do.
    std::int32_t Load(std::vector<std::uint8_t> bytes) {
        g_SaveStream.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        return LoadItems();
    }
};

TEST_F(ItemsSaved, TheItemsSectionReadsBackToTheSameBytes) {
    Lay(230, kBox, At(3, 5, -5, 9));
    Hold(231, kCovered, one());
    g_ItemInstances[40].SetQuantity(77);
    BuildItemChains();
    g_ItemKinds[kBox].coverName = 9;
    g_ItemClassKnown[33] = 1;
    const std::vector<std::uint8_t> saved = Save();
    EXPECT_EQ(saved.size() % 4, 0u);
    // The terms add up to 5664: a count, 221 kinds, 34 classes, 361 instances of 12 bytes, 361
    // chain links and 14 floor heads make 5662, and the last two bytes bring it to a multiple of
    // four.
    EXPECT_EQ(saved.size(), 2u + 2 * 221 + 4 * 34 + 12 * 361 + 2 * 361 + 2 * 14 + 2);
    Reset();
    ASSERT_EQ(Load(saved), 1);
    // Saving again after the reset compares the whole state at once. The cell listing below shows
    // that the links were loaded too, since nothing rebuilds the chains here.
    EXPECT_EQ(Save(), saved);
    EXPECT_EQ(CellItems(At(3, 5)), std::vector<std::int32_t>{230});
}

TEST_F(ItemsSaved, ADamagedItemsSectionIsRefusedAndChangesNothing) {
    // Two items in one cell give a chain from 230 to 231, which the first kind of damage closes
    // into a loop.
    Lay(230, kBox, At(3, 5));
    Lay(231, kBox, At(3, 5));
    BuildItemChains();
    const std::vector<std::uint8_t> good = Save();
    // The instances start at byte 580 and the chain links at 580 + 12 * 361 = 4912. The link of
    // instance 231 is therefore at 4912 + 462 = 5374.
    const std::size_t instances = 2 + 2 * 221 + 4 * 34;
    const std::size_t next = instances + 12 * 361;
    // Writes a 16-bit value low byte first, as the section stores it.
    const auto put = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
        b[at] = static_cast<std::uint8_t>(v);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    } cases[] = {
        {"a looping chain", [&](auto& b) { put(b, next + 2 * 231, 230); }},
        {"an index 400", [&](auto& b) { put(b, next + 2 * 230, 400); }},
        {"a kind past the table", [&](auto& b) { put(b, instances + 12 * 5, 221); }},
        {"an instance count", [&](auto& b) { put(b, 0, 360); }},
        {"cut short", [&](auto& b) { b.resize(b.size() - 8); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bad = good;
        c.damage(bad);
        EXPECT_EQ(Load(bad), 0);
        // There is no reset between rows, so the tables must still hold the good state after each
        // refusal. A loader that wrote records before checking the rest would fail here.
        EXPECT_EQ(Save(), good);
    }
}

} // namespace
