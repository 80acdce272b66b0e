// CDDrawDriver, the DirectDraw display driver at 640 x 480, full screen (type 4) or windowed
// (type 6): a background window that holds the display, the DirectDraw object, the primary
// surface (with one attached back buffer in full screen), one off-screen system-memory surface
// per surface bitmap (CDDBitmap) and an 8-bit palette object. It survives the loss of its
// surfaces while the program is switched away, and gives up and takes back the display on
// Suspend and Reinstate. The Direct3D driver derives from it and replaces the surface creation.
#pragma once

#include <cstdint>

#include "core/window.h"
#include "graphics/gdi_driver.h"
#include "plat/ddraw.h"

class COutputStream;

// The device's maker of kinds 4 (full screen) and 6 (windowed).
CGraphicsDriver* MakeDirectDrawDriver(std::int32_t kind, std::int32_t pixelMode, CSize size);

// The text the driver writes for a DirectDraw failure: "UNKNOWN DIRECT DRAW ERROR: " and the
// low 12 bits of the code in decimal.
struct DirectDrawErrorText {
    explicit DirectDrawErrorText(plat::HRESULT code);
    char text[40];
};
COutputStream& operator<<(COutputStream& stream, const DirectDrawErrorText& error);

// A surface bitmap: an off-screen surface, locked while its pixels are read or written. The
// bitmap holds one reference to its surface and gives it back when it goes.
class CDDBitmap : public CDeviceBitmap {
public:
    explicit CDDBitmap(plat::IDirectDrawSurface* surface);
    ~CDDBitmap() override;

    // With the flag, the first lock locks the surface (again and again while DirectDraw is
    // still drawing; 0 when it cannot be locked); the pixels' address and pitch are kept.
    std::int32_t Lock(std::uint32_t flag) override;
    std::int32_t Unlock(std::uint32_t flag) override;
    // Locked once to learn them when not yet known.
    void* GetBits() override;
    std::int32_t GetPitch() override;
    // The surface's pixels back after a loss: 1, or 0 when it cannot have them.
    std::int32_t Restore() override;

    plat::IDirectDrawSurface* surface;
    plat::DDSURFACEDESC description;
    std::int32_t lockCount = 0;
};

// A context of the DirectDraw driver: a number in the driver's table, whose entry is the
// bitmap last selected into it.
class CDDContext : public CDriverContext {
public:
    std::int32_t number = 0;
};

// The window that holds the display in full screen. Its activation loses and restores the
// primary driver's surfaces; closing it closes every library window. Its Windows window is the
// driver's, which destroys it.
class CDDrawWindow : public CWindow {
public:
    std::uint32_t GetFlags() override { return kWinShowOnCreate; }
    // The library windows that showed through this window's Windows window forget it.
    void Leave() override;
    void DestroyOSWindow() override {}
    plat::LRESULT HandleMessage(plat::UINT message, plat::WPARAM wParam,
                                plat::LPARAM lParam) override;

    std::int32_t armed = 0; // set once the driver is complete
    // The driver whose full-screen mouse capture the window's activation entered and has not
    // left yet.
    CWinDriver* captured = nullptr;
};

class CDDrawDriver : public CWinDriver {
public:
    // Ready once DDRAW.DLL, the object, the background window ("Direct Draw") and the primary
    // surface are made, in that order; the first failure leaves it not ready.
    CDDrawDriver(std::int32_t pixelMode, CSize size, std::int32_t fullScreen);
    // Gives the display back; a mouse capture the driver still holds is left first, so that
    // the user's settings come back whatever driver follows.
    ~CDDrawDriver() override;

    void LeaveMode() override {}
    // Hands the background window to the sound device.
    void EnterMode() override;
    CDriverContext* CreateContext() override;
    std::int32_t DeleteContext(CDriverContext* context) override;
    std::int32_t GetBitmapFormat(BitmapFormat& format) override;
    CDeviceBitmap* CreateBitmap(CDriverContext* context, BitmapFormat& format,
                                std::int32_t topLevel) override;
    std::int32_t DeleteBitmap(CDeviceBitmap* bitmap) override;
    std::int32_t SetBitmapColours(CDriverContext*, std::uint32_t, std::uint32_t,
                                  const PaletteEntry*) override {
        return 256;
    }
    // Both copy onto the primary surface whatever the target; 0 while the surfaces are lost.
    std::int32_t Blit(CDriverContext* target, const CRect& targetRect, CDriverContext* source,
                      CPoint sourcePosition) override;
    std::int32_t StretchBlit(CDriverContext* target, const CRect& targetRect,
                             CDriverContext* source, const CRect& sourceRect) override;
    CDeviceBitmap* SelectBitmap(CDriverContext* context, CDeviceBitmap* bitmap) override;
    CDeviceBitmap* DeselectBitmap(CDriverContext*, CDeviceBitmap* bitmap) override {
        return bitmap;
    }
    std::int32_t SetPalette(const PaletteEntry* entries) override;
    std::int32_t RealizePalette(CDriverContext*) override { return 1; }
    std::int32_t HasPalette() override { return m_palette != nullptr ? 1 : 0; }
    std::int32_t SetPixelMode(std::int32_t mode) override;
    void LoseSurfaces() override { m_surfacesLost = 1; }
    void RestoreSurfaces() override;
    void BindPrimitives() override;
    void Suspend() override;
    void Reinstate() override;
    // The display surfaces: the primary, with its back buffer in full screen; cleared.
    virtual std::int32_t CreatePrimary();

    // ---- steps of construction and of the operations above ----
    // Creates the primary surface that `d` describes and, when asked, takes its attached back
    // buffer; each failure is reported and answers 0.
    std::int32_t CreatePrimarySurface(plat::DDSURFACEDESC& d, bool takeBackBuffer);
    // Whether the windowed display can show the driver's bitmaps: they are copied straight onto
    // the desktop's primary surface, which takes only bitmaps of its own format, and the driver
    // draws in 8 bits (with a palette) or 16 bits. A deeper desktop is reported and answers 0,
    // so that the driver is not made (and the device falls back) instead of failing at the
    // first surface.
    std::int32_t DesktopTakesBitmaps();
    // The back buffer's description; a failure is reported and answers 0.
    std::int32_t DescribeBackBuffer(plat::DDSURFACEDESC& back);
    std::int32_t LoadDirectDraw();
    std::int32_t CreateDirectDraw();
    std::int32_t CreateBackgroundWindow(const char* title);
    std::int32_t SetDisplayMode(std::int32_t mode);
    std::int32_t ClearScreen();
    void ReleaseSurfaces();
    void ReleasePalette();
    std::int32_t ApplyPalette();
    void ReadPixelFormat();

    plat::IDirectDraw* DirectDraw() const { return m_directDraw; }
    plat::IDirectDrawSurface* Primary() const { return m_primary; }
    plat::IDirectDrawSurface* BackBuffer() const { return m_backBuffer; }
    plat::IDirectDrawPalette* Palette() const { return m_palette; }
    CDDrawWindow* BackgroundWindow() const { return m_window; }
    std::int32_t SurfacesLost() const { return m_surfacesLost; }
    std::int32_t FullScreen() const { return m_fullScreen; }
    plat::DWORD CooperativeFlags() const { return m_levelFlags; }

    // Context numbers run from 1 to this.
    static constexpr std::int32_t kContexts = 256;

protected:
    // For the Direct3D driver: the driver part and DDRAW.DLL only.
    CDDrawDriver(std::int32_t pixelMode, std::int32_t type);
    // The bitmap selected into a context; null when none is.
    CDDBitmap* SelectedBitmap(CDriverContext* context) const;
    // Writes the failure of a DirectDraw call: the prefix, the error text and a line end.
    static void Report(const char* prefix, plat::HRESULT code);

    plat::IDirectDraw* m_directDraw = nullptr;
    plat::IDirectDrawSurface* m_primary = nullptr;
    plat::IDirectDrawSurface* m_backBuffer = nullptr;
    plat::IDirectDrawPalette* m_palette = nullptr;
    plat::DirectDrawCreateProc m_create = nullptr;
    std::int32_t m_cleared = 0;
    std::int32_t m_surfacesLost = 0;
    std::int32_t m_modeSet = 0;
    std::int32_t m_modeRestored = 0;
    std::int32_t m_fullScreen = 0;
    // Per context number, the handle of the bitmap last selected into that context.
    CMEM* m_contexts[kContexts] = {};
    std::int32_t m_nextContext = 1;
    // Numbers whose context is alive (numbers of deleted contexts are taken again once every
    // number has been given out).
    bool m_contextInUse[kContexts] = {};
    CDDrawWindow* m_window = nullptr;
    plat::DWORD m_levelFlags = plat::DDSCL_NORMAL;
    std::int32_t m_cursorHidden = 0;
};
