// Writer of a deck's portal list (the binary resource 0x420001 + deck): a u32 of 4n, n u32
// offsets, then n cell records of 152 bytes {4 unread bytes, u32 portal count, four portals of
// {i32 cell beyond, four corners {i16 x, height, depth, 2 bytes}}}, one per cell; and the portals
// of each cell made from the open edges of a deck's description, so that the list and the rooms
// agree.
//
//     DeckDescription deck;
//     deck.cells = ConvexRooms(rooms);
//     auto portals = PortalsFromOpenEdges(deck, 0, 800);
//     Bytes list = PortalListWriter{*portals}.Build();
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testkit/ctr_writer.h"
#include "testkit/deck_file_writer.h"

namespace kalv::testkit {

struct PortalCornerSpec {
    std::int16_t x = 0, height = 0, depth = 0;
};
struct PortalSpec {
    std::int32_t beyond = -1;
    std::array<PortalCornerSpec, 4> corners{};
};
// The portals of one cell (at most four are written; `count` replaces the stored count when
// set, for lists that say more than they hold).
struct PortalCellSpec {
    std::vector<PortalSpec> portals;
    std::optional<std::uint32_t> count;
};

// The records follow the offset table in cell order: cell c's record starts at
// RecordOffset(n, c).
constexpr std::uint32_t kPortalListRecordBytes = 152;
constexpr std::uint32_t PortalRecordOffset(std::uint32_t cells, std::uint32_t cell) {
    return 4 + 4 * cells + kPortalListRecordBytes * cell;
}

struct PortalListWriter {
    std::vector<PortalCellSpec> cells;
    Bytes Build() const;
};

// Per cell a portal for each open edge (an edge with a cell beyond): its corners at the edge's
// ends on the floor and under the opening's top, in that order (a's floor, b's floor, b's top,
// a's top). Empty, with the reason in `error`, when a cell has more than four openings.
std::optional<std::vector<PortalCellSpec>> PortalsFromOpenEdges(const DeckDescription& deck,
                                                                std::int16_t floor,
                                                                std::int16_t top,
                                                                std::string* error = nullptr);

} // namespace kalv::testkit
