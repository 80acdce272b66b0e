// The DirectDraw driver over the fake DirectDraw: full screen and windowed, frames reaching
// the primary surface through the palette or in the display's 16-bit format, lost surfaces
// and their restoration, pixel-mode changes, Suspend and Reinstate, clipped copies, lock
// retries and the background window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fullscreen_fixture.h"
#include "graphics/ddraw_driver.h"
#include "plat/dsound.h"
#include "plat/testing/sound.h"
#include "sound/directsound_driver.h"
#include "support/sound_subsystem.h"

namespace graphics_test {
namespace {

using plat::testing::ReadDirectDraw;
using plat::testing::ReadFullScreen;

// The cast is unchecked, so call this only while a DirectDraw driver is current: after building
// the world with one, or after a successful SwitchDriver to one.
CDDrawDriver& DirectDrawOf(DisplayWorld& world) {
    return static_cast<CDDrawDriver&>(world.Driver());
}

// The palette is read at the moment of the call, so an expectation follows whichever colours are
// in force when the screen is compared, not those in force when the picture was painted.
std::uint32_t PaletteShown(std::uint8_t index) {
    return PaletteColour(g_Colours.workingPalette[index]);
}

// What is written besides the failures: the driver's own lines, and the input queue's note
// on the activation messages that no handler takes in these tests.
std::string WithoutChatter(std::string text) {
    for (const char* line : {"DD :: Set Palette\n", "DD :: Create Bitmap\n",
                             "Warning! Process Message with no attached handlers!\n"}) {
        // Each search starts again from the front and each erase shortens the text, so the loop
        // removes every occurrence and must end.
        for (std::size_t at; (at = text.find(line)) != std::string::npos;)
            text.erase(at, std::strlen(line));
    }
    return text;
}

// The cast to unsigned comes first because failure codes are negative. The mask then keeps the low
// 12 bits: DDERR_WASSTILLDRAWING, 0x8876021C, gives 0x21C and so prints 540.
std::string ErrorText(plat::HRESULT code) {
    return "UNKNOWN DIRECT DRAW ERROR: " + std::to_string(static_cast<std::uint32_t>(code) & 0xFFF);
}

// Checks the state right after start-up first, then opens a display window and follows one painted
// frame to the primary surface. The expected colours come from the working palette, so the test
// covers both the copied indices and the palette the primary shows them through.
TEST(DirectDraw, FullScreenTakesTheDisplayAndShowsFramesThroughItsPalette) {
    FullScreenWorld world(8, "ddf640");
    EXPECT_EQ(world->streams.stream.Text(),
              "Initialising graphics device driver: Direct Draw (Full Screen 640*480)...\n");
    EXPECT_EQ(world->Device().type, DriverType::kDirectDrawFull640);
    CDDrawDriver& dd = DirectDrawOf(*world);
    EXPECT_EQ(dd.Type(), DriverType::kDirectDrawFull640);
    EXPECT_EQ(dd.GetPixelMode(), PixelMode::k8Bit);
    CDDrawWindow* background = dd.BackgroundWindow();
    ASSERT_NE(background, nullptr);
    EXPECT_TRUE(background->IsOpen());
    EXPECT_EQ(background->armed, 1);
    EXPECT_EQ(background->hwnd, dd.windowWord);
    auto state = ReadDirectDraw();
    EXPECT_TRUE(state.exclusive);
    EXPECT_EQ(state.level, 0x11u);
    EXPECT_EQ(state.window, dd.windowWord);
    EXPECT_TRUE(state.modeSet);
    EXPECT_EQ(state.width, 640);
    EXPECT_EQ(state.height, 480);
    EXPECT_EQ(state.bits, 8);
    EXPECT_TRUE(state.primary);
    EXPECT_NE(dd.BackBuffer(), nullptr);
    EXPECT_EQ(plat::testing::CursorShape(), plat::LoadCursorA(nullptr, plat::IDC_ARROW));

    // A display window binds itself to the driver's window and shows on the primary.
    auto* w = world->Open(CRect(640, 480, 0, 0));
    EXPECT_EQ(w->hwnd, dd.windowWord);
    EXPECT_TRUE(dd.HasPalette());
    // The palette is set before painting and flushing, so that the comparison below is made
    // against known colours.
    UseTestPalette(*w->Surface());
    PaintIndices(*w->Surface(), CRect(640, 480, 0, 0));
    w->Flush(nullptr);
    const Picture screen = ReadFullScreen();
    ASSERT_EQ(screen.width, 640);
    ASSERT_EQ(screen.height, 480);
    ExpectIndices(screen, CRect(640, 480, 0, 0), PaletteShown, "full screen");
    EXPECT_EQ(WithoutChatter(world->streams.error.Text()), "");
    // The raw text is searched here, because WithoutChatter strips this very line and would hide
    // whether the bitmap was made by the driver.
    EXPECT_NE(world->streams.error.Text().find("DD :: Create Bitmap\n"), std::string::npos);
}

// The desktop has 32 bits a pixel, yet the driver runs in 16. The masks are checked first, then a
// picture covering the values of all three channels is flushed and compared after widening to 8
// bits a channel.
TEST(DirectDraw, ADeepDesktopDrawsInTheDisplays16BitFormat) {
    FullScreenWorld world(32, "ddf640");
    EXPECT_NE(world->streams.stream.Text().find("Switching to 16-bit mode...\n"),
              std::string::npos);
    EXPECT_EQ(world->Device().GetPixelMode(), PixelMode::k16Bit);
    EXPECT_EQ(ReadDirectDraw().bits, 16);
    const PixelFormat& f = world->Driver().GetPixelFormat();
    EXPECT_EQ(f.RedMask(), 0xF800u) << "the display's 5:6:5 format was read";
    EXPECT_EQ(f.GreenMask(), 0x07E0u);
    // This is 0xFFFF without bits 11 and 5, the lowest red and lowest green bits of 5:6:5. Those
    // are the bits that would slide into the neighbouring channel if a pixel were shifted right by
    // one.
    EXPECT_EQ(BlendMask, 0xF7DFu);

    auto* w = world->Open(CRect(640, 480, 0, 0));
    CRawSurface& s = *w->Surface();
    EXPECT_EQ(s.pixelMode, PixelMode::k16Bit);
    // Red follows x, green follows y and blue their sum, so a shifted or swapped copy changes the
    // value. At (35, 70) red is 3, green 6 and blue 105 % 32 = 9, which packs to 0x18C9.
    auto pixel = [](int x, int y) {
        return static_cast<std::uint16_t>((x % 32) << 11 | (y % 64) << 5 | (x + y) % 32);
    };
    Paint(s, CRect(640, 480, 0, 0), [&](int x, int y, std::uint8_t* p) { Put16(p, pixel(x, y)); });
    w->Flush(nullptr);
    const Picture screen = ReadFullScreen();
    // The steps 7 and 5 share no factor with 64 and 32, so the sparse samples still meet all 64
    // green and all 32 red values.
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 5) {
            const std::uint16_t v = pixel(x, y);
            const int g = v >> 5 & 63;
            // Green has six bits, so it is widened by repeating its top two: 63 becomes 252 | 3 =
            // 255 and 6 becomes 24. Red needs no mask, as nothing lies above it in the 16-bit
            // value.
            ASSERT_EQ(screen.At(x, y), Rgb(Widen5(v >> 11), g << 2 | g >> 4, Widen5(v & 31)))
                << x << "," << y;
        }
}

// DirectSound starts out bound to another window, so each later match with the background window
// proves that the display driver moved it there. Two paths are tried, making the driver and
// entering its mode again, and then both are repeated with the sound subsystem stopped.
TEST(DirectDraw, TakingTheScreenBindsDirectSoundToTheBackgroundWindow) {
    plat::testing::SoundDevices sound;
    sound.OfferDirectSound(4, 5);
    FullScreenWorld world(8);
    CWindow* first = new CWindow;
    // A made-up handle, used only as a distinct value to compare with. It is set back to null
    // before the window is deleted.
    first->hwnd = reinterpret_cast<plat::HWND>(0x5150);
    first->detached = 1;
    {
        kalv::test::SoundSubsystem started;
        ASSERT_EQ(g_pSoundSelector->CreateDriver(SoundDevice::kDirectSound, first,
                                                 SoundOption::kVolumeAndPan),
                  1);
        // Fixes the starting point: without it the checks after the switch could pass with
        // DirectSound never having been bound elsewhere.
        ASSERT_EQ(sound.DirectSound().window, first->hwnd);

        ASSERT_EQ(world->Device().SwitchDriver(DriverType::kDirectDrawFull640, PixelMode::k8Bit),
                  1);
        // The driver is looked up only after the switch, since DirectDrawOf is valid only once a
        // DirectDraw driver is in place.
        const plat::HWND background = DirectDrawOf(*world).windowWord;
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(sound.DirectSound().window, background) << "as the driver made its window";
        EXPECT_EQ(sound.DirectSound().level, plat::DSSCL_PRIORITY);

        // A switch that fails leaves the driver entering its mode again.
        ASSERT_EQ(g_pSoundSelector->SetWindow(first), 1);
        // No driver has type 99, so the switch returns 0. The sound was moved back to the first
        // window just before, so finding it on the background window again shows a fresh binding
        // and not a leftover.
        EXPECT_EQ(world->Device().SwitchDriver(99, PixelMode::k8Bit), 0);
        EXPECT_EQ(sound.DirectSound().window, background) << "as the driver entered its mode";
        EXPECT_EQ(sound.DirectSound().level, plat::DSSCL_PRIORITY);
        started.Stop(); // the sound driver goes before the window it is bound to
    }
    // The subsystem stopped: the display driver finds nobody to tell.
    world->streams.error.Clear();
    // Going through another driver first means the next line really makes a DirectDraw driver
    // again, and with it a background window, this time with no sound driver to bind.
    ASSERT_EQ(world->Device().SwitchDriver(DriverType::kCds, PixelMode::k16Bit), 1);
    ASSERT_EQ(world->Device().SwitchDriver(DriverType::kDirectDrawFull640, PixelMode::k8Bit), 1);
    EXPECT_EQ(world->Device().SwitchDriver(99, PixelMode::k8Bit), 0);
    EXPECT_EQ(sound.DirectSound().devices, 0);
    first->hwnd = nullptr;
    delete first;
}

// Having no window of its own, the driver leaves windowWord null, and the display window opened
// over it has a null handle too. Frames still reach the desktop's surface, which is what the last
// comparison checks.
TEST(DirectDraw, TheWindowedDriverShowsOnTheDesktopWithoutAWindowOfItsOwn) {
    FullScreenWorld world(8, "dd640");
    EXPECT_EQ(world->streams.stream.Text(),
              "Initialising graphics device driver: Direct Draw (Windowed 640*480)...\n"
              "[ Auto selected: Direct Draw (Full Screen 640*480) ]\n");
    CDDrawDriver& dd = DirectDrawOf(*world);
    EXPECT_EQ(dd.Type(), DriverType::kDirectDrawWindowed640);
    EXPECT_EQ(dd.windowWord, nullptr);
    EXPECT_EQ(dd.BackBuffer(), nullptr);
    const auto state = ReadDirectDraw();
    EXPECT_FALSE(state.exclusive);
    EXPECT_EQ(state.level, 8u);
    EXPECT_FALSE(state.modeSet) << "the desktop keeps its mode";
    // The desktop is 1024 wide, so a width of 640 here would mean the driver had changed the mode.
    EXPECT_EQ(state.width, 1024);

    auto* w = world->Open(CRect(640, 480, 0, 0));
    EXPECT_EQ(w->hwnd, nullptr);
    PaintIndices(*w->Surface(), CRect(640, 480, 0, 0));
    w->Flush(nullptr);
    ExpectIndices(ReadFullScreen(), CRect(640, 480, 0, 0), PaletteShown, "windowed");
}

// The windowed driver copies its bitmaps onto the desktop's own surface, which takes only
// bitmaps of its format: on a desktop of more than 16 bits a pixel the driver is not made and
// the windowed GDI driver takes its place, rather than a window's first surface failing.
TEST(DirectDraw, TheWindowedDriverIsMadeOnlyOnADesktopItCanDrawOn) {
    const std::string fallBack =
        "CGDIInit::_Initialise - failed to create Direct Draw 640x400 windowed driver\n"
        "CGDIInit::_Initialise - Unable to create requested driver. Defaulting to CDS driver.\n";
    struct Case {
        int desktopBits;
        std::int32_t pixelMode; // of the driver that shows the screen
        std::string errors;
    } cases[] = {
        {8, PixelMode::k8Bit, ""},
        {16, PixelMode::k16Bit, ""},
        {24, PixelMode::k16Bit,
         "Direct Draw windowed display: the desktop shows 24 bits a pixel, the driver draws in 8 "
         "or 16 only\n" +
             fallBack},
        {32, PixelMode::k16Bit,
         "Direct Draw windowed display: the desktop shows 32 bits a pixel, the driver draws in 8 "
         "or 16 only\n" +
             fallBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktopBits);
        FullScreenWorld world(c.desktopBits, "dd640");
        // An empty error text doubles as the mark of the cases where the requested driver is made.
        const bool made = c.errors.empty();
        EXPECT_EQ(world->streams.error.Text(), c.errors);
        EXPECT_EQ(world->Driver().Type(),
                  made ? DriverType::kDirectDrawWindowed640 : DriverType::kCds);
        EXPECT_EQ(world->Device().GetPixelMode(), c.pixelMode);
        if (!made) {
            // What the driver took of DirectDraw went with it.
            const auto dd = ReadDirectDraw();
            // One sum covers all three kinds of object, so a single one left behind by the
            // abandoned driver fails the check.
            EXPECT_EQ(dd.objects + dd.surfaces + dd.palettes, 0);
        }
        // A window's surface gets its bitmap from whichever driver shows the screen.
        auto* w = world->Open(CRect(640, 480, 0, 0));
        EXPECT_NE(w->Surface()->bitmap, nullptr);
        // Opening the window can add the bitmap and palette lines, so they are stripped here. The
        // comparison before it uses the raw text, as no surface had been opened yet.
        EXPECT_EQ(WithoutChatter(world->streams.error.Text()), c.errors);
    }
}

// Goes through loss, refused copies, restoration and redraw in turn, then loses the display again
// to see restoration fail. The polls matter: the driver learns of each change of activation
// through messages, and these are handled only when the world is polled.
TEST(DirectDraw, SwitchingAwayLosesTheSurfacesUntilActivationRestoresThem) {
    FullScreenWorld world(8, "ddf640");
    CDDrawDriver& dd = DirectDrawOf(*world);
    auto* w = world->Open(CRect(640, 480, 0, 0));
    CRawSurface& s = *w->Surface();
    PaintIndices(s, CRect(640, 480, 0, 0));
    w->Flush(nullptr);

    plat::testing::SwitchToOtherProgram();
    world->Poll();
    EXPECT_TRUE(ReadDirectDraw().switchedAway);
    EXPECT_EQ(dd.SurfacesLost(), 1);
    EXPECT_FALSE(plat::testing::CursorClip().has_value());
    EXPECT_EQ(ReadFullScreen().width, 0) << "the desktop shows";
    // While the surfaces are lost both copies return 0. A copy that DirectDraw itself fails is
    // different: it still returns 1 and writes an error line.
    EXPECT_EQ(dd.Blit(g_pScreenSurface->context, CRect(64, 8, 0, 0), s.context, CPoint(0, 0)), 0);
    EXPECT_EQ(dd.StretchBlit(g_pScreenSurface->context, CRect(64, 8, 0, 0), s.context,
                             CRect(64, 8, 0, 0)),
              0);
    // A flush while the surfaces are lost must pass quietly; the check for empty error text
    // further down covers it.
    MarkAll(s);
    w->Flush(nullptr);

    plat::testing::ActivateWindow(dd.windowWord);
    world->Poll();
    EXPECT_EQ(dd.SurfacesLost(), 0);
    EXPECT_TRUE(plat::testing::CursorClip().has_value()) << "the mouse is kept in the screen";
    const Picture restored = ReadFullScreen();
    ASSERT_EQ(restored.width, 640);
    EXPECT_EQ(restored.At(100, 100), PaletteShown(0)) << "a restored primary starts empty";
    // The surface is marked but not painted again, so the picture that returns proves its indices
    // outlived the loss. Marking is needed because the restored primary holds nothing of the
    // earlier frame.
    MarkAll(s);
    w->Flush(nullptr);
    ExpectIndices(ReadFullScreen(), CRect(640, 480, 0, 0), PaletteShown, "after activation");
    EXPECT_EQ(WithoutChatter(world->streams.error.Text()), "");

    // Restoring while the display is still given away fails, as DirectDraw says.
    plat::testing::SwitchToOtherProgram();
    world->Poll();
    // Called directly, with the program still in the background. The error text was empty apart
    // from chatter until now, so the whole text can be compared with this one line.
    dd.RestoreSurfaces();
    EXPECT_EQ(WithoutChatter(world->streams.error.Text()),
              "Failed to restore primary surface : " + ErrorText(plat::DDERR_WRONGMODE) + "\n");
}

// Moves from 8 bits to 16 and back, drawing after each change, because a new primary has to get
// its format or its palette afresh. Requests that should change nothing come first.
TEST(DirectDraw, APixelModeChangeMakesTheDisplayAndThePrimaryAgain) {
    FullScreenWorld world(8, "ddf640");
    CDDrawDriver& dd = DirectDrawOf(*world);
    auto* w = world->Open(CRect(640, 480, 0, 0));
    plat::IDirectDrawSurface* first = dd.Primary();
    EXPECT_EQ(world->Device().SetPixelMode(PixelMode::k8Bit), PixelMode::k8Bit);
    EXPECT_EQ(dd.Primary(), first) << "the mode in force changes nothing";
    // There is no pixel mode 9; the call answers with the mode still in force.
    EXPECT_EQ(world->Device().SetPixelMode(9), PixelMode::k8Bit);

    EXPECT_EQ(world->Device().SetPixelMode(PixelMode::k16Bit), PixelMode::k16Bit);
    EXPECT_EQ(ReadDirectDraw().bits, 16);
    EXPECT_EQ(ReadDirectDraw().width, 640);
    EXPECT_EQ(w->Surface()->pixelMode, PixelMode::k16Bit);
    // 0xF800 sets all five red bits and nothing else, so it must show as full red, 255, once
    // widened.
    Paint(*w->Surface(), CRect(8, 8, 0, 0), [](int, int, std::uint8_t* p) { Put16(p, 0xF800); });
    w->Flush(nullptr);
    EXPECT_EQ(ReadFullScreen().At(3, 3), Rgb(255, 0, 0));

    // Back in 8 bits the new primary takes the palette again.
    EXPECT_EQ(world->Device().SetPixelMode(PixelMode::k8Bit), PixelMode::k8Bit);
    EXPECT_EQ(ReadDirectDraw().bits, 8);
    PaintIndices(*w->Surface(), CRect(640, 480, 0, 0));
    w->Flush(nullptr);
    ExpectIndices(ReadFullScreen(), CRect(640, 480, 0, 0), PaletteShown, "8 bits again");
    EXPECT_EQ(WithoutChatter(world->streams.error.Text()), "");
}

// Reads the same DirectDraw state after each call, so that what Suspend gives up can be matched
// with what Reinstate takes back. The driver's window stays in existence throughout: it is
// minimised and later brought back.
TEST(DirectDraw, SuspendGivesTheDisplayBackAndReinstateTakesItAgain) {
    FullScreenWorld world(8, "ddf640");
    CDDrawDriver& dd = DirectDrawOf(*world);
    auto* w = world->Open(CRect(640, 480, 0, 0));
    world->Device().Suspend();
    auto state = ReadDirectDraw();
    EXPECT_FALSE(state.primary);
    EXPECT_FALSE(state.exclusive);
    EXPECT_EQ(state.level, 8u);
    EXPECT_FALSE(state.modeSet);
    EXPECT_EQ(state.width, 1024) << "the desktop's mode";
    EXPECT_TRUE(plat::IsIconic(dd.windowWord));
    EXPECT_EQ(ReadFullScreen().width, 0);

    world->Device().Reinstate();
    state = ReadDirectDraw();
    EXPECT_TRUE(state.primary);
    EXPECT_TRUE(state.exclusive);
    EXPECT_EQ(state.level, 0x11u);
    EXPECT_EQ(state.width, 640);
    EXPECT_EQ(state.bits, 8);
    EXPECT_FALSE(plat::IsIconic(dd.windowWord));
    // Checked with ASSERT because the painting that follows needs the bitmap. The picture is
    // painted anew here, so nothing is claimed about the old contents surviving a suspension.
    ASSERT_NE(w->Surface()->bitmap, nullptr) << "the surface has a bitmap again";
    PaintIndices(*w->Surface(), CRect(640, 480, 0, 0));
    w->Flush(nullptr);
    ExpectIndices(ReadFullScreen(), CRect(640, 480, 0, 0), PaletteShown, "reinstated");
    EXPECT_EQ(WithoutChatter(world->streams.error.Text()), "");
}

// Covers copies that cross an edge, copies that miss the screen, a stretched copy and failing
// DirectDraw calls. CRect takes width and height before the position, which is the key to reading
// the table.
TEST(DirectDraw, CopiesAreClippedToTheScreenAndFailuresReported) {
    FullScreenWorld world(8, "ddf640");
    CDDrawDriver& dd = DirectDrawOf(*world);
    CMEM* h = world->Device().CreateSurface({64, 32}, g_pScreenSurface->Handle());
    CRawSurface& s = *CRawSurface::FromHandle(h);
    PaintIndices(s, CRect(64, 32, 0, 0));
    CDriverContext* screen = g_pScreenSurface->context;
    // The sizes follow from a 640 by 480 screen: at x 600 only 40 columns fit and at y 460 only 20
    // rows. At x -16, 48 of the 64 columns remain. The last two rectangles lie wholly outside, one
    // starting at column 640 and one ending at row -8.
    struct Case {
        CRect target;
        CRect shown; // the part drawn, from the source's origin
    } cases[] = {
        {CRect(64, 32, 600, 460), CRect(40, 20, 600, 460)},
        {CRect(64, 32, -16, 100), CRect(48, 32, 0, 100)},
        {CRect(64, 32, 640, 0), CRect()},
        {CRect(64, 32, 0, -40), CRect()},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty screen, otherwise pixels of the previous one would be
        // counted too.
        ASSERT_EQ(dd.ClearScreen(), 1);
        // The result is 1 even when clipping leaves nothing to draw, so it does not tell a caller
        // whether pixels changed.
        EXPECT_EQ(dd.Blit(screen, c.target, s.context, CPoint(0, 0)), 1);
        const Picture p = ReadFullScreen();
        std::int64_t lit = 0;
        for (std::uint32_t v : p.pixels)
            lit += v != PaletteShown(0) ? 1 : 0;
        // Counting over the whole screen catches pixels drawn outside the expected part, which the
        // comparison of that part alone would miss. The first case must light 40 * 20 = 800. The
        // count needs a source pattern that never shows the colour of index 0.
        EXPECT_EQ(lit, std::int64_t{c.shown.width} * c.shown.height)
            << c.target.x << "," << c.target.y;
        if (c.shown.width) ExpectIndices(p, c.shown, PaletteShown, "clipped");
    }

    // Stretched: every pixel twice in each direction.
    ASSERT_EQ(dd.ClearScreen(), 1);
    EXPECT_EQ(dd.StretchBlit(screen, CRect(128, 64, 10, 10), s.context, CRect(64, 32, 0, 0)), 1);
    const Picture p = ReadFullScreen();
    // Source pixel (5, 3) covers columns 20 and 21 and rows 16 and 17. Reading (21, 17) takes the
    // last of its four copies.
    EXPECT_EQ(p.At(10 + 2 * 5 + 1, 10 + 2 * 3 + 1), PaletteShown(IndexPattern(5, 3)));

    // Two calls are made to fail because the plain copy goes through BltFast and the stretched one
    // through Blt.
    plat::testing::FailDisplayCall("BltFast", 1);
    plat::testing::FailDisplayCall("Blt", 1);
    world->streams.error.Clear();
    EXPECT_EQ(dd.Blit(screen, CRect(64, 32, 0, 0), s.context, CPoint(0, 0)), 1);
    EXPECT_EQ(dd.StretchBlit(screen, CRect(128, 64, 8, 16), s.context, CRect(64, 32, 0, 0)), 1);
    // The numbers are left, top, right and bottom, not a size: 128 by 64 at (8, 16) ends at 136,
    // 80. The mark (R) tells the stretched copy's line from the plain one's.
    EXPECT_EQ(world->streams.error.Text(), "Blit failed: 0, 0, 64, 32 - " +
                                               ErrorText(plat::DDERR_GENERIC) +
                                               "\n"
                                               "Blit failed (R): 8, 16, 136, 80 - " +
                                               ErrorText(plat::DDERR_GENERIC) + "\n");
    world->Device().DeleteSurface(h);
}

// Each case makes Lock fail with one code and looks at the outcome. Only the busy code is followed
// by another attempt, which succeeds; the other two end with 0.
TEST(DirectDraw, ALockTriesAgainOnlyWhileDirectDrawIsStillDrawing) {
    struct Case {
        plat::HRESULT code;
        std::int32_t locked;
    } cases[] = {
        {plat::DDERR_WASSTILLDRAWING, 1},
        {plat::DDERR_SURFACELOST, 0},
        {plat::DDERR_INVALIDPARAMS, 0},
    };
    for (const Case& c : cases) {
        FullScreenWorld world(8, "ddf640");
        CMEM* h = world->Device().CreateSurface({16, 8}, g_pScreenSurface->Handle());
        auto& bitmap = static_cast<CDDBitmap&>(*CRawSurface::FromHandle(h)->bitmap);
        // Drops what creating the surface wrote, so the text below can be compared exactly.
        world->streams.error.Clear();
        plat::testing::FailDisplayCall("Lock", 1, c.code);
        EXPECT_EQ(bitmap.Lock(1), c.locked) << ErrorText(c.code);
        // The line is expected in all three cases, so a lock that succeeds in the end still
        // reports its first failure. The code is printed signed: the busy code appears as
        // -2005532132, followed by 540 in the error text.
        EXPECT_EQ(world->streams.error.Text(),
                  "Lock code: (" + std::to_string(static_cast<std::int32_t>(c.code)) + ") " +
                      ErrorText(c.code) + "\n");
        // Bits, pitch and Unlock are tried only when the lock was obtained.
        if (c.locked) {
            EXPECT_NE(bitmap.GetBits(), nullptr);
            // The surface is 16 pixels wide at 8 bits, yet its rows are 32 bytes apart, so code
            // walking the bits must step by the pitch.
            EXPECT_EQ(bitmap.GetPitch(), 32) << "the surface's pitch, not the width";
            EXPECT_EQ(bitmap.Unlock(1), 1);
        }
        world->Device().DeleteSurface(h);
    }
}

TEST(DirectDraw, ClosingTheBackgroundWindowClosesEveryWindowAndEndsTheProgram) {
    FullScreenWorld world(8, "ddf640");
    CDDrawDriver& dd = DirectDrawOf(*world);
    auto* w = world->Open(CRect(640, 480, 0, 0));
    plat::testing::RequestClose(dd.windowWord);
    int quit = 0;
    // Closing may need more than one round of messages, so up to three polls are allowed, stopping
    // at the first that asks to quit. The manager is polled directly for the sake of that result.
    for (int i = 0; i < 3 && !quit; ++i)
        quit = world->manager->Poll();
    EXPECT_NE(quit, 0);
    EXPECT_FALSE(w->IsOpen());
    EXPECT_FALSE(dd.BackgroundWindow()->IsOpen());
    EXPECT_EQ(w->hwnd, nullptr) << "the driver's window is not the display window's to destroy";
    // The background window object counts as closed, but the platform window behind it still
    // exists at this point, so the handle in windowWord remains valid.
    EXPECT_TRUE(plat::IsWindow(dd.windowWord));
}

} // namespace
} // namespace graphics_test
