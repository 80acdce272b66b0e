// The pixel makers of the span banks, shared by the span routines, the whole-span fillers and
// the polygon walk that draws opaque spans as it steps the edges: per bank how a colour, a
// texel or a lit texel becomes a pixel, per kind what a pixel is made of, and the fillers that
// draw a whole span with its interpolants in registers.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "graphics/raster_state.h"
#include "graphics/shade_table.h"
#include "graphics/span_fixed.h"
#include "graphics/span_kind.h"
#include "graphics/span_mask_walk.h"

namespace span_pixels {

// What a kind does, for the kinds that have routines of their own. The untextured kinds with
// bit 2 use the routines of the kind without it (kinds 6 and 7 therefore draw opaque).
template <std::uint32_t kKind> struct KindTraits {
    static constexpr bool shaded = (kKind & kSpanShaded) != 0;
    static constexpr bool semi = (kKind & kSpanSemiTransparent) != 0;
    static constexpr bool textured = (kKind & kSpanTextured) != 0;
    static constexpr bool keyed = textured && (kKind & kSpanKeyed) != 0;
    static constexpr bool flat = !shaded && !textured;
    static_assert(textured || (kKind & kSpanKeyed) == 0);
};

constexpr std::uint32_t RoutineKind(std::uint32_t kind) {
    return (kind & kSpanTextured) != 0 || (kind & kSpanKeyed) == 0 ? kind : kind & kSpanShaded;
}

// Bank 0: palette indices. The tables are read once per run into the bank object.
struct Bank8 {
    using Pixel = std::uint8_t;

    const std::uint8_t* inverse = InverseColourTable;
    const std::uint8_t* average = AverageTable;
    const std::uint8_t* modulate = ModulateTable;
    const std::uint8_t* texture;

    explicit Bank8(const void* texels) : texture(static_cast<const std::uint8_t*>(texels)) {}

    static std::uint32_t FlatPixel(std::uint16_t colour) {
        return InverseColourTable[colour & kColour15Mask];
    }
    std::uint32_t Texel(std::uint32_t uv) const { return texture[SpanTexelIndex(uv)]; }
    std::uint32_t Shade(std::uint32_t shade) const { return inverse[shade]; }
    // The shade's palette index in the high byte, the texel in the low byte.
    std::uint32_t Lit(std::uint32_t texel, std::uint32_t shade) const {
        return modulate[(static_cast<std::uint32_t>(inverse[shade]) << 8) | texel];
    }
    // Lit in two steps: what of the shade the lookup needs, worked out ahead for a block.
    static std::uint32_t LitKey(std::uint32_t shade) { return shade; }
    std::uint32_t LitByKey(std::uint32_t texel, std::uint32_t key) const { return Lit(texel, key); }
    std::uint32_t Finish(std::uint32_t colour) const { return colour; }
    // The old index in the high byte, the new one in the low byte.
    Pixel Blend(std::uint32_t pixel, Pixel old) const {
        return average[(static_cast<std::uint32_t>(old) << 8) | pixel];
    }
    // The flat semi-transparent kind takes them the other way round (the table is
    // symmetric, so either order answers the same).
    Pixel FlatBlend(std::uint32_t pixel, Pixel old) const { return average[(pixel << 8) | old]; }
};

// Half the sum of two 16-bit pixels, field by field: the mask clears the bit above each
// field, where that field's carry lands, so after the shift every field holds its average.
inline std::uint16_t HalfSum(std::uint32_t pixel, std::uint32_t old, std::uint32_t mask) {
    return static_cast<std::uint16_t>(((pixel & mask) + (old & mask)) >> 1);
}

// Bank 1: 15-bit colours are the pixels.
struct Bank555 {
    using Pixel = std::uint16_t;
    static constexpr std::uint32_t kHalfSumMask = 0x7BDE;

    const std::uint16_t* shadeTable = ShadeTable16;
    const std::uint16_t* texture;

    explicit Bank555(const void* texels) : texture(static_cast<const std::uint16_t*>(texels)) {}

    static std::uint32_t FlatPixel(std::uint16_t colour) { return colour; }
    std::uint32_t Texel(std::uint32_t uv) const { return texture[SpanTexelIndex(uv)]; }
    std::uint32_t Shade(std::uint32_t shade) const { return shade; }
    std::uint32_t Lit(std::uint32_t texel, std::uint32_t shade) const {
        return shadeTable[ShadeTableIndex(texel, shade)];
    }
    // ShadeTableIndex is the sum of the two colours masked: the shade's part ahead.
    static std::uint32_t LitKey(std::uint32_t shade) { return shade & kShadeSumMask; }
    std::uint32_t LitByKey(std::uint32_t texel, std::uint32_t key) const {
        return shadeTable[(texel & kShadeSumMask) + key];
    }
    std::uint32_t Finish(std::uint32_t colour) const { return colour; }
    Pixel Blend(std::uint32_t pixel, Pixel old) const { return HalfSum(pixel, old, kHalfSumMask); }
    Pixel FlatBlend(std::uint32_t pixel, Pixel old) const { return Blend(pixel, old); }
};

// Bank 2: as bank 1, but every finished colour goes through PixelTable and the half-sum
// uses BlendMask.
struct BankPixelTable : Bank555 {
    using Bank555::Bank555;

    const std::uint16_t* pixels = PixelTable;
    std::uint32_t mask = BlendMask;

    std::uint32_t Finish(std::uint32_t colour) const { return pixels[colour & kColour15Mask]; }
    Pixel Blend(std::uint32_t pixel, Pixel old) const { return HalfSum(pixel, old, mask); }
    Pixel FlatBlend(std::uint32_t pixel, Pixel old) const { return Blend(pixel, old); }
};

// ---- the whole-span fillers ----------------------------------------------------------------

// SpanStep by one multiplication of doubles: a quotient d / n (|d| < 2^31, n <= kReciprocals)
// truncated toward zero is d times 1 / n rounded up to a double, truncated. The reciprocal
// exceeds 1 / n by less than 2^-52 of it, so the rounded product exceeds |d| / n by less than
// 2^-51 of it, under 2^-20: less than the 1 / n (at least 2^-12) by which a quotient that is not
// whole lies below the next whole number. A whole quotient is itself a double, below which the
// rounding cannot take a product that is not below it. The sign only mirrors the product, so
// negative differences truncate alike. Longer spans and sides divide.
constexpr std::int32_t kReciprocals = 4096;

// The double next above 1 / n, or 1 / n when it is a double; 0 for n = 0 (no steps).
constexpr double RoundedUpReciprocal(std::int32_t n) {
    if (n <= 0) return 0;
    const double nearest = 1.0 / n;
    // nearest = mantissa / 2^shift exactly; it is rounded down when mantissa * n < 2^shift.
    const auto bits = std::bit_cast<std::uint64_t>(nearest);
    const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
    const auto shift = static_cast<std::uint32_t>(1075 - static_cast<std::int32_t>(bits >> 52));
    const unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * n;
    return product >= (static_cast<unsigned __int128>(1) << shift)
               ? nearest
               : std::bit_cast<double>(bits + 1);
}

struct ReciprocalTable {
    double values[kReciprocals + 1] = {};
    constexpr ReciprocalTable() {
        for (std::int32_t n = 0; n <= kReciprocals; ++n)
            values[n] = RoundedUpReciprocal(n);
    }
};
inline constexpr ReciprocalTable g_reciprocals;

// dividend / n truncated toward zero (|dividend| < 2^31, 0 <= n <= kReciprocals; 0 for n = 0).
inline std::int32_t DivideByReciprocal(std::int32_t dividend, std::int32_t n) {
    return static_cast<std::int32_t>(static_cast<double>(dividend) * g_reciprocals.values[n]);
}

// The step of an 8.8 value over n pixels (1 <= n <= kReciprocals): SpanStep exactly.
inline std::uint32_t StepByReciprocal(std::uint16_t right, std::uint16_t left, std::int32_t n) {
    return static_cast<std::uint32_t>(
        DivideByReciprocal(static_cast<std::int32_t>(right) - left, n));
}

// dx whole pixels as 16.16 divided by n (|dx| < 32768, 1 <= n <= kReciprocals), truncated
// toward zero.
inline std::int32_t WholeStepByReciprocal(std::int32_t dx, std::int32_t n) {
    return DivideByReciprocal(static_cast<std::int32_t>(static_cast<std::uint32_t>(dx) << 16), n);
}

// Four words, or four signed values, that vector operations step or divide together, and four
// doubles.
using FourWords = std::uint32_t __attribute__((vector_size(16)));
using FourInts = std::int32_t __attribute__((vector_size(16)));
using FourDoubles = double __attribute__((vector_size(32)));
// Sixteen words in a 64-byte register, for the arithmetic of the vector routines below.
using Lanes = std::uint32_t __attribute__((vector_size(64)));

// DivideByReciprocal of four dividends at once (0 <= n <= kReciprocals). On SSE2 two pairs of
// doubles, the reciprocal loaded into both halves of a register: the vector extension's
// broadcast went through two 8-byte stores read back as one 16-byte load, a store-forwarding
// stall on every span.
inline FourInts DivideFourByReciprocal(FourInts dividends, std::int32_t n) {
#if defined(__SSE2__)
    const __m128d reciprocal = _mm_load1_pd(&g_reciprocals.values[n]);
    const auto words = reinterpret_cast<__m128i>(dividends);
    const __m128d low = _mm_mul_pd(_mm_cvtepi32_pd(words), reciprocal);
    const __m128d high = _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(words, 0xEE)), reciprocal);
    return reinterpret_cast<FourInts>(
        _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high)));
#else
    const FourDoubles quotients =
        __builtin_convertvector(dividends, FourDoubles) * g_reciprocals.values[n];
    return __builtin_convertvector(quotients, FourInts);
#endif
}

// The steps over n pixels or lines (0 <= n <= kReciprocals) of four words of packed pairs of
// 8.8 values, from the values in from to those in to: per word, PackSpanStep of its high half's
// step and its low half's, each by StepByReciprocal. Always inlined: the polygon walks that call
// it are too large for the compiler to inline it by itself, and a call spills their sides.
[[gnu::always_inline]] inline FourWords PackedStepsByReciprocal(FourWords from, FourWords to,
                                                                std::int32_t n) {
    const auto high = reinterpret_cast<FourInts>(to >> 16) - reinterpret_cast<FourInts>(from >> 16);
    const auto low =
        reinterpret_cast<FourInts>(to & 0xFFFF) - reinterpret_cast<FourInts>(from & 0xFFFF);
    return (reinterpret_cast<FourWords>(DivideFourByReciprocal(high, n)) << 16) +
           reinterpret_cast<FourWords>(DivideFourByReciprocal(low, n));
}

inline std::uint32_t StepOver(std::uint16_t right, std::uint16_t left, std::int32_t n) {
    if (n > kReciprocals) return SpanStep(right, left, n);
    return StepByReciprocal(right, left, n);
}

// A span's interpolants while it is drawn, as BeginSpan prepares them, kept in registers from
// the span's first run to its last.
struct Interpolants {
    std::uint32_t redGreen = 0;
    std::uint32_t redGreenStep = 0;
    std::uint32_t blue = 0;
    std::uint32_t blueStep = 0;
    std::uint32_t uv = 0;
    std::uint32_t uvStep = 0;
    // Red's and green's own steps, which the packed step holds only as their sum. Every
    // component stays between its two ends across the span, so the packed halves never carry
    // into each other and each half is its component exactly; the shade pass steps the three
    // apart, eight pixels to a vector.
    std::uint16_t redStep = 0;
    std::uint16_t greenStep = 0;
    // The same for u and v, which the texel pass steps apart.
    std::uint16_t uStep = 0;
    std::uint16_t vStep = 0;

    // n steps by one multiplication, which wraps to the same value as n additions.
    template <class K> void Advance(std::uint32_t n) {
        if constexpr (K::shaded) {
            redGreen += n * redGreenStep;
            blue += n * blueStep;
        }
        if constexpr (K::textured) uv += n * uvStep;
    }
};

// Pixels a block: a block's texel indices and shade colours are worked out first, in loops of
// plain arithmetic the compiler widens, and the table lookups then read them.
constexpr std::uint32_t kFillBlock = 256;
// Shorter runs are drawn pixel by pixel, each worked out in full.
constexpr std::uint32_t kFillBlockLeast = 12;
// Shorter runs along a texture row are drawn pixel by pixel rather than by permutes.
constexpr std::uint32_t kPermutedRowLeast = 16;

// What a block keeps of a pixel's shade colour: the key of the lit lookup for the kinds that
// light texels, the colour itself for the others.
template <class Bank, class K> std::uint32_t ShadeKey(std::uint32_t shade) {
    if constexpr (K::textured && K::shaded)
        return Bank::LitKey(shade);
    else
        return shade;
}

// The shade keys of the next n pixels, the interpolants stepped past them. The components
// are stepped in 16-bit lanes: the same values as the packed words' halves.
template <class Bank, class K>
void ShadeKeys(std::uint16_t* __restrict keys, std::uint32_t n, Interpolants& at) {
    auto red = static_cast<std::uint16_t>(at.redGreen >> 16);
    auto green = static_cast<std::uint16_t>(at.redGreen);
    auto blue = static_cast<std::uint16_t>(at.blue >> 16);
    const std::uint16_t redStep = at.redStep, greenStep = at.greenStep;
    const auto blueStep = static_cast<std::uint16_t>(at.blueStep >> 16);
    for (std::uint32_t i = 0; i < n; ++i) {
        const auto shade =
            static_cast<std::uint16_t>(((red >> 11) << 10) | ((green >> 11) << 5) | (blue >> 11));
        keys[i] = static_cast<std::uint16_t>(ShadeKey<Bank, K>(shade));
        red = static_cast<std::uint16_t>(red + redStep);
        green = static_cast<std::uint16_t>(green + greenStep);
        blue = static_cast<std::uint16_t>(blue + blueStep);
    }
    at.redGreen += n * at.redGreenStep;
    at.blue += n * at.blueStep;
}

// The texel indices of the next n pixels (v integer * 256 + u integer), u and v stepped past
// them, in 16-bit lanes like the shade pass.
inline void TexelIndices(std::uint16_t* __restrict indices, std::uint32_t n, Interpolants& at) {
    auto u = static_cast<std::uint16_t>(at.uv >> 16);
    auto v = static_cast<std::uint16_t>(at.uv);
    const std::uint16_t uStep = at.uStep, vStep = at.vStep;
    for (std::uint32_t i = 0; i < n; ++i) {
        indices[i] = static_cast<std::uint16_t>((v & 0xFF00) | (u >> 8));
        u = static_cast<std::uint16_t>(u + uStep);
        v = static_cast<std::uint16_t>(v + vStep);
    }
    at.uv += n * at.uvStep;
}

// The pixel of a kind from its texel (textured kinds) and shade key (shaded kinds) over the
// one there.
template <class Bank, class K>
typename Bank::Pixel PaintOne(const Bank& bank, std::uint32_t texel, std::uint32_t shade,
                              typename Bank::Pixel old) {
    using Pixel = typename Bank::Pixel;
    std::uint32_t colour;
    bool draw = true;
    if constexpr (K::textured) {
        if constexpr (K::keyed) draw = texel != 0;
        if constexpr (K::shaded)
            colour = bank.LitByKey(texel, shade);
        else
            colour = texel;
    } else {
        colour = bank.Shade(shade);
    }
    const auto finished = bank.Finish(colour);
    Pixel pixel;
    if constexpr (K::semi)
        pixel = bank.Blend(finished, old);
    else
        pixel = static_cast<Pixel>(finished);
    // A keyed texel 0 leaves the pixel as it is.
    return draw ? pixel : old;
}

// The flat semi-transparent 8-bit pixels: each old pixel's index into the average table's row
// of the flat colour. Eight pixels are read as one word and written as one, so that the next
// pixels' reads need not wait behind byte stores the table reads could depend on (about a tenth
// quicker than a byte at a time; the textured kinds, whose table reads reach the whole table,
// gain nothing from it).
inline void BlendThroughRowByWords(const std::uint8_t* __restrict row,
                                   std::uint8_t* __restrict dest, std::uint32_t count) {
    std::uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t old;
        std::memcpy(&old, dest + i, sizeof old);
        std::uint64_t blended = 0;
        for (std::uint32_t b = 0; b < 64; b += 8)
            blended |= std::uint64_t{row[(old >> b) & 0xFF]} << b;
        std::memcpy(dest + i, &blended, sizeof blended);
    }
    for (; i < count; ++i)
        dest[i] = row[dest[i]];
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same on processors with 64-byte byte permutes: the row's 256 entries are four registers,
// and 64 old pixels look their blends up at once, the half of the row chosen by each pixel's top
// bit; the last pixels through a mask, which reads and writes none past the span.
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] inline void
BlendThroughRowByPermutes(const std::uint8_t* __restrict row, std::uint8_t* __restrict dest,
                          std::uint32_t count) {
    const __m512i entries0 = _mm512_loadu_si512(row);
    const __m512i entries64 = _mm512_loadu_si512(row + 64);
    const __m512i entries128 = _mm512_loadu_si512(row + 128);
    const __m512i entries192 = _mm512_loadu_si512(row + 192);
    for (std::uint32_t i = 0; i < count; i += 64) {
        const std::uint32_t left = count - i;
        const __mmask64 pixels = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
        const __m512i old = _mm512_maskz_loadu_epi8(pixels, dest + i);
        const __m512i low = _mm512_permutex2var_epi8(entries0, old, entries64);
        const __m512i high = _mm512_permutex2var_epi8(entries128, old, entries192);
        _mm512_mask_storeu_epi8(dest + i, pixels,
                                _mm512_mask_blend_epi8(_mm512_movepi8_mask(old), low, high));
    }
}

// Whether the processor has them, asked once.
inline bool HasBytePermutes() {
    static const bool has = __builtin_cpu_supports("avx512vbmi") != 0;
    return has;
}
#endif

// Spans of a few pixels are blended by words; longer ones by permutes where the processor has
// them (the pixels are the same either way).
inline void BlendThroughRow(const std::uint8_t* __restrict row, std::uint8_t* __restrict dest,
                            std::uint32_t count) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (count >= 16 && HasBytePermutes()) {
        BlendThroughRowByPermutes(row, dest, count);
        return;
    }
#endif
    BlendThroughRowByWords(row, dest, count);
}

// The pixels of a span a vector painter stores, up to 64 lanes from pixel i of the span at a
// time (bit j for pixel i + j): every one of a span drawn whole...
struct WholeSpan {
    std::uint64_t Clear(std::uint32_t) const { return ~std::uint64_t{0}; }
};

// ... or those whose coverage bit is clear, for a span drawn through the coverage: mask at the
// word of the span's first pixel, offset that pixel's place in it, words the words the span
// reaches (none past them is read).
struct ThroughCoverage {
    const std::uint32_t* mask;
    std::uint32_t offset;
    std::uint32_t words;

    ThroughCoverage(const std::uint32_t* coverage, std::int32_t xl, std::uint32_t count)
        : mask(coverage), offset(static_cast<std::uint32_t>(xl) & 31),
          words((offset + count + 31) / 32) {}

    std::uint64_t Clear(std::uint32_t i) const {
        const std::uint32_t at = offset + i;
        const std::uint32_t k = at / 32, shift = at % 32;
        // Words past the span stand for covered pixels, which are not stored.
        auto word = [this](std::uint32_t w) -> std::uint64_t {
            return w < words ? mask[w] : 0xFFFFFFFFu;
        };
        const std::uint64_t covered =
            ((word(k) << 32 | word(k + 1)) << shift) | (word(k + 2) >> (32 - shift));
        return Reversed(~covered);
    }

    // The bits of a word in the opposite order: coverage bit 63 (the first pixel) becomes lane 0.
    static std::uint64_t Reversed(std::uint64_t bits) {
        bits = __builtin_bswap64(bits);
        bits = (bits >> 4 & 0x0F0F0F0F0F0F0F0Full) | (bits & 0x0F0F0F0F0F0F0F0Full) << 4;
        bits = (bits >> 2 & 0x3333333333333333ull) | (bits & 0x3333333333333333ull) << 2;
        return (bits >> 1 & 0x5555555555555555ull) | (bits & 0x5555555555555555ull) << 1;
    }
};

#if defined(__x86_64__) && defined(__GNUC__)
// The indices of a permute: entry k is (scale * k + offset) & mask.
template <class T, std::uint32_t kCount> struct PermuteIndices {
    alignas(64) T at[kCount] = {};
    constexpr PermuteIndices(std::uint32_t scale, std::uint32_t offset, std::uint32_t mask) {
        for (std::uint32_t k = 0; k < kCount; ++k)
            at[k] = static_cast<T>((scale * k + offset) & mask);
    }
};

// Sixteen lanes of a value stepped as pixels step it: lane i holds start plus i steps (wrapping
// as i additions do).
[[gnu::target("avx512f"), gnu::always_inline]] inline __m512i SteppedLanes(std::uint32_t start,
                                                                           std::uint32_t step) {
    return _mm512_add_epi32(
        _mm512_set1_epi32(static_cast<int>(start)),
        _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                           _mm512_set1_epi32(static_cast<int>(step))));
}

// The top bytes of the 64 u's from us on, each lane of us stepping 16 pixels by stride (u plus
// i steps wraps as i additions do), in pixel order; us moves 64 pixels on.
[[gnu::target("avx512f,avx512bw,avx512vbmi"), gnu::always_inline]] inline __m512i
TopBytes(__m512i& us, __m512i stride) {
    // The top byte of each of the 32 words of two registers, in order, in both halves.
    static constexpr PermuteIndices<std::uint8_t, 64> kTops(4, 3, 0x7F);
    const __m512i tops = _mm512_load_si512(kTops.at);
    const __m512i us16 = _mm512_add_epi32(us, stride);
    const __m512i us32 = _mm512_add_epi32(us16, stride);
    const __m512i us48 = _mm512_add_epi32(us32, stride);
    const __m512i low = _mm512_permutex2var_epi8(us, tops, us16);
    const __m512i high = _mm512_permutex2var_epi8(us32, tops, us48);
    us = _mm512_add_epi32(us48, stride);
    return _mm512_mask_blend_epi64(0xF0, low, high);
}

// The bytes of a table of 256 held in four registers, looked up by 64 byte indices at once, the
// half of the table chosen by each index's top bit.
[[gnu::target("avx512f,avx512bw,avx512vbmi"), gnu::always_inline]] inline __m512i
LookUpBytes(const __m512i (&entries)[4], __m512i indices) {
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(indices),
                                  _mm512_permutex2var_epi8(entries[0], indices, entries[1]),
                                  _mm512_permutex2var_epi8(entries[2], indices, entries[3]));
}

// A row of 256 16-bit texels as its low bytes and its high bytes, four registers each, so that
// 64 pixels look theirs up by byte permutes (a word permute costs three times as much) and
// weave the two halves back into words.
[[gnu::target("avx512f,avx512bw,avx512vbmi"), gnu::always_inline]] inline void
SplitTexelRow(const std::uint16_t* row, __m512i (&low)[4], __m512i (&high)[4]) {
    static constexpr PermuteIndices<std::uint8_t, 64> kLowBytes(2, 0, 0x7F);
    static constexpr PermuteIndices<std::uint8_t, 64> kHighBytes(2, 1, 0x7F);
    const __m512i lows = _mm512_load_si512(kLowBytes.at);
    const __m512i highs = _mm512_load_si512(kHighBytes.at);
    for (std::uint32_t k = 0; k < 4; ++k) {
        const __m512i first = _mm512_loadu_si512(row + 64 * k);
        const __m512i second = _mm512_loadu_si512(row + 64 * k + 32);
        low[k] = _mm512_permutex2var_epi8(first, lows, second);
        high[k] = _mm512_permutex2var_epi8(first, highs, second);
    }
}

// The indices that weave 64 low bytes (first register) and 64 high bytes (second) into the words
// of pixels 32 * half on.
struct WeaveIndices {
    alignas(64) std::uint8_t at[2][64] = {};
    constexpr WeaveIndices() {
        for (std::uint32_t half = 0; half < 2; ++half) {
            for (std::uint32_t j = 0; j < 32; ++j) {
                at[half][2 * j] = static_cast<std::uint8_t>(32 * half + j);
                at[half][2 * j + 1] = static_cast<std::uint8_t>(64 + 32 * half + j);
            }
        }
    }
};
inline constexpr WeaveIndices kWeave;

// The 64 texels of a split row at 64 byte indices, as two registers of 32 words.
[[gnu::target("avx512f,avx512bw,avx512vbmi"), gnu::always_inline]] inline void
LookUpTexelWords(const __m512i (&low)[4], const __m512i (&high)[4], __m512i indices,
                 __m512i& first, __m512i& second) {
    const __m512i lows = LookUpBytes(low, indices);
    const __m512i highs = LookUpBytes(high, indices);
    first = _mm512_permutex2var_epi8(lows, _mm512_load_si512(kWeave.at[0]), highs);
    second = _mm512_permutex2var_epi8(lows, _mm512_load_si512(kWeave.at[1]), highs);
}

// Unlit opaque 8-bit texels along one texture row by 64-byte byte permutes: the row's 256 texels
// are four registers, and the texels of 64 pixels are looked up at once by the top bytes of their
// u, which 64 lanes step as the pixels do (u plus i steps wraps as i additions do). Keyed texels
// 0 are not stored; the last pixels go through a mask, which reads and writes none past the span.
// Answers u past the pixels.
template <class Cover = WholeSpan>
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] inline std::uint32_t
PaintAlongRowByPermutes(const std::uint8_t* __restrict row, std::uint8_t* __restrict dest,
                        std::uint32_t count, std::uint32_t u, std::uint32_t step, bool keyed,
                        const Cover& cover = {}) {
    __m512i entries[4];
    for (std::uint32_t k = 0; k < 4; ++k)
        entries[k] = _mm512_loadu_si512(row + 64 * k);
    const __m512i stride = _mm512_set1_epi32(static_cast<int>(step * 16));
    __m512i us = SteppedLanes(u, step);
    for (std::uint32_t i = 0; i < count; i += 64) {
        const __m512i texels = LookUpBytes(entries, TopBytes(us, stride));
        const std::uint32_t left = count - i;
        __mmask64 pixels = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
        pixels &= cover.Clear(i);
        if (keyed) pixels &= _mm512_test_epi8_mask(texels, texels);
        _mm512_mask_storeu_epi8(dest + i, pixels, texels);
    }
    return u + count * step;
}

// The bytes of a table whose size is a multiple of four at 16 indices inside it, each read within
// the aligned four bytes that hold it, so that no read passes the table's end.
[[gnu::target("avx512f"), gnu::always_inline]] inline __m512i GatherBytes(const std::uint8_t* table,
                                                                          __m512i indices) {
    const Lanes at = Lanes(indices);
    const Lanes words = Lanes(
        _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xFFFF, __m512i(at & ~3u), table, 1));
    return __m512i(words >> ((at & 3) * 8) & 0xFF);
}

// The 16-bit entries of a table of 256 held in eight registers of 32, looked up by 32 indices
// (0 to 255, a word each) at once: each from a quarter of the table by its low six bits, the
// quarter by its top two.
[[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline __m512i
LookUpWords(const __m512i (&entries)[8], __m512i indices) {
    const __mmask32 odd = _mm512_test_epi16_mask(indices, _mm512_set1_epi16(0x40));
    const __m512i low =
        _mm512_mask_blend_epi16(odd, _mm512_permutex2var_epi16(entries[0], indices, entries[1]),
                                _mm512_permutex2var_epi16(entries[2], indices, entries[3]));
    const __m512i high =
        _mm512_mask_blend_epi16(odd, _mm512_permutex2var_epi16(entries[4], indices, entries[5]),
                                _mm512_permutex2var_epi16(entries[6], indices, entries[7]));
    return _mm512_mask_blend_epi16(_mm512_test_epi16_mask(indices, _mm512_set1_epi16(0x80)), low,
                                   high);
}

// The words of a table of 16-bit entries whose count is even at 16 indices inside it, each read
// within the aligned pair of entries that holds it, so that no read passes the table's end.
[[gnu::target("avx512f"), gnu::always_inline]] inline __m512i
GatherWords(const std::uint16_t* table, __m512i indices) {
    const Lanes at = Lanes(indices);
    const Lanes words = Lanes(_mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xFFFF,
                                                          __m512i((at & ~1u) * 2), table, 1));
    return __m512i(words >> ((at & 1) * 16) & 0xFFFF);
}

// Lit opaque or keyed texels along one texture row, 16 pixels at a time: their shade colours
// stepped in lanes as the shade pass steps them, the texels looked up in the row held in
// registers, and the lit texels gathered: the 8-bit bank's from the inverse and the modulate
// tables (32768 and 65536 entries), the 5:5:5 bank's from the shade table (65536). The
// interpolants step past the pixels.
template <class Bank, class Cover = WholeSpan>
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] inline void
PaintLitAlongRowByGathers(const Bank& bank, const typename Bank::Pixel* __restrict row,
                          typename Bank::Pixel* __restrict dest, std::uint32_t count,
                          Interpolants& at, bool keyed, const Cover& cover = {}) {
    constexpr bool kBytes = sizeof(typename Bank::Pixel) == 1;
    // The row: four registers of 64 bytes, or eight of 32 words.
    __m512i entries[8];
    for (std::uint32_t k = 0; k < (kBytes ? 4 : 8); ++k)
        entries[k] = _mm512_loadu_si512(row + (kBytes ? 64 : 32) * k);
    __m512i us = SteppedLanes(at.uv, at.uvStep);
    __m512i reds = SteppedLanes(at.redGreen >> 16, at.redStep);
    __m512i greens = SteppedLanes(at.redGreen & 0xFFFF, at.greenStep);
    __m512i blues = SteppedLanes(at.blue >> 16, at.blueStep >> 16);
    // Sixteen steps, wrapping as sixteen additions do.
    const __m512i uStride = _mm512_set1_epi32(static_cast<int>(at.uvStep * 16));
    const __m512i redStride = _mm512_set1_epi32(static_cast<int>(at.redStep * 16u));
    const __m512i greenStride = _mm512_set1_epi32(static_cast<int>(at.greenStep * 16u));
    const __m512i blueStride = _mm512_set1_epi32(static_cast<int>((at.blueStep >> 16) * 16));
    for (std::uint32_t i = 0; i < count; i += 16) {
        const std::uint32_t left = count - i;
        __mmask16 pixels =
            left >= 16 ? __mmask16{0xFFFF} : static_cast<__mmask16>((1u << left) - 1);
        pixels &= static_cast<__mmask16>(cover.Clear(i));
        if (pixels == 0) {
            // Sixteen pixels the coverage hides cost no gathers.
            us = _mm512_add_epi32(us, uStride);
            reds = _mm512_add_epi32(reds, redStride);
            greens = _mm512_add_epi32(greens, greenStride);
            blues = _mm512_add_epi32(blues, blueStride);
            continue;
        }
        // The top five bits of each 16-bit component make the shade colour.
        const Lanes shade = ((Lanes(reds) >> 11 & 0x1F) << 10) |
                            ((Lanes(greens) >> 11 & 0x1F) << 5) | (Lanes(blues) >> 11 & 0x1F);
        // Each lane's u byte in its low byte (word); its other bytes (word) pick entries not kept.
        const auto indices = __m512i(Lanes(us) >> 24);
        Lanes texels;
        if constexpr (kBytes) {
            texels = Lanes(_mm512_mask_blend_epi8(
                         _mm512_movepi8_mask(indices),
                         _mm512_permutex2var_epi8(entries[0], indices, entries[1]),
                         _mm512_permutex2var_epi8(entries[2], indices, entries[3]))) &
                     0xFF;
        } else {
            texels = Lanes(LookUpWords(entries, indices)) & 0xFFFF;
        }
        if (keyed) pixels &= _mm512_test_epi32_mask(__m512i(texels), __m512i(texels));
        // A gather costs as much with lanes masked off: every lane reads its table.
        __m512i lit;
        if constexpr (kBytes) {
            lit = GatherBytes(
                bank.modulate,
                __m512i(Lanes(GatherBytes(bank.inverse, __m512i(shade))) << 8 | texels));
        } else {
            lit = GatherWords(bank.shadeTable,
                              __m512i((texels & kShadeSumMask) + (shade & kShadeSumMask)));
        }
        if constexpr (kBytes)
            _mm512_mask_cvtepi32_storeu_epi8(dest + i, pixels, lit);
        else
            _mm512_mask_cvtepi32_storeu_epi16(dest + i, pixels, lit);
        us = _mm512_add_epi32(us, uStride);
        reds = _mm512_add_epi32(reds, redStride);
        greens = _mm512_add_epi32(greens, greenStride);
        blues = _mm512_add_epi32(blues, blueStride);
    }
    at.uv += count * at.uvStep;
    at.redGreen += count * at.redGreenStep;
    at.blue += count * at.blueStep;
}

// The same for unlit 16-bit texels, which are the pixels of the 5:5:5 bank: the row split into
// its low and high bytes, and 64 pixels take theirs at once by their u's top bytes.
template <class Cover = WholeSpan>
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] inline std::uint32_t
PaintAlongRowByWordPermutes(const std::uint16_t* __restrict row, std::uint16_t* __restrict dest,
                            std::uint32_t count, std::uint32_t u, std::uint32_t step, bool keyed,
                            const Cover& cover = {}) {
    __m512i low[4], high[4];
    SplitTexelRow(row, low, high);
    const __m512i stride = _mm512_set1_epi32(static_cast<int>(step * 16));
    __m512i us = SteppedLanes(u, step);
    for (std::uint32_t i = 0; i < count; i += 64) {
        const std::uint32_t left = count - i;
        __mmask64 pixels = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
        pixels &= cover.Clear(i);
        __m512i texels[2];
        LookUpTexelWords(low, high, TopBytes(us, stride), texels[0], texels[1]);
        for (std::uint32_t h = 0; h < 2; ++h) {
            auto stored = static_cast<__mmask32>(pixels >> (32 * h));
            if (keyed) stored &= _mm512_test_epi16_mask(texels[h], texels[h]);
            _mm512_mask_storeu_epi16(dest + i + 32 * h, stored, texels[h]);
        }
    }
    return u + count * step;
}

// 32 words of a value stepped as pixels step it in 16-bit lanes: lane i holds start plus i steps.
[[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline __m512i
SteppedWords(std::uint32_t start, std::uint32_t step) {
    static constexpr PermuteIndices<std::uint16_t, 32> kRamp(1, 0, 0xFFFF);
    return _mm512_add_epi16(_mm512_set1_epi16(static_cast<short>(start)),
                            _mm512_mullo_epi16(_mm512_load_si512(kRamp.at),
                                               _mm512_set1_epi16(static_cast<short>(step))));
}

// The shade colours of 32 pixels in 16-bit lanes, each component stepped as the shade pass steps
// it, moved on 32 pixels at a time.
struct ShadeWords {
    __m512i reds, greens, blues;
    __m512i redStride, greenStride, blueStride;

    [[gnu::target("avx512f,avx512bw"), gnu::always_inline]] explicit ShadeWords(
        const Interpolants& at) {
        const std::uint32_t blueStep = at.blueStep >> 16;
        reds = SteppedWords(at.redGreen >> 16, at.redStep);
        greens = SteppedWords(at.redGreen & 0xFFFF, at.greenStep);
        blues = SteppedWords(at.blue >> 16, blueStep);
        redStride = _mm512_set1_epi16(static_cast<short>(at.redStep * 32u));
        greenStride = _mm512_set1_epi16(static_cast<short>(at.greenStep * 32u));
        blueStride = _mm512_set1_epi16(static_cast<short>(blueStep * 32u));
    }
    // The top five bits of each component.
    [[gnu::target("avx512f,avx512bw"), gnu::always_inline]] __m512i Colours() const {
        return _mm512_ternarylogic_epi32(_mm512_slli_epi16(_mm512_srli_epi16(reds, 11), 10),
                                         _mm512_slli_epi16(_mm512_srli_epi16(greens, 11), 5),
                                         _mm512_srli_epi16(blues, 11), 0xFE);
    }
    [[gnu::target("avx512f,avx512bw"), gnu::always_inline]] void Next() {
        reds = _mm512_add_epi16(reds, redStride);
        greens = _mm512_add_epi16(greens, greenStride);
        blues = _mm512_add_epi16(blues, blueStride);
    }
};

// Shaded untextured 5:5:5 pixels, which are their shade colours, 32 at a time: each component
// stepped in 16-bit lanes as the shade pass steps it. The interpolants step past the pixels.
template <class Cover = WholeSpan>
[[gnu::target("avx512f,avx512bw")]] inline void
PaintShadesByWords(std::uint16_t* __restrict dest, std::uint32_t count, Interpolants& at,
                   const Cover& cover = {}) {
    ShadeWords shades(at);
    for (std::uint32_t i = 0; i < count; i += 32) {
        const std::uint32_t left = count - i;
        __mmask32 pixels = left >= 32 ? ~__mmask32{0} : (__mmask32{1} << left) - 1;
        pixels &= static_cast<__mmask32>(cover.Clear(i));
        _mm512_mask_storeu_epi16(dest + i, pixels, shades.Colours());
        shades.Next();
    }
    at.redGreen += count * at.redGreenStep;
    at.blue += count * at.blueStep;
}

// Lit 5:5:5 texels worked out as the built shade table holds them (see BuildShadeTable16), 32
// words at a time: per field texel plus shade minus 16, red and green from their top four bits
// doubled, limited to 0 to 31.
[[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline __m512i LitWords(__m512i texels,
                                                                               __m512i shades) {
    const __m512i four = _mm512_set1_epi16(0xF);
    const __m512i five = _mm512_set1_epi16(0x1F);
    const __m512i sixteen = _mm512_set1_epi16(16);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i redSum = _mm512_add_epi16(_mm512_and_si512(_mm512_srli_epi16(texels, 11), four),
                                            _mm512_and_si512(_mm512_srli_epi16(shades, 11), four));
    const __m512i greenSum = _mm512_add_epi16(_mm512_and_si512(_mm512_srli_epi16(texels, 6), four),
                                              _mm512_and_si512(_mm512_srli_epi16(shades, 6), four));
    const __m512i blueSum =
        _mm512_add_epi16(_mm512_and_si512(texels, five), _mm512_and_si512(shades, five));
    const __m512i red = _mm512_min_epi16(
        _mm512_max_epi16(_mm512_sub_epi16(_mm512_add_epi16(redSum, redSum), sixteen), zero), five);
    const __m512i green = _mm512_min_epi16(
        _mm512_max_epi16(_mm512_sub_epi16(_mm512_add_epi16(greenSum, greenSum), sixteen), zero),
        five);
    const __m512i blue =
        _mm512_min_epi16(_mm512_max_epi16(_mm512_sub_epi16(blueSum, sixteen), zero), five);
    return _mm512_ternarylogic_epi32(_mm512_slli_epi16(red, 10), _mm512_slli_epi16(green, 5), blue,
                                     0xFE);
}

// Lit opaque or keyed 5:5:5 texels along one texture row with the built shade table, 32 at a
// time: the texels looked up as PaintAlongRowByWordPermutes looks them up, the shade colours
// stepped in 16-bit lanes, each lit texel worked out by LitWords. The interpolants step past the
// pixels.
template <class Cover = WholeSpan>
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] inline void
PaintLitAlongRowByWords(const std::uint16_t* __restrict row, std::uint16_t* __restrict dest,
                        std::uint32_t count, Interpolants& at, bool keyed,
                        const Cover& cover = {}) {
    __m512i low[4], high[4];
    SplitTexelRow(row, low, high);
    const __m512i uStride = _mm512_set1_epi32(static_cast<int>(at.uvStep * 16));
    __m512i us = SteppedLanes(at.uv, at.uvStep);
    ShadeWords shades(at);
    for (std::uint32_t i = 0; i < count; i += 64) {
        const std::uint32_t left = count - i;
        __mmask64 pixels = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
        pixels &= cover.Clear(i);
        const __m512i indices = TopBytes(us, uStride);
        if (pixels != 0) {
            __m512i texels[2];
            LookUpTexelWords(low, high, indices, texels[0], texels[1]);
            for (std::uint32_t h = 0; h < 2; ++h) {
                auto stored = static_cast<__mmask32>(pixels >> (32 * h));
                if (keyed) stored &= _mm512_test_epi16_mask(texels[h], texels[h]);
                _mm512_mask_storeu_epi16(dest + i + 32 * h, stored,
                                         LitWords(texels[h], shades.Colours()));
                shades.Next();
            }
        } else {
            shades.Next();
            shades.Next();
        }
    }
    at.uv += count * at.uvStep;
    at.redGreen += count * at.redGreenStep;
    at.blue += count * at.blueStep;
}

#endif

// Draws count pixels of the kind from dest by the vector painters above and steps the
// interpolants past them, where the processor has them and the span is of a shape they draw:
// opaque or keyed texels along one texture row (no v step), unlit or lit, in the 8-bit or the
// 5:5:5 bank, or 5:5:5 shaded pixels without a texture (the 8-bit ones, a table read each,
// gain nothing from gathers). False, drawing nothing, for any other. The
// cover says which of the pixels are stored (all, or those the coverage leaves clear); the
// pixels stored are those the pixel passes below draw.
template <class Bank, std::uint32_t kKind, class Cover>
bool PaintByLanes(const Bank& bank, typename Bank::Pixel* __restrict dest, std::uint32_t count,
                  Interpolants& at, const Cover& cover) {
#if defined(__x86_64__) && defined(__GNUC__)
    using K = KindTraits<kKind>;
    constexpr bool kBank8 = std::is_same_v<Bank, Bank8>;
    constexpr bool kBank555 = std::is_same_v<Bank, Bank555>;
    if constexpr (!K::semi && (kBank8 || kBank555)) {
        if (count < kPermutedRowLeast || !HasBytePermutes()) return false;
        if constexpr (K::textured) {
            if ((at.uvStep & 0xFFFF) != 0) return false;
            const auto* row = bank.texture + (at.uv & 0xFF00);
            if constexpr (K::shaded && kBank555) {
                if (bank.shadeTable == BuiltShadeTable16 && bank.shadeTable != nullptr)
                    PaintLitAlongRowByWords(row, dest, count, at, K::keyed, cover);
                else
                    PaintLitAlongRowByGathers<Bank>(bank, row, dest, count, at, K::keyed, cover);
            } else if constexpr (K::shaded) {
                // Through the coverage, the 8-bit lit texels are quicker run by run: the
                // gathers of a vector partly hidden cost them in full.
                if constexpr (!std::is_same_v<Cover, WholeSpan>) return false;
                PaintLitAlongRowByGathers<Bank>(bank, row, dest, count, at, K::keyed, cover);
            }
            else if constexpr (kBank8)
                at.uv = PaintAlongRowByPermutes(row, dest, count, at.uv, at.uvStep, K::keyed, cover);
            else
                at.uv =
                    PaintAlongRowByWordPermutes(row, dest, count, at.uv, at.uvStep, K::keyed, cover);
            return true;
        } else if constexpr (K::shaded && kBank555) {
            PaintShadesByWords(dest, count, at, cover);
            return true;
        }
    }
#endif
    (void)bank, (void)dest, (void)count, (void)at, (void)cover;
    return false;
}

// Textured pixels whose v does not step: every texel comes from the one texture row, at u's
// integer byte, so the texel reads need no index pass and the row's address stays in a
// register.
template <class Bank, std::uint32_t kKind>
void PaintAlongRow(const Bank& bank, typename Bank::Pixel* __restrict dest, std::uint32_t count,
                   Interpolants& at) {
    using K = KindTraits<kKind>;
    const auto* __restrict row = bank.texture + (at.uv & 0xFF00);
    std::uint32_t u = at.uv;
    const std::uint32_t step = at.uvStep;
    if constexpr (!K::shaded) {
#pragma GCC unroll 8
        for (std::uint32_t i = 0; i < count; ++i) {
            dest[i] = PaintOne<Bank, K>(bank, row[u >> 24], 0, dest[i]);
            u += step;
        }
    } else {
        std::uint16_t keys[kFillBlock];
        while (count > 0) {
            const std::uint32_t n = std::min(count, kFillBlock);
            ShadeKeys<Bank, K>(keys, n, at);
#pragma GCC unroll 4
            for (std::uint32_t i = 0; i < n; ++i) {
                dest[i] = PaintOne<Bank, K>(bank, row[u >> 24], keys[i], dest[i]);
                u += step;
            }
            dest += n;
            count -= n;
        }
    }
    at.uv = u;
}

// Draws count pixels of the kind from dest and steps the interpolants past them.
template <class Bank, std::uint32_t kKind>
void PaintPixels(const Bank& bank, typename Bank::Pixel* __restrict dest, std::uint32_t count,
                 std::uint32_t flat, Interpolants& at) {
    using K = KindTraits<kKind>;
    using Pixel = typename Bank::Pixel;
    if constexpr (K::flat) {
        const auto pixel = bank.Finish(flat);
        if constexpr (!K::semi) {
            std::fill_n(dest, count, static_cast<Pixel>(pixel));
        } else if constexpr (sizeof(Pixel) == 1) {
            BlendThroughRow(bank.average + (pixel << 8), dest, count);
        } else {
#pragma GCC unroll 4
            for (std::uint32_t i = 0; i < count; ++i)
                dest[i] = bank.FlatBlend(pixel, dest[i]);
        }
    } else {
        if (PaintByLanes<Bank, kKind>(bank, dest, count, at, WholeSpan{})) return;
        // A v step of 0 leaves the low half of the packed u:v as it is, the row with it. The
        // unlit 16-bit kinds draw faster from the index pass below, whose block the compiler
        // reads with fewer instructions than the stepping of u.
        if constexpr (K::textured && (K::shaded || sizeof(Pixel) == 1)) {
            if ((at.uvStep & 0xFFFF) == 0) {
                PaintAlongRow<Bank, kKind>(bank, dest, count, at);
                return;
            }
        }
        std::uint32_t uv = at.uv, redGreen = at.redGreen, blue = at.blue;
        const std::uint32_t uvStep = at.uvStep, redGreenStep = at.redGreenStep;
        const std::uint32_t blueStep = at.blueStep;
        // The pixel from its texel index and shade key over the one there.
        auto paint = [&bank](std::uint32_t texelIndex, std::uint32_t shade, Pixel old) {
            return PaintOne<Bank, K>(bank, K::textured ? bank.texture[texelIndex] : 0, shade, old);
        };
        if (count < kFillBlockLeast) {
            for (std::uint32_t i = 0; i < count; ++i) {
                dest[i] = paint(SpanTexelIndex(uv),
                                ShadeKey<Bank, K>(SpanShadeColour(redGreen, blue)), dest[i]);
                uv += uvStep;
                redGreen += redGreenStep;
                blue += blueStep;
            }
            count = 0;
        }
        at.uv = uv;
        at.redGreen = redGreen;
        at.blue = blue;
        std::uint16_t texels[kFillBlock];
        std::uint16_t shades[kFillBlock];
        while (count > 0) {
            const std::uint32_t n = std::min(count, kFillBlock);
            if constexpr (K::textured) TexelIndices(texels, n, at);
            if constexpr (K::shaded) ShadeKeys<Bank, K>(shades, n, at);
#pragma GCC unroll 4
            for (std::uint32_t i = 0; i < n; ++i)
                dest[i] = paint(K::textured ? texels[i] : 0, K::shaded ? shades[i] : 0, dest[i]);
            dest += n;
            count -= n;
        }
    }
}

template <class Bank, std::uint32_t kKind> struct SpanFiller {
    using K = KindTraits<kKind>;
    using Pixel = typename Bank::Pixel;

    // The flat pixel and the interpolants of a span of n + 1 pixels, as BeginSpan sets them.
    static Interpolants Start(const SpanNode& node, std::int32_t n) {
        Interpolants at;
        const SpanEnd& left = node.left;
        const SpanEnd& right = node.right;
        if constexpr (K::shaded) {
            at.redGreen = PackSpanPair(left.red, left.green);
            at.blue = PackSpanPair(left.blue, 0);
            if (n > 0) {
                const std::uint32_t redStep = StepOver(right.red, left.red, n);
                const std::uint32_t greenStep = StepOver(right.green, left.green, n);
                at.redGreenStep = PackSpanStep(redStep, greenStep);
                at.blueStep = PackSpanStep(StepOver(right.blue, left.blue, n), 0);
                at.redStep = static_cast<std::uint16_t>(redStep);
                at.greenStep = static_cast<std::uint16_t>(greenStep);
            }
        }
        if constexpr (K::textured) {
            at.uv = PackSpanPair(left.u, left.v);
            if (n > 0) {
                const std::uint32_t uStep = StepOver(right.u, left.u, n);
                const std::uint32_t vStep = StepOver(right.v, left.v, n);
                at.uvStep = PackSpanStep(uStep, vStep);
                at.uStep = static_cast<std::uint16_t>(uStep);
                at.vStep = static_cast<std::uint16_t>(vStep);
            }
        }
        return at;
    }

    // Pixels a run draws: a semi-transparent run leaves its last pixel.
    static std::uint32_t Drawn(std::uint32_t run) { return K::semi && run > 0 ? run - 1 : run; }

    static void Fill(void* row, const SpanNode& node, std::int32_t xl, std::int32_t xr) {
        const Bank bank(node.texture);
        const std::int32_t n = xr - xl;
        Interpolants at = Start(node, n);
        PaintPixels<Bank, kKind>(bank, static_cast<Pixel*>(row) + xl,
                                 Drawn(static_cast<std::uint32_t>(n) + 1),
                                 K::flat ? Bank::FlatPixel(node.colour) : 0, at);
    }

    static void FillMasked(void* row, const SpanNode& node, std::int32_t xl, std::int32_t xr,
                           const std::uint32_t* mask) {
        const Bank bank(node.texture);
        const std::int32_t n = xr - xl;
        Interpolants at = Start(node, n);
        Pixel* dest = static_cast<Pixel*>(row) + xl;
        const std::uint32_t flat = K::flat ? Bank::FlatPixel(node.colour) : 0;
        if (!K::flat && n == 0) {
            // As BeginSpan: a one-pixel span of these kinds is drawn without the mask.
            PaintPixels<Bank, kKind>(bank, dest, Drawn(1), flat, at);
            return;
        }
        const auto count = static_cast<std::uint32_t>(n) + 1;
        if constexpr (K::flat && !K::semi) {
            // One colour: whole words of coverage at a time.
            FillClear(dest, count, static_cast<std::uint32_t>(xl) & 31, mask,
                      static_cast<Pixel>(bank.Finish(flat)));
        } else {
            // By vectors through the coverage where they draw the span; else the covered runs
            // cost no texel or table reads.
            if (PaintByLanes<Bank, kKind>(bank, dest, count, at, ThroughCoverage(mask, xl, count)))
                return;
            WalkCoverage(
                xl, count, mask,
                [&](std::uint32_t run) {
                    const std::uint32_t drawn = Drawn(run);
                    PaintPixels<Bank, kKind>(bank, dest, drawn, flat, at);
                    at.template Advance<K>(run - drawn);
                    dest += run;
                },
                [&](std::uint32_t run) {
                    at.template Advance<K>(run);
                    dest += run;
                });
        }
    }

    // The count pixels from dest whose coverage bit is clear take the pixel: a clear word
    // at once, a covered one passed over, a mixed one pixel by pixel.
    static void FillClear(Pixel* __restrict dest, std::uint32_t count, std::uint32_t offset,
                          const std::uint32_t* mask, Pixel pixel) {
        std::uint32_t bit = offset;
        while (count > 0) {
            const std::uint32_t n = std::min(count, 32 - bit);
            const std::uint32_t word = *mask++ << bit;
            if (word == 0) {
                std::fill_n(dest, n, pixel);
            } else if (word != 0xFFFFFFFFu << bit) {
                for (std::uint32_t i = 0; i < n; ++i)
                    dest[i] = ((word << i) & 0x80000000u) != 0 ? dest[i] : pixel;
            }
            dest += n;
            count -= n;
            bit = 0;
        }
    }
};

} // namespace span_pixels
