// The fake DirectDraw: the object, surfaces and palettes, the display mode, the cooperative
// level with its hook on the program's window, and the picture of the primary surface.
#include "fake_ddraw.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "fake_devices.h"
#include "plat/user.h"

namespace plat::detail {

namespace {

class FakeDirectDraw;
class FakeSurface;
class FakePalette;

struct Format {
    int bits = 8; // 8 (palette indices), 16, 24 or 32
    DWORD red = 0;
    DWORD green = 0;
    DWORD blue = 0;
    int Bytes() const { return bits / 8; }
    bool operator==(const Format&) const = default;
};

Format FormatOfBits(int bits) {
    switch (bits) {
    case 15:
        return {16, 0x7C00, 0x03E0, 0x001F};
    case 16:
        return {16, 0xF800, 0x07E0, 0x001F};
    case 24:
        return {24, 0xFF0000, 0x00FF00, 0x0000FF};
    case 32:
        return {32, 0xFF0000, 0x00FF00, 0x0000FF};
    default:
        return {8, 0, 0, 0};
    }
}

struct Mode {
    int width = 0;
    int height = 0;
    Format format;
};

class FakeObject {
public:
    virtual ~FakeObject() = default;
    ULONG refs = 1;
};

struct World {
    std::recursive_mutex mutex;
    std::vector<std::unique_ptr<FakeObject>> objects;
    FakeDirectDraw* exclusive = nullptr;
    HWND window = nullptr;
    DWORD level = 0;
    bool modeSet = false;
    Mode mode;
    FakeDirectDraw* modeOwner = nullptr; // the object that set the mode
    bool switchedAway = false;
    FakeSurface* primary = nullptr;
    HWND hooked = nullptr;
    WNDPROC original = nullptr;
};

World& State() {
    static World* world = new World;
    return *world;
}

using Guard = std::lock_guard<std::recursive_mutex>;

Mode DesktopMode() {
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
            FormatOfBits(DesktopBits())};
}

// The display as it is now: the exclusive program's mode while it is in front.
Mode DisplayMode(World& w) {
    return w.modeSet && !w.switchedAway ? w.mode : DesktopMode();
}

template <typename T> T* Adopt(World& w, std::unique_ptr<T> object) {
    T* raw = object.get();
    w.objects.push_back(std::move(object));
    return raw;
}

// Takes the object out of the list before it dies, so that what its destructor releases
// finds the list whole.
void Destroy(World& w, FakeObject* object) {
    auto it = std::find_if(w.objects.begin(), w.objects.end(),
                           [object](const auto& o) { return o.get() == object; });
    if (it == w.objects.end()) return;
    std::unique_ptr<FakeObject> dying = std::move(*it);
    w.objects.erase(it);
}

bool Failing(const char* operation, HRESULT& code) {
    return CallFails(operation, code);
}

// ---- palettes -------------------------------------------------------------------------------

class FakePalette final : public FakeObject, public IDirectDrawPalette {
public:
    ULONG AddRef() override {
        Guard lock(State().mutex);
        return ++refs;
    }
    ULONG Release() override;
    HRESULT SetEntries(DWORD, DWORD start, DWORD count, const PALETTEENTRY* given) override {
        Guard lock(State().mutex);
        HRESULT code;
        if (Failing("SetEntries", code)) return code;
        if (owner == nullptr) return DDERR_GENERIC;
        if (given == nullptr || start > 256 || count > 256 - start) return DDERR_INVALIDPARAMS;
        std::copy(given, given + count, entries.begin() + start);
        return DD_OK;
    }

    FakeDirectDraw* owner = nullptr;
    std::vector<PALETTEENTRY> entries = std::vector<PALETTEENTRY>(256);
};

ULONG FakePalette::Release() {
    auto& w = State();
    Guard lock(w.mutex);
    const ULONG left = --refs;
    if (left == 0) Destroy(w, this);
    return left;
}

// ---- surfaces -------------------------------------------------------------------------------

class FakeSurface final : public FakeObject, public IDirectDrawSurface {
public:
    FakeSurface(FakeDirectDraw* made, int w, int h, Format f, DWORD surfaceCaps, int rowPitch)
        : owner(made), width(w), height(h), format(f), caps(surfaceCaps), pitch(rowPitch),
          pixels(static_cast<std::size_t>(rowPitch) * static_cast<std::size_t>(h), 0) {}
    ~FakeSurface() override {
        if (palette) palette->Release();
    }

    ULONG AddRef() override {
        Guard lock(State().mutex);
        return ++refs;
    }
    ULONG Release() override;
    HRESULT GetAttachedSurface(const DDSCAPS* wanted, IDirectDrawSurface** found) override;
    HRESULT GetSurfaceDesc(DDSURFACEDESC* d) override;
    HRESULT Lock(const RECT* rect, DDSURFACEDESC* d, DWORD flags, HANDLE event) override;
    HRESULT Unlock(void* address) override;
    HRESULT Blt(const RECT* target, IDirectDrawSurface* source, const RECT* sourceRect, DWORD flags,
                const DDBLTFX* effects) override;
    HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface* source, const RECT* sourceRect,
                    DWORD flags) override;
    HRESULT Flip(IDirectDrawSurface* target, DWORD flags) override;
    HRESULT IsLost() override {
        Guard lock(State().mutex);
        return lost || owner == nullptr ? DDERR_SURFACELOST : DD_OK;
    }
    HRESULT Restore() override;
    HRESULT SetPalette(IDirectDrawPalette* given) override;

    bool InVideoMemory() const { return (caps & DDSCAPS_SYSTEMMEMORY) == 0; }
    // Lost, or left without a device.
    bool Gone() const { return lost || owner == nullptr; }
    BYTE* Row(int y) { return pixels.data() + static_cast<std::size_t>(y) * pitch; }
    void Describe(DDSURFACEDESC& d) const;

    FakeDirectDraw* owner;
    int width;
    int height;
    Format format;
    DWORD caps;
    int pitch;
    std::vector<BYTE> pixels;
    bool lost = false;
    bool locked = false;
    FakeSurface* backBuffer = nullptr; // of a flipping primary
    FakeSurface* front = nullptr;      // of a back buffer
    FakePalette* palette = nullptr;
};

FakeSurface* SurfaceOf(IDirectDrawSurface* s) {
    return static_cast<FakeSurface*>(s);
}

RECT Whole(const FakeSurface& s) {
    return {0, 0, s.width, s.height};
}

bool Inside(const RECT& r, const FakeSurface& s) {
    return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom &&
           r.right <= s.width && r.bottom <= s.height;
}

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
    const ULONG left = refs > 0 ? --refs : 0;
    // A back buffer stays with its primary whatever its own count says.
    if (left == 0 && front == nullptr) DestroySurface(w, this);
    return left;
}

void FakeSurface::Describe(DDSURFACEDESC& d) const {
    d.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
    d.dwWidth = static_cast<DWORD>(width);
    d.dwHeight = static_cast<DWORD>(height);
    d.lPitch = pitch;
    d.dwBackBufferCount = backBuffer ? 1 : 0;
    if (backBuffer) d.dwFlags |= DDSD_BACKBUFFERCOUNT;
    d.ddpfPixelFormat = {};
    d.ddpfPixelFormat.dwSize = kPixelFormatSize;
    d.ddpfPixelFormat.dwRGBBitCount = static_cast<DWORD>(format.bits);
    if (format.bits == 8) {
        d.ddpfPixelFormat.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    } else {
        d.ddpfPixelFormat.dwFlags = DDPF_RGB;
        d.ddpfPixelFormat.dwRBitMask = format.red;
        d.ddpfPixelFormat.dwGBitMask = format.green;
        d.ddpfPixelFormat.dwBBitMask = format.blue;
    }
    d.ddsCaps.dwCaps = caps;
}

HRESULT FakeSurface::GetAttachedSurface(const DDSCAPS* wanted, IDirectDrawSurface** found) {
    Guard lock(State().mutex);
    HRESULT code;
    if (Failing("GetAttachedSurface", code)) return code;
    if (wanted == nullptr || found == nullptr) return DDERR_INVALIDPARAMS;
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
    if (locked) return DDERR_SURFACEBUSY;
    const RECT area = rect ? *rect : Whole(*this);
    if (!Inside(area, *this)) return DDERR_INVALIDRECT;
    Describe(*d);
    d->dwFlags |= DDSD_LPSURFACE;
    d->lpSurface = Row(area.top) + static_cast<std::size_t>(area.left) * format.Bytes();
    locked = true;
    return DD_OK;
}

HRESULT FakeSurface::Unlock(void*) {
    Guard lock(State().mutex);
    HRESULT code;
    if (Failing("Unlock", code)) return code;
    if (!locked) return DDERR_NOTLOCKED;
    locked = false;
    return Gone() ? DDERR_SURFACELOST : DD_OK;
}

// Copies, scaling each target pixel from the source pixel its place falls on; through a copy
// of the source when both are one surface.
void CopyScaled(FakeSurface& to, const RECT& t, FakeSurface& from, const RECT& s) {
    const int bytes = to.format.Bytes();
    const int tw = t.right - t.left, th = t.bottom - t.top;
    const int sw = s.right - s.left, sh = s.bottom - s.top;
    if (tw <= 0 || th <= 0 || sw <= 0 || sh <= 0) return;
    std::vector<BYTE> copy;
    const BYTE* base = from.pixels.data();
    if (&to == &from) {
        copy = from.pixels;
        base = copy.data();
    }
    for (int y = 0; y < th; ++y) {
        const int sy = s.top + static_cast<int>(static_cast<long long>(y) * sh / th);
        const BYTE* row = base + static_cast<std::size_t>(sy) * from.pitch;
        BYTE* out = to.Row(t.top + y) + static_cast<std::size_t>(t.left) * bytes;
        if (tw == sw) {
            std::memcpy(out, row + static_cast<std::size_t>(s.left) * bytes,
                        static_cast<std::size_t>(tw) * bytes);
            continue;
        }
        for (int x = 0; x < tw; ++x) {
            const int sx = s.left + static_cast<int>(static_cast<long long>(x) * sw / tw);
            std::memcpy(out + static_cast<std::size_t>(x) * bytes,
                        row + static_cast<std::size_t>(sx) * bytes,
                        static_cast<std::size_t>(bytes));
        }
    }
}

HRESULT FakeSurface::Blt(const RECT* target, IDirectDrawSurface* sourceSurface,
                         const RECT* sourceRect, DWORD flags, const DDBLTFX* effects) {
    Guard lock(State().mutex);
    HRESULT code;
    if (Failing("Blt", code)) return code;
    const RECT t = target ? *target : Whole(*this);
    if (!Inside(t, *this)) return DDERR_INVALIDRECT;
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
    const auto left = static_cast<LONG>(x), top = static_cast<LONG>(y);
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
    if (locked || backBuffer->locked) return DDERR_SURFACEBUSY;
    pixels.swap(backBuffer->pixels);
    return DD_OK;
}

HRESULT FakeSurface::SetPalette(IDirectDrawPalette* given) {
    Guard lock(State().mutex);
    HRESULT code;
    if (Failing("SetPalette", code)) return code;
    if (owner == nullptr) return DDERR_SURFACELOST;
    if (format.bits != 8 && given != nullptr) return DDERR_INVALIDPIXELFORMAT;
    auto* p = static_cast<FakePalette*>(given);
    if (p) ++p->refs;
    if (palette) palette->Release();
    palette = p;
    return DD_OK;
}

// ---- the DirectDraw object ------------------------------------------------------------------

LRESULT HookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void Unhook(World& w) {
    if (w.hooked == nullptr) return;
    if (GetWindowLongPtrA(w.hooked, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&HookProc)) {
        SetWindowLongPtrA(w.hooked, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(w.original));
    }
    w.hooked = nullptr;
    w.original = nullptr;
}

void Hook(World& w, HWND window) {
    if (w.hooked == window) return;
    Unhook(w);
    const LONG_PTR before =
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HookProc));
    w.hooked = window;
    w.original = reinterpret_cast<WNDPROC>(before);
}

void LoseVideoSurfaces(World& w) {
    for (const auto& o : w.objects) {
        if (auto* s = dynamic_cast<FakeSurface*>(o.get()); s && s->InVideoMemory()) s->lost = true;
    }
}

// A new display mode: the surfaces shaped for the old one are lost.
void DisplayChanged(World& w, const Mode& before) {
    const Mode now = DisplayMode(w);
    if (now.width != before.width || now.height != before.height || !(now.format == before.format))
        LoseVideoSurfaces(w);
}

class FakeDirectDraw final : public FakeObject, public IDirectDraw {
public:
    ULONG AddRef() override {
        Guard lock(State().mutex);
        return ++refs;
    }
    ULONG Release() override;

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        auto& w = State();
        Guard lock(w.mutex);
        HRESULT code;
        if (Failing("SetCooperativeLevel", code)) return code;
        const DWORD full = DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN;
        if ((flags & full) == full) {
            if (!IsWindow(window)) return DDERR_INVALIDPARAMS;
            if (w.exclusive && w.exclusive != this) return DDERR_EXCLUSIVEMODEALREADYSET;
            w.exclusive = this;
            w.switchedAway = false;
            Hook(w, window);
        } else if (flags & DDSCL_NORMAL) {
            if (w.exclusive == this) {
                w.exclusive = nullptr;
                w.switchedAway = false;
                Unhook(w);
            }
        } else {
            return DDERR_INVALIDPARAMS;
        }
        w.window = window;
        w.level = flags;
        return DD_OK;
    }

    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits) override {
        auto& w = State();
        Guard lock(w.mutex);
        HRESULT code;
        if (Failing("SetDisplayMode", code)) return code;
        static constexpr DWORD kSizes[][2] = {{320, 200}, {320, 240}, {640, 400},
                                              {640, 480}, {800, 600}, {1024, 768}};
        const bool size = std::any_of(std::begin(kSizes), std::end(kSizes), [&](const auto& s) {
            return s[0] == width && s[1] == height;
        });
        if (!size || (bits != 8 && bits != 16 && bits != 24 && bits != 32))
            return DDERR_INVALIDMODE;
        if (w.exclusive && w.exclusive != this) return DDERR_NOEXCLUSIVEMODE;
        const Mode before = DisplayMode(w);
        w.mode = {static_cast<int>(width), static_cast<int>(height),
                  FormatOfBits(static_cast<int>(bits))};
        w.modeSet = true;
        w.modeOwner = this;
        DisplayChanged(w, before);
        return DD_OK;
    }

    HRESULT RestoreDisplayMode() override {
        auto& w = State();
        Guard lock(w.mutex);
        HRESULT code;
        if (Failing("RestoreDisplayMode", code)) return code;
        const Mode before = DisplayMode(w);
        w.modeSet = false;
        DisplayChanged(w, before);
        return DD_OK;
    }

    HRESULT CreateSurface(const DDSURFACEDESC* d, IDirectDrawSurface** made, void*) override;

    HRESULT CreatePalette(DWORD flags, const PALETTEENTRY* entries, IDirectDrawPalette** made,
                          void*) override {
        auto& w = State();
        Guard lock(w.mutex);
        HRESULT code;
        if (Failing("CreatePalette", code)) return code;
        if (made == nullptr || !(flags & DDPCAPS_8BIT)) return DDERR_INVALIDPARAMS;
        if ((flags & DDPCAPS_INITIALIZE) && entries == nullptr) return DDERR_INVALIDPARAMS;
        auto palette = std::make_unique<FakePalette>();
        palette->owner = this;
        if (flags & DDPCAPS_INITIALIZE) std::copy(entries, entries + 256, palette->entries.begin());
        *made = Adopt(w, std::move(palette));
        return DD_OK;
    }
};

HRESULT FakeDirectDraw::CreateSurface(const DDSURFACEDESC* d, IDirectDrawSurface** made, void*) {
    auto& w = State();
    Guard lock(w.mutex);
    HRESULT code;
    if (Failing("CreateSurface", code)) return code;
    if (d == nullptr || made == nullptr || d->dwSize != kSurfaceDescSize ||
        !(d->dwFlags & DDSD_CAPS)) {
        return DDERR_INVALIDPARAMS;
    }
    const DWORD caps = d->ddsCaps.dwCaps;
    const Mode display = DisplayMode(w);
    if (caps & DDSCAPS_PRIMARYSURFACE) {
        if (w.primary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
        const bool flipping = (caps & DDSCAPS_FLIP) != 0;
        if (flipping) {
            if (w.exclusive != this) return DDERR_NOEXCLUSIVEMODE;
            if (!(caps & DDSCAPS_COMPLEX) || !(d->dwFlags & DDSD_BACKBUFFERCOUNT) ||
                d->dwBackBufferCount != 1) {
                return DDERR_INVALIDPARAMS;
            }
        }
        const int pitch = display.width * display.format.Bytes();
        const DWORD shown = caps | DDSCAPS_VIDEOMEMORY | (flipping ? DDSCAPS_FRONTBUFFER : 0);
        auto* primary = Adopt(w, std::make_unique<FakeSurface>(this, display.width, display.height,
                                                               display.format, shown, pitch));
        if (flipping) {
            const DWORD backCaps = (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER)) |
                                   DDSCAPS_BACKBUFFER | DDSCAPS_VIDEOMEMORY;
            auto* back = Adopt(w, std::make_unique<FakeSurface>(this, display.width, display.height,
                                                                display.format, backCaps, pitch));
            back->refs = 0; // it is the primary's until the program asks for it
            back->front = primary;
            primary->backBuffer = back;
        }
        w.primary = primary;
        *made = primary;
        return DD_OK;
    }
    if (!(d->dwFlags & DDSD_WIDTH) || !(d->dwFlags & DDSD_HEIGHT) || d->dwWidth == 0 ||
        d->dwHeight == 0 || d->dwWidth > 4096 || d->dwHeight > 4096) {
        return DDERR_INVALIDPARAMS;
    }
    Format format = display.format;
    if (d->dwFlags & DDSD_PIXELFORMAT) {
        const DDPIXELFORMAT& f = d->ddpfPixelFormat;
        if (f.dwSize != kPixelFormatSize) return DDERR_INVALIDPARAMS;
        if (f.dwFlags & DDPF_PALETTEINDEXED8) {
            format = {8, 0, 0, 0};
        } else if ((f.dwFlags & DDPF_RGB) &&
                   (f.dwRGBBitCount == 16 || f.dwRGBBitCount == 24 || f.dwRGBBitCount == 32)) {
            const std::uint64_t limit = (std::uint64_t{1} << f.dwRGBBitCount) - 1;
            const DWORD masks[] = {f.dwRBitMask, f.dwGBitMask, f.dwBBitMask};
            const bool fit = std::all_of(std::begin(masks), std::end(masks),
                                         [&](DWORD m) { return m != 0 && m <= limit; });
            if (!fit || (f.dwRBitMask & f.dwGBitMask) || (f.dwRBitMask & f.dwBBitMask) ||
                (f.dwGBitMask & f.dwBBitMask)) {
                return DDERR_INVALIDPIXELFORMAT;
            }
            format = {static_cast<int>(f.dwRGBBitCount), f.dwRBitMask, f.dwGBitMask, f.dwBBitMask};
        } else {
            return DDERR_INVALIDPIXELFORMAT;
        }
    }
    const int width = static_cast<int>(d->dwWidth), height = static_cast<int>(d->dwHeight);
    // Rows start on 32-byte boundaries, as display memory often has them.
    const int pitch = (width * format.Bytes() + 31) / 32 * 32;
    const DWORD where = (caps & DDSCAPS_SYSTEMMEMORY) ? 0 : DDSCAPS_VIDEOMEMORY;
    *made =
        Adopt(w, std::make_unique<FakeSurface>(this, width, height, format, caps | where, pitch));
    return DD_OK;
}

ULONG FakeDirectDraw::Release() {
    auto& w = State();
    Guard lock(w.mutex);
    const ULONG left = --refs;
    if (left != 0) return left;
    // The display goes back to the desktop's mode with the object that changed it.
    const Mode before = DisplayMode(w);
    if (w.exclusive == this) {
        w.exclusive = nullptr;
        w.switchedAway = false;
        Unhook(w);
    }
    if (w.modeOwner == this) {
        w.modeSet = false;
        w.modeOwner = nullptr;
    }
    DisplayChanged(w, before);
    // Its surfaces and palettes stay until released, without a device; the display shows
    // its primary no more.
    if (w.primary && w.primary->owner == this) w.primary = nullptr;
    for (const auto& o : w.objects) {
        if (auto* s = dynamic_cast<FakeSurface*>(o.get()); s && s->owner == this)
            s->owner = nullptr;
        if (auto* p = dynamic_cast<FakePalette*>(o.get()); p && p->owner == this)
            p->owner = nullptr;
    }
    Destroy(w, this);
    return 0;
}

HRESULT FakeSurface::Restore() {
    auto& w = State();
    Guard lock(w.mutex);
    HRESULT code;
    if (Failing("Restore", code)) return code;
    if (owner == nullptr) return DDERR_SURFACELOST;
    if (!lost) return DD_OK;
    if (InVideoMemory()) {
        // Video memory comes back only in the display mode it was made for.
        const Mode now = DisplayMode(w);
        if ((caps & (DDSCAPS_PRIMARYSURFACE | DDSCAPS_BACKBUFFER)) &&
            (now.width != width || now.height != height || !(now.format == format))) {
            return DDERR_WRONGMODE;
        }
        if (w.exclusive == owner && w.switchedAway) return DDERR_WRONGMODE;
    }
    std::fill(pixels.begin(), pixels.end(), BYTE{0});
    lost = false;
    return DD_OK;
}

LRESULT HookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& w = State();
    WNDPROC next = nullptr;
    {
        Guard lock(w.mutex);
        if (window == w.hooked) next = w.original;
        if (window == w.hooked && w.exclusive && message == WM_ACTIVATEAPP) {
            const Mode before = DisplayMode(w);
            // Switched away, the display shows the desktop and the surfaces lose their
            // pixels; back in front, the program's mode returns and they can be restored.
            w.switchedAway = wParam == 0;
            if (wParam == 0) LoseVideoSurfaces(w);
            DisplayChanged(w, before);
        }
        if (window == w.hooked && message == WM_NCDESTROY) {
            w.hooked = nullptr;
            w.original = nullptr;
        }
    }
    return next ? next(window, message, wParam, lParam)
                : DefWindowProcA(window, message, wParam, lParam);
}

// A channel of `bits` bits widened to 8 by repeating its bits.
int Widen(std::uint32_t value, int bits) {
    if (bits >= 8) return static_cast<int>(value >> (bits - 8));
    std::uint32_t out = 0;
    int filled = 0;
    while (filled < 8) {
        out = out << bits | value;
        filled += bits;
    }
    return static_cast<int>(out >> (filled - 8));
}

Rgb ColourOf(const Format& f, std::uint32_t value) {
    auto channel = [value](DWORD mask) {
        if (mask == 0) return 0;
        int shift = 0;
        while (!(mask & (1u << shift)))
            ++shift;
        int bits = 0;
        while (shift + bits < 32 && (mask & (1u << (shift + bits))))
            ++bits;
        return Widen((value & mask) >> shift, bits);
    };
    return MakeRgb(channel(f.red), channel(f.green), channel(f.blue));
}

} // namespace

// ---- the entry point and the control surface ------------------------------------------------

HRESULT FakeDirectDrawCreate(GUID* device, IDirectDraw** object, void* outer) {
    auto& w = State();
    Guard lock(w.mutex);
    HRESULT code;
    if (Failing("DirectDrawCreate", code)) return code;
    if (object == nullptr || device != nullptr || outer != nullptr) return DDERR_INVALIDPARAMS;
    *object = Adopt(w, std::make_unique<FakeDirectDraw>());
    return DD_OK;
}

DirectDrawView ReadDirectDraw() {
    auto& w = State();
    Guard lock(w.mutex);
    DirectDrawView v;
    for (const auto& o : w.objects) {
        if (dynamic_cast<FakeDirectDraw*>(o.get())) ++v.objects;
        if (dynamic_cast<FakeSurface*>(o.get())) ++v.surfaces;
        if (dynamic_cast<FakePalette*>(o.get())) ++v.palettes;
    }
    v.exclusive = w.exclusive != nullptr;
    v.window = w.window;
    v.level = w.level;
    v.modeSet = w.modeSet;
    const Mode now = DisplayMode(w);
    v.width = now.width;
    v.height = now.height;
    v.bits = now.format.bits == 16 && now.format.green == 0x03E0 ? 15 : now.format.bits;
    v.primary = w.primary != nullptr;
    v.switchedAway = w.switchedAway;
    return v;
}

void LoseDirectDrawSurfaces() {
    auto& w = State();
    Guard lock(w.mutex);
    LoseVideoSurfaces(w);
}

bool DirectDrawShown() {
    auto& w = State();
    Guard lock(w.mutex);
    return w.primary != nullptr && !(w.exclusive && w.switchedAway);
}

bool DirectDrawPicture(Picture& picture) {
    auto& w = State();
    Guard lock(w.mutex);
    FakeSurface* s = w.primary;
    if (s == nullptr || (w.exclusive && w.switchedAway)) return false;
    // An 8-bit primary without a palette of its own shows the system palette's colours.
    std::vector<Rgb> colours(256, 0);
    if (s->format.bits == 8) {
        if (s->palette) {
            for (int i = 0; i < 256; ++i) {
                const PALETTEENTRY& e = s->palette->entries[static_cast<std::size_t>(i)];
                colours[static_cast<std::size_t>(i)] = MakeRgb(e.peRed, e.peGreen, e.peBlue);
            }
        } else {
            auto& g = Gdi();
            GdiLock gdi(g.mutex);
            for (int i = 0; i < 256; ++i)
                colours[static_cast<std::size_t>(i)] = SystemColourLocked(i);
        }
    }
    picture.width = s->width;
    picture.height = s->height;
    picture.pixels.assign(static_cast<std::size_t>(s->width) * static_cast<std::size_t>(s->height),
                          0);
    const int bytes = s->format.Bytes();
    for (int y = 0; y < s->height; ++y) {
        const BYTE* row = s->Row(y);
        for (int x = 0; x < s->width; ++x) {
            std::uint32_t value = 0;
            std::memcpy(&value, row + static_cast<std::size_t>(x) * bytes,
                        static_cast<std::size_t>(bytes));
            picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(s->width) +
                           static_cast<std::size_t>(x)] =
                s->format.bits == 8 ? colours[value & 0xFF] : ColourOf(s->format, value);
        }
    }
    return true;
}

HWND DirectDrawWindow() {
    auto& w = State();
    Guard lock(w.mutex);
    return w.window;
}

void ResetDirectDraw() {
    auto& w = State();
    Guard lock(w.mutex);
    Unhook(w);
    // Everything goes at once: no surface gives its palette back one by one.
    std::vector<std::unique_ptr<FakeObject>> objects = std::move(w.objects);
    w.objects.clear();
    for (auto& o : objects) {
        if (auto* s = dynamic_cast<FakeSurface*>(o.get())) s->palette = nullptr;
    }
    objects.clear();
    w.exclusive = nullptr;
    w.window = nullptr;
    w.level = 0;
    w.modeSet = false;
    w.modeOwner = nullptr;
    w.mode = {};
    w.switchedAway = false;
    w.primary = nullptr;
}

} // namespace plat::detail
