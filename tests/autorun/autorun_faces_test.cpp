// The button faces as the user sees them in the autorun's window: nothing of a button's own
// while the pointer is away or the button is disabled, its hover picture under the pointer and
// its pressed picture while the left button is held on it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "autorun_fixture.h"
#include "plat/testing/gdi.h"

namespace autorun_test {
namespace {

using plat::testing::Picture;

// The colours the window shows over a button's rectangle, and whether they are all one.
struct Face {
    std::uint32_t middle = 0;
    bool uniform = true;
};

Face ReadFace(CAutorunWindow& window, int index) {
    const Picture shown = plat::testing::ReadShownPicture(window.hwnd);
    const CAutorunButton& b = *window.Button(index);
    Face face;
    face.middle = shown.At(b.x + b.width / 2, b.y + b.height / 2);
    for (int y = b.y; y < b.y + b.height; ++y)
        for (int x = b.x; x < b.x + b.width; ++x)
            face.uniform = face.uniform && shown.At(x, y) == face.middle;
    return face;
}

TEST(AutorunButtonFaces, FollowThePointerThePressAndTheButtonsState) {
    constexpr int kQuit = 3, kDirectX = 2;
    // What the script does at a step, a few POLLs after the step before: the window has drawn
    // the frames between.
    enum Step { kStart, kHover, kPress, kAway, kDisabled, kDone };
    AutorunRun run;
    int step = kStart;
    int wait = 0;
    Face background, hover, pressed, away, disabled, disabledBefore;
    ASSERT_EQ(run.Run([&](CAutorunWindow* w) {
        if (w == nullptr || !w->setupFinished || ++wait < 20) return;
        wait = 0;
        CAutorunButton& quit = *w->Button(kQuit);
        CAutorunButton& directX = *w->Button(kDirectX);
        switch (step++) {
        case kStart:
            background = ReadFace(*w, kQuit);
            disabledBefore = ReadFace(*w, kDirectX);
            AutorunRun::PostPointer(*w, kMsgPointerMove, quit.x + 10, quit.y + 10);
            break;
        case kHover:
            hover = ReadFace(*w, kQuit);
            AutorunRun::PostPointer(*w, kMsgButtonDown, quit.x + 10, quit.y + 10);
            break;
        case kPress:
            pressed = ReadFace(*w, kQuit);
            // Leaving with the button held lets it go without a click.
            AutorunRun::PostPointer(*w, kMsgPointerMove, 5, 5);
            break;
        case kAway:
            away = ReadFace(*w, kQuit);
            directX.Disable();
            AutorunRun::PostPointer(*w, kMsgPointerMove, directX.x + 10, directX.y + 10);
            break;
        case kDisabled:
            disabled = ReadFace(*w, kDirectX);
            RequestAutorunQuit();
            break;
        default:
            break;
        }
    }),
              0);
    ASSERT_EQ(step, kDone) << run.Debug();
    EXPECT_NE(background.middle, 0u) << "the background is shown";
    EXPECT_FALSE(background.uniform) << "the background's bands show through the button";
    EXPECT_TRUE(hover.uniform);
    EXPECT_NE(hover.middle, background.middle);
    EXPECT_TRUE(pressed.uniform);
    EXPECT_NE(pressed.middle, hover.middle);
    EXPECT_NE(pressed.middle, background.middle);
    EXPECT_EQ(away.middle, background.middle);
    EXPECT_FALSE(away.uniform);
    EXPECT_EQ(disabled.middle, disabledBefore.middle);
    EXPECT_FALSE(disabled.uniform);
}

} // namespace
} // namespace autorun_test
