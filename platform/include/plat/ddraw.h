// DirectDraw: the display's object, its surfaces and palettes, as interfaces with reference
// counts. DDRAW.DLL is loaded at run time and DirectDrawCreate taken from it by name.
//
// Records carry a size field that names the form of the record the caller knows; a record
// whose size field holds another value is refused with DDERR_INVALIDPARAMS.
#pragma once

#include <cstdint>

#include "plat/gdi.h"
#include "plat/types.h"
#include "plat/window.h"

namespace plat {

using HRESULT = LONG;

constexpr HRESULT DD_OK = 0;

// A DirectDraw failure: the facility's codes, numbered in their low bits.
constexpr HRESULT DirectDrawError(unsigned number) {
    return static_cast<HRESULT>(0x88760000u | number);
}
constexpr HRESULT DDERR_GENERIC = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT DDERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT DDERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT DDERR_INVALIDPARAMS = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DDERR_INVALIDMODE = DirectDrawError(80);
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = DirectDrawError(145);
constexpr HRESULT DDERR_INVALIDRECT = DirectDrawError(150);
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = DirectDrawError(225);
constexpr HRESULT DDERR_NOTFOUND = DirectDrawError(255);
constexpr HRESULT DDERR_SURFACEBUSY = DirectDrawError(430);
constexpr HRESULT DDERR_SURFACELOST = DirectDrawError(450); // 0x887601C2
constexpr HRESULT DDERR_WASSTILLDRAWING = DirectDrawError(540);
constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = DirectDrawError(564);
constexpr HRESULT DDERR_NOTFLIPPABLE = DirectDrawError(582);
constexpr HRESULT DDERR_NOTLOCKED = DirectDrawError(584);
constexpr HRESULT DDERR_WRONGMODE = DirectDrawError(587);
constexpr HRESULT DDERR_EXCLUSIVEMODEALREADYSET = DirectDrawError(581);
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = DirectDrawError(380); // 0x8876017C
constexpr HRESULT DDERR_NOINTERFACE = static_cast<HRESULT>(0x80004002u);

// A 128-bit identifier of an interface or a device.
struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};
    bool operator==(const GUID&) const = default;
};
static_assert(sizeof(GUID) == 16);

// ---- Records --------------------------------------------------------------------------------

constexpr DWORD DDPF_PALETTEINDEXED8 = 0x20;
constexpr DWORD DDPF_RGB = 0x40;

struct DDPIXELFORMAT {
    DWORD dwSize = 0; // 32
    DWORD dwFlags = 0;
    DWORD dwFourCC = 0;
    DWORD dwRGBBitCount = 0;
    DWORD dwRBitMask = 0;
    DWORD dwGBitMask = 0;
    DWORD dwBBitMask = 0;
    DWORD dwRGBAlphaBitMask = 0;
};
static_assert(sizeof(DDPIXELFORMAT) == 32);
constexpr DWORD kPixelFormatSize = 32;

constexpr DWORD DDSCAPS_BACKBUFFER = 0x4;
constexpr DWORD DDSCAPS_COMPLEX = 0x8;
constexpr DWORD DDSCAPS_FLIP = 0x10;
constexpr DWORD DDSCAPS_FRONTBUFFER = 0x20;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x40;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x800;
constexpr DWORD DDSCAPS_3DDEVICE = 0x2000;
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x4000;
constexpr DWORD DDSCAPS_TEXTURE = 0x1000;
constexpr DWORD DDSCAPS_ZBUFFER = 0x20000;
// A video-memory texture that takes its memory when it is first loaded.
constexpr DWORD DDSCAPS_ALLOCONLOAD = 0x4000000;

struct DDSCAPS {
    DWORD dwCaps = 0;
};

// Which fields of a surface description are meant.
constexpr DWORD DDSD_CAPS = 0x1;
constexpr DWORD DDSD_HEIGHT = 0x2;
constexpr DWORD DDSD_WIDTH = 0x4;
constexpr DWORD DDSD_PITCH = 0x8;
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x20;
constexpr DWORD DDSD_ZBUFFERBITDEPTH = 0x40;
constexpr DWORD DDSD_LPSURFACE = 0x800;
constexpr DWORD DDSD_PIXELFORMAT = 0x1000;

// A surface's description. Its size field holds 108, the size of the record on the system the
// interface was made for, whatever the record takes here.
struct DDSURFACEDESC {
    DWORD dwSize = 0;
    DWORD dwFlags = 0;
    DWORD dwHeight = 0;
    DWORD dwWidth = 0;
    LONG lPitch = 0; // bytes from one row to the next
    DWORD dwBackBufferCount = 0;
    DWORD dwZBufferBitDepth = 0; // of a Z-buffer: 16 (the one depth kept here)
    void* lpSurface = nullptr;   // the pixels, while locked
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};
constexpr DWORD kSurfaceDescSize = 108;

// What Blt does besides copying. Its size field holds 100; only the fill colour is read.
struct DDBLTFX {
    DWORD dwSize = 0;
    DWORD dwFillColor = 0; // in the surface's pixel format
};
constexpr DWORD kBltFxSize = 100;

// A DirectDraw device's capabilities. Its size field holds 316; only the first caps word is
// read here.
constexpr DWORD DDCAPS_3D = 0x1;
constexpr DWORD DDCAPS_BLTSTRETCH = 0x200;
struct DDCAPS {
    DWORD dwSize = 0;
    DWORD dwCaps = 0;
};
constexpr DWORD kCapsSize = 316;

// A range of pixel values a blit or a texture treats as transparent.
struct DDCOLORKEY {
    DWORD dwColorSpaceLowValue = 0;
    DWORD dwColorSpaceHighValue = 0;
};
constexpr DWORD DDCKEY_SRCBLT = 0x8;

// ---- Flags ----------------------------------------------------------------------------------

constexpr DWORD DDSCL_FULLSCREEN = 0x1;
constexpr DWORD DDSCL_NORMAL = 0x8;
constexpr DWORD DDSCL_EXCLUSIVE = 0x10;

constexpr DWORD DDBLT_COLORFILL = 0x400;
constexpr DWORD DDBLT_WAIT = 0x1000000;
constexpr DWORD DDBLTFAST_NOCOLORKEY = 0x0;
constexpr DWORD DDBLTFAST_WAIT = 0x10;
constexpr DWORD DDFLIP_WAIT = 0x1;

constexpr DWORD DDPCAPS_8BIT = 0x4;
constexpr DWORD DDPCAPS_INITIALIZE = 0x8;
constexpr DWORD DDPCAPS_ALLOW256 = 0x40;

// ---- Interfaces -----------------------------------------------------------------------------

// An object is freed when the last reference is released. Releasing the DirectDraw object
// leaves its surfaces and palettes without a device: every call on them then fails.
class IDirectDrawPalette {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // Entries start to start + count - 1 of the 256.
    virtual HRESULT SetEntries(DWORD flags, DWORD start, DWORD count,
                               const PALETTEENTRY* entries) = 0;

protected:
    ~IDirectDrawPalette() = default;
};

class IDirectDrawSurface {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // The back buffer of a flipping primary (caps DDSCAPS_BACKBUFFER), with a reference.
    virtual HRESULT GetAttachedSurface(const DDSCAPS* caps, IDirectDrawSurface** surface) = 0;
    virtual HRESULT GetSurfaceDesc(DDSURFACEDESC* description) = 0;
    // A null rectangle locks the whole surface; the description receives the pixels' address
    // and the pitch. One lock at a time.
    virtual HRESULT Lock(const RECT* rect, DDSURFACEDESC* description, DWORD flags,
                         HANDLE event) = 0;
    virtual HRESULT Unlock(void* pixels) = 0;
    // Copies the source rectangle into the target rectangle, scaled to it (null rectangles:
    // the whole surfaces), or fills the target with DDBLT_COLORFILL. Both rectangles must lie
    // inside their surfaces, and the surfaces must have pixels of one size.
    virtual HRESULT Blt(const RECT* target, IDirectDrawSurface* source, const RECT* sourceRect,
                        DWORD flags, const DDBLTFX* effects) = 0;
    // An unscaled copy of the source rectangle to x, y.
    virtual HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface* source, const RECT* sourceRect,
                            DWORD flags) = 0;
    // Exchanges a flipping primary's pixels with its back buffer's.
    virtual HRESULT Flip(IDirectDrawSurface* target, DWORD flags) = 0;
    // DD_OK, or DDERR_SURFACELOST while the surface's pixels are lost.
    virtual HRESULT IsLost() = 0;
    // Gives a lost surface pixels again (their contents are gone).
    virtual HRESULT Restore() = 0;
    // The palette that colours an 8-bit surface; null takes it away.
    virtual HRESULT SetPalette(IDirectDrawPalette* palette) = 0;
    // Attaches a Z-buffer to a 3D surface (the surface keeps a reference).
    virtual HRESULT AddAttachedSurface(IDirectDrawSurface* attached) = 0;
    // A Direct3D driver's GUID on a 3D surface gives a device drawing into it
    // (IDirect3DDevice); IID_IDirect3DTexture on a texture surface gives its texture.
    virtual HRESULT QueryInterface(const GUID& id, void** object) = 0;
    virtual HRESULT SetColorKey(DWORD flags, const DDCOLORKEY* key) = 0;

protected:
    ~IDirectDrawSurface() = default;
};

class IDirectDraw {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // DDSCL_NORMAL (any window, or none) or DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN (a window of
    // the program, which then owns the display: it is told about the program's activation and
    // its surfaces are lost while the program is switched away).
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    // Changes the display mode (the full screen), and back to the desktop's.
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) = 0;
    virtual HRESULT RestoreDisplayMode() = 0;
    virtual HRESULT CreateSurface(const DDSURFACEDESC* description, IDirectDrawSurface** surface,
                                  void* outer) = 0;
    // Needs DDPCAPS_8BIT; DDPCAPS_INITIALIZE takes the 256 entries.
    virtual HRESULT CreatePalette(DWORD flags, const PALETTEENTRY* entries,
                                  IDirectDrawPalette** palette, void* outer) = 0;
    // The device's capabilities and those of its emulation.
    virtual HRESULT GetCaps(DDCAPS* device, DDCAPS* emulation) = 0;
    // The mode in force: size, bits and masks.
    virtual HRESULT GetDisplayMode(DDSURFACEDESC* description) = 0;
    // IID_IDirect3D gives the Direct3D object of this device.
    virtual HRESULT QueryInterface(const GUID& id, void** object) = 0;

protected:
    ~IDirectDraw() = default;
};

// The entry point of DDRAW.DLL: the object of the device whose GUID is given, the primary
// display's for a null GUID.
using DirectDrawCreateProc = HRESULT (*)(GUID* device, IDirectDraw** object, void* outer);

// One display device: null GUID for the primary display. Answer TRUE to hear of the next.
using LPDDENUMCALLBACKA = BOOL (*)(GUID* guid, char* description, char* name, void* context);
// DDRAW.DLL's DirectDrawEnumerateA: the primary display, then every other adapter.
using DirectDrawEnumerateProc = HRESULT (*)(LPDDENUMCALLBACKA callback, void* context);

} // namespace plat
