// The pointer operations in view pixels at zoom 1 and 2: placing and reading the pointer,
// keeping a pointer outside the view and bringing it back, the two game shapes, and the
// keyboard emulation that the key translator forbids.
#include <gtest/gtest.h>

#include "core/input_init.h"
#include "graphics/pointer.h"
#include "shell/pointer_ops.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

class PointerOps : public ::testing::Test {
protected:
    PointerOps() {
        window = world.OpenWindow();
        g_SavedPointerPos = CPoint(-1, -1);
        g_MouseLookCurrent = CPoint();
    }
    ~PointerOps() override { g_SavedPointerPos = CPoint(-1, -1); }

    CPointer& Pointer() { return *g_pPointer; }
    // The pointer at an offset from the client position, in screen pixels.
    void PointAt(int dx, int dy) {
        Pointer().SetPosition(CPoint(static_cast<std::int16_t>(window->position.x + dx),
                                     static_cast<std::int16_t>(window->position.y + dy)));
    }

    ShellWorld world;
    CGameWindow* window = nullptr;
};

TEST_F(PointerOps, CellsScaleWithTheZoom) {
    struct Case {
        std::int32_t zoom;
        int dx, dy; // the pointer's offset from the client position
        int cx, cy; // the cell GetCursorCell answers
    };
    const Case cases[] = {
        {1, 10, 7, 10, 7},       {1, -3, 0, -3, 0},
        {2, 20, 14, 10, 7},      {2, 21, 15, 10, 7}, // halves truncate
        {2, -3, -1, -1, 0},                          // toward zero
        {2, 639, 479, 319, 239},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << ": " << c.dx << "," << c.dy);
        window->SetZoomLayout(c.zoom);
        ASSERT_EQ(window->zoom, c.zoom);
        PointAt(c.dx, c.dy);
        std::int32_t x = -99, y = -99;
        GetCursorCell(x, y);
        EXPECT_EQ(x, c.cx);
        EXPECT_EQ(y, c.cy);
    }
    for (std::int32_t zoom : {1, 2}) {
        window->SetZoomLayout(zoom);
        SetCursorCell(10, 7);
        const CPoint expected(static_cast<std::int16_t>(window->position.x + 10 * zoom),
                              static_cast<std::int16_t>(window->position.y + 7 * zoom));
        EXPECT_EQ(Pointer().position, expected) << zoom;
        EXPECT_EQ(g_MouseLookCurrent, expected) << "the mouse look goes on from there";
        std::int32_t x = 0, y = 0;
        GetCursorCell(x, y);
        EXPECT_EQ(x, 10);
        EXPECT_EQ(y, 7);
    }
}

TEST_F(PointerOps, OnlyAPointerOutsideTheViewIsKeptAndRestored) {
    struct Case {
        std::int32_t zoom;
        int dx, dy;
        bool kept;
    };
    const Case cases[] = {
        {1, 0, 0, false},
        {1, 160, 120, false},
        {1, -1, 10, true},
        {1, 10, -1, true},
        {1, 320, 240, false}, // the edges count as inside
        {1, 321, 10, true},
        {1, 10, 241, true},
        {2, 639, 479, false},
        {2, 640, 480, false},
        // Right of and below the doubled view, however far the window lies from the corner.
        {2, 641, 10, true},
        {2, 10, 481, true},
        {2, 700, 500, true},
        {2, -5, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << ": " << c.dx << "," << c.dy);
        window->SetZoomLayout(c.zoom);
        PointAt(c.dx, c.dy);
        const CPoint at = Pointer().position;
        SavePointerPos();
        EXPECT_EQ(g_SavedPointerPos, c.kept ? at : CPoint(-1, -1));
        // The game moves the pointer; restoring brings back only a kept position.
        SetCursorCell(100, 100);
        const CPoint moved = Pointer().position;
        RestorePointerPos();
        EXPECT_EQ(Pointer().position, c.kept ? at : moved);
    }
}

TEST_F(PointerOps, ShapesAndKeyboardEmulation) {
    // One after the other: a shape that is neither 1 nor 2 keeps the image there is.
    struct Step {
        std::int32_t shape;
        ResourceId image;
    };
    const Step steps[] = {{1, kPickPointerImage},    {0, kPickPointerImage},
                          {2, kNormalPointerImage},  {3, kNormalPointerImage},
                          {-1, kNormalPointerImage}, {1, kPickPointerImage}};
    for (const Step& s : steps) {
        SetCursorShape(s.shape);
        EXPECT_EQ(Pointer().imageId, s.image) << s.shape;
    }
    SetCursorShape(0);
    Pointer().SetImage(0);
    window->Close();
    SetCursorShape(1);
    EXPECT_EQ(Pointer().imageId, 0u) << "nothing while the window is closed";

    ASSERT_NE(g_pInputDispatcher, nullptr);
    g_pInputDispatcher->mode |= kInputTranslatedKeys;
    ShowGameCursor();
    EXPECT_EQ(Pointer().keyEmulation, 0) << "not while the key translator runs";
    g_pInputDispatcher->mode &= ~kInputTranslatedKeys;
    ShowGameCursor();
    EXPECT_EQ(Pointer().keyEmulation, 1);
    HideGameCursor();
    EXPECT_EQ(Pointer().keyEmulation, 0);
}

} // namespace
} // namespace shell_test
