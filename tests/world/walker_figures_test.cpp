// Figures of walkers on the current deck: shown in the visible cells and hidden in the others,
// two figures steering round each other head-on, a figure waiting to turn before it steps, the
// limited turn, the doors they open, and the character ahead of the player.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/output_stream.h"
#include "port/coord_frame.h"
#include "port/render_list.h"
#include "support/library_heap.h"
#include "walker_world.h"
#include "world/item_models.h"
#include "world/player_motion.h"
#include "world/world_state.h"

namespace world_test {
namespace {

class WalkerFigures : public WalkerWorld {
protected:
    WalkerFigures() {
        g_CurrentDeck = 3;
        // Cells streamed in have their five fixed groups.
        for (Cell& cell : g_Cells)
            cell.used = kFixedCellGroups;
        for (const std::int32_t cell : {1, 2, 3})
            g_Cells[cell].flags = CellFlag::kVisible | CellFlag::kStreamed;
    }
    // Character c standing on the place, its figure attached and shown when its cell is seen.
    Character& Shown(std::int32_t c, std::int32_t place, std::int32_t cell) {
        Character& ch = Stand(c, 3, place, cell);
        AttachWalkerFigure(ch);
        return ch;
    }
    // Frames of the walkers with their figures free to step and turn.
    static void Frames(std::int32_t n) {
        for (std::int32_t i = 0; i < n; ++i) {
            for (Character& ch : g_CrewState.characters)
                ch.figure.flags |= FigureFlag::kMayStep | FigureFlag::kMayTurn;
            StepCharacters();
        }
    }
};

TEST_F(WalkerFigures, FiguresShowInVisibleCellsOnly) {
    Character& a = Shown(3, 0, 1);
    Character& b = Shown(4, 3, 5);
    EXPECT_TRUE(FigureShown(a));
    EXPECT_FALSE(FigureShown(b)) << "cell 5 is not seen";
    EXPECT_GE(b.figure.rootSlot, 0) << "but attached";
    EXPECT_EQ(VisibleFigureCount(), 1);
    EXPECT_EQ(VisibleFigure(0), 3);
    EXPECT_EQ(g_Cells[1].groups[g_Cells[1].used - 1], a.figure.limbGroup);

    g_Cells[1].flags = CellFlag::kStreamed;
    g_Cells[5].flags = CellFlag::kVisible | CellFlag::kStreamed;
    Frames(1);
    EXPECT_FALSE(FigureShown(a));
    EXPECT_TRUE(FigureShown(b));
    EXPECT_EQ(VisibleFigureCount(), 1);
    EXPECT_EQ(VisibleFigure(0), 4);

    // Into a cell that is not seen: hidden; into a seen one: shown there.
    ChangeWalkerCell(b, 6);
    EXPECT_FALSE(FigureShown(b));
    ChangeWalkerCell(b, 2);
    EXPECT_TRUE(FigureShown(b));
    EXPECT_EQ(g_Cells[2].groups[g_Cells[2].used - 1], b.figure.limbGroup);
    DetachDeckFigures();
    EXPECT_EQ(VisibleFigureCount(), 0);
    EXPECT_LT(b.figure.rootSlot, 0);
}

// A crew member coming onto a deck whose root already holds 16 frames (the camera and the
// scene's objects around the player): its figure takes the 17th place, is shown in its cell and
// has every limb.
TEST_F(WalkerFigures, AFigureArrivingUnderABusyRootIsAttachedAndShown) {
    std::vector<CoordFrame*> scene;
    while (RootFrame()->childCount < 16)
        scene.push_back(NewFrame(RootFrame()));
    kalv::test::ReportCapture errors;
    COutputStream* const savedErr = std::exchange(cerr, &errors.stream);
    Character& a = Shown(3, 0, 1);
    cerr = savedErr;
    EXPECT_EQ(errors.Text(), "");
    ASSERT_GE(a.figure.rootSlot, 0);
    EXPECT_EQ(RootFrame()->children[16], a.figure.rootFrame);
    EXPECT_TRUE(FigureShown(a));
    EXPECT_EQ(g_Cells[1].groups[g_Cells[1].used - 1], a.figure.limbGroup);
    for (const CoordFrame* limb : a.figure.limbFrames)
        EXPECT_NE(limb, nullptr);
    DetachWalkerFigure(a);
    for (CoordFrame* frame : scene)
        FreeFrame(frame);
}

// Two walkers head-on along the first link: each is pushed to its side as the other comes
// near, and the offsets fall back once they have passed.
TEST_F(WalkerFigures, HeadOnFiguresSteerAside) {
    Character& a = Shown(3, 0, 1);
    Character& b = Shown(4, 1, 1);
    WalkToPlace(a, 3, 2, -1, -1);
    WalkToPlace(b, 3, 5, -1, -1);
    ASSERT_EQ(a.walker.currentLink, Link(3, 0));
    ASSERT_EQ(b.walker.currentLink, -Link(3, 0));
    std::vector<std::int32_t> offsets;
    for (std::int32_t frame = 0; frame < 70; ++frame) {
        Frames(1);
        if (frame % 5 == 4)
            offsets.insert(offsets.end(), {a.walker.sideOffset, b.walker.sideOffset});
    }
    // Every fifth frame: both pushed aside as they meet, then falling by one a frame once they
    // have passed; the first, aiming at n1's corner 128 units to its left, already keeps
    // farther off and is pushed less (to 34) than the second (to 59).
    const std::vector<std::int32_t> golden = {0,  0,  9,  9,  29, 29, 34, 49, 29, 59,
                                              24, 59, 19, 59, 14, 54, 9,  49, 4,  44,
                                              0,  39, 0,  34, 0,  29, 0,  24};
    EXPECT_EQ(offsets, golden);
    EXPECT_GT(a.position.x, b.position.x) << "they passed each other";
}

TEST_F(WalkerFigures, AFigureThatMustTurnFarWaitsBeforeItSteps) {
    for (const std::int32_t turn : {300, 1024}) {
        SCOPED_TRACE(turn);
        Character& a = Shown(3, 0, 1);
        WalkToPlace(a, 3, 1, -1, -1);
        a.figure.wantedAnimation = FigureAnimation::kStand;
        a.walker.heading = static_cast<std::int16_t>((a.walker.wantedHeading - turn) & 4095);
        const std::int32_t x = a.position.x;
        a.figure.flags = static_cast<std::uint8_t>((a.figure.flags | FigureFlag::kMayStep) &
                                                   ~FigureFlag::kMayTurn);
        StepCharacters();
        EXPECT_EQ(a.position.x == x, turn >= 340);
        DetachWalkerFigure(a);
        ReleasePlace(3, 0);
        ReleasePlace(3, 1);
    }
}

TEST_F(WalkerFigures, TurningIsLimitedTo80AFrame) {
    const struct Case {
        std::int32_t deck, heading, wanted;
        std::uint8_t flags; // may turn
        std::int32_t after;
        std::uint8_t turning;
    } cases[] = {
        {3, 100, 150, FigureFlag::kMayTurn, 150, 0},
        {3, 100, 180, FigureFlag::kMayTurn, 180, 0},
        {3, 100, 400, FigureFlag::kMayTurn, 180, 0},
        {3, 100, 4000, FigureFlag::kMayTurn, 20, 0},
        {3, 4050, 500, FigureFlag::kMayTurn, 34, FigureFlag::kTurningRight},
        {3, 1000, 0, FigureFlag::kMayTurn, 920, FigureFlag::kTurningLeft},
        {3, 1000, 0, 0, 1000, FigureFlag::kTurningLeft},
        {2, 1000, 0, FigureFlag::kMayTurn, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heading << " to " << c.wanted);
        Character& ch = Ch(5);
        ch.position.deck = static_cast<std::uint8_t>(c.deck);
        ch.walker.heading = static_cast<std::int16_t>(c.heading);
        ch.walker.wantedHeading = static_cast<std::int16_t>(c.wanted);
        ch.figure.flags = static_cast<std::uint8_t>(c.flags | FigureFlag::kTurningRight);
        TurnCharacter(ch, 1);
        EXPECT_EQ(ch.walker.heading, c.after);
        const std::uint8_t turning =
            ch.figure.flags & (FigureFlag::kTurningRight | FigureFlag::kTurningLeft);
        EXPECT_EQ(turning, c.deck == 3 ? c.turning : FigureFlag::kTurningRight);
    }
}

TEST_F(WalkerFigures, ApproachingFiguresOpenDoorsTheyMayPass) {
    // A door of cell 1 into cell 2, at (0, 700).
    g_DoorCount = 1;
    g_Doors[0] = Door();
    g_Doors[0].keyCell = 2;
    g_Doors[0].x = 0;
    g_Doors[0].y = 700;
    g_Cells[1].door = 0;
    const struct Case {
        const char* name;
        std::uint8_t locked, passes;
        std::int16_t y;
        std::uint8_t cell, next;
        bool opens;
    } cases[] = {
        {"near, heading through", 0, 0, 200, 1, 2, true},
        {"too far", 0, 0, -100, 1, 2, false},
        {"heading elsewhere", 0, 0, 200, 1, 3, false},
        {"from the other side", 0, 0, 1000, 2, 1, true},
        {"locked", 1, 0, 200, 1, 2, false},
        {"locked, for one who passes", 1, 2, 200, 1, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Character& a = Shown(3, 0, 1);
        a.flags = c.passes;
        a.position.y = c.y;
        a.walker.cell = c.cell;
        a.walker.nextCell = c.next;
        g_Doors[0].locked = c.locked;
        g_DoorTimers[0] = 0;
        UpdateDoors();
        EXPECT_EQ(g_DoorTimers[0], c.opens ? kDoorOpenFrames : 0);
        DetachWalkerFigure(a);
        ReleasePlace(3, 0);
    }
    g_DoorCount = 0;
    g_Cells[1].door = -1;
}

TEST_F(WalkerFigures, TheCharacterAheadIsTheNearestOrTheComputerWhenNearer) {
    Character& a = Shown(3, 0, 1);
    Character& b = Shown(4, 1, 1);
    std::int32_t ax = 0, ay = 0, bx = 0, by = 0;
    GetFigureRootPosition(a.figure, ax, ay);
    GetFigureRootPosition(b.figure, bx, by);
    g_CurrentCell = 1;
    g_PlayerMotion.aheadX = ax + 100;
    g_PlayerMotion.aheadY = ay;
    EXPECT_EQ(FindCharacterAhead(), 3);
    a.conversation.inTalk = 1;
    EXPECT_EQ(FindCharacterAhead(), -1) << "b is too far, a is talking";
    a.conversation.inTalk = 0;
    Ch(1).position.Set(static_cast<std::int16_t>(ax + 250), static_cast<std::int16_t>(ay), 1, 3);
    EXPECT_EQ(FindCharacterAhead(), 3) << "the computer is farther";
    Ch(1).position.x = static_cast<std::int16_t>(ax + 130);
    EXPECT_EQ(FindCharacterAhead(), 1) << "the computer is nearer";
    Ch(1).position.deck = 6;
    g_PlayerMotion.aheadX = bx + 10;
    g_PlayerMotion.aheadY = by;
    EXPECT_EQ(FindCharacterAhead(), 4);
}

// Figures in front of a camera 7000 before them looking along the depth axis: the pointer picks the
// figure whose pick point is nearest, weighted by depth, skipping the one it is told to.
TEST_F(WalkerFigures, ThePointerPicksTheNearestFigureByScreenDistanceAndDepth) {
    g_Cells[4].flags = CellFlag::kVisible | CellFlag::kStreamed;
    Character& a = Shown(3, 2, 3); // (1000, 1000)
    Character& b = Shown(4, 5, 2); // (0, 1000)
    Character& c = Shown(5, 7, 4); // (2000, 1000), in cell 4 for the test
    for (Character* ch : {&a, &b, &c})
        SetFramePosition(ch->figure.rootFrame, ch->position.x, 0, ch->position.y);
    SetFramePosition(CameraFrame(), 1000, 0, -6000);
    ResolveFrameTree();
    ScreenPlace pa, pb, pc;
    GetFigurePickPoint(a.figure, pa);
    GetFigurePickPoint(b.figure, pb);
    GetFigurePickPoint(c.figure, pc);
    ASSERT_EQ(pa.code, kPlaceOnScreen);
    ASSERT_EQ(pb.code, kPlaceOnScreen);
    g_PickHighlight = 0;
    EXPECT_EQ(PickCharacterAt(pa.x + 2, pa.y, -1), 3);
    EXPECT_EQ(g_PickHighlight, 1);
    EXPECT_EQ(PickScreenPlace().x, pa.x);
    EXPECT_EQ(PickCharacterAt(pb.x, pb.y + 3, -1), 4);
    // Half way between a and b on the screen: the nearer on the screen, weighted by depth.
    const std::int32_t mx = (pa.x + pb.x) / 2 + 1;
    const std::int64_t sa =
        std::int64_t{std::abs(pa.x - mx) + std::abs(pa.y - pa.y)} * (pa.depth >> 4);
    const std::int64_t sb =
        std::int64_t{std::abs(pb.x - mx) + std::abs(pb.y - pa.y)} * (pb.depth >> 4);
    EXPECT_EQ(PickCharacterAt(mx, pa.y, -1), sa <= sb ? 3 : 4);
    EXPECT_EQ(PickCharacterAt(pa.x, pa.y, 3),
              pc.code == kPlaceOnScreen && std::abs(pc.x - pa.x) < std::abs(pb.x - pa.x) ? 5 : 4)
        << "a skipped";
    DetachDeckFigures();
    EXPECT_EQ(PickCharacterAt(pa.x, pa.y, -1), -1);
}

} // namespace
} // namespace world_test
