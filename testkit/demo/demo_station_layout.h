// The demo station's floor plan of decks 3, 2 and 5: rooms, doorways, doors, lift stations and
// the player's start, as plain data.
//
// Both the deck builder (the deck data and pack files) and the routing builder (ROUTING.DAT)
// read this header, so that the rooms drawn and the routes walked agree. The number of rooms of
// each deck is the game's own (25 on the Dock, 59 on Launch Control, 122 on Geodome 2): a room
// can be moved or
// reshaped, never added. The route network, the deck files and the crew's day follow the values,
// so a change here renews what the demo's tests pin of them.
//
// Units are world units on the ground plane: x, and y (the world's depth axis). Every room is
// an axis-aligned rectangle {x0, y0, x1, y1} with x0 < x1 and y0 < y1; two rooms whose sides
// touch over a length are joined there by a doorway (the shared piece of side, listed below),
// and every other side is wall. The lift hub, the square -1000..1000 around each deck's
// origin, is no room: its sides are the walls that the shaft doors stand in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace demo_layout {

// One room (cell) of a deck; each deck's rooms are listed in cell order, so a room's index is
// its cell. `location` is the cell's byte of the cell-Location table (255:
// no Location).
struct DemoRoom {
    std::int16_t cell;
    std::int16_t x0, y0, x1, y1;
    std::uint8_t location;
    const char* name;
    // A room the plan does not use: no doorway, no route through it, never seen from another.
    bool closed = false;
};

// The shared piece of side between two rooms, from (ax, ay) to (bx, by); cellA < cellB.
struct DemoDoorway {
    std::int16_t cellA, cellB;
    std::int16_t ax, ay, bx, by;
};

// Door kinds as the deck file stores them: 0 a sliding door; 1..4 the shaft door of lift
// station 0..3; above 4 a door that rises.
inline constexpr std::uint8_t kSlidingDoor = 0;
inline constexpr std::uint8_t kRisingDoor = 5;

// A door: it belongs to `cell` (drawn while that cell is seen) and leads into `keyCell` (its
// key for locking). A doorway between two rooms has a door on each side, both at one place:
// each side draws its own, and the far side's is left out where the near side's stands. It stands
// at (x, y) in the middle of its doorway, turned by `angle` (4096 to the turn; 0 for a door in a
// side of constant x, 1024 for one in a side of constant y). `closedLink` 1: the route link through
// it is closed (only characters allowed through locked doors use it). A shaft door stands in the
// lift hub's wall and leads into its own station cell.
struct DemoDoor {
    std::int16_t cell;
    std::int16_t keyCell;
    std::uint8_t kind;
    std::int16_t x, y;
    std::int16_t angle;
    std::uint8_t closedLink;
};

// A lift station: the station cell of a shaft (0..3), and the shaft point where a player
// arriving by that shaft stands. The station's panel hotspot is 1200 from the origin towards
// the shaft point, inside the station cell.
struct DemoStation {
    std::int16_t shaft;
    std::int16_t cell;
    std::int16_t shaftX, shaftY;
};

// Where the player stands on a deck: the new game's start on deck 3, and the rooms that the
// start options name on decks 2 and 5 (option room = cell + 1).
struct DemoStart {
    std::int16_t cell;
    std::int16_t x, y;
    std::int32_t heading;
};

inline constexpr DemoRoom kDockRooms[] = {
    {0, -3000, -1000, -1000, 1000, 255, "West Lift"},
    {1, -3000, 1000, 3000, 2000, 255, "North Ring"},
    {2, -3000, -2000, 3000, -1000, 255, "South Ring"},
    {3, -2400, 2000, -1600, 5000, 255, "Sickbay Corridor"},
    {4, -4400, 5000, -400, 8000, 65, "Sickbay"},
    {5, -3000, -7000, 3000, -3000, 255, "Status Room"},
    {6, -400, -3000, 400, -2000, 255, "Status Corridor"},
    {7, -5600, 400, -4400, 2400, 196, "Quarters A"},
    {8, -5600, -2400, -4400, -400, 197, "Quarters B"},
    {9, -6000, -400, -3000, 400, 255, "Quarters Corridor"},
    {10, 1000, -1000, 3000, 1000, 255, "East Lift"},
    {11, 1600, 2000, 2400, 5000, 255, "Hall Corridor"},
    {12, 0, 5000, 4000, 8000, 255, "Dock Hall"},
    {13, 1600, 8000, 2400, 9000, 255, "Bay Corridor"},
    {14, 5000, -2000, 8000, 2000, 124, "Workshop"},
    {15, 5600, 2000, 7400, 4000, 125, "Stores"},
    {16, 0, 9000, 4200, 12800, 176, "Docking Bay"},
    {17, 1600, 12800, 2400, 13400, 255, "Cargo Passage"},
    {18, 4200, 10500, 4800, 11300, 255, "Airlock Passage"},
    {19, 4800, 10000, 6400, 11800, 181, "Airlock"},
    {20, 5000, 5000, 8000, 8000, 2, "Dock Control"},
    {21, 3000, -400, 5000, 400, 255, "Workshop Corridor"},
    {22, 4000, 6100, 5000, 6900, 255, "Control Corridor"},
    // Between the Docking Bay and the Sickbay: the short way from one to the other leads through
    // it, in at the south end of the bay's west wall and out at the east end of the Sickbay's
    // north wall.
    {23, -1600, 8000, 0, 9800, 198, "Quarters C"},
    {24, 0, 13400, 4000, 16000, 199, "Quarters D"},
};
inline constexpr DemoDoorway kDockDoorways[] = {
    {0, 1, -3000, 1000, -1000, 1000},   {0, 2, -3000, -1000, -1000, -1000},
    {0, 9, -3000, -400, -3000, 400},    {1, 3, -2400, 2000, -1600, 2000},
    {1, 10, 1000, 1000, 3000, 1000},    {1, 11, 1600, 2000, 2400, 2000},
    {2, 6, -400, -2000, 400, -2000},    {2, 10, 1000, -1000, 3000, -1000},
    {3, 4, -2400, 5000, -1600, 5000},   {4, 23, -1600, 8000, -400, 8000},
    {5, 6, -400, -3000, 400, -3000},    {7, 9, -5600, 400, -4400, 400},
    {8, 9, -5600, -400, -4400, -400},   {10, 21, 3000, -400, 3000, 400},
    {11, 12, 1600, 5000, 2400, 5000},   {12, 13, 1600, 8000, 2400, 8000},
    {12, 22, 4000, 6100, 4000, 6900},   {13, 16, 1600, 9000, 2400, 9000},
    {14, 15, 5600, 2000, 7400, 2000},   {14, 21, 5000, -400, 5000, 400},
    {16, 17, 1600, 12800, 2400, 12800}, {16, 18, 4200, 10500, 4200, 11300},
    {17, 24, 1600, 13400, 2400, 13400}, {18, 19, 4800, 10500, 4800, 11300},
    {20, 22, 5000, 6100, 5000, 6900},   {16, 23, 0, 9000, 0, 9800},
};
inline constexpr DemoDoor kDockDoors[] = {
    {16, 17, kSlidingDoor, 2000, 12800, 1024, 0}, // the bay's cargo door, ahead at the start
    {18, 19, kRisingDoor, 4800, 10900, 0, 1},     // the airlock's inner door
    {3, 4, kSlidingDoor, -2000, 5000, 1024, 0},   // the sickbay door
    {10, 10, 2, 1000, 0, 0, 0},                   // shaft 1
    {0, 0, 4, -1000, 0, 0, 0},                    // shaft 3
    {17, 16, kSlidingDoor, 2000, 12800, 1024, 0}, // the cargo door's far side
    {19, 18, kRisingDoor, 4800, 10900, 0, 1},     // the airlock door's far side
    {4, 3, kSlidingDoor, -2000, 5000, 1024, 0},   // the sickbay door's far side
};
inline constexpr DemoStation kDockStations[] = {
    {1, 10, 2000, 0},
    {3, 0, -2000, 0},
};
inline constexpr DemoStart kDockStart = {16, 2113, 10910, 16};

inline constexpr DemoRoom kLaunchRooms[] = {
    {0, 3000, -1200, 5400, 1200, 255, "Launch Room 1A"},
    {1, 6200, -1200, 8600, 1200, 255, "Launch Room 1B"},
    {2, 9400, -1200, 11800, 1200, 255, "Launch Room 1C"},
    {3, 12600, -1200, 15000, 1200, 255, "Launch Room 1D"},
    {4, 15800, -1200, 18200, 1200, 255, "Launch Room 1E"},
    {5, 19000, -1200, 21400, 1200, 255, "Launch Room 1F"},
    {6, 22200, -1200, 24600, 1200, 255, "Launch Room 1G"},
    {7, 3000, 2000, 5400, 4400, 200, "Launch Room 2A"},
    {8, 6200, 2000, 8600, 4400, 255, "Launch Room 2B"},
    {9, 9400, 2000, 11800, 4400, 255, "Launch Room 2C"},
    {10, 12600, 2000, 15000, 4400, 255, "Launch Room 2D"},
    {11, 15800, 2000, 18200, 4400, 255, "Launch Room 2E"},
    {12, 19000, 2000, 21400, 4400, 255, "Launch Room 2F"},
    {13, 22200, 2000, 24600, 4400, 255, "Launch Room 2G"},
    {14, 3000, 5200, 5400, 7600, 255, "Launch Room 3A"},
    {15, 6200, 5200, 8600, 7600, 255, "Launch Room 3B"},
    {16, 9400, 5200, 11800, 7600, 255, "Launch Room 3C"},
    {17, 12600, 5200, 15000, 7600, 255, "Launch Room 3D"},
    {18, 15800, 5200, 18200, 7600, 255, "Launch Room 3E"},
    {19, 19000, 5200, 21400, 7600, 255, "Launch Room 3F"},
    {20, 22200, 5200, 24600, 7600, 255, "Launch Room 3G"},
    {21, 3000, 8400, 5400, 10800, 255, "Launch Room 4A"},
    {22, 6200, 8400, 8600, 10800, 255, "Launch Room 4B"},
    {23, 9400, 8400, 11800, 10800, 255, "Launch Room 4C"},
    {24, 12600, 8400, 15000, 10800, 255, "Launch Room 4D"},
    {25, 15800, 8400, 18200, 10800, 255, "Launch Room 4E"},
    {26, 19000, 8400, 21400, 10800, 255, "Launch Room 4F"},
    {27, 22200, 8400, 24600, 10800, 255, "Launch Room 4G"},
    {28, 5400, -400, 6200, 400, 255, "Launch Passage 1A"},
    {29, 8600, -400, 9400, 400, 255, "Launch Passage 1B"},
    {30, 11800, -400, 12600, 400, 255, "Launch Passage 1C"},
    {31, 15000, -400, 15800, 400, 255, "Launch Passage 1D"},
    {32, 18200, -400, 19000, 400, 255, "Launch Passage 1E"},
    {33, 21400, -400, 22200, 400, 255, "Launch Passage 1F"},
    {34, 5400, 2800, 6200, 3600, 255, "Launch Passage 2A"},
    {35, 8600, 2800, 9400, 3600, 255, "Launch Passage 2B"},
    {36, 11800, 2800, 12600, 3600, 255, "Launch Passage 2C"},
    {37, 15000, 2800, 15800, 3600, 255, "Launch Passage 2D"},
    {38, 1000, -1000, 3000, 1000, 255, "Launch Lift"},
    {39, 18200, 2800, 19000, 3600, 255, "Launch Passage 2E"},
    {40, 21400, 2800, 22200, 3600, 255, "Launch Passage 2F"},
    {41, 5400, 6000, 6200, 6800, 255, "Launch Passage 3A"},
    {42, 8600, 6000, 9400, 6800, 255, "Launch Passage 3B"},
    {43, 11800, 6000, 12600, 6800, 255, "Launch Passage 3C"},
    {44, 15000, 6000, 15800, 6800, 255, "Launch Passage 3D"},
    {45, 18200, 6000, 19000, 6800, 255, "Launch Passage 3E"},
    {46, 21400, 6000, 22200, 6800, 255, "Launch Passage 3F"},
    {47, 5400, 9200, 6200, 10000, 255, "Launch Passage 4A"},
    {48, 8600, 9200, 9400, 10000, 255, "Launch Passage 4B"},
    {49, 11800, 9200, 12600, 10000, 255, "Launch Passage 4C"},
    {50, 15000, 9200, 15800, 10000, 255, "Launch Passage 4D"},
    {51, 18200, 9200, 19000, 10000, 255, "Launch Passage 4E"},
    {52, 21400, 9200, 22200, 10000, 255, "Launch Passage 4F"},
    {53, 3800, 1200, 4600, 2000, 255, "Launch Link 1A"},
    {54, 3800, 4400, 4600, 5200, 255, "Launch Link 2A"},
    {55, 3800, 7600, 4600, 8400, 255, "Launch Link 3A"},
    {56, 23000, 1200, 23800, 2000, 255, "Launch Link 1G"},
    {57, 23000, 4400, 23800, 5200, 255, "Launch Link 2G"},
    {58, 23000, 7600, 23800, 8400, 255, "Launch Link 3G"},
};
inline constexpr DemoDoorway kLaunchDoorways[] = {
    {0, 28, 5400, -400, 5400, 400},      {0, 38, 3000, -1000, 3000, 1000},
    {0, 53, 3800, 1200, 4600, 1200},     {1, 28, 6200, -400, 6200, 400},
    {1, 29, 8600, -400, 8600, 400},      {2, 29, 9400, -400, 9400, 400},
    {2, 30, 11800, -400, 11800, 400},    {3, 30, 12600, -400, 12600, 400},
    {3, 31, 15000, -400, 15000, 400},    {4, 31, 15800, -400, 15800, 400},
    {4, 32, 18200, -400, 18200, 400},    {5, 32, 19000, -400, 19000, 400},
    {5, 33, 21400, -400, 21400, 400},    {6, 33, 22200, -400, 22200, 400},
    {6, 56, 23000, 1200, 23800, 1200},   {7, 34, 5400, 2800, 5400, 3600},
    {7, 53, 3800, 2000, 4600, 2000},     {7, 54, 3800, 4400, 4600, 4400},
    {8, 34, 6200, 2800, 6200, 3600},     {8, 35, 8600, 2800, 8600, 3600},
    {9, 35, 9400, 2800, 9400, 3600},     {9, 36, 11800, 2800, 11800, 3600},
    {10, 36, 12600, 2800, 12600, 3600},  {10, 37, 15000, 2800, 15000, 3600},
    {11, 37, 15800, 2800, 15800, 3600},  {11, 39, 18200, 2800, 18200, 3600},
    {12, 39, 19000, 2800, 19000, 3600},  {12, 40, 21400, 2800, 21400, 3600},
    {13, 40, 22200, 2800, 22200, 3600},  {13, 56, 23000, 2000, 23800, 2000},
    {13, 57, 23000, 4400, 23800, 4400},  {14, 41, 5400, 6000, 5400, 6800},
    {14, 54, 3800, 5200, 4600, 5200},    {14, 55, 3800, 7600, 4600, 7600},
    {15, 41, 6200, 6000, 6200, 6800},    {15, 42, 8600, 6000, 8600, 6800},
    {16, 42, 9400, 6000, 9400, 6800},    {16, 43, 11800, 6000, 11800, 6800},
    {17, 43, 12600, 6000, 12600, 6800},  {17, 44, 15000, 6000, 15000, 6800},
    {18, 44, 15800, 6000, 15800, 6800},  {18, 45, 18200, 6000, 18200, 6800},
    {19, 45, 19000, 6000, 19000, 6800},  {19, 46, 21400, 6000, 21400, 6800},
    {20, 46, 22200, 6000, 22200, 6800},  {20, 57, 23000, 5200, 23800, 5200},
    {20, 58, 23000, 7600, 23800, 7600},  {21, 47, 5400, 9200, 5400, 10000},
    {21, 55, 3800, 8400, 4600, 8400},    {22, 47, 6200, 9200, 6200, 10000},
    {22, 48, 8600, 9200, 8600, 10000},   {23, 48, 9400, 9200, 9400, 10000},
    {23, 49, 11800, 9200, 11800, 10000}, {24, 49, 12600, 9200, 12600, 10000},
    {24, 50, 15000, 9200, 15000, 10000}, {25, 50, 15800, 9200, 15800, 10000},
    {25, 51, 18200, 9200, 18200, 10000}, {26, 51, 19000, 9200, 19000, 10000},
    {26, 52, 21400, 9200, 21400, 10000}, {27, 52, 22200, 9200, 22200, 10000},
    {27, 58, 23000, 8400, 23800, 8400},
};
inline constexpr DemoDoor kLaunchDoors[] = {
    {28, 0, kSlidingDoor, 5400, 0, 0, 0}, // between room 1A and its passage to 1B
    {38, 38, 2, 1000, 0, 0, 0},           // shaft 1
    {0, 28, kSlidingDoor, 5400, 0, 0, 0}, // its far side
};
inline constexpr DemoStation kLaunchStations[] = {
    {1, 38, 2000, 0},
};
inline constexpr DemoStart kLaunchStart = {1, 7400, 0, 3072};

// Geodome 2 (deck 5): its 122 cells, of which the demo walks nine; the others are small closed
// rooms in rows far north of the deck, out of every other room's sight. The lifts of shafts 1 and
// 3 open on to a ring; a corridor leads north from it past the Telemetry Control Room (cell 53,
// a status room) to the Node Room (cell 54, the overload room of node 5, the Food & Recreation
// Node, with the node's machine panel at (0, 8600) before its screen on the north wall). From that
// room's north-east corner a stub and a passage bend round to the Vazid Terminal Room, whose
// terminal (at (-333, 10962)) stands before a screen on the north wall: the bends keep the
// panels' rooms out of its sight, so no panel comes up on the terminal's screen until the
// terminal is used.
inline constexpr std::int16_t kGeodomeCells = 122;
inline constexpr std::int16_t kGeodomeEastLift = 97;
inline constexpr std::int16_t kGeodomeWestLift = 113;
inline constexpr std::int16_t kGeodomeRing = 95;
inline constexpr std::int16_t kGeodomeCorridor = 52;
inline constexpr std::int16_t kGeodomeStatusRoom = 53;
inline constexpr std::int16_t kGeodomeOverloadRoom = 54;
inline constexpr std::int16_t kGeodomeNodeStub = 56;
inline constexpr std::int16_t kGeodomeTerminalPassage = 57;
inline constexpr std::int16_t kGeodomeTerminalRoom = 58;
// Where the closed rooms lie: 400 square, 1000 apart, eleven to a row.
inline constexpr std::int16_t kClosedRoomsX = -5000, kClosedRoomsY = 20000;

constexpr std::array<DemoRoom, kGeodomeCells> GeodomeRooms() {
    std::array<DemoRoom, kGeodomeCells> rooms{};
    for (std::int16_t c = 0; c < kGeodomeCells; ++c) {
        const auto x = static_cast<std::int16_t>(kClosedRoomsX + (c % 11) * 1000);
        const auto y = static_cast<std::int16_t>(kClosedRoomsY + (c / 11) * 1000);
        const auto x1 = static_cast<std::int16_t>(x + 400);
        const auto y1 = static_cast<std::int16_t>(y + 400);
        rooms[static_cast<std::size_t>(c)] = {c, x, y, x1, y1, 255, "Closed Room", true};
    }
    const DemoRoom used[] = {
        {kGeodomeCorridor, -400, 2000, 400, 7000, 255, "Geodome Corridor"},
        {kGeodomeStatusRoom, 400, 3000, 4400, 5600, 115, "Telemetry Control Room"},
        {kGeodomeOverloadRoom, -1500, 7000, 1500, 9200, 255, "Node Room"},
        {kGeodomeNodeStub, 1500, 8400, 2500, 9200, 255, "Node Room Stub"},
        {kGeodomeTerminalPassage, 2500, 8400, 3300, 10000, 255, "Terminal Passage"},
        {kGeodomeTerminalRoom, -2400, 10000, 3300, 11800, 53, "Vazid Terminal Room"},
        {kGeodomeRing, -3000, 1000, 3000, 2000, 255, "Geodome Ring"},
        {kGeodomeEastLift, 1000, -1000, 3000, 1000, 255, "Geodome East Lift"},
        {kGeodomeWestLift, -3000, -1000, -1000, 1000, 255, "Geodome West Lift"},
    };
    for (const DemoRoom& r : used)
        rooms[static_cast<std::size_t>(r.cell)] = r;
    return rooms;
}
inline constexpr std::array<DemoRoom, kGeodomeCells> kGeodomeRooms = GeodomeRooms();
inline constexpr DemoDoorway kGeodomeDoorways[] = {
    {kGeodomeCorridor, kGeodomeStatusRoom, 400, 3800, 400, 4600},
    {kGeodomeCorridor, kGeodomeOverloadRoom, -400, 7000, 400, 7000},
    {kGeodomeCorridor, kGeodomeRing, -400, 2000, 400, 2000},
    {kGeodomeOverloadRoom, kGeodomeNodeStub, 1500, 8400, 1500, 9200},
    {kGeodomeNodeStub, kGeodomeTerminalPassage, 2500, 8400, 2500, 9200},
    {kGeodomeTerminalPassage, kGeodomeTerminalRoom, 2500, 10000, 3300, 10000},
    {kGeodomeRing, kGeodomeEastLift, 1000, 1000, 3000, 1000},
    {kGeodomeRing, kGeodomeWestLift, -3000, 1000, -1000, 1000},
};
inline constexpr DemoDoor kGeodomeDoors[] = {
    {kGeodomeEastLift, kGeodomeEastLift, 2, 1000, 0, 0, 0},  // shaft 1
    {kGeodomeWestLift, kGeodomeWestLift, 4, -1000, 0, 0, 0}, // shaft 3
};
inline constexpr DemoStation kGeodomeStations[] = {
    {1, kGeodomeEastLift, 2000, 0},
    {3, kGeodomeWestLift, -2000, 0},
};
// The terminal room's point, where a station map opened at its terminal unfolds (500 up): in
// front of the player standing at the terminal, clear of the screen and far enough ahead that the
// player is not pushed back from under it.
struct DemoPoint {
    std::int16_t x, y;
};
inline constexpr DemoPoint kGeodomeMapPoint = {-333, 10900};
// Before the terminal, facing it (a start faces north): the terminal's hotspot is within reach of
// the point ahead.
inline constexpr DemoStart kGeodomeStart = {kGeodomeTerminalRoom, -333, 10500, 0};
// Before the node's machine panel in the overload room, facing it.
inline constexpr DemoStart kGeodomeMachinePanel = {kGeodomeOverloadRoom, 0, 8200, 0};
// Before the status room's screen, facing it.
inline constexpr DemoStart kGeodomeStatusScreen = {kGeodomeStatusRoom, 1900, 4200, 0};

// One demo deck's plan.
struct DemoDeckPlan {
    std::int32_t deck;
    const char* name;
    const DemoRoom* rooms;
    std::int32_t roomCount;
    const DemoDoorway* doorways;
    std::int32_t doorwayCount;
    const DemoDoor* doors;
    std::int32_t doorCount;
    const DemoStation* stations;
    std::int32_t stationCount;
    DemoStart start;
};

template <typename T, std::size_t N> constexpr std::int32_t Count(const T (&)[N]) {
    return static_cast<std::int32_t>(N);
}

inline constexpr DemoDeckPlan kDemoDecks[] = {
    {3, "Dock", kDockRooms, Count(kDockRooms), kDockDoorways, Count(kDockDoorways), kDockDoors,
     Count(kDockDoors), kDockStations, Count(kDockStations), kDockStart},
    {2, "Launch Control", kLaunchRooms, Count(kLaunchRooms), kLaunchDoorways,
     Count(kLaunchDoorways), kLaunchDoors, Count(kLaunchDoors), kLaunchStations,
     Count(kLaunchStations), kLaunchStart},
    {5, "Geodome 2", kGeodomeRooms.data(), kGeodomeCells, kGeodomeDoorways, Count(kGeodomeDoorways),
     kGeodomeDoors, Count(kGeodomeDoors), kGeodomeStations, Count(kGeodomeStations), kGeodomeStart},
};

} // namespace demo_layout
