// The demo's ROUTING.DAT: its network drawn inside the floor plan's rooms (every segment in its
// own room, every room reachable, one closed link behind the airlock's door), and the file read
// from the demo CD by the game's loader with no complaint, answering for both demo decks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "demo_world.h"
#include "testkit/demo/demo_deck_models.h"
#include "testkit/demo/demo_set.h"
#include "testkit/demo/demo_station_layout.h"
#include "world/position.h"
#include "world/route_data.h"

namespace demo_test {
namespace {

namespace dl = demo_layout;
namespace tk = kalv::testkit;

bool InDemoRoom(const dl::DemoRoom& room, std::int32_t x, std::int32_t y) {
    return x >= room.x0 && x <= room.x1 && y >= room.y0 && y <= room.y1;
}

// The nodes reached from the start node over the links (only the open ones, or all).
std::vector<bool> ReachedNodes(const tk::RoutingGraphDescription& graph, bool throughClosed,
                               std::int32_t start) {
    std::vector<bool> reached(static_cast<std::size_t>(graph.nodeCount), false);
    reached[static_cast<std::size_t>(start)] = true;
    for (bool more = true; more;) {
        more = false;
        for (const tk::RoutingLink& link : graph.links) {
            if (link.closed && !throughClosed) continue;
            auto from = reached[static_cast<std::size_t>(link.from)];
            auto to = reached[static_cast<std::size_t>(link.to)];
            if (from == to) continue;
            reached[static_cast<std::size_t>(link.from)] = true;
            reached[static_cast<std::size_t>(link.to)] = true;
            more = true;
        }
    }
    return reached;
}

TEST(DemoRoutes, EverySegmentLiesInItsRoomAndOnlyTheAirlockIsBehindAClosedLink) {
    const tk::RoutingDescription routes = kalv::testkit::demo::DemoRoutes();
    for (std::int32_t deck = 0; deck < 13; ++deck)
        EXPECT_EQ(routes.graphs[static_cast<std::size_t>(deck)].has_value(),
                  deck == 2 || deck == 3 || deck == 5)
            << deck;
    std::int32_t closed = 0;
    for (const dl::DemoDeckPlan& plan : dl::kDemoDecks) {
        SCOPED_TRACE(plan.name);
        const tk::RoutingGraphDescription& graph =
            *routes.graphs[static_cast<std::size_t>(plan.deck)];
        ASSERT_EQ(graph.cellLocations.size(), static_cast<std::size_t>(plan.roomCount));
        for (const tk::RoutingLink& link : graph.links) {
            for (std::size_t s = 0; s < link.cells.size(); ++s) {
                const dl::DemoRoom& room = plan.rooms[link.cells[s]];
                for (std::size_t end : {s, s + 1}) {
                    const tk::RoutingPoint& p =
                        routes.points[static_cast<std::size_t>(link.points[end])];
                    EXPECT_TRUE(InDemoRoom(room, p.x, p.y))
                        << room.name << " " << p.x << "," << p.y;
                }
            }
            if (link.closed) {
                ++closed;
                EXPECT_EQ(plan.deck, 3);
                EXPECT_EQ(link.cells[0], 19) << "the link into the airlock";
            }
        }
        // Only the airlock lies behind the closed link: its middle and, as it is the Air Lock
        // Location, the two standing nodes made right after it.
        std::vector<std::int32_t> behind;
        for (const tk::RoutingLink& link : graph.links)
            if (link.closed)
                behind.insert(behind.end(), {link.to, link.to + 1, link.to + 2});
        // A closed room's place stands alone: no link leads to it.
        std::vector<bool> alone(static_cast<std::size_t>(graph.nodeCount), false);
        for (const tk::RoutingPlace& place : graph.places)
            if (plan.rooms[place.key].closed) alone[static_cast<std::size_t>(place.node)] = true;
        const auto start = static_cast<std::int32_t>(
            std::find(alone.begin(), alone.end(), false) - alone.begin());
        const std::vector<bool> all = ReachedNodes(graph, true, start);
        const std::vector<bool> open = ReachedNodes(graph, false, start);
        std::vector<std::int32_t> unreached;
        for (std::int32_t n = 0; n < graph.nodeCount; ++n) {
            const auto i = static_cast<std::size_t>(n);
            EXPECT_NE(all[i], alone[i]) << "node " << n;
            if (!open[i] && !alone[i]) unreached.push_back(n);
        }
        EXPECT_EQ(unreached, behind);
    }
    EXPECT_EQ(closed, 1);
}

// Scenery standing on a crew route is walked through, and a crew member lying down at a room's
// middle place disappears inside it: every piece on the floor keeps a figure's width (about 120
// units) beside every route segment of its room, where the crew walk and stand.
TEST(DemoRoutes, NoSceneryStandsOnTheCrewsRoutes) {
    constexpr double kFigureWidth = 120;
    const tk::RoutingDescription routes = kalv::testkit::demo::DemoRoutes();
    for (const dl::DemoDeckPlan& plan : dl::kDemoDecks) {
        const tk::RoutingGraphDescription& graph =
            *routes.graphs[static_cast<std::size_t>(plan.deck)];
        for (std::int32_t r = 0; r < plan.roomCount; ++r) {
            const dl::DemoRoom& room = plan.rooms[r];
            for (const tk::DeckObject& object : kalv::testkit::demo::DemoRoomObjects(plan, r)) {
                // Emitters, hovering pieces and what stands outside the hull are not in the way.
                if (object.emitter >= 0 || object.height > 0 || object.always) continue;
                const double reach = kalv::testkit::demo::SceneryReach(object.model) + kFigureWidth;
                for (const tk::RoutingLink& link : graph.links)
                    for (std::size_t s = 0; s < link.cells.size(); ++s) {
                        if (link.cells[s] != room.cell) continue;
                        const tk::RoutingPoint& a =
                            routes.points[static_cast<std::size_t>(link.points[s])];
                        const tk::RoutingPoint& b =
                            routes.points[static_cast<std::size_t>(link.points[s + 1])];
                        const double dx = b.x - a.x, dy = b.y - a.y;
                        const double t = std::clamp(
                            ((object.x - a.x) * dx + (object.y - a.y) * dy) / (dx * dx + dy * dy),
                            0.0, 1.0);
                        const double d = std::hypot(object.x - (a.x + t * dx), object.y - (a.y + t * dy));
                        EXPECT_GE(d, reach) << plan.name << ", " << room.name << ": model "
                                            << object.model << " at " << object.x << ","
                                            << object.y << " beside " << a.x << "," << a.y
                                            << " - " << b.x << "," << b.y;
                    }
            }
        }
    }
}

// The demo CD's numbered files, with the route network freed after each test.
class DemoRouting : public NumberedDemo {
protected:
    ~DemoRouting() override { FreeRouting(); }
};

TEST_F(DemoRouting, RoutingDatLoadsWithNoCerrLineAndAnswersForBothDecks) {
    ASSERT_EQ(LoadRouting(), 1);
    EXPECT_EQ(w.Errors(), "");
    for (const dl::DemoDeckPlan& plan : dl::kDemoDecks) {
        SCOPED_TRACE(plan.name);
        for (std::int32_t r = 0; r < plan.roomCount; ++r) {
            const dl::DemoRoom& room = plan.rooms[r];
            SCOPED_TRACE(room.name);
            Position p;
            p.Set(0, 0, static_cast<std::uint16_t>(room.cell),
                  static_cast<std::uint8_t>(plan.deck));
            EXPECT_EQ(GetLocationAt(p), room.location == 255 ? -1 : room.location);
            std::int32_t first = 0, count = 0;
            EXPECT_EQ(FindPlacesByKey(plan.deck, room.cell, first, count),
                      room.location == 255 ? 1 : 3);
            // A closed room has its place but no way to it: nobody is sent there.
            const std::int32_t place = ChooseWaypoint(p, -1);
            std::int16_t link = 0, segment = 0;
            if (room.closed) {
                EXPECT_EQ(place, -1);
                EXPECT_EQ(FindCellLink(room.cell, link, segment), 0);
                continue;
            }
            EXPECT_EQ(place, first);
            EXPECT_TRUE(InDemoRoom(room, p.x, p.y)) << p.x << "," << p.y;
            EXPECT_EQ(FindCellLink(room.cell, link, segment), 1);
        }
        for (std::int32_t shaft = 0; shaft < 4; ++shaft) {
            const dl::DemoStation* station = nullptr;
            for (std::int32_t s = 0; s < plan.stationCount; ++s)
                if (plan.stations[s].shaft == shaft) station = &plan.stations[s];
            const std::int32_t place = GetStationPlace(plan.deck, shaft);
            if (!station) {
                EXPECT_EQ(place, -1) << "shaft " << shaft;
                continue;
            }
            EXPECT_EQ(GetPlaceKey(plan.deck, place), station->cell);
            EXPECT_EQ(GetPlacePoint(plan.deck, place),
                      (RoutePoint{station->shaftX, station->shaftY}));
        }
    }
    Position start;
    start.Set(2113, 10910, 16, 3);
    EXPECT_EQ(GetLocationAt(start), 176) << "Docking Bay";
    for (std::int32_t deck : {0, 1, 4, 12})
        EXPECT_EQ(GetStationPlace(deck, 1), -1) << "no graph on deck " << deck;
}

} // namespace
} // namespace demo_test
