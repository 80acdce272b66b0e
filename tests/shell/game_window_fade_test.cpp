// The game window's fades on the virtual clock: the brightness steps, the early stop when the
// window closes, the black fill, the picture-set change and the frame timer at the end, and a
// brightness of 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "graphics/screen_surface.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

constexpr std::uint32_t kTick = 100; // the clock's step at each fade step

// Records each fade step's level; the clock moves on by one tick per step, and the window can
// close itself at a given step.
class FadeWindow : public CGameWindow {
public:
    // The level is recorded before the size is compared, so a closeAtStep of 3 closes the window
    // during the third step, and 0 means it stays open. The clock moves last, and that is what
    // carries a ramp forward in virtual time. It is null until the fixture sets it, so levels
    // applied earlier move no time.
    void ApplyFadeLevel(std::int32_t level) override {
        levels.push_back(level);
        CGameWindow::ApplyFadeLevel(level);
        if (closeAtStep != 0 && levels.size() == closeAtStep) Close();
        if (clock) clock->Advance(kTick);
    }

    std::vector<std::int32_t> levels;
    std::size_t closeAtStep = 0;
    plat::testing::VirtualClock* clock = nullptr;
};

class Fade : public ::testing::Test {
protected:
    Fade() : window(world.OpenWindow<FadeWindow>()) { window->clock = &world.clock; }

    void SetScreenBrightness(std::int32_t level) { g_pScreenSurface->SetBrightness(level, 1); }
    // Every byte of the view's pixels must be 0. A row that cannot be had counts as not black. The
    // loop ends through its condition instead of returning, so the surface is unlocked on each
    // path.
    bool WindowIsBlack() {
        CRawSurface* s = window->Surface();
        s->LockPixels(0);
        bool black = true;
        const int bytes = s->lines.bytesPerPixel;
        for (int y = 0; y < kGameViewHeight && black; ++y) {
            const std::uint8_t* row = s->lines.Row(y);
            black = row && std::all_of(row, row + kGameViewWidth * bytes,
                                       [](std::uint8_t b) { return b == 0; });
        }
        s->UnlockPixels(0);
        return black;
    }
    void PaintWindow() {
        // Only the first byte of each pixel is set, which is enough for WindowIsBlack to say no.
        graphics_test::Paint(*window->Surface(), CRect(kGameViewWidth, kGameViewHeight, 0, 0),
                             [](int, int, std::uint8_t* pixel) { pixel[0] = 0x55; });
    }

    ShellWorld world;
    FadeWindow* window;
};

TEST_F(Fade, OutStepsDownFromTheLevelAndInStepsBackUp) {
    for (std::int32_t level : {128, 200, 255, 1}) {
        SetScreenBrightness(level);
        window->levels.clear();
        window->FadeOut();
        // Whole-number division shapes the ramps, which have 15 steps (t = 0 to 1400). From 200
        // the step is 7, so the second level out is 200 - 14 = 186 and the last is 0. From 128 it
        // is 11 and the ramp ends at 1. From 255 it is 5: 1400 / 5 = 280, so the way out is
        // clamped to 0, while the way in reaches 280 unclamped before the closing 255.
        const std::int32_t step = 1500 / level;
        std::vector<std::int32_t> down, up;
        for (std::int32_t t = 0; t < 1500; t += kTick) {
            down.push_back(std::clamp(level - t / step, 0, 255));
            up.push_back(t / step);
        }
        up.push_back(level);
        EXPECT_EQ(window->levels, down) << "out from " << level;
        EXPECT_EQ(window->brightnessLevel, level);
        window->levels.clear();
        window->FadeIn();
        EXPECT_EQ(window->levels, up) << "in to " << level;
        EXPECT_EQ(g_pScreenSurface->brightness, level);
    }
}

TEST_F(Fade, OutEndsBlackAndResetsTheFrameTimer) {
    PaintWindow();
    // Without this, a window that was black from the start would pass the check after the fade.
    ASSERT_FALSE(WindowIsBlack());
    window->FadeOut();
    EXPECT_TRUE(WindowIsBlack());
    EXPECT_EQ(g_FrameTimer.drawNext, 1);
}

TEST_F(Fade, OutStopsWhenTheWindowCloses) {
    window->closeAtStep = 3;
    window->FadeOut();
    EXPECT_EQ(window->levels.size(), 3u);
    EXPECT_EQ(g_FrameTimer.drawNext, 1);
}

TEST_F(Fade, ALevelOfZeroSkipsTheRampsButStillFillsAndResets) {
    PaintWindow();
    // The ramp's step, 1500 / level, has no value for 0, hence a case apart from the levels above.
    SetScreenBrightness(0);
    window->FadeOut();
    EXPECT_TRUE(window->levels.empty());
    EXPECT_EQ(window->brightnessLevel, 0);
    EXPECT_TRUE(WindowIsBlack());
    EXPECT_EQ(g_FrameTimer.drawNext, 1);
    g_FadeSetToggleRequest = 1;
    window->FadeOut();
    EXPECT_EQ(g_FadeSet, 1) << "the picture set still changes";
    window->FadeIn();
    // Neither FadeOut recorded a level, so this single 0 is the closing level of FadeIn.
    EXPECT_EQ(window->levels, (std::vector<std::int32_t>{0}));
}

TEST_F(Fade, OutChangesThePictureSetWhenAskedAndTheOtherSetHasAPicture) {
    struct Case {
        std::int32_t request;
        ResourceId otherPicture;
        std::int32_t setAfter;
    } cases[] = {
        {0, 0x4A000E, 0},
        {1, 0x4A000E, 1},
        {1, 0, 0},
    };
    for (const Case& c : cases) {
        // These are globals that the previous case changed, so each case sets them afresh.
        g_FadeSet = 0;
        g_FadeSetToggleRequest = c.request;
        g_FadePictureSets[1].picture = c.otherPicture;
        window->FadeOut();
        EXPECT_EQ(g_FadeSet, c.setAfter) << c.request << " " << c.otherPicture;
        // The request is used up in each case, even in the last one, where the other set has no
        // picture and the set stays 0.
        EXPECT_EQ(g_FadeSetToggleRequest, 0);
    }
}

} // namespace
} // namespace shell_test
