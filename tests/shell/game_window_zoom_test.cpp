// Whether the doubled view fits the screen, and the view centred for a zoom, on screens
// smaller and larger than it.
#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace shell_test {
namespace {

struct ScreenCase {
    int width, height;
    std::int32_t fits0, fits1;
    // The window's place at zoom 2: signed 16-bit, truncated toward zero.
    std::int16_t x2, y2;
};

class Zoom : public ::testing::TestWithParam<ScreenCase> {};

graphics_test::WorldOptions ScreenOf(const ScreenCase& c) {
    graphics_test::WorldOptions options;
    options.width = c.width;
    options.height = c.height;
    return options;
}

TEST_P(Zoom, FitsAndCentres) {
    const ScreenCase& c = GetParam();
    ShellWorld world(ScreenOf(c));
    CGameWindow* window = world.OpenWindow();
    EXPECT_EQ(window->FitsScreen(0), c.fits0);
    EXPECT_EQ(window->FitsScreen(1), c.fits1);
    window->SetZoomLayout(2);
    EXPECT_EQ(window->zoom, 2);
    EXPECT_EQ(window->position.x, c.x2);
    EXPECT_EQ(window->position.y, c.y2);
    EXPECT_EQ(window->width, 640);
    EXPECT_EQ(window->height, 480);
    window->SetZoomLayout(1);
    EXPECT_EQ(window->zoom, 1);
    EXPECT_EQ(window->position.x, static_cast<std::int16_t>((c.width - 320) / 2));
    EXPECT_EQ(window->position.y, static_cast<std::int16_t>((c.height - 240) / 2));
}

INSTANTIATE_TEST_SUITE_P(Screens, Zoom,
                         ::testing::Values(ScreenCase{1024, 768, 1, 1, 192, 144},
                                           // As large as the doubled view: only full screen.
                                           ScreenCase{640, 480, 1, 0, 0, 0},
                                           // Smaller: the doubled view starts left of and above
                                           // the screen; odd sizes truncate toward zero.
                                           ScreenCase{601, 401, 1, 0, -19, -39},
                                           ScreenCase{319, 239, 0, 0, -160, -120}));

} // namespace
} // namespace shell_test
