// The station's route data: ROUTING.DAT held in a locked section for the whole game, and the
// queries on it. The file keeps its own offsets; each query resolves them through the section's
// address, which is looked up again when the section reports that it moved.
#include "world/route_data.h"

#include <algorithm>

#include "core/output_stream.h"
#include "port/numbered_data.h"
#include "port/sections.h"

namespace {

struct Routing {
    std::int32_t section = -1;
    // A cached address, good only until the section moves; LoadedRouteFile renews it, so read it
    // through there.
    std::uint8_t* base = nullptr;
    std::uint32_t size = 0;
    std::int32_t deck = -1; // the current graph's deck
    // The sections memory the section was taken from.
    std::uint32_t generation = 0;
};
Routing g_routing;

// All queries reach the data through here. Without a loaded section they get an empty reader
// instead of a null address.
RouteFile LoadedRouteFile() {
    if (g_routing.section < 0) return {};
    if (GetSectionFlags(g_routing.section) & SectionFlag::kMoved) {
        g_routing.base = static_cast<std::uint8_t*>(SectionAddress(g_routing.section));
        // Clearing the flag lets the next move be noticed and spares a lookup on every query until
        // then.
        ClearSectionFlags(g_routing.section, SectionFlag::kMoved);
    }
    return RouteFile(g_routing.base, g_routing.size);
}

// The graph is built afresh for each query, so no stale section address is carried from one query
// to the next.
RouteGraph DeckGraph(std::int32_t deck) {
    return RouteGraph(LoadedRouteFile(), deck);
}

RouteGraph CurrentGraph() {
    return DeckGraph(g_routing.deck);
}

// Answers a copy: changing the record does not change the loaded data. Occupancy is changed
// through MoveOccupancy.
std::optional<RoutePlace> ReadPlaceRecord(const RouteGraph& graph, std::int32_t place) {
    const std::int64_t at = graph.PlaceAt(place);
    if (at < 0) return std::nullopt;
    const RouteFile& f = graph.File();
    RoutePlace record;
    record.node = f.I16(at);
    record.key = f.U8(at + 2);
    record.occupancy = f.U8(at + 3);
    record.spare[0] = f.U8(at + 4);
    record.spare[1] = f.U8(at + 5);
    record.heading = f.U8(at + 6);
    record.animation = f.U8(at + 7);
    return record;
}

// A stored key is a byte, 0..255, so -1 for a missing place can never be taken for a key.
std::int32_t PlaceKeyOf(const RouteGraph& graph, std::int32_t place) {
    const std::int64_t at = graph.PlaceAt(place);
    return at < 0 ? -1 : graph.File().U8(at + 2);
}

std::int32_t FindKeyOnGraph(const RouteGraph& graph, std::int32_t key, std::int32_t first) {
    // The place table has no end mark here; the walk stops at the first index that PlaceAt
    // refuses.
    for (std::int32_t p = std::max(first, 0); graph.PlaceAt(p) >= 0; ++p)
        if (PlaceKeyOf(graph, p) == key) return p;
    return -1;
}

// Moves a place's occupancy by one, within 0..255; answers the count before.
std::int32_t MoveOccupancy(std::int32_t deck, std::int32_t place, std::int32_t step) {
    const RouteGraph graph = DeckGraph(deck);
    const std::int64_t at = graph.PlaceAt(place);
    if (at < 0) return 0;
    RouteFile file = graph.File();
    const std::int32_t before = file.U8(at + 3);
    // The count is kept in the loaded data itself, so loading the file again starts from the
    // file's own counts. The clamp keeps the byte from wrapping: 255 + 1 stays 255 and 0 - 1 stays
    // 0.
    file.SetU8(at + 3, static_cast<std::uint8_t>(std::clamp(before + step, 0, 255)));
    return before;
}

} // namespace

int LoadRouting() {
    // A second load first gives back the section of the one before.
    FreeRouting();
    const std::int32_t section = Qeb_RSRC::LoadResource(kRoutingFile);
    if (section == -1) {
        if (cerr)
            *cerr << "LoadRouting : ROUTING.DAT (file " << kRoutingFile
                  << ") cannot be loaded: the station has no routes\n";
        return 0;
    }
    // The loaded flag tells nothing final until the read has ended, so the wait must come before
    // the test.
    WaitSectionRead(section);
    if ((GetSectionFlags(section) & SectionFlag::kLoaded) == 0) {
        if (cerr) *cerr << "LoadRouting : ROUTING.DAT (file " << kRoutingFile << ") was not read\n";
        // g_routing has not been filled yet, so FreeRouting would not release this section; it
        // must be done here.
        DeAllocate(section);
        return 0;
    }
    const std::int64_t fileSize = Qeb_RSRC::FileSize(kRoutingFile);
    // The sector count is widened as an unsigned 16-bit value and shifted in 64 bits, so a large
    // count cannot turn negative.
    const std::int64_t room =
        std::int64_t{static_cast<std::uint16_t>(g_SectionRecords[section].sectors)} << kSectorShift;
    g_routing.section = section;
    g_routing.generation = SectionsGeneration();
    // Locking the section also yields the address that the queries start from.
    g_routing.base =
        reinterpret_cast<std::uint8_t*>(SetSectionFlags(section, SectionFlag::kLocked));
    // The readable size is the smaller of the file's length and the section's room, and a negative
    // length becomes 0, so the reader's bound never exceeds the section.
    g_routing.size = static_cast<std::uint32_t>(std::clamp<std::int64_t>(fileSize, 0, room));
    // No deck is current after a load; SelectRouteDeck must be called before the queries that take
    // no deck.
    g_routing.deck = -1;
    ReportRouteProblems(LoadedRouteFile());
    return 1;
}

void FreeRouting() {
    // When the sections memory has been set up anew since the load, the old number may belong to
    // another section, so it is neither unlocked nor released.
    if (g_routing.section >= 0 && g_routing.generation == SectionsGeneration()) {
        ClearSectionFlags(g_routing.section, SectionFlag::kLocked);
        DeAllocate(g_routing.section);
    }
    // The record is reset in either case, which makes a repeated call do nothing.
    g_routing = Routing();
}

void SelectRouteDeck(std::int32_t deck) {
    // Only the number is kept; the graph is looked up at each query, so a deck may be selected
    // before the routes are loaded.
    g_routing.deck = deck;
}

std::int32_t GetStationPlace(std::int32_t deck, std::int32_t station) {
    return DeckGraph(deck).StationPlace(station);
}

std::optional<RoutePlace> GetPlaceRecord(std::int32_t deck, std::int32_t place) {
    return ReadPlaceRecord(DeckGraph(deck), place);
}

std::optional<RoutePlace> GetPlaceRecord(std::int32_t place) {
    return ReadPlaceRecord(CurrentGraph(), place);
}

std::int32_t GetPlaceKey(std::int32_t deck, std::int32_t place) {
    return PlaceKeyOf(DeckGraph(deck), place);
}

std::int32_t GetPlaceKey(std::int32_t place) {
    return PlaceKeyOf(CurrentGraph(), place);
}

std::int32_t GetPlaceNode(std::int32_t place) {
    const std::optional<RoutePlace> record = GetPlaceRecord(place);
    return record ? record->node : -1;
}

std::optional<RoutePoint> GetPlacePoint(std::int32_t deck, std::int32_t place) {
    const RouteGraph graph = DeckGraph(deck);
    const std::optional<RoutePlace> record = ReadPlaceRecord(graph, place);
    if (!record) return std::nullopt;
    const std::int64_t node = graph.NodeAt(record->node);
    // A node without links has no point to take, since the position comes from its first link.
    if (node < 0 || graph.NodeLinkCount(node) == 0) return std::nullopt;
    return graph.LinkStart(graph.NodeLink(node, 0));
}

std::int32_t FindPlaceByKeyFrom(std::int32_t key, std::int32_t first) {
    return FindKeyOnGraph(CurrentGraph(), key, first);
}

std::int32_t FindPlaceByKey(std::int32_t key) {
    return FindPlaceByKeyFrom(key, 0);
}

std::int32_t FindPlacesByKey(std::int32_t deck, std::int32_t key, std::int32_t& first,
                             std::int32_t& count) {
    const RouteGraph graph = DeckGraph(deck);
    first = FindKeyOnGraph(graph, key, 0);
    count = 0;
    if (first >= 0)
        while (PlaceKeyOf(graph, first + count) == key)
            ++count;
    return count;
}

std::int32_t GetPlaceOccupancy(std::int32_t deck, std::int32_t place) {
    // A step of 0 writes the same count back and answers it.
    return MoveOccupancy(deck, place, 0);
}

std::int32_t TakePlace(std::int32_t deck, std::int32_t place) {
    return MoveOccupancy(deck, place, 1);
}

std::int32_t ReleasePlace(std::int32_t deck, std::int32_t place) {
    // MoveOccupancy answers the count before, so one is taken off here, with the same floor: 3
    // gives 2, while 0 or a missing place gives 0.
    return std::max(MoveOccupancy(deck, place, -1) - 1, 0);
}

std::int32_t IsLinkClosed(std::int32_t reference) {
    const RouteGraph graph = CurrentGraph();
    const std::int64_t link = graph.LinkAt(reference);
    // This is the raw byte of the link record, so test it for nonzero rather than for 1.
    return link < 0 ? 0 : graph.File().U8(link + 7);
}

std::int32_t GetLinkSegmentCount(std::int32_t reference) {
    const RouteGraph graph = CurrentGraph();
    const std::int64_t link = graph.LinkAt(reference);
    return link < 0 ? 0 : graph.File().U8(link + 6);
}

std::int32_t GetLinkFarNode(std::int32_t reference) {
    const RouteGraph graph = CurrentGraph();
    const std::int64_t link = graph.LinkAt(reference);
    // The record begins with its "from" node and then its "to" node. Reference 5 therefore reads
    // the word at offset 2, and -5, walked the other way, the word at offset 0.
    return link < 0 ? -1 : graph.File().I16(link + (reference > 0 ? 2 : 0));
}

std::int32_t GetCellLocation(std::int32_t cell) {
    return GetDeckCellLocation(g_routing.deck, cell);
}

std::int32_t GetDeckCellLocation(std::int32_t deck, std::int32_t cell) {
    const std::int32_t location = DeckGraph(deck).CellLocation(cell);
    // Byte 255 is turned into -1 here, so callers need only test for a negative Location.
    return location == kNoLocationByte ? -1 : location;
}

std::int32_t FindCellLink(std::int32_t cell, std::int16_t& link, std::int16_t& segment) {
    // Both outputs are set before any return, so a caller never sees old values after a failure.
    link = 0;
    segment = -1;
    const RouteGraph graph = CurrentGraph();
    const std::int32_t reference = graph.CellLink(cell);
    const std::int64_t at = graph.LinkAt(reference);
    if (at < 0) return 0;
    const RouteFile& f = graph.File();
    for (std::int32_t i = 0; i < f.U8(at + 6); ++i) {
        // The segment numbers are 16-bit words after the link's head, as many as the byte at
        // offset 6 says; the third one lies 4 bytes past the head.
        const std::int16_t s = f.I16(at + kRouteLinkHead + 2 * i);
        if (graph.SegmentCell(s) == cell) {
            link = static_cast<std::int16_t>(reference);
            segment = s;
            return 1;
        }
    }
    return 0;
}

std::int32_t GetPlaceCount(std::int32_t deck) {
    const RouteGraph graph = DeckGraph(deck);
    // -1 keeps a deck without a graph apart from a graph with 0 places.
    return graph.Exists() ? graph.PlaceCount() : -1;
}

// The reader is built on the section's address at the time of the call, so fetch a new one instead
// of keeping it while sections may move.
RouteGraph CurrentRouteGraph() {
    return CurrentGraph();
}

RouteGraph DeckRouteGraph(std::int32_t deck) {
    return DeckGraph(deck);
}

std::int32_t CurrentRouteDeck() {
    return g_routing.deck;
}
