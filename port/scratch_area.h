// The 1024-byte scratch area: 256 32-bit words that the game and the port layer use for
// short-lived data. The front end hands its settings to the game in its last 116 bytes.
#pragma once

#include <cstdint>

constexpr int kScratchWordCount = 256;

inline std::uint32_t g_ScratchWords[kScratchWordCount] = {};

// The scratch area as bytes, for records kept in it.
inline std::uint8_t* ScratchBytes() {
    return reinterpret_cast<std::uint8_t*>(g_ScratchWords);
}
