// A bounds-checked reader over ROUTING.DAT as it lies in its section: the file's header, the
// point table, and each station deck's route graph with its nodes, links, segments, places and
// cell tables. The file keeps its own offsets; they are resolved here at each use, so the data
// may move with its section, and anything that lies outside the file reads as absent.
#pragma once

#include <cstdint>
#include <optional>

// A point of the route network on the ground plane.
struct RoutePoint {
    std::int16_t x = 0;
    std::int16_t y = 0;
    bool operator==(const RoutePoint&) const = default;
};

// The file's header: two table offsets, then one graph offset per station deck (0: none).
namespace RouteHeader {
constexpr std::uint32_t kPointTable = 4;
constexpr std::uint32_t kCornerTable = 8;
constexpr std::uint32_t kFirstGraph = 12;
constexpr std::uint32_t kSize = 64;
} // namespace RouteHeader
constexpr std::int32_t kRouteDecks = 13;

// A graph's header: counts, and offsets from the graph's start (i16 for the scratch entries).
namespace GraphWord {
constexpr std::uint32_t kNodeCount = 12;
constexpr std::uint32_t kNodeArea = 16;
constexpr std::uint32_t kSegmentCount = 20;
constexpr std::uint32_t kSegmentTable = 24;
constexpr std::uint32_t kLinkArea = 32;
constexpr std::uint32_t kPlaceCount = 36;
constexpr std::uint32_t kPlaces = 40;
constexpr std::uint32_t kSegmentCells = 44;
constexpr std::uint32_t kNodeTable = 48;
constexpr std::uint32_t kCellLinks = 52;
constexpr std::uint32_t kCellLocations = 56;
constexpr std::uint32_t kScratchNode = 60;
constexpr std::uint32_t kScratchLinks = 62;
constexpr std::uint32_t kStationPlaces = 68;
constexpr std::uint32_t kSize = 84;
} // namespace GraphWord

constexpr std::int32_t kRouteStations = 4;
// A graph has at most this many nodes, the two scratch nodes included.
constexpr std::int32_t kMaxRouteNodes = 256;
// Record sizes: a place; a segment {from point, to point}; the fixed starts of a link {from
// node, to node, length, segment count, closed} and of a node {2 bytes, link count, index}.
constexpr std::uint32_t kRoutePlaceSize = 8;
constexpr std::uint32_t kRouteSegmentSize = 4;
constexpr std::uint32_t kRouteLinkHead = 8;
constexpr std::uint32_t kRouteNodeHead = 4;

class RouteFile {
public:
    RouteFile() = default;
    RouteFile(std::uint8_t* data, std::uint32_t size) : m_data(data), m_size(data ? size : 0) {}

    bool Holds(std::uint64_t at, std::uint64_t bytes) const {
        return at <= m_size && bytes <= m_size - at;
    }
    std::uint8_t U8(std::uint64_t at) const { return Holds(at, 1) ? m_data[at] : 0; }
    std::int16_t I16(std::uint64_t at) const;
    std::uint32_t U32(std::uint64_t at) const;
    std::int32_t I32(std::uint64_t at) const { return static_cast<std::int32_t>(U32(at)); }
    void SetU8(std::uint64_t at, std::uint8_t value) {
        if (Holds(at, 1)) m_data[at] = value;
    }
    void SetI16(std::uint64_t at, std::int16_t value) {
        if (!Holds(at, 2)) return;
        m_data[at] = static_cast<std::uint8_t>(value);
        m_data[at + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8);
    }

    // Point n of the point table; none when it lies outside the file.
    std::optional<RoutePoint> Point(std::int32_t n) const;
    // Where deck d's graph starts; -1 when the deck has none or its header is not in the file.
    std::int64_t GraphAt(std::int32_t deck) const;

private:
    std::uint8_t* m_data = nullptr;
    std::uint32_t m_size = 0;
};

// One station deck's route graph. Every answer is -1 (or none) where the data it needs lies
// outside the file or names a cell the deck does not have.
class RouteGraph {
public:
    RouteGraph(const RouteFile& file, std::int32_t deck);

    bool Exists() const { return m_at >= 0; }
    // Where the graph's header starts in the file (-1 none).
    std::int64_t At() const { return m_at; }
    std::int32_t Deck() const { return m_deck; }
    const RouteFile& File() const { return m_file; }
    // The counts of the header (negative read as 0) and the deck's cell count.
    std::int32_t NodeCount() const;
    std::int32_t SegmentCount() const;
    std::int32_t PlaceCount() const;
    std::int32_t CellCount() const;

    // Where the table at header word `word` starts, when `bytes` of it lie in the file.
    std::int64_t Table(std::uint32_t word, std::uint64_t bytes) const;
    // Where place p's record starts.
    std::int64_t PlaceAt(std::int32_t place) const;
    // Where the node at this offset of the node area starts, with all its link references.
    std::int64_t NodeAt(std::int32_t node) const;
    std::int32_t NodeLinkCount(std::int64_t nodeAt) const { return m_file.U8(nodeAt + 2); }
    std::int16_t NodeLink(std::int64_t nodeAt, std::int32_t i) const {
        return m_file.I16(nodeAt + kRouteNodeHead + 2 * static_cast<std::uint32_t>(i));
    }
    // The offset of node index i, from the node table.
    std::int32_t NodeOffset(std::int32_t index) const;
    // Where the link of a reference (of either sign; 0 names none) starts, with all its
    // segment offsets.
    std::int64_t LinkAt(std::int32_t reference) const;
    // Where the segment at this offset of the segment table starts (offsets are 4 apart).
    std::int64_t SegmentAt(std::int32_t segment) const;
    // The cell the segment lies in.
    std::int32_t SegmentCell(std::int32_t segment) const;
    // The first point of a link walked as the reference says: its first segment's start
    // walked forwards, its last segment's end walked backwards.
    std::optional<RoutePoint> LinkStart(std::int32_t reference) const;
    // The cell's link reference (0 none, also outside the table) and its Location byte (255
    // none; -1 outside the table).
    std::int32_t CellLink(std::int32_t cell) const;
    std::int32_t CellLocation(std::int32_t cell) const;
    // The place of a lift station 0..3 (-1 none).
    std::int32_t StationPlace(std::int32_t station) const;

private:
    RouteFile m_file;
    std::int64_t m_at = -1;
    std::int32_t m_deck = -1;
};

// Writes one line on cerr for each kind of fault of each graph (the first found is named):
// offsets that lead outside the file, counts that do not fit, and cell numbers the deck does
// not have. Answers the number of lines.
std::int32_t ReportRouteProblems(const RouteFile& file);
