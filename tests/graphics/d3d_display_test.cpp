// A frame of the Direct3D driver on a real display (a virtual X server in CI): the SDL host
// shows the fake full screen that the doubling copy wrote, pixel for pixel.
#include <gtest/gtest.h>

#include "d3d_fixture.h"
#include "plat/testing/host.h"

namespace graphics_test {
namespace {

TEST(Direct3DOnScreen, TheHostShowsTheFrame) {
    FullScreenWorld world(16, "d3d");
    plat::testing::SdlHostScope sdl;
    ASSERT_TRUE(sdl.started) << "this test needs a display (run it under xvfb-run): " << sdl.error;
    WorldPrimitives primitives(*world);
    CD3DDriver& d3d = Direct3DOf(*world);
    DrawTestScene(d3d);
    world->Poll(); // the host shows the full screen

    const Picture fake = plat::testing::ReadFullScreen();
    ASSERT_EQ(fake.width, 640);
    ASSERT_NE(fake.At(20, 20), 0u) << "the scene's tile";
    const auto real = plat::testing::ReadHostWindow(d3d.windowWord);
    ASSERT_TRUE(real.has_value());
    ASSERT_EQ(real->width, fake.width);
    ASSERT_EQ(real->height, fake.height);
    for (int y = 0; y < real->height; ++y)
        for (int x = 0; x < real->width; ++x)
            ASSERT_EQ(real->At(x, y), fake.At(x, y)) << "at " << x << "," << y;
}

} // namespace
} // namespace graphics_test
