// A library display window on a real display (a virtual X server in CI): what is drawn into its
// surface and flushed through the windowed GDI driver appears in the real window the SDL host
// shows, pixel for pixel.
#include <gtest/gtest.h>

#include <string>

#include "display_fixture.h"
#include "plat/testing/host.h"

namespace graphics_test {
namespace {

TEST(DisplayWindowOnScreen, TheRealWindowShowsTheFlushedSurface) {
    DisplayWorld world;
    plat::testing::SdlHostScope sdl;
    ASSERT_TRUE(sdl.started) << "this test needs a display (run it under xvfb-run): " << sdl.error;
    auto* w = world.Open(CRect(160, 120, 100, 100));
    w->SetZoom(2);
    CRawSurface& s = *w->Surface();
    Paint(s, CRect(160, 120, 0, 0), [](int x, int y, std::uint8_t* p) {
        Put16(p, Pixel555(x % 32, y % 32, (x / 32 + y / 32) % 32));
    });
    w->Flush(nullptr);
    world.Poll(); // the host shows the changed picture

    const auto real = plat::testing::ReadHostWindow(w->hwnd);
    ASSERT_TRUE(real.has_value());
    ASSERT_EQ(real->width, 320);
    ASSERT_EQ(real->height, 240);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int sx = x / 2, sy = y / 2;
            ASSERT_EQ(real->At(x, y), Shown555(sx % 32, sy % 32, (sx / 32 + sy / 32) % 32))
                << x << "," << y;
        }
    }
}

} // namespace
} // namespace graphics_test
