// Items on decks written by the test kit: the new game's item and Location tables, Locations
// with their places and locks, the item models of the streamed cells, and picking.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "deck_world.h"
#include "port/particles.h"
#include "world/camera.h"
#include "world/item_kind_names.h"
#include "world/item_models.h"
#include "world/items.h"
#include "world/locations.h"
#include "world/new_game_tables.h"
#include "world/save_stream.h"

namespace world_test {
namespace {

constexpr std::uint16_t kFood = 188, kPanel = 150, kFire = 173, kPump = 20;
constexpr std::uint8_t kBoxModel = 1;
// An item with this model shows as a particle emitter: its draw slot names the emitter where other
// items' slots name a model's node.
constexpr std::uint8_t kFireModel = 244;

// The deck goes in the high byte and the cell in the low one, so Floor(3, 4) is 0x0304. The cell
// is 0-based and must be below 256, unlike the cell of a written Location, which counts from 1.
std::uint16_t Floor(std::int32_t deck, std::int32_t cell) {
    return static_cast<std::uint16_t>(deck << 8 | cell);
}

class ItemWorld : public ::testing::Test {
protected:
    // The doorway between cells 4 and 5 of deck 3 has two records, one for each direction: door 0
    // leads into cell 5 and door 1 into cell 4. The tests rely on this order when they check locks
    // and open the door.
    ItemWorld() : dock(3), launch(2) {
        dock.description.doors = {{4, 5, 0, 0, false, 0, 0, 5000, 500},
                                  {5, 4, 0, 0, false, 0, 0, 5000, 500}};
        launch.description.doors = {{1, 2, 0, 0, false, 0, 0, 2000, 500}};
        auto& kinds = w.items.kinds;
        kinds[kFood] = {.number = kFood, .model = kBoxModel, .itemClass = 2, .weight = 3};
        kinds[kPanel] = {.number = kPanel, .model = kBoxModel, .itemClass = 17, .weight = 3};
        kinds[kFire] = {
            .number = kFire, .model = kFireModel, .itemClass = 2, .defaultBits = 5, .weight = 255};
        // With model 0 the pump gets no draw slot. A streamed cell lists it by instance number in
        // group 0 instead, and it is picked at a point above the floor.
        kinds[kPump] = {.number = kPump, .model = 0, .itemClass = 20, .weight = 255};
        w.objects.models[kBoxModel] = BoxOf(60, 220);
    }
    // A test fills the item and Location tables and alters the deck descriptions before this call,
    // because the tables and decks are loaded from here on.
    void Start(const Position& at) {
        w.Put(dock);
        w.Put(launch);
        w.Start(at);
        ASSERT_EQ(g_DeckLoaded, 1) << w.files.Errors();
    }
    // Turns the player to the heading with the eye at the height (low enough to see the floor
    // nearby) and runs a frame; the frames' camera-space places are worked out as a render does.
    void Face(std::int32_t heading, std::int32_t eye = kLowEyeHeight) {
        g_PlayerHeading = heading;
        g_CameraHeight = eye;
        PlaceCameraFrame();
        w.Tick();
        ResolveFrameTree();
    }
    // The result holds draw slot numbers, not item instances, in the order of the cell's group.
    // The flag is tested first because groups[4] means something only while it is set; a cell
    // showing no items gives an empty list.
    static std::vector<std::int32_t> SlotInstances(std::int32_t cell) {
        std::vector<std::int32_t> slots;
        if (!(g_Cells[cell].flags & CellFlag::kGroup4)) return slots;
        const DrawGroup& g = g_DrawGroups[g_Cells[cell].groups[4]];
        for (std::int16_t m = 0; m < g.count; ++m)
            slots.push_back(g.members[m]);
        return slots;
    }
    // Where an instance's slot in the cell shows on the screen.
    static ScreenPlace OnScreen(std::int32_t cell, std::int32_t index) {
        ScreenPlace place;
        ProjectFrameOrigin(place,
                           g_DrawSlots[SlotInstances(cell)[static_cast<std::size_t>(index)]].frame);
        return place;
    }

    TestDeck dock;
    TestDeck launch;
    DeckWorld w;
};

TEST_F(ItemWorld, TheTablesLoadAsWrittenAndAgainTheSame) {
    w.items.instances[130] = {.kind = kFood, .holder = Floor(3, 4), .x = 4400, .y = 900};
    // With held set, the holder is a character's number rather than a deck and cell, so this item
    // belongs to character 7.
    w.items.instances[131] = {.kind = kFood, .held = true, .condition = 60, .holder = 7};
    w.locations.locations[65] = {
        .deck = 3, .cell = 5, .place = 0, .flags = 0x10, .more = {0, 9, 0, 0}};
    Start(TestDeck::Centre(3, 20));
    EXPECT_EQ(w.files.Errors(), "");
    // The snapshot packs the fields that matter into bytes so that two loads can be compared in
    // one step. Each word of an instance is folded into one byte from its low three.
    const auto snapshot = [] {
        std::vector<std::uint8_t> bytes;
        for (const ItemKind& k : g_ItemKinds) {
            const std::uint8_t fields[] = {k.number, k.flags, k.model,     k.itemClass,
                                           k.weight, k.value, k.coverName, k.known};
            bytes.insert(bytes.end(), std::begin(fields), std::end(fields));
        }
        for (const ItemInstance& i : g_ItemInstances)
            for (const std::uint32_t word : i.words)
                bytes.push_back(static_cast<std::uint8_t>(word ^ word >> 8 ^ word >> 16));
        for (const Location& l : g_Locations)
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(l.deck),
                                       static_cast<std::uint8_t>(l.cell), l.flags, l.more[1]});
        return bytes;
    };
    EXPECT_EQ(g_ItemKinds[kFood].model, kBoxModel);
    EXPECT_STREQ(g_ItemKinds[kFood].name, "food");
    EXPECT_EQ(g_ItemInstances[131].Holder(), 7);
    EXPECT_TRUE(g_ItemInstances[131].Working());
    EXPECT_EQ(g_ItemInstances[131].Quantity(), 60);
    EXPECT_EQ(g_Locations[65].cell, 4) << "0-based once resolved";
    EXPECT_EQ(g_Locations[65].more[1], 9);
    EXPECT_STREQ(g_Locations[65].name, "Sickbay");
    // Kind 220 has fixed values that do not depend on the written table, so it is compared with
    // those and not with anything set up above.
    const ItemKind fixed = FixedKind220();
    const ItemKind& k220 = g_ItemKinds[220];
    EXPECT_EQ(std::vector<int>({k220.flags, k220.model, k220.groupByte, k220.itemClass, k220.value,
                                k220.weight, k220.known}),
              std::vector<int>({fixed.flags, 252, 255, 16, 3, 255, 0}));
    const std::vector<std::uint8_t> first = snapshot();
    // Spoiling the model first makes the second load prove something: 9 has to become 252 again.
    // Resolving must follow loading, since a freshly loaded Location still has its 1-based cell,
    // and Location 65 would read 5 where the snapshot has 4.
    g_ItemKinds[220].model = 9;
    LoadLocationTable();
    LoadItemKindTable();
    ResolveLocationPlaces();
    BuildItemChains();
    EXPECT_EQ(snapshot(), first);
}

TEST_F(ItemWorld, AShortTableIsClearedAndABadRecordClearedWithALine) {
    // Each record breaks a different rule: a kind past the table, a holder who is no character,
    // and a deck where no item can lie. A cleared instance reads as lying on the unused floor, a
    // cleared Location as deck 0.
    w.items.instances[5] = {.kind = 400};
    w.items.instances[6] = {.kind = kFood, .held = true, .holder = 64};
    w.items.instances[7] = {.kind = kFood, .holder = Floor(14, 2)};
    w.locations.locations[9] = {.deck = 17, .cell = 3};
    Start(TestDeck::Centre(3, 20));
    const std::string errors = w.files.Errors();
    for (const char* line : {"Items: instance 5 names no kind; it is cleared",
                             "Items: instance 6 is held by no character; it is cleared",
                             "Items: instance 7 lies on no deck; it is cleared",
                             "Locations: Location 9 names deck 17; it is cleared"})
        EXPECT_NE(errors.find(line), std::string::npos) << line << "\n" << errors;
    EXPECT_EQ(g_ItemInstances[5].Holder(), kUnusedFloor);
    EXPECT_EQ(g_Locations[9].deck, 0);
}

TEST_F(ItemWorld, ShortTablesAreClearedWithALineEach) {
    w.items.kinds[kFood].model = 7;
    w.items.instances[130] = {.kind = kFood, .holder = Floor(3, 4)};
    // The table is built from the items first and then cut, so the bytes it still has are well
    // formed and its length is the thing wrong with it. The Location table needs 3824 bytes, which
    // is 16 for each of 239 Locations.
    w.itemTable = w.items.Build();
    w.itemTable.resize(8000);
    w.locationTable = {1, 2, 3};
    Start(TestDeck::Centre(3, 20));
    const std::string errors = w.files.Errors();
    EXPECT_NE(errors.find("Items: the resource 0x4b0001 holds 8000 bytes of the 8732 needed; "
                          "the table is cleared"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("Locations: the resource 0x4b0002 holds 3 bytes of the 3824 needed"),
              std::string::npos)
        << errors;
    // The model 7 written above is gone, but the name is still there, so names do not come from
    // the table. Kind 220 is filled in even when the rest is cleared.
    EXPECT_EQ(g_ItemKinds[kFood].model, 0);
    EXPECT_STREQ(g_ItemKinds[kFood].name, "food");
    EXPECT_EQ(g_ItemKinds[220].model, 252);
    EXPECT_EQ(g_ItemInstances[130].Holder(), kUnusedFloor);
}

TEST_F(ItemWorld, LocationsTakeTheirPlacesAndLockTheirDoorsWhenTheirDeckLoads) {
    // The written places are deliberately wrong. For Locations on the loaded deck they are
    // replaced, 40 becoming 0, 3 and 5; those on decks 5 and 14 keep 77 and 9. The cell drops by
    // one in all five cases, as 10 becomes 9.
    w.locations.locations[65] = {.deck = 3, .cell = 5, .place = 40};
    w.locations.locations[176] = {.deck = 3, .cell = 6, .place = 40};
    w.locations.locations[124] = {.deck = 3, .cell = 10, .place = 40};
    w.locations.locations[7] = {.deck = 5, .cell = 2, .place = 77};
    w.locations.locations[8] = {.deck = 14, .cell = 2, .place = 9};
    w.locations.locations[9] = {.deck = 2, .cell = 3};
    w.locations.locations[10] = {.deck = 3, .cell = 6, .flags = 1};
    Start(TestDeck::Centre(3, 4));
    struct Case {
        std::int32_t location, cell, place;
    } cases[] = {{65, 4, 0}, {176, 5, 3}, {124, 9, 5}, {7, 1, 77}, {8, 1, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(g_Locations[c.location].cell, c.cell);
        EXPECT_EQ(g_Locations[c.location].place, c.place);
    }
    // Location 10 is written with cell 6, which is cell 5 counted from 0, and door 0 leads there.
    // Door 1 leads out of it into cell 4, whose Location is not locked.
    EXPECT_EQ(g_Doors[0].locked, 1) << "the door into a locked Location's cell";
    EXPECT_EQ(g_Doors[1].locked, 0);
    UnlockLocation(10);
    EXPECT_EQ(g_Doors[0].locked, 0);
    LockLocation(9);
    EXPECT_EQ(g_Doors[0].locked + g_Doors[1].locked, 0) << "another deck's lock waits";
    MoveAndLoad(TestDeck::Centre(2, 1));
    EXPECT_EQ(g_Doors[0].locked, 1) << "and comes with its deck";

    // The rank depends on the bits together: 0x10 alone ranks 0 like no flags at all, and 0x04
    // ranks 3 beside 0x10 but 6 beside 0x20.
    struct Rank {
        std::uint8_t flags;
        std::int32_t rank;
    } ranks[] = {{0x00, 0}, {0x10, 0}, {0x11, 1}, {0x14, 3}, {0x24, 6}, {0x90, 8}};
    // The last row leaves Location 20 with flags 0x90, and the save check at the end of the test
    // expects that value back.
    for (const Rank& r : ranks) {
        g_Locations[20].flags = r.flags;
        EXPECT_EQ(LocationFlagRank(20), r.rank) << int{r.flags};
    }

    std::vector<std::uint8_t> bytes(512, 0xEE);
    g_SaveStream.Open(bytes.data(), 512);
    g_LocationCategoryMarks[13] = 1;
    g_DeckClosed[2] = 1;
    SaveLocations();
    EXPECT_EQ(g_SaveStream.Cursor(), 28u + 239 + 14 + 3);
    bytes.resize(g_SaveStream.Cursor());
    const std::vector<std::uint8_t> saved = bytes;
    // The three saved values are wiped before loading, so the second save can equal the first only
    // if loading restored them. The 239 in the length above is one byte for each Location.
    g_Locations[20].flags = 0;
    g_LocationCategoryMarks[13] = 0;
    g_DeckClosed[2] = 0;
    g_SaveStream.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    LoadLocations();
    std::vector<std::uint8_t> again(512);
    g_SaveStream.Open(again.data(), 512);
    SaveLocations();
    again.resize(g_SaveStream.Cursor());
    EXPECT_EQ(again, saved);
    EXPECT_EQ(g_Locations[20].flags, 0x90);
}

TEST_F(ItemWorld, StreamedCellsShowTheirItemsAndGiveThemBackWhenTheyGo) {
    auto& in = w.items.instances;
    in[130] = {.kind = kFood, .holder = Floor(3, 4), .x = 4300, .y = 800};
    in[131] = {.kind = kPanel, .holder = Floor(3, 4), .user = 10, .x = 4700, .y = 800};
    in[132] = {.kind = kFire, .holder = Floor(3, 4), .x = 4500, .y = 300};
    in[133] = {.kind = kFood, .holder = Floor(3, 5), .x = 5500, .y = 800};
    in[30] = {.kind = kPump, .holder = Floor(3, 4), .x = 4100, .y = 100};
    Start(TestDeck::Centre(3, 24));
    w.Tick();
    // These counts are taken far from the items, with none of them streamed. They are the measure
    // for leaks at the end of the test, when the player is back in the same cell.
    const std::int32_t frames = DeckWorld::FramesInUse(), slots = DeckWorld::SlotsInUse(),
                       groups = DeckWorld::GroupsInUse();
    MoveAndLoad(TestDeck::Centre(3, 4));
    w.Tick();
    EXPECT_EQ(w.files.Errors(), "");
    const std::vector<std::int32_t> shown = SlotInstances(4);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(SlotInstances(5).size(), 1u);
    // Two boxes in cell 4 and one in cell 5 share one loaded model, counted once for each item
    // shown.
    EXPECT_EQ(g_ItemModelUses[kBoxModel].uses, 3);
    EXPECT_GE(g_ItemModelUses[kBoxModel].node, 0);
    // While the fire is shown its bits hold the number of its emitter; the kind's default of 5
    // returns when it is taken away.
    const std::int32_t emitter = g_ItemInstances[132].Bits();
    EXPECT_EQ(g_DrawSlots[shown[2]].node, emitter);
    EXPECT_TRUE(g_Emitters[emitter].active);
    EXPECT_EQ(g_DrawSlots[shown[2]].frame->local.translation.y, 60) << "an emitter's height";
    ASSERT_TRUE(g_Cells[4].flags & CellFlag::kGroup0);
    EXPECT_EQ(g_DrawGroups[g_Cells[4].groups[0]].count, 1);
    EXPECT_EQ(g_DrawGroups[g_Cells[4].groups[0]].members[0], 30);

    // Facing: class 17 by its six bits times 256, the others by ratan2(y, x) + 2048.
    for (const auto& [slot, angle] :
         {std::pair{shown[0], ratan2(800, 4300) + 2048}, std::pair{shown[1], 10 * 256}}) {
        // The expected rotation is made by turning a fresh frame through the angle, and two
        // entries of its matrix are enough to tell a turn about y. The frame is freed again
        // because the frames in use are counted later.
        CoordFrame* reference = NewFrame(RootFrame());
        ASSERT_NE(reference, nullptr);
        RotateFrameY(reference, angle);
        EXPECT_EQ(g_DrawSlots[slot].frame->local.rotation.m[0][0],
                  reference->local.rotation.m[0][0]);
        EXPECT_EQ(g_DrawSlots[slot].frame->local.rotation.m[0][2],
                  reference->local.rotation.m[0][2]);
        FreeFrame(reference);
    }

    // Taking them one by one removes their slots; the group goes with the last.
    for (const std::int32_t i : {130, 131}) {
        g_PlayerCharacter->position = TestDeck::Centre(3, 4);
        ASSERT_EQ(TakeItem(*g_PlayerCharacter, i), ItemResult::kDone);
    }
    // Of the three uses, the two items taken are gone, leaving the food in cell 5.
    EXPECT_EQ(g_ItemModelUses[kBoxModel].uses, 1);
    ASSERT_EQ(MoveItemInstance(132, 0, 0, 1, 0, 0), 1);
    EXPECT_FALSE(g_Emitters[emitter].active) << "the emitter stops";
    EXPECT_EQ(g_ItemInstances[132].Bits(), 5) << "and the kind's bits come back";
    EXPECT_FALSE(g_Cells[4].flags & CellFlag::kGroup4);
    // Dropped again, it shows; moved to a cell not streamed or another deck, it does not.
    ASSERT_EQ(DropItem(*g_PlayerCharacter, 130), ItemResult::kDone);
    EXPECT_EQ(SlotInstances(4).size(), 1u);
    // Item 131 goes to a cell of this deck that is not streamed. Item 133 goes to cell 4 of deck
    // 2, the same cell number as the one in view, so a check of the cell without the deck would
    // show it. Item 130 is then the one use left.
    ASSERT_EQ(MoveItemInstance(131, 24, 3, 1, 4500, 24500), 1);
    ASSERT_EQ(MoveItemInstance(133, 4, 2, 1, 4500, 500), 1);
    EXPECT_EQ(SlotInstances(5).size(), 0u);
    EXPECT_EQ(g_ItemModelUses[kBoxModel].uses, 1);

    MoveAndLoad(TestDeck::Centre(3, 24));
    w.Tick();
    EXPECT_EQ(g_ItemModelUses[kBoxModel].uses, 1) << "item 131 now lies in cell 24";
    MoveAndLoad(TestDeck::Centre(3, 20));
    w.Tick();
    // With no item using it the model is let go, and its node returns to -1.
    EXPECT_EQ(g_ItemModelUses[kBoxModel].uses, 0);
    EXPECT_EQ(g_ItemModelUses[kBoxModel].node, -1);
    // Going back and forth streams the cell in, out and in again; anything not given back would
    // add to the counts. Item 131 now lies here, so one frame, one slot and one group more than at
    // the start are right.
    MoveAndLoad(TestDeck::Centre(3, 24));
    MoveAndLoad(TestDeck::Centre(3, 23));
    MoveAndLoad(TestDeck::Centre(3, 24));
    w.Tick();
    EXPECT_EQ(DeckWorld::FramesInUse(), frames + 1) << "item 131's frame";
    EXPECT_EQ(DeckWorld::SlotsInUse(), slots + 1);
    EXPECT_EQ(DeckWorld::GroupsInUse(), groups + 1);
}

TEST_F(ItemWorld, PickingTakesTheNearestObjectOnScreenOfTheRoomsInView) {
    auto& in = w.items.instances;
    // Items 130 and 131 share one place to test a tie, 132 lies beside them, and 133 is in the
    // next cell behind the door.
    in[130] = {.kind = kFood, .holder = Floor(3, 4), .x = 4800, .y = 450};
    in[131] = {.kind = kFood, .holder = Floor(3, 4), .x = 4800, .y = 450};
    in[132] = {.kind = kFood, .holder = Floor(3, 4), .x = 4800, .y = 600};
    in[133] = {.kind = kFood, .holder = Floor(3, 5), .x = 5400, .y = 500};
    in[20] = {.kind = kPump, .holder = Floor(3, 4), .x = 4900, .y = 500};
    Start(TestDeck::Centre(3, 4));
    Face(1024); // along +x, towards cell 5
    const ScreenPlace first = OnScreen(4, 0), other = OnScreen(4, 2), far = OnScreen(5, 0);
    for (const ScreenPlace& p : {first, other, far})
        ASSERT_EQ(p.code, 1) << "in view";
    EXPECT_EQ(PickObjectAt(first.x, first.y), 130) << "the first of two at one place";
    EXPECT_EQ(g_PickHighlight, 1);
    EXPECT_EQ(PickScreenPlace().x, first.x);
    EXPECT_EQ(PickObjectAt(other.x, other.y), 132);
    // Something in cell 4 may still be near this point on the screen, so the check is that the far
    // item is not picked, not that nothing is.
    EXPECT_NE(PickObjectAt(far.x, far.y), 133) << "behind the closed door";
    // Both records of the doorway are set, one for each direction. The ticks let the door open,
    // and the frames are resolved again because Face is not called before the next pick.
    g_DoorTimers[0] = g_DoorTimers[1] = kDoorOpenFrames;
    w.Tick(12);
    ResolveFrameTree();
    EXPECT_EQ(PickObjectAt(far.x, far.y), 133) << "through the open door";

    Face(1024, kStandingEyeHeight);
    ScreenPlace machine;
    // The vector is x, height, y: the pump's floor place 4900, 500 with its height of 500 in the
    // middle.
    LongVector point{4900, 500, 500};
    ProjectFramePoint(RootFrame(), machine, point);
    EXPECT_EQ(PickObjectAt(machine.x, machine.y), 20) << "a machine, at height 500";

    // A turn is 4096, so 3072 faces directly away from 1024 and leaves the items behind the
    // player. Finding nothing also clears the highlight.
    Face(3072);
    EXPECT_EQ(PickObjectAt(160, 120), -1) << "nothing in view";
    EXPECT_EQ(g_PickHighlight, 0);
}

// A room in view may hold things the eye cannot see: here cell 7, beside the player's cell 8 and
// in the same kind of place (both have a Location), is walled off from it but still listed as in
// view. Neither its item nor its machine is picked, while the item in cell 9, beyond the open
// side, is.
TEST_F(ItemWorld, OnlyWhatTheEyeSeesIsPicked) {
    // The wall is made by cutting the edge in both directions, from cell 8 to 7 and from 7 to 8.
    for (const auto& [from, to] : {std::pair{8, 7}, std::pair{7, 8}})
        for (kalv::testkit::DeckEdge& edge : dock.description.cells[from].edges)
            if (edge.neighbour == to) edge.neighbour = -1;
    // The list of what cell 8 sees must still name cell 7. Without that the item would be passed
    // over for not being in view, and the wall would not be tested.
    const auto& seen = dock.description.cells[8].contents;
    ASSERT_NE(std::find(seen.begin(), seen.end(), 7), seen.end());
    auto& in = w.items.instances;
    in[130] = {.kind = kFood, .holder = Floor(3, 7), .x = 7400, .y = 500};
    in[21] = {.kind = kPump, .holder = Floor(3, 7), .x = 7500, .y = 700};
    in[131] = {.kind = kFood, .holder = Floor(3, 9), .x = 9500, .y = 500};
    Start(TestDeck::Centre(3, 8));
    struct Case {
        const char* what;
        std::int32_t heading, eye;
        LongVector point; // where it shows: the item's origin, or the machine's pick point
        std::int32_t picked;
    } const cases[] = {
        {"an item behind the wall", 3072, kLowEyeHeight, {7400, 0, 500}, -1},
        {"a machine behind the wall", 3072, kStandingEyeHeight, {7500, 500, 700}, -1},
        {"an item beyond the open side", 1024, kLowEyeHeight, {9500, 0, 500}, 131},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Face(c.heading, c.eye);
        ScreenPlace place;
        LongVector point = c.point;
        ProjectFramePoint(RootFrame(), place, point);
        // The point has to be on the screen, so that a -1 comes from the wall and not from looking
        // the wrong way.
        ASSERT_EQ(place.code, kPlaceOnScreen) << "in view";
        EXPECT_EQ(PickObjectAt(place.x, place.y), c.picked);
    }
}

TEST_F(ItemWorld, OnDeckEightTheHiddenCellIsPickedOnlyFromWithin) {
    TestDeck research(8);
    w.Put(research);
    // Cells 131 and 132 of deck 8 are one Location.
    tk::RoutingDescription routes = TestRoutes();
    tk::RoutingGraphDescription& graph = routes.graphs[8].emplace();
    graph.nodeCount = 2;
    graph.links = {{0, 1, {0, 1}, {131}}};
    graph.places = {{0, 131}};
    // Every cell starts with 255 and the two cells are then given the same Location, 90, so the
    // different results cannot come from their lying in different Locations.
    graph.cellLocations.assign(139, 255);
    graph.cellLocations[131] = graph.cellLocations[132] = 90;
    w.files.Child(kDeckCount, {tk::WriteRouting(routes)->bytes});
    w.items.instances[140] = {.kind = kFood, .holder = Floor(8, 132), .x = 2400, .y = 13500};
    // Both positions look along +x at the same item, and it is on the screen from each. What
    // differs is the player's cell: from 131 the item is not picked, from 132 it is.
    for (const auto& [at, picked] : {std::pair{Position{1300, 13500, 131, 8, 0}, -1},
                                     std::pair{Position{2100, 13500, 132, 8, 0}, 140}}) {
        SCOPED_TRACE(at.cell);
        // The first pass starts the world and the second moves within it, so the deck, routes and
        // items are set up once.
        if (g_DeckLoaded)
            MoveAndLoad(at);
        else
            Start(at);
        Face(1024);
        const ScreenPlace p = OnScreen(132, 0);
        ASSERT_EQ(p.code, 1);
        EXPECT_EQ(PickObjectAt(p.x, p.y), picked);
    }
}

} // namespace
} // namespace world_test
