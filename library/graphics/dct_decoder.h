// The block-transform format of compressed pictures and textures, and the stages the driver's
// decoder runs them through: the run-length coded coefficient stream, the diagonal scan, the
// quantisation matrix scaled by the quality number, the integer inverse transform and the
// conversion of luminance and colour difference to red, green and blue.
//
// Stream (16-bit little-endian words): the marker 0x3800; a 32-bit L saying that 2L - 1 data
// words follow; the first data word holds the quality number in its top six bits and the first
// coefficient in its low ten; each later word w is either the escape 0xFE00, whose next word's
// low ten bits are one coefficient, or w >> 10 zero coefficients followed by the coefficient in
// its low ten bits. Coefficients are ten-bit two's-complement values.
//
// The coefficients come in macroblocks of 384, one per 16 x 16 pixel area in raster order:
// 64 for the blue difference (8 x 8), 64 for the red difference (8 x 8), 256 for the luminance
// (16 x 16), each put at its area's place in its plane. Each plane is then cut, in memory
// order, into chunks of 64 values, and chunk k, read through the diagonal scan, becomes the
// plane's k-th 8 x 8 block in raster order.
#pragma once

#include <cstddef>
#include <cstdint>

// What a decode answers; everything but kOk leaves no image.
enum class DctResult : std::int32_t {
    kOk,
    kBadSize,       // width or height 0, or not a multiple of 16
    kTooLarge,      // the planes or the image would not fit in 32-bit sizes
    kUnknownKind,   // compressed, but not as a block transform
    kShortData,     // the stream's header or its words reach past the data
    kBrokenEscape,  // the stream ends on an escape without its value
    kNoPalette,     // palette indices asked for, and the driver has no colour table
    kNoMemory,      // no working memory for the planes
    kNoImageMemory, // no image memory within the budget
};

// The words of the reason, for the conversion's report.
const char* DescribeDct(DctResult result);

namespace Dct {

constexpr std::uint16_t kMarker = 0x3800;
constexpr std::uint16_t kEscape = 0xFE00;
constexpr std::uint32_t kBlockValues = 64;
constexpr std::uint32_t kMacroblockValues = 384;
constexpr std::uint32_t kMacroblockSize = 16;
constexpr std::uint32_t kHeaderBytes = 6;
// Textures are kept in rows of this many entries whatever their width.
constexpr std::uint32_t kTextureRow = 256;
// Low bits the inverse transform clears in luminance and in colour difference.
constexpr std::int16_t kLumaMask = ~3;
constexpr std::int16_t kChromaMask = ~7;

// Where each position of a block (row r, column c at 8r + c) comes from in its 64-value chunk.
extern const std::uint8_t kScan[kBlockValues];
// The quantisation matrix, row by row.
extern const std::uint8_t kQuant[kBlockValues];
// The transform basis K(k, n): 4096 for k = 0, else 4096 x sqrt(2) x cos((2n + 1) k pi / 16)
// to the nearest integer; kBasis[k][n].
extern const std::int16_t kBasis[8][8];

// The ten-bit two's-complement value in the low bits of a word.
constexpr std::int16_t Coefficient(std::uint16_t word) {
    const std::int32_t v = word & 0x3FF;
    return static_cast<std::int16_t>(v & 0x200 ? v - 0x400 : v);
}

struct StreamInfo {
    bool marked = false; // the stream began with the marker
    std::int32_t quality = 0;
};

// Reads the stream in bytes[0, size) into the count coefficients, which the caller cleared;
// coefficients past the count are read but not stored. A stream without the marker gives no
// coefficients and quality 0 (info.marked false) and is not a failure.
DctResult ReadCoefficients(const std::uint8_t* bytes, std::size_t size, std::int16_t* out,
                           std::size_t count, StreamInfo& info);

// Each coefficient times its quantiser times the quality, over 16 (toward zero), kept to 16
// bits.
void Dequantise(std::int16_t* block, std::int32_t quality);
// The two matrix products of the inverse transform, each sum over 8192 toward zero and kept
// within 16 bits; every result limited to -128..127 and masked. Done as a pass over the
// columns and one over the rows, each 8-point sum split into its even and odd halves.
void InverseTransform(std::int16_t* block, std::int16_t mask);
// The same transform as two plain matrix products with 64-bit sums: the reference the
// factored one is checked and timed against.
void InverseTransformByProducts(std::int16_t* block, std::int16_t mask);

struct RgbBytes {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend constexpr bool operator==(const RgbBytes&, const RgbBytes&) = default;
};
// The colour of luminance y' (0..255) and colour differences cb, cr, each component limited
// to 0..255.
RgbBytes ToRgb(std::int32_t luma, std::int32_t cb, std::int32_t cr);

// The planes of a w x h picture, one after another in one buffer: luminance (w x h), then
// the blue and the red difference ((w / 2) x (h / 2) each).
struct Planes {
    std::int16_t* luma;
    std::int16_t* blue;
    std::int16_t* red;
    std::uint32_t width, height;

    Planes(std::int16_t* base, std::uint32_t w, std::uint32_t h)
        : luma(base), blue(base + std::size_t{w} * h), red(blue + std::size_t{w} * h / 4), width(w),
          height(h) {}
};

// Turns the coefficient sequence (w x h x 3 / 2 values) into the picture's planes in the same
// memory: the macroblocks laid out into work (as large), scanned back block by block, then
// dequantised and transformed by the given block transform.
void DecodePlanes(std::int16_t* sequence, std::int16_t* work, std::uint32_t width,
                  std::uint32_t height, std::int32_t quality,
                  void (*transform)(std::int16_t*, std::int16_t) = InverseTransform);

// Where converted pixels go: rows at the stride, the first columns of each row written.
struct Output {
    std::uint8_t* bytes;
    std::uint32_t stride;  // pixels
    std::uint32_t columns; // pixels written per row
};

// The planes (values -128..127, as the transform leaves them) as 15-bit pixels (5 bits each of
// red, green and blue, red highest) or as red, green and blue bytes, the colours by table.
void ConvertTo15(const Planes& planes, const Output& out);
void ConvertTo24(const Planes& planes, const Output& out);
// The same through ToRgb pixel by pixel: the reference of the two above.
void ConvertTo15ByDivision(const Planes& planes, const Output& out);
void ConvertTo24ByDivision(const Planes& planes, const Output& out);

} // namespace Dct
