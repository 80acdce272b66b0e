// The off-screen drawing page: one 256 x 256 surface outside the visible screen that drawing can
// be switched into and back from, and that polygons without a texture id take as their texture;
// and CSoftRenderPage, the software form of the switch.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/raster_commands.h"

class CMEM;
class CRawSurface;

class COffscreenPage {
public:
    static constexpr std::int16_t kSide = 256;

    // In library memory, as the game's main function allocates it.
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);

    // Makes the page's surface (no parent); its handle stays 0 when that fails, and such a
    // page is never begun.
    COffscreenPage();
    ~COffscreenPage();
    COffscreenPage(const COffscreenPage&) = delete;
    COffscreenPage& operator=(const COffscreenPage&) = delete;

    // The page's surface, its handle locked for drawing once (until the page ends).
    CRawSurface* Hold();

    CMEM* surface = nullptr;
    // The page's surface while its handle is locked for drawing (between BeginPage and
    // EndPage), else null.
    CRawSurface* address = nullptr;
    // The surface drawing returns to.
    CRawSurface* previous = nullptr;
    std::int32_t active = 0;
    // The previous surface's span-buffer flush flag, put back by EndPage.
    std::int32_t savedFlush = 0;
    std::uint32_t unused = 0;
    // Set by the Direct3D form of the switch.
    std::uint32_t textureHandle = 0;
};

class CSoftRenderPage : public CRenderPageSwitch {
public:
    // Makes the page the current drawing surface: the current surface's frame ends with its
    // deferred spans dropped, the page takes its colour tables and the page's span routines,
    // and the page's frame begins. Does nothing for a page without a surface, a page already
    // begun, or when no surface is current.
    void BeginPage(COffscreenPage* page) override;
    // Ends the page's frame and makes the surface current again that was current at
    // BeginPage, with its flush flag, span routines and a new frame. Does nothing for a page
    // that is not begun.
    void EndPage(COffscreenPage* page) override;
};
