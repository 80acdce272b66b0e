// The game's own instance of the 15-bit generator.
#include "port/game_random.h"

namespace {
Random15 g_gameRandom;
} // namespace

std::int32_t GameRand() {
    return g_gameRandom.Next();
}

void SeedGameRand(std::uint32_t seed) {
    g_gameRandom.Seed(seed);
}
