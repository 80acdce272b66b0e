// The front end's models of the demo set as the game draws them: each of the 59 menu images
// and the 16 save-panel buttons requested from the model cache at its row of the layout
// table, loaded and relocated at the frame's end, and drawn alone through the render list at
// the menu camera's distance into the 320 x 240 view. Each picture is kept as a golden
// checksum; the backdrop and one button in both looks are kept whole, for review.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "demo_world.h"
#include "model_scene.h"
#include "pixel_world.h"
#include "port/numbered_data.h"
#include "port_fixture.h"
#include "support/golden_image.h"
#include "support/raster_world.h"
#include "testkit/demo/menu_layout.h"

namespace demo_test {
namespace {

namespace ml = kalv::menu_layout;

// How far in front of the camera the menu puts its plates.
constexpr std::int32_t kMenuDistance = 1500;

struct ModelRow {
    std::int32_t file;
    int row;
    ml::SectorRange range;
    std::string name;
};

std::vector<ModelRow> AllRows() {
    std::vector<ModelRow> rows;
    char name[32];
    for (int i = 0; i < ml::kMenuImageCount; ++i) {
        std::snprintf(name, sizeof name, "demo_menu_%02d", i);
        rows.push_back({169, i, ml::kMenuImageTable[static_cast<std::size_t>(i)], name});
    }
    for (int m = 0; m < ml::kPanelModelCount; ++m) {
        std::snprintf(name, sizeof name, "demo_panel_%02d", m);
        rows.push_back({173, m, ml::PanelModelRange(m), name});
    }
    return rows;
}

// The pictures kept whole: the backdrop, and the start button plain and highlighted.
const std::set<std::string> kWholePictures = {"demo_menu_00", "demo_menu_08", "demo_menu_07"};

// A label's letters and shade show on its plate: somewhere down the middle columns a window
// lies wholly on the plate and shows more than one colour. (A slider's or a toggle's plate
// stands off the model's origin, so the window is looked for.)
bool LabelShows(const kalv::test::SurfacePixels& pixels) {
    constexpr int kLeft = 150, kRight = 170, kRows = 10;
    for (int top = 0; top + kRows <= pixels.height; ++top) {
        std::set<std::uint16_t> colours;
        bool onPlate = true;
        for (int y = top; y < top + kRows && onPlate; ++y) {
            for (int x = kLeft; x < kRight && onPlate; ++x) {
                onPlate = pixels.At(x, y) != 0;
                colours.insert(pixels.At(x, y));
            }
        }
        if (onPlate && colours.size() >= 2) return true;
    }
    return false;
}

class DemoModels : public graphics_test::RasterModeTest, public port_test::ModelScene {
protected:
    DemoModels() : RasterModeTest({320, 240}), tables(world, surface, Is8Bit()) {}
    ~DemoModels() override {
        ResetModelCache();
        port_test::ReleaseNumberedData();
    }
    void SetUp() override { ASSERT_TRUE(cd.OpenWithResourceList(world)); }
    void Render() {
        graphics_test::FillSurface(surface, 0);
        graphics_test::Frame frame(surface);
        RenderScene();
        RasterFlushLines(320, 240);
    }

    port_test::TestColourTables tables;
    port_test::AsyncSwitch async{false};
    port_test::SectionsMemory sections{0x400000};
    DemoCd cd{world.drive.drives};
};

TEST_P(DemoModels, EachMenuAndPanelModelLoadsAtItsRowAndDrawsInTheView) {
    std::int32_t slot = -1;
    for (const ModelRow& r : AllRows()) {
        SCOPED_TRACE(r.name);
        const std::int32_t node = RequestModel(r.file, r.range.firstSector, r.range.sectorCount, 0);
        ASSERT_GE(node, 0);
        EXPECT_EQ(ModelNodeWaitState(node), ModelNodeWait::kWaiting) << "loads at the frame's end";
        ServiceModelCache();
        ASSERT_EQ(ModelNodeWaitState(node), ModelNodeWait::kReady) << world.streams.error.Text();
        const std::optional<ModelReader> model = DrawableModel(node);
        ASSERT_TRUE(model.has_value()) << "relocated and checked";
        const bool labelled = model->U32(model->At(ModelHeader::kTextures)) > 0;

        if (slot < 0) {
            slot = Hang(0, 0, kMenuDistance, 0, DrawModelNode, static_cast<std::int16_t>(node));
        } else {
            g_DrawSlots[slot].node = static_cast<std::int16_t>(node);
        }
        Render();
        const kalv::test::SurfacePixels pixels = kalv::test::ReadSurfacePixels(surface);
        int covered = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                covered += pixels.At(x, y) != 0 ? 1 : 0;
        EXPECT_GT(covered, 40) << "the model shows in the view";
        EXPECT_LT(covered, r.row == 0 && r.file == 169 ? 320 * 240 : 320 * 240 / 4)
            << "a plate fills a small part of the view";
        if (labelled) {
            EXPECT_TRUE(LabelShows(pixels)) << "the label texture shows";
        }
        if (kWholePictures.count(r.name) != 0) {
            EXPECT_TRUE(kalv::test::MatchesGoldenImage(pixels, r.name));
        } else {
            EXPECT_TRUE(kalv::test::MatchesGoldenChecksum(pixels, r.name));
        }

        ReleaseModel(node);
        FreeModel(node);
    }
    EXPECT_EQ(errors.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(Pixels16, DemoModels, ::testing::Values(graphics_test::kModes[1]),
                         graphics_test::ModeName);

} // namespace
} // namespace demo_test
