// Small run-length images drawn whole (glyphs, mostly) kept decoded: a row's written columns as
// a bit mask and its pixel codes one after another, so that a draw of the same bytes again writes
// each row by one masked vector store instead of walking its codes.
#pragma once

#include <cstdint>

#include "graphics/rle_rows.h"

namespace rle {

// Draws an image drawn whole (see WalkRowsWhole) from its decoded rows: those kept from an earlier
// draw when its bytes are still the same, else decoded now and kept. The pixels are those
// DrawRowsWhole writes. False, nothing drawn, when the processor has no 64-byte masked stores or
// the image is too large to keep (a row of more than 64 bytes of pixels, more than kDecodedMaxRows
// rows or kDecodedMaxCodeBytes bytes of codes): the caller then draws it by DrawRowsWhole. The
// 16-bit form looks the codes up in the job's table as it draws. Main thread only, as every draw.
bool DrawDecodedWhole(const ImageJob<std::uint8_t>& job);
bool DrawDecodedWhole(const ImageJob<std::uint16_t>& job);

inline constexpr std::int32_t kDecodedMaxRows = 64;
inline constexpr std::size_t kDecodedMaxCodeBytes = 256;

} // namespace rle
