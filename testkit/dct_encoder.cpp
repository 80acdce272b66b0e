// The block-transform picture writer: colour conversion, forward transform, quantisation, the
// diagonal scan, the macroblock order and the run-length coded words.
#include "testkit/dct_encoder.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace kalv::testkit {
namespace {

// Indexed 8u + v, so a row is a vertical frequency. TransformPlane divides by the entry, so a
// larger one stores that frequency more coarsely.
constexpr std::uint8_t kQuant[64] = {
    16, 16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, //
    19, 22, 26, 27, 29, 34, 34, 38, 22, 22, 26, 27, 29, 34, 37, 40, //
    22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58, //
    26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83, //
};

// Chunk element of block position 8r + c: the diagonals r + c = 0, 1, ... each from the
// top-right (smallest r) to the bottom-left.
std::array<std::uint8_t, 64> ScanOrder() {
    // The limits on r keep c = d - r within 0..7 in each diagonal. Diagonal 1 gives position 1 the
    // number 1 and position 8 the number 2; diagonal 8 starts at r = 1, c = 7 and ends at r = 7, c
    // = 1.
    std::array<std::uint8_t, 64> scan{};
    std::uint8_t next = 0;
    for (int d = 0; d < 15; ++d)
        for (int r = std::max(0, d - 7); r <= std::min(d, 7); ++r)
            scan[8 * r + (d - r)] = next++;
    return scan;
}

// A macroblock covers 16 x 16 pixels, so both sides must divide by 16 for the block counts and the
// half-size planes to come out whole. Zero passes the remainder test and is therefore tested
// separately.
void CheckSize(std::uint16_t width, std::uint16_t height) {
    if (width == 0 || height == 0 || width % 16 || height % 16)
        throw std::invalid_argument("picture size must be a non-zero multiple of 16");
}

// A plane's quantised blocks in raster order.
std::vector<DctBlock> TransformPlane(const std::vector<double>& plane, int width, int height,
                                     std::uint8_t quality) {
    std::vector<DctBlock> blocks;
    const double pi = std::numbers::pi;
    for (int by = 0; by < height; by += 8) {
        for (int bx = 0; bx < width; bx += 8) {
            DctBlock block{};
            // Quality 0 skips the loops and leaves the block zero, since quality is part of the
            // divisor below.
            for (int u = 0; u < 8 && quality != 0; ++u) {
                for (int v = 0; v < 8; ++v) {
                    double sum = 0;
                    for (int r = 0; r < 8; ++r)
                        for (int c = 0; c < 8; ++c)
                            sum += plane[(by + r) * width + bx + c] *
                                   std::cos((2 * r + 1) * u * pi / 16) *
                                   std::cos((2 * c + 1) * v * pi / 16);
                    // The zero frequency is scaled by 1 / sqrt 2 in each direction. A flat block
                    // of value s sums to 64s, and f becomes 64s x 0.5 / 4 = 8s.
                    const double cu = u ? 1 : std::numbers::sqrt2 / 2;
                    const double cv = v ? 1 : std::numbers::sqrt2 / 2;
                    const double f = sum * cu * cv / 4;
                    // The decoder's two products give twice the textbook inverse transform of
                    // its dequantised values (coefficient x Q x q / 16).
                    const double coefficient =
                        8 * f / (kQuant[8 * u + v] * static_cast<double>(quality));
                    // Clamping keeps the value in the ten signed bits that DctWords can store. A
                    // white luminance block (128.5) at quality 1 gives 8 x 1028 / 16 = 514, which
                    // is held at 511.
                    block[8 * u + v] = static_cast<std::int16_t>(
                        std::clamp(std::lround(coefficient), -512L, 511L));
                }
            }
            blocks.push_back(block);
        }
    }
    return blocks;
}

// The chunks of a plane's blocks in the plane's memory.
std::vector<std::int16_t> Chunks(const std::vector<DctBlock>& blocks, std::size_t values) {
    // The scan maps a block position to its chunk position, so it indexes the destination. Chunk k
    // fills 64 consecutive values, not an 8 x 8 square of the plane: in a plane 32 values wide it
    // covers two whole rows.
    static const std::array<std::uint8_t, 64> scan = ScanOrder();
    if (blocks.size() * 64 != values) throw std::invalid_argument("wrong number of blocks");
    std::vector<std::int16_t> chunks(values);
    for (std::size_t k = 0; k < blocks.size(); ++k)
        for (int i = 0; i < 64; ++i)
            chunks[k * 64 + scan[i]] = blocks[k][i];
    return chunks;
}

} // namespace

DctBlocks EmptyDctBlocks(std::uint16_t width, std::uint16_t height) {
    CheckSize(width, height);
    // A 32 x 16 picture has 4 x 2 = 8 luminance blocks and 2 for each colour difference.
    const std::size_t luma = std::size_t{width} / 8 * (height / 8);
    return {std::vector<DctBlock>(luma), std::vector<DctBlock>(luma / 4),
            std::vector<DctBlock>(luma / 4)};
}

std::vector<std::int16_t> DctSequence(std::uint16_t width, std::uint16_t height,
                                      const DctBlocks& blocks) {
    CheckSize(width, height);
    const std::size_t w = width, h = height, half = w / 2;
    const auto y = Chunks(blocks.luma, w * h);
    const auto cb = Chunks(blocks.blue, w * h / 4);
    const auto cr = Chunks(blocks.red, w * h / 4);
    std::vector<std::int16_t> sequence;
    sequence.reserve(w * h * 3 / 2);
    // The planes hold chunks end to end here, but are read as if they were pictures with rows of w
    // or half values. One macroblock therefore mixes values from several chunks; the order of the
    // three reads fixes the stream's layout.
    for (std::size_t my = 0; my < h / 16; ++my) {
        for (std::size_t mx = 0; mx < w / 16; ++mx) {
            for (const auto* plane : {&cb, &cr})
                for (std::size_t r = 0; r < 8; ++r)
                    for (std::size_t c = 0; c < 8; ++c)
                        sequence.push_back((*plane)[(8 * my + r) * half + 8 * mx + c]);
            for (std::size_t r = 0; r < 16; ++r)
                for (std::size_t c = 0; c < 16; ++c)
                    sequence.push_back(y[(16 * my + r) * w + 16 * mx + c]);
        }
    }
    return sequence;
}

DctBlocks DctTransform(std::uint16_t width, std::uint16_t height, const std::vector<Rgb>& pixels,
                       std::uint8_t quality) {
    CheckSize(width, height);
    const int w = width, h = height;
    if (pixels.size() != std::size_t{width} * height)
        throw std::invalid_argument("one pixel for each place of the picture");
    std::vector<double> luma(pixels.size()), cb(pixels.size()), cr(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const double r = pixels[i].red, g = pixels[i].green, b = pixels[i].blue;
        const double y = 0.299 * r + 0.587 * g + 0.114 * b;
        // The decoder clears the low two bits of the luminance and the low three of the
        // colour differences: aim at the middle of each step.
        luma[i] = y - 128 + 1.5;
        // Dividing by 1.772 and 1.402 brings both differences to about -127.5..127.5 before the
        // offset is added.
        cb[i] = (b - y) / 1.772 + 3.5;
        cr[i] = (r - y) / 1.402 + 3.5;
    }
    // Colour differences at half size: the mean of each 2 x 2 square.
    std::vector<double> blue(pixels.size() / 4), red(pixels.size() / 4);
    for (int y = 0; y < h / 2; ++y) {
        for (int x = 0; x < w / 2; ++x) {
            // Index of the square's top-left pixel; i + w is the pixel below it. Even sides keep
            // all four pixels inside the picture.
            const int i = 2 * y * w + 2 * x;
            blue[y * (w / 2) + x] = (cb[i] + cb[i + 1] + cb[i + w] + cb[i + w + 1]) / 4;
            red[y * (w / 2) + x] = (cr[i] + cr[i + 1] + cr[i + w] + cr[i + w + 1]) / 4;
        }
    }
    return {TransformPlane(luma, w, h, quality), TransformPlane(blue, w / 2, h / 2, quality),
            TransformPlane(red, w / 2, h / 2, quality)};
}

std::vector<std::uint16_t> DctWords(const std::vector<std::int16_t>& sequence,
                                    std::uint8_t quality) {
    // Ten-bit two's complement: -1 becomes 0x3FF and -512 becomes 0x200.
    auto bits = [](std::int16_t v) { return static_cast<std::uint16_t>(v & 0x3FF); };
    std::vector<std::uint16_t> words;
    // Quality takes the upper six bits, so it must not exceed 63. An empty sequence makes at(0)
    // throw.
    words.push_back(static_cast<std::uint16_t>(quality << 10 | bits(sequence.at(0))));
    // The first coefficient is already in the first word, so trimming stops at 1. An all-zero
    // sequence yields that single word.
    std::size_t end = sequence.size();
    while (end > 1 && sequence[end - 1] == 0)
        --end;
    std::uint16_t run = 0;
    for (std::size_t i = 1; i < end; ++i) {
        const std::int16_t v = sequence[i];
        if (v < -512 || v > 511) throw std::invalid_argument("coefficient outside ten bits");
        // The run grows only when v is zero, because the second test is skipped otherwise. The
        // values 0, 0, 5 give run 2 and the word 2 << 10 | 5 = 0x0805.
        if (v == 0 && ++run < 64) continue;
        if (v == 0) { // 63 zeros and a zero value
            // A word stands for its run plus one value, so this one covers all 64 zeros and
            // counting starts afresh.
            words.push_back(63 << 10);
            run = 0;
            continue;
        }
        const auto word = static_cast<std::uint16_t>(run << 10 | bits(v));
        if (word == 0xFE00) {
            // 63 zeros then -512 would read as the escape: 63 zeros, then the escaped value.
            words.push_back(62 << 10);
            words.push_back(0xFE00);
            words.push_back(bits(v));
        } else {
            words.push_back(word);
        }
        run = 0;
    }
    return words;
}

Bytes DctData(const std::vector<std::uint16_t>& words, std::optional<std::uint32_t> length,
              std::uint16_t marker) {
    std::vector<std::uint16_t> all = words;
    if (!length) {
        // An odd count n makes the stream 6 + 2n bytes, a multiple of four that equals 4 + 4L.
        // Four words become five, L is 3 and the stream has 16 bytes.
        if (all.size() % 2 == 0) all.push_back(0);
        length = static_cast<std::uint32_t>((all.size() + 1) / 2);
    }
    Bytes b = LE16(marker);
    const Bytes l = LE32(*length);
    b.insert(b.end(), l.begin(), l.end());
    for (std::uint16_t w : all) {
        b.push_back(static_cast<std::uint8_t>(w));
        b.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return b;
}

Bytes EncodeDct(std::uint16_t width, std::uint16_t height, const std::vector<Rgb>& pixels,
                std::uint8_t quality) {
    // The same quality must go to both steps: it scales the coefficients here and is written into
    // the first word there.
    const DctBlocks blocks = DctTransform(width, height, pixels, quality);
    return DctData(DctWords(DctSequence(width, height, blocks), quality));
}

} // namespace kalv::testkit
