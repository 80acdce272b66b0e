// Particles drawn by RenderScene into a 320 x 240 surface in both pixel modes: flat squares and
// textured sprite frames compared with golden pictures and with their hand-computed squares.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/resource.h"
#include "model_scene.h"
#include "pixel_world.h"
#include "port/particles.h"
#include "port_fixture.h"
#include "support/golden_image.h"
#include "support/raster_world.h"
#include "testkit/ctr_writer.h"
#include "testkit/resource_data.h"

namespace {

using graphics_test::Frame;

// Entries 1..8 of the root file: the eight 16 x 16 frames, frame f a disc of radius f + 1.
constexpr ResourceId kFirstFrame = MakeResourceId(0, 1);

int s_frame = 0;

// Frame s_frame: a disc of radius frame + 1 about (8, 8), its green rising with the frame.
kalv::testkit::Rgb FrameTexel(int u, int v) {
    const int du = u - 8, dv = v - 8;
    const bool ring = du * du + dv * dv <= (s_frame + 1) * (s_frame + 1);
    return kalv::testkit::Rgb{static_cast<std::uint8_t>(ring ? 0xF0 : 0),
                              static_cast<std::uint8_t>(ring ? 0x20 * s_frame : 0),
                              static_cast<std::uint8_t>(ring ? 0x40 : 0)};
}

class ParticlePictures : public graphics_test::RasterModeTest, public port_test::ModelScene {
protected:
    ParticlePictures() : RasterModeTest({320, 240}), tables(world, surface, Is8Bit()) {
        kalv::testkit::CtrWriter file;
        for (int f = 0; f < kEmitterFrames; ++f) {
            s_frame = f;
            file.Add("FRAME" + std::to_string(f), ResourceType::kTexture,
                     kalv::testkit::TextureData(16, 16, FrameTexel),
                     kalv::testkit::TextureHeader(16, 16, 0, 0));
        }
        EXPECT_TRUE(world.OpenResources(file));
        ResetParticles();
    }
    ~ParticlePictures() override { ResetParticles(); }

    void Render() {
        Frame frame(surface);
        RenderScene();
        RasterFlushLines(320, 240);
    }
    std::uint32_t At(int x, int y) { return graphics_test::PixelAt(surface, x, y); }
    std::string Name(const char* picture) const {
        return std::string("particles_") + picture + (Is8Bit() ? "_8bit" : "_16bit");
    }
    // An emitter of `count` particles placed by hand at (x, y, 0) with the given lives.
    std::int32_t Place(const EmitterDef& d, const std::vector<ParticlePosition>& particles) {
        const std::int32_t e = StartEmitter(d);
        EXPECT_GE(e, 0);
        for (std::size_t i = 0; i < particles.size(); ++i)
            g_ParticlePositions[g_Emitters[e].first + static_cast<std::int32_t>(i)] = particles[i];
        return e;
    }

    port_test::TestColourTables tables;
    port_test::SectionsMemory sections{0x100000};
};

EmitterDef Definition(std::uint32_t kind, std::uint8_t count) {
    EmitterDef d;
    d.count = count;
    d.size = 40;
    d.lifeBase = 16;
    d.lifeLimit = 16;
    d.red = 0x40;
    d.green = 0xC0;
    d.blue = 0xF8;
    d.extentX = d.extentY = 300;
    d.texture = kFirstFrame;
    d.flags = kind;
    PrepareEmitter(d);
    return d;
}

TEST_P(ParticlePictures, FlatSquaresMatchTheirGoldenPicture) {
    const EmitterDef d = Definition(kEmitterKindFlat, 3);
    const std::int32_t e = Place(d, {{0, 0, 0, 5}, {-200, -100, 0, 5}, {200, 60, -300, 5}});
    Hang(0, 0, 800, 0, DrawEmitter, static_cast<std::int16_t>(e));
    Render();
    EXPECT_TRUE(
        kalv::test::MatchesGoldenImage(kalv::test::ReadSurfacePixels(surface), Name("flat")));
    // The first square: side 40 x 240 / 800 + 1 = 13 from (160, 120).
    const std::uint32_t colour = Opaque((0x40 >> 3) << 10 | (0xC0 >> 3) << 5 | (0xF8 >> 3));
    EXPECT_EQ(At(160, 120), colour);
    EXPECT_EQ(At(171, 131), colour);
    EXPECT_EQ(At(159, 125), 0u);
    EXPECT_EQ(At(165, 119), 0u);
    // The third, nearer at z = 500: side 40 x 240 / 500 + 1 = 20 from (256, 148).
    EXPECT_EQ(At(256 + 10, 148 + 10), colour);
}

TEST_P(ParticlePictures, SpriteFramesMatchTheirGoldenPicture) {
    const EmitterDef d = Definition(kEmitterKindSprite, 4);
    const std::int32_t e =
        Place(d, {{-240, -120, 0, 16}, {-80, 0, 0, 12}, {80, 0, 0, 6}, {240, 120, 0, 1}});
    Hang(0, 0, 400, 0, DrawEmitter, static_cast<std::int16_t>(e));
    Render();
    EXPECT_TRUE(
        kalv::test::MatchesGoldenImage(kalv::test::ReadSurfacePixels(surface), Name("sprites")));
    StopEmitter(e);
}

TEST_P(ParticlePictures, ATexturedEmitterHoldsItsEightFramesUntilStopped) {
    auto references = [this] {
        std::vector<std::uint32_t> counts;
        for (int f = 0; f <= kEmitterFrames; ++f) {
            const CResource* r =
                ResourceOf(world.vezRes->Find(kFirstFrame + static_cast<ResourceId>(f)));
            counts.push_back(r ? r->ReferenceCount() : 0);
        }
        return counts;
    };
    const EmitterDef d = Definition(kEmitterKindSprite, 2);
    const std::int32_t e = StartEmitter(d);
    ASSERT_GE(e, 0);
    EXPECT_EQ(references(), (std::vector<std::uint32_t>{1, 1, 1, 1, 1, 1, 1, 1, 0}));
    StopEmitter(e);
    EXPECT_EQ(references(), std::vector<std::uint32_t>(9, 0));
    StopEmitter(e); // a second stop has nothing more to give back
    EXPECT_EQ(references(), std::vector<std::uint32_t>(9, 0));
    EXPECT_EQ(g_Emitters[e].active, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, ParticlePictures, ::testing::ValuesIn(graphics_test::kModes),
                         graphics_test::ModeName);

} // namespace
