// A writer of SCEMATIC.PSX, the station schematic's layout: machine boxes, pipes with the
// machines that drive their flow, output markers, node pictures, two tables the schematic does
// not read, the 20 labels, and the counts.
//
//     SchematicLayout l;
//     l.boxes = {{0, 0, 1}};
//     Bytes file = WriteSchematicLayout(l);
//
// The file: 15 little-endian 32-bit header words (the offsets of the boxes, pipes, markers,
// node pictures, pipe sources, two further tables and the labels; the counts of boxes, pipes
// and markers; the pipe segment capacity; the count of node pictures; one unused word; the
// label word), then the tables in that order.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "testkit/ctr_writer.h"

namespace kalv::testkit {

struct SchematicItem {
    std::int16_t x = 0, y = 0;
    std::int32_t number = 0; // the machine, or the grid entry of a node picture
};

struct SchematicPipe {
    std::vector<std::int16_t> xs, ys; // 2..5 points
    std::int32_t source = 0;          // the machine whose output drives the flow
};

struct SchematicLabel {
    std::int16_t x = 0, y = 0, k = 0; // k + 108 is the item kind named
};

struct SchematicLayout {
    std::vector<SchematicItem> boxes;
    std::vector<SchematicPipe> pipes;
    std::vector<SchematicItem> markers;
    std::vector<SchematicItem> nodes;
    Bytes table5, table6;
    std::array<SchematicLabel, 20> labels{};
    std::uint32_t segmentCapacity = 0; // 0: the pipes' segments
    std::uint32_t labelWord = 0;
};

// Where each table landed, for damage in tests.
enum SchematicWord : std::uint32_t {
    kBoxesWord = 0,
    kPipesWord = 1,
    kMarkersWord = 2,
    kNodesWord = 3,
    kSourcesWord = 4,
    kLabelsWord = 7,
    kBoxCountWord = 8,
    kPipeCountWord = 9,
    kMarkerCountWord = 10,
    kNodeCountWord = 12,
};

Bytes WriteSchematicLayout(const SchematicLayout& l);
// Header word k of a written file, and a word written over.
std::uint32_t SchematicHeaderWord(const Bytes& file, std::uint32_t k);
void PutSchematicWord(Bytes& file, std::uint32_t at, std::uint32_t value);

} // namespace kalv::testkit
