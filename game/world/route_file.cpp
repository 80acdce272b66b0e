// The bounds-checked reader over ROUTING.DAT, and the report of what in it cannot be used.
#include "world/route_file.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/output_stream.h"
#include "world/deck_tables.h"

// Turns the offsets stored in the route data into positions checked against the file's size before
// a byte is read. RouteFile does the raw little-endian reads and finds a deck's graph; RouteGraph
// adds the graph's start to the offsets in its header and answers where a record lies, or -1. A
// raw read past the end answers 0, which is also a valid value, so callers test the position and
// not what was read. ReportRouteProblems sends each deck's graph through the same lookups, counts
// and tables first, and goes on to the records only when those raised no fault.
std::int16_t RouteFile::I16(std::uint64_t at) const {
    if (!Holds(at, 2)) return 0;
    return static_cast<std::int16_t>(m_data[at] | m_data[at + 1] << 8);
}

// Built from the top byte down, so the lowest address ends up lowest: bytes 34 12 00 00 (hex) give
// 0x1234. I32 is this value reinterpreted, which is how a stored -1 comes back as -1.
std::uint32_t RouteFile::U32(std::uint64_t at) const {
    if (!Holds(at, 4)) return 0;
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | m_data[at + static_cast<std::uint32_t>(i)];
    return value;
}

std::optional<RoutePoint> RouteFile::Point(std::int32_t n) const {
    if (n < 0) return std::nullopt;
    // Worked out in 64 bits so that a large table offset plus 4 * n cannot wrap round to a
    // position inside the file. With the table at 100, point 3 lies at 112, x first and y two
    // bytes on.
    const std::uint64_t at = std::uint64_t{U32(RouteHeader::kPointTable)} + 4 * std::uint64_t(n);
    if (!Holds(at, 4)) return std::nullopt;
    return RoutePoint{I16(at), I16(at + 2)};
}

std::int64_t RouteFile::GraphAt(std::int32_t deck) const {
    if (deck < 0 || deck >= kRouteDecks) return -1;
    const std::uint32_t at = U32(RouteHeader::kFirstGraph + 4 * static_cast<std::uint32_t>(deck));
    // The whole graph header must fit, not just its first byte. RouteGraph::Exists() rests on
    // this: once it is true, the header's words can be read without a further test.
    return at != 0 && Holds(at, GraphWord::kSize) ? static_cast<std::int64_t>(at) : -1;
}

// The RouteFile is kept by value, but that copies only its pointer and size. Graphs of the same
// file therefore see each other's writes, and the data must outlive them all.
RouteGraph::RouteGraph(const RouteFile& file, std::int32_t deck)
    : m_file(file), m_at(file.GraphAt(deck)), m_deck(deck) {}

std::int32_t RouteGraph::NodeCount() const {
    // A negative count becomes 0 here, as in the two counts below. Callers cast these counts to
    // unsigned types, where -1 would turn into a huge limit and let bad indices through.
    return Exists() ? std::max(m_file.I32(m_at + GraphWord::kNodeCount), 0) : 0;
}

std::int32_t RouteGraph::SegmentCount() const {
    return Exists() ? std::max(m_file.I32(m_at + GraphWord::kSegmentCount), 0) : 0;
}

std::int32_t RouteGraph::PlaceCount() const {
    return Exists() ? std::max(m_file.I32(m_at + GraphWord::kPlaceCount), 0) : 0;
}

std::int32_t RouteGraph::CellCount() const {
    // The cell count comes from the built-in deck table and not from the file, so the file's cell
    // tables and cell numbers are measured against it.
    return m_deck >= 0 && m_deck < kDeckCount ? kDeckInfo[m_deck].cells : 0;
}

std::int64_t RouteGraph::Table(std::uint32_t word, std::uint64_t bytes) const {
    if (!Exists()) return -1;
    // The stored offset counts from the graph's start, not the file's. The sum is made in 64 bits
    // and so cannot wrap. Asking for 0 bytes tests only where the table starts, and a start
    // exactly at the end of the file passes.
    const std::uint64_t at = static_cast<std::uint64_t>(m_at) + m_file.U32(m_at + word);
    return m_file.Holds(at, bytes) ? static_cast<std::int64_t>(at) : -1;
}

std::int64_t RouteGraph::PlaceAt(std::int32_t place) const {
    if (place < 0 || place >= PlaceCount()) return -1;
    const std::uint64_t offset = std::uint64_t(place) * kRoutePlaceSize;
    // Asks for the table only up to the end of this record, so a table cut short still gives the
    // places that fit. Place 2 needs 24 bytes and starts 16 bytes in.
    const std::int64_t table = Table(GraphWord::kPlaces, offset + kRoutePlaceSize);
    return table < 0 ? -1 : table + static_cast<std::int64_t>(offset);
}

// Takes a byte offset into the node area, not a node index; NodeOffset turns an index into such an
// offset. A negative offset is refused, so NodeAt(NodeOffset(i)) can be chained without testing
// the inner answer.
std::int64_t RouteGraph::NodeAt(std::int32_t node) const {
    const std::int64_t area = Table(GraphWord::kNodeArea, 0);
    if (node < 0 || area < 0) return -1;
    const std::int64_t at = area + node;
    // Two steps, because the record's length depends on its own link count in byte 2. The fixed
    // head must fit before that byte means anything; then a node with 3 links needs 4 + 6 = 10
    // bytes.
    if (!m_file.Holds(at, kRouteNodeHead)) return -1;
    return m_file.Holds(at, kRouteNodeHead + 2 * std::uint64_t{m_file.U8(at + 2)}) ? at : -1;
}

std::int32_t RouteGraph::NodeOffset(std::int32_t index) const {
    if (index < 0 || index >= NodeCount()) return -1;
    const std::int64_t table = Table(GraphWord::kNodeTable, 2 * (std::uint64_t(index) + 1));
    return table < 0 ? -1 : m_file.I16(table + 2 * index);
}

std::int64_t RouteGraph::LinkAt(std::int32_t reference) const {
    const std::int64_t area = Table(GraphWord::kLinkArea, 0);
    if (reference == 0 || area < 0) return -1;
    // The sign of a reference gives only the walking direction, so 40 and -40 lead to the same
    // record, 40 bytes into the link area. As for a node, the head is checked before its segment
    // count in byte 6 is used for the full length.
    const std::int64_t at = area + std::abs(reference);
    if (!m_file.Holds(at, kRouteLinkHead)) return -1;
    return m_file.Holds(at, kRouteLinkHead + 2 * std::uint64_t{m_file.U8(at + 6)}) ? at : -1;
}

std::int64_t RouteGraph::SegmentAt(std::int32_t segment) const {
    // A segment is named by its byte offset, which must be a multiple of 4 and below the count:
    // with 10 segments, 36 is the last one accepted. The negative test has to come first, because
    // the division below is unsigned.
    if (segment < 0 || segment % kRouteSegmentSize != 0 ||
        segment / kRouteSegmentSize >= static_cast<std::uint32_t>(SegmentCount()))
        return -1;
    const std::int64_t table = Table(GraphWord::kSegmentTable, std::uint64_t(segment) + 4);
    return table < 0 ? -1 : table + segment;
}

std::int32_t RouteGraph::SegmentCell(std::int32_t segment) const {
    if (SegmentAt(segment) < 0) return -1;
    // The cell table has one byte per segment while segments are named by offset, so offset 12 is
    // entry 3.
    const std::int32_t index = segment / static_cast<std::int32_t>(kRouteSegmentSize);
    const std::int64_t table = Table(GraphWord::kSegmentCells, std::uint64_t(index) + 1);
    if (table < 0) return -1;
    const std::int32_t cell = m_file.U8(table + index);
    return cell < CellCount() ? cell : -1;
}

std::optional<RoutePoint> RouteGraph::LinkStart(std::int32_t reference) const {
    const std::int64_t link = LinkAt(reference);
    if (link < 0) return std::nullopt;
    const std::int32_t count = m_file.U8(link + 6);
    if (count == 0) return std::nullopt;
    // Walked backwards, a link begins at its last segment, and at that segment's second point.
    // With 3 segments, a positive reference takes the first point of segment 0, a negative one the
    // second point of segment 2.
    const std::int32_t which = reference > 0 ? 0 : count - 1;
    const std::int64_t segment = SegmentAt(m_file.I16(link + kRouteLinkHead + 2 * which));
    if (segment < 0) return std::nullopt;
    return m_file.Point(m_file.I16(segment + (reference > 0 ? 0 : 2)));
}

std::int32_t RouteGraph::CellLink(std::int32_t cell) const {
    if (cell < 0 || cell >= CellCount()) return 0;
    const std::int64_t table = Table(GraphWord::kCellLinks, 2 * (std::uint64_t(cell) + 1));
    return table < 0 ? 0 : m_file.I16(table + 2 * cell);
}

std::int32_t RouteGraph::CellLocation(std::int32_t cell) const {
    if (cell < 0 || cell >= CellCount()) return -1;
    const std::int64_t table = Table(GraphWord::kCellLocations, std::uint64_t(cell) + 1);
    return table < 0 ? -1 : m_file.U8(table + cell);
}

std::int32_t RouteGraph::StationPlace(std::int32_t station) const {
    if (!Exists() || station < 0 || station >= kRouteStations) return -1;
    const std::int32_t place =
        m_file.I32(m_at + GraphWord::kStationPlaces + 4 * static_cast<std::uint32_t>(station));
    // The stored number is passed on only if its place record can be read, so a station marked -1
    // and one with a bad number both answer -1.
    return PlaceAt(place) >= 0 ? place : -1;
}

namespace {

// The lines of one graph's report: one per kind of fault, naming the first found.
class GraphReport {
public:
    explicit GraphReport(std::int32_t deck) : m_deck(deck) {}

    void Fault(std::uint32_t kind, const std::string& what) {
        // Each kind is one bit, so a repeat is dropped after a single test. The line is counted
        // even when cerr is null, which keeps the total independent of whether anything is
        // printed.
        if (m_kinds & kind) return;
        m_kinds |= kind;
        ++m_lines;
        if (cerr) *cerr << "ROUTING.DAT : deck " << m_deck << ": " << what.c_str() << "\n";
    }
    std::int32_t Lines() const { return m_lines; }

private:
    std::int32_t m_deck;
    std::uint32_t m_kinds = 0;
    std::int32_t m_lines = 0;
};

namespace RouteFault {
// Powers of two, since GraphReport collects them in one mask; a new kind needs a bit of its own or
// it would silence another.
constexpr std::uint32_t kCount = 1, kTable = 2, kNode = 4, kLink = 8, kSegment = 16, kPlace = 32,
                        kCellLink = 64, kStation = 128, kScratch = 256;
} // namespace RouteFault

std::string RouteFaultText(const char* what, std::int64_t n, const char* fault) {
    return std::string(what) + " " + std::to_string(n) + " " + fault;
}

void CheckRouteLink(const RouteGraph& g, std::int32_t reference, GraphReport& report) {
    const RouteFile& f = g.File();
    const std::int64_t link = g.LinkAt(reference);
    // Reference 0 ends up here too, because LinkAt answers -1 for it: a node's link list may not
    // hold 0, though a cell's entry may.
    if (link < 0)
        return report.Fault(RouteFault::kLink,
                            RouteFaultText("link", reference, "lies outside the file"));
    for (std::uint32_t end : {0u, 2u})
        if (g.NodeAt(f.I16(link + end)) < 0)
            report.Fault(RouteFault::kLink,
                         RouteFaultText("link", reference, "ends at a node outside the file"));
    for (std::int32_t i = 0; i < f.U8(link + 6); ++i)
        if (g.SegmentAt(f.I16(link + kRouteLinkHead + 2 * i)) < 0)
            report.Fault(
                RouteFault::kLink,
                RouteFaultText("link", reference, "names a segment outside the segment table"));
}

void CheckRouteGraph(const RouteGraph& g, GraphReport& report) {
    const RouteFile& f = g.File();
    // The graph must exist when this is called; a start of -1 would become a huge unsigned
    // position.
    const auto header = static_cast<std::uint64_t>(g.At());
    // Read raw, because NodeCount() would already have turned a negative count into 0 and hidden
    // it from the report.
    const std::int32_t nodes = f.I32(header + GraphWord::kNodeCount);
    if (nodes < 0 || nodes > kMaxRouteNodes)
        report.Fault(RouteFault::kCount, RouteFaultText("node count", nodes, "is not 0 to 256"));
    const std::uint64_t segments = std::uint64_t(g.SegmentCount());
    const std::uint64_t places = std::uint64_t(g.PlaceCount());
    const std::uint64_t cells = std::uint64_t(g.CellCount());
    const struct {
        std::uint32_t word;
        std::uint64_t bytes;
        const char* name;
    } tables[] = {
        {GraphWord::kNodeArea, 0, "node area"},
        {GraphWord::kLinkArea, 0, "link area"},
        {GraphWord::kNodeTable, 2 * std::uint64_t(g.NodeCount()), "node table"},
        {GraphWord::kSegmentTable, kRouteSegmentSize * segments, "segment table"},
        {GraphWord::kPlaces, kRoutePlaceSize * places, "place table"},
        {GraphWord::kSegmentCells, segments, "segment-cell table"},
        {GraphWord::kCellLinks, 2 * cells, "cell-link table"},
        {GraphWord::kCellLocations, cells, "cell-Location table"},
    };
    for (const auto& t : tables)
        if (g.Table(t.word, t.bytes) < 0)
            report.Fault(RouteFault::kTable,
                         std::string("its ") + t.name + " lies outside the file");
    // What the tables hold is looked at only when they all lie in the file.
    if (report.Lines() > 0) return;

    for (std::int32_t i = 0; i < std::min(g.NodeCount(), kMaxRouteNodes); ++i) {
        // From index to offset to position; a failure in either lookup comes out as -1 and is
        // reported as the same fault.
        const std::int64_t node = g.NodeAt(g.NodeOffset(i));
        if (node < 0) {
            report.Fault(RouteFault::kNode, RouteFaultText("node", i, "lies outside the file"));
            continue;
        }
        for (std::int32_t j = 0; j < g.NodeLinkCount(node); ++j)
            CheckRouteLink(g, g.NodeLink(node, j), report);
    }
    for (std::uint64_t i = 0; i < segments; ++i) {
        const auto segment = static_cast<std::int32_t>(kRouteSegmentSize * i);
        const std::int64_t at = g.SegmentAt(segment);
        if (!f.Point(f.I16(at)) || !f.Point(f.I16(at + 2)))
            report.Fault(RouteFault::kSegment,
                         RouteFaultText("segment", segment, "names a point outside the file"));
        if (g.SegmentCell(segment) < 0)
            report.Fault(RouteFault::kSegment,
                         RouteFaultText("segment", segment, "lies in no cell of the deck"));
    }
    for (std::int32_t p = 0; p < g.PlaceCount(); ++p) {
        const std::int64_t at = g.PlaceAt(p);
        if (at < 0) break;
        if (g.NodeAt(f.I16(at)) < 0)
            report.Fault(RouteFault::kPlace,
                         RouteFaultText("place", p, "stands on a node outside the file"));
        if (std::uint64_t{f.U8(at + 2)} >= cells)
            report.Fault(RouteFault::kPlace,
                         RouteFaultText("place", p, "belongs to a cell the deck does not have"));
    }
    for (std::int32_t c = 0; c < g.CellCount(); ++c) {
        const std::int32_t link = g.CellLink(c);
        // 0 is a valid entry meaning the cell has no link, so it is let through before LinkAt
        // would refuse it.
        if (link != 0 && g.LinkAt(link) < 0)
            report.Fault(RouteFault::kCellLink,
                         RouteFaultText("cell", c, "names a link outside the file"));
    }
    for (std::int32_t s = 0; s < kRouteStations; ++s) {
        const std::int32_t place = f.I32(header + GraphWord::kStationPlaces + 4 * std::uint32_t(s));
        // -1 marks a station without a place and is no fault. StationPlace() cannot be used here,
        // since it answers -1 for bad numbers as well.
        if (place != -1 && (place < 0 || place >= g.PlaceCount()))
            report.Fault(RouteFault::kStation,
                         RouteFaultText("station", s, "names a place the graph does not have"));
    }
    const std::int64_t scratch = g.NodeAt(f.I16(header + GraphWord::kScratchNode));
    // NodeAt asks only for as many references as the node lists at present. The route finder
    // writes two references into this node, so the room for both, 4 + 4 bytes, is tested whatever
    // its current count.
    if (scratch < 0 || !f.Holds(static_cast<std::uint64_t>(scratch), kRouteNodeHead + 4) ||
        g.LinkAt(f.I16(header + GraphWord::kScratchLinks)) < 0 ||
        g.LinkAt(f.I16(header + GraphWord::kScratchLinks + 2)) < 0)
        report.Fault(RouteFault::kScratch, "its scratch node or links lie outside the file");
}

} // namespace

std::int32_t ReportRouteProblems(const RouteFile& file) {
    if (!file.Holds(0, RouteHeader::kSize)) {
        if (cerr) *cerr << "ROUTING.DAT : the header lies outside the file\n";
        return 1;
    }
    std::int32_t lines = 0;
    for (std::uint32_t word : {RouteHeader::kPointTable, RouteHeader::kCornerTable}) {
        // Only the start of each table is tested, as no length for either is read here; a single
        // point is checked when Point() is asked for it.
        if (file.Holds(file.U32(word), 0)) continue;
        ++lines;
        if (cerr)
            *cerr << "ROUTING.DAT : the " << (word == RouteHeader::kPointTable ? "point" : "corner")
                  << " table lies outside the file\n";
    }
    for (std::int32_t deck = 0; deck < kRouteDecks; ++deck) {
        // An offset of 0 means the deck has no graph, which is not a fault. GraphAt answers -1 for
        // that and for a bad offset alike, so the two are told apart here.
        if (file.U32(RouteHeader::kFirstGraph + 4 * static_cast<std::uint32_t>(deck)) == 0)
            continue;
        // A fresh report for each deck: the same kind of fault on two decks gives two lines.
        GraphReport report(deck);
        const RouteGraph graph(file, deck);
        if (graph.Exists())
            CheckRouteGraph(graph, report);
        else
            report.Fault(RouteFault::kTable, "its graph lies outside the file");
        lines += report.Lines();
    }
    return lines;
}
