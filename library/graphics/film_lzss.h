// LZSS unpacking of film frames. A frame is packed into three streams, literal bytes, 16-bit
// match codes and flag bytes, and unpacks through a window of 2048 bytes into a buffer of the
// frame's unpacked size.
#pragma once

#include <cstdint>

constexpr std::uint32_t kLzssWindow = 2048;

struct LzssStreams {
    const std::uint8_t* literals = nullptr;
    std::uint32_t literalCount = 0;
    const std::uint8_t* codes = nullptr; // little-endian 16-bit words
    std::uint32_t codeBytes = 0;
    const std::uint8_t* flags = nullptr;
    std::uint32_t flagCount = 0;
};

// The most bytes the streams can unpack to: one a literal and 17 a match code.
std::uint64_t LzssLimit(const LzssStreams& streams);

// Unpacks the streams into output[0, size): the first literal is copied before any flag; then
// flag bits, most significant first, pick a literal (0) or a match code (1). A code c (signed)
// of 0 ends the data; otherwise it copies (c & 15) + 2 bytes from the window position c >> 4,
// which refers to the previous window when it is not below the current position. Answers null,
// or what is wrong with the streams: nothing outside the streams or the output is touched, a
// back-reference before the output's start is refused, and so is data that would unpack beyond
// the size. Whatever the streams leave unwritten of the output (after the end code, or after
// what is wrong) is zero, so the caller need not clear it first.
const char* LzssUnpack(const LzssStreams& streams, std::uint8_t* output, std::uint32_t size);
// The same over an output cleared first, one flag bit and one byte at a time: the reference
// the unpacking above is checked and timed against.
const char* LzssUnpackByteWise(const LzssStreams& streams, std::uint8_t* output,
                               std::uint32_t size);
