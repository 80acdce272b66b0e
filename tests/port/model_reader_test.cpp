// The model check over files from the model writer: a sound model passes, and each kind of
// damage is named instead of letting the renderer read past its data or loop.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/output_stream.h"
#include "port/model_reader.h"
#include "support/library_heap.h"
#include "testkit/model_writer.h"

namespace {

using kalv::testkit::Bytes;
using kalv::testkit::ModelPartLayout;

void Set16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
    Set16(b, at, v & 0xFFFF);
    Set16(b, at + 2, v >> 16);
}

// A box model with a second, empty BSP node as the root's front child, as one sector.
struct Fixture {
    Bytes data;
    ModelPartLayout layout;
    Fixture() {
        auto part = kalv::testkit::BoxModel(64, {{{1, 2, 3, 0}, {0, 0, 0, 0x2001}}});
        part.bsp.push_back({});
        part.bsp[0].front = 1;
        std::vector<ModelPartLayout> parts;
        data = kalv::testkit::ModelBytes({{part}}, &parts);
        data.resize(kalv::testkit::kModelSectorSize, 0);
        layout = parts[0];
    }
    std::string Check() const { return CheckModel(ModelReader(data.data(), data.size(), 0)); }
};

TEST(ModelCheck, ASoundModelPassesAndReadsBack) {
    const Fixture f;
    EXPECT_EQ(f.Check(), "");
    const ModelReader m(f.data.data(), f.data.size(), 0);
    EXPECT_EQ(m.VertexAt(7), (ShortVector{64, 64, 64, 0}));
    EXPECT_EQ(m.Dword(ModelHeader::kVertexCount), 8u);
}

TEST(ModelCheck, DamageIsNamed) {
    struct Case {
        const char* name;
        std::function<void(Bytes&, const ModelPartLayout&)> damage;
        std::string what;
    };
    const std::vector<Case> cases = {
        {"table offset past the section",
         [](Bytes& b, const ModelPartLayout&) { Set32(b, 4 * 9, 4000); },
         "table offset past the section (dword 9)"},
        {"vertex count", [](Bytes& b, const ModelPartLayout&) { Set32(b, 8, 3000); },
         "vertex count 3000"},
        {"vertex list past the data", [](Bytes& b, const ModelPartLayout&) { Set32(b, 8, 2000); },
         "vertex list past the data"},
        {"box count", [](Bytes& b, const ModelPartLayout& l) { Set32(b, l.boxes, 257); },
         "box count 257"},
        {"BSP child pointing back at its node",
         [](Bytes& b, const ModelPartLayout& l) {
             Set16(b, l.bspNodes[1] + 2, (l.bspNodes[1] - l.bsp) / 4);
         },
         "BSP child before its node"},
        {"polygon index past the vertices",
         [](Bytes& b, const ModelPartLayout& l) { Set16(b, l.polygons + 76 * 3 + 70, 8); },
         "polygon vertex index past the vertices"},
        {"polygon vertex count",
         [](Bytes& b, const ModelPartLayout& l) { Set16(b, l.polygons + 64, 5); },
         "polygon with 5 vertices"},
        {"polygon offset past the data",
         [](Bytes& b, const ModelPartLayout& l) { Set16(b, l.bsp + 12 + 2, 0x7FFF); },
         "polygon past the polygon table"},
        {"group box past the boxes",
         [](Bytes& b, const ModelPartLayout& l) { Set16(b, l.bsp + 8, 1); },
         "polygon group box past the box table"},
        {"plane distances past the data",
         [](Bytes& b, const ModelPartLayout& l) { Set16(b, l.planes + 8 + 6, 0x7FFF); },
         "plane distances past the data"},
        {"normal offset past the data",
         [](Bytes& b, const ModelPartLayout& l) { Set16(b, l.planes + 8, 0xFFF9); },
         "normal offset past the normal table"},
        {"vertex range past the vertex list",
         [](Bytes& b, const ModelPartLayout& l) {
             Set32(b, l.ranges + 4, kalv::testkit::RangeWord(4, 5));
         },
         "vertex range past the vertex list"},
        {"texture list longer than the data",
         [](Bytes& b, const ModelPartLayout& l) { Set32(b, l.textures, 1000); },
         "texture list past the data"},
    };
    for (const auto& c : cases) {
        Fixture f;
        c.damage(f.data, f.layout);
        EXPECT_EQ(f.Check(), c.what) << c.name;
    }
}

TEST(ModelCheck, ADamagedModelIsReportedOnceOnTheErrorStream) {
    kalv::test::ReportCapture errors;
    COutputStream* const previous = cerr;
    cerr = &errors.stream;
    Fixture f;
    EXPECT_TRUE(CheckModelReported(ModelReader(f.data.data(), f.data.size(), 0), 110, 3, 2));
    Set32(f.data, 8, 3000);
    EXPECT_FALSE(CheckModelReported(ModelReader(f.data.data(), f.data.size(), 0), 110, 3, 2));
    cerr = previous;
    EXPECT_EQ(errors.Text(), "Model [110:3:2] damaged: vertex count 3000 (models.cpp)\n");
}

TEST(ModelCheck, MorePlanesThanThePlaneBitsHold) {
    kalv::testkit::ModelPart part;
    part.normals.resize(1);
    part.bsp.resize(1);
    // 2 x 765 + 510 + 8: exactly the 2048 planes the renderer's plane bits hold.
    const std::vector<std::int16_t> full(255, 1);
    part.planeGroups.assign(2, {{0, 0, 0}, {full, full, full}});
    part.planeGroups.push_back({{0, 0, 0}, {full, full, std::vector<std::int16_t>(8, 1)}});
    Bytes data = kalv::testkit::ModelBytes({{part}});
    EXPECT_EQ(CheckModel(ModelReader(data.data(), data.size(), 0)), "");
    part.planeGroups.push_back({{0, 0, 0}, {std::vector<std::int16_t>{1}, {}, {}}});
    data = kalv::testkit::ModelBytes({{part}});
    EXPECT_EQ(CheckModel(ModelReader(data.data(), data.size(), 0)), "plane count 2049");
}

TEST(ModelCheck, APartNearTheSectionEndReadsNothingPastIt) {
    const Fixture f;
    for (const std::size_t offset : {f.data.size() - 40, f.data.size(), f.data.size() + 8}) {
        const ModelReader m(f.data.data(), f.data.size(), offset);
        EXPECT_EQ(CheckModel(m), "header past the section") << offset;
        EXPECT_EQ(m.Dword(ModelHeader::kNextPart), 0u);
    }
}

} // namespace
