// The screen change: the ease's curve, the look target and the camera arriving on their frames,
// the texts and hot areas at the end of the move, the wait for the last image, the backdrop's
// move; and the release of the items that leave both tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "menu_fixture.h"
#include "port/sections.h"
#include "support/library_heap.h"

namespace menu_test {
namespace {

TEST(MenuEase, RunsFromZeroToFullOverTheSteps) {
    for (std::int32_t n : {40, 50}) {
        EXPECT_EQ(MenuEase(n, 0), 0);
        EXPECT_EQ(MenuEase(n, n - 1), 16384);
        for (std::int32_t i = 1; i < n; ++i)
            EXPECT_GE(MenuEase(n, i), MenuEase(n, i - 1)) << n << " " << i;
        EXPECT_NEAR(MenuEase(n, (n - 1) / 2), 8192, 400);
    }
    EXPECT_EQ(EaseValue(100, 1000, 16384), 1100);
    EXPECT_EQ(EaseValue(0, 3000000, 16384), 3000000) << "a long move does not overflow";
}

// One frame of the transition, with what it did: T before, the texts, the hot areas.
struct FrameRecord {
    std::int32_t transition;
    LongVector look;
    LongVector camera;
    std::vector<std::string> events;
};

class MenuTransition : public MenuFixture {
protected:
    MenuTransition() {
        SetupMenuScene(false);
        AddMenuButton(0, 1, 2, -1, -1, -1, -1, nullptr, nullptr);
        AddMenuButton(1, 3, 4, -1, -1, -1, -1, nullptr, nullptr);
        SetMenuItemCount(2);
        SetMenuTextCallback([] { Note("texts"); });
        SetMenuLookTarget(100, 200, 300);
        SetMenuCameraTarget(-400, 500, 1600);
        streams.out.Clear();
    }
    // Runs the frames; `drawn` says whether a frame is drawn after each.
    std::vector<FrameRecord> Run(int frames, bool drawn) {
        std::vector<FrameRecord> out;
        for (int f = 0; f < frames; ++f) {
            g_events.clear();
            const std::int32_t t = g_MenuScene.transition;
            StepMenuTransition();
            out.push_back({t, g_MenuScene.lookNow, g_MenuScene.cameraNow, g_events});
            if (drawn) g_MenuScene.hotAreasPending = 0;
        }
        return out;
    }
    static bool Has(const FrameRecord& r, const std::string& line) {
        return std::find(r.events.begin(), r.events.end(), line) != r.events.end();
    }
};

TEST_F(MenuTransition, LookArrivesAt49CameraAt59TextsFrom60HotAreasAt62) {
    const LongVector look{100, 200, 300};
    const LongVector camera{-400, 500, 1600};
    const LongVector cameraStart{0, 1000, -1000};
    const std::vector<FrameRecord> frames = Run(70, true);
    for (const FrameRecord& r : frames) {
        SCOPED_TRACE(r.transition);
        EXPECT_EQ(r.look == look, r.transition >= 49);
        EXPECT_EQ(r.camera == camera, r.transition >= 59);
        if (r.transition <= 20) {
            EXPECT_EQ(r.camera, cameraStart);
        }
        EXPECT_EQ(Has(r, "texts"), r.transition >= 59) << "texts once T has reached 60";
        EXPECT_EQ(Has(r, "clear hot areas"), r.transition < 58);
    }
    EXPECT_NE(frames[48].look, look) << "not before frame 49";
    // T: 0..59, then 61 held for one frame until a frame is drawn, then 62 for good.
    EXPECT_EQ(frames[60].transition, 61);
    EXPECT_EQ(frames[61].transition, 62);
    EXPECT_EQ(frames[69].transition, 62);
    int built = 0;
    for (const FrameRecord& r : frames)
        built += Has(r, "hot area 0") ? 1 : 0;
    EXPECT_EQ(built, 1) << "built once";
    EXPECT_TRUE(Has(frames[60], "hot area 1"));
    // One line per item, then the list.
    std::istringstream out(streams.out.Text());
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind(">>Adding Hot Area (", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind(">>Adding Hot Area (", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], ">>Building Hot Area List");
}

TEST_F(MenuTransition, WithoutADrawnFrameTheHotAreasWait) {
    const std::vector<FrameRecord> frames = Run(80, false);
    EXPECT_EQ(frames.back().transition, 61);
    for (const FrameRecord& r : frames)
        EXPECT_FALSE(Has(r, "hot area 0"));
    g_MenuScene.hotAreasPending = 0;
    g_events.clear();
    StepMenuTransition();
    EXPECT_EQ(g_MenuScene.transition, 62);
    EXPECT_EQ(g_events, (std::vector<std::string>{"texts", "hot area 0", "hot area 1"}));
}

TEST_F(MenuTransition, NothingMovesWhileTheLastImageLoads) {
    ResetModelCache();
    g_MenuScene.imageNodes[kLastMenuImage] = RequestModel(kMenuImageFile, 0, 1, 0);
    ASSERT_EQ(ModelNodeWaitState(g_MenuScene.imageNodes[kLastMenuImage]), ModelNodeWait::kWaiting);
    for (const FrameRecord& r : Run(10, true)) {
        EXPECT_EQ(r.transition, 0);
        EXPECT_EQ(r.look, (LongVector{0, -1000, -980}));
    }
    ResetModelCache();
    g_MenuScene.imageNodes[kLastMenuImage] = -1;
    Run(1, true);
    EXPECT_EQ(g_MenuScene.transition, 1);
}

TEST_F(MenuTransition, TheBackdropGlidesOverFiftySteps) {
    const std::int32_t slot = g_MenuScene.backdropSlot;
    ASSERT_GE(slot, 0);
    MoveMenuBackdrop(450, -300, -30);
    const LongVector target{450, -300, -30};
    for (int step = 0; step < 50; ++step) {
        EXPECT_NE(g_MenuScene.backdrop->local.translation, target) << step;
        g_DrawSlots[slot].update(slot);
    }
    EXPECT_EQ(g_MenuScene.backdrop->local.translation, target);
    g_DrawSlots[slot].update(slot);
    EXPECT_EQ(g_MenuScene.backdrop->local.translation, target) << "the move has ended";
}

TEST_F(MenuFixture, TheOffsetMovesItemsAndTargets) {
    SetMenuOffset(1000, -2000, 3000);
    AddMenuButton(0, 1, 2, -1, -1, -1, -1, nullptr, nullptr);
    PlaceMenuItem(0, 10, 20, 30);
    EXPECT_EQ(g_MenuTables.current[0].frame->local.translation, (LongVector{1010, -1980, 3030}));
    SetMenuCameraTarget(1, 2, 3);
    EXPECT_EQ(g_MenuScene.cameraNew, (LongVector{1001, -1998, 3003}));
}

// Screens built and left over and over, the load screen's way of emptying the table by its
// count included, never use up the frames and slots.
TEST_F(MenuFixture, ItemsThatLeaveBothTablesAreReleased) {
    auto build = [](std::int32_t count) {
        SavePreviousMenu();
        for (std::int32_t i = 0; i < count; ++i)
            AddMenuSlider(i, 1, 2, 3, 4, -1, -1, nullptr, nullptr, nullptr);
        SetMenuItemCount(count);
    };
    int frames = 0;
    int slots = 0;
    for (int visit = 0; visit < 20; ++visit) {
        build(7);
        build(3);
        build(7);
        build(7); // same count: the old entries are overwritten
        SavePreviousMenu();
        SetMenuItemCount(0); // the load screen
        if (visit == 0) {
            frames = FramesInUse();
            slots = DrawSlotCount();
        }
    }
    EXPECT_EQ(FramesInUse(), frames);
    EXPECT_EQ(DrawSlotCount(), slots);
    EXPECT_LE(slots, 2 * 2 * 7) << "two screens of sliders at most";
    ReleaseMenuItems();
    EXPECT_EQ(DrawSlotCount(), 0);
}

TEST_F(MenuFixture, ThePreviousScreenStaysUntilTheNextIsBuilt) {
    AddMenuButton(0, 1, 2, -1, -1, -1, -1, nullptr, nullptr);
    AddMenuButton(1, 1, 2, -1, -1, -1, -1, nullptr, nullptr);
    SetMenuItemCount(2);
    const std::int32_t first = GetMenuItemID(0);
    EXPECT_EQ(SavePreviousMenu(), 2);
    EXPECT_EQ(GetPrevItemID(0), first);
    AddMenuButton(0, 5, 6, -1, -1, -1, -1, nullptr, nullptr);
    SetMenuItemCount(1);
    EXPECT_NE(GetMenuItemID(0), first);
    EXPECT_TRUE(g_DrawSlots[first].active) << "still drawn during the move";
    EXPECT_EQ(GetMenuItemCount(), 2);
    EXPECT_EQ(GetBuiltMenuItemCount(), 1);
}

} // namespace
} // namespace menu_test

namespace menu_test {
namespace {

// Images whose data cannot be had (here: no data file at all) are reported once and not waited
// for: the front end goes on with the items drawing nothing.
class MenuImages : public MenuFixture {
protected:
    MenuImages() { SetupMM(0x100000); }
    ~MenuImages() override {
        ReleaseMenuImages();
        ResetModelCache();
        ResetBuffer();
    }
    kalv::test::LibraryHeap heap{0x400000, 1024};
};

TEST_F(MenuImages, MissingImagesAreReportedAndNotWaitedFor) {
    static int turns = 0;
    turns = 0;
    g_MenuHooks.waitTurn = [] { return ++turns < 1000; };
    LoadMenuImages(0, 3);
    EXPECT_LT(turns, 1000) << "the wait ended by itself";
    for (std::int32_t image = 0; image < 3; ++image)
        EXPECT_TRUE(MenuImageSettled(image)) << image;
    MenuImageSettled(0);
    const std::string errors = streams.error.Text();
    const std::string line = "Model [169:0:43] damaged: no data";
    EXPECT_NE(errors.find(line), std::string::npos) << errors;
    EXPECT_EQ(errors.find(line), errors.rfind(line)) << "once";
}

} // namespace
} // namespace menu_test
