// Writer of the decks' portal lists, and the portals of a deck's cells from their open edges.
#include "testkit/portal_list_writer.h"

#include <algorithm>

namespace kalv::testkit {

namespace {

// Builds the bytes of a portal list and derives its input from a deck's geometry.
// PortalsFromOpenEdges turns open cell edges into upright rectangles, and PortalListWriter::Build
// lays such cells out as an offset table followed by records of one fixed size. Both hold to the
// same limit of four portals per cell, but the first refuses a fifth while the second leaves it
// out.
void AppendU32(Bytes& out, std::uint32_t v) {
    for (int b = 0; b < 4; ++b)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
}

void AppendI16(Bytes& out, std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    out.push_back(static_cast<std::uint8_t>(u));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
}

// Fixes the record size: 8 bytes in front and four portals of 4 + 4 * 8 = 36 bytes make 152, the
// value of kPortalListRecordBytes. The offsets rely on this, so the two must change together.
constexpr std::size_t kPortalsPerRecord = 4;

} // namespace

Bytes PortalListWriter::Build() const {
    const auto n = static_cast<std::uint32_t>(cells.size());
    Bytes out;
    AppendU32(out, 4 * n);
    // The offsets are computed before any record exists. With two cells the table ends at byte 12,
    // so they are 12 and 164.
    for (std::uint32_t c = 0; c < n; ++c)
        AppendU32(out, PortalRecordOffset(n, c));
    for (const PortalCellSpec& cell : cells) {
        const std::size_t written = std::min(cell.portals.size(), kPortalsPerRecord);
        AppendU32(out, 0);
        // A set `count` changes this number alone; the portals written below stay the same.
        AppendU32(out, cell.count.value_or(static_cast<std::uint32_t>(written)));
        for (std::size_t p = 0; p < kPortalsPerRecord; ++p) {
            // Unused slots are filled with zeros to keep the record size. The 0 is given
            // explicitly because a default PortalSpec has -1 as its cell beyond.
            const PortalSpec portal = p < written ? cell.portals[p] : PortalSpec{0, {}};
            AppendU32(out, static_cast<std::uint32_t>(portal.beyond));
            for (const PortalCornerSpec& corner : portal.corners) {
                AppendI16(out, corner.x);
                AppendI16(out, corner.height);
                AppendI16(out, corner.depth);
                AppendI16(out, 0);
            }
        }
    }
    return out;
}

std::optional<std::vector<PortalCellSpec>> PortalsFromOpenEdges(const DeckDescription& deck,
                                                                std::int16_t floor,
                                                                std::int16_t top,
                                                                std::string* error) {
    std::vector<PortalCellSpec> cells(deck.cells.size());
    for (std::size_t c = 0; c < deck.cells.size(); ++c) {
        for (const DeckEdge& e : deck.cells[c].edges) {
            if (e.neighbour < 0) continue;
            // Tested before adding, so four openings pass and the fifth ends the whole call, not
            // just this cell.
            if (cells[c].portals.size() == kPortalsPerRecord) {
                if (error) *error = "cell " + std::to_string(c) + " has more than four openings";
                return std::nullopt;
            }
            // The corners go round the opening, along the floor from a to b and back along the
            // top. The y of a plan point becomes the corner's depth.
            cells[c].portals.push_back({e.neighbour,
                                        {{{e.a.x, floor, e.a.y},
                                          {e.b.x, floor, e.b.y},
                                          {e.b.x, top, e.b.y},
                                          {e.a.x, top, e.a.y}}}});
        }
    }
    return cells;
}

} // namespace kalv::testkit
