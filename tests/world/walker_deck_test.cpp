// The walkers' figures with the deck: a new game on the test deck attaches and shows the figure
// of a crew member standing in the player's cell, the world's ticks keep it, unloading the deck
// detaches it with every frame, slot and costume use given back, and loading it again attaches
// it anew; the player put on a cell at once.
#include <gtest/gtest.h>

#include <cstdlib>

#include "crew/deck_lists.h"
#include "deck_world.h"
#include "port/fixed_math.h"
#include "world/figure.h"
#include "world/walking.h"
#include "world/walking_detail.h"

namespace world_test {
namespace {

class WalkersOnDeck : public ::testing::Test {
protected:
    WalkersOnDeck() : dock(3) {
        w.characters.characters[0].active = 1;
        w.characters.characters[3] = {.active = 1, .group = 2, .home = 65};
        w.locations.locations[65] = {.deck = 3, .cell = 6}; // cells count from 1
        w.Put(dock);
        w.Start(TestDeck::Centre(3, 5));
    }
    static Character& Ch(std::int32_t i) { return g_CrewState.characters[i]; }

    TestDeck dock;
    DeckWorld w;
};

TEST_F(WalkersOnDeck, TheDeckAttachesAndDetachesItsFigures) {
    ASSERT_EQ(g_DeckLoaded, 1) << w.files.Errors();
    Character& ch = Ch(3);
    EXPECT_EQ(ch.position.cell, 5);
    EXPECT_NE(ch.walker.flags & WalkerFlag::kHoldsPlace, 0);
    EXPECT_EQ(ch.walker.place, 3);
    ASSERT_GE(ch.figure.rootSlot, 0);
    EXPECT_TRUE(ch.figure.flags & FigureFlag::kShown) << "in the player's cell";
    EXPECT_EQ(VisibleFigureCount(), 1);
    w.Tick(5);
    EXPECT_TRUE(ch.figure.flags & FigureFlag::kShown);
    const std::int32_t frames = DeckWorld::FramesInUse();
    const std::int32_t slots = DeckWorld::SlotsInUse();

    UnloadDeck();
    EXPECT_LT(ch.figure.rootSlot, 0);
    EXPECT_EQ(ch.figure.flags & (FigureFlag::kShown | FigureFlag::kLimbModelsLoaded), 0);
    EXPECT_EQ(VisibleFigureCount(), 0);
    EXPECT_EQ(DeckWorld::FramesInUse(), frames - 16) << "the root and its 15 limbs";
    EXPECT_LT(DeckWorld::SlotsInUse(), slots - 15);
    EXPECT_EQ(DeckListOf(3)->count, 1) << "it stays on its deck's list";

    LoadDeck();
    EXPECT_GE(ch.figure.rootSlot, 0);
    EXPECT_TRUE(ch.figure.flags & FigureFlag::kShown);
    EXPECT_EQ(VisibleFigureCount(), 1);
    EXPECT_EQ(w.files.Errors(), "");
}

// A figure in the doorway between its cell (4) and the player's (5, east of it): it counts as
// in the player's cell while a corner of it reaches past the edge, the player stands in front of
// the edge and no closed door stands between; otherwise it returns to its own cell.
TEST_F(WalkersOnDeck, AFigureInTheDoorwayCountsAsInThePlayersCell) {
    ASSERT_EQ(g_DeckLoaded, 1) << w.files.Errors();
    Character& ch = Ch(3);
    const auto put = [&](std::int16_t x) {
        ch.position.x = x;
        ch.position.y = 500;
        ch.walker.cell = 4;
    };
    put(4800);
    ChangeWalkerCell(ch, 4);
    g_DoorCount = 1;
    g_Doors[0] = Door();
    g_Doors[0].keyCell = 5;
    g_Cells[4].door = 0;
    const struct Case {
        const char* name;
        std::int16_t x;
        std::int32_t cameraX, cameraY;
        std::uint8_t door;
        std::int32_t cell;
    } cases[] = {
        {"a corner past the edge, the door open", 4950, 5500, 500, 0x80 | 44, 5},
        {"back from the edge", 4800, 5500, 500, 0x80 | 44, 4},
        {"the door closed", 4950, 5500, 500, 0, 4},
        {"the door opening", 4950, 5500, 500, 0x80 | 20, 4},
        {"the player far along the edge's line", 4950, 5000, 3000, 0x80 | 44, 4},
        {"the player in front, farther off", 4950, 6200, 900, 0x80 | 44, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.x);
        g_CameraX = c.cameraX;
        g_CameraY = c.cameraY;
        g_Doors[0].state = c.door;
        StepCharacters();
        EXPECT_EQ(ch.position.cell, c.cell);
        EXPECT_TRUE(ch.figure.flags & FigureFlag::kShown);
        EXPECT_EQ(g_Cells[c.cell].groups[g_Cells[c.cell].used - 1], ch.figure.limbGroup);
    }
    g_DoorCount = 0;
    g_Cells[4].door = -1;
}

// The player put on a cell without a point is put on the cell's least held place and moved
// there.
TEST_F(WalkersOnDeck, ThePlayerPutOnACellStandsOnItsLeastHeldPlace) {
    ASSERT_EQ(g_DeckLoaded, 1) << w.files.Errors();
    Position at;
    at.Set(0, 0, 4, 3);
    PlaceCharacter(*g_PlayerCharacter, at, -1);
    // Place 0 of cell 4 is held twice, place 1 by no one: its node's first link, L0, ends there
    // at (1000, 800).
    EXPECT_EQ(g_CameraX, 1000);
    EXPECT_EQ(g_CameraY, 800);
    EXPECT_EQ(g_CurrentCell, 4);
    EXPECT_EQ(PlayerDestination.x, 1000);
    EXPECT_EQ(g_PlayerCharacter->position.cell, 4);
    EXPECT_EQ(GetPlaceOccupancy(3, 1), 0) << "the player takes no place";
}

// Animation 6 turns the figure towards the point of its cell (the cell's centre on the test
// deck); other animations, and a character off the shown deck, keep their heading.
TEST_F(WalkersOnDeck, AnimationSixFacesTheCellsPoint) {
    ASSERT_EQ(g_DeckLoaded, 1) << w.files.Errors();
    Character& ch = Ch(3);
    ASSERT_TRUE(FigureShown(ch));
    const Position point = TestDeck::Centre(3, 5);
    struct Case {
        const char* name;
        std::int32_t animation;
        std::uint8_t deck;
        bool turns;
    };
    const Case cases[] = {
        {"animation 6 faces the point", FigureAnimation::kFaceCellPoint, 3, true},
        {"another animation does not turn", 3, 3, false},
        {"off the shown deck nothing turns", FigureAnimation::kFaceCellPoint, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ch.walker.heading = ch.walker.wantedHeading = 2048;
        ch.position.deck = c.deck;
        SetFigureAnimation(ch.figure, c.animation);
        ch.position.deck = 3;
        if (!c.turns) {
            EXPECT_EQ(ch.walker.wantedHeading, 2048);
            continue;
        }
        std::int32_t fx = 0, fy = 0;
        GetFigureRootPosition(ch.figure, fx, fy);
        // The wanted heading's direction (sin, cos) runs along the line to the point.
        const std::int64_t dx = point.x - fx, dy = point.y - fy;
        const std::int64_t sx = rsin(ch.walker.wantedHeading), sy = rcos(ch.walker.wantedHeading);
        EXPECT_GT(sx * dx + sy * dy, 0) << ch.walker.wantedHeading;
        EXPECT_LE(std::abs(sx * dy - sy * dx), 16 * (std::abs(dx) + std::abs(dy)))
            << ch.walker.wantedHeading;
    }
}

} // namespace
} // namespace world_test
