// The doors of the loaded deck: their timers, their models placed by how far they are open, and
// their locks.
#include <cstdlib>

#include "core/output_stream.h"
#include "port/coord_frame.h"
#include "port/graphics_glue.h"
#include "world/deck.h"
#include "world/player_actions.h"
#include "world/room_geometry.h"
#include "world/scene_cells.h"
#include "world/world_driver.h"
#include "world/world_state.h"

namespace {

// The camera holds a door open within this city-block distance.
constexpr std::int32_t kDoorHoldRange = 768;
constexpr std::int32_t kRiseStep = 24;

} // namespace

void DoorTimerStep(std::int32_t d) {
    if (d < 0 || d >= g_DoorCount) return;
    Door& door = g_Doors[d];
    std::int32_t& timer = g_DoorTimers[d];
    if (!(door.state & DoorBits::kOpenWanted)) {
        if (timer != 0) door.state |= DoorBits::kOpenWanted;
        return;
    }
    const std::int32_t distance = std::abs(g_CameraX - door.x) + std::abs(g_CameraY - door.y);
    if (distance <= kDoorHoldRange) timer = kDoorOpenFrames;
    if (timer == 0) {
        DebugPrintf("Doors: Accessing an inactive door ... correcting\n");
        timer = 1;
    }
    if (g_WorldHold != kWorldRuns) return;
    if (--timer == 0) door.state = static_cast<std::uint8_t>(door.state & ~DoorBits::kOpenWanted);
}

void PositionDoorModel(Door& door) {
    if (door.frame < 0 || door.frame >= kFramePoolSize) return;
    CoordFrame* frame = FrameAt(door.frame);
    std::int32_t a = door.state & DoorBits::kAmount;
    if (door.heading & DoorBits::kOtherWay) a = -a;
    if (door.kind > DoorBits::kLastShaftKind) {
        SetFramePosition(frame, door.x, a * kRiseStep, door.y);
        return;
    }
    const std::int32_t m02 = frame->local.rotation.m[0][2];
    const std::int32_t m22 = frame->local.rotation.m[2][2];
    SetFramePosition(frame, door.x + a * m02 / 256, 0, door.y + a * m22 / 256);
}

void SetCellDoorsLocked(std::int32_t deck, std::int32_t cell, std::int32_t locked) {
    if (deck != g_CurrentDeck) return;
    for (std::int32_t d = 0; d < g_DoorCount; ++d)
        if (g_Doors[d].keyCell == cell) g_Doors[d].locked = static_cast<std::uint8_t>(locked);
}

void LockCellDoors(std::int32_t deck, std::int32_t cell) {
    SetCellDoorsLocked(deck, cell, 1);
}

void UnlockCellDoors(std::int32_t deck, std::int32_t cell) {
    SetCellDoorsLocked(deck, cell, 0);
}

std::int32_t IsDoorClosedBetween(std::int32_t a, std::int32_t b) {
    for (const std::int32_t c : {a, b}) {
        if (c < 0 || c >= kMaxDeckCells) continue;
        const std::int32_t d = g_Cells[c].door;
        if (d < 0 || d >= g_DoorCount) continue;
        const std::int32_t other = c == a ? b : a;
        if (g_Doors[d].keyCell == other && !(g_Doors[d].state & DoorBits::kOpenWanted)) return 1;
    }
    return 0;
}

namespace {

void SoundDoor(const Door& door, std::int32_t sample) {
    if (door.frame < 0 || door.frame >= kFramePoolSize) return;
    PlaySampleAtFrame(kWorldSampleBank, sample, kSceneSampleVolume, FrameAt(door.frame), 0, 0);
}

} // namespace

std::int32_t ToggleDoorAhead() {
    // The nearest door in reach: with two doors in reach the key must not open one across the
    // room instead of the one in front.
    std::int32_t chosen = -1, nearest = 0;
    for (std::int32_t v = 0; v < g_VisibleDoorCount; ++v) {
        const std::int32_t d = g_VisibleDoors[v];
        if (d < 0 || d >= g_DoorCount) continue;
        const std::int32_t distance = DistanceFromPointAhead(g_Doors[d].x, g_Doors[d].y);
        if (distance != 0 && (chosen < 0 || distance < nearest)) {
            chosen = d;
            nearest = distance;
        }
    }
    if (chosen < 0) return 0;
    Door& door = g_Doors[chosen];
    if (door.locked) {
        SoundDoor(door, kSampleDoorBuzz);
    } else if (door.kind >= 1 && door.kind <= DoorBits::kLastShaftKind) {
        SoundDoor(door, kSampleShaftDoor);
    } else {
        g_DoorTimers[chosen] = kDoorOpenFrames;
        if (door.state & DoorBits::kOpenWanted) SoundDoor(door, kSampleDoorBuzz);
        // A doorway drawn from both sides has a door on each: the far side's opens with it, or
        // its closed door would still stand in the player's way.
        const std::int32_t owner = DoorCell(chosen);
        const std::int32_t key = door.keyCell;
        if (key < kMaxDeckCells && owner >= 0) {
            const std::int32_t far = g_Cells[key].door;
            if (far >= 0 && far < g_DoorCount && far != chosen && g_Doors[far].keyCell == owner &&
                !g_Doors[far].locked)
                g_DoorTimers[far] = kDoorOpenFrames;
        }
    }
    return 1;
}
