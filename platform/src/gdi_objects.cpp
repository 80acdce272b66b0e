// Device contexts of windows and of memory, the selection and deletion of drawing objects,
// and DIB sections.
#include <algorithm>
#include <cstring>

#include "gdi_state.h"
#include "gdi_text.h"
#include "host_memory.h"
#include "plat/kernel.h"
#include "window_system.h"

namespace plat::detail {

namespace {

// Handles are numbers made from a base and a counter, not addresses. Contexts and objects have
// bases of their own; the counters are raised before use, so the first handles are 0x01000010 and
// 0x02000010.
constexpr std::uintptr_t kContextBase = 0x01000000;
constexpr std::uintptr_t kObjectBase = 0x02000000;
constexpr std::uintptr_t kHandleStep = 0x10;

std::uintptr_t Key(const void* handle) {
    return reinterpret_cast<std::uintptr_t>(handle);
}

// The stock objects every context starts with.
void MakeStockObjectsLocked(GdiState& g) {
    auto bitmap = std::make_unique<Dib>();
    bitmap->width = 1;
    bitmap->height = 1;
    bitmap->bitCount = 8;
    // Rows are padded to whole 32-bit units, so even a single 8-bit pixel takes 4 bytes.
    bitmap->stride = 4;
    bitmap->colourCount = 2;
    bitmap->colours[1] = {255, 255, 255, 0};
    bitmap->bits = std::make_unique<BYTE[]>(4);
    // Not being a section lets SelectObject put this bitmap into many contexts at once, and makes
    // SetDIBColorTable refuse it.
    bitmap->section = false;
    std::uintptr_t key = NewObjectKeyLocked(g);
    g.bitmaps[key] = std::move(bitmap);
    g.stockBitmap = reinterpret_cast<HBITMAP>(key);

    auto palette = std::make_unique<Palette>();
    palette->stock = true;
    auto system = DefaultSystemPalette();
    // The stock palette is made of the first ten system colours and those from 246 on.
    for (int i = 0; i < 10; ++i)
        palette->entries.push_back(system[static_cast<std::size_t>(i)]);
    for (int i = 246; i < kPaletteSize; ++i)
        palette->entries.push_back(system[static_cast<std::size_t>(i)]);
    // Maps each stock entry to the system slot it came from: 0 to 9 stay as they are, 10 becomes
    // 246 and 19 becomes 255.
    for (int i = 0; i < 20; ++i)
        palette->mapping.push_back(static_cast<BYTE>(i < 10 ? i : 236 + i));
    key = NewObjectKeyLocked(g);
    g.palettes[key] = std::move(palette);
    g.stockPalette = reinterpret_cast<HPALETTE>(key);
}

// Makes a context for a window or for the screen. Only the window kind gets a framebuffer, and a
// failure to get one means an invalid window handle.
HDC NewWindowContext(HWND window, DcKind kind) {
    auto context = std::make_unique<DeviceContext>();
    context->kind = kind;
    context->window = window;
    if (kind == DcKind::Window) {
        // WindowFramebuffer takes the window lock and then the GDI lock itself, so it is called
        // before the GDI lock is taken below.
        context->framebuffer = WindowFramebuffer(window);
        if (!context->framebuffer) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
    }
    auto& g = Gdi();
    GdiLock lock(g.mutex);
    context->palette = g.stockPalette;
    return NewContextLocked(std::move(context));
}

// Takes the window's paint area out of the window system: the window has nothing left to
// paint. Answers the area in client coordinates (empty when there was none).
RECT TakeUpdateArea(HWND window) {
    auto& s = Sys();
    Lock lock(s.mutex);
    Window* w = FindWindowLocked(window);
    if (!w || !w->hasUpdate) return {};
    // Only the flag is cleared; the rectangle remains in the window and is still there to be
    // answered.
    w->hasUpdate = false;
    return w->update;
}

// Accepts only the headers that CreateDIBSection can turn into a bitmap. A negative height is
// valid and means that the top row comes first.
bool CheckDibHeader(const BITMAPINFOHEADER& h) {
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0) return false;
    // INT32_MIN has no positive counterpart, so negating it for the height would overflow. A plane
    // count of 0 is let through as well as 1.
    if (h.biHeight == INT32_MIN || (h.biPlanes != 1 && h.biPlanes != 0)) return false;
    // Bit fields make sense only at 16 and 32 bits, where masks say which bits hold each colour.
    switch (h.biBitCount) {
    case 8:
    case 24:
        return h.biCompression == BI_RGB;
    case 16:
    case 32:
        return h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS;
    default:
        return false;
    }
}

// A mask must be one run of set bits.
bool IsOneRun(std::uint32_t mask) {
    if (mask == 0) return false;
    // Ends because the mask has at least one set bit.
    while (!(mask & 1))
        mask >>= 1;
    // A run shifted down to bit 0 shares no bit with its successor: 0x7C00 becomes 0x1F, and 0x1F
    // & 0x20 is 0. The mask 0x0500 becomes 5, and 5 & 6 is 4, so it is rejected.
    return (mask & (mask + 1)) == 0;
}

} // namespace

// Bitmaps and palettes draw from the same counter, so a key found in one map cannot also be in the
// other.
std::uintptr_t NewObjectKeyLocked(GdiState& g) {
    ++g.nextObject;
    return kObjectBase + g.nextObject * kHandleStep;
}

// The state is made on first use, once even with several threads, and is never destroyed, so it
// remains usable while the program shuts down.
GdiState& Gdi() {
    static GdiState* state = [] {
        auto* made = new GdiState;
        made->systemPalette = DefaultSystemPalette();
        // The state is passed in because a call to Gdi() from inside its own initialiser would
        // enter that initialiser again.
        MakeStockObjectsLocked(*made);
        return made;
    }();
    return *state;
}

// Returns the one state object to its starting values in place, so references to it stay valid.
// Handles given out earlier are gone, and as the counters restart, the same numbers will be given
// out again.
void ResetGdi() {
    auto& g = Gdi();
    GdiLock lock(g.mutex);
    g.desktopBits = kDefaultDesktopBits;
    g.systemPalette = DefaultSystemPalette();
    g.owner.fill(nullptr);
    g.paletteUse = SYSPAL_STATIC;
    // Raised and not reset, so a stamp taken before the reset does not match the new palette by
    // accident.
    ++g.paletteGeneration;
    g.bitmaps.clear();
    g.palettes.clear();
    g.contexts.clear();
    g.nextObject = 0;
    g.nextContext = 0;
    // Must come after the maps are cleared and the counter restarted, or the stock objects would
    // be thrown away with the rest.
    MakeStockObjectsLocked(g);
    g.mouse = {};
    g.screenSaverActive = true;
    // The GDI lock is given up before the fonts are reset.
    lock.unlock();
    ResetFonts();
}

// Null for an unknown handle. The pointer is good only while the caller holds the GDI lock, since
// another thread may erase the context after that.
DeviceContext* FindContextLocked(HDC dc) {
    auto& g = Gdi();
    auto it = g.contexts.find(Key(dc));
    return it == g.contexts.end() ? nullptr : it->second.get();
}

Dib* FindBitmapLocked(HGDIOBJ bitmap) {
    auto& g = Gdi();
    auto it = g.bitmaps.find(Key(bitmap));
    return it == g.bitmaps.end() ? nullptr : it->second.get();
}

Palette* FindPaletteLocked(HGDIOBJ palette) {
    auto& g = Gdi();
    auto it = g.palettes.find(Key(palette));
    return it == g.palettes.end() ? nullptr : it->second.get();
}

// Only memory contexts draw into a bitmap, so the other kinds answer null.
Dib* SelectedDibLocked(const DeviceContext& dc) {
    return dc.kind == DcKind::Memory ? FindBitmapLocked(dc.bitmap) : nullptr;
}

// Takes ownership of the context; from here on the map holds it until ReleaseDC, EndPaint,
// DeleteDC or ResetGdi erases it.
HDC NewContextLocked(std::unique_ptr<DeviceContext> context) {
    auto& g = Gdi();
    ++g.nextContext;
    std::uintptr_t key = kContextBase + g.nextContext * kHandleStep;
    g.contexts[key] = std::move(context);
    return reinterpret_cast<HDC>(key);
}

} // namespace plat::detail

namespace plat {

namespace {

using detail::GdiLock;

constexpr DWORD kInvalidHandle = 6;
constexpr DWORD kInvalidParameter = 87;

} // namespace

// A null window asks for the whole screen.
HDC GetDC(HWND window) {
    detail::HostHeapScope hostHeap;
    return detail::NewWindowContext(window,
                                    window ? detail::DcKind::Window : detail::DcKind::Screen);
}

int ReleaseDC(HWND window, HDC dc) {
    detail::HostHeapScope hostHeap;
    auto& g = detail::Gdi();
    GdiLock lock(g.mutex);
    detail::DeviceContext* context = detail::FindContextLocked(dc);
    // Each kind of context has its own way out: memory contexts go through DeleteDC and painting
    // ones through EndPaint. The window must also be the one the context was made for, which is
    // null for the screen.
    if (!context || context->kind == detail::DcKind::Memory || context->painting ||
        context->window != window) {
        return 0;
    }
    g.contexts.erase(reinterpret_cast<std::uintptr_t>(dc));
    return 1;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    detail::HostHeapScope hostHeap;
    if (!paint) return nullptr;
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Taking the area marks the window as painted at once, not at EndPaint, so an area invalidated
    // during painting counts as new.
    RECT area = detail::TakeUpdateArea(window);
    HDC dc = detail::NewWindowContext(window, detail::DcKind::Window);
    if (!dc) return nullptr;
    {
        auto& g = detail::Gdi();
        GdiLock lock(g.mutex);
        // NewWindowContext answers only a handle, so the context is looked up again to mark it as
        // painting and limit it to the update area.
        detail::DeviceContext* context = detail::FindContextLocked(dc);
        context->painting = true;
        context->clip = area;
    }
    *paint = {};
    paint->hdc = dc;
    paint->rcPaint = area;
    return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    detail::HostHeapScope hostHeap;
    if (!paint) return 0;
    auto& g = detail::Gdi();
    GdiLock lock(g.mutex);
    detail::DeviceContext* context = detail::FindContextLocked(paint->hdc);
    // Only a context that BeginPaint made for this window is erased. Anything else is ignored and
    // still answers 1; only a null paint structure answers 0.
    if (context && context->painting && context->window == window) {
        g.contexts.erase(reinterpret_cast<std::uintptr_t>(paint->hdc));
    }
    return 1;
}

HDC CreateCompatibleDC(HDC reference) {
    detail::HostHeapScope hostHeap;
    auto& g = detail::Gdi();
    GdiLock lock(g.mutex);
    // The reference is only checked for existence; nothing is copied from it. The new context
    // starts with the stock palette and the 1x1 stock bitmap.
    if (reference && !detail::FindContextLocked(reference)) {
        SetLastError(kInvalidHandle);
        return nullptr;
    }
    auto context = std::make_unique<detail::DeviceContext>();
    context->kind = detail::DcKind::Memory;
    context->palette = g.stockPalette;
    context->bitmap = g.stockBitmap;
    return detail::NewContextLocked(std::move(context));
}

BOOL DeleteDC(HDC dc) {
    detail::HostHeapScope hostHeap;
    auto& g = detail::Gdi();
    GdiLock lock(g.mutex);
    detail::DeviceContext* context = detail::FindContextLocked(dc);
    if (!context || context->kind != detail::DcKind::Memory) {
        SetLastError(kInvalidHandle);
        return 0;
    }
    // Frees the bitmap from this context so that it can be deleted or selected elsewhere; the
    // bitmap itself lives on.
    if (detail::Dib* bitmap = detail::FindBitmapLocked(context->bitmap)) {
        if (bitmap->selectedInto == dc) bitmap->selectedInto = nullptr;
    }
    g.contexts.erase(reinterpret_cast<std::uintptr_t>(dc));
    return 1;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    detail::HostHeapScope hostHeap;
    // Fonts are kept apart from bitmaps and palettes and are handled before the GDI lock is taken
    // here.
    if (detail::IsFontObject(object)) return detail::SelectFontInto(dc, object);
    auto& g = detail::Gdi();
    GdiLock lock(g.mutex);
    detail::DeviceContext* context = detail::FindContextLocked(dc);
    detail::Dib* bitmap = detail::FindBitmapLocked(object);
    if (!context || !bitmap || context->kind != detail::DcKind::Memory) {
        // A known context means that the object or the kind of context was wrong; otherwise the
        // context handle itself was.
        SetLastError(context ? kInvalidParameter : kInvalidHandle);
        return nullptr;
    }
    auto handle = static_cast<HBITMAP>(object);
    // A section can be in one context at a time. Selecting it again into the same context is
    // allowed.
    if (bitmap->section && bitmap->selectedInto && bitmap->selectedInto != dc) {
        SetLastError(kInvalidParameter);
        return nullptr;
    }
    HBITMAP previous = context->bitmap;
    // The old bitmap is released before the new one is marked. If both are the same, the mark is
    // cleared here and set again below; the other order would leave a selected bitmap unmarked and
    // open to deletion.
    if (detail::Dib* old = detail::FindBitmapLocked(previous)) {
        if (old->selectedInto == dc) old->selectedInto = nullptr;
    }
    context->bitmap = handle;
    if (bitmap->section) bitmap->selectedInto = dc;
    return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
    detail::HostHeapScope hostHeap;
    if (detail::DeleteFontObject(object)) return 1;
    auto& g = detail::Gdi();
    GdiLock lock(g.mutex);
    // Stock objects are shared by all contexts, so deleting them reports success and does nothing.
    if (object == g.stockBitmap || object == g.stockPalette) return 1;
    auto key = reinterpret_cast<std::uintptr_t>(object);
    if (detail::Dib* bitmap = detail::FindBitmapLocked(object)) {
        // A selected section stays, because its context still refers to it.
        if (bitmap->selectedInto) return 0;
        g.bitmaps.erase(key);
        return 1;
    }
    if (detail::FindPaletteLocked(object)) {
        // Unlike a bitmap, a palette can be deleted while in use: contexts that hold it fall back
        // to the stock palette.
        for (auto& [k, context] : g.contexts) {
            if (context->palette == object) context->palette = g.stockPalette;
        }
        // Slots the palette owned lose their owner but keep their colours, so the screen does not
        // change.
        for (HPALETTE& owner : g.owner) {
            if (owner == object) owner = nullptr;
        }
        g.palettes.erase(key);
        return 1;
    }
    SetLastError(kInvalidHandle);
    return 0;
}

BOOL GdiFlush() {
    return 1;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD) {
    detail::HostHeapScope hostHeap;
    // Cleared first so that every failure below leaves the caller with a null pointer.
    if (bits) *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section) {
        SetLastError(kInvalidParameter);
        return nullptr;
    }
    const BITMAPINFOHEADER header = info->bmiHeader;
    if (!detail::CheckDibHeader(header)) {
        SetLastError(kInvalidParameter);
        return nullptr;
    }
    auto dib = std::make_unique<detail::Dib>();
    dib->width = header.biWidth;
    dib->bottomUp = header.biHeight > 0;
    dib->height = dib->bottomUp ? header.biHeight : -header.biHeight;
    dib->bitCount = header.biBitCount;
    // Rounds each row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // is 4, times 4 makes 16 bytes. The 64-bit arithmetic keeps large sizes from wrapping before
    // the limit is checked.
    std::uint64_t stride = (static_cast<std::uint64_t>(dib->width) * dib->bitCount + 31) / 32 * 4;
    std::uint64_t size = stride * static_cast<std::uint64_t>(dib->height);
    if (size > detail::kMaxDibBytes) {
        SetLastError(kInvalidParameter);
        return nullptr;
    }
    dib->stride = static_cast<int>(stride);
    // Masks or colours start right after the header, whose length is taken from biSize because it
    // may be longer than the basic one.
    const auto* table = reinterpret_cast<const BYTE*>(info) + header.biSize;
    if (header.biCompression == BI_BITFIELDS) {
        std::memcpy(dib->masks, table, sizeof dib->masks);
        std::uint32_t all = dib->masks[0] | dib->masks[1] | dib->masks[2];
        bool overlap = (dib->masks[0] & dib->masks[1]) || (dib->masks[1] & dib->masks[2]) ||
                       (dib->masks[0] & dib->masks[2]);
        // At 16 bits per pixel a mask may not reach above bit 15.
        bool fits = dib->bitCount == 32 || (all >> 16) == 0;
        if (overlap || !fits || !detail::IsOneRun(dib->masks[0]) ||
            !detail::IsOneRun(dib->masks[1]) || !detail::IsOneRun(dib->masks[2])) {
            SetLastError(kInvalidParameter);
            return nullptr;
        }
    } else if (dib->bitCount == 16) {
        dib->masks[0] = 0x7C00;
        dib->masks[1] = 0x03E0;
        dib->masks[2] = 0x001F;
    } else if (dib->bitCount == 32) {
        dib->masks[0] = 0xFF0000;
        dib->masks[1] = 0x00FF00;
        dib->masks[2] = 0x0000FF;
    } else if (dib->bitCount == 8) {
        UINT used = header.biClrUsed;
        dib->colourCount = detail::kPaletteSize;
        // Zero means a full table, and larger counts are cut to it. The bitmap still has a full
        // table when fewer colours are given; only the given ones are copied.
        UINT count = used == 0 || used > detail::kPaletteSize ? detail::kPaletteSize : used;
        std::memcpy(dib->colours.data(), table, count * sizeof(RGBQUAD));
    }
    // The pixels start as zero.
    dib->bits = std::make_unique<BYTE[]>(static_cast<std::size_t>(size));
    // The address is taken before the bitmap moves into the map. Moving its owner does not move
    // the buffer, so the caller can write pixels there until the bitmap is deleted.
    void* start = dib->bits.get();
    auto& g = detail::Gdi();
    GdiLock lock(g.mutex);
    std::uintptr_t key = detail::NewObjectKeyLocked(g);
    g.bitmaps[key] = std::move(dib);
    if (bits) *bits = start;
    return reinterpret_cast<HBITMAP>(key);
}

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours) {
    detail::HostHeapScope hostHeap;
    auto& g = detail::Gdi();
    GdiLock lock(g.mutex);
    detail::DeviceContext* context = detail::FindContextLocked(dc);
    detail::Dib* dib = context ? detail::SelectedDibLocked(*context) : nullptr;
    // The check on start also keeps the subtraction below from wrapping.
    if (!dib || !dib->section || dib->bitCount != 8 || !colours ||
        start >= static_cast<UINT>(dib->colourCount)) {
        return 0;
    }
    // Cuts the run at the end of the table: with 256 colours, start 250 and count 10 set 6
    // entries, and 6 is answered.
    UINT set = std::min(count, static_cast<UINT>(dib->colourCount) - start);
    std::copy_n(colours, set, dib->colours.begin() + start);
    return set;
}

} // namespace plat
