// The engine's two builds side by side: the front end's and the installer's, with each case's
// values for both in one table. The installer's camera arrives a frame earlier, its moves leave
// the sounds, hot areas and texts alone, it waits for its own last image, and its buttons turn
// through picture changes instead of spinning while highlighted.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "menu/menu_profile.h"
#include "menu_fixture.h"

namespace menu_test {
namespace {

struct Build {
    const char* name;
    const MenuProfile* profile;
};
const Build kBuilds[] = {{"front end", &kFrontEndMenuProfile},
                         {"installer", &kInstallerMenuProfile}};

class MenuBuildFixture : public MenuFixture {
protected:
    ~MenuBuildFixture() override { g_MenuProfile = &kFrontEndMenuProfile; }
};

// ---- the screen change ----------------------------------------------------------------------

struct MoveRecord {
    std::int32_t cameraFrom = -1; // T before the first frame from which the camera is at its
    std::int32_t lookFrom = -1;   // target for good, and the same for the look target
    bool soundsOrAreasOrTexts = false;
};

MoveRecord RunMove(const MenuProfile& profile) {
    g_MenuProfile = &profile;
    SetupMenuScene(false);
    for (std::int32_t image = 0; image < kMaxMenuImages; ++image)
        g_MenuScene.imageNodes[image] = -1;
    AddMenuButton(0, 1, 2, -1, -1, -1, -1, nullptr, nullptr);
    SetMenuItemCount(1);
    SetMenuTextCallback([] { Note("texts"); });
    SetMenuLookTarget(100, 200, 300);
    SetMenuCameraTarget(-400, 500, 1600);
    g_events.clear();
    MoveRecord r;
    const LongVector look{100, 200, 300};
    const LongVector camera{-400, 500, 1600};
    for (int frame = 0; frame < 70; ++frame) {
        const std::int32_t t = g_MenuScene.transition;
        StepMenuTransition();
        g_MenuScene.hotAreasPending = 0;
        if (g_MenuScene.cameraNow != camera)
            r.cameraFrom = -1;
        else if (r.cameraFrom < 0)
            r.cameraFrom = t;
        if (g_MenuScene.lookNow != look)
            r.lookFrom = -1;
        else if (r.lookFrom < 0)
            r.lookFrom = t;
    }
    r.soundsOrAreasOrTexts = !g_events.empty();
    TearDownMenuScene();
    return r;
}

TEST_F(MenuBuildFixture, TheCameraArrivesOneFrameEarlierInTheInstaller) {
    const struct {
        std::int32_t cameraFrom, lookFrom;
        bool hooks;
    } expected[] = {
        {59, 49, true},  // front end: T becomes 60 on the camera's last step
        {58, 49, false}, // installer: T becomes 59; no texts, hot areas or sounds
    };
    for (int b = 0; b < 2; ++b) {
        SCOPED_TRACE(kBuilds[b].name);
        const MoveRecord r = RunMove(*kBuilds[b].profile);
        EXPECT_EQ(r.cameraFrom, expected[b].cameraFrom);
        EXPECT_EQ(r.lookFrom, expected[b].lookFrom);
        EXPECT_EQ(r.soundsOrAreasOrTexts, expected[b].hooks) << ::testing::PrintToString(g_events);
    }
}

TEST_F(MenuBuildFixture, TheMoveWaitsForTheBuildsLastImage) {
    const struct {
        std::int32_t loading;
        bool heldFrontEnd, heldInstaller;
    } rows[] = {
        {58, true, false},
        {101, false, true},
    };
    for (const auto& row : rows) {
        for (int b = 0; b < 2; ++b) {
            SCOPED_TRACE(std::string(kBuilds[b].name) + " image " + std::to_string(row.loading));
            g_MenuProfile = kBuilds[b].profile;
            ResetModelCache();
            SetupMenuScene(false);
            for (std::int32_t image = 0; image < kMaxMenuImages; ++image)
                g_MenuScene.imageNodes[image] = -1;
            g_MenuScene.imageNodes[row.loading] = RequestModel(kMenuImageFile, 0, 1, 0);
            SetMenuCameraTarget(0, 0, 0);
            for (int frame = 0; frame < 5; ++frame)
                StepMenuTransition();
            EXPECT_EQ(g_MenuScene.transition == 0, b == 0 ? row.heldFrontEnd : row.heldInstaller);
            g_MenuScene.imageNodes[row.loading] = -1;
            TearDownMenuScene();
        }
    }
}

TEST_F(MenuBuildFixture, OnlyTheFrontEndRecordsTheActivityOfAHighlight) {
    for (int b = 0; b < 2; ++b) {
        SCOPED_TRACE(kBuilds[b].name);
        g_MenuProfile = kBuilds[b].profile;
        AddMenuButton(0, 1, 2, -1, -1, -1, -1, nullptr, nullptr);
        g_MenuTables.activityTick = 0xDEADBEEF;
        SetMenuHighlight(0);
        EXPECT_EQ(g_MenuTables.activityTick != 0xDEADBEEF, b == 0);
        EXPECT_EQ(g_DrawSlots[GetMenuItemID(0)].node, 2) << "the highlight picture shows";
    }
}

// ---- the spin and the picture change ---------------------------------------------------------

struct SpinOutcome {
    int turnedFrames = 0; // frames on which the angle changed
    int firstTurn = 0;    // the frame (from 1) of the first turn, 0 none
    std::int32_t angle = 0;
    bool swapped = false;
    std::int32_t spinning = 0;
};

struct SpinCase {
    const char* name;
    bool highlighted;
    std::int32_t delay, steps, switchStep;
    SpinOutcome frontEnd, installer;
};

// Over 40 frames; the new pictures are 7 and 8. The front end's spin leaves the spinning flag
// as it was (1, from an earlier change).
const SpinCase kSpinCases[] = {
    {"delay 10 and 16 steps: still for 10 frames, then one whole turn",
     false,
     10,
     16,
     4,
     {0, 0, 0, false, 1},
     {16, 11, 0, true, 0}},
    {"17 steps run on to the end of the second turn",
     false,
     0,
     17,
     20,
     {0, 0, 0, false, 1},
     {32, 1, 0, true, 0}},
    {"a count of 0 at angle 0 ends at once and never swaps",
     false,
     0,
     0,
     1,
     {0, 0, 0, false, 1},
     {0, 0, 0, false, 0}},
    {"switch step 0 never swaps", false, 0, 16, 0, {0, 0, 0, false, 1}, {16, 1, 0, false, 0}},
    {"a switch step beyond the steps made never swaps",
     false,
     0,
     16,
     17,
     {0, 0, 0, false, 1},
     {16, 1, 0, false, 0}},
    {"a highlighted button turns on in the front end, stands still once its change ended",
     true,
     0,
     0,
     0,
     {40, 1, 0x800, false, 1},
     {0, 0, 0, false, 0}},
};

SpinOutcome RunSpin(const MenuProfile& profile, const SpinCase& c) {
    g_MenuProfile = &profile;
    AddMenuButton(0, 1, 2, -1, -1, -1, -1, nullptr, nullptr);
    SetMenuItemCount(1);
    MenuItem& item = g_MenuTables.current[0];
    if (c.highlighted) SetMenuHighlight(0);
    item.spinning = 1; // left over from an earlier change
    StartMenuPictureChange(0, c.delay, c.steps, 7, 8, c.switchStep);
    SpinOutcome out;
    const std::int32_t slot = item.slot;
    for (int frame = 1; frame <= 40; ++frame) {
        const std::int32_t before = item.spin;
        g_DrawSlots[slot].update(slot);
        if (item.spin != before) {
            ++out.turnedFrames;
            if (out.firstTurn == 0) out.firstTurn = frame;
        }
    }
    out.angle = item.spin & kSpinAngleMask;
    out.swapped = item.image == 7 && item.highlightImage == 8;
    EXPECT_EQ(g_DrawSlots[slot].node, item.highlighted ? item.highlightImage : item.image);
    out.spinning = item.spinning;
    ReleaseMenuItems();
    return out;
}

TEST_F(MenuBuildFixture, PictureChangesInBothBuilds) {
    for (const SpinCase& c : kSpinCases) {
        for (int b = 0; b < 2; ++b) {
            SCOPED_TRACE(std::string(kBuilds[b].name) + ": " + c.name);
            const SpinOutcome got = RunSpin(*kBuilds[b].profile, c);
            const SpinOutcome& want = b == 0 ? c.frontEnd : c.installer;
            EXPECT_EQ(got.turnedFrames, want.turnedFrames);
            EXPECT_EQ(got.firstTurn, want.firstTurn);
            EXPECT_EQ(got.angle, want.angle);
            EXPECT_EQ(got.swapped, want.swapped);
            EXPECT_EQ(got.spinning, want.spinning);
        }
    }
}

// The installer's buttons turn downward: the first step shows 0xF00, and a turn takes 16.
TEST_F(MenuBuildFixture, TheInstallersButtonsTurnDownward) {
    g_MenuProfile = &kInstallerMenuProfile;
    AddMenuButton(0, 1, 2, -1, -1, -1, -1, nullptr, nullptr);
    StartMenuPictureChange(0, 0, 1, 7, 8, 0);
    MenuItem& item = g_MenuTables.current[0];
    std::vector<std::int32_t> angles;
    for (int frame = 0; frame < 17; ++frame) {
        g_DrawSlots[item.slot].update(item.slot);
        angles.push_back(item.spin);
    }
    EXPECT_EQ(angles[0], 0xF00);
    EXPECT_EQ(angles[1], 0xE00);
    EXPECT_EQ(angles[15], 0);
    EXPECT_EQ(item.spinning, 0) << "ended on the 17th frame";
    // A second change reuses the installed step without calling SetItemSpin again.
    item.flags = 1;
    g_DrawSlots[item.slot].update = nullptr;
    StartMenuPictureChange(0, 0, 1, 9, 10, 1);
    EXPECT_EQ(g_DrawSlots[item.slot].update, nullptr);
}

// Building an entry leaves the picture-change words to the caller.
TEST_F(MenuBuildFixture, ABuiltEntryKeepsItsPictureChangeWords) {
    g_MenuProfile = &kInstallerMenuProfile;
    g_MenuTables.current[3].delay = 5;
    g_MenuTables.current[3].spinning = 1;
    AddMenuButton(3, 1, 2, -1, -1, -1, -1, nullptr, nullptr);
    EXPECT_EQ(g_MenuTables.current[3].delay, 5);
    EXPECT_EQ(g_MenuTables.current[3].spinning, 1);
    EXPECT_EQ(g_MenuTables.current[4].kind, kMenuEnd);
}

} // namespace
} // namespace menu_test
