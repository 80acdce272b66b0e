// The path finder on written route graphs: shortest routes to places and links, closed links,
// long routes, the scratch links of a walker on a link, the nearest segment and the Location
// events of a cell change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "walker_world.h"
#include "world/route_finding.h"

namespace world_test {
namespace {

class RouteFindingTest : public WalkerWorld {
protected:
    // The nearest segment to (x, y) in the cell of the deck is segment `index` of the deck's
    // link k, and its link is given back.
    void ExpectNearestSegment(std::int16_t x, std::int16_t y, std::int32_t cell, std::int32_t deck,
                              std::int32_t k, std::int32_t index) const {
        Position p;
        p.Set(x, y, static_cast<std::uint16_t>(cell), static_cast<std::uint8_t>(deck));
        std::int16_t link = 0, segment = -1;
        std::int32_t found = -1;
        EXPECT_EQ(FindNearestSegment(p, link, found, segment), Link(deck, k));
        EXPECT_EQ(link, Link(deck, k));
        EXPECT_EQ(found, index);
        EXPECT_EQ(segment, Segment(deck, k, index));
    }
};

// A link of the dock's graph by its index, walked forwards (+1) or backwards (-1).
struct LinkUse {
    std::int32_t link;
    std::int32_t sign;
};

TEST_F(RouteFindingTest, FindsTheShortestRouteAsTheGraphAllows) {
    const struct Case {
        const char* name;
        std::int32_t deck, startNode, goalPlace;
        std::uint16_t flags;    // walker flags: 0x400 walks to the target link
        LinkUse target;         // in link-target mode
        std::uint8_t character; // character flags
        bool found;
        std::vector<LinkUse> route;
        std::int32_t length;
    } cases[] = {
        {"equal costs go through the lower node", 3, 0, 2, 0, {}, 0, true, {{0, 1}, {2, 1}}, 2000},
        {"a closed only way fails", 3, 0, 3, 0, {}, 0, false, {}, 0},
        {"a closed way for one who passes", 3, 0, 3, 0, {}, 2, true, {{0, 1}, {4, 1}}, 2000},
        {"a node to itself", 3, 0, 0, 0, {}, 0, true, {}, 0},
        {"an odd length loses a unit", 3, 0, 1, 0, {}, 0, true, {{0, 1}}, 1000},
        {"a target link reached at its start",
         3,
         0,
         0,
         0x400,
         {2, 1},
         0,
         true,
         {{0, 1}, {2, 1}},
         1000},
        {"a target link reached at its end",
         3,
         5,
         0,
         0x400,
         {2, 1},
         0,
         true,
         {{5, -1}, {2, -1}},
         1000},
        {"standing at the target link's start", 3, 0, 0, 0x400, {0, 1}, 0, true, {{0, 1}}, 0},
        {"standing at the target link's end", 3, 1, 0, 0x2000, {0, 1}, 0, true, {{0, -1}}, 0},
        {"a lift walk routes to its place",
         3,
         0,
         2,
         0x404,
         {0, 1},
         0,
         true,
         {{0, 1}, {2, 1}},
         2000},
        {"more than 64 links fails", 4, 0, 1, 0, {}, 0, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Character& ch = Ch(3);
        ch.flags = c.character;
        ch.walker = Walker();
        ch.walker.flags = c.flags;
        ch.walker.startNode = Node(c.deck, c.startNode);
        ch.walker.targetLink =
            static_cast<std::int16_t>(c.target.sign * Link(c.deck, c.target.link));
        SelectRouteDeck(c.deck);
        const std::size_t before = streams.out.Text().size();
        EXPECT_EQ(FindRoute(ch, c.goalPlace), c.found ? 1 : 0);
        EXPECT_EQ(ch.walker.route.found, c.found ? 1 : 0);
        const std::string printed = streams.out.Text().substr(before);
        EXPECT_EQ(printed.find("Routing: Failed\n") != std::string::npos, !c.found) << printed;
        if (!c.found) continue;
        std::vector<std::int32_t> route(ch.walker.route.links,
                                        ch.walker.route.links + ch.walker.route.linkCount);
        std::vector<std::int32_t> wanted;
        for (const LinkUse& u : c.route)
            wanted.push_back(u.sign * Link(c.deck, u.link));
        EXPECT_EQ(route, wanted);
        EXPECT_EQ(ch.walker.route.length, c.length);
    }
}

// The walker stands on the first link (n0 to n1), heading either way, anywhere along it: the
// scratch links cost 50 each, so the route to place 2 goes on through n1 and L2.
TEST_F(RouteFindingTest, ScratchLinksCostFiftyWhereverTheWalkerStands) {
    for (const std::int16_t x : {100, 500, 900}) {
        for (const std::int32_t sign : {1, -1}) {
            SCOPED_TRACE(testing::Message() << "x " << x << " heading " << sign);
            Character& ch = Ch(3);
            ch.walker = Walker();
            ch.position.Set(x, 0, 1, 3);
            ch.walker.cell = 1;
            ch.walker.currentLink = static_cast<std::int16_t>(sign * Link(3, 0));
            ch.walker.linkPosition = 0;
            SelectRouteDeck(3);
            RouteFromCurrentLink(ch, 2);
            ASSERT_EQ(ch.walker.route.found, 1);
            EXPECT_EQ(ch.walker.route.length, 2 * (50 + 500));
            ASSERT_EQ(ch.walker.route.linkCount, 2);
            EXPECT_EQ(ch.walker.route.links[1], Link(3, 2));
            // It walks (on or back) towards n1, to its east, aiming 128 units to its left of
            // n1's point, a corner.
            EXPECT_EQ(ch.walker.currentLink, Link(3, 0));
            EXPECT_GT(ch.walker.wantedHeading, 512);
            EXPECT_LT(ch.walker.wantedHeading, 1024);
            EXPECT_EQ(ch.walker.stepVector[0], 1090 - x);
            EXPECT_EQ(ch.walker.stepVector[1], 90);
        }
    }
}

TEST_F(RouteFindingTest, NearestSegmentIsTheFirstOfTheNearest) {
    const struct Case {
        const char* name;
        std::int16_t x, y;
        std::int32_t index; // in link L7
    } cases[] = {
        {"before the first", -200, 3000, 0},
        {"beyond the last", 2300, 3010, 1},
        {"along the second", 1500, 2950, 1},
        {"as near to both: the first", 1000, 3100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNearestSegment(c.x, c.y, 9, 3, 7, c.index);
    }
    Position nowhere;
    nowhere.Set(0, 0, 11, 3);
    std::int16_t link = 1, segment = 1;
    std::int32_t index = 1;
    EXPECT_EQ(FindNearestSegment(nowhere, link, index, segment), 0);
    EXPECT_EQ(segment, -1);
}

// A segment longer than 65535 has a squared length past 32 bits: measured whole, a point on
// or beyond it is nearer to it than to a short segment aside.
TEST_F(RouteFindingTest, TheNearestSegmentMeasuresSegmentsLongerThanSixteenBits) {
    const struct Case {
        const char* name;
        std::int16_t x, y;
        std::int32_t link; // of deck 5
    } cases[] = {
        {"on the long one's middle", 0, 0, 1},
        {"beyond the long one's end", 30100, 30100, 1},
        {"by the short one", 50, 650, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNearestSegment(c.x, c.y, 30, 5, c.link, 0);
    }
}

TEST_F(RouteFindingTest, LocationEventsFireWhenTheCellChanges) {
    const struct Case {
        const char* name;
        std::int32_t from, to;
        std::vector<std::pair<std::int32_t, std::int32_t>> events; // event, Location
    } cases[] = {
        {"leave then enter", 3, 7, {{7, 22}, {2, 20}}},
        {"only enter", 1, 8, {{2, 21}}},
        {"only leave", 8, 1, {{7, 21}}},
        {"the same cell", 7, 7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        crew_pending::ClearEventTrace();
        Character& ch = Ch(5);
        ch.position.Set(10, 20, static_cast<std::uint16_t>(c.from), 3);
        ch.walker.cell = static_cast<std::uint8_t>(c.from);
        LocationChanged(ch, c.to);
        EXPECT_EQ(ch.position.cell, c.from);
        ASSERT_EQ(crew_pending::g_EventTraceCount, static_cast<std::int32_t>(c.events.size()));
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            const crew_pending::FiredEvent& e = crew_pending::g_EventTrace[i];
            EXPECT_EQ(e.event, c.events[i].first);
            ASSERT_EQ(e.count, 2);
            EXPECT_EQ(e.values[0].kind, TaggedKind::kCharacter);
            EXPECT_EQ(e.values[0].value, 5);
            EXPECT_EQ(e.values[1].kind, TaggedKind::kLocation);
            EXPECT_EQ(e.values[1].value, c.events[i].second);
        }
    }
}

TEST_F(RouteFindingTest, RouteDistancesStopBelowTheUnreachedMark) {
    // Five links of 0x7FFF units (each counting 0x3FFF) sum past 16 bits: the route is still
    // found, at the longest distance the table holds, not at a short one wrapped round.
    tk::RoutingDescription routes;
    routes.points = {{0, 0}, {100, 0}, {200, 0}, {300, 0}, {400, 0}, {500, 0}};
    tk::RoutingGraphDescription& g = routes.graphs[3].emplace();
    g.nodeCount = 6;
    for (std::int32_t i = 0; i < 5; ++i)
        g.links.push_back(tk::LinkInCell(i, i + 1, {i, i + 1}, 1, 0, 0x7FFF));
    g.places = {{0, 1}, {5, 1}};
    g.cellLocations.assign(25, 255);
    auto file = tk::WriteRouting(routes);
    ASSERT_TRUE(file);
    FreeRouting();
    files.Child(0, {file->bytes});
    std::vector<ResourceId> ids(kRoutingFile + 1, 0);
    ids[kRoutingFile] = MakeResourceId(1, 1);
    files.Open(ids);
    Qeb_RSRC::InitialiseResourceList();
    ASSERT_EQ(LoadRouting(), 1);
    Character& ch = Ch(3);
    ch.walker.startNode = file->graphs[3]->nodes[0];
    SelectRouteDeck(3);
    ASSERT_EQ(FindRoute(ch, 1), 1);
    EXPECT_EQ(ch.walker.route.linkCount, 5);
    EXPECT_EQ(ch.walker.route.length, 2 * 0xFFFE);
}

} // namespace
} // namespace world_test
