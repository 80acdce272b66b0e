// CGraphicsDevice, the one object through which the system reaches the display: it keeps the
// surfaces, owns the primary display driver, creates drivers by type, replaces the driver at
// run time and forwards the driver-wide requests. The "Windows GDI SubSystem" builds it,
// chooses the first driver from the option "driver" and makes the screen surface.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/assertion.h"
#include "core/list.h"
#include "core/subsystem.h"
#include "graphics/graphics_driver.h"

class CRawSurface;
class CScreenSurface;
class CTimerStatistic;

// The device's record of one surface.
class CSurfaceEntry : public CHandleNode {
public:
    // Names itself "Surface [n]" after a running count and keeps the surface and its parent;
    // the screen surface's entry also gets a timing statistic.
    void Attach(CMEM* surfaceHandle);
    void StartTimer();

    CMEM* surface = nullptr;
    CMEM* parent = nullptr;
    CMEM* timer = nullptr;
    std::int32_t screen = 0;
    char name[24] = {};
};

// Makes the driver of one kind (the types of DriverType); null when it cannot.
using DriverMaker = CGraphicsDriver* (*)(std::int32_t kind, std::int32_t pixelMode, CSize size);
// Sets the maker of a kind (null: none). The windowed GDI, DisplayDib, mode-X and DirectDraw
// drivers (kinds 1, 2, 3, 4 and 6) have their makers from the start; the kinds whose drivers
// are not part of this build have none, so asking for them fails as it does on a machine
// without their system library.
void SetDriverMaker(std::int32_t kind, DriverMaker maker);
DriverMaker GetDriverMaker(std::int32_t kind);

class CGraphicsDevice {
public:
    // Null when memory is short.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* pointer);

    // Clears everything and reads the desktop's pixel mode.
    CGraphicsDevice();
    ~CGraphicsDevice();
    CGraphicsDevice(const CGraphicsDevice&) = delete;
    CGraphicsDevice& operator=(const CGraphicsDevice&) = delete;

    // Makes a driver and makes it primary; the previous one stays (the caller deletes it).
    std::int32_t CreateDriver(std::int32_t type, std::int32_t pixelMode);
    // Replaces the primary driver, waiting (with POLL) until no resource file is busy; a
    // driver that cannot be made leaves the old one primary, back in its mode.
    std::int32_t SwitchDriver(std::int32_t type, std::int32_t pixelMode);
    std::int32_t SetPixelMode(std::int32_t mode);
    // As SetPixelMode, but never deeper than the desktop.
    std::int32_t ChangePixelMode(std::int32_t mode);
    std::int32_t GetPixelMode();
    const PixelFormat* GetPixelFormat();
    CSize GetScreenSize();
    std::int32_t SetScreenSize(CSize size);
    std::uint32_t SetImageMemoryLimit(std::uint32_t bytes);
    void Suspend();
    void Reinstate();
    void Set2DMode(std::int32_t flag);
    std::int32_t Is2DMode();
    void BeginPrimitives();
    void EndPrimitives();
    std::int32_t IsFullScreen() const;
    std::int32_t IsDirect3D() const;
    std::int32_t GetDesktopPixelMode();
    void SetMainWindow(CMEM* window);

    // A screen surface of the size under the parent (or none), sharing the parent's colour
    // tables; answers its handle.
    CMEM* CreateSurface(CSize size, CMEM* parentSurface);
    void DeleteSurface(CMEM* surface);
    CMEM* FindSurfaceEntry(CMEM* surface);
    void Show(CRawSurface& surface);
    void RefreshSurfaces();
    void RebindSurfaces(CGraphicsDriver& old);
    void RestoreWindows();
    void Shutdown();

    CHandleList surfaces;
    std::int32_t screenSurfaceCount = 0;
    std::int32_t desktopModeAtStart = PixelMode::k8Bit;
    std::int32_t desktopMode = PixelMode::k8Bit;
    std::int32_t type = DriverType::kNone;
    CMEM* mainWindow = nullptr;
    std::atomic<std::int32_t> switching{0};

private:
    // Tells every top-level surface and every child of the screen the pixel mode.
    void TellSurfaces(std::int32_t mode);
};

// The device; null outside the life of the "Windows GDI SubSystem".
extern CGraphicsDevice* g_pGraphicsDevice;
// The screen surface, which stands for the display.
extern CScreenSurface* g_pScreenSurface;
// The last modes SetPixelMode and ChangePixelMode answered.
extern std::int32_t g_LastSetPixelMode;
extern std::int32_t g_LastChangePixelMode;
// Set when the windowed GDI driver became the display's after a switch.
extern std::int32_t g_GdiOutput;
// Set while a full-screen DisplayDib mode shows the screen.
extern std::int32_t g_DisplayDibActive;

// The names of the driver types as the log prints them (type 11 has none).
const char* DriverTypeName(std::int32_t type);

// Shows the assertion box on the ordinary desktop: the main thread first switches back to the
// windowed GDI driver.
class CGDIAssertHandler : public CAssertHandler {
public:
    void Report(const char* cause, const char* file, std::int32_t line) override;
    std::uint32_t mainThread = 0;
};

class CGDIInit : public CSubSystemInit {
public:
    CGDIInit() : CSubSystemInit("Windows GDI SubSystem", 100, 50) {}

    int _Initialise(COutputStream& messages, COptionStore& options) override;
    int _Quit(COutputStream& messages) override;
    // Moves the pointer.
    int _Poll() override;

    CGDIAssertHandler assertHandler;
};
