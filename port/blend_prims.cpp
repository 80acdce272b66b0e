// The adding and subtracting blends of the draw-mode record: semi-transparent flat tiles and
// gouraud triangles that the software drivers blend into the current drawing surface per
// channel, saturating, instead of averaging.
#include "port/blend_prims.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "core/point_rect.h"
#include "graphics/graphics_device.h"
#include "graphics/palette.h"
#include "graphics/raster_state.h"
#include "graphics/raw_surface.h"
#include "graphics/rect_clip.h"
#include "graphics/screen_surface.h"
#include "graphics/span_buffer.h"
#include "graphics/span_pixels.h"

namespace {

struct Rgb {
    std::int32_t r, g, b;
};

// Where the blend writes: the open frame's pixel rows, the frame position of the draw surface
// and how a pixel holds a colour.
class BlendTarget {
public:
    BlendTarget() {
        m_surface = g_pDrawSurface;
        if (m_surface == nullptr) return;
        CSpanBuffer* buffer = m_surface->SpanBuffer();
        if (buffer == nullptr || !buffer->InFrame() || buffer->Surface() == nullptr) return;
        m_buffer = buffer;
        m_bytes = BytesPerPixel(buffer->Surface()->pixelMode);
        const PixelFormat* format =
            g_pGraphicsDevice != nullptr ? g_pGraphicsDevice->GetPixelFormat() : nullptr;
        m_format = format != nullptr ? *format : PixelFormat::FromMasks(0x7C00, 0x03E0, 0x001F);
    }

    bool Ready() const { return m_buffer != nullptr && (m_bytes == 1 || m_bytes == 2); }
    CRawSurface& Surface() const { return *m_surface; }

    // Blends the colour into the pixel at (x, y) of the surface (after its offset and clip).
    void Blend(std::int32_t x, std::int32_t y, Rgb colour, std::uint32_t mode) const {
        const std::int32_t line = y + RasterOrigin.line;
        const std::int32_t column = x + (RasterOrigin.x >> 16);
        if (line < 0 || line >= m_buffer->Lines() || column < 0 || column >= m_buffer->Width())
            return;
        std::uint8_t* row = m_buffer->PixelRow(line);
        if (row == nullptr) return;
        if (m_bytes == 1) {
            std::uint8_t& pixel = row[column];
            const PaletteEntry& e = g_Colours.workingPalette[pixel];
            const Rgb mixed = Mix({e.red, e.green, e.blue}, colour, mode);
            const std::uint32_t c15 = ((static_cast<std::uint32_t>(mixed.r) >> 3) << 10) |
                                      ((static_cast<std::uint32_t>(mixed.g) >> 3) << 5) |
                                      (static_cast<std::uint32_t>(mixed.b) >> 3);
            pixel = InverseColourTable[c15 & kColour15Mask];
            return;
        }
        std::uint8_t* at = row + 2 * column;
        const auto word = static_cast<std::uint32_t>(at[0] | (at[1] << 8));
        const Rgb old{Channel(word, m_format.redMask, m_format.redShift),
                      Channel(word, m_format.greenMask, m_format.greenShift),
                      Channel(word, m_format.blueMask, m_format.blueShift)};
        const Rgb mixed = Mix(old, colour, mode);
        const std::uint32_t out = Place(mixed.r, m_format.redMask, m_format.redShift) |
                                  Place(mixed.g, m_format.greenMask, m_format.greenShift) |
                                  Place(mixed.b, m_format.blueMask, m_format.blueShift);
        at[0] = static_cast<std::uint8_t>(out);
        at[1] = static_cast<std::uint8_t>(out >> 8);
    }

    // Blends one colour into a run of pixels of a line (after the surface's offset and clip):
    // a palette index is looked up in the run's table of what each index becomes.
    struct RunTables;
    void BlendRun(std::int32_t y, std::int32_t x, std::int32_t count,
                  const RunTables& tables) const {
        const std::int32_t line = y + RasterOrigin.line;
        const std::int32_t first = std::max(x + (RasterOrigin.x >> 16), 0);
        const std::int32_t end = std::min(x + (RasterOrigin.x >> 16) + count, m_buffer->Width());
        if (line < 0 || line >= m_buffer->Lines() || first >= end) return;
        std::uint8_t* row = m_buffer->PixelRow(line);
        if (row == nullptr) return;
        const auto pixels = static_cast<std::uint32_t>(end - first);
        if (m_bytes == 1) {
            span_pixels::BlendThroughRow(tables.index, row + first, pixels);
            return;
        }
        BlendFields(tables.fields, row + 2 * first, pixels);
    }

    // Per field of a 16-bit pixel: where its bits lie, and the blended bits of each value.
    struct FieldTables {
        std::uint32_t low[3];
        std::uint32_t mask[3];
        std::uint16_t field[3][256];
    };

    // Each pixel's fields are looked up in their tables and put together again.
    static void BlendFieldsByWords(const FieldTables& t, std::uint8_t* pixels,
                                   std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint16_t word;
            std::memcpy(&word, pixels + 2 * i, sizeof word);
            word = static_cast<std::uint16_t>(t.field[0][(word >> t.low[0]) & t.mask[0]] |
                                              t.field[1][(word >> t.low[1]) & t.mask[1]] |
                                              t.field[2][(word >> t.low[2]) & t.mask[2]]);
            std::memcpy(pixels + 2 * i, &word, sizeof word);
        }
    }
#if defined(__x86_64__) && defined(__GNUC__)
    // The same on processors with 64-byte word permutes, for fields of up to six bits (every
    // 16-bit format): a field's first 64 table entries are two registers, and 32 pixels look
    // their fields up at once; the last pixels through a mask, which reads and writes none past
    // the run.
    [[gnu::target("avx512f,avx512bw")]] static void
    BlendFieldsByPermutes(const FieldTables& t, std::uint8_t* pixels, std::uint32_t count) {
        __m512i low[3], high[3], mask[3];
        __m128i shift[3];
        for (int k = 0; k < 3; ++k) {
            low[k] = _mm512_loadu_si512(t.field[k]);
            high[k] = _mm512_loadu_si512(t.field[k] + 32);
            mask[k] = _mm512_set1_epi16(static_cast<std::int16_t>(t.mask[k]));
            shift[k] = _mm_cvtsi32_si128(static_cast<int>(t.low[k]));
        }
        for (std::uint32_t i = 0; i < count; i += 32) {
            const std::uint32_t left = count - i;
            const __mmask32 lanes = left >= 32 ? ~__mmask32{0} : (__mmask32{1} << left) - 1;
            const __m512i old = _mm512_maskz_loadu_epi16(lanes, pixels + 2 * i);
            __m512i blended = _mm512_setzero_si512();
            for (int k = 0; k < 3; ++k) {
                const __m512i value =
                    _mm512_and_si512(_mm512_srl_epi16(old, shift[k]), mask[k]);
                blended = _mm512_or_si512(blended,
                                          _mm512_permutex2var_epi16(low[k], value, high[k]));
            }
            _mm512_mask_storeu_epi16(pixels + 2 * i, lanes, blended);
        }
    }
    static bool HasWordPermutes() {
        static const bool has = __builtin_cpu_supports("avx512bw") != 0;
        return has;
    }
#endif
    // Runs of a few pixels, and fields wider than six bits, by words; others by permutes where
    // the processor has them (the pixels are the same either way).
    static void BlendFields(const FieldTables& t, std::uint8_t* pixels, std::uint32_t count) {
#if defined(__x86_64__) && defined(__GNUC__)
        if (count >= 16 && t.mask[0] < 64 && t.mask[1] < 64 && t.mask[2] < 64 &&
            HasWordPermutes()) {
            BlendFieldsByPermutes(t, pixels, count);
            return;
        }
#endif
        BlendFieldsByWords(t, pixels, count);
    }
    FieldTables FieldTablesFor(Rgb colour, std::uint32_t mode) const {
        FieldTables t{};
        const std::uint8_t masks[3] = {m_format.redMask, m_format.greenMask, m_format.blueMask};
        const std::int8_t shifts[3] = {m_format.redShift, m_format.greenShift, m_format.blueShift};
        const std::int32_t add[3] = {colour.r, colour.g, colour.b};
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t placed = PixelFormat::Place(masks[k], shifts[k]);
            if (placed == 0) continue;
            t.low[k] = static_cast<std::uint32_t>(__builtin_ctz(placed));
            t.mask[k] = std::min(placed >> t.low[k], 255u);
            for (std::uint32_t v = 0; v <= t.mask[k]; ++v) {
                const std::int32_t c = Channel(v << t.low[k], masks[k], shifts[k]);
                const std::int32_t mixed =
                    std::clamp(c + (mode == kBlendSubtract ? -add[k] : add[k]), 0, 255);
                t.field[k][v] = static_cast<std::uint16_t>(Place(mixed, masks[k], shifts[k]));
            }
        }
        return t;
    }
    // The palette index each palette index becomes.
    const std::uint8_t* IndexTable(Rgb colour, std::uint32_t mode) const {
        static std::uint8_t table[256];
        for (std::uint32_t i = 0; i < 256; ++i) {
            const PaletteEntry& e = g_Colours.workingPalette[i];
            const Rgb mixed = Mix({e.red, e.green, e.blue}, colour, mode);
            const std::uint32_t c15 = ((static_cast<std::uint32_t>(mixed.r) >> 3) << 10) |
                                      ((static_cast<std::uint32_t>(mixed.g) >> 3) << 5) |
                                      (static_cast<std::uint32_t>(mixed.b) >> 3);
            table[i] = InverseColourTable[c15 & kColour15Mask];
        }
        return table;
    }
    // What a run's pixels become: palette indices, or the fields of 16-bit pixels.
    struct RunTables {
        std::uint8_t index[256];
        FieldTables fields;
    };
    void MakeRunTables(RunTables& tables, Rgb colour, std::uint32_t mode) const {
        if (m_bytes == 1) {
            const std::uint8_t* index = IndexTable(colour, mode);
            std::copy(index, index + 256, tables.index);
        } else {
            tables.fields = FieldTablesFor(colour, mode);
        }
    }

private:
    static Rgb Mix(Rgb old, Rgb colour, std::uint32_t mode) {
        const std::int32_t sign = mode == kBlendSubtract ? -1 : 1;
        return {std::clamp(old.r + sign * colour.r, 0, 255),
                std::clamp(old.g + sign * colour.g, 0, 255),
                std::clamp(old.b + sign * colour.b, 0, 255)};
    }
    // A field of a 16-bit word as eight bits, its top bits repeated below so that a full field
    // reads as 255.
    static std::int32_t Channel(std::uint32_t word, std::uint8_t mask, std::int8_t shift) {
        const std::uint32_t placed = PixelFormat::Place(mask, shift);
        const std::uint32_t value =
            shift >= 0 ? (word & placed) >> shift : (word & placed) << -shift;
        const int bits = __builtin_popcount(mask);
        return static_cast<std::int32_t>((value | (bits > 0 ? value >> bits : 0)) & 0xFF);
    }
    static std::uint32_t Place(std::int32_t value, std::uint8_t mask, std::int8_t shift) {
        return PixelFormat::Place(static_cast<std::uint32_t>(value) & mask, shift);
    }

    CRawSurface* m_surface = nullptr;
    CSpanBuffer* m_buffer = nullptr;
    std::uint8_t m_bytes = 0;
    PixelFormat m_format{};
};

bool BlendsItself() {
    return g_pGraphicsDevice == nullptr || !g_pGraphicsDevice->IsDirect3D();
}

// The rectangle cut to the surface's clip rectangle, in the surface's coordinates.
bool ClipToSurface(const CRawSurface& surface, CRect& rect) {
    ClipCut cut;
    ClipRectToSurface(surface, rect, cut);
    return rect.width > 0 && rect.height > 0;
}

// Twice the signed area of the triangle (a, b, p).
std::int64_t Edge(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by,
                  std::int32_t px, std::int32_t py) {
    return static_cast<std::int64_t>(bx - ax) * (py - ay) -
           static_cast<std::int64_t>(by - ay) * (px - ax);
}

// A pixel on a shared edge belongs to one triangle only: to the one for which the edge is a
// top edge or a left edge.
bool TopLeft(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by) {
    return (ay == by && bx < ax) || by < ay;
}

} // namespace

bool DrawBlendTile(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, std::uint8_t r,
                   std::uint8_t g, std::uint8_t b, std::uint32_t mode) {
    if (!BlendsItself()) return false;
    const BlendTarget target;
    if (!target.Ready()) return true;
    CRawSurface& surface = target.Surface();
    CRect rect(w, h, static_cast<std::int16_t>(x + surface.drawOffset.x),
               static_cast<std::int16_t>(y + surface.drawOffset.y));
    if (!ClipToSurface(surface, rect)) return true;
    static BlendTarget::RunTables tables;
    target.MakeRunTables(tables, {r, g, b}, mode);
    for (std::int32_t row = rect.y; row < rect.y + rect.height; ++row)
        target.BlendRun(row, rect.x, rect.width, tables);
    surface.UpdateRect(rect);
    return true;
}

bool DrawBlendTriangle(const BlendVertex (&v)[3], std::uint32_t mode) {
    if (!BlendsItself()) return false;
    const BlendTarget target;
    if (!target.Ready()) return true;
    CRawSurface& surface = target.Surface();
    std::int32_t xs[3], ys[3];
    for (int i = 0; i < 3; ++i) {
        xs[i] = v[i].x + surface.drawOffset.x;
        ys[i] = v[i].y + surface.drawOffset.y;
    }
    // Counter-clockwise on the screen (y down), so that every edge function is positive inside.
    std::int32_t order[3] = {0, 1, 2};
    const std::int64_t area = Edge(xs[0], ys[0], xs[1], ys[1], xs[2], ys[2]);
    if (area == 0) return true;
    if (area < 0) std::swap(order[1], order[2]);
    const std::int32_t left = std::min({xs[0], xs[1], xs[2]});
    const std::int32_t top = std::min({ys[0], ys[1], ys[2]});
    const std::int32_t right = std::max({xs[0], xs[1], xs[2]});
    const std::int32_t bottom = std::max({ys[0], ys[1], ys[2]});
    CRect rect(static_cast<std::int16_t>(right - left + 1),
               static_cast<std::int16_t>(bottom - top + 1), static_cast<std::int16_t>(left),
               static_cast<std::int16_t>(top));
    if (!ClipToSurface(surface, rect)) return true;
    const std::int64_t total = area < 0 ? -area : area;
    for (std::int32_t py = rect.y; py < rect.y + rect.height; ++py) {
        for (std::int32_t px = rect.x; px < rect.x + rect.width; ++px) {
            std::int64_t weight[3];
            bool inside = true;
            for (int k = 0; k < 3 && inside; ++k) {
                // The weight of a vertex is the edge function of the edge opposite it.
                const int a = order[(k + 1) % 3], b = order[(k + 2) % 3];
                const std::int64_t e = Edge(xs[a], ys[a], xs[b], ys[b], px, py);
                inside = e > 0 || (e == 0 && TopLeft(xs[a], ys[a], xs[b], ys[b]));
                weight[k] = e;
            }
            if (!inside) continue;
            std::int64_t c[3] = {0, 0, 0};
            for (int k = 0; k < 3; ++k) {
                const BlendVertex& vertex = v[order[k]];
                c[0] += weight[k] * vertex.r;
                c[1] += weight[k] * vertex.g;
                c[2] += weight[k] * vertex.b;
            }
            target.Blend(px, py,
                         {static_cast<std::int32_t>(c[0] / total),
                          static_cast<std::int32_t>(c[1] / total),
                          static_cast<std::int32_t>(c[2] / total)},
                         mode);
        }
    }
    surface.UpdateRect(rect);
    return true;
}
