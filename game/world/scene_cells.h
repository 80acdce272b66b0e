// The scene around the player, cell by cell: the cells seen from the player's cell are
// streamed in (room model, scenery, emitters) and the others out; every frame the visible
// cells fill the render list; the arrival emitters and the scenery animations.
#pragma once

#include <cstdint>

#include "core/resource_id.h"

struct Character;
struct Door;

// The world's sample bank and its samples used here.
constexpr ResourceId kWorldSampleBank = 0x470001;
constexpr std::int32_t kSampleDoor = 3;
constexpr std::int32_t kSampleArrival = 9;
constexpr std::int32_t kSampleShaftDoor = 6;
constexpr std::int32_t kSampleDoorBuzz = 10;
constexpr std::int32_t kSceneSampleVolume = 1500;

// At most this many cells are streamed in, and seen, at once.
constexpr std::int32_t kMaxStreamedCells = 128;
// The arrival emitters held at once.
constexpr std::int32_t kMaxArrivalEmitters = 4;
// The scene emitter definition that an arrival shows, and its height.
constexpr std::int32_t kArrivalEmitterDefinition = 11;
constexpr std::int32_t kArrivalHeight = 400;

// The visible cells of this frame, in the order of the player's cell's list.
extern std::int16_t g_VisibleCells[kMaxStreamedCells];
extern std::int32_t g_VisibleCellCount;
// The doors that have a model slot.
extern std::int16_t g_VisibleDoors[];
extern std::int32_t g_VisibleDoorCount;
// The scenery models in use: node and use count, per scenery model number.
struct SceneryModelUse {
    std::int16_t node = -1;
    std::int16_t uses = 0;
};
extern SceneryModelUse g_SceneryModels[];

// Every frame from the world tick, and from loading and unloading: streams the cells when the
// player's cell changed.
void StreamCells();
// Every frame: fills the render list from the visible cells and retires doors no longer seen.
void DropHiddenCells();
// The cell's visible-cell list of the loaded deck: count and entries; empty for a negative
// cell or one the deck does not have.
struct CellContents {
    std::uint32_t count = 0;
    const std::uint8_t* entries = nullptr; // little-endian 16-bit entries
};
CellContents GetCellContents(std::int32_t cell);
// The next StreamCells streams again, and the streaming words are cleared.
void ForgetStreamedCell();
// The cell the scene was last streamed for (forgotten: no cell).
std::int32_t LastStreamedCell();
// Empties the visible doors (a new deck).
void ResetVisibleDoors();
// A run-time draw group of the cell (entries 5..15); a cell with 16 ignores further ones.
void AddCellGroup(std::int32_t group, std::int32_t cell);
void RemoveCellGroup(std::int32_t group, std::int32_t cell);
// An arrival emitter at the character's position, when it stands in a visible cell of the
// current deck; its emitter, or -1.
std::int32_t AddArrivalEmitter(const Character& character);
// Plays the arrival sound once from the last arrival emitter added.
void PlayArrivalSound();
// The arrival emitters held: emitter and cell.
struct ArrivalEmitter {
    std::int8_t emitter = -1;
    std::uint8_t cell = 0;
};
std::int32_t ArrivalEmitterCount();
const ArrivalEmitter* ArrivalEmitters();
// The scene's 13 emitter definitions, prepared at a new game.
void ResetSceneEmitters();
// The hover of a slot's frame about its height and base angle; deck 6's rising and falling
// hover, and the screen-effect counter that drives it.
void HoverSlot(std::int32_t slot, std::int32_t height, std::int32_t baseAngle);
void HoverCallback(std::int32_t slot);
extern std::int32_t g_HoverPhase;
extern std::int32_t g_Deck6HoverHeight;
extern std::int32_t g_HoverEffectCounter;
// The update callback of scenery animation number 1..6 (null otherwise).
using SceneryCallback = void (*)(std::int32_t slot);
SceneryCallback SceneryAnimation(std::int32_t number);

// Doors: the timer step of one door, placing its model by its open amount, locking the doors
// that lead into a cell of the current deck, and whether a closed door joins two cells.
void PositionDoorModel(Door& door);
void SetCellDoorsLocked(std::int32_t deck, std::int32_t cell, std::int32_t locked);
void LockCellDoors(std::int32_t deck, std::int32_t cell);
void UnlockCellDoors(std::int32_t deck, std::int32_t cell);
std::int32_t IsDoorClosedBetween(std::int32_t a, std::int32_t b);
// The Access/Open key: the first visible door near the point ahead of the player opens (or
// stays open); a locked door and a shaft door only sound. 1 when a door was handled.
std::int32_t ToggleDoorAhead();
void DoorTimerStep(std::int32_t door);
