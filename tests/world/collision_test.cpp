// The room geometry and the collision on decks written by the test kit: the orientation and
// crossing tests, walls, corners, open edges, doors by how far they are open, characters in the
// way, the obstacle tables' limits, and a move that never settles.
#include <gtest/gtest.h>

#include "deck_world.h"
#include "world/collision.h"
#include "world/room_geometry.h"
#include "world/walker.h"
#include "world/walking.h"

namespace world_test {
namespace {

TEST(RoomGeometry, OrientationAndSegmentCrossing) {
    struct Turn {
        GroundPoint p, a, b;
        std::int32_t result;
    };
    const Turn turns[] = {
        {{0, 0}, {10, 0}, {0, 10}, 1},                          // counter-clockwise
        {{0, 0}, {0, 10}, {10, 0}, -1},                         // clockwise
        {{0, 0}, {-5, 0}, {5, 0}, -1},                          // on one line, p between
        {{0, 0}, {5, 0}, {10, 0}, 1},                           // a between
        {{0, 0}, {10, 0}, {5, 0}, 0},                           // b between
        {{0, 0}, {10, 0}, {0, 0}, 0},                           // b on p
        {{-32768, -32768}, {32767, -32768}, {32767, 32767}, 1}, // products beyond 32 bits
    };
    for (const Turn& t : turns)
        EXPECT_EQ(Orientation(t.p, t.a, t.b), t.result)
            << t.a.x << "," << t.a.y << " " << t.b.x << "," << t.b.y;
    struct Cross {
        GroundPoint p1, p2, q1, q2;
        bool meet;
    };
    const Cross crossings[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, true},  // an X
        {{0, 0}, {10, 0}, {0, 5}, {10, 5}, false},   // side by side
        {{0, 0}, {10, 0}, {5, 0}, {5, 10}, true},    // touching: a T
        {{0, 0}, {10, 0}, {5, 0}, {15, 0}, true},    // one line, overlapping
        {{0, 0}, {10, 0}, {20, 0}, {30, 0}, false},  // one line, apart
        {{0, 0}, {10, 0}, {11, -5}, {11, 5}, false}, // just past the end
    };
    for (const Cross& c : crossings)
        EXPECT_EQ(SegmentsIntersect(c.p1, c.p2, c.q1, c.q2), c.meet)
            << c.q1.x << "," << c.q1.y << " " << c.q2.x << "," << c.q2.y;
}

TEST(RoomGeometry, ADoorObstacleStandsInFrontOfTheDoorWithAWingAtEachEnd) {
    DoorObstacle o;
    ASSERT_TRUE(MakeDoorObstacle({0, 16384, 0, 0, 0, 1000, 5, 0}, o));
    const RoomEdge expected[3] = {{-3976, 15906, 58, -1000, -192, 0, 5, 0},
                                  {0, 16384, -192, 0, -192, 1000, kWallEdge, 0},
                                  {3976, 15906, -192, 1000, 58, 2000, 5, 0}};
    for (int e = 0; e < 3; ++e) {
        const RoomEdge& a = o.edges[e];
        const RoomEdge& b = expected[e];
        EXPECT_TRUE(a.dx == b.dx && a.dy == b.dy && a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 &&
                    a.y2 == b.y2)
            << e << ": " << a.dx << " " << a.dy << " " << a.x1 << "," << a.y1 << " " << a.x2 << ","
            << a.y2;
    }
    // A door edge of no length makes no obstacle (its wings would have no direction).
    EXPECT_FALSE(MakeDoorObstacle({0, 16384, 7, 7, 7, 7, 5, 0}, o));
}

// Test deck 3: rooms of 1000 in rows of ten; cell 0 is (0..1000, 0..1000) with walls on its
// left and bottom, cell 1 to its right. Doors between cells 4 and 5, one on each side.
class Collision : public ::testing::Test {
protected:
    Collision() : dock(3) {
        dock.description.doors = {{4, 5, 0, 0, false, 0, 0, 5000, 500},
                                  {5, 4, 0, 0, false, 0, 0, 5000, 500}};
    }
    ~Collision() override { w.HideWalkers(); }
    void Start(std::int32_t cell) {
        w.Put(dock);
        w.Start(TestDeck::Centre(3, cell));
        ASSERT_EQ(g_DeckLoaded, 1) << w.files.Errors();
        w.Tick();
    }
    struct Move {
        std::int32_t cell;
        std::int32_t x, y;
    };
    static Move MoveFrom(std::int32_t cell, std::int32_t ox, std::int32_t oy, std::int32_t nx,
                         std::int32_t ny) {
        const std::int32_t reached = MovePoint(cell, ox, oy, nx, ny);
        return {reached, nx, ny};
    }

    TestDeck dock;
    DeckWorld w;
};

#define EXPECT_MOVE(move, c, px, py)                                                               \
    do {                                                                                           \
        const auto m_ = (move);                                                                    \
        EXPECT_EQ(m_.cell, c);                                                                     \
        EXPECT_EQ(m_.x, px);                                                                       \
        EXPECT_EQ(m_.y, py);                                                                       \
    } while (0)

TEST_F(Collision, WallsCornersAndOpenEdges) {
    Start(0);
    struct Case {
        const char* name;
        std::int32_t cell, ox, oy, nx, ny;
        std::int32_t endCell, ex, ey;
    };
    const Case cases[] = {
        {"straight into a wall stops 16 inside", 0, 500, 100, 500, -100, 0, 500, 16},
        {"at an angle it slides", 0, 500, 100, 700, -100, 0, 700, 16},
        {"into a corner it stops by the corner", 0, 100, 100, -100, -100, 0, 16, 16},
        {"through an open edge into the neighbour", 0, 900, 500, 1100, 500, 1, 1100, 500},
        {"and on along the neighbour's wall", 0, 900, 200, 1200, -100, 1, 1200, 16},
        {"inside the cell nothing stops it", 0, 200, 200, 800, 900, 0, 800, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_MOVE(MoveFrom(c.cell, c.ox, c.oy, c.nx, c.ny), c.endCell, c.ex, c.ey);
    }
}

TEST_F(Collision, DoorsBlockUntilOpenMoreThanHalfway) {
    Start(4);
    ASSERT_EQ(g_VisibleDoorCount, 2);
    struct Case {
        std::int32_t amount;
        std::int32_t endCell, ex;
    };
    for (const Case& c :
         {Case{0, 4, 4792}, Case{22, 4, 4792}, Case{23, 5, 5200}, Case{44, 5, 5200}}) {
        SCOPED_TRACE(c.amount);
        for (std::int32_t d = 0; d < 2; ++d)
            g_Doors[d].state = static_cast<std::uint8_t>(c.amount);
        EXPECT_MOVE(MoveFrom(4, 4500, 500, 5200, 500), c.endCell, c.ex, 500);
    }
}

TEST_F(Collision, CharactersInTheWay) {
    Start(0);
    struct Case {
        const char* name;
        bool shown;
        std::int16_t x, y;
        std::uint16_t walkerFlags;
        std::int16_t stepY;
        std::int32_t ey;
    };
    const Case cases[] = {
        {"no one shown", false, 500, 600, 0, 0, 700},
        {"one ahead stops the mover 128 before it", true, 500, 600, 0, 0, 456},
        {"one at the mover's own place does not", true, 500, 200, 0, 0, 700},
        {"one walking away is approached by its step", true, 500, 600, WalkerFlag::kWalking, 19200,
         700},
        {"one halted is not", true, 500, 600, WalkerFlag::kWalking | WalkerFlag::kHalted, 19200,
         456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.HideWalkers();
        if (c.shown) {
            Character& ch = w.ShowWalker(5, c.x, c.y, 0);
            ASSERT_TRUE(FigureShown(ch));
            ch.walker.flags = c.walkerFlags;
            ch.walker.stepVector[1] = c.stepY;
        }
        EXPECT_MOVE(MoveFrom(0, 500, 200, 500, 700), 0, 500, c.ey);
    }
    // A figure shown on another deck is not in the way.
    w.HideWalkers();
    Character& elsewhere = w.ShowWalker(5, 500, 600, 0);
    elsewhere.position.deck = 2;
    EXPECT_MOVE(MoveFrom(0, 500, 200, 500, 700), 0, 500, 700);
    w.HideWalkers();
    // Sixteen shown behind the mover fill the table: a seventeenth, ahead, is left out. The frame
    // pool poses fewer figures than that, so these are marked shown without their limbs.
    for (std::int32_t i = 0; i <= kMaxCharacterObstacles; ++i) {
        Character& ch = g_CrewState.characters[i + 1];
        ch.position = {static_cast<std::int16_t>(50 + 50 * i), 50, 0, 3};
        ch.figure.flags |= FigureFlag::kShown;
    }
    g_CrewState.characters[kMaxCharacterObstacles + 1].position = {500, 600, 0, 3};
    EXPECT_MOVE(MoveFrom(0, 500, 200, 500, 700), 0, 500, 700);
    for (Character& ch : g_CrewState.characters)
        ch.figure.flags &= static_cast<std::uint8_t>(~FigureFlag::kShown);
}

TEST_F(Collision, TheDoorObstaclesAreHeldToTen) {
    // Every cell around cell 4 has a door towards it or a door of its own.
    dock.description.doors = {
        {4, 5, 0, 0, false, 0, 0, 5000, 500},   {3, 4, 0, 0, false, 0, 0, 4000, 500},
        {5, 4, 0, 0, false, 0, 0, 5000, 500},   {14, 4, 0, 0, false, 0, 0, 4500, 1000},
        {2, 3, 0, 0, false, 0, 0, 3000, 500},   {13, 14, 0, 0, false, 0, 0, 4000, 1500},
        {6, 5, 0, 0, false, 0, 0, 6000, 500},   {15, 5, 0, 0, false, 0, 0, 5500, 1000},
        {24, 14, 0, 0, false, 0, 0, 4500, 2000}};
    Start(4);
    g_VisibleDoorCount = 9;
    for (std::int16_t d = 0; d < 9; ++d)
        g_VisibleDoors[d] = d;
    SelectCollisionCell(4);
    EXPECT_EQ(DoorObstacleCount(), kMaxDoorObstacles);
    EXPECT_MOVE(MoveFrom(4, 4500, 500, 4500, 300), 4, 4500, 300);
}

TEST_F(Collision, AMoveThatNeverSettlesStaysAtItsOldPoint) {
    // Cells 0, 1 and 2 are one square whose right edge leads on to the next, round and round.
    const auto square = [](std::int16_t back, std::int16_t on) {
        return std::vector<kalv::testkit::DeckEdge>{{{0, 0}, {1000, 0}, -1},
                                                    {{1000, 0}, {1000, 1000}, on},
                                                    {{1000, 1000}, {0, 1000}, -1},
                                                    {{0, 1000}, {0, 0}, back}};
    };
    dock.description.cells[0].edges = square(2, 1);
    dock.description.cells[1].edges = square(0, 2);
    dock.description.cells[2].edges = square(1, 0);
    Start(10);
    EXPECT_MOVE(MoveFrom(0, 500, 500, 1500, 500), 0, 500, 500);
    EXPECT_NE(w.files.Errors().find("Collision: deck 3 cell"), std::string::npos)
        << w.files.Errors();
}

TEST_F(Collision, EveryEdgeOfARoomWithManyEdgesIsAWall) {
    // Cell 0 becomes a room of 72 edges: its south wall in 69 pieces of 100 (edges 0..68), then
    // the east wall (69), the north wall (70) and the west wall (71).
    std::vector<kalv::testkit::DeckEdge> edges;
    for (std::int16_t x = 0; x < 6900; x = static_cast<std::int16_t>(x + 100))
        edges.push_back({{x, 0}, {static_cast<std::int16_t>(x + 100), 0}, -1});
    edges.push_back({{6900, 0}, {6900, 1000}, -1});
    edges.push_back({{6900, 1000}, {0, 1000}, -1});
    edges.push_back({{0, 1000}, {0, 0}, -1});
    ASSERT_EQ(edges.size(), 72u);
    dock.description.cells[0].edges = edges;
    Start(10);
    ASSERT_EQ(RoomEdgeCount(0), 72);
    struct Case {
        const char* name;
        std::int32_t ox, oy, nx, ny;
        std::int32_t ex, ey;
    };
    const Case cases[] = {
        {"into the first piece of the south wall", 50, 500, 50, -100, 50, 16},
        {"into edge 64, a piece of the south wall", 6450, 500, 6450, -100, 6450, 16},
        {"into edge 68, its last piece", 6850, 500, 6850, -100, 6850, 16},
        {"into edge 69, the east wall", 6800, 500, 7000, 500, 6884, 500},
        {"into edge 70, the north wall", 3000, 500, 3000, 1100, 3000, 984},
        {"into edge 71, the west wall", 100, 500, -100, 500, 16, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_MOVE(MoveFrom(0, c.ox, c.oy, c.nx, c.ny), 0, c.ex, c.ey);
    }
    EXPECT_EQ(w.files.Errors(), "");
}

TEST_F(Collision, DoorsAndEdgesBetweenCells) {
    dock.description.doors = {{4, 5, 0, 0, false, 0, 0, 5000, 500},
                              {14, 14, 0, 0, false, 0, 2, 4500, 1000}};
    Start(4);
    EXPECT_EQ(FindDoorBetween(4, 5), 0);
    EXPECT_EQ(FindDoorBetween(5, 4), 0);
    EXPECT_EQ(FindDoorBetween(4, 14), -1);
    EXPECT_EQ(FindDoorBetween(4, 3), -1);
    const std::int32_t toFive = FindEdgeTo(4, 5);
    ASSERT_GE(toFive, 0);
    EXPECT_EQ(ReadRoomEdge(4, toFive).x1, 5000);
    EXPECT_EQ(FindEdgeTo(4, 22), -1) << "no such edge";
    // Seen from cell 4 (listed first), cell 5's edge towards the view is its edge to 4.
    EXPECT_EQ(FindEdgeTowardsView(5), FindEdgeTo(5, 4));
    EXPECT_EQ(FindEdgeTowardsView(4), -1) << "nothing is listed before the player's cell";
}

} // namespace
} // namespace world_test
