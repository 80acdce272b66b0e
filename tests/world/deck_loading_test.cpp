// Deck loading on decks written by the test kit: the cells and doors reset, the models
// registered, the eye height and world state by deck, locked doors, moving within a deck and to
// another, door states kept across a reload, files that cannot come or that lie, and twenty
// deck changes that leave memory, frames, slots and groups as they were.
#include <gtest/gtest.h>

#include "graphics/screen_surface.h"

#include "deck_world.h"
#include "port/geometry_unit.h"
#include "support/sound_bank_world.h"
#include "world/camera.h"

namespace world_test {
namespace {

// Each test gets two decks described in memory, Dock as deck 3 and launch as deck 2, and a world
// that holds no files until they are put. A test can still change a description up to that point,
// since Put writes out whatever the description holds then. Decks 2 and 3 give every test a second
// place to move to, and tests needing more decks put their own first.
class DeckLoading : public ::testing::Test {
protected:
    // Doors are listed in the order of their owning cells, so indices 0 and 1 belong to cell 4 and
    // index 2 to cell 7. The second number is the cell behind the door: 5, 3 and 8. The locking
    // and first-door checks rely on these indices.
    DeckLoading() : dock(3), launch(2) {
        // Cell 4 owns two doors; cell 7 one; doors lead into the next cell.
        dock.description.doors = {{4, 5, 0, 1024, false, 0, 0, 1000, 500},
                                  {4, 3, 0, 1024, false, 1, 0, 500, 0},
                                  {7, 8, 0, 0, false, 2, 5, 8000, 500}};
        launch.description.doors = {{1, 2, 0, 0, false, 0, 0, 2000, 500}};
    }
    // Both decks must be put before the world starts: Put records the resource ids of a deck's
    // files, and w.Start opens the files with the ids gathered so far.
    void Start(const Position& at) {
        w.Put(dock);
        w.Put(launch);
        w.Start(at);
    }

    TestDeck dock;
    TestDeck launch;
    DeckWorld w;
};

TEST_F(DeckLoading, ANewGameLoadsItsDeckWithCellsDoorsAndModelsReset) {
    Start(TestDeck::Centre(3, 4));
    ASSERT_EQ(g_DeckLoaded, 1) << w.files.Errors();
    EXPECT_EQ(w.files.Errors(), "");
    EXPECT_GE(g_DeckSection, 0);
    EXPECT_EQ(GetSectionFlags(g_DeckSection) & SectionFlag::kDeckMark, SectionFlag::kDeckMark);
    EXPECT_EQ(g_DoorCount, 3);
    // Cell 4 owns doors 0 and 1 but keeps the lower index, 0; cell 7 keeps 2, and a cell without
    // doors holds -1.
    for (std::int32_t c = 0; c < kDeckInfo[3].cells; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(g_Cells[c].door, c == 4 ? 0 : c == 7 ? 2 : -1) << "the first door of the cell";
    }
    for (std::int32_t d = 0; d < g_DoorCount; ++d)
        EXPECT_EQ(g_DoorTimers[d], 0);
    // Slots past the deck's own model count must read -1, so no node is left standing for a model
    // this deck lacks.
    for (std::int32_t m = 0; m < kMaxDeckModels; ++m) {
        SCOPED_TRACE(m);
        if (m < kDeckInfo[3].models) {
            ASSERT_GE(g_DeckModelNodes[m], 0);
            EXPECT_EQ(ModelNodeList(g_DeckModelNodes[m]), ModelList::kInUse);
        } else {
            EXPECT_EQ(g_DeckModelNodes[m], -1);
        }
    }
    EXPECT_EQ(g_PlayerCharacter, &g_CrewState.characters[0]);
    EXPECT_EQ(g_PlayerCharacter->position.deck, 3);
    EXPECT_EQ(g_PlayerCharacter->position.cell, 4);
    EXPECT_EQ(g_CameraHeight, g_DeckEyeHeight);
    EXPECT_EQ(g_WorldState, WS_WALK);
    EXPECT_EQ(GetDeckCellLocation(3, 5), 176) << "the route network is in";
    // The player's cell and its neighbours are in, with their room models.
    for (const std::int32_t c : {4, 3, 5, 14}) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(g_Cells[c].flags & CellFlag::kStreamed);
        EXPECT_GE(g_Cells[c].modelSlot, 0);
    }
    // Cell 6 is two rooms from cell 4, so it is not in that cell's contents and stays out.
    EXPECT_FALSE(g_Cells[6].flags & CellFlag::kStreamed);
}

// The cases run in one world, so each also shows that nothing sticks from the deck before: after
// deck 16's fixed 384, deck 14 is back at the global height.
TEST_F(DeckLoading, EyeHeightAndWorldStateFollowTheDeck) {
    TestDeck vr(16), maze(14);
    w.Put(vr);
    w.Put(maze);
    Start(TestDeck::Centre(3, 0));
    struct Case {
        std::int32_t deck, eye;
        WorldState state;
    } cases[] = {
        {16, 384, WS_BUSY}, {14, kStandingEyeHeight, WS_BUSY}, {2, kStandingEyeHeight, WS_WALK}};
    g_DeckEyeHeight = kStandingEyeHeight;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        MoveAndLoad(TestDeck::Centre(c.deck, 1));
        EXPECT_EQ(g_CurrentDeck, c.deck);
        EXPECT_EQ(g_DeckLoaded, 1);
        EXPECT_EQ(g_CameraHeight, c.eye);
        EXPECT_EQ(PlayerCameraFrame()->local.translation.y, c.eye);
        EXPECT_EQ(g_WorldState, c.state);
    }
    g_DeckEyeHeight = kLowEyeHeight;
    MoveAndLoad(TestDeck::Centre(3, 1));
    EXPECT_EQ(g_CameraHeight, kLowEyeHeight) << "the eye-height global on every deck but 16";
    // The height is a global that outlives this test's world, so the standing value is put back
    // for the tests that follow.
    g_DeckEyeHeight = kStandingEyeHeight;
}

// MovePlayer is called directly here because MoveAndLoad would finish the load at once and hide
// the state in between.
TEST_F(DeckLoading, AMoveToAnotherDeckLoadsBehindTheFlashesUntilTheViewFinishesIt) {
    Start(TestDeck::Centre(3, 4));
    // Set beforehand so that the drop to 0 at the start of the load, and the return to 1 at its
    // end, can both be seen.
    ScreenClearFlag = 1;
    MovePlayer(TestDeck::Centre(3, 20));
    EXPECT_EQ(g_DeckLoading, 0) << "a move within the deck loads nothing";
    MovePlayer(TestDeck::Centre(2, 1));
    EXPECT_EQ(g_DeckLoading, 1);
    EXPECT_EQ(g_DeckLoadingFrames, 0);
    EXPECT_EQ(ScreenClearFlag, 0) << "the flashes build up over the last picture";
    EXPECT_EQ(g_CurrentDeck, 2);
    EXPECT_EQ(g_DeckLoaded, 0) << "the view finishes the load";
    // One tick runs the world once with the load pending, then finishes it as the view would,
    // which is why the countdown below is 1.
    w.Tick();
    EXPECT_EQ(g_DeckLoading, 0);
    EXPECT_EQ(ScreenClearFlag, 1);
    EXPECT_EQ(g_DeckLoaded, 1);
    EXPECT_EQ(g_DeckArrival, 1);
    EXPECT_EQ(g_ArrivalCountdown, 1) << "one frame of loading";
}

// Doors are matched by the cell they lead into, not the one that owns them: cell 5 picks door 0,
// although doors 0 and 1 both stand in cell 4.
TEST_F(DeckLoading, LockingTouchesOnlyTheLoadedDecksDoorsIntoTheCell) {
    Start(TestDeck::Centre(3, 4));
    SetCellDoorsLocked(3, 5, 1);
    EXPECT_EQ(g_Doors[0].locked, 1);
    EXPECT_EQ(g_Doors[1].locked, 0);
    EXPECT_EQ(g_Doors[2].locked, 0);
    // Cell 3 is where door 1 leads, so the deck number alone keeps this call from locking it.
    SetCellDoorsLocked(2, 3, 1);
    EXPECT_EQ(g_Doors[1].locked, 0) << "a cell of another deck locks nothing here";
    UnlockCellDoors(3, 5);
    EXPECT_EQ(g_Doors[0].locked, 0);
}

TEST_F(DeckLoading, MovingWithinADeckRefreshesAndToAnotherChangesTheDeck) {
    // The ambience's beds (samples 1 and 2 of the world's bank) show it stopped and started.
    kalv::test::SaveSoundBank(w.files.world, kalv::testkit::TestSoundBank());
    kalv::test::WorldSoundDevice<port_test::RecordingDriver> sound;
    const std::vector<ResourceId> beds = {kSampleBankFirst + 1, kSampleBankFirst + 2};
    // Gives the sample ids in the order they were played, so a comparison with the beds checks
    // order and count as well as the samples.
    const auto played = [&] {
        std::vector<ResourceId> ids;
        for (const SoundRequest& r : sound.driver().plays)
            ids.push_back(r.sample);
        return ids;
    };
    Start(TestDeck::Centre(3, 4));
    EXPECT_EQ(played(), beds) << "the first deck starts the ambience";
    const std::int32_t section = g_DeckSection;
    // The record is emptied between moves so that each comparison sees the sounds of one move.
    sound.driver().plays.clear();
    MoveAndLoad(TestDeck::Centre(3, 20));
    EXPECT_EQ(g_DeckSection, section) << "the deck stays loaded";
    EXPECT_EQ(g_CurrentCell, 20);
    // Cell 20 is column 0 of row 2 in the rows of ten, so its centre is 1000 * 0 + 500 by 1000 * 2
    // + 500.
    EXPECT_EQ(g_CameraX, 500);
    EXPECT_EQ(g_CameraY, 2500);
    EXPECT_EQ(sound.driver().stops, beds);
    EXPECT_EQ(played(), beds);
    sound.driver().stops.clear();
    sound.driver().plays.clear();
    EXPECT_TRUE(g_Cells[20].flags & CellFlag::kStreamed);
    // Cell 20 touches cells 10 and 21, so cell 4 is not part of the new surroundings.
    EXPECT_FALSE(g_Cells[4].flags & CellFlag::kStreamed) << "the old surroundings went out";

    MoveAndLoad(TestDeck::Centre(2, 1));
    EXPECT_EQ(g_CurrentDeck, 2);
    EXPECT_EQ(g_DeckLoaded, 1);
    std::int32_t marked = 0;
    for (std::int32_t s = 0; s < kSectionCount; ++s)
        marked += (GetSectionFlags(s) & SectionFlag::kDeckMark) ? 1 : 0;
    EXPECT_EQ(marked, 1) << "the Dock's file was freed";
    EXPECT_EQ(g_DoorCount, 1);
    EXPECT_EQ(sound.driver().stops, beds) << "unloading stops the ambience";
    EXPECT_EQ(played(), beds) << "the new deck starts it";
    EXPECT_EQ(g_PlayerCharacter->position.deck, 2);
}

TEST_F(DeckLoading, KeptDoorStatesReopenAfterAReloadAndADeckChangeClosesThem) {
    Start(TestDeck::Centre(3, 4));
    // Five frames outlast the two ticks below, so the timer is still running when the door state
    // is kept.
    g_DoorTimers[0] = 5;
    w.Tick(2);
    ASSERT_TRUE(g_Doors[0].state & DoorBits::kOpenWanted) << "a running timer opens the door";
    // The states have to be kept before the unload; the load that follows puts them back.
    KeepDoorStates();
    const std::uint8_t kept = g_Doors[0].state;
    UnloadDeck();
    LoadDeck();
    EXPECT_EQ(g_Doors[0].state, kept);
    EXPECT_EQ(g_DoorTimers[0], kDoorOpenFrames) << "a fresh timer for a door with a model";
    EXPECT_EQ(g_Doors[2].state, 0);
    // The restore is used up by one load, so the deck changes below find nothing to reopen.
    EXPECT_EQ(g_DoorRestore, 0);

    MoveAndLoad(TestDeck::Centre(2, 0));
    MoveAndLoad(TestDeck::Centre(3, 4));
    for (std::int32_t d = 0; d < g_DoorCount; ++d)
        EXPECT_EQ(g_Doors[d].state & DoorBits::kOpenWanted, 0) << d;
}

// Both decks are loaded once before the counts are taken, so anything allocated on a first visit
// is already in the baseline. The loop goes to deck 2 on even turns and deck 3 on odd ones; turn
// 19 ends in cell 4 of deck 3, where the baseline was taken, so the counts compare like with like.
TEST_F(DeckLoading, TwentyDeckChangesLeaveMemoryFramesSlotsAndGroupsAsBefore) {
    Start(TestDeck::Centre(3, 4));
    MoveAndLoad(TestDeck::Centre(2, 1));
    MoveAndLoad(TestDeck::Centre(3, 4));
    w.Tick();
    const std::int32_t sections = DeckWorld::SectionsInUse(), frames = DeckWorld::FramesInUse(),
                       slots = DeckWorld::SlotsInUse(), groups = DeckWorld::GroupsInUse();
    const std::uint32_t heap = DeckWorld::LibraryHeapUsed();
    for (int i = 0; i < 20; ++i) {
        MoveAndLoad(TestDeck::Centre(i % 2 == 0 ? 2 : 3, i % 2 == 0 ? 1 : 4));
        w.Tick();
    }
    EXPECT_EQ(DeckWorld::SectionsInUse(), sections);
    EXPECT_EQ(DeckWorld::FramesInUse(), frames);
    EXPECT_EQ(DeckWorld::SlotsInUse(), slots);
    EXPECT_EQ(DeckWorld::GroupsInUse(), groups);
    EXPECT_EQ(DeckWorld::LibraryHeapUsed(), heap) << "the library heap does not grow";

    UnloadDeck();
    EXPECT_EQ(g_DeckSection, -1);
    EXPECT_EQ(DeckWorld::SlotsInUse(), 0) << "every cell and door left the view";
    // Runs over the whole cell table, not just the 25 cells of the deck, since a flag left in a
    // higher entry would carry into a larger deck.
    for (std::int32_t c = 0; c < kMaxDeckCells; ++c)
        ASSERT_FALSE(g_Cells[c].flags & CellFlag::kStreamed) << c;
}

TEST_F(DeckLoading, AMoveToAPlaceThatDoesNotExistChangesNothing) {
    Start(TestDeck::Centre(3, 4));
    // Positions are x, y, cell, deck: the first asks for cell 1 of deck 17, the second for cell 25
    // of deck 3, one past its last cell, 24.
    for (const Position at : {Position{0, 0, 1, 17, 0}, Position{0, 0, 25, 3, 0}}) {
        SCOPED_TRACE(at.cell);
        MoveAndLoad(at);
        EXPECT_EQ(g_CurrentDeck, 3);
        EXPECT_EQ(g_CurrentCell, 4);
        EXPECT_EQ(g_DeckLoaded, 1);
    }
    const std::string errors = w.files.Errors();
    EXPECT_NE(errors.find("no cell 1 on deck 17"), std::string::npos) << errors;
    EXPECT_NE(errors.find("no cell 25 on deck 3"), std::string::npos) << errors;
}

// Deck 5 is never put, so its file ids stay 0. The move itself still takes effect: the current
// deck becomes 5 while no section is held.
TEST_F(DeckLoading, ADeckFileThatCannotComeLeavesTheDeckUnloaded) {
    Start(TestDeck::Centre(3, 4));
    MoveAndLoad(TestDeck::Centre(5, 1));
    EXPECT_EQ(g_CurrentDeck, 5);
    EXPECT_EQ(g_DeckLoaded, 0);
    EXPECT_EQ(g_DeckSection, -1);
    EXPECT_NE(w.files.Errors().find("the deck file 25 cannot be loaded"), std::string::npos)
        << w.files.Errors();
    // The world has to keep ticking with no deck loaded before the later move is tried.
    w.Tick(3);
    MoveAndLoad(TestDeck::Centre(3, 4));
    EXPECT_EQ(g_DeckLoaded, 1) << "a later move loads again";
}

TEST_F(DeckLoading, DataOutsideTheFileIsIgnoredWithALineAndTheDeckStillLoads) {
    // A visible cell the deck does not have, a scenery model beyond the table, 70 doors, and a
    // door in a cell beyond the deck.
    dock.description.cells[4].contents.push_back(40);
    dock.description.cells[4].objects.push_back({0, 30, -1, 0, 0, 4500, 0, 500, false});
    dock.description.doors.clear();
    // The cells repeat from 0 to 24, so all 70 doors are in cells the deck has until door 1 is
    // moved to cell 60.
    for (int d = 0; d < 70; ++d)
        dock.description.doors.push_back(
            {static_cast<std::uint8_t>(d % 25), 0, 0, 0, false, 0, 0, 0, 0});
    dock.description.doors[1].cell = 60;
    w.Put(dock);
    w.Put(launch);
    w.Start(TestDeck::Centre(3, 4));
    ASSERT_EQ(g_DeckLoaded, 1);
    // The count is cut to the table's size, 69, so the last door in the file is dropped and door 1
    // still keeps its place in the count.
    EXPECT_EQ(g_DoorCount, kMaxDoors);
    const std::string errors = w.files.Errors();
    for (const char* line : {"a visible cell the deck does not have, 40",
                             "a scenery model outside the table, model 30",
                             "doors beyond the first 69 ignored, doors in the file 70",
                             "a door in a cell the deck does not have, door 1"})
        EXPECT_NE(errors.find(line), std::string::npos) << line << "\n" << errors;
    // Cell 0 is not a neighbour of cell 4, so it would show here if the bad entry 40 were taken as
    // cell 0.
    EXPECT_FALSE(g_Cells[0].flags & CellFlag::kVisible);
    w.Tick(2);
}

TEST_F(DeckLoading, TheAccessorsAnswerForTheLoadedDeckOnly) {
    // Before any deck is loaded the accessors answer false or 0.
    EXPECT_FALSE(IsLoadedDeck(3));
    EXPECT_EQ(CellEdgeCount(0), 0);
    Start(TestDeck::Centre(3, 4));
    EXPECT_TRUE(IsLoadedDeck(3));
    EXPECT_FALSE(IsLoadedDeck(2));
    EXPECT_EQ(LoadedDeckCellCount(), 25);
    // Cell 4 of the grid: walls below and above it, cells 3 and 5 on the sides, 14 above.
    std::vector<std::int32_t> neighbours;
    for (std::int32_t e = 0; e < CellEdgeCount(4); ++e)
        neighbours.push_back(CellEdgeNeighbour(4, e));
    // Edges run anticlockwise from the bottom side: nothing below the first row, 5 to the right,
    // 14 above (4 + 10) and 3 to the left.
    EXPECT_EQ(neighbours, (std::vector<std::int32_t>{-1, 5, 14, 3}));
    // The cell itself comes first, followed by its three neighbours.
    EXPECT_EQ(CellContentCount(4), 4);
    EXPECT_EQ(CellContentEntry(4, 0), 4);
    // Cell 25 is one past the last, and -1 lies before the first; both get the empty answer.
    EXPECT_EQ(CellEdgeNeighbour(25, 0), -1);
    EXPECT_EQ(CellContentCount(-1), 0);
}

} // namespace
} // namespace world_test
