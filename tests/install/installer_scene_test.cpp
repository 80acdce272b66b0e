// The installer's scene: the installer's build of the menu engine in force, the backdrop and
// the camera pivot where the installer wants them, 2000 stars and no hum; and everything given
// back by the tear-down.
#include <gtest/gtest.h>

#include "install/installer_scene.h"
#include "menu/menu_items.h"
#include "menu/menu_profile.h"
#include "menu/menu_scene.h"
#include "port/coord_frame.h"
#include "port/models.h"
#include "port/render_list.h"
#include "port/sections.h"
#include "support/file_test_support.h"
#include "support/library_heap.h"

namespace {

// The scene lives in globals, so the constructor and destructor reset them around each test. The
// destructor does so even when an ASSERT leaves the test before its own tear-down call.
class InstallerScene : public ::testing::Test {
protected:
    InstallerScene() {
        // The members are built before this body runs, so the heap is in place for it.
        SetupMM(0x100000);
        ResetFrames();
        ResetRenderList();
        ResetModelCache();
        ReleaseMenuItems();
        g_MenuHooks = {};
        // Images without data are not waited for; a wait that never ends fails the test.
        g_MenuHooks.waitTurn = [] { return ++s_turns < 1000; };
        // The counter is static because the hook's lambda captures nothing; it therefore outlives
        // a test and has to start again at 0.
        s_turns = 0;
    }
    ~InstallerScene() override {
        g_MenuHooks = {};
        g_MenuScene = MenuScene{};
        g_MenuProfile = &kFrontEndMenuProfile;
        ResetModelCache();
        ResetBuffer();
    }
    // Counts the taken frames of the whole pool, so that a count before the set-up and one after
    // the tear-down show a frame that was not returned.
    static int FramesInUse() {
        int n = 0;
        for (int i = 0; i < kFramePoolSize; ++i)
            n += FrameAt(i)->inUse ? 1 : 0;
        return n;
    }
    static inline int s_turns = 0;
    kalv::test::LibraryHeap heap{0x400000, 1024};
    kalv::test::LibraryStreams streams;
};

TEST_F(InstallerScene, SetsUpTheInstallersSceneAndGivesItAllBack) {
    const int frames = FramesInUse();
    SetupInstallerScene();
    // The hook answers true 999 times; the 1000th call answers false and leaves the counter at
    // 1000, which fails here.
    EXPECT_LT(s_turns, 1000);
    EXPECT_EQ(g_MenuProfile, &kInstallerMenuProfile);
    const MenuScene& s = g_MenuScene;
    ASSERT_NE(s.backdrop, nullptr);
    ASSERT_NE(s.camera, nullptr);
    EXPECT_EQ(s.backdrop->local.translation, (LongVector{200, -200, -50}));
    // An assertion, since the slot is used as an index just below.
    ASSERT_GE(s.backdropSlot, 0);
    EXPECT_EQ(g_DrawSlots[s.backdropSlot].node, 0) << "image 0, the backdrop";
    EXPECT_EQ(g_DrawSlots[s.backdropSlot].update, StepMenuBackdrop);
    EXPECT_EQ(s.humChannel, -1) << "no hum";
    EXPECT_EQ(CameraFrame()->parent, s.camera) << "the render list's camera under the pivot";
    EXPECT_EQ(s.camera->local.translation, (LongVector{0, 1000, -1000}));
    EXPECT_EQ(s.cameraNow, (LongVector{0, -1000, -980}));
    EXPECT_EQ(s.lookNow, (LongVector{0, 1000, -1000}));
    EXPECT_EQ(InstallerStarField().count, kInstallerStars);
    EXPECT_EQ(s.starField, &InstallerStarField());
    // Image 0 must have a node; the others may still hold -1 here, the value all of them must have
    // after the tear-down.
    for (std::int32_t image = 0; image < kMaxMenuImages; ++image)
        EXPECT_NE(s.imageNodes[image], 0 == image ? -1 : -1000) << image;

    TearDownInstallerScene();
    EXPECT_EQ(g_MenuProfile, &kFrontEndMenuProfile);
    EXPECT_EQ(InstallerStarField().count, 0);
    EXPECT_EQ(g_MenuScene.starField, nullptr);
    EXPECT_EQ(CameraFrame()->parent, RootFrame());
    EXPECT_EQ(FramesInUse(), frames);
    for (std::int32_t image = 0; image < kMaxMenuImages; ++image)
        EXPECT_EQ(g_MenuScene.imageNodes[image], -1) << image;
}

} // namespace
