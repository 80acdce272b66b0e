// The decoded images kept for the draws of whole run-length images, and their vector draws.
#include "graphics/rle_decoded_images.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "graphics/span_pixels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KALV_DECODED_IMAGES 1
#endif

namespace rle {

#if defined(KALV_DECODED_IMAGES)
namespace {

// One kept image: the bytes it was decoded from (to tell that a later draw's are the same), and
// per row the columns its codes write (bit c for column c) and where its pixel codes begin among
// those of the image, which follow one another in column order, padded for a 64-byte load from
// any row's first.
struct DecodedImage {
    std::size_t size = 0;
    std::int64_t width = 0;
    std::int32_t rows = 0;
    std::uint8_t bytes[kDecodedMaxCodeBytes];
    std::uint64_t masks[kDecodedMaxRows];
    std::uint16_t starts[kDecodedMaxRows];
    std::uint32_t count = 0; // pixel codes
    std::uint8_t pixels[kDecodedMaxCodeBytes + 64];
};

// Kept images: sets of four, a set chosen by the address of an image's codes, and in each the
// next to be replaced.
constexpr std::size_t kWays = 4;
constexpr std::uint32_t kSetBits = 5;
constexpr std::size_t kSets = std::size_t{1} << kSetBits;
struct KeptSet {
    const std::uint8_t* codes[kWays] = {}; // the images' codes' addresses, together
    DecodedImage images[kWays];
    std::size_t next = 0;
};
KeptSet g_kept[kSets];

KeptSet& SetOf(const std::uint8_t* code) {
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(code));
    return g_kept[(address * 0x9E3779B97F4A7C15u) >> (64 - kSetBits)];
}

// Decodes the image by the walk DrawRowsWhole makes, every row written (a row the surface has
// not is consumed alike).
void Decode(DecodedImage& image, const std::uint8_t* code, std::size_t size, std::int64_t width,
            std::int32_t rows) {
    image.size = size;
    image.width = width;
    image.rows = rows;
    std::memcpy(image.bytes, code, size);
    std::memset(image.masks, 0, sizeof image.masks);
    std::uint32_t count = 0;
    WalkRowsWhole(
        image.bytes, image.bytes + size, rows, width,
        [&image, &count](std::int32_t r) {
            image.starts[r] = static_cast<std::uint16_t>(count);
            return &image.masks[r];
        },
        [&image, &count](std::uint64_t* mask, std::int64_t column, const std::uint8_t* source,
                         std::int64_t written) {
            if (written <= 0) return;
            // Inside the width, so below 64 columns; the runs of a row never overlap.
            const std::uint64_t run =
                written == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << written) - 1;
            *mask |= run << column;
            std::memcpy(image.pixels + count, source, static_cast<std::size_t>(written));
            count += static_cast<std::uint32_t>(written);
        });
    image.count = count;
}

// Whether n bytes (at most kDecodedMaxCodeBytes) are the same, 64 at a time through masked loads,
// which read none past either.
[[gnu::target("avx512f,avx512bw")]] inline bool SameBytes(const std::uint8_t* a,
                                                          const std::uint8_t* b, std::size_t n) {
    for (std::size_t at = 0; at < n; at += 64) {
        const std::size_t left = n - at;
        const __mmask64 bytes = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
        if (_mm512_cmpneq_epi8_mask(_mm512_maskz_loadu_epi8(bytes, a + at),
                                    _mm512_maskz_loadu_epi8(bytes, b + at)) != 0)
            return false;
    }
    return true;
}

// The kept decoded form of the job's image, decoded now when none is kept for its bytes; null
// when it is too large to keep.
[[gnu::target("avx512f,avx512bw")]] const DecodedImage* Kept(const std::uint8_t* code,
                                                             const std::uint8_t* end,
                                                             std::int64_t width, std::int32_t rows,
                                                             std::size_t pixelBytes) {
    const auto size = static_cast<std::size_t>(end - code);
    if (size > kDecodedMaxCodeBytes || rows > kDecodedMaxRows || rows <= 0 ||
        static_cast<std::size_t>(width) * pixelBytes > 64 || width <= 0)
        return nullptr;
    KeptSet& set = SetOf(code);
    // The way that holds the codes' address, if any: each address is kept once in its set.
    std::uint32_t hits = 0;
    for (std::uint32_t k = 0; k < kWays; ++k)
        hits |= static_cast<std::uint32_t>(set.codes[k] == code) << k;
    if (hits != 0) {
        DecodedImage& image = set.images[std::countr_zero(hits)];
        // The same place may hold other bytes now.
        if (image.size != size || image.width != width || image.rows != rows ||
            !SameBytes(image.bytes, code, size))
            Decode(image, code, size, width, rows);
        return &image;
    }
    const std::size_t way = set.next;
    set.next = (way + 1) % kWays;
    set.codes[way] = code;
    Decode(set.images[way], code, size, width, rows);
    return &set.images[way];
}

bool HasMaskedExpands() {
    static const bool has = __builtin_cpu_supports("avx512bw") != 0 &&
                            __builtin_cpu_supports("avx512vl") != 0 &&
                            __builtin_cpu_supports("avx512vbmi2") != 0;
    return has;
}

// Each row's pixels from codes (8-bit pixels, the codes themselves) or words (16-bit pixels, the
// codes looked up), padded for a vector load from any row's first, spread over the row's columns
// and stored through its mask, by vectors of kBytes bytes: a narrow image's rows by narrow
// vectors, whose masked stores cross fewer cache lines.
template <typename Pixel, std::size_t kBytes>
[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi2")]] void
DrawKeptRows(const DecodedImage& image, const Pixel* pixels, const CLineTable& lines,
             std::int32_t x, std::int32_t y) {
    // The rows the surface has, in registers: the stores could alias anything in memory.
    std::uint8_t* const* const table = lines.Rows();
    if (table == nullptr) return;
    const std::int32_t first = std::max(0, -y);
    const std::int32_t rows = std::min<std::int32_t>(image.rows, lines.Height() - y);
    const std::uint64_t* const masks = image.masks;
    const std::uint16_t* const starts = image.starts;
    const std::ptrdiff_t offset = std::ptrdiff_t{x} * std::ptrdiff_t{sizeof(Pixel)};
    for (std::int32_t r = first; r < rows; ++r) {
        const std::uint64_t mask = masks[r];
        std::uint8_t* row = table[y + r];
        if (mask == 0 || row == nullptr) continue;
        const Pixel* from = pixels + starts[r];
        std::uint8_t* out = row + offset;
        if constexpr (sizeof(Pixel) == 1 && kBytes == 16) {
            const auto m = static_cast<__mmask16>(mask);
            _mm_mask_storeu_epi8(
                out, m,
                _mm_maskz_expand_epi8(m, _mm_loadu_si128(reinterpret_cast<const __m128i*>(from))));
        } else if constexpr (sizeof(Pixel) == 1 && kBytes == 32) {
            const auto m = static_cast<__mmask32>(mask);
            _mm256_mask_storeu_epi8(
                out, m,
                _mm256_maskz_expand_epi8(
                    m, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from))));
        } else if constexpr (sizeof(Pixel) == 1) {
            _mm512_mask_storeu_epi8(out, mask,
                                    _mm512_maskz_expand_epi8(mask, _mm512_loadu_si512(from)));
        } else if constexpr (kBytes == 16) {
            const auto m = static_cast<__mmask8>(mask);
            _mm_mask_storeu_epi16(
                out, m,
                _mm_maskz_expand_epi16(m, _mm_loadu_si128(reinterpret_cast<const __m128i*>(from))));
        } else if constexpr (kBytes == 32) {
            const auto m = static_cast<__mmask16>(mask);
            _mm256_mask_storeu_epi16(
                out, m,
                _mm256_maskz_expand_epi16(
                    m, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from))));
        } else {
            const auto m = static_cast<__mmask32>(mask);
            _mm512_mask_storeu_epi16(out, m,
                                     _mm512_maskz_expand_epi16(m, _mm512_loadu_si512(from)));
        }
    }
}

// The 16-bit pixels of an image's codes from the table's 256 entries, 32 codes at a time (the
// codes and the pixels padded for it).
[[gnu::target("avx512f,avx512bw")]] void LookUp(const DecodedImage& image,
                                                const std::uint16_t* table, std::uint16_t* pixels) {
    __m512i entries[8];
    for (int k = 0; k < 8; ++k)
        entries[k] = _mm512_loadu_si512(table + 32 * k);
    for (std::uint32_t i = 0; i < image.count; i += 32) {
        const __m512i codes = _mm512_cvtepu8_epi16(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(image.pixels + i)));
        _mm512_storeu_si512(pixels + i, span_pixels::LookUpWords(entries, codes));
    }
}

template <typename Pixel>
void DrawImage(const DecodedImage& image, const Pixel* pixels, const CLineTable& lines,
               std::int32_t x, std::int32_t y) {
    const auto bytes = static_cast<std::size_t>(image.width) * sizeof(Pixel);
    if (bytes <= 16)
        DrawKeptRows<Pixel, 16>(image, pixels, lines, x, y);
    else if (bytes <= 32)
        DrawKeptRows<Pixel, 32>(image, pixels, lines, x, y);
    else
        DrawKeptRows<Pixel, 64>(image, pixels, lines, x, y);
}

} // namespace

bool DrawDecodedWhole(const ImageJob<std::uint8_t>& job) {
    if (!HasMaskedExpands()) return false;
    const DecodedImage* image = Kept(job.code, job.end, job.window.count, job.rows, 1);
    if (image == nullptr) return false;
    DrawImage(*image, image->pixels, *job.lines, job.x, job.y);
    return true;
}

bool DrawDecodedWhole(const ImageJob<std::uint16_t>& job) {
    if (!HasMaskedExpands()) return false;
    const DecodedImage* image = Kept(job.code, job.end, job.window.count, job.rows, 2);
    if (image == nullptr) return false;
    // The table is read as the draw goes, as the codes are: a palette changed since the image
    // was kept gives its new pixels.
    std::uint16_t pixels[kDecodedMaxCodeBytes + 32];
    LookUp(*image, job.table, pixels);
    DrawImage(*image, static_cast<const std::uint16_t*>(pixels), *job.lines, job.x, job.y);
    return true;
}

#else

bool DrawDecodedWhole(const ImageJob<std::uint8_t>&) {
    return false;
}
bool DrawDecodedWhole(const ImageJob<std::uint16_t>&) {
    return false;
}

#endif

} // namespace rle
