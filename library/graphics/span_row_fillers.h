// The fillers of the keyed and the semi-transparent kinds (sprites, icons, glass), unlit, for
// spans of up to 64 pixels: a span is drawn by one pass of 64-byte vectors whatever its coverage,
// every pixel it draws chosen by a lane mask worked out from the coverage words, the keyed texels
// and (semi-transparent kinds) the rule that each run of clear pixels leaves its last one. They
// write exactly the pixels SpanFiller writes, which draws what these leave: other spans, other
// banks, textured spans whose v steps, and processors without the byte permutes.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

#include "graphics/span_pixels.h"

namespace span_pixels {

// Spans up to this long are drawn by one pass of lanes.
constexpr std::uint32_t kRowFillLanes = 64;

// Whether a kind of a bank has such a filler: the flat semi-transparent kind and the unlit
// textured kinds that are keyed or semi-transparent, on the 8-bit and the 5:5:5 banks.
template <class Bank, std::uint32_t kKind> constexpr bool HasRowFiller() {
    using K = KindTraits<kKind>;
    const bool bank = std::is_same_v<Bank, Bank8> || std::is_same_v<Bank, Bank555>;
    return bank && !K::shaded && (K::textured ? K::keyed || K::semi : K::semi);
}

// The pixels of a span that a coverage mask leaves clear, as lanes: bit i for pixel xl + i of
// count (1 to 64) pixels. mask points at the word of pixel xl (pixel x is bit 31 - x mod 32 of
// its word); only the words up to the one of the last pixel are read.
inline std::uint64_t ClearLanes(std::int32_t xl, std::uint32_t count, const std::uint32_t* mask) {
    const std::uint32_t offset = static_cast<std::uint32_t>(xl) & 31;
    const std::uint32_t words = (offset + count + 31) / 32;
    // The coverage from pixel xl on, first pixel in the top bit.
    std::uint64_t covered = std::uint64_t{mask[0]} << 32;
    if (words > 1) covered |= mask[1];
    covered <<= offset;
    if (words > 2) covered |= std::uint64_t{mask[2]} >> (32 - offset);
    // Reversed, so that pixel i is bit i.
    std::uint64_t bits = ~covered;
    bits = ((bits >> 1) & 0x5555555555555555u) | ((bits & 0x5555555555555555u) << 1);
    bits = ((bits >> 2) & 0x3333333333333333u) | ((bits & 0x3333333333333333u) << 2);
    bits = ((bits >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((bits & 0x0F0F0F0F0F0F0F0Fu) << 4);
    bits = __builtin_bswap64(bits);
    return count >= 64 ? bits : bits & ((std::uint64_t{1} << count) - 1);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The texels of count pixels (1 to 64) along one texture row at u plus i steps (the top byte of
// each lane's 32-bit u), bytes or words: 64 bytes in one register, 64 words in two; the lanes
// past count hold any texels.
template <class Pixel> struct RowTexels { __m512i low, high; };

// The first texel column of a window of at most width columns that holds every column the count
// pixels reach, when the lanes' u neither wrap nor leave it; -1 when there is none.
inline std::int64_t TexelWindow(std::uint32_t u, std::uint32_t step, std::uint32_t count,
                                std::int64_t width) {
    const std::int64_t last =
        std::int64_t{u} + std::int64_t{static_cast<std::int32_t>(step)} * (count - 1);
    if (last < 0 || last > 0xFFFFFFFF) return -1;
    const std::int64_t low = std::min<std::int64_t>(u, last) >> 24;
    return (std::max<std::int64_t>(u, last) >> 24) - low < width ? low : -1;
}

[[gnu::target("avx512f,avx512bw,avx512vbmi")]] inline RowTexels<std::uint8_t>
TexelsAlongRow(const std::uint8_t* row, std::uint32_t u, std::uint32_t step, std::uint32_t count) {
    // The top byte of each 32-bit lane of four registers of stepped u, in order.
    static constexpr PermuteIndices<std::uint8_t, 64> kTops(4, 3, 0x7F);
    const __m512i tops = _mm512_load_si512(kTops.at);
    const __m512i stride = _mm512_set1_epi32(static_cast<int>(step * 16));
    // The columns of a sprite's row mostly lie within 64 of each other: one register of them,
    // the lanes' u counted from the first.
    const std::int64_t window = TexelWindow(u, step, count, 64);
    if (window >= 0) u -= static_cast<std::uint32_t>(window) << 24;
    const __m512i us = SteppedLanes(u, step);
    const __m512i us16 = _mm512_add_epi32(us, stride);
    __m512i indices = _mm512_permutex2var_epi8(us, tops, us16);
    if (count > 32) {
        const __m512i us32 = _mm512_add_epi32(us16, stride);
        const __m512i us48 = _mm512_add_epi32(us32, stride);
        indices =
            _mm512_mask_blend_epi64(0xF0, indices, _mm512_permutex2var_epi8(us32, tops, us48));
    }
    if (window >= 0) {
        // Not a byte past the row's end is read.
        const __mmask64 inRow = ~std::uint64_t{0} >> std::max<std::int64_t>(window - 192, 0);
        const __m512i entries = _mm512_maskz_loadu_epi8(inRow, row + window);
        return {_mm512_maskz_permutexvar_epi8(~__mmask64{0}, indices, entries),
                _mm512_setzero_si512()};
    }
    const __m512i entries0 = _mm512_loadu_si512(row);
    const __m512i entries64 = _mm512_loadu_si512(row + 64);
    const __m512i entries128 = _mm512_loadu_si512(row + 128);
    const __m512i entries192 = _mm512_loadu_si512(row + 192);
    return {_mm512_mask_blend_epi8(_mm512_movepi8_mask(indices),
                                   _mm512_permutex2var_epi8(entries0, indices, entries64),
                                   _mm512_permutex2var_epi8(entries128, indices, entries192)),
            _mm512_setzero_si512()};
}
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] inline RowTexels<std::uint16_t>
TexelsAlongRow(const std::uint16_t* row, std::uint32_t u, std::uint32_t step, std::uint32_t count) {
    // The high half of each of the 32 words of two registers, in order.
    static constexpr PermuteIndices<std::uint16_t, 32> kHighs(2, 1, 0xFFFF);
    const __m512i highs = _mm512_load_si512(kHighs.at);
    const __m512i stride = _mm512_set1_epi32(static_cast<int>(step * 16));
    // As for bytes, a window of 32 columns in one register when they lie in one.
    const std::int64_t window = TexelWindow(u, step, count, 32);
    __m512i entries[8];
    if (window >= 0) {
        u -= static_cast<std::uint32_t>(window) << 24;
        const __mmask32 inRow = ~std::uint32_t{0} >> std::max<std::int64_t>(window - 224, 0);
        entries[0] = _mm512_maskz_loadu_epi16(inRow, row + window);
    } else {
        for (int k = 0; k < 8; ++k)
            entries[k] = _mm512_loadu_si512(row + 32 * k);
    }
    __m512i us = SteppedLanes(u, step);
    RowTexels<std::uint16_t> texels{_mm512_setzero_si512(), _mm512_setzero_si512()};
    for (__m512i* half : {&texels.low, &texels.high}) {
        const __m512i us16 = _mm512_add_epi32(us, stride);
        const __m512i indices = _mm512_srli_epi16(_mm512_permutex2var_epi16(us, highs, us16), 8);
        *half = window >= 0 ? _mm512_maskz_permutexvar_epi16(~__mmask32{0}, indices, entries[0])
                            : LookUpWords(entries, indices);
        if (count <= 32) break;
        us = _mm512_add_epi32(us16, stride);
    }
    return texels;
}

// For each quarter of 64 pixels, the permute that spreads its 16 new pixels (first register) and
// old ones (second) to 32-bit lanes: the new pixel in the low byte, the old one above it.
struct BlendSpread {
    alignas(64) std::uint8_t at[4][64] = {};
    constexpr BlendSpread() {
        for (std::uint32_t q = 0; q < 4; ++q) {
            for (std::uint32_t k = 0; k < 16; ++k) {
                at[q][4 * k] = static_cast<std::uint8_t>(16 * q + k);
                at[q][4 * k + 1] = static_cast<std::uint8_t>(64 + 16 * q + k);
            }
        }
    }
};

// The blends of 8-bit pixels, each the average table's entry of the old pixel (high byte) and
// the new one (low byte), for the lanes drawn; 16 lanes a gather.
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] inline void
BlendBytes(const std::uint8_t* average, std::uint8_t* dest, __m512i pixels, std::uint64_t drawn) {
    static constexpr BlendSpread kSpread;
    const __m512i old = _mm512_maskz_loadu_epi8(drawn, dest);
    for (std::uint32_t q = 0; q < 4; ++q) {
        const auto lanes = static_cast<__mmask16>(drawn >> (16 * q));
        if (lanes == 0) continue;
        const __m512i index = _mm512_maskz_permutex2var_epi8(0x3333333333333333u, pixels,
                                                             _mm512_load_si512(kSpread.at[q]), old);
        _mm512_mask_cvtepi32_storeu_epi8(dest + 16 * q, lanes, GatherBytes(average, index));
    }
}

// Half the sum of the new 16-bit pixels and the old ones, field by field (HalfSum), stored in
// the lanes drawn of 32 pixels.
[[gnu::target("avx512f,avx512bw")]] inline void BlendWords(std::uint16_t* dest, __m512i pixels,
                                                           __mmask32 drawn, std::uint32_t mask) {
    const __m512i fields = _mm512_set1_epi16(static_cast<short>(mask));
    const __m512i old = _mm512_maskz_loadu_epi16(drawn, dest);
    const __m512i sum =
        _mm512_add_epi16(_mm512_and_si512(pixels, fields), _mm512_and_si512(old, fields));
    _mm512_mask_storeu_epi16(dest, drawn, _mm512_srli_epi16(sum, 1));
}

// The pixels of the lanes drawn (bit i: dest[i]), made as the kind makes them of the new
// pixels (the texels, or the flat pixel in every lane).
template <class Bank, std::uint32_t kKind>
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] inline void
StoreLanes(const Bank& bank, typename Bank::Pixel* dest,
           const RowTexels<typename Bank::Pixel>& fresh, std::uint32_t flat, std::uint64_t drawn) {
    using K = KindTraits<kKind>;
    if constexpr (std::is_same_v<Bank, Bank8>) {
        if constexpr (K::semi && K::flat) {
            // The flat pixel's row of the average table, looked up by the old pixels.
            const std::uint8_t* row = bank.average + (flat << 8);
            const __m512i old = _mm512_maskz_loadu_epi8(drawn, dest);
            const __m512i low = _mm512_permutex2var_epi8(_mm512_loadu_si512(row), old,
                                                         _mm512_loadu_si512(row + 64));
            const __m512i high = _mm512_permutex2var_epi8(_mm512_loadu_si512(row + 128), old,
                                                          _mm512_loadu_si512(row + 192));
            _mm512_mask_storeu_epi8(dest, drawn,
                                    _mm512_mask_blend_epi8(_mm512_movepi8_mask(old), low, high));
        } else if constexpr (K::semi) {
            BlendBytes(bank.average, dest, fresh.low, drawn);
        } else {
            _mm512_mask_storeu_epi8(dest, drawn, fresh.low);
        }
    } else {
        const auto low = static_cast<__mmask32>(drawn), high = static_cast<__mmask32>(drawn >> 32);
        if constexpr (K::semi) {
            BlendWords(dest, fresh.low, low, Bank::kHalfSumMask);
            if (high != 0) BlendWords(dest + 32, fresh.high, high, Bank::kHalfSumMask);
        } else {
            _mm512_mask_storeu_epi16(dest, low, fresh.low);
            if (high != 0) _mm512_mask_storeu_epi16(dest + 32, high, fresh.high);
        }
    }
}

// The keyed lanes of 64 texels: those whose texel is not 0.
template <class Pixel>
[[gnu::target("avx512f,avx512bw")]] inline std::uint64_t
KeyedLanes(const RowTexels<Pixel>& texels) {
    if constexpr (sizeof(Pixel) == 1)
        return _mm512_test_epi8_mask(texels.low, texels.low);
    else
        return _cvtmask32_u32(_mm512_test_epi16_mask(texels.low, texels.low)) |
               std::uint64_t{_cvtmask32_u32(_mm512_test_epi16_mask(texels.high, texels.high))}
                   << 32;
}

template <class Bank, std::uint32_t kKind> struct RowFiller {
    using K = KindTraits<kKind>;
    using Pixel = typename Bank::Pixel;
    using Fallback = SpanFiller<Bank, kKind>;

    // Draws the span's lanes clear of the coverage (clear: bit i for pixel xl + i, xr - xl below
    // 64); false, drawing nothing, for a textured span whose v steps.
    [[gnu::target("avx512f,avx512bw,avx512vbmi")]] static bool
    Lanes(void* row, const SpanNode& node, std::int32_t xl, std::int32_t xr, std::uint64_t clear) {
        // Each run of clear pixels leaves its last one: a pixel is drawn when the next is clear
        // too (the span's last never is).
        if constexpr (K::semi) clear &= clear >> 1;
        const Bank bank(node.texture);
        RowTexels<Pixel> fresh{};
        std::uint32_t flat = 0;
        if constexpr (K::textured) {
            const Interpolants at = Fallback::Start(node, xr - xl);
            if ((at.uvStep & 0xFFFF) != 0) return false;
            fresh = TexelsAlongRow(bank.texture + (at.uv & 0xFF00), at.uv, at.uvStep,
                                   static_cast<std::uint32_t>(xr - xl) + 1);
            if constexpr (K::keyed) clear &= KeyedLanes(fresh);
        } else {
            flat = Bank::FlatPixel(node.colour);
            if constexpr (sizeof(Pixel) == 2)
                fresh.low = fresh.high = _mm512_set1_epi16(static_cast<short>(flat));
        }
        if (clear != 0)
            StoreLanes<Bank, kKind>(bank, static_cast<Pixel*>(row) + xl, fresh, flat, clear);
        return true;
    }

    // Whether the span is one the lanes draw.
    static bool Fits(std::int32_t xl, std::int32_t xr) {
        return static_cast<std::uint32_t>(xr - xl) < kRowFillLanes && HasBytePermutes();
    }

    static void Fill(void* row, const SpanNode& node, std::int32_t xl, std::int32_t xr) {
        const auto count = static_cast<std::uint32_t>(xr - xl) + 1;
        const std::uint64_t all = count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
        if (!Fits(xl, xr) || !Lanes(row, node, xl, xr, all)) Fallback::Fill(row, node, xl, xr);
    }

    static void FillMasked(void* row, const SpanNode& node, std::int32_t xl, std::int32_t xr,
                           const std::uint32_t* mask) {
        if (Fits(xl, xr)) {
            const auto count = static_cast<std::uint32_t>(xr - xl) + 1;
            // A one-pixel span of a textured kind is drawn without the mask (as BeginSpan
            // draws it).
            const std::uint64_t clear = !K::flat && count == 1 ? 1 : ClearLanes(xl, count, mask);
            if (Lanes(row, node, xl, xr, clear)) return;
        }
        Fallback::FillMasked(row, node, xl, xr, mask);
    }
};

// The filler of a kind: the one above where it has one.
template <class Bank, std::uint32_t kKind>
using FillerOf = std::conditional_t<HasRowFiller<Bank, kKind>(), RowFiller<Bank, kKind>,
                                    SpanFiller<Bank, kKind>>;
#else
template <class Bank, std::uint32_t kKind> using FillerOf = SpanFiller<Bank, kKind>;
#endif

} // namespace span_pixels
