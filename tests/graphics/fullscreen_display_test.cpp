// The fake full screen on a real display (a virtual X server in CI): while DisplayDib or
// DirectDraw holds the screen, the SDL host shows it in one window, a narrow mode doubled,
// pixel for pixel as the fake device holds it; a windowed DirectDraw program takes no screen.
#include <gtest/gtest.h>

#include <string>

#include "fullscreen_fixture.h"
#include "graphics/ddraw_driver.h"
#include "plat/testing/host.h"

namespace graphics_test {
namespace {

TEST(FullScreenOnScreen, TheHostShowsTheFakeScreen) {
    struct Case {
        const char* option;
        CRect window;
        int scale;
    } cases[] = {
        {"ddf640", CRect(640, 480, 0, 0), 1},
        {"vgax", CRect(320, 240, 0, 0), 2},
    };
    for (const Case& c : cases) {
        FullScreenWorld world(8, c.option);
        plat::testing::SdlHostScope sdl;
        ASSERT_TRUE(sdl.started) << "this test needs a display (run it under xvfb-run): "
                                 << sdl.error;
        auto* w = world->Open(c.window);
        UseTestPalette(*w->Surface());
        PaintIndices(*w->Surface(), CRect(c.window.width, c.window.height, 0, 0));
        w->Flush(nullptr);
        world->Poll(); // the host shows the full screen

        const Picture fake = plat::testing::ReadFullScreen();
        ASSERT_EQ(fake.width, c.window.width) << c.option;
        const plat::HWND holder =
            c.scale == 1 ? static_cast<CDDrawDriver&>(world->Driver()).windowWord : w->hwnd;
        const auto real = plat::testing::ReadHostWindow(holder);
        ASSERT_TRUE(real.has_value()) << c.option;
        ASSERT_EQ(real->width, fake.width * c.scale) << c.option;
        ASSERT_EQ(real->height, fake.height * c.scale) << c.option;
        for (int y = 0; y < real->height; ++y)
            for (int x = 0; x < real->width; ++x)
                ASSERT_EQ(real->At(x, y), fake.At(x / c.scale, y / c.scale))
                    << c.option << " at " << x << "," << y;
    }
}

// A windowed DirectDraw program draws on the desktop's surface at the normal cooperative
// level: it takes no screen, so another window of the program (a log window, say) stays on
// the display.
TEST(FullScreenOnScreen, AWindowedDirectDrawProgramLeavesTheOtherWindowsShown) {
    FullScreenWorld world(8, "dd640");
    plat::testing::SdlHostScope sdl;
    ASSERT_TRUE(sdl.started) << "this test needs a display (run it under xvfb-run): " << sdl.error;
    plat::WNDCLASSA plain{};
    plain.lpfnWndProc = plat::DefWindowProcA;
    plain.lpszClassName = "Kalvenor other window";
    plat::RegisterClassA(&plain);
    const plat::HWND other =
        plat::CreateWindowExA(0, plain.lpszClassName, "Log", plat::WS_POPUP | plat::WS_VISIBLE, 700,
                              0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    auto* w = world->Open(CRect(640, 480, 0, 0));
    UseTestPalette(*w->Surface());
    PaintIndices(*w->Surface(), CRect(640, 480, 0, 0));
    w->Flush(nullptr);
    world->Poll();

    const auto state = plat::testing::ReadDirectDraw();
    EXPECT_FALSE(state.exclusive);
    EXPECT_FALSE(state.modeSet);
    EXPECT_TRUE(state.primary);
    EXPECT_TRUE(plat::testing::ReadHostWindow(other).has_value())
        << "the other window was hidden as if the screen were taken";
    plat::DestroyWindow(other);
    plat::UnregisterClassA(plain.lpszClassName, nullptr);
}

} // namespace
} // namespace graphics_test
