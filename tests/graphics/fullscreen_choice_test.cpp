// Choosing the full-screen drivers: every step that can fail leaves the driver not ready with
// its message and the device falls back to the windowed driver, releasing all it took; and
// switching between the windowed driver and each full-screen driver and back carries the
// windows, the surfaces and the images along, converting the images again when the mode
// differs; and one full-screen driver replaces another straight.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fullscreen_fixture.h"
#include "graphics/ddraw_driver.h"
#include "graphics/dispdib_driver.h"
#include "plat/testing/modules.h"
#include "testkit/ctr_writer.h"
#include "testkit/resource_data.h"

namespace graphics_test {
namespace {

using plat::testing::FakeDisplayDevices;

// The last line of error text expected in each case of the first test. The log is compared as a
// whole, so wording and newline must match exactly.
const std::string kFallBack =
    "CGDIInit::_Initialise - Unable to create requested driver. Defaulting to CDS driver.\n";

// Only the low 12 bits of the code are printed, in decimal: 0x8007000E gives 0x00E, so the line
// ends in 14.
std::string Code(plat::HRESULT code) {
    return "UNKNOWN DIRECT DRAW ERROR: " +
           std::to_string(static_cast<std::uint32_t>(code) & 0xFFF) + "\n";
}

// Each row breaks one step, builds a world that asks for the driver, then checks three things: the
// exact error text, the windowed driver in charge, and nothing left behind in the fake display,
// the modules or the window list.
TEST(FullScreenFallBack, EachFailingStepLeavesTheWindowedDriverInCharge) {
    using Setup = std::function<void(FakeDisplayDevices&)>;
    // The failure is not armed here but when the returned setup runs. The inner lambda captures by
    // value because operation and code are gone by then.
    auto fail = [](const char* operation, plat::HRESULT code = plat::DDERR_GENERIC) {
        return Setup(
            [=](FakeDisplayDevices&) { plat::testing::FailDisplayCall(operation, 1, code); });
    };
    // The closing line for each kind of driver. It follows any message from the failing step
    // itself and comes before kFallBack.
    const std::string vga = "CGDIInit::_Initialise - failed to create VGA full screen driver\n";
    const std::string modeX = "CGDIInit::_Initialise - failed to create VGA mode X driver\n";
    const std::string full =
        "CGDIInit::_Initialise - failed to create Direct Draw 640x400 full screen driver\n";
    const std::string windowed =
        "CGDIInit::_Initialise - failed to create Direct Draw 640x400 windowed driver\n";
    // The error column holds the text up to kFallBack. A missing library or entry point gives only
    // the driver's closing line, while a failing DirectDraw call puts its own message first. The
    // refused cooperative level expects two messages, because the primary surface is still
    // attempted and then fails with DDERR_NOEXCLUSIVEMODE.
    struct Case {
        const char* what;
        const char* option;
        Setup setup;
        std::string error;
    } cases[] = {
        {"no DSPDIB32.DLL", "vga", [](FakeDisplayDevices& d) { d.OfferDisplayDib(false); }, vga},
        {"no DisplayDibGetAddress32", "vgax",
         [](FakeDisplayDevices& d) { d.OfferDisplayDib(true, {"DisplayDibGetAddress32"}); }, modeX},
        {"no DDRAW.DLL", "ddf640", [](FakeDisplayDevices& d) { d.OfferDirectDraw(false); }, full},
        {"no DirectDrawCreate", "ddf640",
         [](FakeDisplayDevices& d) { d.OfferDirectDraw(true, {"DirectDrawCreate"}); }, full},
        {"DirectDrawCreate fails", "ddf640", fail("DirectDrawCreate", plat::DDERR_OUTOFMEMORY),
         "Direct Draw Create Driver failed : " + Code(plat::DDERR_OUTOFMEMORY) + full},
        {"the cooperative level is refused", "ddf640", fail("SetCooperativeLevel"),
         "Create Background Window :: Direct Draw Set Cooperative Level (DD object) failed : " +
             Code(plat::DDERR_GENERIC) + "Direct Draw Create Primary Surface failed : " +
             Code(plat::DDERR_NOEXCLUSIVEMODE) + full},
        {"the display mode is refused", "ddf640", fail("SetDisplayMode", plat::DDERR_INVALIDMODE),
         "Direct Draw Set Display Mode failed : " + Code(plat::DDERR_INVALIDMODE) + full},
        {"no primary surface", "ddf640", fail("CreateSurface"),
         "Direct Draw Create Primary Surface failed : " + Code(plat::DDERR_GENERIC) + full},
        {"no back buffer", "ddf640", fail("GetAttachedSurface"),
         "Direct Draw Get Attached Surface failed : " + Code(plat::DDERR_GENERIC) + full},
        {"no back buffer description", "ddf640", fail("GetSurfaceDesc"),
         "Failed to get surface description of back buffer.\n" + full},
        {"the first clear fails", "ddf640", fail("Blt", plat::DDERR_SURFACEBUSY),
         "Direct Draw Initial rectangle blit failed : " + Code(plat::DDERR_SURFACEBUSY) + full},
        {"no windowed primary", "dd640", fail("CreateSurface"),
         "Direct Draw Create Primary Surface failed : " + Code(plat::DDERR_GENERIC) + windowed},
    };
    for (const Case& c : cases) {
        // The driver is chosen while the world is built, so the setup has to go in through the
        // constructor. After this line the outcome is settled and only needs reading.
        FullScreenWorld world(8, c.option, true, true, c.setup);
        EXPECT_EQ(world->streams.error.Text(), c.error + kFallBack) << c.what;
        EXPECT_EQ(world->Device().type, DriverType::kCds) << c.what;
        // The device's own record and the driver object are checked separately, since one could
        // change without the other.
        EXPECT_EQ(world->Driver().Type(), DriverType::kCds) << c.what;
        // The driver that could not be made gave everything back.
        const auto dd = plat::testing::ReadDirectDraw();
        // One sum stands for three counts, so a leftover of any kind makes it non-zero.
        EXPECT_EQ(dd.objects + dd.surfaces + dd.palettes, 0) << c.what;
        EXPECT_FALSE(dd.exclusive) << c.what;
        EXPECT_FALSE(dd.modeSet) << c.what;
        EXPECT_EQ(plat::testing::ModuleLoadCount("DDRAW.DLL"), 0) << c.what;
        EXPECT_EQ(plat::testing::ModuleLoadCount("DSPDIB32.DLL"), 0) << c.what;
        EXPECT_EQ(g_OpenWindowCount, 0) << c.what << ": no background window is left";
        // With a null parent, GetTopWindow looks at the top-level windows. The test has opened
        // none itself, so any window found was left by the failed driver.
        EXPECT_EQ(plat::GetTopWindow(nullptr), nullptr) << c.what;
    }
}

// A texture whose converted entries show the pixel mode: one byte a pixel in 8 bits, two in
// 16 bits.
kalv::testkit::CtrWriter OneTexture() {
    kalv::testkit::CtrWriter w;
    w.Add("T", ResourceType::kTexture, kalv::testkit::Bytes(4 * 4 * 3, 248),
          kalv::testkit::TextureHeader(4, 4, 0, 0));
    return w;
}

// Divides the size of the converted data by 1024, rounding down: 1024 bytes give 1 and 2048 give
// 2. Missing data or a missing handle gives 0, which matches neither expected value, so the check
// fails without following a null pointer.
std::size_t EntryBytes(CDriverResource& texture) {
    const ResourceData* d = texture.GetData();
    return d && d->handle ? d->handle->GetSize() / (4 * 256) : 0;
}

// One window and one texture live through both switches, from 16 bits to 8 and back. The same
// pointer and reference are used throughout, so the checks show that the objects were carried
// along and not made anew.
TEST(DriverSwitch, BetweenTheWindowedDriverAndEachFullScreenDriverAndBack) {
    struct Case {
        std::int32_t type;
        bool ownWindow; // the display window keeps a Windows window of its own
    } cases[] = {
        {DriverType::kVga320x200, true},
        {DriverType::kModeX, true},
        {DriverType::kDirectDrawFull640, false},
    };
    for (const Case& c : cases) {
        FullScreenWorld world(32);
        // Taken before any full-screen driver runs, as the values that must be back after the
        // return.
        const auto mouse = plat::testing::ReadMouseSettings();
        // The screen saver must be on at the start, or finding it off during full screen would
        // prove nothing.
        ASSERT_TRUE(plat::testing::ScreenSaverActive());
        ASSERT_EQ(world->Device().GetPixelMode(), PixelMode::k16Bit);
        ASSERT_TRUE(world->OpenResources(OneTexture()));
        // Fetched once here and released at the end of the loop, so the texture is in use during
        // both switches.
        CMEM* th = g_pVezRes->Get(MakeResourceId(0, 1), ResourceType::kTexture, 1);
        auto& texture = *static_cast<CDriverResource*>(ResourceOf(th));
        ASSERT_EQ(texture.IsReadyGraphics(), 1);
        EXPECT_EQ(EntryBytes(texture), 2u);
        // The 320 and 200 come before the zeros, unlike the left, top, right, bottom order of a
        // Windows RECT.
        auto* w = world->Open(CRect(320, 200, 0, 0));
        UseTestPalette(*w->Surface()); // the colour tables that 8-bit textures are made with

        // The palette has to be set before this call, because the texture is converted to 8 bits
        // with it. No new Get follows, so the checks below see what became of the texture already
        // held.
        ASSERT_EQ(world->Device().SwitchDriver(c.type, PixelMode::k8Bit), 1) << c.type;
        EXPECT_EQ(world->Device().type, c.type);
        EXPECT_EQ(world->Device().GetPixelMode(), PixelMode::k8Bit);
        EXPECT_EQ(w->Surface()->pixelMode, PixelMode::k8Bit);
        EXPECT_EQ(texture.IsReadyGraphics(), 1) << c.type;
        EXPECT_EQ(EntryBytes(texture), 1u) << c.type << ": converted again for 8 bits";
        // A window can be open without a Windows handle: under full-screen DirectDraw hwnd is
        // null, yet IsOpen must still hold.
        EXPECT_EQ(w->hwnd != nullptr, c.ownWindow) << c.type;
        EXPECT_TRUE(w->IsOpen());
        PaintIndices(*w->Surface(), CRect(320, 200, 0, 0));
        w->Flush(nullptr);
        // The expected colour of a palette index depends on the driver. The first lambda is
        // wrapped in std::function to give both branches a common type, as two lambdas never share
        // one. The palette is global and is read when the function is called.
        auto shown = c.type == DriverType::kDirectDrawFull640
                         ? std::function<std::uint32_t(std::uint8_t)>([](std::uint8_t i) {
                               return PaletteColour(g_Colours.workingPalette[i]);
                           })
                         : [](std::uint8_t i) { return DacColour(g_Colours.workingPalette[i]); };
        ExpectIndices(plat::testing::ReadFullScreen(), CRect(320, 200, 0, 0), shown, "switched");
        EXPECT_TRUE(plat::testing::CursorClip().has_value()) << c.type << ": the mouse is held";
        EXPECT_FALSE(plat::testing::ScreenSaverActive()) << c.type;

        ASSERT_EQ(world->Device().SwitchDriver(DriverType::kCds, PixelMode::k16Bit), 1);
        EXPECT_EQ(world->Device().type, DriverType::kCds);
        EXPECT_EQ(EntryBytes(texture), 2u) << c.type << ": and again for 16 bits";
        EXPECT_EQ(plat::testing::ReadFullScreen().width, 0) << "the desktop shows again";
        const auto dd = plat::testing::ReadDirectDraw();
        EXPECT_EQ(dd.objects + dd.surfaces + dd.palettes, 0) << c.type;
        EXPECT_FALSE(dd.modeSet);
        // This must stop the test on failure, since the handle is used below to read the client
        // picture. It is read from the window again because the switches can change it.
        ASSERT_NE(w->hwnd, nullptr) << c.type << ": a window of its own again";
        // The full-screen driver gave the user's settings back.
        EXPECT_FALSE(plat::testing::CursorClip().has_value()) << c.type;
        EXPECT_TRUE(plat::testing::ScreenSaverActive()) << c.type;
        const auto after = plat::testing::ReadMouseSettings();
        EXPECT_EQ(after.acceleration, mouse.acceleration) << c.type;
        EXPECT_EQ(after.threshold1, mouse.threshold1) << c.type;
        EXPECT_TRUE(w->IsOpen());
        // Put16 writes two bytes a pixel, so this painting also relies on the surface being back
        // in 16 bits. The point read afterwards, 160, 100, lies inside the painted 320 by 200.
        Paint(*w->Surface(), CRect(320, 200, 0, 0),
              [](int, int, std::uint8_t* p) { Put16(p, Pixel555(31, 0, 0)); });
        w->Flush(nullptr);
        EXPECT_EQ(plat::testing::ReadClientPicture(w->hwnd).At(160, 100), Shown555(31, 0, 0));
        world->vezRes->Release(MakeResourceId(0, 1));
    }
}

// One full-screen driver replaced straight by another: the new one takes the display while the
// old one still holds it, and the old one's going leaves the new one's level, mode and screen.
TEST(DriverSwitch, FromOneFullScreenDriverStraightToAnother) {
    // The last two rows stay with the same kind of driver, so replacing a driver by its own kind
    // is covered too. The bits column is the plain number that the fake display reports for
    // pixelMode.
    struct Case {
        const char* from; // the option "driver"
        std::int32_t to, pixelMode, bits;
    } cases[] = {
        {"d3d", DriverType::kDirectDrawFull640, PixelMode::k16Bit, 16},
        {"ddf640", DriverType::kDirect3DFull640, PixelMode::k16Bit, 16},
        {"d3d", DriverType::kDirect3DFull640, PixelMode::k16Bit, 16},
        {"ddf640", DriverType::kDirectDrawFull640, PixelMode::k8Bit, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to type " + std::to_string(c.to));
        // A 3D card that also renders in 8 bits.
        FullScreenWorld world(16, c.from, true, true, [](FakeDisplayDevices&) {
            // The flag is added to the first driver's depths without removing any, and the changed
            // list must be handed back to take effect.
            auto drivers = plat::testing::DefaultDirect3DDrivers();
            drivers[0].hardware.dwDeviceRenderBitDepth |= plat::DDBD_8;
            plat::testing::SetDirect3DDrivers(drivers);
        });
        // Had the first driver failed, the device would have fallen back to the windowed one, and
        // the switch below would not be from full screen to full screen.
        ASSERT_NE(world->Device().type, DriverType::kCds);
        auto* w = world->Open(CRect(320, 200, 0, 0));

        ASSERT_EQ(world->Device().SwitchDriver(c.to, c.pixelMode), 1);
        EXPECT_EQ(world->Device().type, c.to);
        EXPECT_EQ(world->Device().GetPixelMode(), c.pixelMode);
        const auto dd = plat::testing::ReadDirectDraw();
        EXPECT_EQ(dd.objects, 1) << "the old driver's object went";
        EXPECT_TRUE(dd.exclusive);
        // The cooperative level must belong to the new driver's window. The cast is unchecked, so
        // every target in the table has to be a driver built on CDDrawDriver.
        EXPECT_EQ(dd.window, static_cast<CDDrawDriver&>(world->Driver()).windowWord);
        EXPECT_TRUE(dd.modeSet) << "the old driver did not give the new one's mode back";
        EXPECT_EQ(dd.width, 640);
        EXPECT_EQ(dd.bits, c.bits);
        EXPECT_TRUE(dd.primary);
        w->Flush(nullptr);
        EXPECT_EQ(plat::testing::ReadFullScreen().width, 640) << "the new driver's screen shows";

        // Leaving the second driver must clear everything, including whatever the first might have
        // left behind during the handover.
        ASSERT_EQ(world->Device().SwitchDriver(DriverType::kCds, PixelMode::k16Bit), 1);
        const auto after = plat::testing::ReadDirectDraw();
        EXPECT_EQ(after.objects + after.surfaces + after.palettes, 0);
        EXPECT_FALSE(after.exclusive);
        EXPECT_FALSE(after.modeSet);
    }
}

// Here the switch starts from a working full-screen driver, so failure must return 0 and bring
// back that driver, not the windowed one.
TEST(DriverSwitch, AFullScreenDriverThatCannotBeMadeLeavesTheOldOneInItsMode) {
    FullScreenWorld world(8, "vga");
    world->Open(CRect(320, 200, 0, 0));
    ASSERT_EQ(plat::testing::ReadVga().mode, plat::testing::VgaMode::Linear320x200);
    // Armed only after the world is up and in its VGA mode, so that the failure strikes the
    // switch.
    plat::testing::FailDisplayCall("DirectDrawCreate", 1);
    EXPECT_EQ(world->Device().SwitchDriver(DriverType::kDirectDrawFull640, PixelMode::k8Bit), 0);
    EXPECT_EQ(world->Device().type, DriverType::kVga320x200);
    const auto vga = plat::testing::ReadVga();
    EXPECT_EQ(vga.mode, plat::testing::VgaMode::Linear320x200) << "the old mode is entered again";
    // The size is unsigned, so with fewer than two calls the index below would wrap round to a
    // huge number. This check stops the test first.
    ASSERT_GE(vga.displayDibCalls.size(), 2u);
    // Only the last two calls are compared, and their order counts: 0x4000 and then 0x8211.
    // Earlier calls may be of any number.
    EXPECT_EQ(vga.displayDibCalls[vga.displayDibCalls.size() - 2], 0x4000u);
    EXPECT_EQ(vga.displayDibCalls.back(), 0x8211u);
    EXPECT_EQ(plat::testing::ReadDirectDraw().objects, 0);
}

} // namespace
} // namespace graphics_test
