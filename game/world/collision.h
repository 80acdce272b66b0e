// Moving a point through the rooms: it stops 16 units inside walls and slides along them, is
// stopped by closed doors and by characters in its way, and crosses open edges into the
// neighbouring cell, ending in the cell it reached.
#pragma once

#include <cstdint>

#include "world/room_geometry.h"

// The obstacles held at once: characters shown near the mover, and doors of the cells around
// the collision cell. Further ones are left out.
constexpr std::int32_t kMaxCharacterObstacles = 16;
constexpr std::int32_t kMaxDoorObstacles = 10;
// A door no further open than this (of 44) blocks.
constexpr std::int32_t kDoorBlocksUpTo = 22;
// Slides and crossings one move may take before it is given up as bad geometry.
constexpr std::int32_t kMaxMoveSteps = 64;

// A closed door seen as an obstacle: the middle edge 192 units in front of the door and a wing
// at each end, for the door and the cell beyond its edge.
struct DoorObstacle {
    RoomEdge edges[3];
    std::int32_t door = -1;
    std::int32_t neighbour = -1;
};

// The cell whose edges the collision uses (-1 none).
extern std::int32_t g_CollisionCell;

// At a new game: the character obstacles marked as such and no cell selected.
void ResetCollision();
// Makes the cell the collision cell and builds the obstacles of the visible doors around it.
void SelectCollisionCell(std::int32_t cell);
// Moves the point from (oldX, oldY) towards (newX, newY), starting in `cell`: the new point is
// corrected and the cell it ends in is answered.
std::int32_t MovePoint(std::int32_t cell, std::int32_t oldX, std::int32_t oldY, std::int32_t& newX,
                       std::int32_t& newY);
// MovePoint from the collision cell.
std::int32_t MovePlayerCollide(std::int32_t oldX, std::int32_t oldY, std::int32_t& newX,
                               std::int32_t& newY);

// The door obstacles of the collision cell, for tests.
std::int32_t DoorObstacleCount();
const DoorObstacle& DoorObstacleAt(std::int32_t i);
// The obstacle of a door edge, false for an edge of length 0.
bool MakeDoorObstacle(const RoomEdge& doorEdge, DoorObstacle& out);
