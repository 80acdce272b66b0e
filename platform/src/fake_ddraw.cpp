// The fake DirectDraw: the object, the display mode, the cooperative level with its hook on
// the program's window, and the picture of the primary surface.
#include "fake_ddraw.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "fake_ddraw_objects.h"
#include "fake_devices.h"
#include "host_memory.h"
#include "plat/user.h"

namespace plat::detail {

namespace fakedd {

// Two depths share 16 bits of storage: 15 gives green five bits (0x03E0), 16 gives it six
// (0x07E0), so code that must tell them apart looks at the green mask. An unlisted depth becomes
// 8-bit palette indices, whose masks are zero.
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

// Built on the first call and not deleted here, so calls that come late, while the process is
// shutting down, still find a live state and mutex.
World& State() {
    static World* world = new World;
    return *world;
}

namespace {

Mode DesktopMode() {
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
            FormatOfBits(DesktopBits())};
}

} // namespace

// The program's mode stays in w.mode while it is switched away; only the answer changes. With 640
// x 480 set, a switch away makes this return the desktop's size, and the switch back returns 640 x
// 480 without setting it again.
Mode DisplayMode(World& w) {
    return w.modeSet && !w.switchedAway ? w.mode : DesktopMode();
}

// The object moves to a local first and its entry is erased, so its destructor runs at the end of
// this function, when the list can be searched or changed again. An object that is not in the list
// is ignored.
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

// ---- the DirectDraw object ------------------------------------------------------------------

namespace {

LRESULT HookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Safe to call with no hook in place, as it then returns at once; the state's two hook fields are
// cleared together.
void Unhook(World& w) {
    if (w.hooked == nullptr) return;
    // The old procedure goes back only if ours is still the window's current one. If something
    // subclassed the window after us, writing the old procedure would cut that later one out of
    // the chain.
    if (GetWindowLongPtrA(w.hooked, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&HookProc)) {
        SetWindowLongPtrA(w.hooked, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(w.original));
    }
    w.hooked = nullptr;
    w.original = nullptr;
}

// One window is hooked at a time: a different window first gives the old one its procedure back.
// For the window already hooked nothing is done, so the saved procedure stays the one found at the
// first hooking.
void Hook(World& w, HWND window) {
    if (w.hooked == window) return;
    Unhook(w);
    const LONG_PTR before =
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HookProc));
    w.hooked = window;
    w.original = reinterpret_cast<WNDPROC>(before);
}

} // namespace

void LoseVideoSurfaces(World& w) {
    for (const auto& o : w.objects) {
        // Only the flag changes; the pixel bytes stay allocated. Surfaces in system memory are
        // passed over, as are objects in the list that are not surfaces.
        if (auto* s = dynamic_cast<FakeSurface*>(o.get()); s && s->InVideoMemory()) s->lost = true;
    }
}

// A new display mode: the surfaces shaped for the old one are lost.
void DisplayChanged(World& w, const Mode& before) {
    // The caller has to take `before` with DisplayMode ahead of its change to the state, or both
    // modes would be equal and no surface would be lost. A change of masks alone, 15 to 16 bits,
    // counts as a change too.
    const Mode now = DisplayMode(w);
    if (now.width != before.width || now.height != before.height || !(now.format == before.format))
        LoseVideoSurfaces(w);
}

class FakeDirectDraw final : public FakeObject, public IDirectDraw {
public:
    explicit FakeDirectDraw(DWORD deviceCaps) : caps(deviceCaps) {}

    ULONG AddRef() override {
        Guard lock(State().mutex);
        return ++refs;
    }
    ULONG Release() override;

    // The level belongs to the shared state, not to this object. Exclusive full-screen hooks the
    // window and takes the level from whoever held it; normal gives it up only if this object
    // holds it. The window and flags are recorded at the end, so the early returns leave them as
    // they were.
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        auto& w = State();
        Guard lock(w.mutex);
        HRESULT code;
        if (Failing("SetCooperativeLevel", code)) return code;
        const DWORD full = DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN;
        // Both flags are needed for this branch. Exclusive without full-screen, or the reverse, is
        // refused further down unless DDSCL_NORMAL is set as well.
        if ((flags & full) == full) {
            if (!IsWindow(window)) return DDERR_INVALIDPARAMS;
            // The exclusive level is the program's: another object of the same program takes
            // it over with its own window (as a driver that replaces another does before the
            // old one goes). The old object's primary no longer is the display's.
            if (w.exclusive && w.exclusive != this && w.primary && w.primary->owner == w.exclusive)
                w.primary = nullptr;
            w.exclusive = this;
            w.switchedAway = false;
            Hook(w, window);
        } else if (flags & DDSCL_NORMAL) {
            // An object that gave the level up leaves the one in force, which is another's.
            if (w.exclusive && w.exclusive != this) return DD_OK;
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

    // Accepts the six listed sizes at 8, 16, 24 or 32 bits. It works without an exclusive level in
    // force, but is refused while another object holds that level.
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
        // Taken before w.mode is overwritten, for the comparison in DisplayChanged. If the program
        // is switched away now, the desktop's mode is in force both before and after, so the new
        // mode is only stored and no surface is lost by it.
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
        // A mode another object set since is that object's to give back.
        if (w.modeSet && w.modeOwner != this) return DD_OK;
        const Mode before = DisplayMode(w);
        // DisplayMode falls back to the desktop's mode as soon as this is false; w.mode keeps its
        // old numbers, which are then not used. With no mode set the two modes are equal and the
        // call does nothing.
        w.modeSet = false;
        DisplayChanged(w, before);
        return DD_OK;
    }

    HRESULT CreateSurface(const DDSURFACEDESC* d, IDirectDrawSurface** made, void*) override;

    // Makes 8-bit palettes only. The new palette starts with one reference, belongs to the list in
    // the state, and names this object as owner, which Release clears later.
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
        // The caller's array must hold 256 entries, as all of them are read. Without
        // DDPCAPS_INITIALIZE the entries stay zero, and `entries` may be null.
        if (flags & DDPCAPS_INITIALIZE) std::copy(entries, entries + 256, palette->entries.begin());
        *made = Adopt(w, std::move(palette));
        return DD_OK;
    }

    HRESULT GetCaps(DDCAPS* device, DDCAPS* emulation) override {
        Guard lock(State().mutex);
        HRESULT code;
        if (Failing("GetCaps", code)) return code;
        // Either pointer may be null, but both sizes are checked before anything is written, so a
        // refused call leaves both structures untouched.
        if ((device && device->dwSize != kCapsSize) ||
            (emulation && emulation->dwSize != kCapsSize)) {
            return DDERR_INVALIDPARAMS;
        }
        if (device) device->dwCaps = caps;
        // The emulation stretches but has no 3D of its own.
        if (emulation) emulation->dwCaps = DDCAPS_BLTSTRETCH;
        return DD_OK;
    }

    // Describes the mode in force, so a program that is switched away reads the desktop's. The
    // pitch is the bare row length, for example 640 x 2 = 1280 at 16 bits, without the rounding
    // that CreateSurface gives to surfaces other than the primary.
    HRESULT GetDisplayMode(DDSURFACEDESC* d) override {
        auto& w = State();
        Guard lock(w.mutex);
        HRESULT code;
        if (Failing("GetDisplayMode", code)) return code;
        if (d == nullptr || d->dwSize != kSurfaceDescSize) return DDERR_INVALIDPARAMS;
        const Mode now = DisplayMode(w);
        d->dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
        d->dwWidth = static_cast<DWORD>(now.width);
        d->dwHeight = static_cast<DWORD>(now.height);
        d->lPitch = now.width * now.format.Bytes();
        DescribeFormat(now.format, d->ddpfPixelFormat);
        return DD_OK;
    }

    HRESULT QueryInterface(const GUID& id, void** object) override {
        auto& w = State();
        Guard lock(w.mutex);
        HRESULT code;
        if (Failing("QueryInterface", code)) return code;
        if (object == nullptr) return DDERR_INVALIDPARAMS;
        *object = nullptr;
        // The result is already null here, so a refused request leaves no stale pointer with the
        // caller. Direct3D is given only if the caps this object was created with include
        // DDCAPS_3D.
        if (!(id == IID_IDirect3D) || !(caps & DDCAPS_3D)) return DDERR_NOINTERFACE;
        *object = MakeDirect3D(w, this);
        return DD_OK;
    }

    DWORD caps;
};

// Two paths: a primary takes its size and format from the display mode, and any other surface
// takes them from the description. In both, video memory is charged before the surface is made, so
// a refusal for lack of it leaves no object behind.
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
        // There is one primary for the whole state, whichever object made it. It can be made again
        // once w.primary is null, as after its owner's last Release or after a takeover of the
        // exclusive level.
        if (w.primary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
        const bool flipping = (caps & DDSCAPS_FLIP) != 0;
        if (flipping) {
            if (w.exclusive != this) return DDERR_NOEXCLUSIVEMODE;
            // A flipping primary has exactly one back buffer, so the memory below is counted for
            // two surfaces.
            if (!(caps & DDSCAPS_COMPLEX) || !(d->dwFlags & DDSD_BACKBUFFERCOUNT) ||
                d->dwBackBufferCount != 1) {
                return DDERR_INVALIDPARAMS;
            }
        }
        const int pitch = display.width * display.format.Bytes();
        // At 640 x 480 and 16 bits the pitch is 1280 and one surface takes 614,400 bytes; a
        // flipping pair takes 1,228,800.
        const std::size_t bytes = static_cast<std::size_t>(pitch) *
                                  static_cast<std::size_t>(display.height) * (flipping ? 2 : 1);
        if (!ChargeVideoMemory(w, bytes)) return DDERR_OUTOFVIDEOMEMORY;
        const DWORD shown = caps | DDSCAPS_VIDEOMEMORY | (flipping ? DDSCAPS_FRONTBUFFER : 0);
        auto* primary = Adopt(w, std::make_unique<FakeSurface>(this, display.width, display.height,
                                                               display.format, shown, pitch));
        if (flipping) {
            // The back buffer keeps the caller's other flags, such as DDSCAPS_FLIP and
            // DDSCAPS_COMPLEX, but not the two that mark the surface on display.
            const DWORD backCaps = (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER)) |
                                   DDSCAPS_BACKBUFFER | DDSCAPS_VIDEOMEMORY;
            auto* back = Adopt(w, std::make_unique<FakeSurface>(this, display.width, display.height,
                                                                display.format, backCaps, pitch));
            back->refs = 0; // it is the primary's until the program asks for it
            back->front = primary;
            primary->backBuffer = back;
        }
        // The whole charge, back buffer included, is booked on the primary; the back buffer's own
        // `charged` stays 0, so the pair is not counted twice.
        primary->charged = bytes;
        w.primary = primary;
        *made = primary;
        return DD_OK;
    }
    // The 4096 limit also keeps the pitch and size sums small: the largest surface, 4096 x 4096 at
    // 32 bits, takes 64 MiB, which fits the int and size_t arithmetic below.
    if (!(d->dwFlags & DDSD_WIDTH) || !(d->dwFlags & DDSD_HEIGHT) || d->dwWidth == 0 ||
        d->dwHeight == 0 || d->dwWidth > 4096 || d->dwHeight > 4096) {
        return DDERR_INVALIDPARAMS;
    }
    // Without a pixel format in the description the surface takes the display's. A Z-buffer is
    // handled first, so a pixel format given along with it is not read.
    Format format = display.format;
    if (caps & DDSCAPS_ZBUFFER) {
        // Depths are kept at 16 bits, the one depth the devices here list.
        if (!(d->dwFlags & DDSD_ZBUFFERBITDEPTH) || d->dwZBufferBitDepth != 16)
            return DDERR_INVALIDPIXELFORMAT;
        format = {16, 0, 0, 0};
    } else if (d->dwFlags & DDSD_PIXELFORMAT) {
        const DDPIXELFORMAT& f = d->ddpfPixelFormat;
        if (f.dwSize != kPixelFormatSize) return DDERR_INVALIDPARAMS;
        if (f.dwFlags & DDPF_PALETTEINDEXED8) {
            format = {8, 0, 0, 0};
        } else if ((f.dwFlags & DDPF_RGB) &&
                   (f.dwRGBBitCount == 16 || f.dwRGBBitCount == 24 || f.dwRGBBitCount == 32)) {
            // Computed in 64 bits because a shift by 32 would be undefined in a 32-bit type. For
            // 16 bits the limit is 65,535, so a mask of 0xFF0000 is refused. Masks must also be
            // non-zero and share no bit with each other.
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
    DWORD placed = caps;
    // With this switch on, a texture that did not ask for system memory is put there anyway.
    // DDSCAPS_ALLOCONLOAD is dropped with the video flag, as there is no video memory left to take
    // later.
    if ((caps & DDSCAPS_TEXTURE) && !(caps & DDSCAPS_SYSTEMMEMORY) && w.texturesInSystemMemory)
        placed = (caps & ~(DDSCAPS_VIDEOMEMORY | DDSCAPS_ALLOCONLOAD)) | DDSCAPS_SYSTEMMEMORY;
    // A surface that names no place goes to video memory. The flag is written into its caps, and
    // InVideoMemory, which decides whether it can be lost, reads the same caps.
    if (!(placed & DDSCAPS_SYSTEMMEMORY)) placed |= DDSCAPS_VIDEOMEMORY;
    // Video memory is taken now, or by a texture that allocates on load at its first Load.
    const std::size_t bytes = static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height);
    const bool chargeNow = (placed & DDSCAPS_VIDEOMEMORY) && !(placed & DDSCAPS_ALLOCONLOAD);
    if (chargeNow && !ChargeVideoMemory(w, bytes)) return DDERR_OUTOFVIDEOMEMORY;
    auto* surface =
        Adopt(w, std::make_unique<FakeSurface>(this, width, height, format, placed, pitch));
    if (chargeNow) surface->charged = bytes;
    *made = surface;
    return DD_OK;
}

// The last release undoes what this object did to the shared state before it is destroyed: level
// and hook, display mode, primary, and the owner pointers of its surfaces and palettes. An earlier
// release only counts down.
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
    // Has to follow the clearing of both the level and the mode, since it compares `before` with
    // what is then in force. The loss reaches the video surfaces of other objects too.
    DisplayChanged(w, before);
    // Its surfaces and palettes stay until released, without a device; the display shows
    // its primary no more.
    if (w.primary && w.primary->owner == this) w.primary = nullptr;
    // These pointers would dangle once this object is gone. A surface with a null owner reports
    // itself as lost, and a palette with one refuses SetEntries.
    for (const auto& o : w.objects) {
        if (auto* s = dynamic_cast<FakeSurface*>(o.get()); s && s->owner == this)
            s->owner = nullptr;
        if (auto* p = dynamic_cast<FakePalette*>(o.get()); p && p->owner == this)
            p->owner = nullptr;
    }
    // Deletes this object, so no member may be used afterwards; the lock is on the state's mutex,
    // which outlives it.
    Destroy(w, this);
    return 0;
}

namespace {

// Watches the hooked window for activation changes and for its end, then passes every message on.
// The state is changed under the lock, but the next procedure is called after the lock is
// released, so the program's code does not run while holding it.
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
            // Called in its own right because DisplayChanged compares modes only: if the program
            // runs in the desktop's own mode, the switch shows no difference, yet its video
            // surfaces must still be lost.
            if (wParam == 0) LoseVideoSurfaces(w);
            DisplayChanged(w, before);
        }
        // The window is about to be gone, so it is forgotten and Unhook will not touch a dead
        // handle later. `next` was read above, so this message still reaches the original
        // procedure.
        if (window == w.hooked && message == WM_NCDESTROY) {
            w.hooked = nullptr;
            w.original = nullptr;
        }
    }
    if (next) {
        ProgramHeapScope program;
        return next(window, message, wParam, lParam);
    }
    return DefWindowProcA(window, message, wParam, lParam);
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

// A pixel format's channels turned into 8-bit colours: each channel's place and width are found
// once, and a channel of up to 8 bits is widened through a table, so that a whole surface is
// read at a few operations a pixel.
class ColourDecoder {
public:
    explicit ColourDecoder(const Format& f) : red_(f.red), green_(f.green), blue_(f.blue) {}

    Rgb operator()(std::uint32_t value) const {
        return MakeRgb(red_(value), green_(value), blue_(value));
    }

private:
    struct Channel {
        explicit Channel(DWORD mask) : mask(mask) {
            if (mask == 0) return;
            // For the mask 0x07E0 this finds shift 5, and the next loop finds 6 bits. Ending that
            // loop at 32 keeps a mask that reaches the top bit from causing an undefined shift.
            while (!(mask & (1u << shift)))
                ++shift;
            while (shift + bits < 32 && (mask & (1u << (shift + bits))))
                ++bits;
            if (bits < 8) {
                for (std::uint32_t v = 0; v < (1u << bits); ++v)
                    widened[v] = static_cast<std::uint8_t>(Widen(v, bits));
            }
        }
        int operator()(std::uint32_t value) const {
            if (mask == 0) return 0;
            const std::uint32_t v = (value & mask) >> shift;
            return bits < 8 ? widened[v] : static_cast<int>(v >> (bits - 8));
        }
        DWORD mask;
        int shift = 0;
        int bits = 0;
        // Tables are filled for widths up to 7 bits, so 128 entries are enough. Wider channels
        // keep their top eight bits by a shift instead.
        std::array<std::uint8_t, 128> widened{};
    };
    Channel red_, green_, blue_;
};

} // namespace

bool ChargeVideoMemory(World& w, std::size_t bytes) {
    // The remainder is formed with min so that it cannot wrap below zero when more is in use than
    // the budget allows; it is then 0, and any request above 0 bytes fails. A refused request
    // changes nothing.
    if (bytes > w.videoBudget - std::min(w.videoBudget, w.videoUsed)) return false;
    w.videoUsed += bytes;
    return true;
}

} // namespace fakedd

using namespace fakedd;

// ---- the entry point and the control surface ------------------------------------------------

HRESULT FakeDirectDrawCreate(GUID* device, IDirectDraw** object, void* outer) {
    HostHeapScope hostHeap;
    auto& w = State();
    Guard lock(w.mutex);
    HRESULT code;
    if (Failing("DirectDrawCreate", code)) return code;
    if (object == nullptr || outer != nullptr) return DDERR_INVALIDPARAMS;
    // The primary display stretches and has 3D; an extra adapter has what the test gave it.
    DWORD caps = DDCAPS_3D | DDCAPS_BLTSTRETCH;
    if (device != nullptr) {
        auto it = std::find_if(w.adapters.begin(), w.adapters.end(),
                               [device](const Adapter& a) { return a.guid == *device; });
        if (it == w.adapters.end()) return DDERR_INVALIDPARAMS;
        caps = it->caps;
    }
    *object = Adopt(w, std::make_unique<FakeDirectDraw>(caps));
    return DD_OK;
}

// Reports the primary display first, with a null GUID, then the adapters in list order, and stops
// when the callback returns false. DD_OK is returned in that case too.
HRESULT FakeDirectDrawEnumerateA(LPDDENUMCALLBACKA callback, void* context) {
    HostHeapScope hostHeap;
    std::vector<Adapter> adapters;
    {
        auto& w = State();
        Guard lock(w.mutex);
        HRESULT code;
        if (Failing("DirectDrawEnumerateA", code)) return code;
        if (callback == nullptr) return DDERR_INVALIDPARAMS;
        // A copy, so the list may change while the callbacks run without the lock, and the GUIDs
        // and names they are given stay valid until this function returns.
        adapters = w.adapters;
    }
    // The callbacks run without the lock: they create objects on the devices they hear of.
    std::string description = "Primary Display Driver", name = "display";
    // Declared after the strings and the adapter copy, so it ends before they are destroyed.
    ProgramHeapScope program;
    if (!callback(nullptr, description.data(), name.data(), context)) return DD_OK;
    for (Adapter& a : adapters) {
        if (!callback(&a.guid, a.description.data(), a.name.data(), context)) break;
    }
    return DD_OK;
}

DirectDrawView ReadDirectDraw() {
    auto& w = State();
    Guard lock(w.mutex);
    DirectDrawView v;
    for (const auto& o : w.objects) {
        ++v.all;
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
    // Undoes the shared storage size of FormatOfBits: 16 bits with a green mask of 0x03E0 is
    // reported as 15, and with 0x07E0 as 16.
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
    return w.primary != nullptr && w.exclusive != nullptr && w.primary->owner == w.exclusive &&
           !w.switchedAway;
}

// Turns the primary's pixels into plain colours, whatever its format. On false the picture is left
// as it was. A primary made without an exclusive level is read as well, unlike in DirectDrawShown.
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
            // The GDI lock is taken while the DirectDraw lock is held, here and in
            // DirectDrawStamp. Code that needs both should keep this order, or two threads could
            // wait on each other.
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
    const ColourDecoder decode(s->format);
    const auto width = static_cast<std::size_t>(s->width);
    for (int y = 0; y < s->height; ++y) {
        const BYTE* row = s->Row(y);
        // The output is packed by width while the source rows advance by pitch, so padding at the
        // end of a surface row does not reach the picture.
        Rgb* out = &picture.pixels[static_cast<std::size_t>(y) * width];
        for (std::size_t x = 0; x < width; ++x) {
            const BYTE* at = row + x * static_cast<std::size_t>(bytes);
            switch (bytes) {
            case 1:
                out[x] = colours[at[0]];
                break;
            case 2:
                out[x] = decode(static_cast<std::uint32_t>(at[0] | at[1] << 8));
                break;
            case 3:
                // The lowest byte comes first: bytes 0x11, 0x22, 0x33 make the value 0x332211, to
                // which the masks then apply.
                out[x] = decode(static_cast<std::uint32_t>(at[0] | at[1] << 8 | at[2] << 16));
                break;
            default: {
                std::uint32_t value = 0;
                std::memcpy(&value, at, sizeof value);
                out[x] = decode(value);
            }
            }
        }
    }
    return true;
}

// Lets a caller notice a change without decoding the picture. It must use the same conditions and
// colour sources as DirectDrawPicture; a change made in one belongs in the other.
std::optional<std::uint64_t> DirectDrawStamp() {
    auto& w = State();
    Guard lock(w.mutex);
    FakeSurface* s = w.primary;
    if (s == nullptr || (w.exclusive && w.switchedAway)) return std::nullopt;
    // The shape goes in first, so equal bytes read at another size or with other masks give a
    // different input. Every field is widened to 64 bits, which leaves no padding in the array.
    const std::uint64_t shape[6] = {static_cast<std::uint64_t>(s->width),
                                    static_cast<std::uint64_t>(s->height),
                                    static_cast<std::uint64_t>(s->format.bits),
                                    s->format.red,
                                    s->format.green,
                                    s->format.blue};
    std::uint64_t stamp = StampBytes(kStampStart, shape, sizeof shape);
    if (s->format.bits == 8) {
        // The colours as DirectDrawPicture takes them: the palette's, or the system palette's.
        Rgb colours[256] = {};
        if (s->palette) {
            for (int i = 0; i < 256; ++i) {
                const PALETTEENTRY& e = s->palette->entries[static_cast<std::size_t>(i)];
                colours[i] = MakeRgb(e.peRed, e.peGreen, e.peBlue);
            }
        } else {
            auto& g = Gdi();
            GdiLock gdi(g.mutex);
            for (int i = 0; i < 256; ++i)
                colours[i] = SystemColourLocked(i);
        }
        stamp = StampBytes(stamp, colours, sizeof colours);
    }
    // The whole buffer is hashed, row padding included, so a change in the padding alone can alter
    // the stamp though the picture stays the same.
    return StampBytes(stamp, s->pixels.data(), s->pixels.size());
}

HWND DirectDrawWindow() {
    auto& w = State();
    Guard lock(w.mutex);
    return w.window;
}

void ResetDirectDraw() {
    auto& w = State();
    Guard lock(w.mutex);
    // Comes first, while the hooked window and its saved procedure are still known.
    Unhook(w);
    // Everything goes at once: no surface gives its palette back one by one.
    std::vector<std::unique_ptr<FakeObject>> objects = std::move(w.objects);
    w.objects.clear();
    // All objects are unlinked before the first is destroyed, as a destructor could otherwise
    // follow a pointer to one already gone. The state's list is empty meanwhile, so a search of it
    // finds nothing.
    for (auto& o : objects)
        o->Unlink();
    objects.clear();
    // The counters and handle tables are reset after the objects are destroyed, so whatever a
    // destructor does to them is overwritten here.
    w.videoUsed = 0;
    w.adapters.clear();
    w.drivers = DefaultDrivers();
    w.videoBudget = World::kDefaultVideoBudget;
    w.texturesInSystemMemory = false;
    w.nextHandle = 1;
    w.textureHandles.clear();
    w.materialHandles.clear();
    w.journal.clear();
    w.unknownTextureHandles = 0;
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
