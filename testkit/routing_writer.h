// A writer of ROUTING.DAT, so that each test and the demo build the route network they need:
// the point table with its corner bytes, and per station deck a graph of nodes joined by links
// (each a chain of segments between points), the places on the nodes, the segment-cell,
// cell-link and cell-Location tables, the lift stations' places, and the scratch node and
// links that the path finder fills at run time.
//
//     RoutingDescription routes;
//     routes.points = {{0, 0}, {1000, 0}, {1000, 800}};
//     RoutingGraphDescription& dock = routes.graphs[3].emplace();
//     dock.nodeCount = 2;
//     dock.links = {{0, 1, {0, 1, 2}, {4, 4}}};
//     dock.places = {{0, 4}};
//     dock.cellLocations.assign(25, 255);
//     std::optional<WrittenRouting> file = WriteRouting(routes);
//
// Offsets are written as the file has them: header offsets from the file start, graph offsets
// from the graph's start, node offsets and link references in their areas as i16. Links start
// at byte 4 of the link area, so that no link reference is 0 (none) and every link can be named
// reversed. Each node lists the links that start at it (positive references) and end at it
// (negative), in link order; a cell's link is the first link with a segment in the cell.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testkit/ctr_writer.h"

namespace kalv::testkit {

// A point of the network and its corner byte (the corner's angle / 16; 0 a sharp corner).
struct RoutingPoint {
    std::int16_t x = 0, y = 0;
    std::uint8_t corner = 0;
};

// A link from node `from` to node `to` (node indices) through the points named in order (two
// or more): each consecutive pair is a segment of the link, lying in the cell given for it in
// `cells`. The length is the sum of the segments' lengths (rounded) unless one is given.
struct RoutingLink {
    std::int32_t from = 0, to = 0;
    std::vector<std::int32_t> points;
    std::vector<std::uint8_t> cells;
    std::uint8_t closed = 0;
    std::int32_t length = -1;
};

// A place on node `node` (an index), belonging to cell `key`.
struct RoutingPlace {
    std::int32_t node = 0;
    std::uint8_t key = 0;
    std::uint8_t occupancy = 0;
    std::uint8_t heading = 0; // / 16
    std::uint8_t animation = 0;
};

// One station deck's graph: nodes 0 .. nodeCount-1 (the two scratch nodes are added behind
// them), its links and places, the Location byte of each of its cells (the table's length is
// the deck's cell count; 255 none) and the place of each lift station (-1 none).
struct RoutingGraphDescription {
    std::int32_t nodeCount = 0;
    std::vector<RoutingLink> links;
    std::vector<RoutingPlace> places;
    std::vector<std::uint8_t> cellLocations;
    std::array<std::int32_t, 4> stationPlaces = {-1, -1, -1, -1};
};

struct RoutingDescription {
    std::vector<RoutingPoint> points;
    std::array<std::optional<RoutingGraphDescription>, 13> graphs;
};

// Where the writer put a graph's parts: the graph's offset in the file, each node's offset in
// the node area, each link's reference, each link's segment offsets, and the scratch entries.
struct RoutingGraphLayout {
    std::uint32_t at = 0;
    std::vector<std::int16_t> nodes;
    std::vector<std::int16_t> links;
    std::vector<std::vector<std::int16_t>> segments;
    std::int16_t scratchNode = 0;
    std::array<std::int16_t, 2> scratchLinks = {};
};

struct WrittenRouting {
    Bytes bytes;
    std::array<std::optional<RoutingGraphLayout>, 13> graphs;
};

// Helpers for the graphs tests need.
// A link whose segments all lie in one cell (a closed link is a door for the few).
RoutingLink LinkInCell(std::int32_t from, std::int32_t to, std::vector<std::int32_t> points,
                       std::uint8_t cell, std::uint8_t closed = 0, std::int32_t length = -1);
// Two routes of equal cost from node a to node d, through b (the lower-numbered) and through
// c: the four links a-b, a-c, b-d, c-d through the points of the four nodes, each in its cell.
void AddEqualCostSquare(RoutingGraphDescription& g, const std::array<std::int32_t, 4>& nodes,
                        const std::array<std::int32_t, 4>& points,
                        const std::array<std::uint8_t, 4>& cells);
// A chain of `links` links from node `first` on, node i + 1 standing on point `firstPoint` + i
// + 1, every segment in the cell: a long route.
void AddChain(RoutingGraphDescription& g, std::int32_t first, std::int32_t firstPoint,
              std::int32_t links, std::uint8_t cell);
// A locked Location boundary: the cells' Locations (the caller locks the second).
void SetCellLocations(RoutingGraphDescription& g, std::uint8_t cellA, std::uint8_t locationA,
                      std::uint8_t cellB, std::uint8_t locationB);

// The file; none (with the reason in `error`) when the description names a node, point or
// place it does not have, or an offset or count does not fit its field.
std::optional<WrittenRouting> WriteRouting(const RoutingDescription& routes,
                                           std::string* error = nullptr);

} // namespace kalv::testkit
