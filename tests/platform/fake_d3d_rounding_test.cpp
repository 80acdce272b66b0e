// The fake Direct3D device's integer shading against the double arithmetic it stands for: a
// texel times a colour over 255, and a colour blended by alpha over the pixel under it, each
// rounded halves up and clamped to 0..255.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "fake_d3d_raster.h"

namespace {

using plat::detail::fakedd::RoundBlend;
using plat::detail::fakedd::RoundShade;

// The device's double form.
int Round(double v) {
    return static_cast<int>(std::clamp(v, 0.0, 255.0) + 0.5);
}
double Modulated(int texel, int colour) {
    return static_cast<double>(texel) * static_cast<double>(colour) / 255.0;
}
int Blended(double source, int under, int alpha) {
    const double s = alpha / 255.0;
    return Round(source * s + static_cast<double>(under) * (1 - s));
}

TEST(FakeDirect3DRounding, EveryTexelTimesEveryColourRoundsAsInDoubles) {
    for (int texel = 0; texel < 256; ++texel) {
        for (int colour = 0; colour < 256; ++colour) {
            ASSERT_EQ(RoundShade(texel * colour), Round(Modulated(texel, colour)))
                << texel << " x " << colour;
        }
        ASSERT_EQ(RoundShade(texel * 255), texel) << "a colour alone is itself";
    }
}

TEST(FakeDirect3DRounding, EveryColourBlendedOverEveryPixelRoundsAsInDoubles) {
    for (int colour = 0; colour < 256; ++colour) {
        for (int alpha = 0; alpha < 256; ++alpha) {
            for (int under = 0; under < 256; ++under) {
                ASSERT_EQ(RoundBlend(colour * 255, under, alpha),
                          Blended(static_cast<double>(colour), under, alpha))
                    << colour << " over " << under << " by " << alpha;
            }
        }
    }
}

TEST(FakeDirect3DRounding, TexelsTimesColoursBlendedRoundAsInDoubles) {
    std::uint32_t seed = 20261212;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>(seed >> 24);
    };
    for (int i = 0; i < 4000000; ++i) {
        const int texel = next(), colour = next(), under = next(), alpha = next();
        ASSERT_EQ(RoundBlend(texel * colour, under, alpha),
                  Blended(Modulated(texel, colour), under, alpha))
            << texel << " x " << colour << " over " << under << " by " << alpha;
    }
    // The ends: opaque and clear, white and black.
    for (int v : {0, 1, 127, 128, 254, 255}) {
        for (int alpha : {0, 255}) {
            EXPECT_EQ(RoundBlend(v * 255, 255 - v, alpha), alpha ? v : 255 - v);
            EXPECT_EQ(RoundBlend(255 * v, v, alpha), v);
        }
    }
}

} // namespace
