// The rooms' edges read from the loaded deck, the orientation and crossing tests, and the
// doors and edges between cells.
#include "world/room_geometry.h"

#include <utility>

#include "world/deck.h"
#include "world/scene_cells.h"

// The sign comes from the cross product of p→a and p→b. Only a zero product, meaning one line,
// goes on to the order tests.
std::int32_t Orientation(GroundPoint p, GroundPoint a, GroundPoint b) {
    // Coordinate differences reach 65535, so the products are taken in 64 bits.
    const std::int64_t dx1 = a.x - p.x, dy1 = a.y - p.y;
    const std::int64_t dx2 = b.x - p.x, dy2 = b.y - p.y;
    const std::int64_t left = dx1 * dy2, right = dy1 * dx2;
    if (left > right) return 1;
    if (left < right) return -1;
    // Opposite signs on either axis mean that a and b lie on different sides of p.
    if (dx1 * dx2 < 0 || dy1 * dy2 < 0) return -1;
    // Squared lengths avoid a root. With p at 0, a at 2 and b at 5 on one axis, 4 < 25 gives 1;
    // swapping a and b gives 0.
    return dx1 * dx1 + dy1 * dy1 < dx2 * dx2 + dy2 * dy2 ? 1 : 0;
}

bool SegmentsIntersect(GroundPoint p1, GroundPoint p2, GroundPoint q1, GroundPoint q2) {
    // The in-line results of Orientation make this work for segments on one line too: 0..2 against
    // 5..7 gives 1 * 1 and no meeting, while an end lying on the other segment gives 0 and passes.
    return Orientation(p1, p2, q1) * Orientation(p1, p2, q2) <= 0 &&
           Orientation(q1, q2, p1) * Orientation(q1, q2, p2) <= 0;
}

bool IsBehindEdge(GroundPoint point, const RoomEdge& edge) {
    // A point on the edge strictly between its ends also gives -1 and counts as behind; a point
    // exactly on either end does not.
    return Orientation(point, {edge.x1, edge.y1}, {edge.x2, edge.y2}) == -1;
}

std::int32_t RoomEdgeCount(std::int32_t cell) {
    return CellEdgeCount(cell);
}

RoomEdge ReadRoomEdge(std::int32_t cell, std::int32_t i) {
    const DeckReader deck = LoadedDeck();
    const DeckList edges = deck.Edges(cell);
    RoomEdge edge;
    // The default edge has neighbour -1, which equals kWallEdge, so a bad index reads as a wall of
    // no length.
    if (i < 0 || static_cast<std::uint32_t>(i) >= edges.count) return edge;
    const std::uint64_t at =
        edges.at + std::uint64_t{kDeckEdgeSize} * static_cast<std::uint32_t>(i);
    std::int16_t f[8];
    for (std::uint32_t k = 0; k < 8; ++k)
        f[k] = static_cast<std::int16_t>(deck.U16(at + 2u * k));
    // The eight words are stored in the order of RoomEdge's fields.
    edge = {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]};
    // An open edge onto a cell that the deck does not have is a wall.
    if (edge.neighbour >= LoadedDeckCellCount()) edge.neighbour = kWallEdge;
    return edge;
}

std::int32_t FindDoorBetween(std::int32_t a, std::int32_t b) {
    for (const auto& [cell, key] : {std::pair{a, b}, std::pair{b, a}}) {
        if (cell < 0 || cell >= kMaxDeckCells) continue;
        const std::int32_t d = g_Cells[cell].door;
        if (d >= 0 && d < g_DoorCount && g_Doors[d].keyCell == key) return d;
    }
    return -1;
}

std::int32_t FindEdgeTo(std::int32_t cell, std::int32_t neighbour) {
    for (std::int32_t e = RoomEdgeCount(cell) - 1; e >= 0; --e)
        if (CellEdgeNeighbour(cell, e) == neighbour) return e;
    return -1;
}

std::int32_t FindEdgeTowardsView(std::int32_t cell) {
    std::int32_t before = 0;
    // A cell that is not in the list leaves `before` at the full count, so every visible cell then
    // qualifies. With the list 4, 7, 2 and cell 2, only edges onto 4 or 7 do.
    while (before < g_VisibleCellCount && g_VisibleCells[before] != cell)
        ++before;
    for (std::int32_t e = RoomEdgeCount(cell) - 1; e >= 0; --e) {
        const std::int32_t n = CellEdgeNeighbour(cell, e);
        for (std::int32_t v = 0; v < before && n >= 0; ++v)
            if (g_VisibleCells[v] == n) return e;
    }
    return -1;
}

std::int32_t DoorCell(std::int32_t door) {
    for (std::int32_t c = 0; c < kMaxDeckCells; ++c)
        if (g_Cells[c].door == door) return c;
    return -1;
}
