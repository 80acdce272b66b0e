// Display switches over the fake display devices: each driver type and back to the window, a
// driver that refuses keeps the current one, Direct3D is never left, the windowed driver's
// pixel mode by the desktop's, the layouts of the full-screen types, and the gamma applied
// again.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "graphics/screen_surface.h"
#include "plat/testing/fake_display.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

// The fake devices outlive the world, whose driver gives back what it holds of them.
class DeviceWorld {
public:
    explicit DeviceWorld(int desktopBits = 32) {
        world.emplace(graphics_test::WorldOptions(desktopBits));
        window = world->OpenWindow();
    }
    CGraphicsDevice& Device() { return *g_pGraphicsDevice; }

    plat::testing::FakeDisplayDevices devices;
    std::optional<ShellWorld> world;
    CGameWindow* window = nullptr;
};

TEST(DisplaySwitch, ToEachFullScreenTypeAndBackToTheWindow) {
    struct Case {
        std::int32_t type;
        std::int32_t modeIndex;
        std::int32_t zoom;
        std::int32_t pixelMode;
    } cases[] = {
        {DriverType::kModeX, 1, 1, PixelMode::k8Bit},
        {DriverType::kDirectDrawFull640, 2, 2, PixelMode::k16Bit},
        {DriverType::kDirect3DFull640, 3, 2, PixelMode::k16Bit},
    };
    for (const Case& c : cases) {
        DeviceWorld w;
        EXPECT_EQ(DisplaySwitch(c.type), c.type);
        EXPECT_EQ(w.Device().type, c.type);
        EXPECT_EQ(w.Device().GetPixelMode(), c.pixelMode) << c.type;
        EXPECT_EQ(g_DisplayModeIndex, c.modeIndex);
        EXPECT_EQ(w.window->zoom, c.zoom) << c.type;
        EXPECT_EQ(w.window->width, 320 * c.zoom) << c.type;
        EXPECT_EQ(w.window->position.x, 0);
        EXPECT_EQ(w.window->position.y, 0);
        EXPECT_EQ(g_FrameTimer.drawNext, 1);

        // Only the Direct3D type makes the Direct3D driver.
        EXPECT_EQ(UsesDirect3D(), c.type == DriverType::kDirect3DFull640 ? 1 : 0) << c.type;
        if (c.type == DriverType::kDirect3DFull640) {
            EXPECT_EQ(DisplaySwitch(DriverType::kCds), c.type) << "Direct3D is kept";
            continue;
        }
        EXPECT_EQ(DisplaySwitch(DriverType::kCds), DriverType::kCds);
        EXPECT_EQ(g_DisplayModeIndex, 0);
        EXPECT_EQ(w.Device().GetPixelMode(), PixelMode::k16Bit) << "a deep desktop: 16 bits";
    }
}

TEST(DisplaySwitch, BackToTheWindowOnAnEightBitDesktopDrawsInEightBits) {
    DeviceWorld w(8);
    ASSERT_EQ(DisplaySwitch(DriverType::kModeX), DriverType::kModeX);
    EXPECT_EQ(DisplaySwitch(DriverType::kCds), DriverType::kCds);
    EXPECT_EQ(w.Device().GetPixelMode(), PixelMode::k8Bit);
}

TEST(DisplaySwitch, ARefusedDriverKeepsTheCurrentOne) {
    for (const char* operation : {"DirectDrawCreate", "SetCooperativeLevel", "SetDisplayMode"}) {
        DeviceWorld w;
        const std::int16_t x = w.window->position.x;
        plat::testing::FailDisplayCall(operation, 1);
        EXPECT_EQ(DisplaySwitch(DriverType::kDirectDrawFull640), DriverType::kCds) << operation;
        EXPECT_EQ(w.Device().type, DriverType::kCds);
        EXPECT_EQ(g_DisplayModeIndex, 0);
        EXPECT_EQ(w.window->zoom, 1) << operation << ": no full-screen layout";
        EXPECT_EQ(w.window->position.x, x);
    }
}

// The VGA 320 x 200 driver (chosen with /driver=vga) is none of the game's display types: the
// switch to the type asked says in the log why it goes; a switch from a display type says
// nothing more than the driver's own lines.
TEST(DisplaySwitch, ADriverThatIsNoDisplayTypeSaysWhyItGoes) {
    const std::string why = "VGA (Full Screen 320*200) is none of the game's display types "
                            "(window, Mode X, Direct Draw, Direct 3D): it gives way to CDS\n";
    struct Case {
        std::int32_t from;
        std::string line;
    } cases[] = {
        {DriverType::kVga320x200, why},
        {DriverType::kModeX, ""},
    };
    for (const Case& c : cases) {
        DeviceWorld w;
        ASSERT_EQ(w.Device().SwitchDriver(c.from, PixelMode::k8Bit), 1);
        w.world->streams.stream.Clear();
        EXPECT_EQ(DisplaySwitch(DriverType::kCds), DriverType::kCds);
        EXPECT_EQ(w.world->streams.stream.Text(),
                  c.line + "Initialising graphics device driver: CDS...\n")
            << c.from;
    }
}

TEST(DisplaySwitch, ADirect3DDriverIsNeverLeft) {
    DeviceWorld w;
    // The current driver's type is all the switch asks.
    w.Device().type = DriverType::kDirect3DFull640;
    g_nGamma = 60;
    for (std::int32_t type : {0, 1, 3, 4, 8}) {
        EXPECT_EQ(DisplaySwitch(type), DriverType::kDirect3DFull640) << type;
        EXPECT_EQ(g_FrameTimer.drawNext, 0) << "nothing was tried";
    }
    EXPECT_NE(g_GammaSlider, GammaSliderOf(60)) << "nothing changed";
    w.Device().type = DriverType::kCds;
}

// A round of switches to each full-screen type and back takes nothing for good: after twenty
// rounds the heap and its handles are where the first round left them.
TEST(DisplaySwitch, RoundsOfSwitchesGiveBackTheirHeapAndHandles) {
    DeviceWorld w;
    auto round = [] {
        for (std::int32_t type : {DriverType::kModeX, DriverType::kDirectDrawFull640}) {
            ASSERT_EQ(DisplaySwitch(type), type);
            ASSERT_EQ(DisplaySwitch(DriverType::kCds), DriverType::kCds);
        }
    };
    auto figures = [&w] {
        CMemoryManager& heap = w.world->heap.Manager();
        CHandlePool& pool = w.world->heap.Pool();
        return std::pair{heap.GetUsed(), pool.GetCapacity() - pool.GetFreeCount()};
    };
    round();
    const auto settled = figures();
    for (int i = 0; i < 20; ++i)
        round();
    EXPECT_EQ(figures(), settled);
}

TEST(DisplaySwitch, TheWindowedDriverChoosesItsPixelModeAgain) {
    struct Case {
        int desktopBits;
        std::int32_t before, after;
    } cases[] = {
        {32, PixelMode::k8Bit, PixelMode::k16Bit},  // differs from 16 bits: asked for 16
        {32, PixelMode::k16Bit, PixelMode::k16Bit}, // already so
        {8, PixelMode::k8Bit, PixelMode::k8Bit},    // the desktop's 8 bits are wanted
    };
    for (const Case& c : cases) {
        DeviceWorld w(c.desktopBits);
        w.Device().SetPixelMode(c.before);
        ASSERT_EQ(w.Device().GetPixelMode(), c.before);
        EXPECT_EQ(DisplaySwitch(DriverType::kCds), DriverType::kCds);
        EXPECT_EQ(w.Device().GetPixelMode(), c.after) << c.desktopBits << " " << c.before;
    }
}

TEST(DisplaySwitch, TheGammaIsAppliedAgainAndTheSliderFollowsIt) {
    DeviceWorld w;
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {128, 0}, {100, -196}, {0, -900}, {255, 892}, {1, -892}};
    for (const auto& [gamma, slider] : cases) {
        g_nGamma = gamma;
        g_pScreenSurface->brightness = 77; // as if something else had changed it
        DisplaySwitch(DriverType::kCds);
        EXPECT_EQ(g_pScreenSurface->brightness, gamma);
        EXPECT_EQ(g_GammaSlider, slider) << gamma;
    }
}

} // namespace
} // namespace shell_test

namespace shell_test {
namespace {

TEST(DisplaySwitch, BackInTheWindowTheViewIsCentredForTheZoom) {
    for (std::int32_t shift : {0, 1}) {
        DeviceWorld w;
        g_ZoomShift = shift;
        ASSERT_EQ(DisplaySwitch(DriverType::kModeX), DriverType::kModeX);
        ASSERT_EQ(DisplaySwitch(DriverType::kCds), DriverType::kCds);
        const std::int32_t factor = 1 << shift;
        EXPECT_EQ(w.window->zoom, factor);
        EXPECT_EQ(w.window->position.x, (1024 - 320 * factor) / 2) << shift;
        EXPECT_EQ(w.window->position.y, (768 - 240 * factor) / 2) << shift;
    }
}

} // namespace
} // namespace shell_test
