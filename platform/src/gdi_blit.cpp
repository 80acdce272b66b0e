// Block copies between contexts: reading pixels of DIBs and window pictures as colours,
// writing them in the target's form, plain and scaled.
#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "gdi_state.h"
#include "host_memory.h"
#include "plat/kernel.h"
#include "window_system.h"

namespace plat {

namespace {

using detail::GdiLock;
using detail::Rgb;

// Copies a rectangle between two contexts, scaled if the sizes differ. Copy resolves both contexts
// into a PixelSource and a PixelTarget under the GDI lock, clips the target rectangle, and maps
// each target pixel back to a source pixel. A pixel is read with Raw, turned into the target's
// stored form by Encode, and written by Store. Tables and a cache stand in for Encode where it
// would repeat work: one for indexed sources, one for 16-bit sources, and a cache for targets that
// need a nearest-colour search.
constexpr DWORD kInvalidHandle = 6;
// Copy reports this for an unsupported operation, a negative size or a memory context without a
// usable bitmap, and kInvalidHandle for a context it cannot find.
constexpr DWORD kInvalidParameter = 87;

// An empty mask gives 0; without the first test the loop would never end for it. 0xF800 gives 11.
int MaskShift(std::uint32_t mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Counts the unbroken run of ones from the lowest set bit, so the mask is taken to be contiguous:
// 0x07E0 gives 6.
int MaskWidth(std::uint32_t mask) {
    mask >>= MaskShift(mask);
    int width = 0;
    while (mask & 1) {
        mask >>= 1;
        ++width;
    }
    return width;
}

// Where a colour component lies in a pixel: its mask's lowest bit and its number of bits.
struct Field {
    std::uint32_t mask = 0;
    int shift = 0;
    int width = 0;

    static Field Of(std::uint32_t mask) { return {mask, MaskShift(mask), MaskWidth(mask)}; }
    // The component widened to 8 bits by repeating its bits from the top.
    int Take(std::uint32_t pixel) const {
        int value = static_cast<int>((pixel & mask) >> shift);
        if (width >= 8) return value >> (width - 8);
        int wide = 0;
        // Copies of the value are laid from the top bit down until 8 bits are filled. For 5 bits
        // holding 22, the first lands at shift 3 (176) and the second at -2 (5), together 181.
        // Thus 31 widens to 255, not 248, and full white stays white.
        for (int at = 8 - width; at > -width; at -= width)
            wide |= at >= 0 ? value << at : value >> -at;
        return wide & 0xFF;
    }
};

// The reverse of Field::Take: the top bits of the component are kept and the rest cut off. With
// mask 0xF800, 181 becomes 181 >> 3 = 22, the value Take widened, so a round trip through the same
// field loses nothing.
std::uint32_t Place(int component, std::uint32_t mask) {
    int width = MaskWidth(mask);
    auto value = static_cast<std::uint32_t>(component);
    value = width >= 8 ? value << (width - 8) : value >> (8 - width);
    return (value << MaskShift(mask)) & mask;
}

// What a copy reads: a DIB, a window's picture, or the desktop (which reads black).
struct PixelSource {
    const detail::Dib* dib = nullptr;
    const detail::Framebuffer* framebuffer = nullptr;
    int width = 0;
    int height = 0;
    Field fields[3]; // red, green, blue of a DIB with masks

    // Sets the size and fields along with the pointer, since Raw and the bounds tests depend on
    // them; Copy calls it again when it swaps in a duplicate bitmap.
    void UseDib(const detail::Dib* bitmap) {
        dib = bitmap;
        width = bitmap->width;
        height = bitmap->height;
        for (int i = 0; i < 3; ++i)
            fields[i] = Field::Of(bitmap->masks[i]);
    }

    bool Indexed() const { return dib ? dib->bitCount == 8 : framebuffer && framebuffer->indexed; }
    // An index for an indexed source, else a colour.
    std::uint32_t Raw(int x, int y) const {
        // The coordinates are not checked here. Copy skips positions outside width and height
        // first, which also keeps Raw from being called for the desktop, where both pointers are
        // null.
        if (framebuffer) {
            return framebuffer
                ->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)];
        }
        const BYTE* row = dib->Row(y);
        switch (dib->bitCount) {
        case 8:
            return row[x];
        case 16: {
            // Pixels are moved with memcpy because a row of bytes gives no promise of alignment
            // for wider types.
            std::uint16_t pixel;
            std::memcpy(&pixel, row + 2 * x, 2);
            return detail::MakeRgb(fields[0].Take(pixel), fields[1].Take(pixel),
                                   fields[2].Take(pixel));
        }
        case 24: {
            const BYTE* p = row + 3 * x;
            // The bytes lie blue, green, red in memory, hence the reversed order.
            return detail::MakeRgb(p[2], p[1], p[0]);
        }
        default: {
            std::uint32_t pixel;
            std::memcpy(&pixel, row + 4 * x, 4);
            return detail::MakeRgb(fields[0].Take(pixel), fields[1].Take(pixel),
                                   fields[2].Take(pixel));
        }
        }
    }
    // Gives an index its meaning: the bitmap's own colour table for a DIB, the system colours for
    // a window's picture.
    Rgb ColourOfIndex(int index) const {
        if (dib) {
            const RGBQUAD& q = dib->colours[static_cast<std::size_t>(index)];
            return detail::MakeRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
        }
        return detail::SystemColourLocked(index);
    }
};

// Where a copy writes, and how a colour is stored there.
struct PixelTarget {
    detail::Dib* dib = nullptr;
    detail::Framebuffer* framebuffer = nullptr;
    int width = 0;
    int height = 0;
    RECT clip{};
    int desktopBits = 0;
    // A window on a palette desktop: the context's palette and where its entries went.
    std::vector<PALETTEENTRY> paletteEntries;
    std::vector<BYTE> mapping;

    bool Indexed() const { return dib ? dib->bitCount == 8 : framebuffer && framebuffer->indexed; }
    std::uint32_t Encode(Rgb colour) const {
        if (framebuffer) {
            if (!framebuffer->indexed) return detail::QuantiseForDesktop(colour, desktopBits);
            // The colour is matched against the context's palette first, and the mapping then
            // turns that entry into the index the picture stores. Both vectors are filled by
            // TargetOf only for an indexed picture.
            int entry = detail::NearestIndex(paletteEntries.data(),
                                             static_cast<int>(paletteEntries.size()), colour);
            return mapping[static_cast<std::size_t>(entry)];
        }
        switch (dib->bitCount) {
        case 8: {
            std::array<PALETTEENTRY, detail::kPaletteSize> table{};
            for (std::size_t i = 0; i < table.size(); ++i)
                table[i] = {dib->colours[i].rgbRed, dib->colours[i].rgbGreen,
                            dib->colours[i].rgbBlue, 0};
            // The whole table is converted, but only the first colourCount entries may be chosen.
            // As this happens on each call, Copy caches the results.
            return static_cast<std::uint32_t>(
                detail::NearestIndex(table.data(), dib->colourCount, colour));
        }
        case 24:
            return colour;
        default:
            return Place(detail::RedOf(colour), dib->masks[0]) |
                   Place(detail::GreenOf(colour), dib->masks[1]) |
                   Place(detail::BlueOf(colour), dib->masks[2]);
        }
    }
    // Expects a value already in the target's form, from Encode or one of the tables. Like Raw it
    // does no bounds check; the clip rectangle keeps x and y inside.
    void Store(int x, int y, std::uint32_t value) {
        if (framebuffer) {
            framebuffer->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(x)] = value;
            return;
        }
        BYTE* row = dib->Row(y);
        switch (dib->bitCount) {
        case 8:
            row[x] = static_cast<BYTE>(value);
            break;
        case 16: {
            auto pixel = static_cast<std::uint16_t>(value);
            std::memcpy(row + 2 * x, &pixel, 2);
            break;
        }
        case 24:
            row[3 * x] = static_cast<BYTE>(value);
            row[3 * x + 1] = static_cast<BYTE>(value >> 8);
            row[3 * x + 2] = static_cast<BYTE>(value >> 16);
            break;
        default:
            std::memcpy(row + 4 * x, &value, 4);
            break;
        }
    }
};

bool SourceOf(const detail::DeviceContext& dc, PixelSource& source) {
    if (dc.kind == detail::DcKind::Window) {
        source.framebuffer = dc.framebuffer.get();
        source.width = source.framebuffer->width;
        source.height = source.framebuffer->height;
        return true;
    }
    if (dc.kind == detail::DcKind::Memory) {
        const detail::Dib* dib = detail::SelectedDibLocked(dc);
        if (!dib) return false;
        source.UseDib(dib);
    }
    return true; // the desktop: nothing to read, every pixel outside
}

bool TargetOf(const detail::DeviceContext& dc, PixelTarget& target) {
    auto& g = detail::Gdi();
    target.desktopBits = g.desktopBits;
    if (dc.kind == detail::DcKind::Window) {
        target.framebuffer = dc.framebuffer.get();
        target.width = target.framebuffer->width;
        target.height = target.framebuffer->height;
        if (target.framebuffer->indexed) {
            detail::Palette* palette = detail::FindPaletteLocked(dc.palette);
            // A context whose palette cannot be found falls back to the stock palette, so the
            // nearest-colour search has entries to work on.
            if (!palette) palette = detail::FindPaletteLocked(g.stockPalette);
            target.paletteEntries = palette->entries;
            target.mapping = detail::ContextMappingLocked(dc);
        }
    } else if (dc.kind == detail::DcKind::Memory) {
        target.dib = detail::SelectedDibLocked(dc);
        if (!target.dib) return false;
        target.width = target.dib->width;
        target.height = target.dib->height;
    }
    target.clip = {0, 0, target.width, target.height};
    // The clip starts as the whole surface and painting can only narrow it, so Store stays inside
    // the pixels whatever the paint rectangle is.
    if (dc.painting) {
        target.clip.left = std::max(target.clip.left, dc.clip.left);
        target.clip.top = std::max(target.clip.top, dc.clip.top);
        target.clip.right = std::min(target.clip.right, dc.clip.right);
        target.clip.bottom = std::min(target.clip.bottom, dc.clip.bottom);
    }
    return true;
}

// The stored value of every pixel of a 16-bit source for one target form: a frame's copy then
// costs one lookup a pixel instead of widening three fields and encoding the colour again. A
// table is made on the first copy between two forms and kept (a program uses only a few).
// Called with the GDI lock held.
const std::vector<std::uint32_t>& SixteenBitTable(const PixelSource& source,
                                                  const PixelTarget& target) {
    // The table's key: everything that Encode's result depends on for a 16-bit source and an
    // unindexed target. A missing part would let one target receive another's values.
    struct Form {
        std::uint32_t sourceMasks[3];
        int desktopBits;
        int targetBits; // 0 for a window's picture
        std::uint32_t targetMasks[3];
        bool operator==(const Form&) const = default;
    };
    static std::vector<std::pair<Form, std::vector<std::uint32_t>>> tables;
    // The braces zero the form, so the target masks and bit count stay 0 for a window's picture
    // and equal forms compare equal.
    Form form{};
    std::copy(std::begin(source.dib->masks), std::end(source.dib->masks), form.sourceMasks);
    form.desktopBits = target.desktopBits;
    if (target.dib) {
        form.targetBits = target.dib->bitCount;
        std::copy(std::begin(target.dib->masks), std::end(target.dib->masks), form.targetMasks);
    }
    for (const auto& [known, table] : tables)
        if (known == form) return table;
    constexpr std::size_t kMostTables = 16;
    // Each table has 65536 values of 4 bytes, 256 KB, so 16 of them take 4 MB at most. Clearing or
    // growing the list invalidates references given out earlier; Copy asks for one table and uses
    // it while it holds the lock.
    if (tables.size() >= kMostTables) tables.clear();
    std::vector<std::uint32_t> table(std::size_t{1} << 16);
    for (std::uint32_t pixel = 0; pixel < table.size(); ++pixel) {
        table[pixel] = target.Encode(detail::MakeRgb(source.fields[0].Take(pixel),
                                                     source.fields[1].Take(pixel),
                                                     source.fields[2].Take(pixel)));
    }
    tables.emplace_back(form, std::move(table));
    return tables.back().second;
}

// Brings the pictures of the windows that the two contexts draw on to their windows' sizes.
void FitWindowPictures(HDC a, HDC b) {
    for (HDC dc : {a, b}) {
        HWND window = nullptr;
        {
            auto& g = detail::Gdi();
            // The lock covers only the lookup. It is released at the end of this block, before
            // WindowFramebuffer is called.
            GdiLock lock(g.mutex);
            detail::DeviceContext* context = detail::FindContextLocked(dc);
            if (context && context->kind == detail::DcKind::Window) window = context->window;
        }
        if (window) detail::WindowFramebuffer(window);
    }
}

BOOL Copy(HDC targetDc, int x, int y, int width, int height, HDC sourceDc, int sx, int sy,
          int sourceWidth, int sourceHeight, DWORD rop) {
    // Only a plain copy is supported, and negative sizes, which could ask for a mirrored picture,
    // are refused.
    if (rop != SRCCOPY || width < 0 || height < 0 || sourceWidth < 0 || sourceHeight < 0) {
        SetLastError(kInvalidParameter);
        return 0;
    }
    // This comes before the lookups below, so the sizes and framebuffer pointers taken there are
    // those of the fitted pictures.
    FitWindowPictures(targetDc, sourceDc);
    auto& g = detail::Gdi();
    GdiLock lock(g.mutex);
    detail::DeviceContext* targetContext = detail::FindContextLocked(targetDc);
    detail::DeviceContext* sourceContext = detail::FindContextLocked(sourceDc);
    if (!targetContext || !sourceContext) {
        SetLastError(kInvalidHandle);
        return 0;
    }
    PixelSource source;
    PixelTarget target;
    if (!SourceOf(*sourceContext, source) || !TargetOf(*targetContext, target)) {
        SetLastError(kInvalidParameter);
        return 0;
    }
    // Empty rectangles succeed without drawing, but only once both contexts have proved valid. The
    // test also keeps zero out of the divisions by width and height.
    if (width == 0 || height == 0 || sourceWidth == 0 || sourceHeight == 0) return 1;
    if (!target.dib && !target.framebuffer) return 1; // the desktop keeps no picture

    // A copy within one bitmap reads what was there before it began.
    std::optional<detail::Framebuffer> sourceCopy;
    std::unique_ptr<detail::Dib> dibCopy;
    if (source.framebuffer && source.framebuffer == target.framebuffer) {
        // Without the duplicate, an overlapping copy would read pixels it had just written: moving
        // a row one to the right would smear its first pixel along it.
        sourceCopy = *source.framebuffer;
        source.framebuffer = &*sourceCopy;
    } else if (source.dib && source.dib == target.dib) {
        dibCopy = std::make_unique<detail::Dib>();
        *dibCopy = {};
        dibCopy->width = source.dib->width;
        dibCopy->height = source.dib->height;
        dibCopy->bottomUp = source.dib->bottomUp;
        dibCopy->bitCount = source.dib->bitCount;
        std::copy(std::begin(source.dib->masks), std::end(source.dib->masks), dibCopy->masks);
        dibCopy->stride = source.dib->stride;
        dibCopy->colours = source.dib->colours;
        dibCopy->colourCount = source.dib->colourCount;
        auto bytes =
            static_cast<std::size_t>(dibCopy->stride) * static_cast<std::size_t>(dibCopy->height);
        // The pixel bytes have a single owner, so the duplicate is built field by field and given
        // a buffer of its own.
        dibCopy->bits = std::make_unique<BYTE[]>(bytes);
        std::memcpy(dibCopy->bits.get(), source.dib->bits.get(), bytes);
        source.UseDib(dibCopy.get());
    }

    // Indexed sources go through one table of 256 stored values.
    std::array<std::uint32_t, detail::kPaletteSize> table{};
    bool byTable = source.Indexed();
    if (byTable) {
        // Indices are kept as they are when both sides give them the same meaning. Encoding would
        // be slower and could fold two entries of equal colour into one index.
        bool sameIndices =
            (source.framebuffer && target.framebuffer && target.framebuffer->indexed) ||
            (source.dib && target.dib && target.dib->bitCount == 8 &&
             std::memcmp(source.dib->colours.data(), target.dib->colours.data(),
                         sizeof(RGBQUAD) * detail::kPaletteSize) == 0);
        for (int i = 0; i < detail::kPaletteSize; ++i) {
            table[static_cast<std::size_t>(i)] = sameIndices
                                                     ? static_cast<std::uint32_t>(i)
                                                     : target.Encode(source.ColourOfIndex(i));
        }
    }
    // Finding the nearest colour of a palette or table is slow: each colour is looked up once.
    bool slowEncoding = target.Indexed() || target.desktopBits == 4;
    std::unordered_map<Rgb, std::uint32_t> encoded;
    const std::vector<std::uint32_t>* sixteen = nullptr;
    // SixteenBitTable encodes all 65536 values in advance, which a slow nearest-colour search
    // would make costly; such targets use the encoded cache instead.
    if (!byTable && !slowEncoding && source.dib && source.dib->bitCount == 16)
        sixteen = &SixteenBitTable(source, target);

    int left = std::max(x, target.clip.left);
    int top = std::max(y, target.clip.top);
    // The sum is formed in 64 bits because x + width can overflow an int; the clip edge then
    // brings it back into range. With x = -10, width 50 and a clip from 0 to 640, the copy covers
    // 0 to 40.
    int right =
        static_cast<int>(std::min<std::int64_t>(std::int64_t{x} + width, target.clip.right));
    int bottom =
        static_cast<int>(std::min<std::int64_t>(std::int64_t{y} + height, target.clip.bottom));
    if (left >= right || top >= bottom) return 1;
    // The source column of every target column: the source pixel its position falls on.
    std::vector<int> columns(static_cast<std::size_t>(right - left));
    // Offsets count from x, not from the clipped left edge, so clipping hides part of the picture
    // without shifting it. Doubling 2 source pixels to 4 gives columns 0, 0, 1, 1; halving 4 to 2
    // gives 0 and 2. The product is 64-bit to avoid overflow.
    for (int tx = left; tx < right; ++tx) {
        columns[static_cast<std::size_t>(tx - left)] =
            static_cast<int>(sx + std::int64_t{tx - x} * sourceWidth / width);
    }
    bool drew = false;
    for (int ty = top; ty < bottom; ++ty) {
        auto py = static_cast<std::int64_t>(sy) + std::int64_t{ty - y} * sourceHeight / height;
        // Rows that fall outside the source leave the target as it was, as do columns below. For a
        // desktop source, whose size is zero, this skips everything.
        if (py < 0 || py >= source.height) continue;
        if (sixteen && target.framebuffer) {
            // The common case, a 16-bit picture shown in a window: a row at a time.
            const BYTE* from = source.dib->Row(static_cast<int>(py));
            std::uint32_t* to =
                target.framebuffer->pixels.data() +
                static_cast<std::size_t>(ty) * static_cast<std::size_t>(target.width);
            const std::uint32_t* values = sixteen->data();
            for (int tx = left; tx < right; ++tx) {
                int px = columns[static_cast<std::size_t>(tx - left)];
                if (px < 0 || px >= source.width) continue;
                std::uint16_t pixel;
                std::memcpy(&pixel, from + 2 * px, 2);
                to[tx] = values[pixel];
                drew = true;
            }
            continue;
        }
        for (int tx = left; tx < right; ++tx) {
            int px = columns[static_cast<std::size_t>(tx - left)];
            if (px < 0 || px >= source.width) continue;
            if (sixteen) {
                std::uint16_t pixel;
                std::memcpy(&pixel, source.dib->Row(static_cast<int>(py)) + 2 * px, 2);
                target.Store(tx, ty, (*sixteen)[pixel]);
                drew = true;
                continue;
            }
            std::uint32_t raw = source.Raw(px, static_cast<int>(py));
            std::uint32_t value;
            if (byTable) {
                // The mask keeps the lookup within the table's 256 entries whatever a window
                // picture's 32-bit element holds.
                value = table[raw & 0xFF];
            } else if (!slowEncoding) {
                value = target.Encode(raw);
            } else {
                // The cache is keyed by source colour and lasts for this copy only, so a later
                // palette change cannot leave stale values in it.
                auto found = encoded.find(raw);
                if (found == encoded.end()) found = encoded.emplace(raw, target.Encode(raw)).first;
                value = found->second;
            }
            target.Store(tx, ty, value);
            drew = true;
        }
    }
    // The counter moves once per copy, and only if a pixel was written, so copies that draw
    // nothing do not mark the picture as changed.
    if (drew && target.framebuffer) ++target.framebuffer->generation;
    return 1;
}

} // namespace

BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy,
            DWORD rop) {
    detail::HostHeapScope hostHeap;
    // Giving the target's size as the source's makes the scaling in Copy come out as one to one.
    return Copy(target, x, y, width, height, source, sx, sy, width, height, rop);
}

BOOL StretchBlt(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy,
                int sourceWidth, int sourceHeight, DWORD rop) {
    detail::HostHeapScope hostHeap;
    return Copy(target, x, y, width, height, source, sx, sy, sourceWidth, sourceHeight, rop);
}

} // namespace plat
