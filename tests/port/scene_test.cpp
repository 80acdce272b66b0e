// Models drawn by RenderScene into a 320 x 240 surface in both pixel modes, as the game view
// draws them: a turned box with five flat faces and a textured one compared with golden
// pictures and with hand-computed projections, the same box cut by the near plane, a box
// behind the camera, two overlapping boxes and a semi-transparent face.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/palette.h"
#include "model_scene.h"
#include "pixel_world.h"
#include "port_fixture.h"
#include "support/golden_image.h"
#include "support/raster_world.h"
#include "support/recording_renderer.h"
#include "testkit/ctr_writer.h"
#include "testkit/resource_data.h"

namespace {

using graphics_test::Frame;
using kalv::testkit::BoxFace;
using kalv::testkit::BoxModel;
using port_test::ModelInSection;

// The first entry of the root file: a 64 x 64 texture of 8 x 8 checks.
constexpr ResourceId kChecks = MakeResourceId(0, 1);

// Faces +x, -x, +y, -y, +z, -z; -z is textured.
constexpr std::array<BoxFace, 6> kFaces = {{{0xF8, 0x40, 0x40, 0},
                                            {0x40, 0xF8, 0x40, 0},
                                            {0x40, 0x40, 0xF8, 0},
                                            {0xF8, 0xF8, 0x40, 0},
                                            {0x40, 0xF8, 0xF8, 0},
                                            {0, 0, 0, kChecks}}};

std::uint32_t Colour15(const BoxFace& face) {
    return ((face.red >> 3u) << 10) | ((face.green >> 3u) << 5) | (face.blue >> 3u);
}

// Every face of one colour and drawing mode.
std::array<BoxFace, 6> Plain(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    std::array<BoxFace, 6> faces;
    faces.fill({red, green, blue, 0});
    return faces;
}

class Scene : public graphics_test::RasterModeTest, public port_test::ModelScene {
protected:
    Scene() : RasterModeTest({320, 240}), tables(world, surface, Is8Bit()) {
        kalv::testkit::CtrWriter file;
        file.Add("CHECKS", ResourceType::kTexture,
                 kalv::testkit::TextureData(64, 64,
                                            [](int u, int v) {
                                                const bool light = ((u >> 3) + (v >> 3)) % 2 == 0;
                                                return kalv::testkit::Rgb{
                                                    static_cast<std::uint8_t>(light ? 0xF0 : 0x30),
                                                    static_cast<std::uint8_t>(light ? 0xE0 : 0x20),
                                                    0x80};
                                            }),
                 kalv::testkit::TextureHeader(64, 64, 0, 0));
        EXPECT_TRUE(world.OpenResources(file));
        EXPECT_NE(world.vezRes->Get(kChecks, ResourceType::kTexture, 1), nullptr);
    }

    // One frame of the game view: the scene, then every pixel no polygon covered in colour 0.
    void Render() {
        Frame frame(surface);
        RenderScene();
        RasterFlushLines(320, 240);
    }
    std::uint32_t At(int x, int y) { return graphics_test::PixelAt(surface, x, y); }
    std::string Name(const char* picture) const {
        return std::string("scene_") + picture + (Is8Bit() ? "_8bit" : "_16bit");
    }

    port_test::TestColourTables tables;
    port_test::SectionsMemory sections{0x100000};
};

TEST_P(Scene, ATurnedBoxMatchesItsGoldenPictureAndItsProjection) {
    const ModelInSection box(BoxModel(100, kFaces));
    Hang(0, 0, 1000, 512, DrawModelNode, box.Index());
    Render();
    EXPECT_TRUE(
        kalv::test::MatchesGoldenImage(kalv::test::ReadSurfacePixels(surface), Name("turned_box")));

    // Turned by an eighth of a turn, the nearest vertical edge lies on the centre line at
    // z = 1000 - 141 and the silhouette's edges at x = +-141, z = 1000: columns
    // 160 +- 141 x 240 / 1000 = 126.2 and 193.8; the near edge reaches 120 +- 100 x 240 / 859.
    const std::uint32_t background = At(0, 0);
    EXPECT_EQ(background, 0u);
    const std::uint32_t left = At(150, 120);
    const std::uint32_t right = At(170, 120);
    EXPECT_NE(left, background);
    EXPECT_NE(right, background);
    EXPECT_NE(left, right);
    for (int x = 128; x <= 192; ++x)
        EXPECT_NE(At(x, 120), background) << x;
    for (int x : {0, 100, 124, 196, 220, 319})
        EXPECT_EQ(At(x, 120), background) << x;
    EXPECT_NE(At(158, 94), background);
    EXPECT_NE(At(158, 146), background);
    EXPECT_EQ(At(158, 91), background);
    EXPECT_EQ(At(158, 149), background);
    // One of the two faces shown is flat, the other carries the checks.
    const std::uint32_t flat = At(140, 110) == At(140, 130) ? At(140, 110) : At(180, 110);
    EXPECT_TRUE(flat == Opaque(Colour15(kFaces[0])) || flat == Opaque(Colour15(kFaces[1])))
        << std::hex << flat;
}

TEST_P(Scene, ABoxCrossingTheNearPlaneIsCutThere) {
    // Frame at z = 150, turned as above: the nearest edge lies at z = 8 in the screen-scaled
    // view space, the silhouette corners at x = -213 and 212, z = 150. Both faces shown are cut
    // at z = 16, t = (16 - 150) / (8 - 150), at x = -13 and 11: screen columns 160 + 10 x =
    // 30 and 270. From there they reach past the screen's sides, top and bottom.
    const ModelInSection box(BoxModel(100, kFaces));
    Hang(0, 0, 150, 512, DrawModelNode, box.Index());
    Render();
    EXPECT_TRUE(
        kalv::test::MatchesGoldenImage(kalv::test::ReadSurfacePixels(surface), Name("near_box")));
    const std::uint32_t red = Opaque(Colour15(kFaces[0]));
    for (int y : {0, 60, 120, 180, 239}) {
        for (int x = 272; x < 320; ++x)
            ASSERT_EQ(At(x, y), red) << x << "," << y;
        for (int x = 0; x < 28; ++x)
            ASSERT_NE(At(x, y), 0u) << x << "," << y;
        for (int x = 32; x < 268; ++x)
            ASSERT_EQ(At(x, y), 0u) << x << "," << y;
    }
}

TEST_P(Scene, ABoxBehindTheCameraDrawsNothing) {
    const ModelInSection box(BoxModel(100, kFaces));
    Hang(0, 0, -1000, 512, DrawModelNode, box.Index());
    for (std::uint32_t i = 0; i < 8; ++i)
        ModelVertexBuffer()[i].code = 0xDEAD;
    Render();
    for (std::uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(ModelVertexBuffer()[i].code, 0xDEADu) << i;
    for (int y = 0; y < 240; y += 3)
        for (int x = 0; x < 320; x += 3)
            ASSERT_EQ(At(x, y), 0u) << x << "," << y;
}

TEST_P(Scene, TheNearerBoxHidesTheFartherAndATranslucentOneShowsIt) {
    const BoxFace nearFace{0xF8, 0x40, 0x40, 0};
    const BoxFace farFace{0x40, 0x40, 0xF8, 0};
    const ModelInSection farBox(BoxModel(100, Plain(0x40, 0x40, 0xF8)));
    auto nearFaces = Plain(0xF8, 0x40, 0x40);
    kalv::testkit::ModelPart nearPart = BoxModel(60, nearFaces);
    const ModelInSection nearBox(nearPart);
    // The farther box is hung first: the sort puts the nearer first, and the coverage keeps the
    // farther box's pixels out of what the nearer drew.
    Hang(40, 0, 1200, 0, DrawModelNode, farBox.Index());
    const std::int32_t nearSlot = Hang(0, 0, 700, 0, DrawModelNode, nearBox.Index());
    Render();
    EXPECT_EQ(At(160, 120), Opaque(Colour15(nearFace)));
    // The nearer box's front face ends at 160 + 60 x 240 / 640 = 182.5, the farther one's at
    // 160 + 140 x 240 / 1100 = 190.5.
    EXPECT_EQ(At(187, 120), Opaque(Colour15(farFace)));
    EXPECT_EQ(At(20, 120), 0u);

    // The nearer box semi-transparent: its front face is averaged with the farther box.
    for (kalv::testkit::ModelPolygon& p : nearPart.polygons)
        p.mode = 2;
    const ModelInSection glassBox(nearPart);
    g_DrawSlots[nearSlot].node = glassBox.Index();
    Render();
    EXPECT_EQ(At(160, 120), Blended(Colour15(nearFace), Opaque(Colour15(farFace))));
    EXPECT_EQ(At(187, 120), Opaque(Colour15(farFace)));
}

TEST_P(Scene, ATexturedFaceWithoutTextureShowsTheOffscreenPage) {
    kalv::testkit::ModelPart part = BoxModel(100, Plain(10, 20, 30));
    for (kalv::testkit::ModelPolygon& p : part.polygons)
        p.mode = 8 | 1; // textured and gouraud, with texture id 0
    const ModelInSection box(part);
    Hang(0, 0, 1000, 0, DrawModelNode, box.Index());
    // Without a page the face has no texture and draws nothing.
    Render();
    EXPECT_EQ(At(160, 120), 0u);

    port_test::GamePage page;
    ASSERT_NE(page.page->surface, nullptr);
    const std::uint32_t texel = Is8Bit() ? 0x37u : 0x1234u;
    graphics_test::FillSurface(page.Surface(), texel);
    Render();
    EXPECT_EQ(At(160, 120), texel);
    EXPECT_EQ(At(140, 100), texel);
    // The face nearest the camera (-z, the sixth) now draws plain textured in the model too.
    const std::uint64_t polygons =
        ModelReader(box.Node().data, kSectorSize, 0).Dword(ModelHeader::kPolygons);
    EXPECT_EQ(box.Node().data[polygons + 5 * 76 + 67], 8);

    kalv::test::RecordingRenderers raster;
    Render();
    ASSERT_EQ(raster.calls.size(), 1u);
    EXPECT_EQ(raster.calls[0].renderer, "PolyT");
    EXPECT_EQ(raster.calls[0].polygon.textureHandle, page.page->surface);
    for (const RasterVertex& v : raster.calls[0].polygon.vertices)
        EXPECT_EQ((std::vector<int>{v.red, v.green, v.blue}), (std::vector<int>{248, 248, 248}));
}

INSTANTIATE_TEST_SUITE_P(Modes, Scene, ::testing::ValuesIn(graphics_test::kModes),
                         graphics_test::ModeName);

} // namespace
