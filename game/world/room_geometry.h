// The rooms' edges as the collision reads them, the orientation and crossing tests of the
// ground plane, and the small questions asked of a deck's rooms: which door joins two cells and
// which edge of a cell leads to a neighbour.
#pragma once

#include <cstdint>

// One edge of a cell: its 1.14 direction, its two end points, and what lies beyond it (a cell
// for an open edge, a wall, or a character standing in the way, with that character's index).
// The cell's inside lies on the left of the edge, on the side of (-dy, dx).
struct RoomEdge {
    std::int16_t dx = 0;
    std::int16_t dy = 0;
    std::int16_t x1 = 0;
    std::int16_t y1 = 0;
    std::int16_t x2 = 0;
    std::int16_t y2 = 0;
    std::int16_t neighbour = -1;
    std::int16_t character = 0;
};
static_assert(sizeof(RoomEdge) == 16);

constexpr std::int16_t kWallEdge = -1;
constexpr std::int16_t kCharacterEdge = -2;
// A direction's length in 1.14 fixed point.
constexpr std::int32_t kUnitDirection = 16384;

struct GroundPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const GroundPoint&) const = default;
};

// The turn from p to a to b: 1 counter-clockwise, -1 clockwise; for points on one line -1 when
// p lies between a and b, 1 when a lies between p and b, else 0 (b between p and a, or b on p).
std::int32_t Orientation(GroundPoint p, GroundPoint a, GroundPoint b);
// Whether the segments (p1, p2) and (q1, q2) meet, touching ends included.
bool SegmentsIntersect(GroundPoint p1, GroundPoint p2, GroundPoint q1, GroundPoint q2);
// Whether the point lies behind the edge (outside its cell).
bool IsBehindEdge(GroundPoint point, const RoomEdge& edge);

// The loaded deck's edges of the cell: how many, and edge i (a wall for an index outside).
std::int32_t RoomEdgeCount(std::int32_t cell);
RoomEdge ReadRoomEdge(std::int32_t cell, std::int32_t i);

// The door of a whose key cell is b, else the door of b whose key cell is a, else -1.
std::int32_t FindDoorBetween(std::int32_t a, std::int32_t b);
// The last edge of the cell that opens onto the neighbour, or -1 when it has none.
std::int32_t FindEdgeTo(std::int32_t cell, std::int32_t neighbour);
// The last edge of the cell that opens onto a cell listed before it in this frame's visible
// cells, or -1 when it has none.
std::int32_t FindEdgeTowardsView(std::int32_t cell);
// The cell whose door the door is, or -1.
std::int32_t DoorCell(std::int32_t door);
