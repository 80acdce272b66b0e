// The game's one 15-bit pseudo-random generator: the classic linear congruence with the C
// runtime's constants, as a value type that tools and tests can own, and the game's own
// instance, which every module draws from so that a seeded game repeats exactly.
#pragma once

#include <cstdint>

struct Random15 {
    std::uint32_t seed = 1;

    void Seed(std::uint32_t value) { seed = value; }
    // seed = seed x 214013 + 2531011 (wrapping in 32 bits); answers bits 16..30 of it.
    std::int32_t Next() {
        seed = seed * 214013u + 2531011u;
        return static_cast<std::int32_t>((seed >> 16) & 0x7FFF);
    }
};

// The game's sequence (seeded with 1 until the game seeds it).
std::int32_t GameRand();
void SeedGameRand(std::uint32_t seed);
