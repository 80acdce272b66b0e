// Logical palettes, the system palette with its static colours, palette realisation, and what
// the desktop reports of itself.
#include <algorithm>
#include <cstring>

#include "gdi_state.h"
#include "host_memory.h"
#include "plat/kernel.h"
#include "window_system.h"

namespace plat::detail {

namespace {

constexpr int kStaticLow = 10;   // entries 0 to 9 are static
constexpr int kStaticHigh = 246; // and 246 to 255
constexpr int kStaticCount = 20;

// The static colours a palette display starts with, low ten then high ten.
constexpr BYTE kStaticColours[kStaticCount][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};

// A component of `bits` bits widened to 8 by repeating its bits from the top, so that full
// intensity stays full (5 bits: 16 becomes 132, 31 becomes 255).
int Widen(int value, int bits) {
    int wide = 0;
    for (int shift = 8 - bits; shift > -bits; shift -= bits)
        wide |= shift >= 0 ? value << shift : value >> -shift;
    return wide & 0xFF;
}

int Reduce(int component, int bits) {
    return Widen(component >> (8 - bits), bits);
}

Rgb EntryColour(const PALETTEENTRY& e) {
    return MakeRgb(e.peRed, e.peGreen, e.peBlue);
}

bool SameColour(const PALETTEENTRY& a, const PALETTEENTRY& b) {
    return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
}

// Maps a palette onto the system palette. In the foreground every entry that is not static
// is free for it; in the background only those no palette holds. Answers how many system
// entries changed colour.
int RealizeOnSystemLocked(HPALETTE handle, Palette& palette, bool foreground) {
    auto& g = Gdi();
    std::array<bool, kPaletteSize> used{};
    for (int i = 0; i < kPaletteSize; ++i) {
        auto at = static_cast<std::size_t>(i);
        if (foreground && g.owner[at] && !IsStaticEntryLocked(i)) g.owner[at] = nullptr;
        if (g.owner[at] == handle) g.owner[at] = nullptr; // its own earlier entries are free
        used[at] = IsStaticEntryLocked(i) || g.owner[at] != nullptr;
    }
    auto before = g.systemPalette;
    palette.mapping.assign(palette.entries.size(), 0);
    for (std::size_t i = 0; i < palette.entries.size(); ++i) {
        const PALETTEENTRY& e = palette.entries[i];
        if (e.peFlags & PC_EXPLICIT) {
            palette.mapping[i] = e.peRed; // the low byte of the index in the low word
            continue;
        }
        int found = -1;
        if (!(e.peFlags & (PC_RESERVED | PC_NOCOLLAPSE))) {
            for (int j = 0; j < kPaletteSize && found < 0; ++j) {
                auto at = static_cast<std::size_t>(j);
                if (used[at] && SameColour(g.systemPalette[at], e)) found = j;
            }
        }
        if (found < 0) {
            auto free = std::find(used.begin(), used.end(), false);
            if (free != used.end()) {
                found = static_cast<int>(free - used.begin());
                auto at = static_cast<std::size_t>(found);
                g.systemPalette[at] = {e.peRed, e.peGreen, e.peBlue, 0};
                g.owner[at] = handle;
                used[at] = true;
            }
        }
        if (found < 0) {
            // Nothing is free: the nearest colour that is on the screen.
            std::array<PALETTEENTRY, kPaletteSize> taken{};
            std::array<int, kPaletteSize> index{};
            int count = 0;
            for (int j = 0; j < kPaletteSize; ++j) {
                if (!used[static_cast<std::size_t>(j)]) continue;
                taken[static_cast<std::size_t>(count)] =
                    g.systemPalette[static_cast<std::size_t>(j)];
                index[static_cast<std::size_t>(count++)] = j;
            }
            found =
                index[static_cast<std::size_t>(NearestIndex(taken.data(), count, EntryColour(e)))];
        }
        palette.mapping[i] = static_cast<BYTE>(found);
    }
    int changed = 0;
    for (std::size_t j = 0; j < before.size(); ++j) {
        if (!SameColour(before[j], g.systemPalette[j])) ++changed;
    }
    if (changed) ++g.paletteGeneration;
    return changed;
}

} // namespace

std::array<PALETTEENTRY, kPaletteSize> DefaultSystemPalette() {
    std::array<PALETTEENTRY, kPaletteSize> palette{};
    for (int i = 0; i < kStaticCount; ++i) {
        int at = i < kStaticLow ? i : kStaticHigh + i - kStaticLow;
        auto& e = palette[static_cast<std::size_t>(at)];
        e.peRed = kStaticColours[i][0];
        e.peGreen = kStaticColours[i][1];
        e.peBlue = kStaticColours[i][2];
    }
    return palette;
}

bool PaletteDesktopLocked() {
    return Gdi().desktopBits == 8;
}

bool IsStaticEntryLocked(int index) {
    if (index == 0 || index == kPaletteSize - 1) return true;
    if (Gdi().paletteUse == SYSPAL_NOSTATIC) return false;
    return index < kStaticLow || index >= kStaticHigh;
}

Rgb SystemColourLocked(int index) {
    return EntryColour(Gdi().systemPalette[static_cast<std::size_t>(index & 0xFF)]);
}

Rgb QuantiseForDesktop(Rgb colour, int bits) {
    int r = RedOf(colour);
    int g = GreenOf(colour);
    int b = BlueOf(colour);
    switch (bits) {
    case 15:
        return MakeRgb(Reduce(r, 5), Reduce(g, 5), Reduce(b, 5));
    case 16:
        return MakeRgb(Reduce(r, 5), Reduce(g, 6), Reduce(b, 5));
    case 4: {
        // The sixteen colours of the VGA: the static colours 0 to 7 and 248 to 255.
        static const auto vga = [] {
            auto system = DefaultSystemPalette();
            std::array<PALETTEENTRY, 16> colours{};
            for (int i = 0; i < 8; ++i) {
                colours[static_cast<std::size_t>(i)] = system[static_cast<std::size_t>(i)];
                colours[static_cast<std::size_t>(8 + i)] =
                    system[static_cast<std::size_t>(248 + i)];
            }
            return colours;
        }();
        return EntryColour(vga[static_cast<std::size_t>(NearestIndex(vga.data(), 16, colour))]);
    }
    default:
        return colour;
    }
}

int NearestIndex(const PALETTEENTRY* entries, int count, Rgb colour) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < count; ++i) {
        long dr = entries[i].peRed - RedOf(colour);
        long dg = entries[i].peGreen - GreenOf(colour);
        long db = entries[i].peBlue - BlueOf(colour);
        long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
            if (distance == 0) break;
        }
    }
    return best;
}

int NearestSystemIndexLocked(Rgb colour) {
    return NearestIndex(Gdi().systemPalette.data(), kPaletteSize, colour);
}

std::vector<BYTE> ContextMappingLocked(const DeviceContext& dc) {
    auto& g = Gdi();
    Palette* palette = FindPaletteLocked(dc.palette);
    if (!palette) palette = FindPaletteLocked(g.stockPalette);
    if (palette->mapping.size() == palette->entries.size()) return palette->mapping;
    std::vector<BYTE> mapping;
    for (const PALETTEENTRY& e : palette->entries)
        mapping.push_back(static_cast<BYTE>(NearestSystemIndexLocked(EntryColour(e))));
    return mapping;
}

} // namespace plat::detail

namespace plat {

namespace {

using detail::GdiLock;

constexpr DWORD kInvalidHandle = 6;
constexpr DWORD kInvalidParameter = 87;
constexpr UINT kGdiError = 0xFFFFFFFF;

// Whether a window's context realises in the foreground: its top-level window is the active
// one of the active program.
bool InForeground(HWND window) {
    auto& s = detail::Sys();
    detail::Lock lock(s.mutex);
    return s.programActive && s.active && detail::TopLevelOfLocked(window) == s.active;
}

void BroadcastPaletteChange(HWND realiser) {
    std::vector<HWND> tops;
    {
        auto& s = detail::Sys();
        detail::Lock lock(s.mutex);
        tops = s.topLevel;
    }
    for (HWND top : tops) {
        if (IsWindow(top))
            SendMessageA(top, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(realiser), 0);
    }
}

} // namespace

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    detail::HostHeapScope hostHeap;
    if (!palette || palette->palVersion != kLogPaletteVersion || palette->palNumEntries == 0 ||
        palette->palNumEntries > detail::kMaxLogPaletteEntries) {
        SetLastError(kInvalidParameter);
        return nullptr;
    }
    auto made = std::make_unique<detail::Palette>();
    made->entries.resize(palette->palNumEntries);
    std::memcpy(made->entries.data(), palette->palPalEntry,
                made->entries.size() * sizeof(PALETTEENTRY));
    auto& g = detail::Gdi();
    GdiLock lock(g.mutex);
    std::uintptr_t key = detail::NewObjectKeyLocked(g);
    g.palettes[key] = std::move(made);
    return reinterpret_cast<HPALETTE>(key);
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground) {
    detail::HostHeapScope hostHeap;
    auto& g = detail::Gdi();
    GdiLock lock(g.mutex);
    detail::DeviceContext* context = detail::FindContextLocked(dc);
    if (!context || !detail::FindPaletteLocked(palette)) {
        SetLastError(kInvalidHandle);
        return nullptr;
    }
    HPALETTE previous = context->palette;
    context->palette = palette;
    context->forceBackground = forceBackground != 0;
    return previous;
}

UINT RealizePalette(HDC dc) {
    detail::HostHeapScope hostHeap;
    auto& g = detail::Gdi();
    HWND window = nullptr;
    bool forceBackground = false;
    {
        GdiLock lock(g.mutex);
        detail::DeviceContext* context = detail::FindContextLocked(dc);
        if (!context) {
            SetLastError(kInvalidHandle);
            return kGdiError;
        }
        if (context->kind == detail::DcKind::Window) window = context->window;
        forceBackground = context->forceBackground;
    }
    bool foreground = window && !forceBackground && InForeground(window);
    int changed = 0;
    {
        GdiLock lock(g.mutex);
        detail::DeviceContext* context = detail::FindContextLocked(dc);
        if (!context) return kGdiError;
        HPALETTE handle = context->palette;
        detail::Palette* palette = detail::FindPaletteLocked(handle);
        if (!palette) return kGdiError;
        if (!window || !detail::PaletteDesktopLocked()) {
            // Nothing reaches the system palette: the entries only find their nearest colours.
            palette->mapping = detail::ContextMappingLocked(*context);
            return 0;
        }
        changed = detail::RealizeOnSystemLocked(handle, *palette, foreground);
    }
    if (changed) BroadcastPaletteChange(window);
    return static_cast<UINT>(changed);
}

UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries) {
    detail::HostHeapScope hostHeap;
    auto& g = detail::Gdi();
    GdiLock lock(g.mutex);
    if (!detail::FindContextLocked(dc) || !entries) {
        SetLastError(kInvalidHandle);
        return 0;
    }
    if (start >= static_cast<UINT>(detail::kPaletteSize)) return 0;
    UINT copied = std::min(count, static_cast<UINT>(detail::kPaletteSize) - start);
    const auto& source =
        detail::PaletteDesktopLocked() ? g.systemPalette : detail::DefaultSystemPalette();
    std::copy_n(source.begin() + start, copied, entries);
    return copied;
}

UINT GetSystemPaletteUse(HDC dc) {
    detail::HostHeapScope hostHeap;
    auto& g = detail::Gdi();
    GdiLock lock(g.mutex);
    if (!detail::FindContextLocked(dc) || !detail::PaletteDesktopLocked()) return SYSPAL_ERROR;
    return g.paletteUse;
}

UINT SetSystemPaletteUse(HDC dc, UINT use) {
    detail::HostHeapScope hostHeap;
    auto& g = detail::Gdi();
    GdiLock lock(g.mutex);
    if (!detail::FindContextLocked(dc) || !detail::PaletteDesktopLocked() ||
        (use != SYSPAL_STATIC && use != SYSPAL_NOSTATIC)) {
        return SYSPAL_ERROR;
    }
    UINT previous = g.paletteUse;
    g.paletteUse = use;
    if (use == SYSPAL_STATIC && previous != SYSPAL_STATIC) {
        auto defaults = detail::DefaultSystemPalette();
        for (int i = 0; i < detail::kPaletteSize; ++i) {
            if (!detail::IsStaticEntryLocked(i)) continue;
            auto at = static_cast<std::size_t>(i);
            g.systemPalette[at] = defaults[at];
            g.owner[at] = nullptr;
        }
        ++g.paletteGeneration;
    }
    return previous;
}

int GetDeviceCaps(HDC dc, int index) {
    detail::HostHeapScope hostHeap;
    int width = GetSystemMetrics(SM_CXSCREEN);
    int height = GetSystemMetrics(SM_CYSCREEN);
    auto& g = detail::Gdi();
    GdiLock lock(g.mutex);
    if (!detail::FindContextLocked(dc)) {
        SetLastError(kInvalidHandle);
        return 0;
    }
    bool planar = g.desktopBits == 4;
    bool palette = detail::PaletteDesktopLocked();
    switch (index) {
    case HORZRES:
        return width;
    case VERTRES:
        return height;
    case BITSPIXEL:
        return planar ? 1 : g.desktopBits;
    case PLANES:
        return planar ? 4 : 1;
    case RASTERCAPS:
        return RC_BITBLT | RC_STRETCHBLT | (palette ? RC_PALETTE : 0);
    case SIZEPALETTE:
        return palette ? detail::kPaletteSize : 0;
    case NUMRESERVED:
        return palette ? 20 : 0;
    default:
        return 0;
    }
}

} // namespace plat
