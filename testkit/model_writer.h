// A writer of model files, so that each test builds exactly the model it needs: vertices,
// normals, 76-byte polygon records, split planes grouped by shared normals, bounding boxes,
// vertex ranges, an explicit BSP tree and the texture-id list, one or several parts to a
// model, several models to a file, each model starting on a whole 2048-byte sector.
//
//     kalv::testkit::ModelFileWriter file;
//     const auto placed = file.Add({BoxModel(100, BoxFaces::Colours({...}))});
//     numbered.Add(110, file.Build());   // RequestModel(110, placed.firstSector, ...)
//
// A part is a header of 20 dwords followed by its tables, each 4-byte aligned. Table offsets
// in the header count bytes from the part's header; dword 19 holds the next part's header
// offset in 32-bit words from the model's start (0 for the last part). All values are
// little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "port/fixed_math.h"
#include "testkit/ctr_writer.h"

namespace kalv::testkit {

constexpr std::uint32_t kModelSectorSize = 2048;
constexpr std::uint32_t kModelPolygonSize = 76;
constexpr std::uint32_t kModelHeaderSize = 80;

// One corner of a polygon record: 12 bytes {x, y (i16), r, g, b, one byte, u, v (i16)}.
struct ModelPolygonVertex {
    std::int16_t x = 0, y = 0;
    std::uint8_t red = 0, green = 0, blue = 0, pad = 0;
    std::int16_t u = 0, v = 0;
};

// A polygon record: four corners, the bounding box, texture id and source, vertex count,
// one byte, mode byte (bit 0 gouraud, 1 semi-transparent, 2 alternative, 3 textured) and
// four indices into the model's vertex list.
struct ModelPolygon {
    std::array<ModelPolygonVertex, 4> corners{};
    std::array<std::int16_t, 4> box{};
    std::int32_t texture = 0;
    std::int32_t textureSource = 0;
    std::int16_t vertexCount = 4;
    std::uint8_t byte66 = 0;
    std::uint8_t mode = 0;
    std::array<std::int16_t, 4> indices{};
};

// Three normals (indices into the normal table) and the distances of the planes that use
// each; the planes are numbered in that order across all groups.
struct ModelPlaneGroup {
    std::array<std::uint16_t, 3> normals{};
    std::array<std::vector<std::int16_t>, 3> distances;
};

// A bounding box by its two corners.
struct ModelBox {
    std::int16_t x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
};

// The first vertex in the low 16 bits, the vertex count in the high 16 bits.
constexpr std::uint32_t RangeWord(std::uint16_t first, std::uint16_t count) {
    return first | (static_cast<std::uint32_t>(count) << 16);
}
// Two box indices in the low and high 16 bits.
constexpr std::uint32_t BoxPairWord(std::uint16_t a, std::uint16_t b) {
    return a | (static_cast<std::uint32_t>(b) << 16);
}

struct ModelVertexRanges {
    std::vector<std::uint32_t> perBox;               // one range word per box, in box order
    std::vector<std::array<std::uint32_t, 2>> pairs; // {range word, box pair word}
    std::uint32_t trailing = 0;
};

struct ModelBspEntry {
    std::uint16_t plane = 0;
    std::uint16_t polygon = 0; // index into the polygon list; written as an offset in words
};
struct ModelBspGroup {
    std::uint16_t box = 0;
    std::vector<ModelBspEntry> entries;
};
// A tree node; children are indices into the part's node list (-1 none) and are written as
// offsets in 32-bit words from the tree's start (0 none). Node 0 is the root.
struct ModelBspNode {
    std::uint16_t plane = 0;
    int front = -1;
    int back = -1;
    std::vector<ModelBspGroup> first;
    std::uint16_t notRead = 0;
    std::vector<ModelBspGroup> second;
};

struct ModelPart {
    std::vector<ShortVector> vertices;
    std::vector<ShortVector> normals; // unit normals, 4096 long
    std::vector<ModelPolygon> polygons;
    std::vector<ModelPlaneGroup> planeGroups;
    std::vector<ModelBox> boxes;
    ModelVertexRanges ranges;
    std::vector<ModelBspNode> bsp;
    std::vector<std::int32_t> textures; // ResourceIds; the list ends in -1 on its own
    ShortVector pick;                   // dwords 14 and 15: x, y, z and the fourth word
    std::uint32_t needsPrimitiveSpace = 0;
    std::uint32_t sortGroup = 0;
};

// Where a part's header and tables landed, in bytes from the model's start (tables) and the
// part's header (the header's own offsets); tests use it to damage a model on purpose.
struct ModelPartLayout {
    std::uint32_t header = 0; // from the model's start
    std::uint32_t vertices = 0, normals = 0, polygons = 0, planes = 0, boxes = 0, ranges = 0,
                  bsp = 0, textures = 0, end = 0; // from the part's header
    std::vector<std::uint32_t> bspNodes;          // each node's offset from the part's header
};

// A model: its parts, in order, written one after the other.
struct ModelDescription {
    std::vector<ModelPart> parts;
};

// The bytes of one model (not padded) and its layout.
Bytes ModelBytes(const ModelDescription& model, std::vector<ModelPartLayout>* layout = nullptr);

// Where a model landed in a file.
struct PlacedModel {
    std::int16_t firstSector = 0;
    std::int16_t sectorCount = 0;
    std::vector<ModelPartLayout> parts;
};

// A model file: models placed on whole sectors, in the order added.
class ModelFileWriter {
public:
    PlacedModel Add(const ModelDescription& model);
    // Raw bytes placed like a model (for damaged or arbitrary data).
    PlacedModel AddRaw(const Bytes& data);
    // The whole file, padded to whole sectors.
    const Bytes& Build() const { return m_bytes; }

private:
    Bytes m_bytes;
};

// Per-face look of a box model; faces in the order +x, -x, +y, -y, +z, -z.
struct BoxFace {
    std::uint8_t red = 0, green = 0, blue = 0;
    std::int32_t texture = 0; // a ResourceId: non-zero makes the face textured
};

// A cube of half size `half` around the origin: eight vertices, six quads facing outwards,
// six planes (outward normals, distance `half`), one box, one BSP node holding every face;
// the texture list holds each face texture once.
ModelPart BoxModel(std::int16_t half, const std::array<BoxFace, 6>& faces);

} // namespace kalv::testkit
