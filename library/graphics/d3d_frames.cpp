// The Direct3D driver's frames: the clear at a frame's start, the submission of the execute
// buffers and the copy to the display; the 2D mode; the loss and restoration of the surfaces;
// and the bitmaps, among them the bitmap with a device of its own that the off-screen page
// is drawn into.
#include <cstdlib>
#include <utility>

#include "core/output_stream.h"
#include "core/poll_wait.h"
#include "core/resource_manager.h"
#include "core/subsystem.h"
#include "graphics/d3d_driver.h"
#include "graphics/d3d_execute_buffer.h"
#include "graphics/graphics_device.h"
#include "graphics/primitives.h"

// ---- the Direct3D bitmap --------------------------------------------------------------------

CD3DBitmap::~CD3DBitmap() {
    delete buffer;
    ReleaseOnce(viewport);
    ReleaseOnce(device);
}

void CD3DBitmap::SetInterfaces(plat::IDirectDrawSurface* made, plat::IDirect3DDevice* madeDevice,
                               plat::IDirect3DViewport* madeViewport,
                               CD3DExecuteBuffer* madeBuffer) {
    surface = made;
    device = madeDevice;
    viewport = madeViewport;
    buffer = madeBuffer;
}

// ---- frames ---------------------------------------------------------------------------------

void CD3DDriver::BeginFrame() {
    if (D3DTargetCleared) return;
    D3DTargetCleared = 1;
    if (!D3DClearTarget || m_viewport == nullptr) return;
    const plat::D3DRECT all{0, 0, 640, 480};
    m_viewport->Clear(1, &all, plat::D3DCLEAR_TARGET);
}

void CD3DDriver::EndFrame() {
    if (m_surfacesLost) return;
    // In bitmap mode both published buffers are the bitmap's one buffer: it is taken once.
    CD3DExecuteBuffer* opaque = m_bitmapMode ? D3DOpaqueBuffer : m_opaque;
    CD3DExecuteBuffer* transparent = m_bitmapMode ? nullptr : m_transparent;
    if (m_2DMode) {
        if (opaque) opaque->Submit(0);
        if (transparent) transparent->Submit(0);
        return;
    }
    CD3DExecuteBuffer* first = D3DSubmitOrder ? opaque : transparent;
    CD3DExecuteBuffer* second = D3DSubmitOrder ? transparent : opaque;
    if (first) first->Submit(1);
    if (second) second->Submit(1);
}

void CD3DDriver::FlushFrame() {
    if (m_surfacesLost) return;
    if (m_2DMode) {
        if (m_opaque) m_opaque->Submit(0);
        if (m_transparent) m_transparent->Submit(0);
    } else {
        CD3DExecuteBuffer* first = D3DSubmitOrder ? m_opaque : m_transparent;
        CD3DExecuteBuffer* second = D3DSubmitOrder ? m_transparent : m_opaque;
        if (first) first->Submit(1);
        if (second) second->Submit(1);
        CopyToDisplay();
    }
    D3DDepthCounter = 257;
}

void CD3DDriver::CopyToDisplay() {
    if (m_primary && m_backBuffer) {
        const plat::RECT image{0, 0, 320, 240};
        // The results are not looked at: a frame that could not be shown is simply not seen.
        if (stretch) {
            const plat::RECT screen{0, 0, 640, 480};
            m_primary->Blt(&screen, m_backBuffer, &image, plat::DDBLT_WAIT, nullptr);
        } else {
            m_primary->BltFast(160, 120, m_backBuffer, &image, plat::DDBLTFAST_WAIT);
        }
    }
    ClearZBuffer();
}

void CD3DDriver::BeginPrimitives() {
    // Surfaces lock within one another: the buffers stay published until the outermost
    // lock ends.
    if (m_primitiveLocks++ > 0 || m_bitmapMode) return;
    D3DOpaqueBuffer = m_opaque;
    D3DTransparentBuffer = m_transparent;
}

void CD3DDriver::EndPrimitives() {
    if (m_primitiveLocks == 0 || --m_primitiveLocks > 0 || m_bitmapMode) return;
    // Outside a surface's lock no renderer takes primitives.
    D3DOpaqueBuffer = nullptr;
    D3DTransparentBuffer = nullptr;
}

// ---- 2D mode and binding --------------------------------------------------------------------

void CD3DDriver::Set2DMode(std::int32_t flag) {
    if (flag == m_2DMode) return;
    m_2DMode = flag;
    if (flag) {
        CDDrawDriver::BindPrimitives();
    } else {
        BindPrimitives();
    }
}

void CD3DDriver::BindPrimitives() {
    CDDrawDriver::BindPrimitives();
    if (!m_2DMode) BindDirect3DPrimitives();
}

// ---- surface loss ---------------------------------------------------------------------------

namespace {

template <typename F> void ForEachTexturePage(CD3DDriver& driver, F&& function) {
    for (std::uint32_t i = 0; i < driver.PageCount(); ++i)
        if (auto* page = static_cast<CD3DTexturePage*>(driver.Page(i))) function(*page);
}

} // namespace

void CD3DDriver::LoseSurfaces() {
    if (m_surfacesLost) return;
    if (LibSetupForm()) {
        LoseSetUpSurfaces();
        return;
    }
    m_surfacesLost = 1;
    D3DAppendsSuspended = 1;
    ForEachTexturePage(*this, [](CD3DTexturePage& page) { page.LoseTextures(); });
    // List images are uploaded again when next drawn.
    ReleaseListImageTextures();
}

void CD3DDriver::RestoreSurfaces() {
    if (!m_surfacesLost) return;
    if (LibSetupForm()) {
        RestoreSetUpSurfaces();
        return;
    }
    // Whatever cannot be restored shows at the next loss or draw; the results are not kept.
    if (m_primary) m_primary->Restore();
    if (m_backBuffer) m_backBuffer->Restore();
    if (m_zbuffer) m_zbuffer->Restore();
    if (g_pGraphicsDevice) g_pGraphicsDevice->RefreshSurfaces();
    ClearZBuffer();
    ForEachTexturePage(*this, [](CD3DTexturePage& page) { page.RestoreTextures(); });
    // The textures asked for again must be in place before drawing resumes.
    while (g_pVezRes && g_pVezRes->AnyFileBusy()) {
        POLL();
        WaitForPollWork(kPollWaitLookAgainMs);
    }
    D3DAppendsSuspended = 0;
    m_surfacesLost = 0;
}

// ---- bitmaps --------------------------------------------------------------------------------

void CD3DDriver::SelectBitmapDevice(CD3DBitmap& bitmap) {
    m_savedDevice = m_device;
    m_savedViewport = m_viewport;
    m_savedOpaque = D3DOpaqueBuffer;
    m_savedTransparent = D3DTransparentBuffer;
    m_device = bitmap.device;
    m_viewport = bitmap.viewport;
    D3DOpaqueBuffer = bitmap.buffer;
    D3DTransparentBuffer = bitmap.buffer;
    m_bitmapMode = 1;
}

void CD3DDriver::RestoreDevice(CD3DBitmap&) {
    m_device = m_savedDevice;
    m_viewport = m_savedViewport;
    D3DOpaqueBuffer = m_savedOpaque;
    D3DTransparentBuffer = m_savedTransparent;
    m_bitmapMode = 0;
}

plat::D3DTEXTUREHANDLE CD3DDriver::GetOffscreenTextureHandle(plat::IDirectDrawSurface* surface) {
    if (surface == nullptr) return 0;
    plat::IDirect3DTexture* texture = nullptr;
    plat::HRESULT r =
        surface->QueryInterface(plat::IID_IDirect3DTexture, reinterpret_cast<void**>(&texture));
    if (r != plat::DD_OK) {
        Report("Failed to obtain D3D texture interface for Offscreen texture : ", r);
        return 0;
    }
    plat::D3DTEXTUREHANDLE handle = 0;
    r = texture->GetHandle(m_device, &handle);
    // Only the handle is wanted: the interface goes back at once, or every page drawn would
    // keep one more reference on the surface.
    ReleaseOnce(texture);
    if (r != plat::DD_OK) {
        Report("Could not get handle to Offscreen texture : ", r);
        return 0;
    }
    m_lastOffscreenHandle = handle;
    return handle;
}

CDeviceBitmap* CD3DDriver::CreateBitmap(CDriverContext*, BitmapFormat& format,
                                        std::int32_t topLevel) {
    if (cerr) *cerr << "Create Bitmap\n";
    if (m_directDraw == nullptr || m_backBuffer == nullptr) return nullptr;
    if (!topLevel) {
        if (cerr) *cerr << "D3D :: Create Bitmap\n";
        // Every such bitmap shares the render surface and holds a reference on it.
        m_backBuffer->AddRef();
        auto* shared = new CDDBitmap(m_backBuffer);
        const plat::HRESULT r = m_backBuffer->GetSurfaceDesc(&shared->description);
        if (r != plat::DD_OK) Report("Direct Draw Surface Get Description failed: ", r);
        return shared;
    }
    const plat::LONG height = format.header.biHeight;
    const auto width = static_cast<plat::DWORD>(format.header.biWidth);
    const auto rows = static_cast<plat::DWORD>(std::labs(height));

    // What is made is given back when a later step fails.
    struct Made {
        plat::IDirectDrawSurface* surface = nullptr;
        plat::IDirect3DDevice* device = nullptr;
        plat::IDirect3DViewport* viewport = nullptr;
        CD3DExecuteBuffer* buffer = nullptr;
        ~Made() {
            delete buffer;
            ReleaseOnce(viewport);
            ReleaseOnce(device);
            ReleaseOnce(surface);
        }
    } made;

    plat::DDSURFACEDESC d;
    d.dwSize = plat::kSurfaceDescSize;
    d.dwFlags = plat::DDSD_CAPS | plat::DDSD_HEIGHT | plat::DDSD_WIDTH;
    d.ddsCaps.dwCaps = plat::DDSCAPS_TEXTURE | plat::DDSCAPS_3DDEVICE | plat::DDSCAPS_VIDEOMEMORY;
    d.dwWidth = width;
    d.dwHeight = rows;
    plat::HRESULT r = m_directDraw->CreateSurface(&d, &made.surface, nullptr);
    if (r != plat::DD_OK) {
        made.surface = nullptr;
        Report("Direct Draw Surface create in CD3DBitmap failed: ", r);
        return nullptr;
    }
    const DriverRecord* chosen = Chosen();
    r = chosen ? made.surface->QueryInterface(chosen->guid, reinterpret_cast<void**>(&made.device))
               : plat::DDERR_GENERIC;
    if (r != plat::DD_OK) {
        made.device = nullptr;
        Report("Create D3D device in CD3DBitmap failed : ", r);
        return nullptr;
    }
    r = m_d3d->CreateViewport(&made.viewport, nullptr);
    if (r != plat::DD_OK) {
        made.viewport = nullptr;
        Report("Create D3D viewport in CD3DBitmap failed : ", r);
        return nullptr;
    }
    r = made.device->AddViewport(made.viewport);
    if (r != plat::DD_OK) {
        Report("Add D3D viewport in CD3DBitmap failed : ", r);
        return nullptr;
    }
    plat::D3DVIEWPORT v;
    v.dwSize = plat::kViewportSize;
    v.dwWidth = width;
    v.dwHeight = rows;
    v.dvScaleX = v.dvScaleY = 1.0f;
    v.dvMaxX = static_cast<float>(width);
    v.dvMaxY = static_cast<float>(rows);
    v.dvMinZ = v.dvMaxZ = 0.0f;
    r = made.viewport->SetViewport(&v);
    if (r != plat::DD_OK) {
        Report("SetViewport in CD3DBitmapfailed : ", r);
        return nullptr;
    }
    if (m_materialHandle) made.viewport->SetBackground(m_materialHandle);
    made.buffer = new CD3DExecuteBuffer(1024, *this, made.device, 1, 0);
    // A buffer without its Direct3D buffer would take nothing: the page could never draw.
    if (!made.buffer->Usable()) return nullptr;

    auto* bitmap = new CD3DBitmap;
    bitmap->SetInterfaces(std::exchange(made.surface, nullptr), std::exchange(made.device, nullptr),
                          std::exchange(made.viewport, nullptr),
                          std::exchange(made.buffer, nullptr));
    r = bitmap->surface->GetSurfaceDesc(&bitmap->description);
    if (r != plat::DD_OK) Report("Direct Draw Surface Get Description failed: ", r);
    // The bitmap's device takes the buffer's initial states.
    SelectBitmapDevice(*bitmap);
    ExecuteScene(bitmap->buffer->Direct3DBuffer());
    RestoreDevice(*bitmap);
    return bitmap;
}
