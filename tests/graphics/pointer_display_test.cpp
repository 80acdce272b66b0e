// The library's pointer on a real display (a virtual X server in CI): a real mouse motion over
// the SDL host's window moves the pointer, whose image the real window then shows there while
// the real cursor is hidden; a move of the cursor by the program puts the real mouse there too.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "display_fixture.h"
#include "fullscreen_fixture.h"
#include "graphics/pointer.h"
#include "plat/testing/host.h"
#include "support/raster_world.h"

namespace graphics_test {
namespace {

constexpr std::uint16_t kBackground = 0x0842;

// The colour the real window shows for a palette index of the test palette in 16-bit pixels.
std::uint32_t ShownIndex(std::uint32_t index) {
    const std::uint32_t key = ColourKey(index, 255 - index, (index * 3) & 0xFF);
    return Shown555(static_cast<int>(key >> 10) & 31, static_cast<int>(key >> 5) & 31,
                    static_cast<int>(key) & 31);
}

class PointerOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        kalv::testkit::CtrWriter w;
        // A 2 x 2 pointer: indices 1, 2 above 3 and a transparent pixel.
        sprite = MakeResourceId(0, w.Add("ARROW", ResourceType::kZrle,
                                         kalv::testkit::EncodeRle(2, 2, {1, 2, 3, 0}),
                                         kalv::testkit::ZrleHeader(0, 0, 2, 2)));
        ASSERT_TRUE(world.OpenResources(w));
        std::string error;
        ASSERT_TRUE(plat::testing::UseHost(plat::HostKind::Sdl, &error))
            << "this test needs a display (run it under xvfb-run): " << error;
        window = world.Open(CRect(160, 120, 100, 100));
        window->Activate();
        UseTestPalette(*window->Surface());
        g_pInputDispatcher->mode = kInputTranslatedKeys;
        g_pPointer->Enable(1);
        g_pPointer->followMouse = 1;
        g_pPointer->SetImage(sprite);
        g_pPointer->hotSpot = CPoint(1, 1);
        Show();
    }
    void TearDown() override { plat::testing::UseHost(plat::HostKind::Headless); }

    // The window's surface cleared, flushed with the pointer, and shown by the host.
    void Show() {
        FillSurface(*window->Surface(), kBackground);
        window->Flush(nullptr);
        world.Poll();
    }
    void PollUntilThePointerIs(CPoint point) {
        for (int i = 0; i < 10 && !(g_pPointer->position == point); ++i)
            world.Poll();
        EXPECT_EQ(g_pPointer->position, point);
    }
    static SDL_Window* RealWindow() {
        for (Uint32 id = 1; id < 64; ++id) {
            SDL_Window* real = SDL_GetWindowFromID(id);
            if (real && std::string(SDL_GetWindowTitle(real)) == "Kalvenor graphics test")
                return real;
        }
        return nullptr;
    }
    static void MoveRealMouse(SDL_Window* real, int x, int y) {
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.windowID = SDL_GetWindowID(real);
        motion.motion.x = x;
        motion.motion.y = y;
        ASSERT_EQ(SDL_PushEvent(&motion), 1) << SDL_GetError();
    }

    DisplayWorldOver<RasterWorld> world;
    ResourceId sprite = 0;
    CDisplayWindow* window = nullptr;
};

TEST_F(PointerOnScreen, TheRealWindowShowsThePointerWhereTheMouseMoved) {
    SDL_Window* real = RealWindow();
    ASSERT_NE(real, nullptr);
    MoveRealMouse(real, 40, 30);
    // The host takes the motion, the window manager posts the move, the input queue hands it
    // to the pointer.
    PollUntilThePointerIs(CPoint(140, 130));
    Show();

    const auto shown = plat::testing::ReadHostWindow(window->hwnd);
    ASSERT_TRUE(shown.has_value());
    const std::uint32_t background = Shown555(2, 2, 2);
    EXPECT_EQ(shown->At(38, 28), background);
    EXPECT_EQ(shown->At(39, 29), ShownIndex(1));
    EXPECT_EQ(shown->At(40, 29), ShownIndex(2));
    EXPECT_EQ(shown->At(39, 30), ShownIndex(3));
    EXPECT_EQ(shown->At(40, 30), background) << "transparent";
    EXPECT_EQ(shown->At(41, 29), background);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "the real cursor is hidden";

    g_pPointer->Enable(0);
    Show();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE) << "and back with the pointer off";
}

TEST_F(PointerOnScreen, AMoveByTheProgramIsNotUndoneByAMotionFromBefore) {
    SDL_Window* real = RealWindow();
    ASSERT_NE(real, nullptr);
    MoveRealMouse(real, 10, 10); // still queued when the program moves the cursor
    g_pPointer->SetSystemPos(150, 140);
    PollUntilThePointerIs(CPoint(150, 140));
    world.Poll();
    plat::POINT cursor{};
    plat::GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 150);
    EXPECT_EQ(cursor.y, 140);
    EXPECT_EQ(g_pPointer->position, CPoint(150, 140));
    int x = 0, y = 0;
    SDL_PumpEvents();
    SDL_GetMouseState(&x, &y);
    EXPECT_EQ(x, 50) << "the real mouse is there too";
    EXPECT_EQ(y, 40);
}

} // namespace
} // namespace graphics_test
