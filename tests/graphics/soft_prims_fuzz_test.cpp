// Thousands of seeded random tiles, sprites, particles, scaled sprites, pixels and lines, with
// random clip rectangles and drawing origins, the span buffer on and off, in both pixel modes.
// The surface's rows lie in a buffer of the test's own with guard bands before and after
// them: nothing may change outside the frame's clip rectangle.
#include <gtest/gtest.h>

#include <vector>

#include "core/resource_manager.h"
#include "graphics/soft_sprites.h"
#include "support/raster_world.h"
#include "testkit/ctr_writer.h"
#include "testkit/resource_data.h"

namespace graphics_test {
namespace {

// Any byte that differs from this value after a frame counts as written.
constexpr std::uint8_t kUntouched = 0xA5;
constexpr std::size_t kGuardBytes = 4096;
constexpr int kWidth = 320, kHeight = 240;
// 40 frames of 120 draws make 4800 draws for each case.
constexpr int kFrames = 40;
constexpr int kDrawsPerFrame = 120;
constexpr ResourceId kTexture = MakeResourceId(0, 1);

struct FuzzCase {
    int desktop;
    std::uint32_t seed;
};

void PrintTo(const FuzzCase& c, std::ostream* out) {
    *out << "seed " << c.seed;
}

// The mode is part of the name because seed 1997 runs in both modes and gtest needs the names
// within a suite to be unique.
std::string FuzzName(const ::testing::TestParamInfo<FuzzCase>& info) {
    return std::string(info.param.desktop == kDesktop8 ? "Palette8" : "Pixels16") + "Seed" +
           std::to_string(info.param.seed);
}

class SoftPrimitivesFuzz : public ::testing::TestWithParam<FuzzCase> {};

kalv::testkit::Rgb Pattern(int x, int y) {
    return {static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 16), 200};
}

// Mostly near the surface, now and then far off.
std::int16_t Coordinate(Random& r, int extent) {
    // About one value in thirty is spread over the 16-bit range. With a 15-bit Next, 0 and a low
    // bit of 0 give -32768, while 32767 and a low bit of 1 give 65535 - 32768 = 32767.
    if (r.Between(0, 29) == 0)
        return static_cast<std::int16_t>(((r.Next() << 1) | r.Between(0, 1)) - 32768);
    return static_cast<std::int16_t>(r.Between(-80, extent + 80));
}

// About one size in ten is zero or negative, which puts the renderers' handling of empty shapes to
// the test.
std::int16_t Size(Random& r) {
    return static_cast<std::int16_t>(r.Between(0, 9) == 0 ? r.Between(-20, 0) : r.Between(1, 200));
}

// Each choice comes from r, so adding, dropping or moving a call changes all later draws of a
// seed. Sprites and lines each get two of the six outcomes, tiles and pixels one each.
void DrawSomething(Random& r, CRawSurface& surface, CSpriteRenderer& scaled) {
    surface.SetDrawOffset(CPoint(static_cast<std::int16_t>(r.Between(-40, 40)),
                                 static_cast<std::int16_t>(r.Between(-40, 40))));
    switch (r.Between(0, 5)) {
    case 0: {
        TileCommand t;
        t.index = static_cast<std::uint8_t>(r.Next());
        t.colour15 = static_cast<std::uint16_t>(r.Next());
        t.use15 = static_cast<std::uint32_t>(r.Between(0, 1));
        t.width = Size(r);
        t.height = Size(r);
        t.x = Coordinate(r, kWidth);
        t.y = Coordinate(r, kHeight);
        // Covers all sixteen span kinds, the textured ones included, although a tile carries no
        // texture.
        t.kind = static_cast<std::uint16_t>(r.Between(0, 15));
        g_pTile->DrawTile(t);
        break;
    }
    case 1:
    case 2: {
        SpriteCommand s;
        s.width = Size(r);
        s.height = Size(r);
        s.x = Coordinate(r, kWidth);
        s.y = Coordinate(r, kHeight);
        s.sourceWidth = static_cast<std::int16_t>(r.Between(-10, 300));
        s.sourceHeight = static_cast<std::int16_t>(r.Between(-10, 300));
        s.u = static_cast<std::int16_t>(r.Between(-300, 300));
        s.v = static_cast<std::int16_t>(r.Between(-300, 300));
        // The test adds a single resource, so about one sprite in ten asks for a texture that does
        // not exist.
        s.texture = r.Between(0, 9) == 0 ? MakeResourceId(0, 9) : kTexture;
        const int which = r.Between(0, 2);
        CSpriteRenderer& renderer = which == 0   ? *g_pSprite
                                    : which == 1 ? *g_pParticleSprite
                                                 : scaled;
        renderer.DrawSpriteCommand(s);
        break;
    }
    case 3: {
        PixelCommand p;
        p.index = static_cast<std::uint8_t>(r.Next());
        p.colour15 = static_cast<std::uint16_t>(r.Next());
        p.use15 = static_cast<std::uint32_t>(r.Between(0, 1));
        p.x = Coordinate(r, kWidth);
        p.y = Coordinate(r, kHeight);
        g_pPixel->DrawPixel(p);
        break;
    }
    default: {
        LineRecord l;
        l.x0 = Coordinate(r, kWidth);
        l.y0 = Coordinate(r, kHeight);
        // Each end coordinate copies the first point's half the time, so vertical and horizontal
        // lines are common and about a quarter of the lines have both points the same.
        l.x1 = r.Between(0, 1) ? Coordinate(r, kWidth) : l.x0;
        l.y1 = r.Between(0, 1) ? Coordinate(r, kHeight) : l.y0;
        l.colour0 = {static_cast<std::uint8_t>(r.Next()), static_cast<std::uint8_t>(r.Next()),
                     static_cast<std::uint8_t>(r.Next()), 0};
        l.colour1 = {static_cast<std::uint8_t>(r.Next()), static_cast<std::uint8_t>(r.Next()),
                     static_cast<std::uint8_t>(r.Next()), 0};
        (r.Between(0, 1) ? g_pFlatLine : g_pGouraudLine)->Draw(l);
        break;
    }
    }
    // Every call sets its own origin, so this matters after the last draw: EndFrame then runs with
    // the origin at 0, 0.
    surface.SetDrawOffset(CPoint(0, 0));
}

TEST_P(SoftPrimitivesFuzz, NothingIsWrittenOutsideTheClipRectangle) {
    const FuzzCase& c = GetParam();
    RasterWorld world(c.desktop);
    kalv::testkit::CtrWriter w;
    // A texture of 16 x 8 texels: sprites reach far past its rows.
    w.Add("TEX", ResourceType::kTexture, kalv::testkit::TextureData(16, 8, Pattern),
          kalv::testkit::TextureHeader(16, 8, 0, 0));
    ASSERT_TRUE(world.OpenResources(w));
    CMEM* texture = g_pVezRes->Get(kTexture, ResourceType::kTexture, 1);
    ASSERT_NE(texture, nullptr);
    CRawSurface& surface = world.MakeSurface({kWidth, kHeight});
    if (c.desktop == kDesktop8) UseTestTables(surface);
    auto* scaled = dynamic_cast<CSpriteRenderer*>(g_RendererTable[Renderer::kSoftScaledSprite]);
    ASSERT_NE(scaled, nullptr);

    // The rows in a guarded buffer of the test's own.
    const std::size_t rowBytes = static_cast<std::size_t>(surface.pitch);
    // One block holds guard, rows and guard, so a write that strays up to 4096 bytes past either
    // end lands in memory that is checked below.
    std::vector<std::uint8_t> memory(kGuardBytes + rowBytes * kHeight + kGuardBytes);
    ASSERT_NE(surface.bitmap, nullptr);
    void* const ownBits = surface.bitmap->bits;
    surface.bitmap->bits = memory.data() + kGuardBytes;
    const int bytes = surface.lines.bytesPerPixel;

    Random random(c.seed);
    int drawn = 0;
    for (int f = 0; f < kFrames; ++f) {
        // Each frame has a new clip rectangle, so pixels left from the frame before would look
        // like writes outside this one.
        std::fill(memory.begin(), memory.end(), kUntouched);
        const CRect clip(static_cast<std::int16_t>(random.Between(0, kWidth)),
                         static_cast<std::int16_t>(random.Between(0, kHeight)),
                         static_cast<std::int16_t>(random.Between(0, kWidth - 1)),
                         static_cast<std::int16_t>(random.Between(0, kHeight - 1)));
        surface.SetClipRect({clip.width, clip.height, clip.x, clip.y, 0});
        // The random rectangle may hang over the right or bottom edge. With x 300 and width 100
        // just 20 columns remain, so the check must use the surface's own copy.
        const CRect in = surface.clip; // as cut to the surface
        surface.LockPixels(0);
        surface.BeginFrame();
        SpanBufferActive = random.Between(0, 1);
        for (int i = 0; i < kDrawsPerFrame; ++i)
            DrawSomething(random, surface, *scaled);
        // The flag is global, so it is switched off here rather than left on for EndFrame and
        // later tests.
        SpanBufferActive = 0;
        surface.EndFrame();
        surface.UnlockPixels(0);

        for (std::size_t i = 0; i < kGuardBytes; ++i) {
            ASSERT_EQ(memory[i], kUntouched) << "before the rows, frame " << f;
            ASSERT_EQ(memory[memory.size() - 1 - i], kUntouched) << "after the rows, frame " << f;
        }
        for (int y = 0; y < kHeight; ++y) {
            const std::uint8_t* row = memory.data() + kGuardBytes + y * rowBytes;
            for (int x = 0; x < static_cast<int>(rowBytes); ++x) {
                // The scan goes byte by byte, so half a 16-bit pixel written outside is caught
                // too: bytes 2 and 3 both belong to pixel 1. Padding at the end of a row counts as
                // pixel 320 or beyond and must stay untouched.
                const int px = x / bytes;
                const bool inside =
                    px >= in.x && px < in.x + in.width && y >= in.y && y < in.y + in.height;
                if (inside) {
                    drawn += row[x] != kUntouched;
                    continue;
                }
                ASSERT_EQ(row[x], kUntouched) << "pixel " << px << ", " << y << ", frame " << f;
            }
        }
    }
    // Without this the test would also pass if no draw had reached the buffer.
    EXPECT_GT(drawn, 0);
    // The buffer is declared after the world and so destroyed before it; the surface must have its
    // own bits back by then.
    surface.bitmap->bits = ownBits;
}

const FuzzCase kFuzzCases[] = {
    {kDesktop8, 1997},
    {kDesktop16, 1997},
    {kDesktop8, 8086},
    {kDesktop16, 6502},
};

INSTANTIATE_TEST_SUITE_P(Seeded, SoftPrimitivesFuzz, ::testing::ValuesIn(kFuzzCases), FuzzName);

} // namespace
} // namespace graphics_test
