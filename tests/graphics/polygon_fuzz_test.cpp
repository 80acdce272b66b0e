// Thousands of seeded random polygons of every renderer, with the span buffer on and off, in
// both pixel modes, directly and through a child surface. The surface's rows lie in a buffer
// of the test's own with guard bands before and after them, and the clip rectangle leaves a
// band of the surface all round: nothing may change outside the clip rectangle.
#include <gtest/gtest.h>

#include <vector>

#include "support/raster_world.h"

namespace graphics_test {
namespace {

// Fills the guard bands and the rows before drawing, so a byte with another value has been
// written. A stray write of 0xA5 itself would go unseen.
constexpr std::uint8_t kUntouched = 0xA5;
constexpr std::size_t kGuardBytes = 4096;
constexpr int kFrames = 30;
constexpr int kPolygonsPerFrame = 100;

struct FuzzCase {
    int desktop;
    std::uint32_t seed;
    bool child; // drawn through a child surface at (37, 23)
};

void PrintTo(const FuzzCase& c, std::ostream* out) {
    *out << "seed " << c.seed;
}

// The mode and the child suffix keep names distinct where a seed repeats, as googletest requires:
// seed 1997 gives Palette8Seed1997 and Pixels16Seed1997.
std::string FuzzName(const ::testing::TestParamInfo<FuzzCase>& info) {
    return std::string(info.param.desktop == kDesktop8 ? "Palette8" : "Pixels16") + "Seed" +
           std::to_string(info.param.seed) + (info.param.child ? "Child" : "");
}

class PolygonFuzz : public ::testing::TestWithParam<FuzzCase> {};

// Adding, removing or reordering a draw from r changes every later polygon of a seed, and with it
// what a failing frame number refers to.
RasterPolygon RandomPolygon(Random& r, CMEM* texture) {
    RasterPolygon p;
    p.count = static_cast<std::int16_t>(r.Between(3, 4));
    // Mostly around the clip rectangle, now and then far off.
    const bool far = r.Between(0, 49) == 0;
    const int cx = r.Between(-60, 380), cy = r.Between(-60, 300);
    // The furthest corner lies at 380 + 32000 = 32380, still within 16 bits; the clamp below
    // matters once these ranges grow.
    const int spread = far ? 32000 : r.Between(1, 160);
    for (int i = 0; i < p.count; ++i) {
        RasterVertex& v = p.vertices[i];
        v.x = static_cast<std::int16_t>(std::clamp(cx + r.Between(-spread, spread), -32768, 32767));
        v.y = static_cast<std::int16_t>(std::clamp(cy + r.Between(-spread, spread), -32768, 32767));
        v.red = static_cast<std::uint8_t>(r.Next());
        v.green = static_cast<std::uint8_t>(r.Next());
        v.blue = static_cast<std::uint8_t>(r.Next());
        // Texture coordinates run past both ends of the 256 x 256 page on purpose.
        v.u = static_cast<std::int16_t>(r.Between(-40, 300));
        v.v = static_cast<std::int16_t>(r.Between(-40, 300));
    }
    p.kind = r.Between(0, 3) == 0 ? static_cast<std::uint8_t>(r.Between(0, 255)) : 0;
    p.textureHandle = texture;
    // Has to follow the loop, since the bounds depend on the finished corners and count.
    CPolygon::CalcBounds(p);
    return p;
}

TEST_P(PolygonFuzz, NothingIsWrittenOutsideTheClipRectangle) {
    const FuzzCase& c = GetParam();
    RasterWorld world(c.desktop);
    CRawSurface& surface = world.MakeSurface({320, 240});
    if (c.desktop == kDesktop8) UseTestTables(surface);
    CRawSurface& page = world.MakeSurface({256, 256});
    // Texels whose x and y agree in their low five bits are 0, such as (37, 5), so the page mixes
    // zero and non-zero texels.
    Paint(page, CRect(256, 256, 0, 0), [](int x, int y, std::uint8_t* p) {
        p[0] = static_cast<std::uint8_t>((x ^ y) & 0x1F ? x + y : 0);
    });

    // The rows in a guarded buffer of the test's own.
    const std::size_t rowBytes = static_cast<std::size_t>(surface.pitch);
    std::vector<std::uint8_t> memory(kGuardBytes + rowBytes * 240 + kGuardBytes, kUntouched);
    ASSERT_NE(surface.bitmap, nullptr);
    // The surface gets its own pointer back at the end, because memory is destroyed before world.
    void* const ownBits = surface.bitmap->bits;
    surface.bitmap->bits = memory.data() + kGuardBytes;

    CRawSurface* target = &surface;
    CRect clip(200, 150, 60, 45); // in the target's coordinates
    CPoint place(0, 0);
    if (c.child) {
        place = CPoint(37, 23);
        target = &world.MakeSurface({200, 150}, &surface, place);
        clip = CRect(150, 100, 20, 10);
    }
    target->SetClipRect({clip.width, clip.height, clip.x, clip.y, 0});
    // Inclusive edges in the parent's coordinates, since memory holds the parent's rows. For the
    // child, left is 37 + 20 = 57 and right is 57 + 150 - 1 = 206.
    const int left = place.x + clip.x, right = left + clip.width - 1;
    const int top = place.y + clip.y, bottom = top + clip.height - 1;
    const int bytes = surface.lines.bytesPerPixel;

    // The random index below runs from 0 to 7, so its range must change with this list.
    CPolygon* const renderers[] = {g_pPolyF,      g_pPolyG,      g_pPolyT,      g_pPolyGT,
                                   g_pPolyFTrans, g_pPolyGTrans, g_pPolyTTrans, g_pPolyGTTrans};
    Random random(c.seed);
    for (int f = 0; f < kFrames; ++f) {
        surface.LockPixels(0);
        surface.BeginFrame();
        if (c.child) {
            target->LockPixels(0);
            target->BeginFrame();
        }
        SpanBufferActive = random.Between(0, 1);
        for (int i = 0; i < kPolygonsPerFrame; ++i) {
            RasterPolygon p = RandomPolygon(random, page.Handle());
            renderers[random.Between(0, 7)]->Draw(&p);
        }
        // The flag is global, so it is cleared before it can reach code outside this loop.
        SpanBufferActive = 0;
        if (c.child) {
            target->EndFrame();
            target->UnlockPixels(0);
        }
        surface.EndFrame();
        surface.UnlockPixels(0);

        // Memory is not refilled between frames, so checking after each one ties a stray write to
        // the frame that made it.
        for (std::size_t i = 0; i < kGuardBytes; ++i) {
            ASSERT_EQ(memory[i], kUntouched) << "before the rows, frame " << f;
            ASSERT_EQ(memory[memory.size() - 1 - i], kUntouched) << "after the rows, frame " << f;
        }
        for (int y = 0; y < 240; ++y) {
            const std::uint8_t* row = memory.data() + kGuardBytes + y * rowBytes;
            // Goes by bytes over the whole pitch, so any padding after the last pixel is checked
            // too.
            for (int x = 0; x < static_cast<int>(rowBytes); ++x) {
                const int px = x / bytes;
                if (px >= left && px <= right && y >= top && y <= bottom) continue;
                ASSERT_EQ(row[x], kUntouched) << "pixel " << px << ", " << y << ", frame " << f;
            }
        }
    }
    // Something was drawn.
    int drawn = 0;
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* row = memory.data() + kGuardBytes + y * rowBytes;
        for (int x = left * bytes; x < (right + 1) * bytes; ++x)
            drawn += row[x] != kUntouched;
    }
    // Keeps the test from passing when nothing is drawn. It counts bytes, not pixels: the direct
    // case needs more than 200 x 150 / 2 = 15000, whatever the pixel size.
    EXPECT_GT(drawn, clip.width * clip.height / 2);
    surface.bitmap->bits = ownBits;
}

// Both modes run directly with the same seed, hence the same polygons, and each runs once through
// a child.
const FuzzCase kFuzzCases[] = {
    {kDesktop8, 1997, false},
    {kDesktop16, 1997, false},
    {kDesktop8, 4242, true},
    {kDesktop16, 31337, true},
};

INSTANTIATE_TEST_SUITE_P(Seeded, PolygonFuzz, ::testing::ValuesIn(kFuzzCases), FuzzName);

} // namespace
} // namespace graphics_test
