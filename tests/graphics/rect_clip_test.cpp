// The clip of a rectangle to the draw surface's clip rectangle: each edge, the corners, a
// rectangle wholly inside or outside, and a negative size.
#include <gtest/gtest.h>

#include "graphics/rect_clip.h"
#include "support/raster_world.h"

namespace graphics_test {
namespace {

TEST(RectClip, CutsTheRectangleAndCountsWhatWent) {
    RasterWorld world;
    CRawSurface& surface = world.MakeSurface({64, 48});
    // Columns 8 to 23, rows 6 to 17.
    surface.SetClipRect({16, 12, 8, 6, 0});
    struct Case {
        const char* what;
        CRect rect;
        std::int32_t result;
        CRect clipped;
        ClipCut cut; // columns, rows, left, top
    } cases[] = {
        {"inside", {4, 3, 10, 8}, 0, {4, 3, 10, 8}, {}},
        {"last column and row inside", {16, 12, 8, 6}, 0, {16, 12, 8, 6}, {}},
        {"left", {10, 2, 2, 8}, 1, {4, 2, 8, 8}, {6, 0, 6, 0}},
        {"top", {2, 10, 9, 0}, 1, {2, 4, 9, 6}, {0, 6, 0, 6}},
        {"right", {6, 2, 20, 8}, 1, {4, 2, 20, 8}, {2, 0, 0, 0}},
        {"bottom", {2, 6, 9, 15}, 1, {2, 3, 9, 15}, {0, 3, 0, 0}},
        {"every edge", {40, 30, 0, 0}, 1, {16, 12, 8, 6}, {24, 18, 8, 6}},
        {"one past the right", {1, 1, 24, 8}, 1, {0, 0, 24, 8}, {}},
        {"one past the bottom", {1, 1, 9, 18}, 1, {0, 0, 9, 18}, {}},
        {"ends left of it", {8, 1, 0, 8}, 1, {0, 0, 0, 8}, {}},
        {"ends above it", {1, 6, 9, 0}, 1, {0, 0, 9, 0}, {}},
        {"negative width", {-3, 2, 1, 2}, 1, {-3, 2, 1, 2}, {-3, 2, 1, 2}},
        {"negative height", {3, -2, 9, 7}, 1, {3, -2, 9, 7}, {3, -2, 9, 7}},
    };
    for (const Case& c : cases) {
        CRect rect = c.rect;
        ClipCut cut;
        EXPECT_EQ(ClipRectToSurface(surface, rect, cut), c.result) << c.what;
        EXPECT_EQ(rect, c.clipped) << c.what;
        EXPECT_EQ(cut.columns, c.cut.columns) << c.what;
        EXPECT_EQ(cut.rows, c.cut.rows) << c.what;
        EXPECT_EQ(cut.left, c.cut.left) << c.what;
        EXPECT_EQ(cut.top, c.cut.top) << c.what;
    }
}

} // namespace
} // namespace graphics_test
