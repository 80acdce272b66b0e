// Fills of a few bytes with a repeating pattern, as at most two overlapping stores: the short
// runs of cells and pixels the dirty map, the fill of uncovered pixels and the short flat spans
// write, for which a call to memset or a vector loop costs more than the stores themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// A byte repeated eight times, and a 16-bit pixel repeated four times.
constexpr std::uint64_t BytePattern(std::uint8_t value) {
    return value * 0x0101010101010101ull;
}
constexpr std::uint64_t PixelPattern(std::uint16_t value) {
    return value * 0x0001000100010001ull;
}

// Writes bytes (at most 16) from p with the pattern, which must repeat with a period that
// divides every store's offset (one byte, or two for 16-bit pixels with bytes even).
inline void FillSmall(std::uint8_t* p, std::uint64_t pattern, std::size_t bytes) {
    if (bytes >= 8) {
        std::memcpy(p, &pattern, 8);
        std::memcpy(p + bytes - 8, &pattern, 8);
    } else if (bytes >= 4) {
        const auto four = static_cast<std::uint32_t>(pattern);
        std::memcpy(p, &four, 4);
        std::memcpy(p + bytes - 4, &four, 4);
    } else if (bytes >= 2) {
        const auto two = static_cast<std::uint16_t>(pattern);
        std::memcpy(p, &two, 2);
        std::memcpy(p + bytes - 2, &two, 2);
    } else if (bytes == 1) {
        *p = static_cast<std::uint8_t>(pattern);
    }
}

// The same for up to 32 bytes: a run of more than 16 as two overlapping 16-byte stores.
inline void FillSmallRun(std::uint8_t* p, std::uint64_t pattern, std::size_t bytes) {
    if (bytes > 16) {
        const std::uint64_t wide[2] = {pattern, pattern};
        std::memcpy(p, wide, sizeof wide);
        std::memcpy(p + bytes - sizeof wide, wide, sizeof wide);
    } else {
        FillSmall(p, pattern, bytes);
    }
}
