// The 15-bit generator: its known sequences, and the game's instance kept apart from others.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "port/game_random.h"

namespace {

std::vector<std::int32_t> Draws(std::uint32_t seed, std::size_t n) {
    Random15 r;
    r.Seed(seed);
    std::vector<std::int32_t> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(r.Next());
    return out;
}

TEST(Random15, SeededSequencesMatchTheRuntimeGenerator) {
    const struct {
        std::uint32_t seed;
        std::vector<std::int32_t> expected;
    } cases[] = {
        {1, {41, 18467, 6334, 26500}},
        {123456789, {13259, 26974, 13551}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Draws(c.seed, c.expected.size()), c.expected) << "seed " << c.seed;
}

TEST(Random15, ValuesStayWithinFifteenBits) {
    Random15 r;
    r.Seed(0xFFFFFFFFu);
    for (int i = 0; i < 10000; ++i) {
        const std::int32_t v = r.Next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 0x7FFF);
    }
}

TEST(GameRandom, FollowsItsSeedAndIsNotMovedByAnotherGenerator) {
    SeedGameRand(1);
    Random15 other;
    other.Seed(1);
    EXPECT_EQ(other.Next(), 41);
    EXPECT_EQ(other.Next(), 18467);
    // The separate generator's draws leave the game's sequence at its start.
    EXPECT_EQ(GameRand(), 41);
    EXPECT_EQ(GameRand(), 18467);
    SeedGameRand(123456789);
    EXPECT_EQ(GameRand(), 13259);
}

} // namespace
