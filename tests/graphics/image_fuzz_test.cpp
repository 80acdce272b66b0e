// Seeded random draws of run-length images and bitmaps, many of them damaged (rows without
// 0x80, literals longer than the row, data cut short, sizes that lie), with random flags, draw
// offsets and clip rectangles: no pixel and no 16-bit buffer value outside the clip rectangle
// ever changes, and (under AddressSanitizer) nothing is read outside a resource's data.
#include <gtest/gtest.h>

#include <random>

#include "graphics/remap_table.h"
#include "graphics/rle_rows.h"
#include "image_fixture.h"

namespace graphics_test {
namespace {

// One engine serves every random choice, so the seed and the order of the calls fix the whole run.
// Adding, removing or moving a single draw changes all the images and commands that come after it.
class Random {
public:
    explicit Random(std::uint32_t seed) : m_engine(seed) {}
    // Both ends are included, and low must not be greater than high, so callers that pick an index
    // pass size - 1 and rule out an empty container first.
    int In(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_engine); }
    bool Chance(int percent) { return In(0, 99) < percent; }
    Bytes Noise(std::size_t n, int low = 0, int high = 255) {
        Bytes out(n);
        for (auto& b : out)
            b = static_cast<std::uint8_t>(In(low, high));
        return out;
    }

private:
    std::mt19937 m_engine;
};

// Coded rows: half of them well formed, the others cut short, with bytes changed, or noise.
Bytes RandomRle(Random& random, std::uint16_t width, std::uint16_t height) {
    // With just four pixel values, about one neighbour in four is equal, which gives the encoder
    // repeated pixels as well as changing ones.
    const Bytes pixels = random.Noise(std::size_t(width) * height, 0, 3);
    Bytes coded = kalv::testkit::EncodeRle(width, height, pixels);
    // Six outcomes: 0 to 2 leave the rows as encoded, and the three kinds of damage take one
    // outcome each.
    switch (random.In(0, 5)) {
    case 0:
    case 1:
    case 2:
        break;
    case 3:
        // The upper end is the full size, so the cut can remove everything, a part, or nothing.
        coded.resize(static_cast<std::size_t>(random.In(0, static_cast<int>(coded.size()))));
        break;
    case 4:
        // The emptiness test guards the index draw below it, which would otherwise get the range 0
        // to -1. A 0 x 0 image can encode to no bytes.
        for (int i = random.In(1, 6); i > 0 && !coded.empty(); --i)
            coded[static_cast<std::size_t>(random.In(0, static_cast<int>(coded.size()) - 1))] =
                static_cast<std::uint8_t>(random.In(0, 255));
        break;
    default:
        // The length has nothing to do with width and height, which the image still claims as its
        // size.
        coded = random.Noise(static_cast<std::size_t>(random.In(0, 200)));
        break;
    }
    return coded;
}

constexpr int kSurfaceW = 32, kSurfaceH = 24;
// A draw that stores exactly this value in the 16-bit buffer cannot be told from no draw.
constexpr std::uint16_t kDepthBefore = 0x5A5A;

class ImageFuzz : public ::testing::TestWithParam<ModeCase> {
protected:
    ImageFuzz() : w(GetParam().desktop), surface(w.surface) {}

    // Every pixel and 16-bit buffer value outside the clip rectangle is as filled; answers
    // whether any inside changed.
    bool ExpectOnlyInside(const CRect& clip, int draw) {
        bool changed = false;
        // Row pointers hold only while the lines are locked, so the lock spans the whole
        // comparison and is given back before returning.
        surface.LockPixels(0);
        const int bytes = surface.lines.bytesPerPixel;
        for (int y = 0; y < kSurfaceH; ++y) {
            const std::uint8_t* row = surface.lines.Row(y);
            const std::uint8_t* deep = surface.deep.lines.Row(y);
            for (int x = 0; x < kSurfaceW; ++x) {
                const std::uint32_t pixel =
                    bytes == 1 ? row[x] : rle::Load<std::uint16_t>(row + 2 * x);
                const std::uint16_t depth = rle::Load<std::uint16_t>(deep + 2 * x);
                // The right and bottom edges are exclusive: x = 4 with width 8 covers columns 4 to
                // 11. An empty clip rectangle contains no pixel, so the whole surface is then
                // compared.
                if (x >= clip.x && x < clip.x + clip.width && y >= clip.y &&
                    y < clip.y + clip.height) {
                    changed = changed || pixel != w.Back() || depth != kDepthBefore;
                    continue;
                }
                EXPECT_EQ(pixel, w.Back()) << "draw " << draw << " at " << x << ", " << y;
                EXPECT_EQ(depth, kDepthBefore) << "draw " << draw << " at " << x << ", " << y;
            }
        }
        surface.UnlockPixels(0);
        return changed;
    }
    // Runs before each draw, because ExpectOnlyInside compares with these fixed values and not
    // with the picture before the draw. It writes to the 16-bit buffer, so SetDeepBuffer must have
    // succeeded first.
    void Fill() {
        FillSurface(surface, w.Back());
        surface.LockPixels(0);
        for (int y = 0; y < kSurfaceH; ++y)
            for (int x = 0; x < kSurfaceW; ++x)
                rle::Store<std::uint16_t>(surface.deep.lines.Row(y) + 2 * x, kDepthBefore);
        surface.UnlockPixels(0);
    }

    // Must stay declared before the reference below: members are initialised in declaration order,
    // and the reference binds to this object's surface.
    ImageWorld w;
    CRawSurface& surface;
};

INSTANTIATE_TEST_SUITE_P(Modes, ImageFuzz, ::testing::ValuesIn(kModes), ModeName);

TEST_P(ImageFuzz, Seed20261212DrawsNothingOutsideTheClipRectangle) {
    Random random(20261212);
    const ResourceId palette = MakeResourceId(
        0, w.writer.Add("PAL", ResourceType::kPalette,
                        kalv::testkit::PaletteData(std::vector<kalv::testkit::Rgb>(256))));
    std::vector<ResourceId> images, bitmaps;
    for (int i = 0; i < 32; ++i) {
        // Sizes run from 0 to beyond the 32 x 24 surface, so empty images and images too large to
        // fit both occur.
        const auto width = static_cast<std::uint16_t>(random.In(0, 40));
        const auto height = static_cast<std::uint16_t>(random.In(0, 30));
        images.push_back(w.AddRle(width, height, RandomRle(random, width, height),
                                  static_cast<std::int16_t>(random.In(-10, 10)),
                                  static_cast<std::int16_t>(random.In(-10, 10))));
    }
    for (int i = 0; i < 12; ++i) {
        const auto width = static_cast<std::uint16_t>(random.In(0, 40));
        const auto height = static_cast<std::uint16_t>(random.In(0, 30));
        const std::uint8_t bits = random.Chance(50) ? 8 : 16;
        // Half of them have data shorter or longer than their size says.
        const auto size = static_cast<int>(std::size_t(width) * height * bits / 8);
        // For example, 10 x 4 at 16 bits needs 80 bytes; a lying bitmap gets 0 to 88, so its data
        // may end early or run up to 8 bytes over.
        const int given = random.Chance(50) ? size : random.In(0, size + 8);
        bitmaps.push_back(
            w.AddBitmap(width, height, bits, random.Noise(static_cast<std::size_t>(given))));
    }
    w.Open();
    const std::uint8_t list[] = {2, 1, 2, 200, 201};
    CRemapTable* remap = new CRemapTable(palette, list, RemapKind::kColour, 0);
    // Fill and ExpectOnlyInside use the rows of this buffer, so the test stops here if it could
    // not be made.
    surface.SetDeepBuffer(1);
    ASSERT_TRUE(surface.HasDeepBuffer());
    const std::uint32_t imageFlags[] = {ImageFlag::kMirrorX, ImageFlag::kMirrorY,
                                        ImageFlag::kAtCorner, ImageFlag::kDepthStamp,
                                        ImageFlag::kDepthTest};

    int drawn = 0;
    // Stops at the first draw that fails, so the report points to one draw number and is not
    // buried under later ones.
    for (int draw = 0; draw < 600 && !HasFailure(); ++draw) {
        Fill();
        // Mostly a good part of the surface, now and then nothing at all.
        const int cx = random.In(0, kSurfaceW / 2), cy = random.In(0, kSurfaceH / 2);
        const int low = random.Chance(10) ? 0 : 4;
        // CRect takes width and height before x and y. As cx is at most 16 and cy at most 12, at
        // least 16 columns and 12 rows remain, so low never exceeds the upper end and the
        // rectangle stays on the surface.
        const CRect clip(static_cast<std::int16_t>(random.In(low, kSurfaceW - cx)),
                         static_cast<std::int16_t>(random.In(low, kSurfaceH - cy)),
                         static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy));
        surface.clip = clip;
        surface.SetDrawOffset({static_cast<std::int16_t>(random.In(-8, 8)),
                               static_cast<std::int16_t>(random.In(-8, 8))});
        const auto x = static_cast<std::int16_t>(random.In(-20, 30));
        const auto y = static_cast<std::int16_t>(random.In(-15, 22));
        if (random.Chance(70)) {
            // The five flags are chosen independently, so they meet in any combination; about one
            // image in six (0.7 to the fifth power) has none.
            std::uint32_t flags = 0;
            for (std::uint32_t f : imageFlags)
                if (random.Chance(30)) flags |= f;
            const ResourceId id = images[static_cast<std::size_t>(random.In(0, 31))];
            w.Draw(ImageCommand{x, y, id, flags, random.Chance(30) ? remap->Handle() : nullptr,
                                static_cast<std::uint16_t>(random.In(0, 0xFFFF))});
        } else {
            const ResourceId id = bitmaps[static_cast<std::size_t>(random.In(0, 11))];
            const std::uint32_t flags = (random.Chance(50) ? BitmapFlag::kBottomUp : 0) |
                                        (random.Chance(50) ? BitmapFlag::kKeyed : 0);
            auto any = [&](int low, int high) {
                return static_cast<std::int16_t>(random.In(low, high));
            };
            w.Draw(
                BitmapCommand{x, y, any(0, 50), any(0, 40), any(-10, 45), any(-10, 35), id, flags});
        }
        if (ExpectOnlyInside(clip, draw)) ++drawn;
    }
    // Without this, draws that all miss the clip rectangle would pass. More than 100 of the 600
    // must change something inside it.
    EXPECT_GT(drawn, 100) << "the run draws something often enough to mean anything";
    surface.clip = CRect(kSurfaceW, kSurfaceH, 0, 0);
    // The draws were given its handle, so it is freed only after the last of them.
    delete remap;
}

} // namespace
} // namespace graphics_test
