// The demo's figures as the game loads them from the demo CD: the three bodies in the crew's
// costumes, standing and at two frames of the walk, kept as golden pictures.
#include <gtest/gtest.h>

#include "demo_world.h"
#include "model_scene.h"
#include "pixel_world.h"
#include "port/graphics_glue.h"
#include "port/numbered_data.h"
#include "port_fixture.h"
#include "support/golden_image.h"
#include "support/raster_world.h"
#include "world/figure.h"
#include "world/figure_data.h"
#include "world/figure_pose.h"

namespace demo_test {
namespace {

class DemoFigures : public graphics_test::RasterModeTest, public port_test::ModelScene {
protected:
    DemoFigures() : RasterModeTest({320, 240}), tables(world, surface, Is8Bit()) {}
    ~DemoFigures() override {
        for (Figure& f : figures) {
            UnloadFigureLimbs(f);
            DetachFigure(f);
        }
        FreeFigureData();
        ResetModelCache();
        FreePrimitiveBuffers();
        port_test::ReleaseNumberedData();
    }
    void SetUp() override {
        ASSERT_TRUE(cd.OpenWithResourceList(world));
        AllocPrimitiveBuffers(51);
        ResetFigureDefaults();
        LoadFigureSequences();
        LoadLimbModels();
        // The camera at mid-body height, 1000 in front of the figures: its x and y turned as
        // the game's view is, so that up is up on the screen.
        CoordFrame* camera = CameraFrame();
        SetIdentityMatrix(camera->local.rotation);
        camera->local.rotation.m[0][0] = -kFixedOne;
        camera->local.rotation.m[1][1] = -kFixedOne;
        SetFramePosition(camera, 0, 330, 0);
        s_test = this;
        SetVisibilityCallback(ShowFigures);
        // Male, female and droid in the costumes of crew groups 0, 1 and 4.
        const std::int32_t rows[] = {0, 1, 4};
        for (int body = 0; body < 3; ++body) {
            Figure& f = figures[body];
            f.wantedAnimation = 2;
            f.costumeRow = static_cast<std::uint8_t>(rows[body]);
            AttachFigure(RootFrame(), body, f);
            SetFramePosition(f.rootFrame, 450 * (1 - body), 0, 1000);
            LoadFigureLimbs(f);
        }
        for (int i = 0; i < 20 && ModelListHead(ModelList::kQueued) >= 0; ++i)
            ServiceModelCache();
        for (Figure& f : figures)
            ShowFigureLimbs(f);
        ASSERT_EQ(errors.Text(), "");
    }
    // Every figure turned about the vertical by the angle, posed at the frame of the sequence.
    void Pose(std::int32_t turn, std::int32_t sequence, std::int32_t frame) {
        for (Figure& f : figures) {
            SetIdentityMatrix(f.rootFrame->local.rotation);
            RotateFrameY(f.rootFrame, turn);
            const std::optional<FigureSequence> s = PeekFigureSequence(f.bodyType, sequence);
            ASSERT_TRUE(s);
            f.currentSequence = static_cast<std::uint8_t>(sequence);
            PoseFigure(f, *s, frame);
        }
    }
    kalv::test::SurfacePixels Render() { return RenderScenePixels(surface); }
    static void ShowFigures(VisibleList* list) {
        list->count = 0;
        for (const Figure& f : s_test->figures)
            ShowDrawGroup(f.limbGroup);
        SortDrawSlots(list->entries, list->count);
    }

    static inline DemoFigures* s_test = nullptr;
    port_test::TestColourTables tables;
    port_test::AsyncSwitch async{false};
    port_test::SectionsMemory sections{0x300000};
    DemoCd cd{world.drive.drives};
    Figure figures[3];
};

TEST_P(DemoFigures, EachBodyStandsAndWalksInItsCostume) {
    // Facing the camera, standing.
    Pose(2048, 2, 0);
    EXPECT_TRUE(kalv::test::MatchesGoldenImage(Render(), "demo_figures_stand"));
    // Seen from the side at the walk's widest stride and as the legs pass.
    Pose(1024, 0, 0);
    EXPECT_TRUE(kalv::test::MatchesGoldenImage(Render(), "demo_figures_walk_stride"));
    Pose(1024, 0, 2);
    EXPECT_TRUE(kalv::test::MatchesGoldenImage(Render(), "demo_figures_walk_pass"));
    EXPECT_EQ(errors.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(Pixels16, DemoFigures, ::testing::Values(graphics_test::kModes[1]),
                         graphics_test::ModeName);

} // namespace
} // namespace demo_test
