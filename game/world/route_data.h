// The station's route data: the route network of every station deck, read from ROUTING.DAT,
// and the queries on its places, links, segments and cells.
#pragma once

#include <cstdint>
#include <optional>

#include "world/route_file.h"

// ROUTING.DAT's number among the numbered data files.
constexpr std::int32_t kRoutingFile = 100;
// A cell-Location byte that names no Location.
constexpr std::uint8_t kNoLocationByte = 255;

// A named standing point: the node it stands on (its offset in the node area), its key (the
// cell it belongs to), how many characters hold it, the heading / 16 and the animation played
// there.
struct RoutePlace {
    std::int16_t node = 0;
    std::uint8_t key = 0;
    std::uint8_t occupancy = 0;
    std::uint8_t spare[2] = {};
    std::uint8_t heading = 0;
    std::uint8_t animation = 0;
};
static_assert(sizeof(RoutePlace) == 8);

// Loads the route network at a new game and keeps it for the whole game; 1 when it is in. A
// file that cannot come leaves the station without routes (with a line on cerr), and what in
// it lies outside the file or names a cell its deck does not have is reported and ignored.
int LoadRouting();
// Frees it at the world's shutdown.
void FreeRouting();

// Selects the graph of a station deck (0..12) for the queries that work on the current graph;
// any other deck selects none.
void SelectRouteDeck(std::int32_t deck);

// The place of lift station 0..3 on the deck, or -1.
std::int32_t GetStationPlace(std::int32_t deck, std::int32_t station);
// A place's record, on the deck's graph or on the current one; none outside the place table.
std::optional<RoutePlace> GetPlaceRecord(std::int32_t deck, std::int32_t place);
std::optional<RoutePlace> GetPlaceRecord(std::int32_t place);
// A place's key, or -1.
std::int32_t GetPlaceKey(std::int32_t deck, std::int32_t place);
std::int32_t GetPlaceKey(std::int32_t place);
// The node of a place of the current graph, or -1.
std::int32_t GetPlaceNode(std::int32_t place);
// Where a place's node starts: the first point of the node's first link, or its last point
// when that link is walked backwards.
std::optional<RoutePoint> GetPlacePoint(std::int32_t deck, std::int32_t place);
// The first place of the current graph from index `first` on with the key, or -1.
std::int32_t FindPlaceByKeyFrom(std::int32_t key, std::int32_t first);
std::int32_t FindPlaceByKey(std::int32_t key);
// The run of consecutive places with the key from its first match: its first place (-1 none)
// and its length; answers the length.
std::int32_t FindPlacesByKey(std::int32_t deck, std::int32_t key, std::int32_t& first,
                             std::int32_t& count);
// How many characters hold a place (0 for a place the deck does not have). Taking a place
// answers the count before; releasing answers the count after. A count stays within 0..255: a
// release of a place nobody holds, or a take beyond 255, leaves it as it is.
std::int32_t GetPlaceOccupancy(std::int32_t deck, std::int32_t place);
std::int32_t TakePlace(std::int32_t deck, std::int32_t place);
std::int32_t ReleasePlace(std::int32_t deck, std::int32_t place);

// A link of the current graph by its reference (negative: walked from its "to" end): whether
// it is closed (a door only characters allowed through locked doors pass), its segment count,
// and the node at the end the reference walks to (-1 for a link the graph does not have).
std::int32_t IsLinkClosed(std::int32_t reference);
std::int32_t GetLinkSegmentCount(std::int32_t reference);
std::int32_t GetLinkFarNode(std::int32_t reference);

// The Location of a cell of the current graph, -1 for none (255) or a cell outside the table.
std::int32_t GetCellLocation(std::int32_t cell);
// The same for a cell of any deck, leaving the current graph as it is.
std::int32_t GetDeckCellLocation(std::int32_t deck, std::int32_t cell);
// The cell's link on the current graph and the first of that link's segments that lies in the
// cell; 1 when found, else 0 with the link 0 and the segment -1.
std::int32_t FindCellLink(std::int32_t cell, std::int16_t& link, std::int16_t& segment);

// The reader over the current graph and over a deck's graph (the path finder writes the
// scratch node and links through it).
RouteGraph CurrentRouteGraph();
RouteGraph DeckRouteGraph(std::int32_t deck);
// The deck of the current graph (-1 none).
std::int32_t CurrentRouteDeck();

// How many places the deck's route graph has; -1 when the deck has no graph.
std::int32_t GetPlaceCount(std::int32_t deck);
