// The route data read from a ROUTING.DAT written by the test kit: places by key and by index,
// place points, occupancy, links and cells, the same answers after the file's section moved,
// and files that cannot be read or whose offsets lead outside them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "routing_world.h"
#include "world/route_data.h"

namespace world_test {
namespace {

// Loads a written routing file into the game's global route state, selects deck 3, and compares
// each query's answer with the layout the test kit wrote. Queries without a deck argument use the
// selected deck, so a test that selects another one changes what they answer from then on.
// References to links and nodes come from the written graph through Link and Node instead of being
// spelled out as numbers. The load tests build their own world, because they need a missing file,
// a spoiled one or a second load.
class RouteData : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(world.Load(), 1) << world.Errors();
        ASSERT_EQ(world.Errors(), "");
        SelectRouteDeck(3);
    }
    std::int16_t Link(int k) const { return world.Dock().links[static_cast<std::size_t>(k)]; }
    std::int16_t Node(int n) const { return world.Dock().nodes[static_cast<std::size_t>(n)]; }

    // The test framework builds a new fixture for each test, so places taken in one test are not
    // still held in the file bytes the next one loads.
    RoutingWorld world;
};

// Places 0, 1, 2 and 4 have key 4 and place 3 has key 5. A search from index 3 therefore skips to
// 4, while the run from place 0 stops after three places and leaves out place 4.
TEST_F(RouteData, PlacesAreFoundByKeyFromAnIndexAndAsARun) {
    EXPECT_EQ(FindPlaceByKey(4), 0);
    EXPECT_EQ(FindPlaceByKeyFrom(4, 1), 1);
    EXPECT_EQ(FindPlaceByKeyFrom(4, 3), 4) << "past the place of another key";
    EXPECT_EQ(FindPlaceByKeyFrom(4, 5), -1);
    EXPECT_EQ(FindPlaceByKey(5), 3);
    EXPECT_EQ(FindPlaceByKey(9), -1);

    std::int32_t first = 0, count = 0;
    EXPECT_EQ(FindPlacesByKey(3, 4, first, count), 3) << "the run ends at the place of key 5";
    EXPECT_EQ(first, 0);
    EXPECT_EQ(FindPlacesByKey(3, 5, first, count), 1);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(FindPlacesByKey(3, 9, first, count), 0);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(FindPlacesByKey(2, 38, first, count), 1) << "another deck's graph";
    EXPECT_EQ(first, 0);

    // With one argument the place is looked up on the selected deck; with two, the deck comes
    // first. Deck 3 has places 0 to 4, so 5 is the first index that gives -1.
    EXPECT_EQ(GetPlaceKey(3), 5);
    EXPECT_EQ(GetPlaceKey(2, 0), 38);
    EXPECT_EQ(GetPlaceKey(5), -1);
    EXPECT_EQ(GetPlaceNode(3), Node(2));
    const auto record = GetPlaceRecord(3);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->heading, 12);
    EXPECT_EQ(record->animation, 2);
    EXPECT_EQ(GetPlaceRecord(2, 0)->occupancy, 5);
    EXPECT_FALSE(GetPlaceRecord(-1));
    EXPECT_FALSE(GetPlaceRecord(0, 0)) << "deck 0 has no graph";

    // Stations count from 1 to 3 here. Place 0 is a real answer, as station 3 shows, so only -1
    // can mean that there is no place.
    EXPECT_EQ(GetStationPlace(3, 1), 3);
    EXPECT_EQ(GetStationPlace(3, 3), 0);
    EXPECT_EQ(GetStationPlace(3, 0), -1);
    EXPECT_EQ(GetStationPlace(3, 4), -1);
    EXPECT_EQ(GetStationPlace(0, 1), -1);
}

TEST_F(RouteData, APlacePointIsItsNodesFirstLinkStartWalkedEitherWay) {
    const struct {
        std::int32_t deck, place;
        std::optional<RoutePoint> point;
    } cases[] = {
        {3, 0, RoutePoint{0, 0}},      // node 0's first link leaves it: its first point
        {3, 1, RoutePoint{1000, 800}}, // node 1's first link ends at it: that link's last point
        {3, 2, RoutePoint{2000, 0}},   // node 3 starts link 2
        {3, 3, RoutePoint{2000, 800}}, // node 2 ends link 1
        {2, 0, RoutePoint{1000, 0}},   // deck 2's node 0
        {3, 5, std::nullopt},          // no such place
        {12, 0, std::nullopt},         // no graph
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "deck " << c.deck << " place " << c.place);
        EXPECT_EQ(GetPlacePoint(c.deck, c.place), c.point);
    }
}

// Taking returns the count before the change and releasing the count after it, so 0 means "was
// free" from the one and "is free now" from the other. A place that does not exist also gives 0,
// so the result alone does not prove that a place was taken.
TEST_F(RouteData, OccupancyIsTakenAndReleasedWithinItsByte) {
    EXPECT_EQ(GetPlaceOccupancy(3, 0), 2);
    EXPECT_EQ(TakePlace(3, 1), 0) << "the count before";
    EXPECT_EQ(TakePlace(3, 1), 1);
    EXPECT_EQ(GetPlaceOccupancy(3, 1), 2);
    EXPECT_EQ(GetPlaceOccupancy(2, 0), 5) << "another deck's place 0 is another place";
    EXPECT_EQ(ReleasePlace(3, 1), 1) << "the count after";
    EXPECT_EQ(ReleasePlace(3, 1), 0);
    EXPECT_EQ(ReleasePlace(3, 1), 0) << "a place nobody holds stays free";
    EXPECT_EQ(GetPlaceOccupancy(3, 1), 0);
    // Place 2 is taken 300 times, more than a byte can count. A wrapping byte would end at 255 or
    // less by chance, and a held place could read as free.
    for (int i = 0; i < 300; ++i)
        TakePlace(3, 2);
    EXPECT_EQ(GetPlaceOccupancy(3, 2), 255) << "the byte does not wrap";
    EXPECT_EQ(TakePlace(3, 9), 0) << "a place the deck does not have";
    EXPECT_EQ(ReleasePlace(7, 0), 0);
}

// The sign of a reference gives the direction of travel: link 0 leads to node 1, and its negative
// leads back to node 0. Whether a link is closed and how many segments it has do not depend on the
// direction.
TEST_F(RouteData, LinksAnswerByTheirReferenceOfEitherSign) {
    EXPECT_EQ(IsLinkClosed(Link(1)), 1);
    EXPECT_EQ(IsLinkClosed(-Link(1)), 1);
    EXPECT_EQ(IsLinkClosed(Link(0)), 0);
    EXPECT_EQ(GetLinkSegmentCount(Link(0)), 2);
    EXPECT_EQ(GetLinkSegmentCount(-Link(3)), 2);
    EXPECT_EQ(GetLinkSegmentCount(Link(2)), 1);
    EXPECT_EQ(GetLinkFarNode(Link(0)), Node(1));
    EXPECT_EQ(GetLinkFarNode(-Link(0)), Node(0));
    EXPECT_EQ(GetLinkFarNode(-Link(2)), Node(3));
    EXPECT_EQ(GetLinkFarNode(0), -1) << "0 names no link";
    EXPECT_EQ(GetLinkFarNode(30000), -1) << "a reference outside the file";
    EXPECT_EQ(GetLinkSegmentCount(30000), 0);
    // Link 0's reference was valid a moment ago on deck 3; it now gives -1 because references are
    // resolved against the selected deck.
    SelectRouteDeck(13);
    EXPECT_EQ(GetLinkFarNode(Link(0)), -1) << "a maze deck has no graph";
}

TEST_F(RouteData, CellsGiveTheirLocationAndTheirLinksFirstSegmentInThem) {
    EXPECT_EQ(GetCellLocation(4), 65);
    EXPECT_EQ(GetCellLocation(6), -1) << "255 is no Location";
    EXPECT_EQ(GetCellLocation(25), -1) << "outside the deck's 25 cells";
    EXPECT_EQ(GetDeckCellLocation(2, 38), 200);
    EXPECT_EQ(GetCellLocation(4), 65) << "the current graph stays deck 3's";

    const struct {
        std::int32_t cell;
        std::int32_t found;
        std::int16_t link, segment;
    } cases[] = {
        {4, 1, Link(0), world.Dock().segments[0][0]},
        {5, 1, Link(1), world.Dock().segments[1][0]},
        {7, 1, Link(3), world.Dock().segments[3][1]}, // the link's first segment is in cell 4
        {8, 0, 0, -1},
        {40, 0, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        // Both start at 99, a value no case expects, so a failed lookup must itself write link 0
        // and segment -1 to pass.
        std::int16_t link = 99, segment = 99;
        EXPECT_EQ(FindCellLink(c.cell, link, segment), c.found);
        EXPECT_EQ(link, c.link);
        EXPECT_EQ(segment, c.segment);
    }
}

// Every query's answer on both decks, in one list.
std::vector<std::int32_t> AllRouteAnswers() {
    std::vector<std::int32_t> a;
    // The loops run past the real places, cells and stations on purpose, so that the "not there"
    // answers are compared as well as the found ones.
    for (std::int32_t deck : {2, 3}) {
        SelectRouteDeck(deck);
        for (std::int32_t place = 0; place < 6; ++place) {
            const auto point = GetPlacePoint(deck, place);
            a.insert(a.end(),
                     {GetPlaceKey(place), GetPlaceNode(place), GetPlaceOccupancy(deck, place),
                      point ? point->x : -1, point ? point->y : -1});
        }
        for (std::int32_t key = 0; key < 40; ++key) {
            std::int32_t first = 0, count = 0;
            FindPlacesByKey(deck, key, first, count);
            a.insert(a.end(), {FindPlaceByKey(key), first, count});
        }
        for (std::int32_t cell = 0; cell < 40; ++cell) {
            std::int16_t link = 0, segment = 0;
            a.insert(a.end(), {GetCellLocation(cell), FindCellLink(cell, link, segment)});
            // This is a separate insert because it uses the link that FindCellLink has just filled
            // in. The negated link also puts the backward direction into the list.
            a.insert(a.end(), {IsLinkClosed(link), GetLinkSegmentCount(-link), GetLinkFarNode(link),
                               segment});
        }
        for (std::int32_t station = 0; station < 4; ++station)
            a.push_back(GetStationPlace(deck, station));
    }
    // Deck 3 is selected again, so the caller carries on with the deck that the fixture chose.
    SelectRouteDeck(3);
    return a;
}

TEST_F(RouteData, EveryQueryAnswersTheSameAfterTheSectionMoved) {
    // The fixture has already loaded the file. It must go first, so that the gap can be allocated
    // ahead of the section the second load gets.
    FreeRouting();
    // Room in front of the file's section, freed once the file is in, so that it can move.
    const std::int32_t gap = Allocate(8);
    ASSERT_EQ(LoadRouting(), 1);
    // This changes a byte of the loaded file before the answers are recorded. The last check of
    // this test expects a count of 1, which shows that the change moved with the section.
    TakePlace(3, 1);
    const std::vector<std::int32_t> before = AllRouteAnswers();
    const std::int32_t section = 1;
    ASSERT_EQ(GetSectionFlags(section) & SectionFlag::kLocked, SectionFlag::kLocked);
    const void* was = g_SectionHandles[section]->Address();

    DeAllocate(gap);
    // The loaded file's section is kept locked, so the lock has to come off before compacting can
    // move it into the freed gap.
    ClearSectionFlags(section, SectionFlag::kLocked);
    ASSERT_EQ(g_pSectionsManager->Compact(1), 1);
    ASSERT_NE(g_SectionHandles[section]->Address(), was) << "the file's section moved";
    // The moved flag is the notice that the next query must act on: it finds the file at its new
    // address, clears the flag and locks the section again.
    SetSectionFlags(section, SectionFlag::kMoved);

    EXPECT_EQ(AllRouteAnswers(), before);
    EXPECT_EQ(GetSectionFlags(section) & SectionFlag::kMoved, 0) << "the notice was taken";
    EXPECT_EQ(GetSectionFlags(section) & SectionFlag::kLocked, SectionFlag::kLocked);
    EXPECT_EQ(TakePlace(3, 1), 1) << "the moved file is the one written to";
}

TEST(RouteDataLoad, AFileThatCannotComeLeavesTheStationWithoutRoutes) {
    RoutingWorld world;
    EXPECT_EQ(world.Load({}), 0);
    EXPECT_NE(world.Errors().find("LoadRouting : ROUTING.DAT (file 100) cannot be loaded"),
              std::string::npos)
        << world.Errors();
    SelectRouteDeck(3);
    EXPECT_EQ(FindPlaceByKey(4), -1);
    EXPECT_EQ(GetDeckCellLocation(3, 4), -1);
    EXPECT_EQ(TakePlace(3, 0), 0);
    FreeRouting();
}

TEST(RouteDataLoad, FreeingGivesTheSectionBack) {
    RoutingWorld world;
    ASSERT_EQ(world.Load(), 1);
    ASSERT_EQ(GetSectionFlags(0) & SectionFlag::kAllocated, SectionFlag::kAllocated);
    FreeRouting();
    EXPECT_EQ(GetSectionFlags(0), SectionFlag::kFree);
    EXPECT_EQ(GetDeckCellLocation(3, 4), -1);
    // A second free with nothing loaded must leave things so that the next load still works.
    FreeRouting();
    ASSERT_EQ(world.Load(), 1) << "a new game loads it again";
    EXPECT_EQ(GetDeckCellLocation(3, 4), 65);
}

// A written file with one thing spoiled: the line it gives, and a query that shows the faulty
// part ignored while the rest of the file still answers.
struct Spoiled {
    const char* what;
    void (*spoil)(tk::Bytes& bytes, const tk::WrittenRouting& file);
    // This is the complete error text expected, compared for equality, so an additional complaint
    // fails the case too.
    const char* line;
    bool (*ignored)();
};

std::uint32_t DockGraphAt(const tk::WrittenRouting& file) {
    return file.graphs[3]->at;
}

void PutRouteWord(tk::Bytes& bytes, std::size_t at, std::uint32_t value) {
    tk::PutLE32(bytes, at, value);
}

// Reads four bytes with the lowest first: 34 12 00 00 in hex gives 0x1234. The last byte is
// widened before its shift because a value of 0x80 or more would not fit in a signed int at that
// position.
std::uint32_t RouteWord(const tk::Bytes& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

// The offsets below follow the file's layout. The word at 12 + 4 * deck gives a deck's graph, so
// deck 3's is at 24. Within a graph, the words at 40, 44, 48 and 52 lead to the places, segments,
// nodes and cell links, counted from the graph's start.
const Spoiled kSpoiled[] = {
    {"the place table past the end",
     [](tk::Bytes& b, const tk::WrittenRouting& f) {
         PutRouteWord(b, DockGraphAt(f) + 40, 0x100000);
     },
     "ROUTING.DAT : deck 3: its place table lies outside the file\n",
     [] { return !GetPlaceRecord(3, 0) && GetDeckCellLocation(3, 4) == 65; }},
    {"a place of a cell the deck does not have",
     [](tk::Bytes& b, const tk::WrittenRouting& f) {
         // A place record starts with a two-byte node reference, and the byte after it is the
         // cell, which is also the key. Deck 3 has cells 0 to 24, so 30 is invalid and the search
         // for key 4 moves on to place 1.
         b[DockGraphAt(f) + RouteWord(b, DockGraphAt(f) + 40) + 2] = 30;
     },
     "ROUTING.DAT : deck 3: place 0 belongs to a cell the deck does not have\n",
     [] { return FindPlaceByKey(4) == 1; }},
    {"a segment in cell 200",
     [](tk::Bytes& b, const tk::WrittenRouting& f) {
         b[DockGraphAt(f) + RouteWord(b, DockGraphAt(f) + 44)] = 200;
     },
     "ROUTING.DAT : deck 3: segment 0 lies in no cell of the deck\n",
     [] {
         // Cell 4 still gets an answer, through segment 4, because only the spoiled segment is
         // passed over.
         std::int16_t link = 0, segment = 0;
         return FindCellLink(4, link, segment) == 1 && segment == 4;
     }},
    {"a node outside the file",
     [](tk::Bytes& b, const tk::WrittenRouting& f) {
         // This spoils the node table's entry and not the place's own node reference, which is why
         // place 0 still has a point.
         tk::PutLE16(b, DockGraphAt(f) + RouteWord(b, DockGraphAt(f) + 48), 0x7000);
     },
     "ROUTING.DAT : deck 3: node 0 lies outside the file\n",
     [] { return GetPlacePoint(3, 0).has_value(); }},
    {"a place on a node outside the file",
     [](tk::Bytes& b, const tk::WrittenRouting& f) {
         tk::PutLE16(b, DockGraphAt(f) + RouteWord(b, DockGraphAt(f) + 40), 0x7000);
     },
     "ROUTING.DAT : deck 3: place 0 stands on a node outside the file\n",
     [] { return !GetPlacePoint(3, 0) && GetPlacePoint(3, 1); }},
    {"a cell's link outside the file",
     [](tk::Bytes& b, const tk::WrittenRouting& f) {
         // Cell links take two bytes each, so cell 5's entry is 10 bytes into the table.
         tk::PutLE16(b, DockGraphAt(f) + RouteWord(b, DockGraphAt(f) + 52) + 2 * 5, 0x7000);
     },
     "ROUTING.DAT : deck 3: cell 5 names a link outside the file\n",
     [] {
         std::int16_t link = 0, segment = 0;
         return FindCellLink(5, link, segment) == 0 && FindCellLink(4, link, segment) == 1;
     }},
    {"a station's place the graph does not have",
     [](tk::Bytes& b, const tk::WrittenRouting& f) {
         // The station table lies in the graph itself, four bytes an entry, so station 2 is at 68
         // + 8 = 76. Place 7 is beyond the last place, 4.
         PutRouteWord(b, DockGraphAt(f) + 68 + 4 * 2, 7);
     },
     "ROUTING.DAT : deck 3: station 2 names a place the graph does not have\n",
     [] { return GetStationPlace(3, 2) == -1 && GetStationPlace(3, 1) == 3; }},
    {"deck 3's graph past the end",
     [](tk::Bytes& b, const tk::WrittenRouting&) { PutRouteWord(b, 12 + 4 * 3, 0x100000); },
     "ROUTING.DAT : deck 3: its graph lies outside the file\n",
     [] { return GetDeckCellLocation(3, 4) == -1 && GetDeckCellLocation(2, 38) == 200; }},
    {"the point table past the end",
     [](tk::Bytes& b, const tk::WrittenRouting&) { PutRouteWord(b, 4, 0x100000); },
     "ROUTING.DAT : the point table lies outside the file\n"
     "ROUTING.DAT : deck 2: segment 0 names a point outside the file\n"
     "ROUTING.DAT : deck 3: segment 0 names a point outside the file\n",
     [] { return !GetPlacePoint(3, 0) && GetPlaceRecord(3, 0); }},
};

TEST(RouteDataLoad, OffsetsAndCellsOutsideTheFileAreReportedAndIgnored) {
    for (const Spoiled& s : kSpoiled) {
        SCOPED_TRACE(s.what);
        RoutingWorld world;
        // The spoiling works on a copy, while the offsets it needs are read from the untouched
        // written file.
        tk::Bytes bytes = world.written.bytes;
        s.spoil(bytes, world.written);
        EXPECT_EQ(world.Load({bytes}), 1) << "the file still loads";
        EXPECT_EQ(world.Errors(), s.line);
        SelectRouteDeck(3);
        EXPECT_TRUE(s.ignored());
    }
}

} // namespace
} // namespace world_test
