// The graphics device: driver creation and replacement, the forwarded driver requests, the
// desktop's pixel mode and the list of surfaces.
#include "graphics/graphics_device.h"

#include "core/memory_broker.h"
#include "core/output_stream.h"
#include "core/poll_wait.h"
#include "core/resource_manager.h"
#include "core/statistics.h"
#include "core/window.h"
#include "graphics/d3d_driver.h"
#include "graphics/ddraw_driver.h"
#include "graphics/dispdib_driver.h"
#include "graphics/gdi_driver.h"
#include "graphics/screen_surface.h"
#include "plat/user.h"

// Looks after the one display driver and the surfaces shown through it. CreateDriver gets a driver
// from the maker table and publishes its handle in g_hPrimaryDriver, and SwitchDriver replaces it
// while windows and surfaces live on. Forwarded requests reach the driver through a CDriverLock
// and fall back to a default or do nothing when there is none. Surfaces made here have an entry in
// a list, which mode changes, refreshes and driver switches walk. At the end the surfaces should
// go first, then Shutdown deletes the driver, and only then is the device itself deleted.
CGraphicsDevice* g_pGraphicsDevice = nullptr;
CScreenSurface* g_pScreenSurface = nullptr;
// The answer of SetPixelMode when there is no driver; SwitchDriver updates it too.
std::int32_t g_LastSetPixelMode = 0;
std::int32_t g_LastChangePixelMode = 0;
std::int32_t g_GdiOutput = 0;
std::int32_t g_DisplayDibActive = 0;

namespace {

const char* const kTypeNames[DriverType::kCount] = {
    "NO",
    "CDS",
    "VGA (Full Screen 320*200)",
    "VGA (Full Screen 320*240)",
    "Direct Draw (Full Screen 640*480)",
    "Direct Draw (Full Screen 320*200)",
    "Direct Draw (Windowed 640*480)",
    "Direct Draw (Windowed 320*200)",
    "Direct 3D (Full Screen 640*480)",
    "Direct 3D (Full Screen 320*200)",
    "Auto Select",
    nullptr,
    "None",
};

// The size is ignored, because CCDSDriver measures the desktop itself.
CGraphicsDriver* MakeCds(std::int32_t kind, std::int32_t pixelMode, CSize) {
    return new CCDSDriver(pixelMode, kind);
}

// The drivers of this build, by kind; each fails as on a machine without its system library
// when that library cannot be loaded.
DriverMaker* Makers() {
    // Indexed by driver type. Slots past the end of the list are null, and CreateDriver treats a
    // null maker as a driver that cannot be made.
    static DriverMaker makers[DriverType::kCount] = {
        nullptr,
        MakeCds,
        MakeDisplayDibDriver,
        MakeDisplayDibDriver,
        MakeDirectDrawDriver,
        nullptr,
        MakeDirectDrawDriver,
        nullptr,
        MakeDirect3DDriver,
        nullptr,
        MakeDirect3DDriver,
    };
    return makers;
}

// The address is read as a CHandleNode and then cast down, the reverse of how CreateSurface turns
// an entry into a handle. Both must go through the same base class.
CSurfaceEntry* EntryOf(CMEM* handle) {
    return static_cast<CSurfaceEntry*>(static_cast<CHandleNode*>(handle->Address()));
}

// The running count that names the surfaces' statistics.
std::int32_t g_SurfaceNumber = 0;

} // namespace

// Null for a number out of range, and also for a type in range whose table entry is null.
const char* DriverTypeName(std::int32_t type) {
    return type >= 0 && type < DriverType::kCount ? kTypeNames[type] : nullptr;
}

// Takes effect at the next CreateDriver; a driver already made stays. A kind out of range is
// ignored.
void SetDriverMaker(std::int32_t kind, DriverMaker maker) {
    if (kind >= 0 && kind < DriverType::kCount) Makers()[kind] = maker;
}

DriverMaker GetDriverMaker(std::int32_t kind) {
    return kind >= 0 && kind < DriverType::kCount ? Makers()[kind] : nullptr;
}

// ---- surface entries ------------------------------------------------------------------------

void CSurfaceEntry::Attach(CMEM* surfaceHandle) {
    // The number only counts up and is not given back when a surface goes, so a later surface does
    // not take over an old name.
    const std::int32_t n = g_SurfaceNumber++;
    char digits[12];
    char* d = UIntToText(static_cast<std::uint32_t>(n), digits, 10);
    std::size_t at = 0;
    for (const char* p = "Surface ["; *p; ++p)
        name[at++] = *p;
    // Stops early enough to leave room for the bracket and the final zero. Number 5 gives "Surface
    // [5]".
    for (; *d && at < sizeof name - 2; ++d)
        name[at++] = *d;
    name[at++] = ']';
    name[at] = '\0';
    surface = surfaceHandle;
    CRawSurface* s = CRawSurface::FromHandle(surfaceHandle);
    parent = s ? s->parent : nullptr;
    screen = g_pScreenSurface != nullptr && surfaceHandle == g_pScreenSurface->Handle() ? 1 : 0;
    // An entry gets a timer only if it is the screen's and a statistics manager exists. The device
    // tests the timer field to keep screenSurfaceCount right.
    if (screen && g_pStatisticsManager) {
        auto* statistic = new CTimerStatistic(name);
        g_pStatisticsManager->Attach(statistic);
        timer = CMemBroker::HandleOf(statistic);
    }
}

void CSurfaceEntry::StartTimer() {
    if (timer == nullptr) return;
    static_cast<CTimerStatistic*>(static_cast<CHandleNode*>(timer->Address()))->Start();
}

// ---- the device -----------------------------------------------------------------------------

void* CGraphicsDevice::operator new(std::size_t size) noexcept {
    // As this operator is noexcept, a null from it makes the whole new expression null without
    // running the constructor. CGDIInit::_Initialise can therefore test for null.
    return MemTryNew(size);
}
void CGraphicsDevice::operator delete(void* pointer) {
    MemDelete(pointer);
}

CGraphicsDevice::CGraphicsDevice() {
    desktopModeAtStart = GetDesktopPixelMode();
    desktopMode = desktopModeAtStart;
}

// The driver is not deleted here, so Shutdown has to run before.
CGraphicsDevice::~CGraphicsDevice() {
    if (g_pGraphicsDevice == this) g_pGraphicsDevice = nullptr;
}

// Answers 1 with type and g_hPrimaryDriver set to the new driver, or 0 with both left as they
// were. A driver that was there before is not deleted; SwitchDriver sees to that.
std::int32_t CGraphicsDevice::CreateDriver(std::int32_t asked, std::int32_t pixelMode) {
    if (asked >= 0 && asked < DriverType::kCount && cstrm) {
        *cstrm << "Initialising graphics device driver: " << DriverTypeName(asked) << "...\n";
    }
    const std::int32_t kind = asked == DriverType::kAuto ? DriverType::kCds : asked;
    CSize size;
    std::int32_t mode = pixelMode;
    switch (kind) {
    case DriverType::kCds:
        size = {static_cast<std::int16_t>(plat::GetSystemMetrics(plat::SM_CXSCREEN)),
                static_cast<std::int16_t>(plat::GetSystemMetrics(plat::SM_CYSCREEN))};
        break;
    case DriverType::kVga320x200:
        size = {320, 200};
        // The two VGA kinds are 8-bit whatever mode was asked for; the other kinds pass the asked
        // mode on.
        mode = PixelMode::k8Bit;
        break;
    case DriverType::kModeX:
        size = {320, 240};
        mode = PixelMode::k8Bit;
        break;
    case DriverType::kDirectDrawFull640:
    case DriverType::kDirectDrawWindowed640:
    case DriverType::kDirect3DFull640:
    case DriverType::kDirect3DWindowed:
        size = {640, 480};
        break;
    // Kinds without a size above end here before a maker is looked up, the 320-wide DirectDraw
    // ones among them.
    default:
        if (cerr) *cerr << "No valid driver selected to initialise\n";
        return 0;
    }
    DriverMaker maker = GetDriverMaker(kind);
    CGraphicsDriver* driver = maker ? maker(kind, mode, size) : nullptr;
    if (driver == nullptr) return 0;
    if (!driver->IsReady()) {
        delete driver;
        return 0;
    }
    // The windowed DirectDraw driver is recorded as the full-screen one.
    const std::int32_t recorded =
        kind == DriverType::kDirectDrawWindowed640 ? DriverType::kDirectDrawFull640 : kind;
    if (recorded != asked && cstrm) {
        *cstrm << "[ Auto selected: " << DriverTypeName(recorded) << " ]\n";
    }
    type = recorded;
    driver->SizeFromResources();
    driver->BindPrimitives();
    // Published last, so whoever finds the driver through this handle gets one with its primitives
    // bound.
    g_hPrimaryDriver = driver->Handle();
    return 1;
}

// Replaces the driver under living surfaces and windows. Answers 1 on success; on failure the old
// driver, if there was one, enters its mode again and stays in use.
std::int32_t CGraphicsDevice::SwitchDriver(std::int32_t asked, std::int32_t pixelMode) {
    switching = 1;
    // Fetched now, because a successful CreateDriver overwrites the global.
    CMEM* oldHandle = g_hPrimaryDriver.load();
    // The file thread converts images for the driver: it must have nothing in hand.
    while (g_pVezRes && g_pVezRes->AnyFileBusy()) {
        POLL();
        WaitForPollWork(kPollWaitLookAgainMs);
    }
    CGraphicsDriver* old = oldHandle ? DriverOf(oldHandle) : nullptr;
    // Before the new driver is made, so that the two do not hold a display mode at the same time.
    if (old) old->LeaveMode();
    const std::int32_t made = CreateDriver(asked, pixelMode);
    if (made) {
        CGraphicsDriver* fresh = DriverOf(g_hPrimaryDriver.load());
        if (old) {
            fresh->TakeOver(*old);
            // The surfaces let go of their driver objects through the old driver, so this must
            // come before it is deleted.
            RebindSurfaces(*old);
            delete old;
        }
        RestoreWindows();
        // Taken from the driver, since the mode may differ from the one asked for: a VGA kind
        // turns any request into 8-bit.
        g_LastSetPixelMode = fresh->GetPixelMode();
        TellSurfaces(fresh->GetPixelMode());
    } else if (old) {
        old->EnterMode();
    }
    switching = 0;
    return made;
}

void CGraphicsDevice::TellSurfaces(std::int32_t mode) {
    for (CMEM* h = surfaces.head; h;) {
        CSurfaceEntry* entry = EntryOf(h);
        // Moved on before the surface is told, so the walk does not depend on the entry
        // afterwards.
        h = entry->next;
        CRawSurface* s = CRawSurface::FromHandle(entry->surface);
        if (s && s->IsTopLevel()) s->SetPixelMode(mode);
    }
}

// Answers the mode now in force, not a success flag: if the driver refuses, that is its present
// mode. Callers compare it with what they asked for, as CGDIInit::_Initialise does.
std::int32_t CGraphicsDevice::SetPixelMode(std::int32_t mode) {
    std::int32_t result;
    {
        CDriverLock driver;
        if (!driver) return g_LastSetPixelMode;
        result = driver->SetPixelMode(mode) ? mode : driver->GetPixelMode();
    }
    g_LastSetPixelMode = result;
    // Outside the inner scope, so the driver lock is released before the surfaces run their own
    // code.
    TellSurfaces(result);
    return result;
}

std::int32_t CGraphicsDevice::ChangePixelMode(std::int32_t mode) {
    std::int32_t result;
    {
        CDriverLock driver;
        if (!driver) return g_LastChangePixelMode;
        // Never deeper than the desktop can show.
        if (mode < GetDesktopPixelMode()) return driver->GetPixelMode();
        result = driver->SetPixelMode(mode) ? mode : driver->GetPixelMode();
    }
    g_LastChangePixelMode = result;
    TellSurfaces(result);
    return result;
}

std::int32_t CGraphicsDevice::GetPixelMode() {
    CDriverLock driver;
    return driver ? driver->GetPixelMode() : PixelMode::k8Bit;
}

// The lock has ended by the time the caller holds the pointer, so it should not be kept across a
// change of driver.
const PixelFormat* CGraphicsDevice::GetPixelFormat() {
    CDriverLock driver;
    return driver ? &driver->GetPixelFormat() : nullptr;
}

CSize CGraphicsDevice::GetScreenSize() {
    CDriverLock driver;
    return driver ? driver->GetScreenSize() : CSize{};
}

std::int32_t CGraphicsDevice::SetScreenSize(CSize size) {
    CDriverLock driver;
    if (!driver) return 0;
    driver->SetScreenSize(size);
    return 1;
}

// The limit is echoed even without a driver, so the answer does not show that it was applied.
std::uint32_t CGraphicsDevice::SetImageMemoryLimit(std::uint32_t bytes) {
    CDriverLock driver;
    if (driver) driver->SetImageBudget(bytes);
    return bytes;
}

void CGraphicsDevice::Suspend() {
    CDriverLock driver;
    if (driver) driver->Suspend();
}

void CGraphicsDevice::Reinstate() {
    CDriverLock driver;
    if (driver) driver->Reinstate();
}

void CGraphicsDevice::Set2DMode(std::int32_t flag) {
    CDriverLock driver;
    if (driver) driver->Set2DMode(flag);
}

std::int32_t CGraphicsDevice::Is2DMode() {
    CDriverLock driver;
    return driver ? driver->Is2DMode() : 1;
}

void CGraphicsDevice::BeginPrimitives() {
    CDriverLock driver;
    if (driver) driver->BeginPrimitives();
}

void CGraphicsDevice::EndPrimitives() {
    CDriverLock driver;
    if (driver) driver->EndPrimitives();
}

// Goes by the recorded type. As CreateDriver records the windowed 640 DirectDraw driver as the
// full-screen one, that driver answers 1 here too.
std::int32_t CGraphicsDevice::IsFullScreen() const {
    switch (type) {
    case DriverType::kVga320x200:
    case DriverType::kModeX:
    case DriverType::kDirectDrawFull640:
    case DriverType::kDirectDrawFull320:
    case DriverType::kDirect3DFull640:
    case DriverType::kDirect3DFull320:
        return 1;
    default:
        return 0;
    }
}

std::int32_t CGraphicsDevice::IsDirect3D() const {
    return type >= DriverType::kDirect3DFull640 && type <= 11 ? 1 : 0;
}

std::int32_t CGraphicsDevice::GetDesktopPixelMode() {
    // A full-screen driver may have changed the display's depth, so the last value measured is
    // given instead of a new one.
    if (IsFullScreen()) return desktopMode;
    plat::HDC screen = plat::GetDC(nullptr);
    // Depth is bits per pixel times planes: a display with 1 bit in each of 4 planes gives 4.
    const int depth =
        plat::GetDeviceCaps(screen, plat::BITSPIXEL) * plat::GetDeviceCaps(screen, plat::PLANES);
    plat::ReleaseDC(nullptr, screen);
    std::int32_t code;
    switch (depth) {
    case 4:
        code = PixelMode::k4BitDesktop;
        break;
    case 8:
        code = PixelMode::k8Bit;
        break;
    case 15:
    case 16:
        code = PixelMode::k16Bit;
        break;
    case 24:
        code = PixelMode::k24Bit;
        break;
    case 32:
        code = PixelMode::k32Bit;
        break;
    default:
        if (cerr)
            *cerr << "Unknown bit-depth " << static_cast<std::int32_t>(depth) << " - can't cope!\n";
        code = PixelMode::k8Bit;
        break;
    }
    desktopMode = code;
    return code;
}

// For the DirectDraw and Direct3D types the window's user data also receives the memory handle, so
// it can be found again from the window alone. This needs an existing hwnd; a window without one
// is only remembered.
void CGraphicsDevice::SetMainWindow(CMEM* window) {
    if (window && type >= DriverType::kDirectDrawFull640 && type <= 11) {
        CMemLock lock(window);
        auto* w = static_cast<CWindow*>(CBaseWindow::AtAddress(lock.get()));
        if (w->hwnd) {
            plat::SetWindowLongPtrA(w->hwnd, plat::GWLP_USERDATA,
                                    reinterpret_cast<plat::LONG_PTR>(window));
        }
    }
    mainWindow = window;
}

// ---- surfaces -------------------------------------------------------------------------------

CMEM* CGraphicsDevice::CreateSurface(CSize size, CMEM* parentSurface) {
    auto* entry = new CSurfaceEntry;
    auto* surface = new CScreenSurface(size, parentSurface);
    // A child surface uses its parent's colour tables.
    if (parentSurface) surface->ShareColourTables(CRawSurface::FromHandle(parentSurface));
    entry->Attach(surface->Handle());
    if (entry->timer) ++screenSurfaceCount;
    surfaces.InsertAfter(CMemBroker::HandleOf(static_cast<CHandleNode*>(entry)), nullptr);
    return surface->Handle();
}

// Answers the handle of the list entry, not of the surface, or null when the surface is not in the
// list.
CMEM* CGraphicsDevice::FindSurfaceEntry(CMEM* surface) {
    for (CMEM* h = surfaces.head; h; h = EntryOf(h)->next) {
        if (EntryOf(h)->surface == surface) return h;
    }
    return nullptr;
}

// A surface that is not in the list is left alone, which includes null.
void CGraphicsDevice::DeleteSurface(CMEM* surface) {
    CMEM* h = FindSurfaceEntry(surface);
    if (h == nullptr) return;
    CSurfaceEntry* entry = EntryOf(h);
    if (entry->timer) --screenSurfaceCount;
    // Unlinked before the delete, because the links of the list lie in the entry itself.
    surfaces.Remove(h);
    delete entry;
    delete CRawSurface::FromHandle(surface);
}

void CGraphicsDevice::Show(CRawSurface& surface) {
    {
        CDriverLock driver;
        if (driver) driver->FlushFrame();
    }
    // A surface without an entry is still copied; it merely has no timer to start.
    if (CMEM* h = FindSurfaceEntry(surface.Handle())) EntryOf(h)->StartTimer();
    if (g_pScreenSurface) surface.CopyToScreen(*g_pScreenSurface);
}

void CGraphicsDevice::RefreshSurfaces() {
    // The next handle is read after the work here, so the calls below must not take the entry out
    // of the list.
    for (CMEM* h = surfaces.head; h; h = EntryOf(h)->next) {
        CRawSurface* s = CRawSurface::FromHandle(EntryOf(h)->surface);
        s->RestoreBitmap();
        // Nothing is drawn between the two calls; they only take each surface through its locking
        // once after the restore.
        s->LockBitmapLines();
        s->UnlockBitmapLines();
    }
}

// Both drivers must still exist here: the old one to release its objects, the new one already
// being the primary driver.
void CGraphicsDevice::RebindSurfaces(CGraphicsDriver& old) {
    for (CMEM* h = surfaces.head; h; h = EntryOf(h)->next)
        CRawSurface::FromHandle(EntryOf(h)->surface)->ReleaseDriverObjects(old);
}

// Each window is bound to the new driver before it is told of the change, so OnDriverChange can
// already rely on that binding.
void CGraphicsDevice::RestoreWindows() {
    for (CMEM* h = g_TopLevelWindows.head; h;) {
        CMemLock lock(h);
        auto* window = static_cast<CWindow*>(CBaseWindow::AtAddress(lock.get()));
        CMEM* following = window->next;
        window->RebindToDriver();
        window->OnDriverChange();
        // SendMessageA returns only when the window procedure is done, so each window has handled
        // its activation before the next one is rebound.
        if (window->hwnd) plat::SendMessageA(window->hwnd, plat::WM_ACTIVATEAPP, 1, 0);
        h = following;
    }
    if (type == DriverType::kCds) {
        g_GdiOutput = 1;
        // Without a window handle this makes Windows redraw every window, clearing what a
        // full-screen driver left on the desktop; the cursor is then freed from its clip area.
        plat::InvalidateRect(nullptr, nullptr, 0);
        plat::ClipCursor(nullptr);
    }
}

void CGraphicsDevice::Shutdown() {
    // Only a message: the driver is deleted even if surfaces remain.
    if (surfaces.head && cerr)
        *cerr << "Trying to delete device when a surface has not been free'd\n";
    CMEM* handle = g_hPrimaryDriver.load();
    // Cleared before the delete, so nothing can reach a half-destroyed driver through it, and a
    // second Shutdown finds nothing to delete.
    g_hPrimaryDriver = nullptr;
    if (handle) delete DriverOf(handle);
}
