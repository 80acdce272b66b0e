// The deck files written from a description, minding each table's offset units.
#include "testkit/deck_file_writer.h"

#include <algorithm>
#include <cmath>

namespace kalv::testkit {

namespace {

// Appends little-endian values through the CTR writer's own byte helpers.
void AppendU16(Bytes& out, std::uint32_t v) {
    // Only the low 16 bits are kept, so negative fields arrive here as their two's complement.
    out.resize(out.size() + 2);
    PutLE16(out, out.size() - 2, static_cast<std::uint16_t>(v));
}

void AppendU32(Bytes& out, std::uint32_t v) {
    out.resize(out.size() + 4);
    PutLE32(out, out.size() - 4, v);
}

// Table offsets are mostly stored in 4-byte units, so whatever follows must start on such a
// boundary. A size of 5 becomes 8, and 8 stays 8.
void PadTo4(Bytes& out) {
    out.resize((out.size() + 3) / 4 * 4, 0);
}

// In 1.14 fixed point 16384 is 1.0: a difference of 3 over a length of 5 gives 9830.
std::int16_t Direction(std::int32_t d, double length) {
    return static_cast<std::int16_t>(std::lround(d * 16384.0 / length));
}

// The result is false in every case, so a caller can set the reason and leave in one statement.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// One word per cell, then the edge lists, with offsets in 4-byte units from the table's start.
// With two cells the first list is at 2; if it has four edges it takes 4 + 4 x 16 = 68 bytes, and
// the second is at (8 + 68) / 4 = 19.
bool WriteEdges(Bytes& out, const DeckDescription& deck) {
    const std::size_t table = out.size();
    out.resize(table + 4 * deck.cells.size(), 0);
    for (std::size_t c = 0; c < deck.cells.size(); ++c) {
        // The offset must be taken before the count is appended, while the end of the buffer is
        // still the list's start.
        PutLE32(out, table + 4 * c, static_cast<std::uint32_t>((out.size() - table) / 4));
        AppendU32(out, static_cast<std::uint32_t>(deck.cells[c].edges.size()));
        for (const DeckEdge& e : deck.cells[c].edges) {
            const std::int32_t dx = e.b.x - e.a.x, dy = e.b.y - e.a.y;
            // The lower bound of 1 gives an edge with equal ends the direction (0, 0) instead of a
            // division by zero.
            const double length = std::max(1.0, std::hypot(dx, dy));
            AppendU16(out, static_cast<std::uint16_t>(Direction(dx, length)));
            AppendU16(out, static_cast<std::uint16_t>(Direction(dy, length)));
            AppendU16(out, static_cast<std::uint16_t>(e.a.x));
            AppendU16(out, static_cast<std::uint16_t>(e.a.y));
            AppendU16(out, static_cast<std::uint16_t>(e.b.x));
            AppendU16(out, static_cast<std::uint16_t>(e.b.y));
            AppendU16(out, static_cast<std::uint16_t>(e.neighbour));
            // Fills the edge record up to 16 bytes, which keeps the next list on a 4-byte
            // boundary.
            AppendU16(out, 0);
        }
    }
    return true;
}

// Unlike the edge table, offsets here are in bytes, and two of them share one word per cell. That
// is why each must fit 16 bits.
bool WriteContents(Bytes& out, const DeckDescription& deck, std::string* error) {
    const std::size_t table = out.size();
    out.resize(table + 4 * deck.cells.size(), 0);
    for (std::size_t c = 0; c < deck.cells.size(); ++c) {
        const DeckCell& cell = deck.cells[c];
        const std::size_t contents = out.size() - table;
        AppendU32(out, static_cast<std::uint32_t>(cell.contents.size()));
        for (const std::uint16_t entry : cell.contents)
            AppendU16(out, entry);
        // An odd number of 16-bit entries would leave the object list off its 4-byte boundary.
        // Objects take 12 bytes each and need no padding.
        PadTo4(out);
        // Offset 0 means no objects; it cannot be a real list, since the table itself lies there.
        std::size_t objects = 0;
        if (!cell.objects.empty()) {
            objects = out.size() - table;
            AppendU32(out, static_cast<std::uint32_t>(cell.objects.size()));
            for (const DeckObject& o : cell.objects) {
                // Emitters are stored as negative numbers, 0 as -1 and 3 as -4, so they never meet
                // a model number. The number starts at bit 10, above the heading's nine bits:
                // model 2 with heading 1024 gives 2048 | 128 = 2176.
                const std::int32_t m = o.emitter >= 0 ? -o.emitter - 1 : o.model;
                AppendU16(out, static_cast<std::uint16_t>((m << 10) | ((o.heading & 4095) / 8)));
                out.push_back(o.animation);
                out.push_back(o.sortBias);
                AppendU16(out, static_cast<std::uint16_t>(o.x));
                AppendU16(out, static_cast<std::uint16_t>(o.height));
                AppendU16(out, static_cast<std::uint16_t>(o.y));
                AppendU16(out, o.always ? 1 : 0);
            }
        }
        // The buffer already holds the partial table at this point; WriteDeckFile drops it and
        // returns no file.
        if (contents > 0xFFFF || objects > 0xFFFF)
            return Fail(error, "cell " + std::to_string(c) +
                                   ": a content or object list lies past 65535 bytes");
        PutLE32(out, table + 4 * c, static_cast<std::uint32_t>(contents | (objects << 16)));
    }
    return true;
}

void WriteModels(Bytes& out, const DeckDescription& deck) {
    const std::size_t table = out.size();
    // The count includes its own word, so k is also the word offset of the door count. With two
    // models, word 0 is 3, words 1 and 2 are the model offsets and word 3 is the door count.
    const std::size_t k = deck.models.size() + 1;
    AppendU32(out, static_cast<std::uint32_t>(k));
    out.resize(table + 4 * k, 0);
    AppendU32(out, static_cast<std::uint32_t>(deck.doors.size()));
    for (const DeckDoor& d : deck.doors) {
        out.push_back(d.cell);
        out.push_back(0);
        out.push_back(d.keyCell);
        out.push_back(d.locked);
        AppendU16(out,
                  static_cast<std::uint32_t>(((d.heading & 4095) / 8) | (d.otherWay ? 0x8000 : 0)));
        out.push_back(d.model);
        out.push_back(d.kind);
        AppendU16(out, static_cast<std::uint16_t>(d.x));
        AppendU16(out, static_cast<std::uint16_t>(d.y));
        AppendU16(out, 0xFFFF);
        AppendU16(out, 0xFFFF);
        AppendU32(out, 0xFFFFFFFF);
    }
    for (std::size_t i = 0; i < deck.models.size(); ++i) {
        // Padding comes before the offset is taken, because the offset counts whole 4-byte units
        // and a model's length may not.
        PadTo4(out);
        PutLE32(out, table + 4 * (i + 1), static_cast<std::uint32_t>((out.size() - table) / 4));
        const Bytes model = ModelBytes(deck.models[i]);
        out.insert(out.end(), model.begin(), model.end());
    }
    PadTo4(out);
}

void WritePoints(Bytes& out, const DeckDescription& deck) {
    const std::size_t block = out.size();
    // Both leading words are byte offsets from the block's start: the first point, and the word
    // after the last one. Three cells give 8 and 20.
    AppendU32(out, 8);
    AppendU32(out, static_cast<std::uint32_t>(8 + 4 * deck.cells.size()));
    for (const DeckCell& cell : deck.cells) {
        AppendU16(out, static_cast<std::uint16_t>(cell.point.x));
        AppendU16(out, static_cast<std::uint16_t>(cell.point.y));
    }
    AppendU32(out, 0);
    (void)block;
}

// Whether p lies on the segment a-b, strictly between its ends.
bool Inside(DeckPoint p, DeckPoint a, DeckPoint b) {
    // A zero cross product means p is on the line through a and b. Coordinate differences reach
    // 65535, so their products need 64 bits.
    const std::int64_t cross =
        std::int64_t{b.x - a.x} * (p.y - a.y) - std::int64_t{b.y - a.y} * (p.x - a.x);
    if (cross != 0) return false;
    // The projection is compared with the squared length, which avoids a root. For a side from (0,
    // 0) to (1000, 0), the point (400, 0) gives 400000 of 1000000. Equal ends give length 0 and no
    // point passes.
    const std::int64_t along =
        std::int64_t{p.x - a.x} * (b.x - a.x) + std::int64_t{p.y - a.y} * (b.y - a.y);
    const std::int64_t length =
        std::int64_t{b.x - a.x} * (b.x - a.x) + std::int64_t{b.y - a.y} * (b.y - a.y);
    return along > 0 && along < length;
}

} // namespace

std::optional<Bytes> WriteDeckFile(const DeckDescription& deck, std::string* error) {
    // Room for the five table offsets, filled in at the end once they are known. They count 4-byte
    // units, so the first table is at 5, and each writer must leave the size a multiple of four.
    Bytes out(20, 0);
    std::uint32_t tables[5] = {};
    tables[0] = static_cast<std::uint32_t>(out.size() / 4);
    WriteEdges(out, deck);
    tables[1] = static_cast<std::uint32_t>(out.size() / 4);
    if (!WriteContents(out, deck, error)) return std::nullopt;
    tables[2] = static_cast<std::uint32_t>(out.size() / 4);
    WriteModels(out, deck);
    tables[3] = static_cast<std::uint32_t>(out.size() / 4);
    for (const auto& range : deck.sceneryModels) {
        AppendU16(out, static_cast<std::uint16_t>(range[0]));
        AppendU16(out, static_cast<std::uint16_t>(range[1]));
    }
    AppendU32(out, 0);
    tables[4] = static_cast<std::uint32_t>(out.size() / 4);
    WritePoints(out, deck);
    for (int k = 0; k < 5; ++k)
        PutLE32(out, 4 * static_cast<std::size_t>(k), tables[k]);
    return out;
}

std::vector<DeckPoint> RectangleRoom(std::int16_t x0, std::int16_t y0, std::int16_t x1,
                                     std::int16_t y1) {
    // Counter-clockwise only if x0 < x1 and y0 < y1; ConvexRooms depends on that direction.
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

std::vector<DeckCell> ConvexRooms(const std::vector<std::vector<DeckPoint>>& rooms) {
    // Every corner of another room that lies on a side splits that side.
    std::vector<std::vector<DeckPoint>> split(rooms.size());
    // Every room must be split before any edge is matched, since matching compares the split sides
    // of both rooms. A side from (1000, 0) to (1000, 1000) beside two rooms that meet at (1000,
    // 400) becomes two sides.
    for (std::size_t r = 0; r < rooms.size(); ++r) {
        const auto& room = rooms[r];
        for (std::size_t i = 0; i < room.size(); ++i) {
            const DeckPoint a = room[i], b = room[(i + 1) % room.size()];
            // Rooms that meet at a corner both offer the same point; keeping it twice would
            // produce an edge of zero length.
            std::vector<DeckPoint> on;
            for (std::size_t o = 0; o < rooms.size(); ++o)
                if (o != r)
                    for (const DeckPoint p : rooms[o])
                        if (Inside(p, a, b) && std::find(on.begin(), on.end(), p) == on.end())
                            on.push_back(p);
            // All these points lie on one segment, so the sum of the coordinate distances from a
            // orders them just as true distance would.
            std::sort(on.begin(), on.end(), [&](DeckPoint p, DeckPoint q) {
                return std::abs(p.x - a.x) + std::abs(p.y - a.y) <
                       std::abs(q.x - a.x) + std::abs(q.y - a.y);
            });
            split[r].push_back(a);
            split[r].insert(split[r].end(), on.begin(), on.end());
        }
    }
    std::vector<DeckCell> cells(rooms.size());
    for (std::size_t r = 0; r < rooms.size(); ++r) {
        DeckCell& cell = cells[r];
        cell.contents.push_back(static_cast<std::uint16_t>(r));
        const auto& poly = split[r];
        std::int64_t sx = 0, sy = 0;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            DeckEdge edge{poly[i], poly[(i + 1) % poly.size()], -1};
            for (std::size_t o = 0; o < rooms.size() && edge.neighbour < 0; ++o) {
                if (o == r) continue;
                const auto& other = split[o];
                // Two counter-clockwise rooms run along a shared side in opposite directions, so
                // the match is the other room's edge with its ends swapped.
                for (std::size_t j = 0; j < other.size(); ++j)
                    if (other[j] == edge.b && other[(j + 1) % other.size()] == edge.a)
                        edge.neighbour = static_cast<std::int16_t>(o);
            }
            // Two rooms can share several pieces of side, but the neighbour is listed once.
            if (edge.neighbour >= 0 && std::find(cell.contents.begin(), cell.contents.end(),
                                                 edge.neighbour) == cell.contents.end())
                cell.contents.push_back(static_cast<std::uint16_t>(edge.neighbour));
            cell.edges.push_back(edge);
        }
        // The mean uses the original corners, so points added by splitting do not pull it to one
        // side. The lower bound of 1 covers a room without corners.
        for (const DeckPoint p : rooms[r]) {
            sx += p.x;
            sy += p.y;
        }
        const auto n = static_cast<std::int64_t>(std::max<std::size_t>(rooms[r].size(), 1));
        cell.point = {static_cast<std::int16_t>(sx / n), static_cast<std::int16_t>(sy / n)};
    }
    return cells;
}

DeckPack WriteDeckPack(const std::vector<ModelDescription>& roomModels,
                       const std::vector<ModelDescription>& sceneryModels) {
    DeckPack out;
    ModelFileWriter pack;
    // Holds the place of the room table, which is copied over it once all models are placed.
    pack.AddRaw(Bytes(kModelSectorSize, 0));
    Bytes table;
    for (const ModelDescription& model : roomModels) {
        // A zero word keeps the table in step with the cell numbers, so later rooms still find
        // their own entry.
        if (model.parts.empty()) {
            AppendU32(table, 0);
            continue;
        }
        const PlacedModel placed = pack.Add(model);
        AppendU16(table, static_cast<std::uint16_t>(placed.firstSector));
        AppendU16(table, static_cast<std::uint16_t>(placed.sectorCount));
    }
    out.pack = pack.Build();
    // The copy is limited to the reserved block, so the table cannot run over the models behind
    // it.
    std::copy_n(table.begin(), std::min<std::size_t>(table.size(), kModelSectorSize),
                out.pack.begin());
    ModelFileWriter machine;
    for (const ModelDescription& model : sceneryModels) {
        const PlacedModel placed = machine.Add(model);
        // Ranges are added in the order of the models, so the index stays the scenery model number
        // that objects refer to.
        out.sceneryRanges.push_back({placed.firstSector, placed.sectorCount});
    }
    out.machine = machine.Build();
    if (out.machine.empty()) out.machine = Bytes(kModelSectorSize, 0);
    out.database = Bytes(16, 0);
    out.directory = Bytes(16, 0);
    return out;
}

} // namespace kalv::testkit
