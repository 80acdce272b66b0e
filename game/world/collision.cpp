// The collision of a moving point with the room edges, the doors that are not open enough and the
// characters in its way, and its crossing into neighbouring cells.
#include "world/collision.h"

#include <algorithm>
#include <vector>

#include "core/output_stream.h"
#include "crew/character.h"
#include "port/fixed_math.h"
#include "world/deck.h"
#include "world/scene_cells.h"
#include "world/walker.h"
#include "world/walking.h"
#include "world/world_driver.h"

std::int32_t g_CollisionCell = -1;

namespace {

// The cell and the cells beyond its open edges whose doors become obstacles.
constexpr std::int32_t kMaxObstacleCells = 15;
// Room for the candidates of a cell of this many edges is made at the start; a cell with more
// makes more room, since every edge of the cell is a wall or an opening that a move must meet.
constexpr std::int32_t kUsualCellEdges = 64;
constexpr std::int32_t kUsualCandidates =
    kMaxCharacterObstacles + 3 * kMaxDoorObstacles + kUsualCellEdges;
// A character obstacle stands this far before the character's centre and reaches this far to
// each side of the line of approach.
constexpr std::int32_t kCharacterReach = 128;
// The slide keeps the point this far inside the edge (16 units: the direction >> 10).
constexpr std::int32_t kInsideShift = 10;

struct Candidate {
    RoomEdge edge;
    // Where the mover starts for this edge's crossing test: a walking character's obstacle is
    // approached by its step.
    std::int32_t startDx = 0;
    std::int32_t startDy = 0;
    bool candidate = false;
};

struct CollisionState {
    RoomEdge characters[kMaxCharacterObstacles];
    DoorObstacle doors[kMaxDoorObstacles];
    std::int32_t doorCount = 0;
    // The entries and their used marks; the collision cell's edges come last, from entry
    // `firstCellEdge` on, in the cell's order.
    std::vector<Candidate> list;
    std::vector<bool> used;
    std::int32_t count = 0;
    std::int32_t firstCellEdge = 0;
    std::int32_t remaining = 0;
};
CollisionState g_collision;

// The rounded-down length of a ground vector; its square passes 32 bits beyond 65535.
std::int32_t GroundLength(std::int64_t dx, std::int64_t dy) {
    return RootOfSquares(static_cast<std::uint64_t>(dx * dx + dy * dy));
}

std::int16_t Cut(std::int32_t v) {
    return static_cast<std::int16_t>(v);
}

// The obstacle across the line from the mover's old point to the character's centre.
RoomEdge CharacterObstacle(std::int32_t oldX, std::int32_t oldY, const Position& at,
                           std::int32_t index) {
    const std::int32_t length = GroundLength(at.x - oldX, at.y - oldY);
    const auto ux =
        static_cast<std::int32_t>(static_cast<std::int64_t>(at.x - oldX) * kUnitDirection / length);
    const auto uy =
        static_cast<std::int32_t>(static_cast<std::int64_t>(at.y - oldY) * kUnitDirection / length);
    const std::int32_t px = at.x - ((ux * kCharacterReach) >> 14);
    const std::int32_t py = at.y - ((uy * kCharacterReach) >> 14);
    const std::int32_t sx = (-uy * kCharacterReach) >> 14, sy = (ux * kCharacterReach) >> 14;
    return {Cut(-uy),     Cut(ux),      Cut(px - sx),   Cut(py - sy),
            Cut(px + sx), Cut(py + sy), kCharacterEdge, Cut(index)};
}

// Adds an entry to the candidate list: a candidate when the target lies behind its edge.
void AddEntry(const RoomEdge& edge, GroundPoint target, std::int32_t startDx = 0,
              std::int32_t startDy = 0) {
    CollisionState& s = g_collision;
    if (static_cast<std::size_t>(s.count) >= s.list.size()) {
        s.list.resize(s.list.size() + kUsualCandidates);
        s.used.resize(s.list.size(), false);
    }
    Candidate& c = s.list[static_cast<std::size_t>(s.count++)];
    c.edge = edge;
    c.startDx = startDx;
    c.startDy = startDy;
    c.candidate = IsBehindEdge(target, edge);
    if (c.candidate) ++s.remaining;
}

// Collects the entries for the target: the characters shown (not the one at the mover's old
// point), the edges of the door obstacles whose door is not open enough, and the cell's edges.
void CollectCandidates(GroundPoint old, GroundPoint target) {
    CollisionState& s = g_collision;
    s.count = 0;
    s.remaining = 0;
    std::int32_t characters = 0;
    for (std::int32_t i = 0; i < kCharacterCount && characters < kMaxCharacterObstacles; ++i) {
        const Character& ch = g_CrewState.characters[i];
        if (!FigureShown(ch) || (ch.position.x == old.x && ch.position.y == old.y)) continue;
        RoomEdge& edge = s.characters[characters++];
        edge = CharacterObstacle(old.x, old.y, ch.position, i);
        const Walker& w = ch.walker;
        const bool walks =
            (w.flags & (WalkerFlag::kWalking | WalkerFlag::kHalted)) == WalkerFlag::kWalking;
        AddEntry(edge, target, walks ? w.stepVector[0] / 64 : 0, walks ? w.stepVector[1] / 64 : 0);
    }
    for (std::int32_t d = 0; d < s.doorCount; ++d) {
        const DoorObstacle& door = s.doors[d];
        if (door.door < 0 || door.door >= g_DoorCount) continue;
        if ((g_Doors[door.door].state & DoorBits::kAmount) > kDoorBlocksUpTo) continue;
        for (const RoomEdge& edge : door.edges)
            AddEntry(edge, target);
    }
    s.firstCellEdge = s.count;
    const std::int32_t edges = RoomEdgeCount(g_CollisionCell);
    for (std::int32_t e = 0; e < edges; ++e)
        AddEntry(ReadRoomEdge(g_CollisionCell, e), target);
}

void ClearUsedMarks() {
    std::fill(g_collision.used.begin(), g_collision.used.end(), false);
}

bool SharesCorner(const RoomEdge& a, const RoomEdge& b) {
    return a.x2 == b.x1 && a.y2 == b.y1;
}

// The point where the move ends when it meets an edge it slid along already: the corner shared
// with the edge slid along before, moved inwards; else the old point.
GroundPoint CornerOrOld(const RoomEdge& edge, const RoomEdge* slid, GroundPoint old) {
    if (slid == nullptr) return old;
    const RoomEdge* a = nullptr;
    const RoomEdge* b = nullptr;
    if (SharesCorner(edge, *slid)) {
        a = &edge;
        b = slid;
    } else if (SharesCorner(*slid, edge)) {
        a = slid;
        b = &edge;
    } else {
        return old;
    }
    const std::int32_t x = a->x2, y = a->y2;
    return {x + (b->dx >> kInsideShift) - (a->dx >> kInsideShift) + (a->dy >> kInsideShift) +
                (b->dy >> kInsideShift),
            y + (b->dy >> kInsideShift) - (a->dy >> kInsideShift) - (b->dx >> kInsideShift) -
                (a->dx >> kInsideShift)};
}

// The point projected onto the edge's line and moved 16 units to its inner side.
GroundPoint SlideAlong(const RoomEdge& edge, GroundPoint point) {
    const std::int64_t d = (static_cast<std::int64_t>(point.y - edge.y1) * edge.dy +
                            static_cast<std::int64_t>(point.x - edge.x1) * edge.dx) >>
                           14;
    return {static_cast<std::int32_t>(edge.x1 + ((d * edge.dx) >> 14) - (edge.dy >> kInsideShift)),
            static_cast<std::int32_t>(edge.y1 + ((d * edge.dy) >> 14) + (edge.dx >> kInsideShift))};
}

} // namespace

void ResetCollision() {
    for (RoomEdge& edge : g_collision.characters)
        edge.neighbour = kCharacterEdge;
    g_collision.doorCount = 0;
    if (g_collision.list.size() < static_cast<std::size_t>(kUsualCandidates)) {
        g_collision.list.resize(kUsualCandidates);
        g_collision.used.resize(kUsualCandidates, false);
    }
    g_CollisionCell = -1;
}

bool MakeDoorObstacle(const RoomEdge& door, DoorObstacle& out) {
    const std::int32_t f = door.x2 - door.x1, g = door.y2 - door.y1;
    if (f == 0 && g == 0) return false;
    const std::int32_t t = (door.dy >> 7) + (door.dy >> 8);
    const std::int32_t u = (door.dx >> 7) + (door.dx >> 8);
    RoomEdge middle = door;
    middle.x1 = Cut(door.x1 - t);
    middle.y1 = Cut(door.y1 + u);
    middle.x2 = Cut(door.x2 - t);
    middle.y2 = Cut(door.y2 + u);
    middle.neighbour = kWallEdge;
    RoomEdge first = middle, last = middle;
    first.x1 = Cut(middle.x1 - f + (g >> 2));
    first.y1 = Cut(middle.y1 - g - (f >> 2));
    first.x2 = middle.x1;
    first.y2 = middle.y1;
    last.x1 = middle.x2;
    last.y1 = middle.y2;
    last.x2 = Cut(middle.x2 + f + (g >> 2));
    last.y2 = Cut(middle.y2 + g - (f >> 2));
    const std::int32_t length = GroundLength(first.x2 - first.x1, first.y2 - first.y1);
    for (RoomEdge* wing : {&first, &last}) {
        wing->dx = Cut((wing->x2 - wing->x1) * kUnitDirection / length);
        wing->dy = Cut((wing->y2 - wing->y1) * kUnitDirection / length);
    }
    out.edges[0] = first;
    out.edges[1] = middle;
    out.edges[2] = last;
    return true;
}

void SelectCollisionCell(std::int32_t cell) {
    g_CollisionCell = cell;
    CollisionState& s = g_collision;
    s.doorCount = 0;
    std::int32_t listed[kMaxObstacleCells];
    std::int32_t listedCount = 0;
    if (cell >= 0) listed[listedCount++] = cell;
    for (std::int32_t e = 0; e < RoomEdgeCount(cell) && listedCount < kMaxObstacleCells; ++e) {
        const std::int32_t n = CellEdgeNeighbour(cell, e);
        if (n >= 0) listed[listedCount++] = n;
    }
    for (std::int32_t v = 0; v < g_VisibleDoorCount; ++v) {
        const std::int32_t d = g_VisibleDoors[v];
        if (d < 0 || d >= g_DoorCount) continue;
        const std::int32_t owner = DoorCell(d);
        const std::int32_t key = g_Doors[d].keyCell;
        const std::int32_t edgeIndex = FindEdgeTo(owner, key);
        if (owner < 0 || edgeIndex < 0) continue;
        const RoomEdge edge = ReadRoomEdge(owner, edgeIndex);
        for (std::int32_t l = 0; l < listedCount && s.doorCount < kMaxDoorObstacles; ++l) {
            bool reversed = false;
            if (owner == listed[l]) {
                reversed = key == cell;
            } else if (key == listed[l]) {
                reversed = true;
            } else {
                continue;
            }
            RoomEdge used = edge;
            if (reversed) {
                used = {Cut(-edge.dx), Cut(-edge.dy), edge.x2,        edge.y2,
                        edge.x1,       edge.y1,       edge.neighbour, edge.character};
            }
            DoorObstacle& obstacle = s.doors[s.doorCount];
            if (!MakeDoorObstacle(used, obstacle)) continue;
            obstacle.door = d;
            obstacle.neighbour = edge.neighbour;
            ++s.doorCount;
        }
    }
}

std::int32_t MovePoint(std::int32_t cell, std::int32_t oldX, std::int32_t oldY, std::int32_t& newX,
                       std::int32_t& newY) {
    CollisionState& s = g_collision;
    const GroundPoint old{oldX, oldY};
    GroundPoint target{newX, newY};
    std::int32_t lastPortal = -1;
    SelectCollisionCell(cell);
    CollectCandidates(old, target);
    ClearUsedMarks();
    RoomEdge slid;
    bool hasSlid = false;
    std::int32_t steps = 0;
    std::int32_t i = 0;
    while (s.remaining > 0 && s.count > 0) {
        if (i >= s.count) i = 0;
        const auto at = static_cast<std::size_t>(i);
        const Candidate entry = s.list[at];
        if (!entry.candidate) {
            ++i;
            continue;
        }
        const GroundPoint start{old.x + entry.startDx, old.y + entry.startDy};
        const bool crosses = SegmentsIntersect(start, target, {entry.edge.x1, entry.edge.y1},
                                               {entry.edge.x2, entry.edge.y2});
        if (!crosses && !s.used[at]) {
            --s.remaining;
            ++i;
            continue;
        }
        if (++steps > kMaxMoveSteps) {
            if (cerr)
                *cerr << "Collision: deck " << g_CurrentDeck << " cell " << g_CollisionCell
                      << ": the move does not settle; the point stays\n";
            target = old;
            SelectCollisionCell(cell);
            break;
        }
        const std::int32_t beyond = entry.edge.neighbour;
        if (beyond < 0 || beyond == lastPortal) {
            if (s.used[at]) {
                target = CornerOrOld(entry.edge, hasSlid ? &slid : nullptr, old);
                break;
            }
            s.used[at] = true;
            target = SlideAlong(entry.edge, target);
            slid = entry.edge;
            hasSlid = true;
            CollectCandidates(old, target);
            ++i;
            continue;
        }
        // An open edge: the move goes on in the neighbour, where the edge back is not crossed.
        lastPortal = g_CollisionCell;
        SelectCollisionCell(beyond);
        const std::int32_t back = FindEdgeTo(beyond, lastPortal);
        if (back < 0) break;
        CollectCandidates(old, target);
        ClearUsedMarks();
        const std::int32_t backEntry = s.firstCellEdge + back;
        const RoomEdge backEdge = ReadRoomEdge(beyond, back);
        if (backEntry >= 0 && backEntry < s.count)
            s.used[static_cast<std::size_t>(backEntry)] = true;
        if (IsBehindEdge(target, backEdge)) {
            target.x += -(backEdge.dy >> 12);
            target.y += backEdge.dx >> 12;
            CollectCandidates(old, target);
        }
        i = 0;
    }
    newX = target.x;
    newY = target.y;
    return g_CollisionCell;
}

std::int32_t MovePlayerCollide(std::int32_t oldX, std::int32_t oldY, std::int32_t& newX,
                               std::int32_t& newY) {
    return MovePoint(g_CurrentCell, oldX, oldY, newX, newY);
}

std::int32_t DoorObstacleCount() {
    return g_collision.doorCount;
}

const DoorObstacle& DoorObstacleAt(std::int32_t i) {
    return g_collision.doors[i];
}
