// A writer of block-transform compressed pictures and textures (the data of BTMP, IMAG and
// TXTR entries with compression bit 1), so that tests round-trip pictures and build damaged
// streams word by word.
//
//     const auto data = kalv::testkit::EncodeDct(32, 16, pixels, 4);
//     w.Add("PIC", ResourceType::kBitmap, data, kalv::testkit::BitmapHeader(32, 16, 8, 2));
//
// The encoder works in floating point (colour conversion, forward transform, rounding to the
// quantiser) and keeps its own scan order, built from the rule that every diagonal runs from
// its top-right end to its bottom-left end.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "testkit/ctr_writer.h"
#include "testkit/resource_data.h"

namespace kalv::testkit {

// The coefficients of one 8 x 8 block before the scan: (vertical frequency u, horizontal
// frequency v) at 8u + v.
using DctBlock = std::array<std::int16_t, 64>;

// The blocks of the three planes, each plane's in raster order: the luminance has
// (w / 8) x (h / 8) blocks, each colour difference (w / 16) x (h / 16).
struct DctBlocks {
    std::vector<DctBlock> luma, blue, red;
};

// Blocks of every plane, all zero, for a w x h picture.
DctBlocks EmptyDctBlocks(std::uint16_t width, std::uint16_t height);

// The coefficient sequence of the blocks: each block scanned into a 64-value chunk, the
// chunks put one after another in their plane's memory, then the planes read out by
// macroblocks of 384 values (blue 8 x 8, red 8 x 8, luminance 16 x 16).
std::vector<std::int16_t> DctSequence(std::uint16_t width, std::uint16_t height,
                                      const DctBlocks& blocks);

// The quantised blocks of an RGB picture (width x height pixels, row by row; both multiples
// of 16) at quality 1 to 63 (0 gives all zeros). Coefficients are kept within -512..511.
DctBlocks DctTransform(std::uint16_t width, std::uint16_t height, const std::vector<Rgb>& pixels,
                       std::uint8_t quality);

// The data words of a coefficient sequence: the first word holds the quality and the first
// coefficient; then runs of zeros and values (the escape where a word would read as one),
// trailing zeros left out.
std::vector<std::uint16_t> DctWords(const std::vector<std::int16_t>& sequence,
                                    std::uint8_t quality);

// The stream: the marker, L, then the words. Without a given L, a zero word makes the count
// odd and L = (count + 1) / 2; with one, the words are written as they are.
Bytes DctData(const std::vector<std::uint16_t>& words, std::optional<std::uint32_t> length = {},
              std::uint16_t marker = 0x3800);

// All of the above: the compressed data of an RGB picture.
Bytes EncodeDct(std::uint16_t width, std::uint16_t height, const std::vector<Rgb>& pixels,
                std::uint8_t quality);

} // namespace kalv::testkit
