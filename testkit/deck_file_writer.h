// Writers of a deck's files, so that each test and the demo build the deck they need: the deck
// data file (cells with their room edges, visible-cell and content lists, scenery objects, the
// deck's models and doors, the scenery model table and the point table), the pack of room
// models with its table in sector 0, the machine pack of scenery models, and the small
// texture database and directory files.
//
//     DeckDescription deck;
//     deck.cells = ConvexRooms({{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, ...});
//     DeckPack pack = WriteDeckPack(roomModels, sceneryModels);
//     deck.sceneryModels = pack.sceneryRanges;
//     std::optional<Bytes> data = WriteDeckFile(deck);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testkit/ctr_writer.h"
#include "testkit/model_writer.h"

namespace kalv::testkit {

struct DeckPoint {
    std::int16_t x = 0, y = 0;
    bool operator==(const DeckPoint&) const = default;
};

// A room edge from (x1, y1) to (x2, y2), the room on its left; neighbour: the cell beyond an
// open edge, -1 a wall. The 1.14 direction is worked out from the end points.
struct DeckEdge {
    DeckPoint a, b;
    std::int16_t neighbour = -1;
};

// A scenery object: heading 0..4095 (stored / 8), a scenery model number (>= 0) or a scene
// emitter definition (emitter >= 0 takes the place of the model), its animation number 0..6,
// sort bias, position and height, and whether it is drawn always or only when its cell is seen.
struct DeckObject {
    std::int16_t heading = 0;
    std::int16_t model = 0;
    std::int16_t emitter = -1;
    std::uint8_t animation = 0;
    std::uint8_t sortBias = 0;
    std::int16_t x = 0, height = 0, y = 0;
    bool always = false;
};

struct DeckCell {
    std::vector<DeckEdge> edges;
    // The content list: the visible cells (itself first) and any other entries, as stored.
    std::vector<std::uint16_t> contents;
    std::vector<DeckObject> objects;
    DeckPoint point; // the cell's point in table 4
};

// A door: the cell it belongs to, the cell it leads into, locked, heading 0..4095 (stored / 8),
// whether it opens the other way, its model in the deck's list, its kind and its place.
struct DeckDoor {
    std::uint8_t cell = 0;
    std::uint8_t keyCell = 0;
    std::uint8_t locked = 0;
    std::int16_t heading = 0;
    bool otherWay = false;
    std::uint8_t model = 0;
    std::uint8_t kind = 0;
    std::int16_t x = 0, y = 0;
};

struct DeckDescription {
    std::vector<DeckCell> cells;
    std::vector<ModelDescription> models; // the deck's scene models (doors)
    std::vector<DeckDoor> doors;
    // Per scenery model number its {first sector, sector count} in the machine pack.
    std::vector<std::array<std::int16_t, 2>> sceneryModels;
};

// The deck data file; empty (with the reason in `error`) when an offset does not fit its field.
std::optional<Bytes> WriteDeckFile(const DeckDescription& deck, std::string* error = nullptr);

// Cells of convex rooms, each a polygon of its corners counter-clockwise (the inside on the
// left of every edge): a side that two rooms share, in whole or in part, becomes an open edge
// of both with matching end points; every other side is a wall. Each cell's content list is
// itself, then its neighbours; its point is its centre.
std::vector<DeckCell> ConvexRooms(const std::vector<std::vector<DeckPoint>>& rooms);
// A rectangle's corners, counter-clockwise.
std::vector<DeckPoint> RectangleRoom(std::int16_t x0, std::int16_t y0, std::int16_t x1,
                                     std::int16_t y1);

// A deck's packs: the pack (sector 0 the cells' room model table, then the room models on whole
// sectors) and the machine pack (the scenery models), with where each scenery model landed; the
// texture database and directory, small files that nothing reads.
struct DeckPack {
    Bytes pack;
    Bytes machine;
    Bytes database;
    Bytes directory;
    std::vector<std::array<std::int16_t, 2>> sceneryRanges;
};
// Room model i is cell i's (an empty model: the cell has none).
DeckPack WriteDeckPack(const std::vector<ModelDescription>& roomModels,
                       const std::vector<ModelDescription>& sceneryModels);

} // namespace kalv::testkit
