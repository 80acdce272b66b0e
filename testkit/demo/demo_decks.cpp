// The demo decks: Dock (deck 3) and Launch Control (deck 2) from the shared floor plan, in the
// real deck formats: each deck's data file, pack, machine pack, texture database and directory
// at the numbered files of the deck.
#include <algorithm>
#include <stdexcept>

#include "port/numbered_data.h"
#include "testkit/deck_file_writer.h"
#include "testkit/demo/demo_deck_models.h"
#include "testkit/demo/demo_set.h"
#include "testkit/demo/demo_station_layout.h"
#include "world/deck_tables.h"
#include "world/scene_emitters.h"

namespace kalv::testkit::demo {

namespace {

namespace dl = demo_layout;
namespace sc = scenery;

// A few pieces of scenery stood in a room by its size: crates in a corner, a console against a
// wall, a pillar in a large hall. Every piece hangs its frame from the world's root, which holds
// 16 frames at most with the camera's and the doors': the rooms seen at once stay within that.
void Furnish(const dl::DemoRoom& room, std::vector<DeckObject>& objects) {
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
    if (w * h >= 9000000) {
        const auto pillar = at(50, 50);
        objects.push_back({0, sc::kPillar, -1, 0, 0, pillar[0], 0, pillar[1], false});
    }
}

// The bay where a new game starts, as the start view shows it: a fan turning by the far wall, a
// hovering drone, a steam vent, crates, and a shuttle outside the window.
std::vector<DeckObject> DockingBay() {
    return {
        {0, sc::kFan, -1, kSceneryTurn8, 0, 2950, 0, 12350, false},
        {0, sc::kDrone, -1, kSceneryHover, 0, 1350, 384, 12250, false},
        {0, 0, scene_emitters::kSteamVent, 0, 0, 2650, 20, 12550, false},
        {0, sc::kCrate, -1, 0, 0, 3700, 0, 12450, false},
        {700, sc::kCrate, -1, 0, 0, 3750, 0, 12050, false},
        {0, sc::kConsole, -1, 0, 0, 500, 0, 9400, false},
        {1024, sc::kShuttle, -1, 0, 0, 0, 150, 15200, true},
    };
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
    // Each room sees itself and its neighbours.
    deck.cells = ConvexRooms(rooms);
    const bool dock = plan.deck == 3;

    std::vector<std::vector<WallOpening>> openings(deck.cells.size());
    for (std::int32_t s = 0; s < plan.stationCount; ++s) {
        // The shaft door's hole in the hub's wall.
        const dl::DemoStation& st = plan.stations[s];
        const auto wallX = static_cast<std::int16_t>(st.shaftX > 0 ? 1000 : -1000);
        openings[static_cast<std::size_t>(st.cell)].push_back(
            {{wallX, -400}, {wallX, 400}, 0, kDoorwayHeight});
    }
    if (dock) openings[16].push_back({{700, 12800}, {1500, 12800}, 250, 850});

    std::vector<ModelDescription> roomModels;
    for (std::int32_t r = 0; r < plan.roomCount; ++r) {
        const dl::DemoRoom& room = plan.rooms[r];
        RoomLook look;
        if (room.location != 255) look.wall = {170, 160, 140};
        if (room.x1 - room.x0 <= 1000 || room.y1 - room.y0 <= 1000) look.wall = {120, 135, 160};
        roomModels.push_back(RoomModel(deck.cells[static_cast<std::size_t>(r)],
                                       openings[static_cast<std::size_t>(r)], look));
        if (dock && r == 16) {
            deck.cells[16].objects = DockingBay();
        } else if (dock && r == 4) {
            deck.cells[4].objects = {{0, sc::kBed, -1, 0, 0, -3600, 0, 6000, false},
                                     {0, sc::kBed, -1, 0, 0, -2400, 0, 6000, false},
                                     {0, sc::kConsole, -1, 0, 0, -1000, 0, 7600, false}};
        } else {
            Furnish(room, deck.cells[static_cast<std::size_t>(r)].objects);
        }
    }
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
}

} // namespace

void AddDecks(DemoSet& set) {
    AddDeckTextures(set);
    for (const dl::DemoDeckPlan& plan : dl::kDemoDecks)
        AddDeck(set, plan);
}

} // namespace kalv::testkit::demo
