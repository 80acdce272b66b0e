// The fake DirectDraw's surfaces and palettes: locks, copies and fills kept to their
// rectangles and formats, flips, palettes, loss and restoration.
#include <algorithm>
#include <cstring>

#include "fake_ddraw_objects.h"

namespace plat::detail::fakedd {

// Carries out the work of surfaces that keep their pixels in ordinary memory. The methods share
// one World, reached through State(), and hold its mutex while they work. Most then ask Failing
// whether this call must report an error, so an injected failure leaves the surface as it was.
// Argument, loss and lock checks follow, and only then are pixels or links touched. Blt and
// BltFast both end in CopyScaled. Palettes and Z-buffers are released with the lock still held, so
// the mutex must let one thread take it again.
ULONG FakePalette::Release() {
    auto& w = State();
    Guard lock(w.mutex);
    const ULONG left = --refs;
    if (left == 0) Destroy(w, this);
    return left;
}

FakeSurface* SurfaceOf(IDirectDrawSurface* s) {
    return static_cast<FakeSurface*>(s);
}

namespace {

RECT Whole(const FakeSurface& s) {
    return {0, 0, s.width, s.height};
}

// Right and bottom are exclusive, so on a 640 x 480 surface {0, 0, 640, 480} passes and {0, 0,
// 641, 480} does not. Empty rectangles pass too; copies and fills then do nothing with them.
bool Inside(const RECT& r, const FakeSurface& s) {
    return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom &&
           r.right <= s.width && r.bottom <= s.height;
}

} // namespace

// Cuts the links in both directions before an object goes, so that no surviving surface points at
// a destroyed one. The back buffer goes even if its own count is above zero.
void DestroySurface(World& w, FakeSurface* s) {
    if (w.primary == s) w.primary = nullptr;
    // A flipping primary's back buffer goes with it.
    if (FakeSurface* back = s->backBuffer) {
        back->front = nullptr;
        Destroy(w, back);
    }
    if (FakeSurface* front = s->front) front->backBuffer = nullptr;
    Destroy(w, s);
}

ULONG FakeSurface::Release() {
    auto& w = State();
    Guard lock(w.mutex);
    // A back buffer can live on with a count of 0, so a further Release must stay at 0 instead of
    // counting below it.
    const ULONG left = refs > 0 ? --refs : 0;
    // A back buffer stays with its primary whatever its own count says.
    if (left == 0 && front == nullptr) DestroySurface(w, this);
    return left;
}

// Fills everything except dwSize, which the callers have already checked, and lpSurface, which
// they set themselves: Lock to an address, GetSurfaceDesc to null.
void FakeSurface::Describe(DDSURFACEDESC& d) const {
    d.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
    d.dwWidth = static_cast<DWORD>(width);
    d.dwHeight = static_cast<DWORD>(height);
    d.lPitch = pitch;
    d.dwBackBufferCount = backBuffer ? 1 : 0;
    if (backBuffer) d.dwFlags |= DDSD_BACKBUFFERCOUNT;
    DescribeFormat(format, d.ddpfPixelFormat);
    d.ddsCaps.dwCaps = caps;
    d.dwZBufferBitDepth = 0;
    // A Z-buffer announces its depth in dwZBufferBitDepth, so the flag for the pixel format is
    // taken out and the depth flag put in its place.
    if (caps & DDSCAPS_ZBUFFER) {
        d.dwFlags = (d.dwFlags & ~DDSD_PIXELFORMAT) | DDSD_ZBUFFERBITDEPTH;
        d.dwZBufferBitDepth = static_cast<DWORD>(format.bits);
    }
}

void DescribeFormat(const Format& format, DDPIXELFORMAT& p) {
    // Clearing first leaves the three colour masks at zero for 8-bit surfaces, whose pixels are
    // palette indexes.
    p = {};
    p.dwSize = kPixelFormatSize;
    p.dwRGBBitCount = static_cast<DWORD>(format.bits);
    if (format.bits == 8) {
        p.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    } else {
        p.dwFlags = DDPF_RGB;
        p.dwRBitMask = format.red;
        p.dwGBitMask = format.green;
        p.dwBBitMask = format.blue;
    }
}

FakeSurface::~FakeSurface() {
    auto& w = State();
    // Taking the smaller of the two keeps the total from wrapping below zero if it is already less
    // than this surface was charged.
    w.videoUsed -= std::min(w.videoUsed, charged);
    ForgetHandles(w, this);
    // The surface holds one reference to its palette and one to its Z-buffer, taken in SetPalette
    // and AddAttachedSurface; they are given back here.
    if (palette) palette->Release();
    if (zbuffer) zbuffer->Release();
}

HRESULT FakeSurface::AddAttachedSurface(IDirectDrawSurface* attached) {
    Guard lock(State().mutex);
    HRESULT code;
    if (Failing("AddAttachedSurface", code)) return code;
    FakeSurface* z = SurfaceOf(attached);
    if (z == nullptr || z == this || !(z->caps & DDSCAPS_ZBUFFER) || !(caps & DDSCAPS_3DDEVICE))
        return DDERR_INVALIDPARAMS;
    if (Gone() || z->Gone()) return DDERR_SURFACELOST;
    // The Z-buffer must cover the surface it serves.
    if (z->width < width || z->height < height) return DDERR_INVALIDPARAMS;
    // The new reference is taken before the old one is dropped. Attaching the same Z-buffer again
    // with a count of 1 goes 1, 2, 1; the other order would reach 0 and destroy it.
    ++z->refs;
    if (zbuffer) zbuffer->Release();
    zbuffer = z;
    return DD_OK;
}

HRESULT FakeSurface::QueryInterface(const GUID& id, void** object) {
    auto& w = State();
    Guard lock(w.mutex);
    HRESULT code;
    if (Failing("QueryInterface", code)) return code;
    if (object == nullptr) return DDERR_INVALIDPARAMS;
    *object = nullptr;
    if (id == IID_IDirect3DTexture) {
        if (!(caps & DDSCAPS_TEXTURE)) return DDERR_NOINTERFACE;
        // The texture interface is this same object, so it shares the surface's count and must be
        // released like any other reference.
        ++refs;
        *object = static_cast<IDirect3DTexture*>(this);
        return DD_OK;
    }
    // Any id but the texture's is tried as a device; when none is made, the caller gets the code
    // that MakeDevice had by reference.
    IDirect3DDevice* device = MakeDevice(w, this, id, code);
    if (device == nullptr) return code;
    *object = device;
    return DD_OK;
}

HRESULT FakeSurface::SetColorKey(DWORD flags, const DDCOLORKEY* given) {
    Guard lock(State().mutex);
    HRESULT code;
    if (Failing("SetColorKey", code)) return code;
    if (!(flags & DDCKEY_SRCBLT)) return DDERR_UNSUPPORTED;
    if (Gone()) return DDERR_SURFACELOST;
    // A null key switches keying off; the old value stays in key but no longer counts.
    keyed = given != nullptr;
    if (given) key = *given;
    return DD_OK;
}

HRESULT FakeSurface::Load(IDirect3DTexture* given) {
    auto& w = State();
    Guard lock(w.mutex);
    HRESULT code;
    if (Failing("Load", code)) return code;
    auto* source = static_cast<FakeSurface*>(given);
    // Load copies the pixel store as a whole, so both surfaces must be textures of equal size and
    // identical format; nothing is scaled or converted.
    if (source == nullptr || source == this || !(caps & DDSCAPS_TEXTURE) ||
        !(source->caps & DDSCAPS_TEXTURE) || source->width != width || source->height != height ||
        !(source->format == format)) {
        return DDERR_INVALIDPARAMS;
    }
    if (Gone() || source->Gone()) return DDERR_SURFACELOST;
    if (locked || source->locked) return DDERR_SURFACEBUSY;
    // Such a texture is charged for video memory at its first load. A charge that is not zero
    // shows this was done, so later loads do not pay twice. Charging comes before the copy, so
    // running out leaves the old pixels in place.
    if ((caps & DDSCAPS_ALLOCONLOAD) && InVideoMemory() && charged == 0) {
        if (!ChargeVideoMemory(w, Bytes())) return DDERR_OUTOFVIDEOMEMORY;
        charged = Bytes();
    }
    pixels = source->pixels; // same size and format: same pitch
    keyed = source->keyed;
    key = source->key;
    return DD_OK;
}

HRESULT FakeSurface::GetHandle(IDirect3DDevice* device, D3DTEXTUREHANDLE* handle) {
    auto& w = State();
    Guard lock(w.mutex);
    HRESULT code;
    if (Failing("GetHandle", code)) return code;
    if (device == nullptr || handle == nullptr || !(caps & DDSCAPS_TEXTURE))
        return DDERR_INVALIDPARAMS;
    if (Gone()) return DDERR_SURFACELOST;
    // A device and texture pair keeps one handle: asking again finds the number given before. The
    // destructor drops a surface's handles through ForgetHandles.
    for (const auto& [number, named] : w.textureHandles) {
        if (named.device == device && named.texture == this) {
            *handle = number;
            return DD_OK;
        }
    }
    *handle = w.nextHandle++;
    w.textureHandles[*handle] = {device, this};
    return DD_OK;
}

HRESULT FakeSurface::GetAttachedSurface(const DDSCAPS* wanted, IDirectDrawSurface** found) {
    Guard lock(State().mutex);
    HRESULT code;
    if (Failing("GetAttachedSurface", code)) return code;
    if (wanted == nullptr || found == nullptr) return DDERR_INVALIDPARAMS;
    // Only the back buffer can be found this way; an attached Z-buffer is not reported.
    if (backBuffer == nullptr || !(wanted->dwCaps & DDSCAPS_BACKBUFFER)) return DDERR_NOTFOUND;
    ++backBuffer->refs;
    *found = backBuffer;
    return DD_OK;
}

HRESULT FakeSurface::GetSurfaceDesc(DDSURFACEDESC* d) {
    Guard lock(State().mutex);
    HRESULT code;
    if (Failing("GetSurfaceDesc", code)) return code;
    if (d == nullptr || d->dwSize != kSurfaceDescSize) return DDERR_INVALIDPARAMS;
    Describe(*d);
    d->lpSurface = nullptr;
    return DD_OK;
}

HRESULT FakeSurface::Lock(const RECT* rect, DDSURFACEDESC* d, DWORD, HANDLE) {
    Guard lock(State().mutex);
    HRESULT code;
    if (Failing("Lock", code)) return code;
    if (d == nullptr || d->dwSize != kSurfaceDescSize) return DDERR_INVALIDPARAMS;
    if (Gone()) return DDERR_SURFACELOST;
    // One lock covers the whole surface: a second is refused even if its rectangle lies elsewhere.
    if (locked) return DDERR_SURFACEBUSY;
    const RECT area = rect ? *rect : Whole(*this);
    if (!Inside(area, *this)) return DDERR_INVALIDRECT;
    Describe(*d);
    d->dwFlags |= DDSD_LPSURFACE;
    // The address is that of the area's top left pixel: with 2-byte pixels, left 10 and top 5 give
    // row 5 plus 20 bytes. The caller steps down by lPitch, the pitch of the full surface, not of
    // the area.
    d->lpSurface = Row(area.top) + static_cast<std::size_t>(area.left) * format.Bytes();
    locked = true;
    return DD_OK;
}

HRESULT FakeSurface::Unlock(void*) {
    Guard lock(State().mutex);
    HRESULT code;
    if (Failing("Unlock", code)) return code;
    if (!locked) return DDERR_NOTLOCKED;
    // Cleared even when the surface was lost meanwhile; otherwise it would still count as busy
    // after Restore.
    locked = false;
    return Gone() ? DDERR_SURFACELOST : DD_OK;
}

namespace {

// Copies, scaling each target pixel from the source pixel its place falls on; through a copy
// of the source when both are one surface.
// One row stretched or shrunk to the nearest source pixel, pixels of a fixed size (the copy of
// a known size stays a plain move instead of a library call per pixel).
template <int kBytes> void ScaleRow(BYTE* out, const BYTE* row, const std::vector<int>& columns) {
    // The columns count from the start of the source row, with the rectangle's left edge already
    // added, while out already points at the first target pixel.
    const std::size_t tw = columns.size();
    for (std::size_t x = 0; x < tw; ++x)
        std::memcpy(out + x * kBytes, row + static_cast<std::size_t>(columns[x]) * kBytes, kBytes);
}

// Nothing is checked against the surfaces' bounds here: callers must have passed both rectangles
// through Inside and compared the bit counts, since one pixel size serves both sides.
void CopyScaled(FakeSurface& to, const RECT& t, FakeSurface& from, const RECT& s) {
    const int bytes = to.format.Bytes();
    const int tw = t.right - t.left, th = t.bottom - t.top;
    const int sw = s.right - s.left, sh = s.bottom - s.top;
    if (tw <= 0 || th <= 0 || sw <= 0 || sh <= 0) return;
    std::vector<BYTE> copy;
    const BYTE* base = from.pixels.data();
    // With source and target in one surface, rows written early could be read again later as
    // source, so the reading is done from a copy.
    if (&to == &from) {
        copy = from.pixels;
        base = copy.data();
    }
    // The source column of each target column, the same for every row.
    std::vector<int> columns;
    if (tw != sw) {
        columns.resize(static_cast<std::size_t>(tw));
        // Shrinking or stretching rounds down: 3 source columns over 5 target columns give 0, 0,
        // 1, 1, 2. The product is made in long long so that it cannot overflow an int.
        for (int x = 0; x < tw; ++x)
            columns[static_cast<std::size_t>(x)] =
                s.left + static_cast<int>(static_cast<long long>(x) * sw / tw);
    }
    for (int y = 0; y < th; ++y) {
        const int sy = s.top + static_cast<int>(static_cast<long long>(y) * sh / th);
        const BYTE* row = base + static_cast<std::size_t>(sy) * from.pitch;
        BYTE* out = to.Row(t.top + y) + static_cast<std::size_t>(t.left) * bytes;
        // With 2 source rows over 4 target rows, sy runs 0, 0, 1, 1, so the second and fourth rows
        // are copied from the finished row above them.
        if (y > 0 && sy == s.top + static_cast<int>(static_cast<long long>(y - 1) * sh / th)) {
            // The row above came from the same source row: it is this row already scaled.
            std::memcpy(out, to.Row(t.top + y - 1) + static_cast<std::size_t>(t.left) * bytes,
                        static_cast<std::size_t>(tw) * bytes);
            continue;
        }
        if (tw == sw) {
            std::memcpy(out, row + static_cast<std::size_t>(s.left) * bytes,
                        static_cast<std::size_t>(tw) * bytes);
            continue;
        }
        // Three pixels A B C become A A B B C C. The pointer named from in this block hides the
        // surface parameter of that name.
        if (bytes == 2 && tw == 2 * sw) {
            // Doubled: each source pixel twice, the column of target x being s.left + x / 2.
            const BYTE* from = row + static_cast<std::size_t>(s.left) * 2;
            for (int x = 0; x < sw; ++x) {
                std::memcpy(out + x * 4, from + x * 2, 2);
                std::memcpy(out + x * 4 + 2, from + x * 2, 2);
            }
            continue;
        }
        switch (bytes) {
        case 1:
            ScaleRow<1>(out, row, columns);
            break;
        case 2:
            ScaleRow<2>(out, row, columns);
            break;
        case 3:
            ScaleRow<3>(out, row, columns);
            break;
        default:
            ScaleRow<4>(out, row, columns);
            break;
        }
    }
}

} // namespace

HRESULT FakeSurface::Blt(const RECT* target, IDirectDrawSurface* sourceSurface,
                         const RECT* sourceRect, DWORD flags, const DDBLTFX* effects) {
    Guard lock(State().mutex);
    HRESULT code;
    if (Failing("Blt", code)) return code;
    const RECT t = target ? *target : Whole(*this);
    if (!Inside(t, *this)) return DDERR_INVALIDRECT;
    // A fill needs no source surface, so it is finished before the source is looked at. It writes
    // the first bytes of dwFillColor, as many as a pixel has.
    if (flags & DDBLT_COLORFILL) {
        if (effects == nullptr || effects->dwSize != kBltFxSize) return DDERR_INVALIDPARAMS;
        if (Gone()) return DDERR_SURFACELOST;
        if (locked) return DDERR_SURFACEBUSY;
        const int bytes = format.Bytes();
        for (int y = t.top; y < t.bottom; ++y)
            for (int x = t.left; x < t.right; ++x)
                std::memcpy(Row(y) + static_cast<std::size_t>(x) * bytes, &effects->dwFillColor,
                            static_cast<std::size_t>(bytes));
        return DD_OK;
    }
    FakeSurface* source = SurfaceOf(sourceSurface);
    if (source == nullptr) return DDERR_INVALIDPARAMS;
    const RECT s = sourceRect ? *sourceRect : Whole(*source);
    if (!Inside(s, *source)) return DDERR_INVALIDRECT;
    if (Gone() || source->Gone()) return DDERR_SURFACELOST;
    if (locked || source->locked) return DDERR_SURFACEBUSY;
    // Only the bit counts must agree, because pixel bytes move unconverted; Load is stricter and
    // compares the whole format.
    if (source->format.bits != format.bits) return DDERR_INVALIDPIXELFORMAT;
    CopyScaled(*this, t, *source, s);
    return DD_OK;
}

HRESULT FakeSurface::BltFast(DWORD x, DWORD y, IDirectDrawSurface* sourceSurface,
                             const RECT* sourceRect, DWORD) {
    Guard lock(State().mutex);
    HRESULT code;
    if (Failing("BltFast", code)) return code;
    FakeSurface* source = SurfaceOf(sourceSurface);
    if (source == nullptr) return DDERR_INVALIDPARAMS;
    const RECT s = sourceRect ? *sourceRect : Whole(*source);
    // A coordinate too large for LONG turns negative here and is then refused by Inside.
    const auto left = static_cast<LONG>(x), top = static_cast<LONG>(y);
    // The target takes the source's size, so CopyScaled never scales for this call: {5, 5, 37, 21}
    // placed at 10, 20 becomes {10, 20, 42, 36}.
    const RECT t{left, top, left + (s.right - s.left), top + (s.bottom - s.top)};
    if (!Inside(s, *source) || !Inside(t, *this)) return DDERR_INVALIDRECT;
    if (Gone() || source->Gone()) return DDERR_SURFACELOST;
    if (locked || source->locked) return DDERR_SURFACEBUSY;
    if (source->format.bits != format.bits) return DDERR_INVALIDPIXELFORMAT;
    CopyScaled(*this, t, *source, s);
    return DD_OK;
}

HRESULT FakeSurface::Flip(IDirectDrawSurface*, DWORD) {
    Guard lock(State().mutex);
    HRESULT code;
    if (Failing("Flip", code)) return code;
    if (backBuffer == nullptr) return DDERR_NOTFLIPPABLE;
    if (Gone() || backBuffer->Gone()) return DDERR_SURFACELOST;
    // A pointer handed out by Lock would belong to the other surface after the swap, so neither
    // may be locked.
    if (locked || backBuffer->locked) return DDERR_SURFACEBUSY;
    // Only the pixel stores change places; the surface objects and their links stay. The back
    // buffer then holds what was shown before.
    pixels.swap(backBuffer->pixels);
    return DD_OK;
}

HRESULT FakeSurface::SetPalette(IDirectDrawPalette* given) {
    Guard lock(State().mutex);
    HRESULT code;
    if (Failing("SetPalette", code)) return code;
    if (owner == nullptr) return DDERR_SURFACELOST;
    // A null palette is accepted at any depth and detaches the current one.
    if (format.bits != 8 && given != nullptr) return DDERR_INVALIDPIXELFORMAT;
    auto* p = static_cast<FakePalette*>(given);
    // Counted before the old palette is released, so that setting the same palette again cannot
    // destroy it.
    if (p) ++p->refs;
    if (palette) palette->Release();
    palette = p;
    return DD_OK;
}

HRESULT FakeSurface::Restore() {
    auto& w = State();
    Guard lock(w.mutex);
    HRESULT code;
    if (Failing("Restore", code)) return code;
    if (owner == nullptr) return DDERR_SURFACELOST;
    // A surface that was not lost keeps its pixels; the clearing below is only for lost ones.
    if (!lost) return DD_OK;
    if (InVideoMemory()) {
        // Video memory comes back only in the display mode it was made for.
        const Mode now = DisplayMode(w);
        // Primary and back buffers must match the present mode in size and format; other video
        // memory surfaces skip this test.
        if ((caps & (DDSCAPS_PRIMARYSURFACE | DDSCAPS_BACKBUFFER)) &&
            (now.width != width || now.height != height || !(now.format == format))) {
            return DDERR_WRONGMODE;
        }
        if (w.exclusive == owner && w.switchedAway) return DDERR_WRONGMODE;
    }
    // The old picture does not come back: the surface returns zeroed and the program has to draw
    // it again.
    std::fill(pixels.begin(), pixels.end(), BYTE{0});
    lost = false;
    return DD_OK;
}

} // namespace plat::detail::fakedd
