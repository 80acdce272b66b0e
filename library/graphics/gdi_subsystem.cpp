// The "Windows GDI SubSystem": builds the graphics device, creates the first display driver
// from the option "driver" (the windowed GDI driver when that cannot be made), draws in 16-bit
// mode on a deep desktop and makes the screen surface; and the assertion handler that shows
// its box on the ordinary desktop.
#include "core/output_stream.h"
#include "core/string_functions.h"
#include "graphics/graphics_device.h"
#include "graphics/screen_surface.h"
#include "graphics/win_cursor.h"
#include "plat/kernel.h"

namespace {

// The option's names, the driver type each asks for and the line written when it cannot be
// made. The texts name 640x400 drivers; the drivers are 640x480.
struct DriverChoice {
    const char* name;
    std::int32_t type;
    std::int32_t pixelMode;
    const char* failure;
};
constexpr DriverChoice kChoices[] = {
    {"d3d", DriverType::kDirect3DFull640, PixelMode::k16Bit, nullptr},
    {"cds", DriverType::kCds, PixelMode::k8Bit,
     "CGDIInit::_Initialise - failed to create CDS driver\n"},
    {"vga", DriverType::kVga320x200, PixelMode::k8Bit,
     "CGDIInit::_Initialise - failed to create VGA full screen driver\n"},
    {"vgax", DriverType::kModeX, PixelMode::k8Bit,
     "CGDIInit::_Initialise - failed to create VGA mode X driver\n"},
    {"ddf640", DriverType::kDirectDrawFull640, PixelMode::k8Bit,
     "CGDIInit::_Initialise - failed to create Direct Draw 640x400 full screen driver\n"},
    {"ddf320", DriverType::kDirectDrawFull320, PixelMode::k8Bit,
     "CGDIInit::_Initialise - failed to create Direct Draw 320x200 full screen driver\n"},
    {"dd640", DriverType::kDirectDrawWindowed640, PixelMode::k8Bit,
     "CGDIInit::_Initialise - failed to create Direct Draw 640x400 windowed driver\n"},
    {"dd320", DriverType::kDirectDrawWindowed320, PixelMode::k8Bit,
     "CGDIInit::_Initialise - failed to create Direct Draw 320x200 windowed driver\n"},
};

CGDIInit g_GdiInit;

} // namespace

void CGDIAssertHandler::Report(const char* cause, const char* file, std::int32_t line) {
    // Only the main thread may replace the driver; a box from another thread shows as it is.
    if (g_pGraphicsDevice && g_pGraphicsDevice->type != DriverType::kCds &&
        plat::GetCurrentThreadId() == mainThread) {
        g_pGraphicsDevice->SwitchDriver(DriverType::kCds, PixelMode::k8Bit);
    }
    CAssertHandler::Report(cause, file, line);
}

int CGDIInit::_Initialise(COutputStream&, COptionStore& options) {
    g_pGraphicsDevice = new CGraphicsDevice;
    if (g_pGraphicsDevice == nullptr) return 0;
    CGraphicsDevice& device = *g_pGraphicsDevice;

    char name[8] = "auto";
    options.GetString("driver", name, sizeof name);
    const DriverChoice* choice = nullptr;
    for (const DriverChoice& c : kChoices) {
        if (CompareNoCase(name, c.name) == 0) {
            choice = &c;
            break;
        }
    }
    if (choice) {
        device.CreateDriver(choice->type, choice->pixelMode);
        if (g_hPrimaryDriver.load() == nullptr && choice->failure && cerr) *cerr << choice->failure;
    } else {
        device.CreateDriver(DriverType::kAuto, PixelMode::k8Bit);
    }
    if (g_hPrimaryDriver.load() == nullptr) {
        if (cerr)
            *cerr << "CGDIInit::_Initialise - Unable to create requested driver. Defaulting to CDS "
                     "driver.\n";
        if (!device.CreateDriver(DriverType::kCds, PixelMode::k8Bit)) {
            if (cerr) *cerr << "CGDIInit::_Initialise - Unable to create default CDS driver.\n";
            ReportAssertion("g_hPrimaryDriver", "INITGDI", 114);
        }
    }

    assertHandler.mainThread = plat::GetCurrentThreadId();
    SetAssertHandler(&assertHandler);

    if (device.GetDesktopPixelMode() <= PixelMode::k16Bit &&
        device.SetPixelMode(PixelMode::k16Bit) == PixelMode::k16Bit && cstrm) {
        *cstrm << "Switching to 16-bit mode...\n";
    }
    {
        CDriverLock driver;
        if (driver) driver->BindPrimitives();
    }
    g_pScreenSurface = new CScreenSurface;
    // The pointer listens to the Master Input Queue, which the "Input" subsystem made before.
    g_pPointer = new CWinCursor;
    // The span routines keep their per-call constants in locals, so no code is written at run
    // time and the code section keeps its protection.
    return g_pScreenSurface != nullptr ? 1 : 0;
}

int CGDIInit::_Quit(COutputStream&) {
    SetAssertHandler(DefaultAssertHandler());
    // The pointer leaves the Master Input Queue before the "Input" subsystem deletes it, and
    // gives the system cursor back.
    delete g_pPointer;
    g_pPointer = nullptr;
    delete g_pScreenSurface;
    g_pScreenSurface = nullptr;
    if (g_pGraphicsDevice) {
        g_pGraphicsDevice->Shutdown();
        delete g_pGraphicsDevice;
    }
    g_pGraphicsDevice = nullptr;
    return 1;
}

int CGDIInit::_Poll() {
    if (g_pPointer) g_pPointer->Update();
    return 0;
}
