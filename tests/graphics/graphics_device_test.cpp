// The graphics device: the driver the option chooses and the fall-back road, the desktop's
// depth and the switch to 16-bit drawing, pixel modes reaching the surfaces, replacing the
// driver at run time, and the assertion handler that brings the windowed driver back.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "graphics/gdi_driver.h"
#include "plat/module.h"
#include "plat/testing/exit_trap.h"
#include "plat/testing/message_boxes.h"
#include "plat/testing/modules.h"
#include "support/graphics_fixture.h"

namespace graphics_test {
namespace {

// Starts the graphics device under different options, desktop depths and driver factories, then
// checks what it logs, which driver it holds and what its surfaces look like. GraphicsWorld takes
// the desktop bits, the option and a list of factories; a factory given here puts a CountingDriver
// in place of a real one, and the counts show how the device treats it. Later tests change pixel
// mode, switch drivers, shut down and raise assertions on a running device. The counts and the
// primary driver handle are global, so tests that read the counts clear them before building their
// world.
const std::string kAuto = "Initialising graphics device driver: None...\n[ Auto selected: CDS ]\n";
const std::string kFallBack =
    "CGDIInit::_Initialise - Unable to create requested driver. Defaulting to CDS driver.\n";
// Stands alone when the option names CDS, and follows the failed driver's own line when the device
// falls back. Neither road prints the "Auto selected" line.
const std::string kCds = "Initialising graphics device driver: CDS...\n";

// A windowed GDI driver that counts what the device asks of it.
struct Counts {
    int made = 0, deleted = 0, left = 0, entered = 0;
};
// Global because MakeCounting is a plain function with no object to carry the counts. Other tests
// also make counting drivers, so stale numbers remain unless a test resets it first.
Counts g_counts;

// LeaveMode and EnterMode count without calling the base class, so a switch under test runs none
// of the base driver's own work in those two steps.
class CountingDriver : public CCDSDriver {
public:
    // The type is passed through unchanged, so the object can report itself as a DirectDraw driver
    // while it draws as the GDI one.
    CountingDriver(std::int32_t mode, std::int32_t type) : CCDSDriver(mode, type) {
        ++g_counts.made;
    }
    ~CountingDriver() override { ++g_counts.deleted; }
    void LeaveMode() override { ++g_counts.left; }
    void EnterMode() override { ++g_counts.entered; }
};

// The factory receives kind before mode, while the constructor takes mode before kind; both are
// 32-bit integers, so swapping them would compile unnoticed. The size is ignored. The device owns
// the result and deletes it.
CGraphicsDriver* MakeCounting(std::int32_t kind, std::int32_t mode, CSize) {
    return new CountingDriver(mode, kind);
}

// No option, "auto" and an unknown name all end in automatic selection with no error. A known
// driver that cannot be made logs its name, then its failure, then the fall-back to CDS. The two
// 320x200 DirectDraw options print an extra line before their failure, and "d3d" prints just the
// general fall-back line.
TEST(DriverChoice, TheOptionNamesTheDriverAndMissingDriversFallBack) {
    struct Case {
        const char* option;
        std::string stream; // what cstrm shows
        std::string error;  // what cerr shows
    } cases[] = {
        {nullptr, kAuto, ""},
        {"auto", kAuto, ""},
        {"foo", kAuto, ""},
        {"CDS", kCds, ""},
        {"vga", "Initialising graphics device driver: VGA (Full Screen 320*200)...\n" + kCds,
         "CGDIInit::_Initialise - failed to create VGA full screen driver\n" + kFallBack},
        {"vgax", "Initialising graphics device driver: VGA (Full Screen 320*240)...\n" + kCds,
         "CGDIInit::_Initialise - failed to create VGA mode X driver\n" + kFallBack},
        {"ddf640",
         "Initialising graphics device driver: Direct Draw (Full Screen 640*480)...\n" + kCds,
         "CGDIInit::_Initialise - failed to create Direct Draw 640x400 full screen driver\n" +
             kFallBack},
        {"ddf320",
         "Initialising graphics device driver: Direct Draw (Full Screen 320*200)...\n" + kCds,
         "No valid driver selected to initialise\n"
         "CGDIInit::_Initialise - failed to create Direct Draw 320x200 full screen driver\n" +
             kFallBack},
        {"dd640", "Initialising graphics device driver: Direct Draw (Windowed 640*480)...\n" + kCds,
         "CGDIInit::_Initialise - failed to create Direct Draw 640x400 windowed driver\n" +
             kFallBack},
        {"dd320", "Initialising graphics device driver: Direct Draw (Windowed 320*200)...\n" + kCds,
         "No valid driver selected to initialise\n"
         "CGDIInit::_Initialise - failed to create Direct Draw 320x200 windowed driver\n" +
             kFallBack},
        {"d3d", "Initialising graphics device driver: Direct 3D (Full Screen 640*480)...\n" + kCds,
         kFallBack},
    };
    // The system libraries of the full-screen drivers are not there.
    EXPECT_EQ(plat::LoadLibraryA("DDRAW.DLL"), nullptr);
    EXPECT_EQ(plat::LoadLibraryA("DSPDIB32.DLL"), nullptr);
    for (const auto& c : cases) {
        // A new world for each option, since the streams are compared whole and would otherwise
        // hold the text of earlier cases.
        GraphicsWorld world({8, c.option});
        const char* name = c.option ? c.option : "(none)";
        EXPECT_EQ(world.streams.stream.Text(), c.stream) << name;
        EXPECT_EQ(world.streams.error.Text(), c.error) << name;
        // The device's record and the driver's own type are checked separately because they can
        // differ, as they do for the windowed DirectDraw driver.
        EXPECT_EQ(world.Device().type, DriverType::kCds) << name;
        EXPECT_EQ(world.Driver().Type(), DriverType::kCds) << name;
        EXPECT_EQ(world.Device().IsFullScreen(), 0) << name;
        ASSERT_NE(g_pScreenSurface, nullptr);
    }
}

// The device stores the full-screen type for a windowed 640 driver, so IsFullScreen answers 1 and
// the log names the full-screen kind. Code that must tell the two apart has to ask the driver for
// its Type.
TEST(DriverChoice, TheWindowedDirectDrawDriverIsRecordedAsFullScreen) {
    GraphicsWorld world({8, "dd640", {{DriverType::kDirectDrawWindowed640, MakeCounting}}});
    EXPECT_EQ(world.streams.stream.Text(),
              "Initialising graphics device driver: Direct Draw (Windowed 640*480)...\n"
              "[ Auto selected: Direct Draw (Full Screen 640*480) ]\n");
    EXPECT_EQ(world.Device().type, DriverType::kDirectDrawFull640);
    EXPECT_EQ(world.Device().IsFullScreen(), 1);
    EXPECT_EQ(world.Driver().Type(), DriverType::kDirectDrawWindowed640)
        << "the driver knows its kind";
}

// Desktops of 15 bits and more are drawn in 16-bit mode, with 15 counted as 16. A 4-bit desktop
// keeps its own desktop mode but is drawn in 8-bit, and an unknown depth such as 12 is treated as
// 8-bit after an error line.
TEST(DesktopDepth, DeepDesktopsAreDrawnIn16BitMode) {
    struct Case {
        int bits;
        std::int32_t desktopMode;
        bool switched;
        std::string error;
    } cases[] = {
        {32, PixelMode::k32Bit, true, ""},
        {24, PixelMode::k24Bit, true, ""},
        {16, PixelMode::k16Bit, true, ""},
        {15, PixelMode::k16Bit, true, ""},
        {8, PixelMode::k8Bit, false, ""},
        {4, PixelMode::k4BitDesktop, false, ""},
        {12, PixelMode::k8Bit, false, "Unknown bit-depth 12 - can't cope!\n"},
    };
    for (const auto& c : cases) {
        GraphicsWorld world{WorldOptions(c.bits)};
        EXPECT_EQ(world.Device().desktopModeAtStart, c.desktopMode) << c.bits;
        const bool logged =
            world.streams.stream.Text().find("Switching to 16-bit mode...\n") != std::string::npos;
        EXPECT_EQ(logged, c.switched) << c.bits;
        EXPECT_EQ(world.Device().GetPixelMode(), c.switched ? PixelMode::k16Bit : PixelMode::k8Bit)
            << c.bits;
        // Each reading of the desktop reports an unknown depth again.
        EXPECT_EQ(world.streams.error.Text().substr(0, c.error.size()), c.error) << c.bits;
    }
}

// ChangePixelMode limits the request to the desktop's depth, so 32-bit on this 16-bit desktop
// yields 16-bit. A change reaches the top surface and its child and recomputes the pitch: 64
// pixels take 128 bytes in 16-bit mode and 64 bytes in 8-bit.
TEST(PixelModes, TheSurfacesFollowTheDriversMode) {
    GraphicsWorld world{WorldOptions(16)};
    CGraphicsDevice& device = world.Device();
    CMEM* top = device.CreateSurface({64, 32}, g_pScreenSurface->Handle());
    CMEM* child = device.CreateSurface({16, 16}, top);
    CRawSurface& s = *CRawSurface::FromHandle(top);
    CRawSurface& c = *CRawSurface::FromHandle(child);
    EXPECT_EQ(s.pixelMode, PixelMode::k16Bit);
    EXPECT_EQ(s.pitch, 128) << "two bytes a pixel";

    EXPECT_EQ(device.ChangePixelMode(PixelMode::k32Bit), PixelMode::k16Bit)
        << "never deeper than the 16-bit desktop";
    EXPECT_EQ(s.pixelMode, PixelMode::k16Bit);
    EXPECT_EQ(device.SetPixelMode(PixelMode::k8Bit), PixelMode::k8Bit);
    EXPECT_EQ(s.pixelMode, PixelMode::k8Bit);
    EXPECT_EQ(c.pixelMode, PixelMode::k8Bit) << "children follow their parent";
    EXPECT_EQ(s.pitch, 64);
    EXPECT_EQ(c.lines.bytesPerPixel, 1);
    EXPECT_EQ(device.SetPixelMode(9), PixelMode::k8Bit)
        << "a mode the driver refuses keeps its own";
    EXPECT_EQ(device.ChangePixelMode(PixelMode::k16Bit), PixelMode::k16Bit);
    EXPECT_EQ(c.pixelMode, PixelMode::k16Bit);
    // The child goes first, while the parent it was created under still exists.
    device.DeleteSurface(child);
    device.DeleteSurface(top);
}

// The device is built bare, since a GraphicsWorld would start a driver. The GDI scope and the heap
// are declared before it so that they outlive it.
TEST(PixelModes, WithoutADriverTheLastAnswersStand) {
    plat::testing::GdiScope gdi;
    kalv::test::LibraryHeap heap;
    CGraphicsDevice device;
    // Differs from the mode requested next, so the answer of SetPixelMode can be told from an echo
    // of its argument.
    g_LastSetPixelMode = PixelMode::k16Bit;
    EXPECT_EQ(device.SetPixelMode(PixelMode::k8Bit), PixelMode::k16Bit);
    EXPECT_EQ(device.GetPixelMode(), PixelMode::k8Bit);
    EXPECT_EQ(device.SetScreenSize({320, 240}), 0);
    EXPECT_EQ(device.Is2DMode(), 1);
}

// The world has a factory for CDS alone, so the DirectDraw driver cannot be made. The device has
// already left the old driver's mode by then and must enter it again, keep the same handle and
// clear the switching flag.
TEST(DriverSwitch, ADriverThatCannotBeMadeLeavesTheOldOneInItsMode) {
    g_counts = {};
    GraphicsWorld world({32, nullptr, {{DriverType::kCds, MakeCounting}}});
    CMEM* before = g_hPrimaryDriver.load();
    EXPECT_EQ(world.Device().SwitchDriver(DriverType::kDirectDrawFull640, PixelMode::k8Bit), 0);
    EXPECT_EQ(g_hPrimaryDriver.load(), before);
    EXPECT_EQ(world.Device().type, DriverType::kCds);
    EXPECT_EQ(g_counts.left, 1);
    EXPECT_EQ(g_counts.entered, 1) << "the old driver shows the screen again";
    EXPECT_EQ(g_counts.deleted, 0);
    EXPECT_EQ(world.Device().switching.load(), 0);
}

// Two drivers are made, one at start and one by the switch, and the first is deleted. The image
// memory limit set earlier must reach the new driver, and the existing surface must get a new
// context and bitmap in the new mode.
TEST(DriverSwitch, TheNewDriverTakesOverTheSurfacesAndTheBudget) {
    g_counts = {};
    GraphicsWorld world({32, nullptr, {{DriverType::kCds, MakeCounting}}});
    CGraphicsDevice& device = world.Device();
    device.SetImageMemoryLimit(5000);
    CMEM* top = device.CreateSurface({32, 16}, g_pScreenSurface->Handle());
    CRawSurface& s = *CRawSurface::FromHandle(top);
    // Taken after the surface exists and before the switch, so equal counts afterwards mean the
    // switch released as many contexts and bitmaps as it made.
    const auto live = plat::testing::LiveGdiObjects();
    // Cleared here so that the 1 expected below can come only from the switch, not from the start
    // of the world.
    g_GdiOutput = 0;
    ASSERT_EQ(device.SwitchDriver(DriverType::kCds, PixelMode::k8Bit), 1);
    EXPECT_EQ(g_counts.made, 2);
    EXPECT_EQ(g_counts.deleted, 1) << "the old driver is deleted once replaced";
    EXPECT_EQ(world.Driver().ImageBudget(), 5000u);
    // The old context and bitmap went back; the new driver made their replacements.
    EXPECT_EQ(plat::testing::LiveGdiObjects().contexts, live.contexts);
    EXPECT_EQ(plat::testing::LiveGdiObjects().bitmaps, live.bitmaps);
    ASSERT_NE(s.context, nullptr);
    EXPECT_EQ(s.pixelMode, PixelMode::k8Bit);
    ASSERT_NE(s.bitmap, nullptr);
    // 32 pixels at one byte each; the 16-bit mode the world started in would need 64.
    EXPECT_EQ(s.pitch, 32);
    EXPECT_EQ(g_GdiOutput, 1);
    // Deleted before the shutdown, which would otherwise report a surface still in use and spoil
    // the empty error text expected below.
    device.DeleteSurface(top);
    device.Shutdown();
    EXPECT_EQ(world.streams.error.Text(), "");
}

// A leftover surface brings an error line but does not stop the shutdown: the primary driver
// handle is null afterwards.
TEST(DriverSwitch, ShuttingDownWithASurfaceLeftSaysSo) {
    GraphicsWorld world;
    CMEM* left = world.Device().CreateSurface({8, 8}, g_pScreenSurface->Handle());
    CMEM* driver = g_hPrimaryDriver.load();
    world.Device().Shutdown();
    EXPECT_EQ(world.streams.error.Text(),
              "Trying to delete device when a surface has not been free'd\n");
    EXPECT_EQ(g_hPrimaryDriver.load(), nullptr);
    // The surface still has to go; it gives its objects back without a driver.
    world.Device().DeleteSurface(left);
    (void)driver;
}

// Both assertions show a box and end with the fatal exit code, but the driver changes only for the
// one raised on the main thread. CatchExit turns the exit into a value, so the test carries on
// after each.
TEST(AssertHandler, TheMainThreadSwitchesBackToTheWindowedDriverBeforeTheBox) {
    GraphicsWorld world({8, "dd640", {{DriverType::kDirectDrawWindowed640, MakeCounting}}});
    ASSERT_EQ(world.Device().type, DriverType::kDirectDrawFull640);
    plat::testing::MessageBoxScript boxes;
    // Another thread's assertion leaves the driver alone.
    std::thread other([] {
        const auto code = plat::testing::CatchExit([] { ReportAssertion("other", "TEST", 1); });
        EXPECT_EQ(code, kFatalExitCode);
    });
    // Joined before the main thread raises its own assertion, which fixes the order of the boxes:
    // index 1 is the main thread's.
    other.join();
    EXPECT_EQ(world.Device().type, DriverType::kDirectDrawFull640);
    const auto code = plat::testing::CatchExit([] { ReportAssertion("main", "TEST", 2); });
    EXPECT_EQ(code, kFatalExitCode);
    EXPECT_EQ(world.Device().type, DriverType::kCds);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_NE(boxes.Shown()[1].text.find("Cause  :  main"), std::string::npos);
}

} // namespace
} // namespace graphics_test
