// The Windows layer of the drivers (CWinDriver: the system library a driver loads, the
// full-screen mouse and screen-saver settings, minimising and restoring the library windows)
// and the windowed GDI driver CCDSDriver, which draws into DIB sections selected into memory
// device contexts and copies them to the window with BitBlt or StretchBlt. Its screen is the
// desktop.
#pragma once

#include <cstdint>

#include "graphics/graphics_driver.h"
#include "plat/types.h"

class CWinDriver : public CGraphicsDriver {
public:
    CWinDriver(std::int32_t pixelMode, std::int32_t type) : CGraphicsDriver(type, pixelMode) {}
    // Frees the system library when the driver loaded one.
    ~CWinDriver() override;

    // Images must be made again when the mode differs or the other driver is Direct3D.
    std::int32_t NeedsReconversion(const CGraphicsDriver& driver, std::int32_t mode) override;
    // Entering keeps the mouse in the game screen with its acceleration scaled to it and the
    // screen saver off; leaving gives back what the user had.
    void CaptureMouse(std::int32_t enter);
    void MinimiseAllWindows();
    void RestoreAllWindows();

    plat::HMODULE systemLibrary = nullptr;
    plat::HWND windowWord = nullptr;
    std::int32_t stretch = 0;
    std::int32_t savedScreenSaver = 0;
    std::int32_t savedMouse[3] = {};
};

// A DIB section selected into a memory context.
class CDIBBitmap : public CDeviceBitmap {
public:
    plat::HGDIOBJ previous = nullptr;
    plat::HBITMAP handle = nullptr;
};

class CCDSDriver : public CWinDriver {
public:
    CCDSDriver(std::int32_t pixelMode, std::int32_t type);
    ~CCDSDriver() override;

    CSize GetScreenSize() override;
    CDriverContext* CreateContext() override;
    std::int32_t DeleteContext(CDriverContext* context) override;
    std::int32_t GetBitmapFormat(BitmapFormat& format) override;
    CDeviceBitmap* CreateBitmap(CDriverContext* context, BitmapFormat& format,
                                std::int32_t topLevel) override;
    std::int32_t DeleteBitmap(CDeviceBitmap* bitmap) override;
    std::int32_t SetBitmapColours(CDriverContext* context, std::uint32_t first, std::uint32_t count,
                                  const PaletteEntry* entries) override;
    std::int32_t Blit(CDriverContext* target, const CRect& targetRect, CDriverContext* source,
                      CPoint sourcePosition) override;
    std::int32_t StretchBlit(CDriverContext* target, const CRect& targetRect,
                             CDriverContext* source, const CRect& sourceRect) override;
    CDeviceBitmap* SelectBitmap(CDriverContext* context, CDeviceBitmap* bitmap) override;
    CDeviceBitmap* DeselectBitmap(CDriverContext* context, CDeviceBitmap* bitmap) override;
    // A logical palette of the 20 system colours and the given entries 12 to 231.
    std::int32_t SetPalette(const PaletteEntry* entries) override;
    std::int32_t RealizePalette(CDriverContext* context) override;
    std::int32_t HasPalette() override { return m_palette != nullptr ? 1 : 0; }
    std::int32_t SetPixelMode(std::int32_t mode) override;
    void BindPrimitives() override;
    void Suspend() override {}
    void Reinstate() override {}

    plat::HPALETTE Palette() const { return m_palette; }

private:
    plat::HPALETTE m_palette = nullptr;
};
