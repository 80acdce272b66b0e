// Seeded random sprites of every kind drawn through the span buffer on the fast and on the
// former path: the buffer on (deferred behind the scene) and off (drawn at once), cut by the
// surface's edges, moved by the draw offset, into a child drawing at its place in the frame, and
// with a pool too short for some of them. Both paths must leave exactly the same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/soft_sprites.h"
#include "graphics/span_dispatch.h"
#include "support/random15.h"
#include "support/raster_world.h"
#include "support/span_path_frames.h"

namespace graphics_test {
namespace {

using kalv::test::Random15;

struct SpriteCase {
    const char* name;
    int desktop;
    std::uint32_t seed;
    std::int32_t spans; // the node pool: small enough to run short now and then
};

const SpriteCase kSprites[] = {
    {"Palette8", kDesktop8, 1997, 12000},
    {"Pixels16", kDesktop16, 4242, 12000},
    {"Palette8ShortPool", kDesktop8, 2718, 150},
    {"Pixels16ShortPool", kDesktop16, 1414, 150},
};

class SpritePaths : public ::testing::TestWithParam<SpriteCase> {};

// Mostly icons of a few texels a side, now and then a large one or one reaching past the edges.
SpriteCommand RandomSprite(Random15& r) {
    SpriteCommand s;
    const bool large = r.Between(0, 5) == 0;
    s.width = static_cast<std::int16_t>(large ? r.Between(1, 120) : r.Between(1, 40));
    s.height = static_cast<std::int16_t>(large ? r.Between(1, 120) : r.Between(1, 40));
    s.x = static_cast<std::int16_t>(r.Between(-50, 330));
    s.y = static_cast<std::int16_t>(r.Between(-50, 250));
    s.sourceWidth = static_cast<std::int16_t>(r.Between(1, 80));
    s.sourceHeight = static_cast<std::int16_t>(r.Between(1, 80));
    s.u = static_cast<std::int16_t>(r.Between(0, 255));
    s.v = static_cast<std::int16_t>(r.Between(0, 175));
    return s;
}

TEST_P(SpritePaths, TheFastAndTheFormerPathDrawTheSamePixels) {
    const SpriteCase& c = GetParam();
    RasterWorld world(c.desktop);
    CRawSurface& surface = world.MakeSurface({320, 240});
    if (c.desktop == kDesktop8) UseTestTables(surface);
    surface.spanCapacity = c.spans;
    CRawSurface& child = world.MakeSurface({200, 150}, &surface, {37, 23});
    // Texels of either size, one in five 0 so that the keyed kinds leave some out.
    Random15 texels{c.seed};
    std::vector<std::uint16_t> texture(kTextureEntries);
    for (std::uint16_t& t : texture)
        t = texels.Between(0, 4) == 0 ? 0 : static_cast<std::uint16_t>(texels.Next());
    auto draw = [&](Random15& random, CRawSurface& target) {
        const std::int32_t count = random.Between(0, 40);
        for (std::int32_t i = 0; i < count; ++i) {
            target.SetDrawOffset(CPoint(static_cast<std::int16_t>(random.Between(-20, 20)),
                                        static_cast<std::int16_t>(random.Between(-20, 20))));
            const SpriteCommand s = RandomSprite(random);
            DrawSpriteTexels(s, static_cast<std::uint16_t>(random.Between(0, 15)), texture.data());
        }
        target.SetDrawOffset(CPoint(0, 0));
    };
    raster_test::ExpectPathsDrawAlike(surface, c.seed, 16, [&](Random15& random) {
        SpanBufferActive = random.Between(0, 1);
        draw(random, surface);
        child.LockPixels(0);
        child.BeginFrame();
        draw(random, child);
        child.EndFrame();
        child.UnlockPixels(0);
        // The sprites over the scene: drawn at once, the scene's deferred spans still held.
        SpanBufferActive = 0;
        draw(random, surface);
    });
}

INSTANTIATE_TEST_SUITE_P(Seeded, SpritePaths, ::testing::ValuesIn(kSprites),
                         [](const ::testing::TestParamInfo<SpriteCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace graphics_test
