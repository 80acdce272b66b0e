// The film block quantiser: every 8 x 8 block ends with at most four values, a block that
// already has four keeps them, and delta planes move the shown picture toward the target
// with even changes the decoder can apply.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <stdexcept>

#include "testkit/demo/block_quantiser.h"
#include "testkit/film_writer.h"

namespace {

using kalv::testkit::Bytes;

constexpr int kW = 16, kH = 8; // two blocks side by side

// The distinct values of block b (0 left, 1 right).
std::set<int> BlockValues(const Bytes& plane, int b) {
    std::set<int> values;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            values.insert(plane[static_cast<std::size_t>(y * kW + b * 8 + x)]);
    return values;
}

// Left block: a ramp of 64 values; right block: four values in stripes.
Bytes RampAndStripes() {
    Bytes p(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            p[static_cast<std::size_t>(y * kW + x)] =
                static_cast<std::uint8_t>(x < 8 ? y * 8 + x : 10 + 16 * (x % 4));
    return p;
}

TEST(BlockQuantiser, KeyBlocksKeepAtMostFourValuesNearTheirSamples) {
    const Bytes in = RampAndStripes();
    const Bytes out = kalv::testkit::QuantiseKeyPlane(in, kW, kH);
    EXPECT_LE(BlockValues(out, 0).size(), 4u);
    EXPECT_EQ(BlockValues(out, 1), (std::set<int>{10, 26, 42, 58})) << "four values stay";
    int worst = 0;
    for (std::size_t i = 0; i < in.size(); ++i)
        worst = std::max(worst, std::abs(int{in[i]} - int{out[i]}));
    EXPECT_LE(worst, 8) << "a ramp of 64 values in four steps is off by at most 8";
}

TEST(BlockQuantiser, DeltaPlanesMoveTheShownPictureByEvenChanges) {
    Bytes shown(kW * kH, 20);
    shown[0] = 62;
    const Bytes target = RampAndStripes();
    const Bytes before = shown;
    const Bytes delta = kalv::testkit::QuantiseDeltaPlane(shown, target, kW, kH);
    for (int b = 0; b < 2; ++b)
        EXPECT_LE(BlockValues(delta, b).size(), 4u) << "block " << b;
    int errorBefore = 0, errorAfter = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // What the decoder does: the sample plus (value - 32) x 2, limited to 0..63.
        const int applied = std::clamp(int{before[i]} + (int{delta[i]} - 32) * 2, 0, 63);
        ASSERT_EQ(shown[i], applied) << i;
        errorBefore += std::abs(int{target[i]} - before[i]);
        errorAfter += std::abs(int{target[i]} - applied);
    }
    EXPECT_LT(errorAfter * 4, errorBefore) << "the picture comes much nearer its target";
    // The stripes need four changes at most: they arrive exactly.
    for (int y = 0; y < kH; ++y)
        for (int x = 8; x < kW; ++x)
            EXPECT_EQ(shown[static_cast<std::size_t>(y * kW + x)],
                      target[static_cast<std::size_t>(y * kW + x)]);
}

TEST(BlockQuantiser, PlanesWithoutWholeBlocksAreRefused) {
    Bytes shown(12 * 8);
    EXPECT_THROW(kalv::testkit::QuantiseKeyPlane(Bytes(12 * 8), 12, 8), std::invalid_argument);
    EXPECT_THROW(kalv::testkit::QuantiseDeltaPlane(shown, Bytes(16 * 8), 12, 8),
                 std::invalid_argument);
}

} // namespace
