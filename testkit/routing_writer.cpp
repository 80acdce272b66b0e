// The writer of ROUTING.DAT: the header, the point and corner tables, and each graph.
#include "testkit/routing_writer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kalv::testkit {

namespace {

// The size covers an unwritten word, the two table offsets at 4 and 8, and thirteen graph offsets
// from byte 12: 12 + 4 x 13 = 64.
constexpr std::size_t kRoutingHeaderSize = 64;
// The last header fields are the four station places from byte 68, so 68 + 4 x 4 = 84.
constexpr std::size_t kGraphHeaderSize = 84;
constexpr std::int32_t kScratchLinkLength = 100;
// Counts the two scratch nodes too, because each node record stores its index in one byte. A
// description can therefore have at most 254 nodes of its own.
constexpr std::int32_t kMaxNodes = 256;

// The file under construction, with the reason of the first fault.
class RoutingBytes {
public:
    explicit RoutingBytes(std::string* error) : m_error(error) {}

    Bytes out;

    void Add8(std::uint8_t v) { out.push_back(v); }
    // Keeps the low 16 bits, so a negative link reference comes out in two's complement: -4 gives
    // FC FF.
    void Add16(std::int32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> 8));
    }
    void Add32(std::int32_t v) {
        Add16(v & 0xFFFF);
        Add16(static_cast<std::int32_t>(static_cast<std::uint32_t>(v) >> 16));
    }
    // Pads relative to the file start. That also aligns offsets within a graph, since each graph
    // begins on a multiple of 4.
    void Align4() {
        while (out.size() % 4)
            out.push_back(0);
    }
    std::uint32_t Here() const { return static_cast<std::uint32_t>(out.size()); }

    // False, with the reason kept, when the value does not fit 0..limit.
    bool Fits(std::int64_t value, std::int64_t limit, const std::string& what) {
        if (value >= 0 && value <= limit) return true;
        return Fail(what + " " + std::to_string(value) + " does not fit its field");
    }
    // Keeps only the first reason, as later calls find the string filled. It returns false so that
    // callers can fail and return in one statement; a null error pointer just drops the reason.
    bool Fail(const std::string& why) {
        if (m_error && m_error->empty()) *m_error = why;
        return false;
    }

private:
    std::string* m_error;
};

// Rounds each segment by itself, so a link's length is a sum of rounded values. From (0, 0) to
// (1000, 800) the distance 1280.6 gives 1281.
std::int32_t SegmentLength(const RoutingPoint& a, const RoutingPoint& b) {
    return static_cast<std::int32_t>(std::lround(std::hypot(double(b.x - a.x), double(b.y - a.y))));
}

// Runs before any byte of the graph is written, so WriteGraph can index nodes and points by the
// link's and place's numbers without testing them again.
bool CheckGraph(const RoutingGraphDescription& g, std::size_t points, RoutingBytes& b) {
    if (!b.Fits(g.nodeCount + 2, kMaxNodes, "node count")) return false;
    for (const RoutingLink& link : g.links) {
        if (link.from < 0 || link.from >= g.nodeCount || link.to < 0 || link.to >= g.nodeCount)
            return b.Fail("a link names a node the graph does not have");
        if (link.points.size() < 2 || link.cells.size() != link.points.size() - 1)
            return b.Fail("a link needs two points or more and a cell per segment");
        for (std::int32_t p : link.points)
            if (p < 0 || static_cast<std::size_t>(p) >= points)
                return b.Fail("a link names a point the file does not have");
        if (!b.Fits(static_cast<std::int64_t>(link.cells.size()), 255, "segment count"))
            return false;
    }
    for (const RoutingPlace& place : g.places)
        if (place.node < 0 || place.node >= g.nodeCount)
            return b.Fail("a place stands on a node the graph does not have");
    return true;
}

// Writes one graph at the end of the file; none when something does not fit.
std::optional<RoutingGraphLayout> WriteGraph(const RoutingGraphDescription& g,
                                             const std::vector<RoutingPoint>& points,
                                             RoutingBytes& b) {
    if (!CheckGraph(g, points.size(), b)) return std::nullopt;
    RoutingGraphLayout layout;
    layout.at = b.Here();
    const std::uint32_t at = layout.at;
    // Reserves the header as zeros; its words are filled in as each area's position becomes known.
    // Words that nothing fills stay 0.
    b.out.resize(b.out.size() + kGraphHeaderSize, 0);
    const auto relative = [&] { return static_cast<std::int32_t>(b.Here() - at); };
    // Patches by offset rather than through a pointer, because the buffer may reallocate as it
    // grows.
    const auto word = [&](std::uint32_t offset, std::int32_t value) {
        PutLE32(b.out, at + offset, static_cast<std::uint32_t>(value));
    };

    // Link references and segment offsets follow from the sizes alone.
    std::int32_t reference = 4;
    // Node records hold link references but precede the link area, so the references are computed
    // ahead. A link takes 8 bytes plus 2 per segment, and a segment takes 4 bytes. With one link
    // of two segments, the link is at 4, its segments at 0 and 4, and the scratch links at 16 and
    // 24. The loops that write the areas below must keep to these sizes.
    std::int32_t segment = 0;
    for (const RoutingLink& link : g.links) {
        // The limit is 0x7FFF because the reference is also stored negated in 16 bits.
        if (!b.Fits(reference, 0x7FFF, "link reference")) return std::nullopt;
        layout.links.push_back(static_cast<std::int16_t>(reference));
        reference += 8 + 2 * static_cast<std::int32_t>(link.cells.size());
        auto& offsets = layout.segments.emplace_back();
        for (std::size_t s = 0; s < link.cells.size(); ++s, segment += 4) {
            if (!b.Fits(segment, 0x7FFF, "segment offset")) return std::nullopt;
            offsets.push_back(static_cast<std::int16_t>(segment));
        }
    }
    const std::int32_t segments = segment / 4;
    for (std::int32_t s = 0; s < 2; ++s, reference += 8) {
        if (!b.Fits(reference, 0x7FFF, "link reference")) return std::nullopt;
        layout.scratchLinks[static_cast<std::size_t>(s)] = static_cast<std::int16_t>(reference);
    }

    // Nodes: each lists the links that start or end at it; the scratch nodes have room for two.
    std::vector<std::vector<std::int16_t>> nodeLinks(static_cast<std::size_t>(g.nodeCount) + 2);
    // The sign tells the direction: positive at the node where the link starts, negative where it
    // ends. A link from a node to itself is listed there twice, once with each sign.
    for (std::size_t k = 0; k < g.links.size(); ++k) {
        nodeLinks[static_cast<std::size_t>(g.links[k].from)].push_back(layout.links[k]);
        nodeLinks[static_cast<std::size_t>(g.links[k].to)].push_back(
            static_cast<std::int16_t>(-layout.links[k]));
    }
    const std::uint32_t nodeArea = b.Here();
    word(16, relative());
    // A record is 4 bytes plus 2 per listed link. Two nodes joined by one link take 6 bytes each,
    // so the nodes lie at 0 and 6 and the scratch nodes at 12 and 20. The offsets collected here
    // are what links, places and the node table store later, so this area has to be written first.
    for (std::size_t n = 0; n < nodeLinks.size(); ++n) {
        const bool scratch = n >= static_cast<std::size_t>(g.nodeCount);
        if (!b.Fits(b.Here() - nodeArea, 0x7FFF, "node offset") ||
            !b.Fits(static_cast<std::int64_t>(nodeLinks[n].size()), 255, "node link count"))
            return std::nullopt;
        layout.nodes.push_back(static_cast<std::int16_t>(b.Here() - nodeArea));
        b.Add16(0);
        b.Add8(static_cast<std::uint8_t>(nodeLinks[n].size()));
        b.Add8(static_cast<std::uint8_t>(n));
        for (std::int16_t r : nodeLinks[n])
            b.Add16(r);
        // Room for two references, while the record's link count stays 0.
        if (scratch) b.Add32(0);
    }
    layout.scratchNode = layout.nodes[static_cast<std::size_t>(g.nodeCount)];
    b.Align4();

    word(20, segments);
    word(24, relative());
    // Collected in the order the segments are written, so that entry i of the later cell table
    // belongs to segment i.
    std::vector<std::uint8_t> segmentCells;
    for (const RoutingLink& link : g.links)
        for (std::size_t s = 0; s + 1 < link.points.size(); ++s) {
            b.Add16(link.points[s]);
            b.Add16(link.points[s + 1]);
            segmentCells.push_back(link.cells[s]);
        }

    word(32, relative());
    // Four filler bytes put the first link at 4, matching the reference computed above.
    b.Add32(0);
    for (std::size_t k = 0; k < g.links.size(); ++k) {
        const RoutingLink& link = g.links[k];
        std::int32_t length = link.length;
        // Only a negative length asks for the sum; a given length of 0 is written as it is.
        if (length < 0) {
            length = 0;
            for (std::size_t s = 0; s + 1 < link.points.size(); ++s)
                length += SegmentLength(points[static_cast<std::size_t>(link.points[s])],
                                        points[static_cast<std::size_t>(link.points[s + 1])]);
        }
        if (!b.Fits(length, 0x7FFF, "link length")) return std::nullopt;
        b.Add16(layout.nodes[static_cast<std::size_t>(link.from)]);
        b.Add16(layout.nodes[static_cast<std::size_t>(link.to)]);
        b.Add16(length);
        b.Add8(static_cast<std::uint8_t>(link.cells.size()));
        b.Add8(link.closed);
        for (std::int16_t s : layout.segments[k])
            b.Add16(s);
    }
    // Both scratch links run from the first scratch node to the second. The closing zero word
    // covers the segment count and the closed byte, so each record is 8 bytes, as the references
    // assumed.
    for (std::int32_t s = 0; s < 2; ++s) {
        b.Add16(layout.scratchNode);
        b.Add16(layout.nodes[static_cast<std::size_t>(g.nodeCount) + 1]);
        b.Add16(kScratchLinkLength);
        b.Add16(0);
    }
    b.Align4();

    word(36, static_cast<std::int32_t>(g.places.size()));
    word(40, relative());
    for (const RoutingPlace& place : g.places) {
        b.Add16(layout.nodes[static_cast<std::size_t>(place.node)]);
        b.Add8(place.key);
        b.Add8(place.occupancy);
        b.Add16(0);
        b.Add8(place.heading);
        b.Add8(place.animation);
    }

    word(44, relative());
    b.out.insert(b.out.end(), segmentCells.begin(), segmentCells.end());
    b.Align4();

    // The count includes the two scratch nodes, which end the node table.
    word(12, static_cast<std::int32_t>(layout.nodes.size()));
    word(48, relative());
    for (std::int16_t node : layout.nodes)
        b.Add16(node);
    b.Align4();

    word(52, relative());
    for (std::size_t cell = 0; cell < g.cellLocations.size(); ++cell) {
        std::int16_t link = 0;
        // The search stops at the first link found, with 0 meaning none yet, which works because
        // no reference is 0. A cell that no link crosses keeps 0. The table has one entry per cell
        // location, so a link's cell number beyond that gets no entry.
        for (std::size_t k = 0; k < g.links.size() && link == 0; ++k)
            for (std::uint8_t c : g.links[k].cells)
                if (static_cast<std::size_t>(c) == cell) link = layout.links[k];
        b.Add16(link);
    }
    b.Align4();

    word(56, relative());
    b.out.insert(b.out.end(), g.cellLocations.begin(), g.cellLocations.end());
    b.Align4();

    PutLE16(b.out, at + 60, static_cast<std::uint16_t>(layout.scratchNode));
    PutLE16(b.out, at + 62, static_cast<std::uint16_t>(layout.scratchLinks[0]));
    PutLE16(b.out, at + 64, static_cast<std::uint16_t>(layout.scratchLinks[1]));
    // Place indices go in unchanged; -1 becomes FF FF FF FF.
    for (std::size_t s = 0; s < g.stationPlaces.size(); ++s)
        word(68 + 4 * static_cast<std::uint32_t>(s), g.stationPlaces[s]);
    return layout;
}

} // namespace

RoutingLink LinkInCell(std::int32_t from, std::int32_t to, std::vector<std::int32_t> points,
                       std::uint8_t cell, std::uint8_t closed, std::int32_t length) {
    RoutingLink link{from, to, std::move(points), {}, closed, length};
    // The points have been moved into the link, so the count must come from there. The test keeps
    // an empty list from wrapping around to a huge size; CheckGraph rejects such a link later.
    link.cells.assign(link.points.size() > 1 ? link.points.size() - 1 : 0, cell);
    return link;
}

// Only adds links: the costs are equal when the caller's points make both routes equally long.
// Adding a-b before a-c also puts b's link first in node a's list.
void AddEqualCostSquare(RoutingGraphDescription& g, const std::array<std::int32_t, 4>& nodes,
                        const std::array<std::int32_t, 4>& points,
                        const std::array<std::uint8_t, 4>& cells) {
    const auto [a, b, c, d] = nodes;
    g.links.push_back(LinkInCell(a, b, {points[0], points[1]}, cells[0]));
    g.links.push_back(LinkInCell(a, c, {points[0], points[2]}, cells[1]));
    g.links.push_back(LinkInCell(b, d, {points[1], points[3]}, cells[2]));
    g.links.push_back(LinkInCell(c, d, {points[2], points[3]}, cells[3]));
}

// Neither nodes nor points are added. With first 2, firstPoint 5 and 3 links, the graph needs
// nodes 2 to 5 and the file points 5 to 8.
void AddChain(RoutingGraphDescription& g, std::int32_t first, std::int32_t firstPoint,
              std::int32_t links, std::uint8_t cell) {
    for (std::int32_t i = 0; i < links; ++i)
        g.links.push_back(
            LinkInCell(first + i, first + i + 1, {firstPoint + i, firstPoint + i + 1}, cell));
}

void SetCellLocations(RoutingGraphDescription& g, std::uint8_t cellA, std::uint8_t locationA,
                      std::uint8_t cellB, std::uint8_t locationB) {
    // The table only grows, and new cells get 255. Cells 3 and 7 on an empty table make it 8 long,
    // which also sets how many cells the file describes.
    if (g.cellLocations.size() <= std::max(cellA, cellB))
        g.cellLocations.resize(std::max(cellA, cellB) + 1u, 255);
    g.cellLocations[cellA] = locationA;
    g.cellLocations[cellB] = locationB;
}

std::optional<WrittenRouting> WriteRouting(const RoutingDescription& routes, std::string* error) {
    RoutingBytes b(error);
    // With at most 0x8000 points the highest index is 0x7FFF, which fits the 16-bit point fields
    // of a segment.
    if (!b.Fits(static_cast<std::int64_t>(routes.points.size()), 0x8000, "point count"))
        return std::nullopt;
    WrittenRouting written;
    b.out.resize(kRoutingHeaderSize, 0);
    PutLE32(b.out, 4, b.Here());
    for (const RoutingPoint& p : routes.points) {
        b.Add16(p.x);
        b.Add16(p.y);
    }
    PutLE32(b.out, 8, b.Here());
    for (const RoutingPoint& p : routes.points)
        b.Add8(p.corner);
    b.Align4();
    for (std::size_t d = 0; d < routes.graphs.size(); ++d) {
        // An absent deck leaves its header word 0. Deck 3, when present, has its offset at byte
        // 24.
        if (!routes.graphs[d]) continue;
        PutLE32(b.out, 12 + 4 * d, b.Here());
        written.graphs[d] = WriteGraph(*routes.graphs[d], routes.points, b);
        // One graph that does not fit discards the whole file, including graphs already written.
        if (!written.graphs[d]) return std::nullopt;
    }
    written.bytes = std::move(b.out);
    return written;
}

} // namespace kalv::testkit
