// The model check over files from the model writer: a sound model passes, and each kind of
// damage is named instead of letting the renderer read past its data or loop.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/output_stream.h"
#include "model_damage.h"
#include "port/model_reader.h"
#include "support/library_heap.h"
#include "testkit/model_writer.h"

namespace {

using kalv::testkit::Bytes;
using kalv::testkit::ModelPartLayout;

// A box model with a second, empty BSP node as the root's front child, as one sector.
struct Fixture {
    Bytes data;
    ModelPartLayout layout;
    Fixture() {
        std::vector<ModelPartLayout> parts;
        data = kalv::testkit::ModelBytes({{model_test::DamageableBox(0x2001)}}, &parts);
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
    for (const auto& c : model_test::ModelDamages()) {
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
    kalv::testkit::PutLE32(f.data, 8, 3000);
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
