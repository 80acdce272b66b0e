// Positions on a deck and a route network written by the test kit, loaded by a new game:
// distance, nearness and sight as a table of cases, the choice of a route place to stand on,
// and the 8 bytes of a position in the saved game's stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "deck_world.h"
#include "world/position.h"
#include "world/route_data.h"
#include "world/save_stream.h"

namespace world_test {
namespace {

Position PositionAt(std::int16_t x, std::int16_t y, std::uint16_t cell, std::uint8_t deck) {
    Position p;
    p.Set(x, y, cell, deck);
    return p;
}

class Positions : public ::testing::Test {
protected:
    void SetUp() override {
        // Deck 3 as the test kit writes it: rooms in rows of ten, each opening onto its
        // neighbours and listing them as seen. Cell 4 (beside 3, 5 and 14) also lists cell 8
        // as seen (kind 2) and cell 9 under kind 3, which is not a seen cell. The new game
        // loads the test route network with it.
        TestDeck dock(3);
        dock.description.cells[4].contents.push_back(0x2008);
        dock.description.cells[4].contents.push_back(0x3009);
        world.Put(dock);
        world.Start(TestDeck::Centre(3, 16));
        ASSERT_TRUE(IsLoadedDeck(3));
    }

    DeckWorld world;
};

// Locations on deck 3: cells 4 and 7 65, cell 5 176, cell 8 124, cell 9 125, cell 6 none. On
// deck 2: cell 5 200, cell 6 none; deck 2 is not in memory. Deck 14 is a maze.
TEST_F(Positions, DistanceNearnessAndSightFollowDecksLocationsAndRooms) {
    const struct {
        const char* what;
        Position a, b;
        std::int32_t distance, sameCellCounts;
        std::int32_t within, near, sight;
    } cases[] = {
        {"at the limit", PositionAt(0, 0, 4, 3), PositionAt(300, -200, 4, 3), 500, 0, 1, 1, 1},
        {"one past the limit, one cell", PositionAt(0, 0, 4, 3), PositionAt(300, -201, 4, 3), 500,
         0, 0, 0, 1},
        {"another deck", PositionAt(0, 0, 4, 3), PositionAt(0, 0, 4, 2), 500, 1, 0, 0, 0},
        {"a maze deck, close", PositionAt(0, 0, 1, 14), PositionAt(100, 0, 2, 14), 500, 0, 1, 1, 1},
        {"a maze deck, apart", PositionAt(0, 0, 1, 14), PositionAt(100, 0, 2, 14), 50, 0, 0, 0, 0},
        {"one cell, far, counted", PositionAt(0, 0, 4, 3), PositionAt(9000, 0, 4, 3), 100, 1, 0, 1,
         1},
        {"one cell, far, not counted", PositionAt(0, 0, 4, 3), PositionAt(9000, 0, 4, 3), 100, 0, 0,
         0, 1},
        {"one Location, two cells", PositionAt(0, 0, 4, 3), PositionAt(100, 0, 7, 3), 500, 1, 1, 1,
         1},
        {"two Locations, open edge", PositionAt(0, 0, 4, 3), PositionAt(100, 0, 5, 3), 500, 1, 1, 0,
         1},
        {"seen in the list, close", PositionAt(0, 0, 4, 3), PositionAt(100, 0, 8, 3), 500, 0, 1, 0,
         1},
        {"seen in the list, far", PositionAt(0, 0, 4, 3), PositionAt(100, 0, 8, 3), 50, 0, 0, 0, 0},
        {"kind 3 in the list", PositionAt(0, 0, 4, 3), PositionAt(100, 0, 9, 3), 500, 0, 1, 0, 0},
        {"no Location to one", PositionAt(0, 0, 6, 3), PositionAt(3000, 0, 5, 3), 10, 0, 0, 0, 1},
        {"one to no Location", PositionAt(3000, 0, 5, 3), PositionAt(0, 0, 6, 3), 10, 0, 0, 0, 1},
        {"a deck not in memory", PositionAt(0, 0, 5, 2), PositionAt(3000, 0, 6, 2), 10, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsWithinDistance(c.a, c.b, c.distance), c.within);
        EXPECT_EQ(IsPositionNear(c.a, c.b, c.distance, c.sameCellCounts), c.near);
        EXPECT_EQ(IsPositionInSight(c.a, c.b, c.distance), c.sight);
    }
}

TEST_F(Positions, TheLocationComesFromTheDecksCellTable) {
    const struct {
        Position p;
        std::int32_t location;
    } cases[] = {
        {PositionAt(0, 0, 5, 3), 176},  {PositionAt(0, 0, 6, 3), -1},
        {PositionAt(0, 0, 24, 3), -1},  {PositionAt(0, 0, 25, 3), -1},
        {PositionAt(0, 0, 38, 2), 200}, {PositionAt(0, 0, 4, 0), -1}, // no graph
        {PositionAt(0, 0, 4, 13), -1},                                // a maze
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "deck " << int{c.p.deck} << " cell " << c.p.cell);
        EXPECT_EQ(GetLocationAt(c.p), c.location);
    }
}

// Deck 3's cell 4 has places 0 (held by 2, at (0, 0)), 1 (at (1000, 800)), 2 (at (2000, 0))
// and, after place 3 of cell 5, place 4 (at (2000, 800)).
TEST_F(Positions, AWaypointIsTheLeastHeldPlaceOrTheNthOfTheCell) {
    TakePlace(3, 3);
    TakePlace(3, 3);
    const struct {
        std::uint16_t cell;
        std::uint8_t deck;
        std::int16_t n;
        std::int32_t place;
        std::int16_t x, y;
    } cases[] = {
        {4, 3, -1, 1, 1000, 800}, // occupancies 2, 0, 0, 0: the first free one
        {5, 3, -1, 3, 2600, 800}, // its only place, held by 2: 300 aside for each
        {4, 3, 0, 0, 0, 0},       // the first, however held
        {4, 3, 1, 1, 1000, 800},  {4, 3, 3, 4, 2000, 800}, // past the place of another key
        {4, 3, 4, -1, 7, 9},                               // no fifth place
        {8, 3, -1, -1, 7, 9},                              // a cell without places
        {4, 14, -1, -1, 7, 9},                             // a maze deck
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.cell << " n " << c.n);
        Position p = PositionAt(7, 9, c.cell, c.deck);
        p.spare = 0x5A;
        EXPECT_EQ(ChooseWaypoint(p, c.n), c.place);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.cell, c.cell) << "the cell stays";
        EXPECT_EQ(p.deck, c.deck) << "the deck stays";
        EXPECT_EQ(p.spare, 0x5A);
    }
    EXPECT_EQ(GetPlaceOccupancy(3, 1), 0) << "the caller takes the place";
}

TEST(PositionStream, EightLittleEndianBytesRoundTripUntilTheStreamsEnd) {
    std::array<std::uint8_t, 20> buffer;
    buffer.fill(0xEE);
    Position a = PositionAt(-2, 10910, 16, 3);
    a.spare = 7;
    const Position b = PositionAt(2113, -300, 300, 16);

    g_SaveStream.Open(buffer.data(), buffer.size());
    SavePosition(a);
    SavePosition(b);
    SavePosition(a);
    EXPECT_TRUE(g_SaveStream.Failed()) << "4 bytes left";
    EXPECT_EQ(g_SaveStream.Cursor(), 16u);
    const std::array<std::uint8_t, 8> first = {0xFE, 0xFF, 0x9E, 0x2A, 16, 0, 3, 7};
    EXPECT_TRUE(std::equal(first.begin(), first.end(), buffer.begin()));
    EXPECT_EQ(buffer[16], 0xEE) << "nothing of the third written";

    g_SaveStream.Open(buffer.data(), 16);
    Position c, d;
    Position e = PositionAt(1, 2, 3, 4);
    LoadPosition(c);
    LoadPosition(d);
    LoadPosition(e);
    EXPECT_EQ(std::memcmp(&c, &a, sizeof c), 0);
    EXPECT_EQ(std::memcmp(&d, &b, sizeof d), 0);
    EXPECT_TRUE(g_SaveStream.Failed());
    EXPECT_EQ(e.x, 1) << "a read past the end leaves the position";
    EXPECT_EQ(e.deck, 4);
    g_SaveStream.Open(nullptr, 0);
}

} // namespace
} // namespace world_test
