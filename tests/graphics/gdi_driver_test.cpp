// The windowed GDI driver without a window: its screen follows the desktop, the bitmap format
// of each pixel mode, the modes without primitives, and the full-screen mouse capture.
#include <gtest/gtest.h>

#include "graphics/gdi_driver.h"
#include "graphics/primitives.h"
#include "support/graphics_fixture.h"
#include "support/lib_form.h"

namespace graphics_test {
namespace {

// Drives the windowed GDI driver both through a device started by GraphicsWorld and as bare
// CCDSDriver objects built for one case at a time. The bare objects let a test set mode, size and
// stretch directly and read the answer back. The fake platform supplies the desktop size, mouse
// settings, screen saver state and cursor clip, so a test sets them first and compares them
// afterwards. The renderer table is shared by the whole program, so a test that fills it must
// empty it again.
TEST(CdsDriver, TheScreenIsTheDesktop) {
    GraphicsWorld world;
    EXPECT_EQ(world.Device().GetScreenSize(), (CSize{1024, 768}));
    plat::testing::ChangeDisplay(800, 600, 32);
    EXPECT_EQ(world.Device().GetScreenSize(), (CSize{800, 600})) << "read again at every asking";
}

// GetBitmapFormat answers 1 even for mode 9, which gets zero bits and an error line. The stream is
// read once after the loop, so the exact match also proves that the other four modes write
// nothing.
TEST(CdsDriver, TheBitmapFormatFollowsThePixelMode) {
    GraphicsWorld world;
    struct Case {
        std::int32_t mode;
        std::uint16_t bits;
        std::uint32_t compression;
        std::uint32_t masks[3];
    } cases[] = {
        {PixelMode::k8Bit, 8, plat::BI_RGB, {}},
        {PixelMode::k4BitDesktop, 8, plat::BI_RGB, {}},
        {PixelMode::k16Bit, 16, plat::BI_BITFIELDS, {0x7C00, 0x03E0, 0x001F}},
        // A mode that never chose a format asks for 5:5:5 rather than for masks of nothing.
        {PixelMode::k32Bit, 16, plat::BI_BITFIELDS, {0x7C00, 0x03E0, 0x001F}},
        {9, 0, 0, {}},
    };
    for (const auto& c : cases) {
        CCDSDriver driver(c.mode, DriverType::kCds);
        // Primitives are bound for the 16-bit case alone; the 32-bit case stays unbound to reach
        // the default 5:5:5 masks.
        if (c.mode == PixelMode::k16Bit) driver.BindPrimitives();
        BitmapFormat format{};
        EXPECT_EQ(driver.GetBitmapFormat(format), 1);
        EXPECT_EQ(format.header.biSize, 40u);
        EXPECT_EQ(format.header.biHeight, -1) << "the caller gives the height";
        EXPECT_EQ(format.header.biBitCount, c.bits) << c.mode;
        EXPECT_EQ(format.header.biCompression, c.compression) << c.mode;
        for (std::uint32_t i = 0; i < 3 && c.bits == 16; ++i)
            EXPECT_EQ(format.Mask(i), c.masks[i]) << c.mode;
    }
    EXPECT_EQ(world.streams.error.Text(), "Unsupported bit depth\n");
}

// Switching to 32-bit puts the null renderer in the tile slot but keeps the page renderer, and
// returning to 16-bit brings the registered tile back from the table.
TEST(CdsDriver, DeepModesHaveNoPrimitivesButThePageAndBitmaps) {
    GraphicsWorld world;
    CNullRenderer tile, page;
    g_RendererTable[Renderer::kSoftTile] = &tile;
    g_RendererTable[Renderer::kSoftRenderPage] = &page;
    EXPECT_EQ(world.Device().SetPixelMode(PixelMode::k32Bit), PixelMode::k32Bit);
    EXPECT_EQ(world.streams.error.Text(), "No 24-Bit primitives defined yet!\n");
    EXPECT_EQ(g_pTile, NullRenderer());
    EXPECT_EQ(g_pRenderPage, &page);
    EXPECT_EQ(world.Device().SetPixelMode(PixelMode::k16Bit), PixelMode::k16Bit);
    EXPECT_EQ(g_pTile, &tile);
    EXPECT_EQ(world.Device().SetPixelMode(0), PixelMode::k16Bit) << "no such mode";
    // The two renderers are locals, so the table must drop them before they are destroyed; binding
    // comes last so that it works from the emptied entries.
    g_RendererTable[Renderer::kSoftTile] = nullptr;
    g_RendererTable[Renderer::kSoftRenderPage] = nullptr;
    BindSoftwarePrimitives();
}

// The acceleration is scaled by clip width over desktop width and cut to a whole number: 8 x 320 /
// 1024 is 2.5, giving 2. Stretch 1 doubles 320x240 to 640x480, except under the set-up form.
TEST(CdsDriver, MouseCaptureKeepsThePointerInTheScreenAndGivesTheSettingsBack) {
    GraphicsWorld world;
    struct Case {
        bool saverOn;
        std::int32_t stretch;
        int acceleration;
        plat::RECT clip;
        LibForm form = LibForm::kGame;
    } cases[] = {
        {true, 1, 5, {0, 0, 640, 480}}, // 8 x 640 / 1024
        {false, 0, 2, {0, 0, 320, 240}},
        // The set-up programs' form keeps to the driver's own size at zoom 2.
        {true, 1, 2, {0, 0, 320, 240}, LibForm::kSetup},
    };
    for (const auto& c : cases) {
        kalv::test::LibFormScope form(c.form);
        // Set afresh for each case, because the 8 is both the input of the scaling and the value
        // the release must restore.
        plat::testing::SetMouseSettings({6, 10, 8});
        plat::testing::SetScreenSaverActive(c.saverOn);
        CCDSDriver driver(PixelMode::k8Bit, DriverType::kModeX);
        driver.SetScreenSize({320, 240});
        driver.stretch = c.stretch;
        driver.CaptureMouse(1);
        EXPECT_EQ(plat::testing::ReadMouseSettings().acceleration, c.acceleration);
        EXPECT_FALSE(plat::testing::ScreenSaverActive());
        ASSERT_TRUE(plat::testing::CursorClip().has_value());
        EXPECT_EQ(plat::testing::CursorClip()->right, c.clip.right);
        EXPECT_EQ(plat::testing::CursorClip()->bottom, c.clip.bottom);
        driver.CaptureMouse(0);
        EXPECT_EQ(plat::testing::ReadMouseSettings().acceleration, 8);
        EXPECT_EQ(plat::testing::ScreenSaverActive(), c.saverOn)
            << "a saver that was off stays off";
        EXPECT_FALSE(plat::testing::CursorClip().has_value());
    }
}

} // namespace
} // namespace graphics_test
