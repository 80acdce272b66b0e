// A seeded generator of 15-bit numbers (the C runtime's classic linear congruence), for
// randomised runs that repeat exactly from their seed.
#pragma once

#include <cstdint>

namespace kalv::test {

struct Random15 {
    std::uint32_t seed;
    std::uint32_t Next() {
        seed = seed * 214013u + 2531011u;
        return (seed >> 16) & 0x7FFF;
    }
    // A number in low..high, both included, from two draws.
    std::int32_t Between(std::int32_t low, std::int32_t high) {
        const std::uint32_t wide = Next() << 15 | Next();
        return low + static_cast<std::int32_t>(wide % static_cast<std::uint32_t>(high - low + 1));
    }
};

} // namespace kalv::test
