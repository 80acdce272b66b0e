// The deck in memory: loading the current deck's data file and models, the per-cell and
// per-door state it resets, unloading, moving the player within a deck or to another one, and
// read access to the loaded deck for the position tests.
#pragma once

#include <cstdint>

#include "world/deck_data.h"
#include "world/deck_tables.h"
#include "world/position.h"

// A door, as the deck file stores it and, after loading, as the live table keeps it.
struct Door {
    // In the file: the cell the door belongs to. Loaded: the state, bit 7 open wanted (opening
    // or open), bits 0..6 the open amount 0..44.
    std::uint8_t state = 0;
    std::uint8_t processed = 0; // 1 once handled this frame
    std::uint8_t keyCell = 0;   // the cell it leads into, its key for locking
    std::uint8_t locked = 0;
    std::uint16_t heading = 0; // bits 0..11 the heading / 8; bit 15 opens the other way
    std::uint8_t model = 0;    // in the deck's model list
    std::uint8_t kind = 0;     // 0 sliding, 1..4 the shaft door of station 0..3, above 4 rising
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t slot = -1;       // draw slot of the door model (-1 none)
    std::int16_t secondSlot = -1; // a second draw slot (-1 none)
    std::int32_t frame = -1;      // the door's frame in the frame pool (-1 none)
};
static_assert(sizeof(Door) == 20);

namespace DoorBits {
constexpr std::uint8_t kOpenWanted = 0x80;
constexpr std::uint8_t kAmount = 0x7F;
constexpr std::uint8_t kFullyOpen = 44;
constexpr std::uint8_t kStep = 4;
constexpr std::uint16_t kHeading = 0x0FFF;
constexpr std::uint16_t kOtherWay = 0x8000;
constexpr std::uint8_t kLastShaftKind = 4;
} // namespace DoorBits

// The door timers hold this many doors; a deck file with more keeps the first ones.
constexpr std::int32_t kMaxDoors = 69;
// A door reopened by a reload, and a door held open, stays open this many frames.
constexpr std::int32_t kDoorOpenFrames = 90;

// One cell of the current deck: its draw groups (0 machines and fixtures, 1 scenery always
// drawn, 2 scenery drawn when seen, 3 unused, 4 portable items, 5..15 added at run time), its
// room model's draw slot, its door, the number of used group entries, and its flags.
struct Cell {
    std::int16_t groups[16] = {};
    std::int16_t modelSlot = -1;
    std::int16_t door = -1;
    std::uint8_t used = 0;
    std::uint8_t flags = 0;
};

namespace CellFlag {
constexpr std::uint8_t kVisible = 0x01;
constexpr std::uint8_t kStreamed = 0x02;
constexpr std::uint8_t kGroup2 = 0x04;
constexpr std::uint8_t kGroup1 = 0x08;
constexpr std::uint8_t kGroup4 = 0x20;
constexpr std::uint8_t kGroup0 = 0x40;
constexpr std::uint8_t kSeen = 0x80;
} // namespace CellFlag

constexpr std::int32_t kFixedCellGroups = 5;
constexpr std::int32_t kCellGroupCount = 16;
constexpr std::int32_t kMaxDeckModels = 8;
constexpr std::int32_t kItemModelRecords = 24;

// The deck's run-time tables.
extern Cell g_Cells[kMaxDeckCells];
extern Door g_Doors[kMaxDoors];
extern std::int32_t g_DoorCount;
extern std::int32_t g_DoorTimers[kMaxDoors];
// Door states kept across a reload (the first `g_DoorCarryCount` doors of the deck), and
// whether the next load applies them; a door beyond the kept ones is closed.
extern std::uint8_t g_DoorCarry[kMaxDoors];
extern std::int32_t g_DoorCarryCount;
extern std::int32_t g_DoorRestore;
extern std::int32_t g_DeckLoaded;
extern std::int32_t g_DeckSection;
extern std::int32_t g_DeckTextureBank;
extern std::int16_t g_DeckModelNodes[kMaxDeckModels];
struct ItemModelRecord {
    std::int16_t first = 0;
    std::int16_t second = 0;
};
extern ItemModelRecord g_ItemModelRecords[kItemModelRecords];
// The scene's 2048-byte scratch section: the first sector of the deck's pack, the cells' room
// model table.
extern std::int32_t g_SceneScratchSection;
constexpr std::int32_t kSceneScratchSectors = 1;

// Loads the current deck; 1 when the screen effects' loading flag defers the last steps to
// FinishDeckLoad, else 0. A deck file that cannot come leaves the deck unloaded.
std::int32_t LoadDeck();
// The last steps of a load: the doors' states, the loaded flag and the ambience.
void FinishDeckLoad();
// Frees the current deck; answers DeAllocate's result, or the deck number when it is negative.
std::int32_t UnloadDeck();
// Moves the player to the position: on the same deck the scene is refreshed, to another deck
// the deck is changed. A deck above 16 or a cell the deck does not have changes nothing.
void MovePlayer(const Position& position);
// Keeps every door's state for the next load.
void KeepDoorStates();
void ResetDeckView();
// One settled frame of the new surroundings.
void RefreshScene();

// The loaded deck's file, resolved from its section now (it may have moved).
DeckReader LoadedDeck();

// Read access to the loaded deck for the position tests. Each answers for the deck that is in
// memory only: `IsLoadedDeck` tells whether `deck` is it; the counts are 0 and the neighbour
// -1 for a cell the deck does not have or when no deck is loaded.
//   - the cell's room edges: `CellEdgeCount`, and edge i's neighbour cell (negative: a wall);
//   - the cell's content list: `CellContentCount`, and entry i (top 4 bits a kind, low 12 a
//     number; an entry below 0x3000 names a cell seen from this one).
bool IsLoadedDeck(std::int32_t deck);
std::int32_t LoadedDeckCellCount();
std::int32_t CellEdgeCount(std::int32_t cell);
std::int32_t CellEdgeNeighbour(std::int32_t cell, std::int32_t edge);
std::int32_t CellContentCount(std::int32_t cell);
std::uint16_t CellContentEntry(std::int32_t cell, std::int32_t entry);
