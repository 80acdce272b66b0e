// The run-length line decoders and their table.
#include "graphics/rle_line_decoders.h"

#include <algorithm>
#include <array>

#include "graphics/rle_rows.h"

namespace {

// Leading and trailing skips count towards the returned destination but write nothing, so the
// pixels already under them stay.
template <bool kClipped> std::uint8_t* Decode(std::uint8_t* destination, RleLine& line) {
    if (line.code == nullptr) return destination;
    const std::int32_t cut = kClipped ? std::max<std::int32_t>(line.leftCut, 0) : 0;
    const rle::Window window{cut, std::max<std::int32_t>(line.width, 0)};
    rle::RowTarget<std::uint8_t> target;
    target.pixels = destination;
    const rle::RowEnd end =
        rle::DecodeRow<std::uint8_t, false, false, rle::Depth::kNone, kClipped, true>(
            line.code, line.end, window, target);
    // After truncated data, a further call finds no code left and returns its destination
    // unchanged.
    line.code = end.next ? end.next : line.end;
    // The columns include skips and those past the window: cut 3, width 10 and a row of skip 2,
    // literal 6 cover 8, so the answer moves 5.
    const std::int64_t written = std::clamp<std::int64_t>(end.columns - cut, 0, window.count);
    return destination + written;
}

// Leaves the line's code where it is, so the row is not consumed.
std::uint8_t* Nothing(std::uint8_t* destination, RleLine&) {
    return destination;
}

} // namespace

std::uint8_t* DecodeRleLine(std::uint8_t* destination, RleLine& line) {
    return Decode<false>(destination, line);
}

std::uint8_t* DecodeRleLineClipped(std::uint8_t* destination, RleLine& line) {
    return Decode<true>(destination, line);
}

namespace {

constexpr std::array<RleLineDecoder, kRleLineDecoderCount> MakeDecoders() {
    std::array<RleLineDecoder, kRleLineDecoderCount> table{};
    // Callers must test for null before calling entries 3, 7, 11 and so on.
    for (std::uint32_t i = 0; i < kRleLineDecoderCount; ++i)
        table[i] = i % 4 == 3 ? nullptr : &Nothing;
    table[0] = &DecodeRleLine;
    table[16] = &DecodeRleLineClipped;
    return table;
}

} // namespace

const std::array<RleLineDecoder, kRleLineDecoderCount> RleLineDecoders = MakeDecoders();
