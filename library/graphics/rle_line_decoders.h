// The run-length line decoders: one coded row written into a row of 8-bit pixels, whole or with
// columns cut on the left, reached through a table of 32 routines by a line record's selector.
#pragma once

#include <array>
#include <cstdint>

// One coded row and how to write it. The code moves past the row's 0x80 as it is decoded (to
// the end of the data when the row runs into it); nothing is read at or after the end.
struct RleLine {
    const std::uint8_t* code = nullptr;
    const std::uint8_t* end = nullptr;
    std::uint16_t selector = 0;
    std::int16_t leftCut = 0; // columns consumed before the first written one
    std::int16_t width = 0;   // columns written at most
};

using RleLineDecoder = std::uint8_t* (*)(std::uint8_t* destination, RleLine& line);

// Skips advance, literals copy; at most the line's width pixels are written. Answers the
// destination after the row's pixels (no further than the width).
std::uint8_t* DecodeRleLine(std::uint8_t* destination, RleLine& line);
// Consumes the left cut first (a literal straddling it writes only its visible tail), writes
// at most the width, then consumes the rest of the row. Answers the destination after the
// written part of the row.
std::uint8_t* DecodeRleLineClipped(std::uint8_t* destination, RleLine& line);

constexpr std::uint32_t kRleLineDecoderCount = 32;
// Entry 0 DecodeRleLine, entry 16 DecodeRleLineClipped, every entry 3 modulo 4 empty (null);
// the others answer the destination and do nothing.
extern const std::array<RleLineDecoder, kRleLineDecoderCount> RleLineDecoders;
