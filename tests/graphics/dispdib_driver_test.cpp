// The DisplayDib and mode-X drivers over the fake VGA: the option makes them, frames reach the
// frame buffer (linear, or through the four planes) and show through the DAC, colours program
// the DAC, the GDI-output flag sends copies to the window instead, copies are clipped and never
// scaled, and activation, Suspend and Reinstate take the mode away and back.
#include <gtest/gtest.h>

#include <iterator>

#include "fullscreen_fixture.h"
#include "graphics/dispdib_driver.h"
#include "plat/dispdib.h"
#include "plat/module.h"

namespace graphics_test {
namespace {

using plat::testing::ReadFullScreen;
using plat::testing::VgaMode;

// One row per driver option. The width is 320 in both modes, so only the height is kept, and begin
// is the value expected as the last recorded DisplayDib call once a window is active, both at the
// first opening and after each return to the program.
struct ModeCase {
    const char* option;
    std::int32_t type;
    std::int16_t height;
    VgaMode mode;
    plat::UINT begin;
};
// Each test that loops over this table builds a fresh world per row. A new row needs a height of
// at most 240, because the clipping test copies from a surface of 320 x 240 and expects the whole
// screen to be covered.
const ModeCase kModes[] = {
    {"vga", DriverType::kVga320x200, 200, VgaMode::Linear320x200, 0x8211},
    {"vgax", DriverType::kModeX, 240, VgaMode::Planar320x240, 0x8215},
};

// The working palette is read at the time of the call, so a test must install its palette before
// comparing. DacColour is used because the picture comes through the DAC; the test of the GDI
// output, which reads the window instead, compares with PaletteColour.
std::uint32_t ShownColour(std::uint8_t index) {
    return DacColour(g_Colours.workingPalette[index]);
}

TEST(DisplayDib, TheOptionShowsFramesInTheVgaModeThroughTheDac) {
    for (const ModeCase& c : kModes) {
        FullScreenWorld world(32, c.option);
        EXPECT_EQ(world->Device().type, c.type) << c.option;
        EXPECT_EQ(world->Device().IsFullScreen(), 1) << c.option;
        EXPECT_EQ(world->Device().GetPixelMode(), PixelMode::k8Bit)
            << c.option << ": the VGA modes draw in 8 bits whatever the desktop";
        EXPECT_EQ(world->streams.stream.Text().find("Switching to 16-bit mode"), std::string::npos);
        // The driver has started the VGA before any window exists. The mode itself is checked
        // further down, after Open, because it is the activation of a window that begins it.
        EXPECT_TRUE(plat::testing::ReadVga().started) << c.option;
        EXPECT_EQ(world->Driver().GetScreenSize(), (CSize{320, c.height})) << c.option;

        // The window's activation begins the mode and keeps the mouse in the screen.
        auto* w = world->Open(CRect(320, c.height, 0, 0));
        // The palette is installed before the state is read into vga, since that copy also serves
        // the comparison of all 256 DAC entries below.
        UseTestPalette(*w->Surface());
        const auto vga = plat::testing::ReadVga();
        EXPECT_EQ(vga.mode, c.mode) << c.option;
        ASSERT_FALSE(vga.displayDibCalls.empty());
        EXPECT_EQ(vga.displayDibCalls.back(), c.begin) << c.option;
        EXPECT_EQ(vga.startAddress, 0);
        EXPECT_EQ(g_DisplayDibActive, 1);
        EXPECT_EQ(g_GdiOutput, 0);
        ASSERT_TRUE(plat::testing::CursorClip().has_value()) << c.option;
        EXPECT_EQ(plat::testing::CursorClip()->right, 320);

        // Every entry of the palette reached the DAC (6 bits a component).
        for (int i = 0; i < 256; ++i) {
            // Dropping the two low bits turns 0 to 255 into 0 to 63: a component of 200 becomes
            // 50, and 252 and 255 both become 63.
            const PaletteEntry& e = g_Colours.workingPalette[i];
            ASSERT_EQ(vga.dac[static_cast<std::size_t>(i)],
                      (std::array<plat::BYTE, 3>{static_cast<plat::BYTE>(e.red >> 2),
                                                 static_cast<plat::BYTE>(e.green >> 2),
                                                 static_cast<plat::BYTE>(e.blue >> 2)}))
                << c.option << " entry " << i;
        }

        CRawSurface& s = *w->Surface();
        PaintIndices(s, CRect(320, c.height, 0, 0));
        w->Flush(nullptr);
        const Picture screen = ReadFullScreen();
        ASSERT_EQ(screen.width, 320) << c.option;
        ASSERT_EQ(screen.height, c.height) << c.option;
        ExpectIndices(screen, CRect(320, c.height, 0, 0), ShownColour, c.option);
        if (c.mode == VgaMode::Planar320x240) {
            // Four neighbours share an address, one in each plane.
            for (int p = 0; p < 4; ++p) {
                const auto plane = plat::testing::ReadVgaMemory(p);
                // A row takes 320 / 4 = 80 bytes of each plane, so row 7 begins at 560. Address
                // 563 holds pixels 12 to 15 of that row, and plane p has pixel 12 + p.
                EXPECT_EQ(plane[7 * 80 + 3], IndexPattern(12 + p, 7)) << "plane " << p;
            }
            EXPECT_EQ(plat::testing::ReadVga().mapMask, 0x0F) << "every plane enabled afterwards";
        } else {
            // The linear frame buffer is read as segment 4, while 0 to 3 are the planes. There a
            // pixel has an address of its own: 7 * 320 + 13 = 2253.
            EXPECT_EQ(plat::testing::ReadVgaMemory(4)[7 * 320 + 13], IndexPattern(13, 7));
        }
    }
}

TEST(DisplayDib, ColoursReachTheDacFromTheFirstGivenEntry) {
    FullScreenWorld world(8, "vga");
    // No window is opened in this test, so the colours have to reach the DAC without an
    // activation. The surface is made here by handle and has to be deleted by the test.
    CMEM* h = world->Device().CreateSurface({32, 8}, g_pScreenSurface->Handle());
    CRawSurface& s = *CRawSurface::FromHandle(h);
    const auto before = plat::testing::ReadVga().dac;
    const PaletteEntry entries[4] = {
        {4, 8, 12, 0}, {16, 20, 24, 0}, {252, 0, 0, 0}, {0, 0, 255, 0}};
    // Four colours go to entries 16 to 19, yet the expected result is 256, not the number of
    // colours passed.
    EXPECT_EQ(world->Driver().SetBitmapColours(s.context, 16, 4, entries), 256);
    const auto after = plat::testing::ReadVga().dac;
    EXPECT_EQ(after[16], (std::array<plat::BYTE, 3>{1, 2, 3}));
    EXPECT_EQ(after[18], (std::array<plat::BYTE, 3>{63, 0, 0}));
    EXPECT_EQ(after[19], (std::array<plat::BYTE, 3>{0, 0, 63}));
    // Entries 15 and 20 lie just outside the range on either side; a copy that starts too early or
    // runs too long changes one of them.
    EXPECT_EQ(after[15], before[15]);
    EXPECT_EQ(after[20], before[20]);

    // A new palette for the surfaces reaches the DAC whole.
    PaletteEntry palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = {static_cast<std::uint8_t>(i), 0, static_cast<std::uint8_t>(255 - i), 0};
    s.SetPalette(palette);
    // The DAC is read after both calls, so the test fixes their joint result and not which of the
    // two writes the colours.
    s.RefreshPalette();
    const auto changed = plat::testing::ReadVga().dac;
    // Entry 100 was given as (100, 0, 155). Shifted right by two bits that is 25, 0 and 38, the
    // remainder of 155 being dropped.
    EXPECT_EQ(changed[100], (std::array<plat::BYTE, 3>{25, 0, 38}));
    world->Device().DeleteSurface(h);
}

TEST(DisplayDib, WithTheGdiOutputFlagCopiesGoToTheWindow) {
    for (const ModeCase& c : kModes) {
        FullScreenWorld world(32, c.option);
        auto* w = world->Open(CRect(64, 32, 0, 0));
        UseTestPalette(*w->Surface());
        // The flag is set after Open because the program expects it to be 0 once a window's
        // activation has begun the mode. From here on Flush has to take the way through the
        // window.
        g_GdiOutput = 1;
        PaintIndices(*w->Surface(), CRect(64, 32, 0, 0));
        w->Flush(nullptr);
        // The window's picture takes the DIB's colours, which are the palette's.
        ExpectIndices(
            plat::testing::ReadClientPicture(w->hwnd), CRect(64, 32, 0, 0),
            [](std::uint8_t i) { return PaletteColour(g_Colours.workingPalette[i]); }, c.option);
        // Segment 4 is the linear buffer and segment 0 the first plane, so one loop serves both
        // modes. A single byte other than zero fails the check.
        for (int segment : {0, 4}) {
            const auto memory = plat::testing::ReadVgaMemory(segment);
            EXPECT_EQ(std::count(memory.begin(), memory.end(), 0), std::ssize(memory))
                << c.option << ": nothing reached the frame buffer";
        }
        // The flag is a global that outlives the world, so it is put back before the next row
        // builds its own; left at 1, it would send later copies to the window.
        g_GdiOutput = 0;
    }
}

TEST(DisplayDib, CopiesAreClippedToTheScreenAndNeverScaled) {
    for (const ModeCase& c : kModes) {
        FullScreenWorld world(8, c.option);
        world->Open(CRect(320, c.height, 0, 0)); // begins the mode
        // The surface has 240 rows for both modes, so in the mode of 200 lines its last 40 rows
        // have no place on the screen.
        CMEM* h = world->Device().CreateSurface({320, 240}, g_pScreenSurface->Handle());
        CRawSurface& s = *CRawSurface::FromHandle(h);
        UseTestPalette(s);
        PaintIndices(s, CRect(320, 240, 0, 0));
        CGraphicsDriver& driver = world->Driver();
        // The target is twice the source in both directions. Scaling would show source pixel (5,
        // 5) at (10, 10); the check that follows wants the pixel from (10, 10) there, cut off at
        // the edges of the screen.
        EXPECT_EQ(driver.StretchBlit(g_pScreenSurface->context, CRect(640, 480, 0, 0), s.context,
                                     CRect(320, 240, 0, 0)),
                  1);
        ExpectIndices(ReadFullScreen(), CRect(320, c.height, 0, 0), ShownColour, c.option);

        // Off the screen: nothing is copied, and a cut edge does not move the source.
        struct Cut {
            // Given as width, height, x, y. A target of 32 x 32 at x 300 and 8 lines above the
            // bottom keeps 320 - 300 = 20 columns and 8 rows. One of 32 x 16 at y -8 keeps 8 rows,
            // and these show source rows 0 to 7, not 8 to 15. A negative width copies nothing.
            CRect target;
            CRect shown; // where the copy lands, its source starting at the origin
        } cuts[] = {
            {CRect(64, 16, 400, 0), CRect()},
            {CRect(16, 16, 0, -20), CRect()},
            {CRect(-4, 8, 0, 0), CRect()},
            {CRect(32, 32, 300, c.height - 8), CRect(20, 8, 300, c.height - 8)},
            {CRect(32, 16, 0, -8), CRect(32, 8, 0, 0)},
        };
        for (const Cut& cut : cuts) {
            // The surface is filled with index 0 and copied over the full screen before each case;
            // otherwise the pixels of the case before would be counted as well.
            s.LockPixels(0);
            for (int y = 0; y < 240; ++y)
                std::memset(s.lines.Row(y), 0, 320);
            s.UnlockPixels(0);
            driver.Blit(g_pScreenSurface->context, CRect(320, c.height, 0, 0), s.context,
                        CPoint(0, 0)); // a black screen
            PaintIndices(s, CRect(320, 240, 0, 0));
            EXPECT_EQ(driver.Blit(g_pScreenSurface->context, cut.target, s.context, CPoint(0, 0)),
                      1);
            const Picture screen = ReadFullScreen();
            // A pixel counts as lit when it differs from the colour of entry 0. The total equals
            // the area only as long as PaintIndices gives no pixel of the copied part that colour.
            // The two visible cuts light 20 * 8 = 160 and 32 * 8 = 256 pixels.
            std::int64_t lit = 0;
            for (std::uint32_t p : screen.pixels)
                lit += p != ShownColour(0) ? 1 : 0;
            EXPECT_EQ(lit, std::int64_t{cut.shown.width} * cut.shown.height)
                << c.option << " " << cut.target.x << "," << cut.target.y;
            if (cut.shown.width > 0) ExpectIndices(screen, cut.shown, ShownColour, c.option);
        }
        world->Device().DeleteSurface(h);
    }
}

TEST(ModeX, EachPlaneTakesOnlyThePixelsOfTheRectangle) {
    FullScreenWorld world(8, "vgax");
    world->Open(CRect(320, 240, 0, 0));
    // ModeXCopy is called directly on this pointer, so the window is opened first to begin the
    // mode and a null frame buffer ends the test here.
    auto* frame = static_cast<CDispDibDriver&>(world->Driver()).FrameBuffer();
    ASSERT_NE(frame, nullptr);
    std::uint8_t source[2][400];
    // The values run from 1 to 250 and are never 0, so a zero in a plane means that the copy left
    // the byte alone. The step of 100 makes the two rows differ.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 400; ++x)
            source[y][x] = static_cast<std::uint8_t>(1 + (x + 100 * y) % 250);
    const std::uint8_t* rows[] = {source[0], source[1]};

    // Seven pixels from x 4 at address 2: plane p takes pixels 4 + p, 8 + p; plane 3 only one.
    ModeXCopy(rows, 4, 7 / 4 + 1, 80, 2, frame + 2, 0, 7);
    for (int p = 0; p < 4; ++p) {
        const auto plane = plat::testing::ReadVgaMemory(p);
        for (int y = 0; y < 2; ++y) {
            EXPECT_EQ(plane[y * 80 + 2], source[y][4 + p]) << "plane " << p;
            // The seven pixels are 4 to 10. Address 3 would hold pixel 11 in plane 3, which is
            // past the end, so that byte must stay zero while planes 0 to 2 take pixels 8 to 10.
            EXPECT_EQ(plane[y * 80 + 3], p < 3 ? source[y][8 + p] : 0) << "plane " << p;
            EXPECT_EQ(plane[y * 80 + 4], 0) << "past the rectangle, plane " << p;
        }
    }
    // The map mask chooses the planes a write reaches. Left on one plane after the copy, it would
    // keep later writes out of the other three.
    EXPECT_EQ(plat::testing::ReadVga().mapMask, 0x0F);

    // A whole row fills 80 bytes of each plane and leaves the next row alone.
    ModeXCopy(rows, 0, 320 / 4 + 1, 80, 1, frame + 80 * 10, 0, 320);
    // The count passed is 320 / 4 + 1 = 81, one more than a plane's row holds. Byte 879 must have
    // the row's last pixels, 316 to 319, and byte 880, the start of row 11, must not be touched.
    for (int p = 0; p < 4; ++p) {
        const auto plane = plat::testing::ReadVgaMemory(p);
        EXPECT_EQ(plane[80 * 10 + 79], source[0][316 + p]);
        EXPECT_EQ(plane[80 * 11], 0) << "plane " << p;
    }
}

TEST(DisplayDib, ActivationSuspendAndReinstateTakeTheModeAwayAndBack) {
    for (const ModeCase& c : kModes) {
        FullScreenWorld world(8, c.option);
        auto* w = world->Open(CRect(320, c.height, 0, 0));
        UseTestPalette(*w->Surface());
        ASSERT_EQ(plat::testing::ReadVga().mode, c.mode);

        // Switching programs and activating the window are each followed by Poll before the state
        // is read. Suspend and Reinstate below are checked without a Poll, so they have to finish
        // their work inside the call.
        plat::testing::SwitchToOtherProgram();
        world->Poll();
        auto vga = plat::testing::ReadVga();
        EXPECT_EQ(vga.mode, VgaMode::Desktop) << c.option;
        EXPECT_EQ(vga.displayDibCalls.back(), 0x4000u);
        EXPECT_TRUE(plat::IsIconic(w->hwnd)) << c.option;
        EXPECT_EQ(g_DisplayDibActive, 0);
        EXPECT_FALSE(plat::testing::CursorClip().has_value()) << "the mouse is free again";

        plat::testing::ActivateWindow(w->hwnd);
        world->Poll();
        vga = plat::testing::ReadVga();
        EXPECT_EQ(vga.mode, c.mode) << c.option;
        EXPECT_EQ(vga.displayDibCalls.back(), c.begin);
        EXPECT_FALSE(plat::IsIconic(w->hwnd));
        EXPECT_EQ(g_DisplayDibActive, 1);
        EXPECT_TRUE(plat::testing::CursorClip().has_value());

        // Suspend is called while the window is active and the mode is on. Besides ending the mode
        // and minimizing the window it must stop the VGA, which Reinstate starts again before the
        // mode can return.
        world->Device().Suspend();
        vga = plat::testing::ReadVga();
        EXPECT_EQ(vga.mode, VgaMode::Desktop) << c.option;
        EXPECT_FALSE(vga.started);
        EXPECT_TRUE(plat::IsIconic(w->hwnd));
        world->Device().Reinstate();
        vga = plat::testing::ReadVga();
        EXPECT_TRUE(vga.started) << c.option;
        EXPECT_EQ(vga.mode, c.mode);
        EXPECT_EQ(vga.displayDibCalls.back(), c.begin);
        EXPECT_FALSE(plat::IsIconic(w->hwnd));

        // Frames show again.
        MarkAll(*w->Surface());
        PaintIndices(*w->Surface(), CRect(320, c.height, 0, 0));
        w->Flush(nullptr);
        ExpectIndices(ReadFullScreen(), CRect(320, c.height, 0, 0), ShownColour, c.option);
    }
}

} // namespace
} // namespace graphics_test
