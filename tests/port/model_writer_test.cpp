// The model-file writer: the encodings a reader must undo (plane counts split over two
// words, child and polygon offsets in words, the part chain) and whole-sector placement.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "testkit/model_writer.h"

namespace {

using kalv::testkit::Bytes;
using kalv::testkit::ModelFileWriter;
using kalv::testkit::ModelPart;
using kalv::testkit::ModelPartLayout;

std::uint32_t U16(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8);
}
std::uint32_t U32(const Bytes& b, std::size_t at) {
    return U16(b, at) | (U16(b, at + 2) << 16);
}

TEST(ModelWriter, PlaneCountsSplitBetweenTheNormalWordsAndTheCountWord) {
    ModelPart part;
    part.normals.resize(3);
    // 13 = 0b1101: low three bits with the normal, the rest in d; 0 and 255 at the edges.
    part.planeGroups = {
        {{2, 0, 1}, {std::vector<std::int16_t>(13, 5), {}, std::vector<std::int16_t>(255, -7)}}};
    std::vector<ModelPartLayout> layout;
    const Bytes b = kalv::testkit::ModelBytes({{part}}, &layout);
    const std::size_t table = layout[0].planes;
    EXPECT_EQ(U32(b, table), 1u);
    const std::uint32_t a = U16(b, table + 8), bw = U16(b, table + 10), c = U16(b, table + 12),
                        d = U16(b, table + 14);
    EXPECT_EQ(a & 0xFFF8, 16u);
    EXPECT_EQ(bw & 0xFFF8, 0u);
    EXPECT_EQ(c & 0xFFF8, 8u);
    EXPECT_EQ(((d & 0x1F) << 3) | (a & 7), 13u);
    EXPECT_EQ((((d >> 5) & 0x1F) << 3) | (bw & 7), 0u);
    EXPECT_EQ((((d >> 10) & 0x1F) << 3) | (c & 7), 255u);
    const std::size_t distances = table + U32(b, table + 4);
    EXPECT_EQ(static_cast<std::int16_t>(U16(b, distances + 12 * 2)), 5);
    EXPECT_EQ(static_cast<std::int16_t>(U16(b, distances + 13 * 2)), -7);
    EXPECT_EQ(layout[0].boxes - layout[0].planes, 16u + (13 + 255) * 2);
}

TEST(ModelWriter, BoxModelTablesAreWhereTheHeaderSays) {
    auto part = kalv::testkit::BoxModel(
        100, {{{255, 0, 0, 0}, {0, 0, 0, 0x1234}, {}, {}, {}, {0, 0, 0, 0x1234}}});
    part.pick = {1, 200, 3, 0};
    std::vector<ModelPartLayout> layout;
    const Bytes b = kalv::testkit::ModelBytes({{part}}, &layout);
    const auto& l = layout[0];
    EXPECT_EQ(U32(b, 4), l.vertices);
    EXPECT_EQ(U32(b, 8), 8u);
    EXPECT_EQ(U32(b, 12), l.normals);
    EXPECT_EQ(U32(b, 20), l.polygons);
    EXPECT_EQ(U32(b, 28), l.bsp);
    EXPECT_EQ(U32(b, 32), l.planes);
    EXPECT_EQ(U32(b, 36), l.boxes);
    EXPECT_EQ(U32(b, 40), l.ranges);
    EXPECT_EQ(U32(b, 52), l.textures);
    EXPECT_EQ(U32(b, 56), 1u | (200u << 16));
    EXPECT_EQ(U32(b, 76), 0u);
    EXPECT_EQ(l.planes - l.polygons, 6u * 76);

    // Vertex 7 is the all-positive corner; the box in its stored order.
    EXPECT_EQ(static_cast<std::int16_t>(U16(b, l.vertices + 7 * 8 + 4)), 100);
    const std::int16_t box[6] = {-100, -100, -100, 100, 100, 100};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(static_cast<std::int16_t>(U16(b, l.boxes + 4 + 2 * i)), box[i]);
    // The first face is flat-coloured, the second textured (mode at 67, texture at 56).
    EXPECT_EQ(b[l.polygons + 67], 0u);
    EXPECT_EQ(b[l.polygons + 76 + 67], 8u);
    EXPECT_EQ(U32(b, l.polygons + 76 + 56), 0x1234u);
    // One node, no children, one group of six entries addressing the polygons in words.
    EXPECT_EQ(U16(b, l.bsp + 2), 0u);
    EXPECT_EQ(U16(b, l.bsp + 6), 1u);
    EXPECT_EQ(U16(b, l.bsp + 10), 6u);
    EXPECT_EQ(U16(b, l.bsp + 12 + 4 * 5 + 2), 5u * 19);
    // The shared texture is listed once, then -1.
    EXPECT_EQ(U32(b, l.textures), 1u);
    EXPECT_EQ(U32(b, l.textures + 8), 0xFFFFFFFFu);
}

TEST(ModelWriter, BspChildrenAreWordOffsetsFromTheTreeStart) {
    ModelPart part;
    part.bsp.resize(3);
    part.bsp[0].front = 2;
    part.bsp[0].back = 1;
    part.bsp[1].first = {{0, {{1, 2}}}};
    std::vector<ModelPartLayout> layout;
    const Bytes b = kalv::testkit::ModelBytes({{part}}, &layout);
    const auto& l = layout[0];
    ASSERT_EQ(l.bspNodes.size(), 3u);
    EXPECT_EQ(U16(b, l.bsp + 2), (l.bspNodes[2] - l.bsp) / 4);
    EXPECT_EQ(U16(b, l.bsp + 4), (l.bspNodes[1] - l.bsp) / 4);
    EXPECT_EQ(l.bspNodes[2] - l.bspNodes[1], 20u); // 8 + 4 + one entry + 4
}

TEST(ModelWriter, PartsChainAndModelsStartOnWholeSectors) {
    ModelFileWriter file;
    const auto one = file.Add({{ModelPart{}}});
    const auto big = kalv::testkit::BoxModel(10, {});
    const auto three = file.Add({{big, big, big}});
    const Bytes& b = file.Build();
    EXPECT_EQ(one.firstSector, 0);
    EXPECT_EQ(one.sectorCount, 1);
    EXPECT_EQ(three.firstSector, 1);
    ASSERT_EQ(three.parts.size(), 3u);
    const std::size_t start = 2048;
    EXPECT_EQ(U32(b, start + 76), three.parts[1].header / 4);
    EXPECT_EQ(U32(b, start + three.parts[1].header + 76), three.parts[2].header / 4);
    EXPECT_EQ(U32(b, start + three.parts[2].header + 76), 0u);
    EXPECT_EQ(b.size() % 2048, 0u);
    EXPECT_EQ(b.size(), 2048u * (1 + static_cast<std::size_t>(three.sectorCount)));
    EXPECT_EQ(file.AddRaw(Bytes(2049, 1)).sectorCount, 2);
}

} // namespace
