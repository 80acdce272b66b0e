// The demo decks: Dock (deck 3), Launch Control (deck 2) and Geodome 2 (deck 5) from the shared
// floor plan, in the
// real deck formats: each deck's data file, pack, machine pack, texture database and directory
// at the numbered files of the deck.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "port/numbered_data.h"
#include "testkit/deck_file_writer.h"
#include "testkit/demo/demo_deck_models.h"
#include "testkit/demo/demo_set.h"
#include "testkit/demo/demo_station_layout.h"
#include "testkit/portal_list_writer.h"
#include "world/deck_tables.h"
#include "world/portals.h"
#include "world/scene_emitters.h"

namespace kalv::testkit::demo {

namespace {

namespace dl = demo_layout;
namespace sc = scenery;

// The lift hub, the square round the deck's origin that is no room, reaches this far each way.
constexpr std::int16_t kHubHalf = 1000;
// A walking figure's reach across the floor beside its route.
constexpr double kFigureReach = 150;
// The Docking Bay's window in its west wall (x 0), where no room lies.
constexpr std::int32_t kBayWindowCell = 16;
constexpr std::int16_t kBayWindowY0 = 11000, kBayWindowY1 = 11800;
// A lift station's panel screen: on the hub's wall just in front of where its wall is drawn,
// beside the shaft door (which spans -400..400), from 350 to 750 high.
constexpr std::int16_t kPanelFaceX = kHubHalf - 60;
constexpr std::int16_t kPanelFaceY0 = 480, kPanelFaceY1 = 920;
constexpr std::int16_t kPanelFaceBottom = 350, kPanelFaceTop = 750;
// A machine's terminal stands this far out from its wall, and this far along the wall from a
// doorway, a corner or another piece of scenery.
constexpr std::int32_t kTerminalFromWall = 100;
constexpr std::int32_t kTerminalClearAlong = 300;
constexpr double kTerminalClearOfScenery = 700;

// A straight piece of a crew route.
struct RouteSegment {
    double ax, ay, bx, by;
};

// The route segments that lie in the deck's cell: the crew walk along them and stand at their
// ends (each room's middle place among them).
std::vector<RouteSegment> RoomRoutes(const RoutingDescription& routes, std::int32_t deck,
                                     std::int32_t cell) {
    std::vector<RouteSegment> segments;
    const auto& graph = routes.graphs[static_cast<std::size_t>(deck)];
    if (!graph) return segments;
    for (const RoutingLink& link : graph->links)
        for (std::size_t k = 0; k + 1 < link.points.size(); ++k) {
            if (k >= link.cells.size() || link.cells[k] != cell) continue;
            const RoutingPoint& a = routes.points[static_cast<std::size_t>(link.points[k])];
            const RoutingPoint& b = routes.points[static_cast<std::size_t>(link.points[k + 1])];
            segments.push_back({double(a.x), double(a.y), double(b.x), double(b.y)});
        }
    return segments;
}

double DistanceToSegment(double x, double y, const RouteSegment& s) {
    const double dx = s.bx - s.ax, dy = s.by - s.ay;
    const double length2 = dx * dx + dy * dy;
    const double t =
        length2 > 0 ? std::clamp(((x - s.ax) * dx + (y - s.ay) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(x - (s.ax + t * dx), y - (s.ay + t * dy));
}

// A few pieces of scenery stood in a room by its size: crates in a corner, a console against a
// wall, a pillar in a large hall. The pillar stands at the first of a few spots off the room's
// middle that leaves the crew's routes free, so that nobody walks through it or lies inside it.
void Furnish(const dl::DemoRoom& room, const std::vector<RouteSegment>& routes,
             std::vector<DeckObject>& objects) {
    const int w = room.x1 - room.x0, h = room.y1 - room.y0;
    if (w < 1500 || h < 1500) return;
    const auto at = [&](int fx, int fy) {
        return std::array<std::int16_t, 2>{static_cast<std::int16_t>(room.x0 + w * fx / 100),
                                           static_cast<std::int16_t>(room.y0 + h * fy / 100)};
    };
    const auto crate = at(15, 18);
    objects.push_back({512, sc::kCrate, -1, 0, 0, crate[0], 0, crate[1], false});
    const auto console = at(80, 88);
    objects.push_back({0, sc::kConsole, -1, 0, 0, console[0], 0, console[1], false});
    if (w * h < 9000000) return;
    const double clearance = SceneryReach(sc::kPillar) + kFigureReach;
    constexpr int kSpots[][2] = {{30, 30}, {70, 30}, {30, 70}, {70, 70},
                                 {20, 50}, {80, 50}, {50, 20}, {50, 80}};
    for (const auto& spot : kSpots) {
        const auto pillar = at(spot[0], spot[1]);
        if (std::all_of(routes.begin(), routes.end(), [&](const RouteSegment& s) {
                return DistanceToSegment(pillar[0], pillar[1], s) >= clearance;
            })) {
            objects.push_back({0, sc::kPillar, -1, 0, 0, pillar[0], 0, pillar[1], false});
            return;
        }
    }
}

// The bay where a new game starts, as the start view shows it: a fan turning by the far wall, a
// hovering drone, a steam vent and crates; a console in the south-east corner, its screen turned
// to the room; a shuttle outside the window in the west wall, where no room lies (Quarters D lies
// beyond the north wall, seen through the cargo door); and the Sickbay's sign over the way to it
// at the south end of the west wall, facing into the bay.
std::vector<DeckObject> DockingBay() {
    return {
        {0, sc::kFan, -1, kSceneryTurn8, 0, 2950, 0, 12350, false},
        {0, sc::kDrone, -1, kSceneryHover, 0, 1350, 384, 12250, false},
        {0, 0, scene_emitters::kSteamVent, 0, 0, 2650, 20, 12550, false},
        {0, sc::kCrate, -1, 0, 0, 3700, 0, 12450, false},
        {700, sc::kCrate, -1, 0, 0, 3750, 0, 12050, false},
        {2048, sc::kConsole, -1, 0, 0, 3650, 0, 9350, false},
        {0, sc::kShuttle, -1, 0, 0, -2600, 150, 11400, true},
        {0, sc::kSickbaySign, -1, 0, 0, 24, kSignFoot, 9400, false},
    };
}

// A doorway seen from one of its rooms: the shared piece of side and the room beyond it.
struct Opening {
    double ax, ay, bx, by;
    std::int32_t beyond;
};

// Whether the segments p-q and a-b cross at a point inside both (touching ends do not count).
bool Crosses(double px, double py, double qx, double qy, const Opening& o) {
    const auto side = [](double ax, double ay, double bx, double by, double x, double y) {
        return (bx - ax) * (y - ay) - (by - ay) * (x - ax);
    };
    const double s1 = side(px, py, qx, qy, o.ax, o.ay), s2 = side(px, py, qx, qy, o.bx, o.by);
    const double s3 = side(o.ax, o.ay, o.bx, o.by, px, py);
    const double s4 = side(o.ax, o.ay, o.bx, o.by, qx, qy);
    return ((s1 < 0 && s2 > 0) || (s1 > 0 && s2 < 0)) && ((s3 < 0 && s4 > 0) || (s3 > 0 && s4 < 0));
}

// Whether one line of sight passes through every doorway of the chain in turn: some point of
// the first doorway and some point of the last, joined, cross all those between. Points are
// taken inside the doorways, never at their jambs, so a line that only grazes a corner does
// not count; the first and last doorways must also be crossed, not run along.
bool SightThrough(const std::vector<Opening>& chain) {
    if (chain.size() < 2) return true;
    constexpr int kSamples = 16;
    const Opening& first = chain.front();
    const Opening& last = chain.back();
    // The line leaves from just behind the first doorway and ends just past the last one, so
    // that crossing them is tested like every doorway between.
    for (int i = 0; i < kSamples; ++i) {
        const double t = (i + 0.5) / kSamples;
        const double px = first.ax + (first.bx - first.ax) * t;
        const double py = first.ay + (first.by - first.ay) * t;
        for (int j = 0; j < kSamples; ++j) {
            const double u = (j + 0.5) / kSamples;
            const double qx = last.ax + (last.bx - last.ax) * u;
            const double qy = last.ay + (last.by - last.ay) * u;
            const double dx = qx - px, dy = qy - py;
            const double ex = px - dx * 1e-3, ey = py - dy * 1e-3;
            const double fx = qx + dx * 1e-3, fy = qy + dy * 1e-3;
            bool clear = true;
            for (const Opening& o : chain)
                clear = clear && Crosses(ex, ey, fx, fy, o);
            if (clear) return true;
        }
    }
    return false;
}

// The visible-cell list of every room: the room itself, its neighbours, then every room that a
// line of sight reaches through a chain of doorways, nearer rooms first. A door in a doorway
// hides nothing here, since it opens. Rooms seen only through their neighbours are listed too,
// or a doorway at the end of a short passage would open on to nothing.
void ListSeenCells(const dl::DemoDeckPlan& plan, std::vector<DeckCell>& cells) {
    std::vector<std::vector<Opening>> ways(static_cast<std::size_t>(plan.roomCount));
    for (std::int32_t d = 0; d < plan.doorwayCount; ++d) {
        const dl::DemoDoorway& w = plan.doorways[d];
        ways[static_cast<std::size_t>(w.cellA)].push_back(
            {double(w.ax), double(w.ay), double(w.bx), double(w.by), w.cellB});
        ways[static_cast<std::size_t>(w.cellB)].push_back(
            {double(w.ax), double(w.ay), double(w.bx), double(w.by), w.cellA});
    }
    for (std::int32_t from = 0; from < plan.roomCount; ++from) {
        std::vector<std::uint16_t>& list = cells[static_cast<std::size_t>(from)].contents;
        // The chains of doorways, widened one doorway a round: round n finds the rooms n
        // doorways away.
        std::vector<std::pair<std::vector<std::int32_t>, std::vector<Opening>>> chains{
            {{from}, {}}};
        while (!chains.empty()) {
            std::vector<std::pair<std::vector<std::int32_t>, std::vector<Opening>>> wider;
            for (const auto& [rooms, chain] : chains) {
                for (const Opening& o : ways[static_cast<std::size_t>(rooms.back())]) {
                    if (std::find(rooms.begin(), rooms.end(), o.beyond) != rooms.end()) continue;
                    std::vector<Opening> through = chain;
                    through.push_back(o);
                    if (!SightThrough(through)) continue;
                    const auto cell = static_cast<std::uint16_t>(o.beyond);
                    if (std::find(list.begin(), list.end(), cell) == list.end())
                        list.push_back(cell);
                    std::vector<std::int32_t> path = rooms;
                    path.push_back(o.beyond);
                    wider.push_back({std::move(path), std::move(through)});
                }
            }
            chains = std::move(wider);
        }
    }
}

// A room that lists two lift stations must list, before both, a room whose model closes the hub
// between them (or be one): else, drawn in the list's order, the far station shows through the
// near one's wall. The deck is refused.
void CheckHubClosed(const dl::DemoDeckPlan& plan, const std::vector<DeckCell>& cells,
                    const std::vector<bool>& screened) {
    const auto station = [&](std::uint16_t cell) {
        return std::any_of(plan.stations, plan.stations + plan.stationCount,
                           [&](const dl::DemoStation& st) { return st.cell == cell; });
    };
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const std::vector<std::uint16_t>& list = cells[c].contents;
        if (std::count_if(list.begin(), list.end(), station) < 2) continue;
        const auto firstStation = std::find_if(list.begin(), list.end(), station);
        if (std::none_of(list.begin(), firstStation,
                         [&](std::uint16_t cell) { return screened[cell]; }))
            throw std::runtime_error("demo deck " + std::to_string(plan.deck) + ": room " +
                                     std::to_string(c) +
                                     " sees two lift stations across the hub, and no room drawn "
                                     "before them closes it");
    }
}

void PutDeckFiles(DemoSet& set, std::int32_t deck, const Bytes& data, const DeckPack& pack) {
    const Bytes* files[5] = {&data, &pack.pack, &pack.database, &pack.directory, &pack.machine};
    for (std::int32_t k = 0; k < kDeckFilesPerDeck; ++k) {
        const std::string name = std::string(kDeckInfo[deck].prefix) + "." + std::to_string(k);
        set.Put(ResourceIdList[DeckDataFile(deck) + k],
                {name, ResourceType::kBinary, *files[k], {}});
    }
}

void AddDeck(DemoSet& set, const dl::DemoDeckPlan& plan) {
    std::vector<std::vector<DeckPoint>> rooms;
    for (std::int32_t r = 0; r < plan.roomCount; ++r) {
        const dl::DemoRoom& room = plan.rooms[r];
        rooms.push_back(RectangleRoom(room.x0, room.y0, room.x1, room.y1));
    }
    DeckDescription deck;
    // Each room sees itself and its neighbours, and the rooms beyond them in sight.
    deck.cells = ConvexRooms(rooms);
    ListSeenCells(plan, deck.cells);
    if (plan.deck == 5)
        deck.cells[dl::kGeodomeTerminalRoom].point = {dl::kGeodomeMapPoint.x,
                                                      dl::kGeodomeMapPoint.y};
    const bool dock = plan.deck == 3;

    std::vector<std::vector<WallOpening>> openings(deck.cells.size());
    for (std::int32_t s = 0; s < plan.stationCount; ++s) {
        // The shaft door's hole in the hub's wall.
        const dl::DemoStation& st = plan.stations[s];
        const auto wallX = static_cast<std::int16_t>(st.shaftX > 0 ? 1000 : -1000);
        openings[static_cast<std::size_t>(st.cell)].push_back(
            {{wallX, -400}, {wallX, 400}, 0, kDoorwayHeight});
    }
    if (dock) openings[kBayWindowCell].push_back({{0, kBayWindowY0}, {0, kBayWindowY1}, 250, 850});
    // Each lift station's panel screen, on the hub's wall beside the shaft door, where the panel
    // hotspot in front of the door reaches it.
    std::vector<std::vector<WallOpening>> panels(deck.cells.size());
    for (std::int32_t s = 0; s < plan.stationCount; ++s) {
        const dl::DemoStation& st = plan.stations[s];
        const auto x = static_cast<std::int16_t>(st.shaftX > 0 ? kPanelFaceX : -kPanelFaceX);
        const DeckPoint a{x, st.shaftX > 0 ? kPanelFaceY1 : kPanelFaceY0};
        const DeckPoint b{x, st.shaftX > 0 ? kPanelFaceY0 : kPanelFaceY1};
        panels[static_cast<std::size_t>(st.cell)].push_back(
            {a, b, kPanelFaceBottom, kPanelFaceTop});
    }

    // The lift hub's two sides where the shaft doors stand, each seen from its lift station, with
    // every shaft opening of the deck a hole in them.
    std::vector<WallOpening> shafts;
    for (const auto& cellOpenings : openings)
        for (const WallOpening& o : cellOpenings)
            if (o.a.x == o.b.x && std::abs(o.a.x) == kHubHalf) shafts.push_back(o);
    const std::vector<DeckEdge> hubSides = {{{kHubHalf, kHubHalf}, {kHubHalf, -kHubHalf}, -1},
                                            {{-kHubHalf, -kHubHalf}, {-kHubHalf, kHubHalf}, -1}};
    std::vector<ModelDescription> roomModels;
    std::vector<bool> screened(static_cast<std::size_t>(plan.roomCount), false);
    for (std::int32_t r = 0; r < plan.roomCount; ++r) {
        const dl::DemoRoom& room = plan.rooms[r];
        RoomLook look;
        if (room.location != 255) look.wall = {170, 160, 140};
        if (room.x1 - room.x0 <= 1000 || room.y1 - room.y0 <= 1000) look.wall = {120, 135, 160};
        // A ring along the hub sees both lift stations through their doorways, and from its one
        // end the far station lies behind the near one's wall, across the hub. The rooms are
        // drawn in their list's order and the first colour drawn on a pixel stays, so whichever
        // station the ring lists first would show through the other's wall. The ring's own room,
        // drawn first, holds the hub's sides: nothing across the hub shows but its shaft holes.
        const bool ring = room.x0 < -kHubHalf && room.x1 > kHubHalf &&
                          (room.y0 == kHubHalf || room.y1 == -kHubHalf);
        screened[static_cast<std::size_t>(r)] = ring;
        roomModels.push_back(RoomModel(deck.cells[static_cast<std::size_t>(r)],
                                       ring ? shafts : openings[static_cast<std::size_t>(r)], look,
                                       ring ? hubSides : std::vector<DeckEdge>{}, RoomLook{},
                                       panels[static_cast<std::size_t>(r)]));
        deck.cells[static_cast<std::size_t>(r)].objects = DemoRoomObjects(plan, r);
    }
    CheckHubClosed(plan, deck.cells, screened);
    const auto doors = DoorModels();
    deck.models.assign(doors.begin(), doors.begin() + kDeckInfo[plan.deck].models);
    for (std::int32_t d = 0; d < plan.doorCount; ++d) {
        const dl::DemoDoor& door = plan.doors[d];
        const std::uint8_t model = door.kind >= 1 && door.kind <= 4 ? (dock ? 2 : 1)
                                   : door.kind > 4                  ? 1
                                   : dock && door.keyCell == 4      ? 3
                                                                    : 0;
        deck.doors.push_back({static_cast<std::uint8_t>(door.cell),
                              static_cast<std::uint8_t>(door.keyCell), 0, door.angle, false, model,
                              door.kind, door.x, door.y});
    }
    const DeckPack pack = WriteDeckPack(roomModels, SceneryModels());
    deck.sceneryModels = pack.sceneryRanges;
    std::string error;
    const std::optional<Bytes> data = WriteDeckFile(deck, &error);
    if (!data) throw std::runtime_error("demo deck " + std::to_string(plan.deck) + ": " + error);
    PutDeckFiles(set, plan.deck, *data, pack);
    // The portal list: each room's doorways, floor to lintel.
    const auto portals = PortalsFromOpenEdges(deck, 0, kDoorwayHeight, &error);
    if (!portals) throw std::runtime_error("demo deck " + std::to_string(plan.deck) + ": " + error);
    set.Put(kPortalListResource + static_cast<std::uint32_t>(plan.deck),
            {std::string(kDeckInfo[plan.deck].prefix) + ".PRT",
             ResourceType::kBinary,
             PortalListWriter{*portals}.Build(),
             {}});
}

} // namespace

namespace {

// The route network is the same for every room: built once.
const RoutingDescription& Routes() {
    static const RoutingDescription routes = DemoRoutes();
    return routes;
}

constexpr std::int32_t kStatusRoom = 5;
constexpr std::int16_t kFacingSouth = 1024;

// A wall screen hung on the room's north wall at x, facing into the room.
DeckObject NorthWallScreen(const dl::DemoRoom& room, std::int16_t x) {
    return {kFacingSouth, sc::kWallScreen, -1, 0, 0, x, 0, static_cast<std::int16_t>(room.y1 - 40),
            false};
}

// Geodome 2's scenery: the screens of its status room, its overload room (before the node's
// machine panel) and its terminal room (behind the terminal); its other rooms are bare.
std::vector<DeckObject> GeodomeFurniture(const dl::DemoRoom& room) {
    switch (room.cell) {
    case dl::kGeodomeStatusRoom:
        return {NorthWallScreen(room, 1900)};
    case dl::kGeodomeOverloadRoom:
        return {NorthWallScreen(room, 0)};
    case dl::kGeodomeTerminalRoom:
        return {NorthWallScreen(room, -333)};
    default:
        return {};
    }
}

// The room's scenery without the machines' terminals.
std::vector<DeckObject> Furniture(const dl::DemoDeckPlan& plan, std::int32_t room) {
    if (plan.deck == 5) return GeodomeFurniture(plan.rooms[room]);
    const bool dock = plan.deck == 3;
    if (dock && room == 16) return DockingBay();
    // The Sickbay's beds stand by its south wall, west of the way in from its door, and its
    // console by the north wall, well west of the way in from Quarters C.
    if (dock && room == 4)
        return {{0, sc::kBed, -1, 0, 0, -3600, 0, 5700, false},
                {0, sc::kBed, -1, 0, 0, -3000, 0, 5700, false},
                {0, sc::kConsole, -1, 0, 0, -3700, 0, 7640, false}};
    // Quarters C is the way between the bay and the Sickbay: only a crate in its far corner.
    if (dock && room == 23) return {{0, sc::kCrate, -1, 0, 0, -1350, 0, 9550, false}};
    std::vector<DeckObject> objects;
    const dl::DemoRoom& r = plan.rooms[room];
    Furnish(r, RoomRoutes(Routes(), plan.deck, r.cell), objects);
    // The Status Room's screen hangs at the west end of its north wall, facing the room:
    // the ship status panel that the room's panel code brings up shows on it.
    if (dock && room == kStatusRoom)
        objects.push_back({kFacingSouth, sc::kWallScreen, -1, 0, 0, -2300, 0, -3040, false});
    return objects;
}

// The stretches of the room's walls that open: its doorways, a lift's shaft door and the bay's
// window. Each as the wall's line (x = c for a west or east wall, y = c for a south or north
// one) and the stretch along it.
struct WallGap {
    bool alongY; // the wall runs along y (x is fixed)
    std::int32_t c, from, to;
};
std::vector<WallGap> WallGaps(const dl::DemoDeckPlan& plan, std::int32_t room) {
    std::vector<WallGap> gaps;
    for (std::int32_t d = 0; d < plan.doorwayCount; ++d) {
        const dl::DemoDoorway& w = plan.doorways[d];
        if (w.cellA != room && w.cellB != room) continue;
        if (w.ax == w.bx)
            gaps.push_back({true, w.ax, std::min(w.ay, w.by), std::max(w.ay, w.by)});
        else
            gaps.push_back({false, w.ay, std::min(w.ax, w.bx), std::max(w.ax, w.bx)});
    }
    for (std::int32_t s = 0; s < plan.stationCount; ++s)
        if (plan.stations[s].cell == room)
            gaps.push_back({true, plan.stations[s].shaftX > 0 ? 1000 : -1000, -400, 400});
    if (plan.deck == 3 && room == kBayWindowCell)
        gaps.push_back({true, 0, kBayWindowY0, kBayWindowY1});
    return gaps;
}

} // namespace

std::vector<DemoMachineStand> DemoMachineStands(const dl::DemoDeckPlan& plan, std::int32_t room,
                                                std::int32_t count) {
    std::vector<DemoMachineStand> stands;
    const std::vector<DeckObject> furniture = Furniture(plan, room);
    for (const std::int16_t model : {sc::kConsole, sc::kFan})
        for (const DeckObject& o : furniture)
            if (o.model == model && static_cast<std::int32_t>(stands.size()) < count)
                stands.push_back({o.x, o.y, false, 0});
    if (static_cast<std::int32_t>(stands.size()) >= count) return stands;

    const dl::DemoRoom& r = plan.rooms[room];
    const std::vector<WallGap> gaps = WallGaps(plan, room);
    const std::vector<RouteSegment> routes = RoomRoutes(Routes(), plan.deck, r.cell);
    const double clearOfRoutes = SceneryReach(sc::kTerminal) + kFigureReach;
    // The four walls: the wall's line, its stretch, and which way the room lies from it.
    struct Wall {
        bool alongY;
        std::int32_t c, from, to, inward;
    } const walls[] = {{false, r.y0, r.x0, r.x1, 1},
                       {false, r.y1, r.x0, r.x1, -1},
                       {true, r.x0, r.y0, r.y1, 1},
                       {true, r.x1, r.y0, r.y1, -1}};
    constexpr int kFractions[] = {50, 25, 75, 10, 90};
    for (const int f : kFractions) {
        for (const Wall& wall : walls) {
            if (static_cast<std::int32_t>(stands.size()) >= count) return stands;
            const std::int32_t along = wall.from + (wall.to - wall.from) * f / 100;
            if (along - wall.from < kTerminalClearAlong || wall.to - along < kTerminalClearAlong)
                continue;
            const bool inGap = std::any_of(gaps.begin(), gaps.end(), [&](const WallGap& g) {
                return g.alongY == wall.alongY && g.c == wall.c &&
                       along > g.from - kTerminalClearAlong && along < g.to + kTerminalClearAlong;
            });
            if (inGap) continue;
            const std::int32_t out = wall.c + wall.inward * kTerminalFromWall;
            const auto x = static_cast<std::int16_t>(wall.alongY ? out : along);
            const auto y = static_cast<std::int16_t>(wall.alongY ? along : out);
            const bool crowded =
                std::any_of(furniture.begin(), furniture.end(),
                            [&](const DeckObject& o) {
                                return std::hypot(o.x - x, o.y - y) < kTerminalClearOfScenery;
                            }) ||
                std::any_of(stands.begin(), stands.end(), [&](const DemoMachineStand& m) {
                    return std::hypot(m.x - x, m.y - y) < kTerminalClearOfScenery;
                });
            const bool onRoute =
                std::any_of(routes.begin(), routes.end(), [&](const RouteSegment& s) {
                    return DistanceToSegment(x, y, s) < clearOfRoutes;
                });
            if (crowded || onRoute) continue;
            stands.push_back({x, y, true, static_cast<std::int16_t>(wall.alongY ? 1024 : 0)});
        }
    }
    if (static_cast<std::int32_t>(stands.size()) < count)
        throw std::logic_error(std::string("demo room ") + r.name +
                               ": no free wall for a machine's terminal");
    return stands;
}

std::vector<DeckObject> DemoRoomObjects(const dl::DemoDeckPlan& plan, std::int32_t room) {
    std::vector<DeckObject> objects = Furniture(plan, room);
    if (plan.deck != 3) return objects;
    for (const DemoMachineStand& m :
         DemoMachineStands(plan, room, DemoMachineCount(plan.rooms[room].cell)))
        if (m.terminal) objects.push_back({m.heading, sc::kTerminal, -1, 0, 0, m.x, 0, m.y, false});
    return objects;
}

void AddDecks(DemoSet& set) {
    AddDeckTextures(set);
    for (const dl::DemoDeckPlan& plan : dl::kDemoDecks)
        AddDeck(set, plan);
}

} // namespace kalv::testkit::demo
