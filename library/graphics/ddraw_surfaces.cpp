// The DirectDraw driver's contexts and bitmaps (off-screen system-memory surfaces) and its
// copies onto the primary surface.
#include "core/memory_broker.h"
#include "core/output_stream.h"
#include "graphics/ddraw_driver.h"

namespace {

plat::RECT RectOf(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    // A RECT holds edges, not sizes, and its right and bottom edges lie just outside the area: x
    // 10 with width 20 gives left 10 and right 30.
    return {x, y, x + w, y + h};
}

// A blit may keep this much waiting before the surface can be locked or unlocked; any other
// failure will not pass by trying again.
bool WorthTryingAgain(plat::HRESULT code) {
    return code == plat::DDERR_WASSTILLDRAWING;
}

} // namespace

// ---- bitmaps --------------------------------------------------------------------------------

CDDBitmap::CDDBitmap(plat::IDirectDrawSurface* made) : surface(made) {
    // The size must be in place before the first Lock or GetSurfaceDesc, which refuse a
    // description without it.
    description.dwSize = plat::kSurfaceDescSize;
}

CDDBitmap::~CDDBitmap() {
    if (surface) surface->Release();
}

std::int32_t CDDBitmap::Lock(std::uint32_t flag) {
    // Only the first lock reaches the surface; nested ones just raise the count. Without the flag
    // the surface is not touched at all, and the call only counts.
    if (flag && lockCount == 0) {
        for (;;) {
            // No wait flag is passed, so a busy surface answers at once and the loop asks again.
            // Any other failure returns 0 with the count unchanged, and the caller must not
            // unlock.
            const plat::HRESULT r = surface->Lock(nullptr, &description, 0, nullptr);
            if (r == plat::DD_OK) break;
            if (cerr) *cerr << "Lock code: (" << r << ") " << DirectDrawErrorText(r) << "\n";
            if (!WorthTryingAgain(r)) return 0;
        }
        bits = description.lpSurface;
    }
    // Also taken when the surface was not locked: CreateBitmap has already filled the description,
    // so the pitch is normally known by then.
    pitch = description.lPitch;
    ++lockCount;
    return 1;
}

std::int32_t CDDBitmap::Unlock(std::uint32_t flag) {
    // An unlock without a lock counts as success and must not take the count below 0.
    if (lockCount == 0) return 1;
    --lockCount;
    // The surface is unlocked when the last lock goes. The flag must match the one given to Lock,
    // as a lock made without it has nothing to unlock.
    if (flag && lockCount == 0) {
        for (;;) {
            const plat::HRESULT r = surface->Unlock(bits);
            if (r == plat::DD_OK) break;
            if (cerr) *cerr << "UnLock code: (" << r << ") " << DirectDrawErrorText(r) << "\n";
            if (!WorthTryingAgain(r)) return 0;
        }
    }
    return 1;
}

void* CDDBitmap::GetBits() {
    // The address stays in bits after the unlock, so later calls answer without locking. If the
    // lock fails, the answer is null.
    if (bits == nullptr && Lock(1)) Unlock(1);
    return bits;
}

std::int32_t CDDBitmap::GetPitch() {
    if (pitch == 0 && Lock(1)) Unlock(1);
    return pitch;
}

std::int32_t CDDBitmap::Restore() {
    return surface && surface->Restore() == plat::DD_OK ? 1 : 0;
}

// ---- contexts -------------------------------------------------------------------------------

CDriverContext* CDDrawDriver::CreateContext() {
    std::int32_t number = 0;
    // Numbers are handed out in order until all 256 have been used; after that the lowest free one
    // is taken. With 3 and 7 deleted, the next context gets 3. When all are alive, the answer is
    // null.
    if (m_nextContext <= kContexts) {
        number = m_nextContext++;
    } else {
        // Every number was given out: one of a deleted context serves again.
        for (std::int32_t n = 1; n <= kContexts && number == 0; ++n)
            if (!m_contextInUse[n - 1]) number = n;
        if (number == 0) return nullptr;
    }
    // DeleteContext leaves the entry as it was, so it is emptied here, or a reused number would
    // start with the bitmap of the old context.
    m_contexts[number - 1] = nullptr;
    m_contextInUse[number - 1] = true;
    auto* context = new CDDContext;
    context->number = number;
    return context;
}

std::int32_t CDDrawDriver::DeleteContext(CDriverContext* context) {
    if (context == nullptr) return 1;
    const std::int32_t number = static_cast<CDDContext*>(context)->number;
    if (number >= 1 && number <= kContexts) m_contextInUse[number - 1] = false;
    delete context;
    return 1;
}

CDeviceBitmap* CDDrawDriver::SelectBitmap(CDriverContext* context, CDeviceBitmap* bitmap) {
    if (context == nullptr) return nullptr;
    const std::int32_t number = static_cast<CDDContext*>(context)->number;
    if (number >= 1 && number <= kContexts)
        m_contexts[number - 1] = bitmap ? CMemBroker::HandleOf(bitmap) : nullptr;
    return bitmap;
}

CDDBitmap* CDDrawDriver::SelectedBitmap(CDriverContext* context) const {
    if (context == nullptr) return nullptr;
    const std::int32_t number = static_cast<const CDDContext*>(context)->number;
    if (number < 1 || number > kContexts || m_contexts[number - 1] == nullptr) return nullptr;
    // The handle was taken from a CDeviceBitmap pointer, so the untyped address is first turned
    // back into that type and only then into the derived one.
    return static_cast<CDDBitmap*>(static_cast<CDeviceBitmap*>(m_contexts[number - 1]->Address()));
}

// ---- bitmaps of the driver ------------------------------------------------------------------

std::int32_t CDDrawDriver::GetBitmapFormat(BitmapFormat& format) {
    plat::BITMAPINFOHEADER& h = format.header;
    h.biSize = sizeof(plat::BITMAPINFOHEADER);
    // A negative height means that rows run from the top down. The 1 is only a placeholder for the
    // size, and CreateBitmap drops the sign when it reads the height.
    h.biHeight = -1;
    h.biPlanes = 1;
    switch (m_pixelMode) {
    case PixelMode::k8Bit:
    case PixelMode::k4BitDesktop:
        h.biBitCount = 8;
        break;
    case PixelMode::k32Bit:
    case PixelMode::k24Bit:
    case PixelMode::k16Bit:
        h.biBitCount = 16;
        break;
    default:
        if (cerr) *cerr << "Unsupported bit depth\n";
        break;
    }
    h.biCompression = 0;
    h.biSizeImage = 0;
    h.biXPelsPerMeter = 0;
    h.biYPelsPerMeter = 0;
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    return 1;
}

CDeviceBitmap* CDDrawDriver::CreateBitmap(CDriverContext*, BitmapFormat& format, std::int32_t) {
    if (cerr) *cerr << "DD :: Create Bitmap\n";
    if (m_directDraw == nullptr) return nullptr;
    plat::DDSURFACEDESC d;
    d.dwSize = plat::kSurfaceDescSize;
    d.dwFlags = plat::DDSD_CAPS | plat::DDSD_HEIGHT | plat::DDSD_WIDTH | plat::DDSD_PIXELFORMAT;
    d.ddsCaps.dwCaps = plat::DDSCAPS_OFFSCREENPLAIN | plat::DDSCAPS_SYSTEMMEMORY;
    const plat::LONG height = format.header.biHeight;
    // A top-down bitmap carries a negative height, while a surface wants a plain count of rows:
    // -480 becomes 480.
    d.dwHeight = static_cast<plat::DWORD>(height < 0 ? -height : height);
    d.dwWidth = static_cast<plat::DWORD>(format.header.biWidth);
    d.ddpfPixelFormat.dwSize = plat::kPixelFormatSize;
    if (m_pixelMode >= PixelMode::k32Bit && m_pixelMode <= PixelMode::k16Bit) {
        d.ddpfPixelFormat.dwFlags = plat::DDPF_RGB;
        d.ddpfPixelFormat.dwRGBBitCount = 16;
        // The masks come from the primary's format as ReadPixelFormat found it. The copy to the
        // screen does not convert pixels, so both sides must have the same layout.
        d.ddpfPixelFormat.dwRBitMask = m_format.RedMask();
        d.ddpfPixelFormat.dwGBitMask = m_format.GreenMask();
        d.ddpfPixelFormat.dwBBitMask = m_format.BlueMask();
    } else {
        d.ddpfPixelFormat.dwFlags = plat::DDPF_PALETTEINDEXED8;
        d.ddpfPixelFormat.dwRGBBitCount = 8;
    }
    plat::IDirectDrawSurface* surface = nullptr;
    plat::HRESULT r = m_directDraw->CreateSurface(&d, &surface, nullptr);
    if (r != plat::DD_OK) {
        Report("Direct Draw Surface create failed: ", r);
        return nullptr;
    }
    auto* bitmap = new CDDBitmap(surface);
    // This fills in the pitch among other things, so that it is known before the first lock. A
    // failure is only reported, and the bitmap is still returned.
    r = surface->GetSurfaceDesc(&bitmap->description);
    if (r != plat::DD_OK) Report("Direct Draw Surface Get Description failed: ", r);
    return bitmap;
}

std::int32_t CDDrawDriver::DeleteBitmap(CDeviceBitmap* bitmap) {
    if (bitmap == nullptr) return 1;
    // No context keeps the handle of a bitmap that is gone.
    CMEM* handle = CMemBroker::HandleOf(bitmap);
    for (CMEM*& entry : m_contexts)
        if (entry == handle) entry = nullptr;
    delete bitmap;
    return 1;
}

// ---- copies ---------------------------------------------------------------------------------

std::int32_t CDDrawDriver::Blit(CDriverContext*, const CRect& targetRect, CDriverContext* source,
                                CPoint from) {
    if (m_surfacesLost || m_primary == nullptr) return 0;
    CRect clipped = targetRect;
    // A target wholly off the screen is no failure: there is nothing to draw, and the answer is 1.
    // An answer of 0 means that there was no usable surface or no selected bitmap.
    if (!ClipToScreen(clipped)) return 1;
    const std::int32_t x = clipped.x, y = clipped.y, w = clipped.width, h = clipped.height;
    CDDBitmap* bitmap = SelectedBitmap(source);
    if (bitmap == nullptr) return 0;
    // BltFast copies pixel for pixel, so the source rectangle takes its size from the clipped
    // target.
    const plat::RECT s = RectOf(from.x, from.y, w, h);
    const plat::HRESULT r =
        m_primary->BltFast(static_cast<plat::DWORD>(x), static_cast<plat::DWORD>(y),
                           bitmap->surface, &s, plat::DDBLTFAST_NOCOLORKEY);
    if (r != plat::DD_OK && cerr) {
        *cerr << "Blit failed: " << s.left << ", " << s.top << ", " << s.right << ", " << s.bottom
              << " - " << DirectDrawErrorText(r) << "\n";
    }
    return 1;
}

std::int32_t CDDrawDriver::StretchBlit(CDriverContext*, const CRect& targetRect,
                                       CDriverContext* source, const CRect& sourceRect) {
    if (m_surfacesLost || m_primary == nullptr) return 0;
    CRect clipped = targetRect;
    // An empty source rectangle is treated like a target off the screen, as DirectDraw would
    // refuse it.
    if (!ClipToScreen(clipped) || sourceRect.width <= 0 || sourceRect.height <= 0) return 1;
    const std::int32_t x = clipped.x, y = clipped.y, w = clipped.width, h = clipped.height;
    CDDBitmap* bitmap = SelectedBitmap(source);
    if (bitmap == nullptr) return 0;
    const plat::RECT s = RectOf(sourceRect.x, sourceRect.y, sourceRect.width, sourceRect.height);
    const plat::RECT t = RectOf(x, y, w, h);
    plat::HRESULT r;
    // With stretch set, as LoadDirectDraw leaves it, Blt scales the source to the target
    // rectangle. Otherwise the source is copied at its own size, and its corner is found by
    // centring the target's size on the screen: 320 x 240 on 640 x 480 starts at 160, 120.
    if (stretch) {
        r = m_primary->Blt(&t, bitmap->surface, &s, plat::DDBLT_WAIT, nullptr);
    } else {
        r = m_primary->BltFast(static_cast<plat::DWORD>((m_screen.width - w) / 2),
                               static_cast<plat::DWORD>((m_screen.height - h) / 2), bitmap->surface,
                               &s, plat::DDBLTFAST_WAIT);
    }
    if (r != plat::DD_OK && cerr) {
        *cerr << "Blit failed (R): " << t.left << ", " << t.top << ", " << t.right << ", "
              << t.bottom << " - " << DirectDrawErrorText(r) << "\n";
    }
    return 1;
}
