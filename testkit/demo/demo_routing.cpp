// The demo's ROUTING.DAT: the route graphs of the Dock (deck 3) and Launch Control (deck 2),
// built from the demo station's floor plan, and none for every other deck; and its JOBS.DAT,
// whose jobs are worked at the places of the Dock's rooms, but for one in Geodome 2.
//
// Each room has a node at its middle (at the shaft point in a lift station's room) and each
// doorway a node at its middle; a link joins each room's node to each of its doorways' nodes,
// so that every segment lies in one room. A room that names a Location has two more standing
// nodes along its longer side, a quarter of it but at most 1000 units from the middle, joined to
// its middle: someone standing at one is within meeting distance of someone at the middle, so a
// talk held there counts as their meeting when one of them walks past the other afterwards.
// Every node of a room carries a place of that room (the middle's first), so that any room can
// be walked to and stood in; a lift station's place is its room's middle place. The link into
// the room behind a door that the plan marks closed is closed.
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/resource_id.h"
#include "testkit/demo/demo_set.h"
#include "testkit/demo/demo_station_layout.h"
#include "testkit/jobs_writer.h"

namespace kalv::testkit::demo {

namespace {

namespace dl = demo_layout;

// A standing place's animation: the figure stands.
constexpr std::uint8_t kStandAnimation = 2;
// The farthest a standing node lies from its room's middle.
constexpr std::int32_t kStandingReach = 1000;
constexpr std::uint8_t kNoLocation = 255;
constexpr std::int32_t kDemoJobs = 127;

class DeckRoutes {
public:
    DeckRoutes(RoutingDescription& routes, RoutingGraphDescription& graph)
        : m_routes(routes), m_graph(graph) {}

    // A node at the point; answers its index.
    std::int32_t Node(std::int32_t x, std::int32_t y) {
        m_nodePoints.push_back(static_cast<std::int32_t>(m_routes.points.size()));
        m_routes.points.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
        return m_graph.nodeCount++;
    }
    // A one-segment link from node a to node b in the cell.
    void Link(std::int32_t a, std::int32_t b, std::int32_t cell, bool closed = false) {
        m_graph.links.push_back(
            {a,
             b,
             {m_nodePoints[static_cast<std::size_t>(a)], m_nodePoints[static_cast<std::size_t>(b)]},
             {static_cast<std::uint8_t>(cell)},
             static_cast<std::uint8_t>(closed ? 1 : 0)});
    }
    void Place(std::int32_t node, std::int32_t cell) {
        m_graph.places.push_back({node, static_cast<std::uint8_t>(cell), 0, 0, kStandAnimation});
    }

private:
    RoutingDescription& m_routes;
    RoutingGraphDescription& m_graph;
    std::vector<std::int32_t> m_nodePoints;
};

const dl::DemoStation* StationIn(const dl::DemoDeckPlan& plan, std::int32_t cell) {
    for (std::int32_t s = 0; s < plan.stationCount; ++s)
        if (plan.stations[s].cell == cell) return &plan.stations[s];
    return nullptr;
}

bool ClosedBehind(const dl::DemoDeckPlan& plan, const dl::DemoDoorway& way) {
    for (std::int32_t d = 0; d < plan.doorCount; ++d) {
        const dl::DemoDoor& door = plan.doors[d];
        const bool between = (door.cell == way.cellA && door.keyCell == way.cellB) ||
                             (door.cell == way.cellB && door.keyCell == way.cellA);
        if (between && door.closedLink) return true;
    }
    return false;
}

void AddDeckRoutes(RoutingDescription& routes, const dl::DemoDeckPlan& plan) {
    RoutingGraphDescription& graph = routes.graphs[static_cast<std::size_t>(plan.deck)].emplace();
    DeckRoutes deck(routes, graph);
    std::vector<std::int32_t> middles;
    for (std::int32_t r = 0; r < plan.roomCount; ++r) {
        const dl::DemoRoom& room = plan.rooms[r];
        const dl::DemoStation* station = StationIn(plan, room.cell);
        const std::int32_t cx = station ? station->shaftX : (room.x0 + room.x1) / 2;
        const std::int32_t cy = station ? station->shaftY : (room.y0 + room.y1) / 2;
        const std::int32_t middle = deck.Node(cx, cy);
        middles.push_back(middle);
        if (station)
            graph.stationPlaces[static_cast<std::size_t>(station->shaft)] =
                static_cast<std::int32_t>(graph.places.size());
        deck.Place(middle, room.cell);
        graph.cellLocations.push_back(room.location);
        if (room.location == kNoLocation) continue;
        const bool wide = room.x1 - room.x0 >= room.y1 - room.y0;
        const std::int32_t quarter =
            std::min((wide ? room.x1 - room.x0 : room.y1 - room.y0) / 4, kStandingReach);
        for (std::int32_t side : {-1, 1}) {
            const std::int32_t node =
                deck.Node(wide ? cx + side * quarter : cx, wide ? cy : cy + side * quarter);
            deck.Link(middle, node, room.cell);
            deck.Place(node, room.cell);
        }
    }
    for (std::int32_t w = 0; w < plan.doorwayCount; ++w) {
        const dl::DemoDoorway& way = plan.doorways[w];
        const std::int32_t node = deck.Node((way.ax + way.bx) / 2, (way.ay + way.by) / 2);
        deck.Link(middles[static_cast<std::size_t>(way.cellA)], node, way.cellA);
        deck.Link(node, middles[static_cast<std::size_t>(way.cellB)], way.cellB,
                  ClosedBehind(plan, way));
    }
}

} // namespace

RoutingDescription DemoRoutes() {
    RoutingDescription routes;
    for (const dl::DemoDeckPlan& plan : dl::kDemoDecks)
        AddDeckRoutes(routes, plan);
    return routes;
}

// Job j is machine j + 1's: a placed machine's job is worked at its room's first place, any
// other at a place of a Dock room chosen by its number, so that no job is without a point.
// Geodome 2's comms relay (job 94) is worked in that deck's terminal room, at the standing place
// on its east side, beside the engineer who lives there.
constexpr std::int32_t kRelayJob = 94;
constexpr std::int32_t kRelayDeck = 5;
constexpr std::int32_t kRelayPlaceInRoom = 2;

void AddJobs(DemoSet& set) {
    const RoutingDescription routes = DemoRoutes();
    const RoutingGraphDescription& dock = *routes.graphs[3];
    const auto placeIn = [](const RoutingGraphDescription& graph, std::int32_t cell,
                            std::int32_t nth) {
        for (std::size_t p = 0; p < graph.places.size(); ++p)
            if (graph.places[p].key == cell && nth-- == 0) return static_cast<std::uint16_t>(p);
        return std::uint16_t{0};
    };
    JobsWriter jobs;
    const auto rooms = static_cast<std::int32_t>(dock.cellLocations.size());
    for (std::int32_t j = 0; j < kDemoJobs; ++j) {
        if (j == kRelayJob) {
            const std::uint16_t place = placeIn(*routes.graphs[kRelayDeck],
                                                dl::kGeodomeTerminalRoom, kRelayPlaceInRoom);
            jobs.jobs.push_back({{place, static_cast<std::uint8_t>(1 + j % 4), kRelayDeck}});
            continue;
        }
        const std::int32_t cell = DemoMachineCell(j + 1);
        const std::uint16_t place = placeIn(dock, cell >= 0 ? cell : j % rooms, 0);
        jobs.jobs.push_back({{place, static_cast<std::uint8_t>(1 + j % 4), 3}});
    }
    std::string error;
    const std::optional<Bytes> file = jobs.Build(&error);
    if (!file) throw std::logic_error("the demo's job table does not fit: " + error);
    set.Put(demo_id::kJobs, {"JOBS", ResourceType::kBinary, *file, {}});
}

void AddRouting(DemoSet& set) {
    std::string error;
    const std::optional<WrittenRouting> file = WriteRouting(DemoRoutes(), &error);
    if (!file) throw std::logic_error("the demo's route network does not fit: " + error);
    set.Put(demo_id::kRouting, {"ROUTING", ResourceType::kBinary, file->bytes, {}});
}

} // namespace kalv::testkit::demo
