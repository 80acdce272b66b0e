// The scene cell by cell on decks written by the test kit: streaming in and out, the render
// list's order, doors on their timers, the HUD mode from the panel codes, run-time groups,
// arrival emitters, the hover and the door models' places.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "deck_world.h"
#include "port/fixed_math.h"
#include "port/particles.h"
#include "port/port_calls.h"
#include "sound/sound_selector.h"
#include "world/hud.h"
#include "world/camera.h"

namespace world_test {
namespace {

// Looks only at the first count entries; what lies behind them in the array is not part of the
// list.
bool Listed(std::int32_t slot) {
    return std::find(g_VisibleList.entries, g_VisibleList.entries + g_VisibleList.count, slot) !=
           g_VisibleList.entries + g_VisibleList.count;
}

// The constructor only fills in the description of deck 3, and Start hands it to the world. A test
// that wants more objects must therefore add them to dock before it calls Start.
class SceneCells : public ::testing::Test {
protected:
    // The first two doors stand at the same place, (5000, 500), one seen from each side. The
    // render list test depends on that: only the door of the cell listed first is drawn.
    SceneCells() : dock(3) {
        // Doors: cell 4's into 5 (beside the camera), cell 5's into 4 at the same place, a
        // shaft door of cell 14.
        dock.description.doors = {{4, 5, 0, 0, false, 0, 0, 5000, 500},
                                  {5, 4, 0, 0, false, 0, 0, 5000, 500},
                                  {14, 14, 0, 0, false, 1, 2, 4500, 1000}};
        // Scenery: a model seen in cell 4, one always drawn in cell 14, an emitter in cell 5.
        dock.description.cells[4].objects = {{0, 1, -1, 1, 0, 4300, 0, 300, false},
                                             {0, 1, -1, 0, 2, 4700, 0, 300, false}};
        // The last field marks an object as always drawn, so this one goes into group 1 of its
        // cell, while the two in cell 4 go into group 2. It is the only user of model 2, which
        // makes that model's use count 1.
        dock.description.cells[14].objects = {{0, 2, -1, 0, 0, 4500, 0, 1500, true}};
        dock.description.cells[5].objects = {{0, 0, 0, 0, 0, 5500, 0, 500, false}};
    }
    // The ASSERT returns from Start alone and the calling test runs on, so the files' errors are
    // put into the message to explain whatever fails after it.
    void Start(std::int32_t cell) {
        w.Put(dock);
        w.Start(TestDeck::Centre(3, cell));
        ASSERT_EQ(g_DeckLoaded, 1) << w.files.Errors();
    }

    TestDeck dock;
    DeckWorld w;
};

// Goes from cell 4 to a cell that shares none of its view, then back. The first half shows that
// everything is let go, the second that coming back takes exactly what the first visit took.
TEST_F(SceneCells, EnteringACellStreamsItsViewInAndTheRestOut) {
    Start(4);
    w.Tick();
    // The counts for cell 4's view after one tick. They are compared again after the return, where
    // a frame, slot or group that was kept or taken twice would make them differ.
    const std::int32_t frames = DeckWorld::FramesInUse(), slots = DeckWorld::SlotsInUse(),
                       groups = DeckWorld::GroupsInUse();
    EXPECT_EQ(w.files.Errors(), "");
    // Both objects of cell 4 share model 1, so it counts two uses. The count has to come down to 0
    // before the model is unused, as it does after the move.
    EXPECT_EQ(g_SceneryModels[1].uses, 2);
    EXPECT_EQ(g_SceneryModels[2].uses, 1);
    EXPECT_EQ(g_VisibleCellCount, 4);
    EXPECT_TRUE(g_Cells[4].flags & CellFlag::kGroup2);
    EXPECT_TRUE(g_Cells[14].flags & CellFlag::kGroup1);
    EXPECT_TRUE(g_Emitters[0].active) << "cell 5's emitter runs";

    // The view from 22 is 22, 12, 23 and 21, so each cell checked in the loop below has left it.
    MoveAndLoad(TestDeck::Centre(3, 22));
    w.Tick();
    for (const std::int32_t c : {4, 5, 14, 3}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(g_Cells[c].flags & (CellFlag::kStreamed | CellFlag::kGroup1 | CellFlag::kGroup2),
                  0);
        // -1 stands for no slot. A cell that kept its old number could point at a slot since given
        // to something else.
        EXPECT_EQ(g_Cells[c].modelSlot, -1);
    }
    EXPECT_EQ(g_SceneryModels[1].uses, 0);
    EXPECT_EQ(g_SceneryModels[2].uses, 0);
    EXPECT_FALSE(g_Emitters[0].active);
    // The order is compared as well as the members: the camera's own cell comes first, and the
    // render list and the HUD mode both follow this order.
    EXPECT_EQ(std::vector<std::int16_t>(g_VisibleCells, g_VisibleCells + g_VisibleCellCount),
              (std::vector<std::int16_t>{22, 12, 23, 21}));

    MoveAndLoad(TestDeck::Centre(3, 4));
    w.Tick();
    EXPECT_EQ(DeckWorld::FramesInUse(), frames);
    EXPECT_EQ(DeckWorld::SlotsInUse(), slots);
    EXPECT_EQ(DeckWorld::GroupsInUse(), groups);
    EXPECT_EQ(g_SceneryModels[1].uses, 2);
}

TEST_F(SceneCells, TheRenderListFollowsTheVisibleListAndLeavesOutTheFarSideOfADoor) {
    Start(4);
    w.Tick();
    // Cell 4: its seen scenery sorted, its room, its door; then cell 5 with its emitter and
    // room but not its door, whose key cell 4 stands first; cell 14's door and always-drawn
    // scenery.
    const DrawGroup& seen = g_DrawGroups[g_Cells[4].groups[2]];
    // This stops the test before members[0] and members[1] are read from a group that may hold
    // fewer.
    ASSERT_EQ(seen.count, 2);
    std::vector<std::int16_t> list(g_VisibleList.entries,
                                   g_VisibleList.entries + g_VisibleList.count);
    // A slot that is not in the list gets the list's size, which is past every real place, so a
    // comparison with a missing slot on its left fails.
    auto at = [&](std::int32_t slot) {
        return std::find(list.begin(), list.end(), slot) - list.begin();
    };
    EXPECT_EQ(g_DrawSlots[seen.members[1]].sortBias, 8);
    EXPECT_LT(at(seen.members[0]), at(g_Cells[4].modelSlot));
    EXPECT_LT(at(seen.members[1]), at(g_Cells[4].modelSlot));
    EXPECT_LT(at(g_Cells[4].modelSlot), at(g_Doors[0].slot));
    EXPECT_LT(at(g_Doors[0].slot), at(g_Cells[5].modelSlot));
    // This has to come before the check that the door is not listed: a door without a slot would
    // not be listed either, and would pass for the wrong reason.
    ASSERT_GE(g_Doors[1].slot, 0) << "the far side's door has its slot";
    EXPECT_FALSE(Listed(g_Doors[1].slot)) << "but is not drawn";
    EXPECT_LT(at(g_Cells[5].modelSlot), at(g_Cells[14].modelSlot));
    EXPECT_TRUE(Listed(g_DrawGroups[g_Cells[14].groups[1]].members[0]));
    EXPECT_TRUE(Listed(g_Doors[2].slot));
}

// A busy cell: a dozen more objects seen and a dozen always drawn put far more than 16 frames
// under the root, beside the camera, the other cells' objects and the doors. Every object and
// door still gets its frame under the root and goes into the render list.
TEST_F(SceneCells, EveryObjectAndDoorOfABusyCellHasItsFrameAndIsDrawn) {
    // Twelve pairs from x 4100 to 4760 in steps of 60, the seen ones at y 800 and the always drawn
    // ones at y 200. They are added before Start because Start is what gives the description to
    // the world.
    for (std::int16_t i = 0; i < 12; ++i)
        for (const bool always : {false, true})
            dock.description.cells[4].objects.push_back(
                {0, 1, -1, 0, 0, static_cast<std::int16_t>(4100 + 60 * i), 0,
                 static_cast<std::int16_t>(always ? 200 : 800), always});
    Start(4);
    w.Tick();
    EXPECT_EQ(w.files.Errors(), "");
    EXPECT_GT(RootFrame()->childCount, 16);

    // Door 1 is left out: it is the far side of door 0 and has a slot but no place in the render
    // list.
    std::vector<std::int32_t> slots{g_Doors[0].slot, g_Doors[2].slot};
    // Group 1 holds the 12 always drawn objects added here. Group 2 holds the 12 seen ones and the
    // two the fixture puts in cell 4, which makes 14.
    for (const auto& [entry, count] : {std::pair{1, 12}, std::pair{2, 14}}) {
        const DrawGroup& group = g_DrawGroups[g_Cells[4].groups[entry]];
        ASSERT_EQ(group.count, count) << "group " << entry;
        slots.insert(slots.end(), group.members, group.members + group.count);
    }
    for (const std::int32_t slot : slots) {
        SCOPED_TRACE(slot);
        // The slot is used as an index on the next lines and its frame is then followed, so both
        // are checked with ASSERT first.
        ASSERT_GE(slot, 0);
        ASSERT_NE(g_DrawSlots[slot].frame, nullptr);
        EXPECT_EQ(g_DrawSlots[slot].frame->parent, RootFrame());
        EXPECT_TRUE(Listed(slot));
    }
}

// While the camera is near, each tick sets the timer to its full count again and then takes one
// off, so it reads one less than kDoorOpenFrames. Once the camera is away it only counts down, and
// the door starts to close when it reaches 0.
TEST_F(SceneCells, ADoorHeldOpenClosesNinetyTicksAfterTheCameraLeftItsRange) {
    Start(4);
    g_DoorTimers[0] = kDoorOpenFrames;
    // More ticks than the opening needs, so the amount has stopped at kFullyOpen and the timer has
    // been renewed many times.
    w.Tick(20);
    EXPECT_EQ(g_Doors[0].state, DoorBits::kOpenWanted | DoorBits::kFullyOpen)
        << "opened by 4 a tick";
    EXPECT_EQ(g_DoorTimers[0], kDoorOpenFrames - 1) << "the camera within 768 holds it";
    g_CameraX = 3730; // 1270 from the door
    // The camera is already out of range here, so the timer would run out during these 100 ticks
    // if a held world still counted.
    g_WorldHold = kWorldHeldByMenu;
    w.Tick(100);
    EXPECT_EQ(g_DoorTimers[0], kDoorOpenFrames - 1) << "a held world keeps the timer";
    g_WorldHold = kWorldRuns;
    // The last hold left 89 on the timer. After 88 ticks 1 is left and the door still wants to be
    // open; the next tick brings it to 0. With the tick of the last hold that makes 90.
    w.Tick(88);
    EXPECT_TRUE(g_Doors[0].state & DoorBits::kOpenWanted);
    w.Tick();
    EXPECT_FALSE(g_Doors[0].state & DoorBits::kOpenWanted)
        << "closing 90 ticks after the last hold";
    // Clearing kOpenWanted only starts the closing. The amount then goes down tick by tick, and
    // the state is 0 once it is gone.
    w.Tick(11);
    EXPECT_EQ(g_Doors[0].state, 0);
}

TEST_F(SceneCells, AnOpenDoorWithoutTimerIsCorrectedAndAShaftDoorStaysOpen) {
    Start(4);
    w.Tick();
    // Puts the camera 4500 from door 0 and 4000 from the shaft door, so neither is held open by
    // its being near.
    g_CameraX = 500;
    g_Doors[0].state = DoorBits::kOpenWanted | 8;
    g_DoorTimers[0] = 0;
    w.Tick();
    EXPECT_NE(
        w.files.world.streams.out.Text().find("Doors: Accessing an inactive door ... correcting"),
        std::string::npos)
        << w.files.world.streams.out.Text();
    // Both steps happen within one tick, so the correction shows only in the printed line and in
    // the door that now wants to close.
    EXPECT_EQ(g_DoorTimers[0], 0) << "set to 1, then counted down";
    EXPECT_FALSE(g_Doors[0].state & DoorBits::kOpenWanted);

    // The mask takes away kOpenWanted before each tick but keeps the amount, so the tick has to
    // ask for the opening again itself, and the door goes on from where it stood until it is fully
    // open.
    for (int i = 0; i < 12; ++i) {
        g_Doors[2].state = static_cast<std::uint8_t>(g_Doors[2].state & DoorBits::kAmount);
        w.Tick();
        EXPECT_TRUE(g_Doors[2].state & DoorBits::kOpenWanted);
    }
    EXPECT_EQ(g_Doors[2].state & DoorBits::kAmount, DoorBits::kFullyOpen);
}

// Both the dock and a second deck are in the world, since the last case moves to deck 8. A view
// can hold more than one coded cell, and the first in visible-list order decides.
TEST_F(SceneCells, TheFirstCodedCellInViewChoosesTheHudMode) {
    TestDeck grid8(8);
    w.Put(grid8);
    Start(4);
    struct Case {
        Position at;
        std::int32_t mode, station, machine;
    } cases[] = {
        {TestDeck::Centre(3, 10), HUD_TRANSDECK, 1, -1},
        {TestDeck::Centre(3, 0), HUD_TRANSDECK, 3, -1}, // cell 10 is listed after cell 0
        {TestDeck::Centre(3, 5), HUD_STATUS, -1, -1},
        {TestDeck::Centre(3, 22), HUD_NONE, -1, -1},
        {TestDeck::Centre(8, 102), HUD_OVERLOAD, -1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.cell);
        // Both are cleared so that no case can pass on the station or machine the case before it
        // left behind.
        g_TransDeckPanelStation = -1;
        g_OverloadMachine = -1;
        MoveAndLoad(c.at);
        EXPECT_EQ(CurrentHudMode(), c.mode);
        EXPECT_EQ(g_TransDeckPanelStation, c.station);
        EXPECT_EQ(g_OverloadMachine, c.machine);
    }
}

// Cell 4 starts with its five fixed groups in entries 0 to 4, so run-time group g lands in entry g
// - 95: 100 in entry 5 and 110 in entry 15, the last. There is no entry left for 111.
TEST_F(SceneCells, ACellKeepsElevenRunTimeGroupsAtMost) {
    Start(4);
    for (std::int16_t g = 100; g < 112; ++g)
        AddCellGroup(g, 4);
    EXPECT_EQ(g_Cells[4].used, kCellGroupCount);
    EXPECT_EQ(g_Cells[4].groups[15], 110) << "the twelfth is ignored";
    // Group 105 was in entry 10. The groups after it move down by one, so 106 is found there and
    // the used entries stay without a hole.
    RemoveCellGroup(105, 4);
    EXPECT_EQ(g_Cells[4].used, kCellGroupCount - 1);
    EXPECT_EQ(g_Cells[4].groups[10], 106) << "the gap closes";
}

TEST_F(SceneCells, ArrivalEmittersComeForVisibleCellsAndGoWithThem) {
    kalv::test::CurrentDriver<port_test::RecordingDriver> sound{g_hSoundDriver};
    CEffectPlayer player;
    // The player is a local object, so the global pointer may refer to it only during this test;
    // the old pointer is kept here and put back at the end.
    CEffectPlayer* const savedPlayer = std::exchange(g_pEffectPlayer, &player);
    Start(4);
    SetPortSoundState(true, 8);
    w.Tick();
    // Taken before the first emitter, so that the same view at the end must come back to these
    // numbers without anything the emitters took.
    const std::int32_t frames = DeckWorld::FramesInUse(), slots = DeckWorld::SlotsInUse(),
                       groups = DeckWorld::GroupsInUse();
    Character c;
    c.position = TestDeck::Centre(3, 14);
    // Cell 14 is in the view from cell 4. The emitter takes one run-time group of that cell, which
    // is why its used count goes up by one.
    const std::int32_t first = AddArrivalEmitter(c);
    ASSERT_GE(first, 0);
    EXPECT_EQ(g_Cells[14].used, kFixedCellGroups + 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_GE(AddArrivalEmitter(c), 0);
    EXPECT_EQ(AddArrivalEmitter(c), -1) << "a fifth is refused while four are held";
    c.position = TestDeck::Centre(3, 40);
    EXPECT_EQ(AddArrivalEmitter(c), -1) << "not in a visible cell";
    c.position = TestDeck::Centre(2, 14);
    EXPECT_EQ(AddArrivalEmitter(c), -1) << "not on this deck";

    // Only the difference from here on counts, since the driver has already recorded a sound while
    // the deck was starting.
    const std::size_t before = sound.driver->plays.size(); // the shaft door's opening sound
    PlayArrivalSound();
    PlayArrivalSound();
    ASSERT_EQ(sound.driver->plays.size(), before + 1) << "the arrival sound plays once";
    EXPECT_EQ(sound.driver->plays.back().sample, kWorldSampleBank + kSampleArrival);

    // Cell 14 is not in the view from 22, so the emitters go with it. The view from cell 4 is then
    // built again, and cell 14 is back to its fixed groups.
    MoveAndLoad(TestDeck::Centre(3, 22));
    EXPECT_EQ(ArrivalEmitterCount(), 0);
    MoveAndLoad(TestDeck::Centre(3, 4));
    w.Tick();
    EXPECT_EQ(DeckWorld::FramesInUse(), frames);
    EXPECT_EQ(DeckWorld::SlotsInUse(), slots);
    EXPECT_EQ(DeckWorld::GroupsInUse(), groups);
    EXPECT_EQ(g_Cells[14].used, kFixedCellGroups);
    SetPortSoundState(false, 0);
    g_pEffectPlayer = savedPlayer;
}

// Cell 145's model has a frame of its own that is moved to the camera each tick. Its neighbour 144
// hangs on the root frame like ordinary rooms and stays where it is.
TEST_F(SceneCells, TheMovingCellsModelFollowsTheCamera) {
    TestDeck dome(4);
    w.Put(dome);
    Start(4);
    MoveAndLoad(TestDeck::Centre(4, 145));
    w.Tick();
    const std::int32_t slot = g_Cells[145].modelSlot;
    ASSERT_GE(slot, 0);
    CoordFrame* frame = g_DrawSlots[slot].frame;
    // The model must not use the root itself: moving that frame would carry along everything that
    // hangs on it.
    ASSERT_NE(frame, RootFrame());
    g_CameraX = 5123;
    g_CameraY = 14321;
    w.Tick();
    // The world's x and y become the frame's x and z; the frame's own y is the height.
    EXPECT_EQ(frame->local.translation.x, 5123);
    EXPECT_EQ(frame->local.translation.z, 14321);
    EXPECT_EQ(g_DrawSlots[g_Cells[144].modelSlot].frame, RootFrame());
}

TEST(SceneHover, TheHoverBobsAboutItsHeightAndDeckSixRisesAndFalls) {
    ResetFrames();
    CoordFrame* frame = NewFrame(RootFrame());
    const std::int32_t slot = AddDrawSlot(frame, 0);
    g_HoverPhase = 0;
    // Each call moves the phase on by 32 before it is used, so call n sees t = 32 n. For n = 4 the
    // sine gets 128 and the cosine 7 * 128 / 2 = 448, wrapped by the mask to one turn of 4096.
    for (std::int32_t n = 1; n <= 4; ++n) {
        HoverSlot(slot, 384, 2048);
        const std::int32_t t = 32 * n;
        EXPECT_EQ(frame->local.translation.y, 384 + ((rsin(t) + rcos((7 * t / 2) & 4095)) >> 6))
            << n;
    }
    // The deck number is global and is put back at the end, since the tests after this one would
    // otherwise run as if on deck 6.
    const std::int32_t deck = g_CurrentDeck;
    g_CurrentDeck = 6;
    g_Deck6HoverHeight = 0;
    g_HoverEffectCounter = 1;
    // With the counter set the height goes up by 10 a call, and with 0 it goes down by 10 as far
    // as 0. The phase moves only if the height was above 0 before the call, so the first step from
    // 0 to 10 does not move it, but the last step from 10 to 0 does.
    struct Step {
        std::int32_t counter, height;
        bool moved;
    } steps[] = {{1, 10, false}, {1, 20, true}, {0, 10, true},
                 {0, 0, true},   {0, 0, false}, {1, 10, false}};
    for (const Step& s : steps) {
        g_HoverEffectCounter = s.counter;
        const std::int32_t phase = g_HoverPhase;
        HoverCallback(slot);
        EXPECT_EQ(g_Deck6HoverHeight, s.height);
        EXPECT_EQ(g_HoverPhase != phase, s.moved);
    }
    // A full step from 645 would give 655, so this call has to cut the climb short.
    g_Deck6HoverHeight = 645;
    g_HoverEffectCounter = 1;
    HoverCallback(slot);
    EXPECT_EQ(g_Deck6HoverHeight, 650) << "the climb stops at 650";
    g_CurrentDeck = deck;
    // The slot refers to the frame, so it is freed first.
    FreeDrawSlot(slot);
    FreeFrame(frame);
}

// The amount is the low part of the state; the 0x80 bit does not move the model. A sliding door
// moves 16 units for each step of the amount, 44 * 16 = 704 and 20 * 16 = 320, and 0x8000 in the
// heading turns the direction round. Kind 5 rises by 24 a step instead, 44 * 24 = 1056.
TEST(SceneDoors, ADoorModelStandsWhereItsOpenAmountPutsIt) {
    ResetFrames();
    struct Case {
        std::uint16_t heading;
        std::uint8_t kind, state;
        std::int32_t x, height, z;
    } cases[] = {
        {128, 0, 0x80 | 44, 1000 + 704, 0, 2000},          // sliding along x
        {0, 0, 0x80 | 44, 1000, 0, 2000 + 704},            // sliding along y
        {128 | 0x8000, 0, 0x80 | 20, 1000 - 320, 0, 2000}, // the other way
        {0, 5, 44, 1000, 44 * 24, 2000},                   // rising
        {128, 0, 0, 1000, 0, 2000},                        // closed
    };
    for (const Case& c : cases) {
        CoordFrame* frame = NewFrame(RootFrame());
        // The mask drops the direction bit and keeps the angle. Heading 128 gives 128 * 8 = 1024,
        // a quarter of a turn of 4096.
        RotateFrameY(frame, (c.heading & 0xFFF) * 8);
        Door door;
        door.heading = c.heading;
        door.kind = c.kind;
        door.state = c.state;
        door.x = 1000;
        door.y = 2000;
        // A door keeps its frame as an index, so the pointer is turned into its distance from
        // frame 0.
        door.frame = static_cast<std::int32_t>(frame - FrameAt(0));
        PositionDoorModel(door);
        EXPECT_EQ(frame->local.translation.x, c.x);
        EXPECT_EQ(frame->local.translation.y, c.height);
        EXPECT_EQ(frame->local.translation.z, c.z);
        FreeFrame(frame);
    }
}

} // namespace
} // namespace world_test
