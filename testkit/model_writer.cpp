// Model files written from a description.
#include "testkit/model_writer.h"

#include <algorithm>
#include <stdexcept>

namespace kalv::testkit {

namespace {

// Turns model descriptions into bytes and packs them into a file of whole sectors. ModelBytes
// writes each part through PutPart, which reserves the header, appends the sections in turn and
// fills the header in last, from the offsets noted on the way; then it chains the parts.
// ModelFileWriter::Add stores the result through Place and hands back the layout, so that a caller
// can find a section again. Section offsets count from the part's header, the chain from the
// model's start.
void Put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Set32(Bytes& out, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Pads by the whole buffer's size; since each part starts on a word, this aligns offsets within
// the part as well.
void Align4(Bytes& out) {
    while (out.size() % 4 != 0)
        out.push_back(0);
}

void PutVector(Bytes& out, const ShortVector& v) {
    Put16(out, static_cast<std::uint16_t>(v.x));
    Put16(out, static_cast<std::uint16_t>(v.y));
    Put16(out, static_cast<std::uint16_t>(v.z));
    Put16(out, static_cast<std::uint16_t>(v.pad));
}

// The bytes written here must add up to kModelPolygonSize, because PutGroups turns a polygon index
// into an offset with that constant.
void PutPolygon(Bytes& out, const ModelPolygon& p) {
    for (const auto& c : p.corners) {
        Put16(out, static_cast<std::uint16_t>(c.x));
        Put16(out, static_cast<std::uint16_t>(c.y));
        out.push_back(c.red);
        out.push_back(c.green);
        out.push_back(c.blue);
        out.push_back(c.pad);
        Put16(out, static_cast<std::uint16_t>(c.u));
        Put16(out, static_cast<std::uint16_t>(c.v));
    }
    for (const auto b : p.box)
        Put16(out, static_cast<std::uint16_t>(b));
    Put32(out, static_cast<std::uint32_t>(p.texture));
    Put32(out, static_cast<std::uint32_t>(p.textureSource));
    Put16(out, static_cast<std::uint16_t>(p.vertexCount));
    out.push_back(p.byte66);
    out.push_back(p.mode);
    for (const auto i : p.indices)
        Put16(out, static_cast<std::uint16_t>(i));
}

// Group count, the distance list's offset, the {a, b, c, d} words, then the distances.
void PutPlanes(Bytes& out, const std::vector<ModelPlaneGroup>& groups) {
    const std::size_t start = out.size();
    Put32(out, static_cast<std::uint32_t>(groups.size()));
    // Holds the place of the distance list's offset, which is known only after the groups and is
    // patched in below, counted from this section's start.
    Put32(out, 0);
    for (const auto& g : groups) {
        std::uint32_t d = 0;
        for (int k = 0; k < 3; ++k) {
            const auto n = static_cast<std::uint32_t>(g.distances[k].size());
            if (n > 0xFF) throw std::invalid_argument("a normal holds at most 255 planes");
            // The plane count is split: its low 3 bits sit beside the normal's index, its upper 5
            // bits go into the group's fourth word, 5 bits per normal. Normal 4 with 10 planes
            // gives 4 x 8 + 2 = 34 here and 1 in its field of d. Together that is 8 bits, hence
            // the limit of 255.
            Put16(out, (g.normals[k] * 8u) | (n & 7));
            d |= (n >> 3) << (5 * k);
        }
        Put16(out, d);
    }
    Set32(out, start + 4, static_cast<std::uint32_t>(out.size() - start));
    // The distances carry no separators, so they must follow in the same group and normal order as
    // the counts.
    for (const auto& g : groups)
        for (const auto& list : g.distances)
            for (const auto distance : list)
                Put16(out, static_cast<std::uint16_t>(distance));
}

void PutGroups(Bytes& out, const std::vector<ModelBspGroup>& groups) {
    for (const auto& g : groups) {
        Put16(out, g.box);
        Put16(out, static_cast<std::uint32_t>(g.entries.size()));
        for (const auto& e : g.entries) {
            Put16(out, e.plane);
            // Stored as the polygon's offset in words within the polygon list, not as its index.
            Put16(out, e.polygon * (kModelPolygonSize / 4));
        }
    }
}

// Nodes in list order, each word-aligned; children patched once every node has its place.
void PutBsp(Bytes& out, const std::vector<ModelBspNode>& nodes, std::size_t partStart,
            std::vector<std::uint32_t>& nodeOffsets) {
    const std::size_t tree = out.size();
    std::vector<std::size_t> at;
    for (const auto& n : nodes) {
        Align4(out);
        at.push_back(out.size());
        // Two different bases: this offset, for the caller, is in bytes from the part's header,
        // while the child links below are in words from the tree's start.
        nodeOffsets.push_back(static_cast<std::uint32_t>(out.size() - partStart));
        Put16(out, n.plane);
        // Places for the front and back links, at bytes 2 to 5 of the node, patched in the last
        // loop because a child may stand later in the list than its parent.
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, static_cast<std::uint32_t>(n.first.size()));
        PutGroups(out, n.first);
        Put16(out, n.notRead);
        Put16(out, static_cast<std::uint32_t>(n.second.size()));
        PutGroups(out, n.second);
    }
    const auto child = [&](int index) -> std::uint16_t {
        // 0 can mean no child because it is the offset of the first node, the root.
        if (index < 0) return 0;
        if (static_cast<std::size_t>(index) >= nodes.size())
            throw std::invalid_argument("a BSP child past the node list");
        // The division is exact, as each node was aligned: a node 24 bytes into the tree is linked
        // as 6.
        return static_cast<std::uint16_t>((at[static_cast<std::size_t>(index)] - tree) / 4);
    };
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const auto front = child(nodes[i].front), back = child(nodes[i].back);
        out[at[i] + 2] = static_cast<std::uint8_t>(front);
        out[at[i] + 3] = static_cast<std::uint8_t>(front >> 8);
        out[at[i] + 4] = static_cast<std::uint8_t>(back);
        out[at[i] + 5] = static_cast<std::uint8_t>(back >> 8);
    }
}

ModelPartLayout PutPart(Bytes& out, const ModelPart& part) {
    Align4(out);
    ModelPartLayout layout;
    const std::size_t start = out.size();
    layout.header = static_cast<std::uint32_t>(start);
    // Reserves the header with zeros; its fields can be set only once the sections behind it have
    // their places.
    out.resize(start + kModelHeaderSize, 0);
    // Aligns before it answers, so calling it also pads the section just written; call it once
    // right before each section.
    const auto here = [&] {
        Align4(out);
        return static_cast<std::uint32_t>(out.size() - start);
    };

    layout.vertices = here();
    for (const auto& v : part.vertices)
        PutVector(out, v);
    layout.normals = here();
    for (const auto& n : part.normals)
        PutVector(out, n);
    layout.polygons = here();
    for (const auto& p : part.polygons)
        PutPolygon(out, p);
    layout.planes = here();
    PutPlanes(out, part.planeGroups);
    layout.boxes = here();
    Put32(out, static_cast<std::uint32_t>(part.boxes.size()));
    // The stored order has z2 ahead of x2 and y2.
    for (const auto& b : part.boxes)
        for (const auto v : {b.x1, b.y1, b.z1, b.z2, b.x2, b.y2})
            Put16(out, static_cast<std::uint16_t>(v));
    layout.ranges = here();
    Put32(out, static_cast<std::uint32_t>(part.ranges.perBox.size()));
    for (const auto r : part.ranges.perBox)
        Put32(out, r);
    Put32(out, static_cast<std::uint32_t>(part.ranges.pairs.size()));
    for (const auto& pair : part.ranges.pairs) {
        Put32(out, pair[0]);
        Put32(out, pair[1]);
    }
    Put32(out, part.ranges.trailing);
    layout.bsp = here();
    PutBsp(out, part.bsp, start, layout.bspNodes);
    layout.textures = here();
    Put32(out, static_cast<std::uint32_t>(part.textures.size()));
    for (const auto id : part.textures)
        Put32(out, static_cast<std::uint32_t>(id));
    Put32(out, 0xFFFFFFFFu);
    layout.end = here();

    // Dwords 6, 11 and 12 are offsets nothing reads: they point at the header itself.
    const std::uint32_t offsets[20] = {
        0,
        layout.vertices,
        static_cast<std::uint32_t>(part.vertices.size()),
        layout.normals,
        0,
        layout.polygons,
        0,
        layout.bsp,
        layout.planes,
        layout.boxes,
        layout.ranges,
        0,
        0,
        layout.textures,
        static_cast<std::uint16_t>(part.pick.x) |
            (static_cast<std::uint32_t>(static_cast<std::uint16_t>(part.pick.y)) << 16),
        static_cast<std::uint16_t>(part.pick.z) |
            (static_cast<std::uint32_t>(static_cast<std::uint16_t>(part.pick.pad)) << 16),
        0,
        part.needsPrimitiveSpace,
        part.sortGroup,
        0};
    // Dword 19 is written as 0 here; ModelBytes sets it when another part follows, so the last
    // part keeps the 0.
    for (std::size_t i = 0; i < 20; ++i)
        Set32(out, start + 4 * i, offsets[i]);
    return layout;
}

PlacedModel Place(Bytes& file, const Bytes& data) {
    PlacedModel placed;
    // Exact, because the resize below leaves the file at a whole number of sectors after each
    // model.
    placed.firstSector = static_cast<std::int16_t>(file.size() / kModelSectorSize);
    const std::size_t sectors = (data.size() + kModelSectorSize - 1) / kModelSectorSize;
    // Empty data still takes one sector, so each placed model has a sector of its own.
    placed.sectorCount = static_cast<std::int16_t>(sectors == 0 ? 1 : sectors);
    file.insert(file.end(), data.begin(), data.end());
    file.resize(
        (static_cast<std::size_t>(placed.firstSector) + placed.sectorCount) * kModelSectorSize, 0);
    return placed;
}

} // namespace

Bytes ModelBytes(const ModelDescription& model, std::vector<ModelPartLayout>* layout) {
    Bytes out;
    std::vector<ModelPartLayout> parts;
    for (const auto& part : model.parts)
        parts.push_back(PutPart(out, part));
    // Chain the parts: dword 19 of each holds the next header in words from the start.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        Set32(out, parts[i].header + 19 * 4, parts[i + 1].header / 4);
    if (layout) *layout = std::move(parts);
    return out;
}

PlacedModel ModelFileWriter::Add(const ModelDescription& model) {
    std::vector<ModelPartLayout> layout;
    const Bytes data = ModelBytes(model, &layout);
    PlacedModel placed = Place(m_bytes, data);
    placed.parts = std::move(layout);
    return placed;
}

// Stores the bytes unchecked and as given, so a test can place data that ModelBytes would not
// write; no part layout is filled in.
PlacedModel ModelFileWriter::AddRaw(const Bytes& data) {
    return Place(m_bytes, data);
}

// A cube around the origin with edges of 2 x half. The faces come in the order +x, -x, +y, -y, +z,
// -z, and the normals, planes and polygons keep that order, so that one index f serves for all of
// them.
ModelPart BoxModel(std::int16_t half, const std::array<BoxFace, 6>& faces) {
    ModelPart part;
    // Vertex i has x, y, z positive where bits 0, 1, 2 of i are set.
    for (int i = 0; i < 8; ++i)
        part.vertices.push_back({static_cast<std::int16_t>(i & 1 ? half : -half),
                                 static_cast<std::int16_t>(i & 2 ? half : -half),
                                 static_cast<std::int16_t>(i & 4 ? half : -half), 0});
    part.normals = {{kFixedOne, 0, 0, 0},  {-kFixedOne, 0, 0, 0}, {0, kFixedOne, 0, 0},
                    {0, -kFixedOne, 0, 0}, {0, 0, kFixedOne, 0},  {0, 0, -kFixedOne, 0}};
    // Each quad in the raster order (0 top left, 1 top right, 2 bottom left, 3 bottom right),
    // so that 0-1-3-2 runs around the face.
    constexpr std::int16_t kFaceCorners[6][4] = {{1, 3, 5, 7}, {0, 4, 2, 6}, {2, 6, 3, 7},
                                                 {0, 1, 4, 5}, {4, 5, 6, 7}, {0, 2, 1, 3}};
    // In the same raster order as the face corners: corner 1, the top right, gets (63, 0).
    constexpr std::int16_t kUv[4][2] = {{0, 0}, {63, 0}, {0, 63}, {63, 63}};
    ModelBspNode root;
    // A single node holds the whole cube, with one group that names box 0, the only box.
    root.first.push_back({0, {}});
    for (std::uint16_t f = 0; f < 6; ++f) {
        ModelPolygon p;
        const auto& look = faces[f];
        for (int c = 0; c < 4; ++c) {
            p.corners[static_cast<std::size_t>(c)] = {0,         0, look.red,  look.green,
                                                      look.blue, 0, kUv[c][0], kUv[c][1]};
            p.indices[static_cast<std::size_t>(c)] = kFaceCorners[f][c];
        }
        p.texture = look.texture;
        // Texture 0 stands for an untextured face, which takes mode 0 and stays out of the texture
        // list.
        p.mode = look.texture != 0 ? 8 : 0;
        part.polygons.push_back(p);
        root.first[0].entries.push_back({f, f});
    }
    // Each normal has one plane, at distance half. It is positive for the negative sides too,
    // since their normals point outward: -x at x = -half gives half.
    part.planeGroups = {{{0, 1, 2}, {{{half}, {half}, {half}}}},
                        {{3, 4, 5}, {{{half}, {half}, {half}}}}};
    part.boxes = {{static_cast<std::int16_t>(-half), static_cast<std::int16_t>(-half),
                   static_cast<std::int16_t>(-half), half, half, half}};
    part.ranges.perBox = {RangeWord(0, 8)};
    part.bsp = {root};
    // Lists each texture once, in order of first use, even when several faces share it.
    for (const auto& look : faces)
        if (look.texture != 0 && std::find(part.textures.begin(), part.textures.end(),
                                           look.texture) == part.textures.end())
            part.textures.push_back(look.texture);
    return part;
}

} // namespace kalv::testkit
