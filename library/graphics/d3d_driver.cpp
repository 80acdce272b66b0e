// The Direct3D driver's construction: the options, the choice of the DirectDraw device and of
// the Direct3D driver, the render surface, the palette, the Z-buffer, the device, a trial
// texture upload and the viewport; and the execution of one execute buffer per scene.
#include "graphics/d3d_driver.h"

#include <algorithm>
#include <cstring>

#include "core/output_stream.h"
#include "core/resource_table.h"
#include "core/string_functions.h"
#include "core/subsystem.h"
#include "graphics/d3d_execute_buffer.h"
#include "plat/gdi.h"
#include "plat/module.h"

// Sets up Direct3D drawing on top of the DirectDraw base driver and runs execute buffers through
// it. The constructor runs a chain of steps that hand state on through members: enumeration fills
// the driver records, the choice fixes the pixel masks and m_chosen, and the surfaces, Z-buffer,
// device and viewport are then built on one another. The first step to return 0 ends the chain,
// leaving the driver not ready and what was made so far to the destructor. Scenes then go through
// ExecuteScene, which holds the lock and first brings back surfaces when a restore is pending.
// Teardown lets textures go before the device, and the device before its surfaces.
std::int32_t D3DClearTarget = 1;
std::int32_t D3DSubmitOrder = 0;
std::int32_t D3DDepthCounter = 257;
std::int32_t D3DDepthStep = 1;
std::int32_t D3DScenePass = 0;
std::int32_t D3DTargetCleared = 0;
std::int32_t D3DAppendsSuspended = 0;

namespace {

plat::DDSURFACEDESC NewDescription() {
    plat::DDSURFACEDESC d;
    // DirectDraw checks dwSize to tell which version of the structure it was given, and refuses a
    // description without it.
    d.dwSize = plat::kSurfaceDescSize;
    return d;
}

plat::D3DDEVICEDESC NewDeviceDescription() {
    plat::D3DDEVICEDESC d;
    d.dwSize = plat::kDeviceDescSize;
    return d;
}

// Position of the mask's highest set bit plus 1, minus 8: how far a byte's top bits move to
// land in the mask. A mask without bits moves nothing.
std::int32_t ShiftOf(std::uint32_t mask) {
    if (mask == 0) return 0;
    std::int32_t top = 31;
    while (!(mask & (1u << top)))
        --top;
    // With 5-6-5 masks, 0xF800 has its top bit at 15 and gives 8, 0x07E0 has it at 10 and gives 3,
    // and 0x001F has it at 4 and gives -3; a negative result means a move to the right.
    return top + 1 - 8;
}

// Copies the text into the field, cut to fit and always terminated.
template <std::size_t N> void CopyField(char (&field)[N], const char* text) {
    // Clearing the whole field first supplies the terminator, since strncpy writes none when it
    // fills its N - 1 characters; a null text leaves the field empty.
    std::memset(field, 0, N);
    if (text) std::strncpy(field, text, N - 1);
}

} // namespace

// Describes a 16-bit RGB texture whose masks are read in the order red, green, blue, so the
// pointer must give three values. A video texture also carries DDSCAPS_ALLOCONLOAD, which puts off
// its memory until a Load fills it; a system-memory texture has its memory at once and can serve
// as the source of that Load.
plat::DDSURFACEDESC TextureDescription(int width, int height, const std::uint32_t* masks,
                                       bool video) {
    plat::DDSURFACEDESC d = NewDescription();
    d.dwFlags = plat::DDSD_CAPS | plat::DDSD_HEIGHT | plat::DDSD_WIDTH | plat::DDSD_PIXELFORMAT;
    d.dwWidth = static_cast<plat::DWORD>(width);
    d.dwHeight = static_cast<plat::DWORD>(height);
    d.ddsCaps.dwCaps =
        plat::DDSCAPS_TEXTURE | (video ? plat::DDSCAPS_VIDEOMEMORY | plat::DDSCAPS_ALLOCONLOAD
                                       : plat::DDSCAPS_SYSTEMMEMORY);
    d.ddpfPixelFormat.dwSize = plat::kPixelFormatSize;
    d.ddpfPixelFormat.dwFlags = plat::DDPF_RGB;
    d.ddpfPixelFormat.dwRGBBitCount = 16;
    d.ddpfPixelFormat.dwRBitMask = masks[0];
    d.ddpfPixelFormat.dwGBitMask = masks[1];
    d.ddpfPixelFormat.dwBBitMask = masks[2];
    return d;
}

// The caller gets an object even when the set-up fails, so it has to look at the ready state. The
// kind only decides the full-screen flag here; the type handed to the base class follows from the
// width, 640 giving kDirect3DFull640 and any other width kDirect3DFull320.
CGraphicsDriver* MakeDirect3DDriver(std::int32_t kind, std::int32_t pixelMode, CSize size) {
    return new CD3DDriver(pixelMode, size, kind == DriverType::kDirect3DFull640 ? 1 : 0);
}

// ---- construction ---------------------------------------------------------------------------

CD3DDriver::CD3DDriver(std::int32_t pixelMode, CSize size, std::int32_t fullScreen)
    : CDDrawDriver(pixelMode, size.width == 640 ? DriverType::kDirect3DFull640
                                                : DriverType::kDirect3DFull320) {
    if (!m_ready) return; // DDRAW.DLL could not be loaded
    // The base class has already set this for its own part; it is withdrawn until the whole
    // Direct3D chain below has succeeded.
    m_ready = 0;
    m_screen = size;
    m_fullScreen = fullScreen;
    m_caps.dwSize = plat::kCapsSize;
    InstallListImagesHook();
    ReadOptions();
    // The order matters. FindDevice settles stretch, which CreateSurfaces and CreateZBuffer read;
    // ChooseDriver settles m_chosen and the masks; the Z-buffer has to be attached to the back
    // buffer before CreateDevice makes the device from that surface; and the viewport and execute
    // buffers need the device.
    if (FindDevice() && CreateBackgroundWindow("Direct 3D") && ChooseDriver() && CreateSurfaces() &&
        CreatePalette() && CreateZBuffer() && CreateDevice() && TestTextureLoad() &&
        CreateViewport() && CreateExecuteBuffers()) {
        m_ready = 1;
        m_window->armed = 1;
    }
}

void CD3DDriver::ReadOptions() {
    const COptionStore& options = SubSystemManager().Options();
    options.GetInt("d3d_width", textureWidth);
    options.GetSwitch("d3d_stipple", stipple);
    options.GetSwitch("d3d_nozwrite", noZWrite);
    options.GetSwitch("d3d_smooth", smooth);
    char card[32] = {};
    // A known card name is applied after the single options and so overrides d3d_width,
    // d3d_stipple and d3d_nozwrite; d3d_smooth keeps its value. Any other name changes nothing.
    if (options.GetString("d3d_card", card, sizeof card)) {
        if (CompareNoCase(card, "mystique") == 0) {
            textureWidth = 8;
            stipple = 1;
            noZWrite = 0;
        } else if (CompareNoCase(card, "3dblaster") == 0) {
            textureWidth = 16;
            stipple = 0;
            noZWrite = 1;
        }
    }
    options.GetInt("extra", extra);
    // The table has sides 0 to 256: a smallest side outside it is brought into it, and 0 is
    // raised to 1, since the device makes no texture without texels.
    textureWidth = std::clamp(textureWidth, 1, 256);
    // Sides up to the smallest take it as it is, a power of two or not; every larger side is
    // raised to the next power of two.
    for (int i = 0; i <= 256; ++i) {
        // With a smallest side of 8, entries 0 to 8 become 8, 9 to 16 become 16 and 17 to 32
        // become 32. With 24, entries 0 to 24 become 24 and 25 becomes 32.
        int side = 1;
        while (side < i)
            side <<= 1;
        TextureSizeTable[i] = static_cast<std::uint16_t>(i <= textureWidth ? textureWidth : side);
    }
}

// Enumeration callback: returning 1 asks for the next adapter and 0 stops the search. The first
// adapter other than the primary display that reports DDCAPS_3D is kept.
plat::BOOL CD3DDriver::OnDevice(plat::GUID* guid, char*, char*, void* context) {
    auto* self = static_cast<CD3DDriver*>(context);
    if (guid == nullptr) return 1; // the primary display: the desktop's own adapter
    plat::IDirectDraw* object = nullptr;
    if (self->m_create(guid, &object, nullptr) != plat::DD_OK) return 1;
    plat::DDCAPS emulation;
    emulation.dwSize = plat::kCapsSize;
    // The hardware capabilities go straight into m_caps, so a rejected adapter leaves its values
    // there until the next one overwrites them; FindDevice reads them only when an adapter was
    // kept.
    if (object->GetCaps(&self->m_caps, &emulation) != plat::DD_OK) {
        object->Release();
        return 1;
    }
    if (!(self->m_caps.dwCaps & plat::DDCAPS_3D)) {
        object->Release();
        return 1;
    }
    // The reference made above passes to the driver here; each rejecting path releases it instead.
    self->m_directDraw = object;
    return 0;
}

std::int32_t CD3DDriver::FindDevice() {
    m_enumerate = reinterpret_cast<plat::DirectDrawEnumerateProc>(
        plat::GetProcAddress(systemLibrary, "DirectDrawEnumerateA"));
    if (m_enumerate == nullptr) return 0;
    const plat::HRESULT r = m_enumerate(&CD3DDriver::OnDevice, this);
    if (r != plat::DD_OK) {
        Report("DirectDrawEnumerate failed. :", r);
        return 0;
    }
    // A kept adapter that can stretch in its blitter gets the small separate render surface; one
    // that cannot gets a flipping chain at full size.
    if (m_directDraw) {
        stretch = (m_caps.dwCaps & plat::DDCAPS_BLTSTRETCH) ? 1 : 0;
        return 1;
    }
    // No separate 3D adapter was found, so the driver falls back on the default DirectDraw object
    // and takes the stretching path without asking for the capability.
    stretch = 1;
    return CreateDirectDraw();
}

plat::HRESULT CD3DDriver::OnDriver(plat::GUID* guid, char* description, char* name,
                                   plat::D3DDEVICEDESC* hardware, plat::D3DDEVICEDESC* emulation,
                                   void* context) {
    auto* self = static_cast<CD3DDriver*>(context);
    // The count is tested before it is used as an index, and again after the record is filled, so
    // enumeration ends as soon as the table is full.
    if (self->m_recordCount >= kMaxRecords) return plat::D3DENUMRET_CANCEL;
    DriverRecord& r = self->m_records[self->m_recordCount];
    CopyField(r.name, name);
    CopyField(r.description, description);
    // Direct3D passes a hardware description for software drivers too, but with a colour model of
    // 0, so a non-null pointer alone does not prove hardware. The matching description is copied
    // because the record outlives the callback.
    r.hardware = hardware && hardware->dcmColorModel != 0 ? 1 : 0;
    r.device = r.hardware ? *hardware : (emulation ? *emulation : plat::D3DDEVICEDESC{});
    r.guid = guid ? *guid : plat::GUID{};
    r.perspective = (r.device.dpcTriCaps.dwTextureCaps & plat::D3DPTEXTURECAPS_PERSPECTIVE) ? 1 : 0;
    r.zbuffer = r.device.dwDeviceZBufferBitDepth != 0 ? 1 : 0;
    ++self->m_recordCount;
    return self->m_recordCount < kMaxRecords ? plat::D3DENUMRET_OK : plat::D3DENUMRET_CANCEL;
}

std::int32_t CD3DDriver::ChooseDriver() {
    plat::HRESULT r =
        m_directDraw->QueryInterface(plat::IID_IDirect3D, reinterpret_cast<void**>(&m_d3d));
    if (r != plat::DD_OK) {
        m_d3d = nullptr;
        Report("D3D Create failed: ", r);
        return 0;
    }
    // The callback appends at this count, so it has to be zero before the enumeration starts.
    m_recordCount = 0;
    r = m_d3d->EnumDevices(&CD3DDriver::OnDriver, this);
    if (r != plat::DD_OK) {
        Report("Enumerate drivers failed: ", r);
        return 0;
    }
    plat::DDSURFACEDESC mode = NewDescription();
    r = m_directDraw->GetDisplayMode(&mode);
    if (r != plat::DD_OK) {
        Report("Get Display Mode failed: ", r);
        return 0;
    }
    // The display's own masks are kept because the trial textures are made in the same pixel
    // layout; the shifts are derived from them.
    masks[0] = mode.ddpfPixelFormat.dwRBitMask;
    masks[1] = mode.ddpfPixelFormat.dwGBitMask;
    masks[2] = mode.ddpfPixelFormat.dwBBitMask;
    for (int i = 0; i < 3; ++i)
        shifts[i] = ShiftOf(masks[i]);
    if (cdebug) *cdebug << "RGB Masks:" << masks[0] << " " << masks[1] << " " << masks[2] << " \n";
    // A device lists its render depths as a set of flags, so the display's bit count is turned
    // into the matching flag for the test below.
    plat::DWORD depth = 0;
    switch (mode.ddpfPixelFormat.dwRGBBitCount) {
    case 1:
        depth = plat::DDBD_1;
        break;
    case 2:
        depth = plat::DDBD_2;
        break;
    case 4:
        depth = plat::DDBD_4;
        break;
    case 8:
        depth = plat::DDBD_8;
        break;
    case 16:
        depth = plat::DDBD_16;
        break;
    case 24:
        depth = plat::DDBD_24;
        break;
    case 32:
        depth = plat::DDBD_32;
        break;
    default:
        if (cerr) *cerr << "Bit depth not supported.\n";
        return 0;
    }
    std::int32_t best = -1;
    // Drivers that cannot render at the display depth are skipped and the first that can becomes
    // the candidate. A hardware driver then displaces a software one, never the reverse. Between
    // two of the same kind, a mono driver displaces one that is not mono, and a driver with
    // another name displaces "Ramp Emulation".
    for (std::int32_t i = 0; i < m_recordCount; ++i) {
        const DriverRecord& c = m_records[i];
        if (!(c.device.dwDeviceRenderBitDepth & depth)) continue;
        if (best < 0) {
            best = i;
            continue;
        }
        const DriverRecord& b = m_records[best];
        if (c.hardware && !b.hardware) {
            best = i;
        } else if (c.hardware == b.hardware) {
            if ((c.device.dcmColorModel & plat::D3DCOLOR_MONO) &&
                !(b.device.dcmColorModel & plat::D3DCOLOR_MONO)) {
                best = i;
            }
            // The name is read through best again, not through b, because the test above may just
            // have moved best to this record.
            if (std::strcmp(c.name, "Ramp Emulation") != 0 &&
                std::strcmp(m_records[best].name, "Ramp Emulation") == 0) {
                best = i;
            }
        }
    }
    if (best < 0) {
        if (cerr) *cerr << "No valid drivers for this bit depth.\n";
        return 0;
    }
    m_chosen = best;
    // Only hardware is fast enough: a software choice fails quietly and the device falls back.
    return m_records[best].hardware;
}

std::int32_t CD3DDriver::CreateSurfaces() {
    plat::DDSURFACEDESC d = NewDescription();
    plat::HRESULT r;
    if (stretch) {
        d.dwFlags = plat::DDSD_CAPS;
        d.ddsCaps.dwCaps = plat::DDSCAPS_PRIMARYSURFACE | plat::DDSCAPS_3DDEVICE;
        if (!CreatePrimarySurface(d, false)) return 0;
        plat::DDSURFACEDESC render = NewDescription();
        render.dwFlags = plat::DDSD_CAPS | plat::DDSD_HEIGHT | plat::DDSD_WIDTH;
        render.ddsCaps.dwCaps = plat::DDSCAPS_3DDEVICE;
        render.dwWidth = 320;
        render.dwHeight = 240;
        // Surface 0 is the one rendered to and the rest are spares: extra = 2 makes three
        // surfaces, one back buffer and two in m_extraSurfaces. A negative extra counts as 0, so
        // the back buffer is still made.
        for (std::int32_t i = 0; i <= std::max(extra, 0); ++i) {
            plat::IDirectDrawSurface* made = nullptr;
            r = m_directDraw->CreateSurface(&render, &made, nullptr);
            if (r != plat::DD_OK) {
                Report("Direct Draw Create Back Buffer failed : ", r);
                return 0;
            }
            if (i == 0) {
                m_backBuffer = made;
            } else {
                m_extraSurfaces.push_back(made);
            }
        }
    } else {
        // Without stretching, primary and back buffer are made together as one flipping chain, and
        // the back buffer belongs to the primary.
        d.dwFlags = plat::DDSD_CAPS | plat::DDSD_BACKBUFFERCOUNT;
        d.ddsCaps.dwCaps = plat::DDSCAPS_PRIMARYSURFACE | plat::DDSCAPS_FLIP |
                           plat::DDSCAPS_COMPLEX | plat::DDSCAPS_3DDEVICE;
        d.dwBackBufferCount = 1;
        if (!CreatePrimarySurface(d, true)) return 0;
    }
    plat::DDSURFACEDESC back = NewDescription();
    // The description is read back because the request did not name a memory type; only the made
    // surface tells where it was placed. A hardware driver rendering outside video memory gets a
    // warning, not a failure.
    if (!DescribeBackBuffer(back)) return 0;
    renderInVideo = (back.ddsCaps.dwCaps & plat::DDSCAPS_VIDEOMEMORY) ? 1 : 0;
    if (Chosen() && Chosen()->hardware && !renderInVideo && cerr) {
        *cerr << "Could not fit the rendering surfaces in video memory for this hardware "
                 "device.\n";
    }
    return 1;
}

std::int32_t CD3DDriver::CreatePalette() {
    eightBit = m_pixelMode == PixelMode::k8Bit ? 1 : 0;
    plat::PALETTEENTRY entries[256] = {};
    plat::HDC screen = plat::GetDC(nullptr);
    plat::GetSystemPaletteEntries(screen, 0, 256, entries);
    plat::ReleaseDC(nullptr, screen);
    for (int i = 0; i < 256; ++i) {
        entries[i].peFlags = 0x40; // read-only: Direct3D leaves the entry alone
        // Entries 1 to 254 become a grey ramp, entry 100 being (100, 100, 100), while 0 and 255
        // keep the system colours just read.
        if (i >= 1 && i <= 254) {
            const auto grey = static_cast<plat::BYTE>(i);
            entries[i].peRed = entries[i].peGreen = entries[i].peBlue = grey;
        }
    }
    const plat::HRESULT r = m_directDraw->CreatePalette(
        plat::DDPCAPS_8BIT | plat::DDPCAPS_INITIALIZE | plat::DDPCAPS_ALLOW256, entries, &m_palette,
        nullptr);
    if (r != plat::DD_OK) {
        m_palette = nullptr;
        Report("CreatePalette failed :", r);
        return 0;
    }
    // Outside the 8-bit mode the palette is made but not applied. Its presence still matters,
    // since SetPalette goes to the base class only while m_palette is null.
    return eightBit ? ApplyPalette() : 1;
}

std::int32_t CD3DDriver::CreateZBuffer() {
    const DriverRecord& chosen = m_records[m_chosen];
    // A driver without a Z-buffer is no failure; the step succeeds and makes no surface.
    if (!chosen.zbuffer) return 1;
    plat::DDSURFACEDESC d = NewDescription();
    d.dwFlags = plat::DDSD_CAPS | plat::DDSD_HEIGHT | plat::DDSD_WIDTH | plat::DDSD_ZBUFFERBITDEPTH;
    // The Z-buffer must be as large as the surface it is attached to: 320 x 240 for the separate
    // render surface, 640 x 480 for the flipping chain.
    d.dwWidth = stretch ? 320 : 640;
    d.dwHeight = stretch ? 240 : 480;
    d.ddsCaps.dwCaps = plat::DDSCAPS_ZBUFFER |
                       (chosen.hardware ? plat::DDSCAPS_VIDEOMEMORY : plat::DDSCAPS_SYSTEMMEMORY);
    const plat::DWORD depths = chosen.device.dwDeviceZBufferBitDepth;
    // The deepest supported format wins: a device offering both 16 and 32 bits gets 32.
    if (depths & plat::DDBD_32) {
        d.dwZBufferBitDepth = 32;
    } else if (depths & plat::DDBD_24) {
        d.dwZBufferBitDepth = 24;
    } else if (depths & plat::DDBD_16) {
        d.dwZBufferBitDepth = 16;
    } else if (depths & plat::DDBD_8) {
        d.dwZBufferBitDepth = 8;
    } else {
        if (cerr) *cerr << "Unsupported Z-buffer depth requested by device.\n";
        return 0;
    }
    plat::HRESULT r = m_directDraw->CreateSurface(&d, &m_zbuffer, nullptr);
    if (r != plat::DD_OK) {
        m_zbuffer = nullptr;
        Report("CreateSurface for Z-Buffer failed :", r);
        return 0;
    }
    r = m_backBuffer->AddAttachedSurface(m_zbuffer);
    if (r != plat::DD_OK) {
        Report("AddAttachedSurface for Z-Buffer failed :", r);
        return 0;
    }
    plat::DDSURFACEDESC placed = NewDescription();
    r = m_zbuffer->GetSurfaceDesc(&placed);
    if (r != plat::DD_OK) {
        Report("GetSurfaceDesc for Z-Buffer failed :", r);
        return 0;
    }
    zbufferInVideo = (placed.ddsCaps.dwCaps & plat::DDSCAPS_VIDEOMEMORY) ? 1 : 0;
    if (chosen.hardware && !zbufferInVideo) {
        if (cerr)
            *cerr << "Could not fit the Z-buffer in video memor4y for this hardware device.\n";
        return 0;
    }
    return 1;
}

std::int32_t CD3DDriver::CreateDevice() {
    const DriverRecord& chosen = m_records[m_chosen];
    // In this Direct3D version the device is an interface of the render surface, asked for by the
    // chosen driver's GUID.
    plat::HRESULT r =
        m_backBuffer->QueryInterface(chosen.guid, reinterpret_cast<void**>(&m_device));
    if (r != plat::DD_OK) {
        m_device = nullptr;
        Report("Create D3D device failed : ", r);
        return 0;
    }
    plat::D3DDEVICEDESC hardware = NewDeviceDescription();
    plat::D3DDEVICEDESC emulation = NewDeviceDescription();
    r = m_device->GetCaps(&hardware, &emulation);
    if (r != plat::DD_OK) {
        Report("Failed to get device caps ", r);
        return 0;
    }
    m_description = chosen.hardware ? hardware : emulation;
    return 1;
}

// Takes one 64 x 64 texture the whole way, from system memory through Load into video memory to a
// texture handle, so that a device that cannot do this is turned down during construction.
std::int32_t CD3DDriver::TestTextureLoad() {
    plat::IDirectDrawSurface* source = nullptr;
    plat::IDirectDrawSurface* dest = nullptr;
    plat::IDirect3DTexture* from = nullptr;
    plat::IDirect3DTexture* to = nullptr;
    // Whatever was made goes when the trial ends, whether it got through or not.
    struct Cleanup {
        // These are references, so the destructor sees the pointers as they stand on leaving,
        // including the null written after a failed creation.
        plat::IDirectDrawSurface*& source;
        plat::IDirectDrawSurface*& dest;
        plat::IDirect3DTexture*& from;
        plat::IDirect3DTexture*& to;
        ~Cleanup() {
            ReleaseOnce(from);
            ReleaseOnce(source);
            ReleaseOnce(to);
            ReleaseOnce(dest);
        }
    } cleanup{source, dest, from, to};
    plat::DDSURFACEDESC d = TextureDescription(64, 64, masks, false);
    plat::HRESULT r = m_directDraw->CreateSurface(&d, &source, nullptr);
    if (r != plat::DD_OK) {
        source = nullptr;
        Report("Failed on CreateSurface for texture test: ", r);
        return 0;
    }
    r = source->QueryInterface(plat::IID_IDirect3DTexture, reinterpret_cast<void**>(&from));
    if (r != plat::DD_OK) {
        from = nullptr;
        Report("failed to get D3D texture interface for texture test: ", r);
        return 0;
    }
    plat::DDSURFACEDESC described = NewDescription();
    r = source->GetSurfaceDesc(&described);
    if (r != plat::DD_OK) {
        Report("failed to get D3D texture surface description for texture test: ", r);
        return 0;
    }
    d = TextureDescription(64, 64, masks, true);
    r = m_directDraw->CreateSurface(&d, &dest, nullptr);
    if (r != plat::DD_OK) {
        dest = nullptr;
        Report("failed to get create destination texture surface  for texture test: ", r);
        return 0;
    }
    r = dest->QueryInterface(plat::IID_IDirect3DTexture, reinterpret_cast<void**>(&to));
    if (r != plat::DD_OK) {
        to = nullptr;
        Report("Failed to obtain D3D texture interface for destination texture  for texture "
               "test: ",
               r);
        return 0;
    }
    r = to->Load(from);
    if (r != plat::DD_OK) {
        Report("Could not load source texture into destination texture  for texture test: ", r);
        return 0;
    }
    // The source can go once Load has copied it; the handle is asked of the destination alone.
    ReleaseOnce(from);
    ReleaseOnce(source);
    plat::D3DTEXTUREHANDLE handle = 0;
    r = to->GetHandle(m_device, &handle);
    if (r != plat::DD_OK) {
        Report("Could not get handle to loaded texture  for texture test: ", r);
        return 0;
    }
    return 1;
}

std::int32_t CD3DDriver::CreateViewport() {
    plat::HRESULT r = m_d3d->CreateViewport(&m_viewport, nullptr);
    if (r != plat::DD_OK) {
        m_viewport = nullptr;
        Report("Create D3D viewport failed : ", r);
        return 0;
    }
    r = m_device->AddViewport(m_viewport);
    if (r != plat::DD_OK) {
        Report("Add D3D viewport failed : ", r);
        return 0;
    }
    // The game's 640 x 480 coordinates; the device cuts what falls off the render surface.
    plat::D3DVIEWPORT v;
    v.dwSize = plat::kViewportSize;
    v.dwWidth = 640;
    v.dwHeight = 480;
    v.dvScaleX = v.dvScaleY = 1.0f;
    v.dvMaxX = 640.0f;
    v.dvMaxY = 480.0f;
    v.dvMinZ = 0.0f;
    v.dvMaxZ = 1.0f;
    r = m_viewport->SetViewport(&v);
    if (r != plat::DD_OK) {
        Report("SetViewport failed : ", r);
        return 0;
    }
    r = m_d3d->CreateMaterial(&m_material, nullptr);
    if (r != plat::DD_OK) {
        m_material = nullptr;
        Report("Create Background Material : ", r);
        return 0;
    }
    plat::D3DMATERIAL black;
    black.dwSize = plat::kMaterialSize;
    black.dwRampSize = 1;
    // The black background is optional: if the material or its handle fails, the viewport is still
    // used.
    if (m_material->SetMaterial(&black) == plat::DD_OK &&
        m_material->GetHandle(m_device, &m_materialHandle) == plat::DD_OK) {
        m_viewport->SetBackground(m_materialHandle);
    }
    ClearZBuffer();
    return 1;
}

// Runs each buffer through one scene right after making it. The results of those scenes are not
// looked at, so they cannot fail the construction.
std::int32_t CD3DDriver::CreateExecuteBuffers() {
    m_opaque = new CD3DExecuteBuffer(1024, *this, m_device, 0, 0);
    ExecuteScene(m_opaque->Direct3DBuffer());
    m_transparent = new CD3DExecuteBuffer(1024, *this, m_device, 0, 1);
    ExecuteScene(m_transparent->Direct3DBuffer());
    return 1;
}

// ---- operations -----------------------------------------------------------------------------

void CD3DDriver::ClearZBuffer() {
    // Reset before the viewport test, so the flag falls back to 0 even when there is no viewport
    // to clear.
    D3DTargetCleared = 0;
    if (m_viewport == nullptr) return;
    const plat::D3DRECT all{0, 0, 640, 480};
    m_viewport->Clear(1, &all, plat::D3DCLEAR_ZBUFFER);
}

std::int32_t CD3DDriver::ExecuteScene(plat::IDirect3DExecuteBuffer* buffer) {
    // Having nothing to draw with counts as success. A pending restore stays pending through such
    // calls and is done by the first scene that gets past this test.
    if (m_2DMode || m_surfacesLost || m_device == nullptr || buffer == nullptr) return 1;
    CLockGuard guard(m_lock);
    if (m_restorePending) {
        // The set-up form's surfaces come back with the first scene after an activation.
        if (m_primary) m_primary->Restore();
        if (m_zbuffer) m_zbuffer->Restore();
        // Restored surfaces come back without their contents, so the Z-buffer is cleared before
        // anything is tested against it.
        m_restorePending = 0;
        ClearZBuffer();
    }
    ++g_ImageUseCounter;
    plat::HRESULT r = m_device->BeginScene();
    // A failed BeginScene or EndScene is only reported; the return value depends on Execute alone.
    // EndScene is called after a failed Execute as well, so the scene does not stay open.
    if (r != plat::DD_OK) Report("Failed on Begin scene : ", r);
    std::int32_t result = 1;
    r = m_device->Execute(buffer, m_viewport, plat::D3DEXECUTE_UNCLIPPED);
    if (r != plat::DD_OK) {
        Report("Failed on Execute : ", r);
        result = 0;
    }
    r = m_device->EndScene();
    if (r != plat::DD_OK) Report("Failed on EndScene : ", r);
    ++g_DrawCounter;
    return result;
}

// Returns 0, meaning converted images can be kept, only when the pixel mode is equal and the other
// driver's type lies between kDirect3DFull640 and 11, both included.
std::int32_t CD3DDriver::NeedsReconversion(const CGraphicsDriver& driver, std::int32_t mode) {
    if (mode != driver.GetPixelMode()) return 1;
    const std::int32_t type = driver.Type();
    return type >= DriverType::kDirect3DFull640 && type <= 11 ? 0 : 1;
}

std::int32_t CD3DDriver::HasPalette() {
    // Returns the flag as it was and then sets it, so a second call in a row returns 1 whatever
    // the first one gave.
    const std::int32_t set = m_paletteSet;
    m_paletteSet = 1;
    return set;
}

std::int32_t CD3DDriver::SetPixelMode(std::int32_t mode) {
    // The mode is not changed here; the answer only tells whether the one asked for is already in
    // use.
    return mode == m_pixelMode ? 1 : 0;
}

std::int32_t CD3DDriver::SetPalette(const PaletteEntry* entries) {
    if (m_palette == nullptr) return CDDrawDriver::SetPalette(entries);
    plat::PALETTEENTRY colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {entries[i].red, entries[i].green, entries[i].blue, 0x40};
    plat::IDirectDrawPalette* made = nullptr;
    plat::HRESULT r = m_directDraw->CreatePalette(plat::DDPCAPS_8BIT | plat::DDPCAPS_INITIALIZE |
                                                      plat::DDPCAPS_ALLOW256,
                                                  colours, &made, nullptr);
    if (r != plat::DD_OK) {
        Report("CreatePalette failed :", r);
        return 0;
    }
    // The old palette goes only after the new one exists, so a failed creation leaves the current
    // palette in place.
    ReleasePalette();
    m_palette = made;
    // Only 8-bit surfaces look their colours up in a palette, so in other modes it is kept without
    // being attached.
    if (!eightBit) return 1;
    r = m_backBuffer->SetPalette(m_palette);
    if (r != plat::DD_OK) {
        Report("SetPalette failed on Back buffer:", r);
        return 0;
    }
    r = m_primary->SetPalette(m_palette);
    if (r != plat::DD_OK) {
        Report("SetPalette failed on Primary Surface:", r);
        return 0;
    }
    return 1;
}

// ---- destruction ----------------------------------------------------------------------------

void CD3DDriver::ReleaseDirect3D() {
    // Objects go before what they were built on: material and viewport before the device, and the
    // device before the Z-buffer and the render surface it was obtained from.
    ReleaseOnce(m_material);
    ReleaseOnce(m_viewport);
    ReleaseOnce(m_device);
    ReleaseOnce(m_zbuffer);
    for (auto*& s : m_extraSurfaces)
        ReleaseOnce(s);
    m_extraSurfaces.clear();
    // A separate render surface is the driver's own; a flipping primary's back buffer goes
    // with the primary.
    if (stretch) ReleaseOnce(m_backBuffer);
    ReleaseOnce(m_d3d);
}

CD3DDriver::~CD3DDriver() {
    // The shared pointers are cleared only while they still name this driver's buffers, so those
    // another driver has put there stay. This comes before the deletes, so that neither is left
    // pointing at a freed buffer.
    if (D3DOpaqueBuffer == m_opaque) D3DOpaqueBuffer = nullptr;
    if (D3DTransparentBuffer == m_transparent) D3DTransparentBuffer = nullptr;
    delete m_opaque;
    delete m_transparent;
    // Whatever textures the slots still hold are this driver's own: one taking over from it
    // took those it copied.
    for (std::uint32_t i = 0; i < PageCount(); ++i) {
        // Textures are released while the device still exists, since ReleaseDirect3D below lets it
        // go; empty page slots are passed over.
        if (auto* page = static_cast<CD3DTexturePage*>(Page(i))) page->ReleaseTextures();
    }
    ReleaseListImageTextures();
    ReleaseDirect3D();
}
