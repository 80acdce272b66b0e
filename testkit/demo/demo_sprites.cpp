// The demo's pointers (run-length images in the game palette, hot spot in the header
// offsets), the game window's small texture and the sun's two textures.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/resource_id.h"
#include "testkit/demo/canvas.h"
#include "testkit/demo/demo_set.h"
#include "testkit/resource_data.h"

namespace kalv::testkit::demo {

namespace {

// Pointer pictures: '#' the white body (row 63 of the greys), 'o' the dark outline (row 2),
// '.' transparent.
constexpr std::uint8_t kBody = 63, kOutline = 2;

const std::vector<std::string> kArrow = {
    "o..........", "oo.........", "o#o........", "o##o.......", "o###o......", "o####o.....",
    "o#####o....", "o######o...", "o#######o..", "o########o.", "o#####oooo.", "o##o##o....",
    "o#o.o##o...", "oo..o##o...", "o....o##o..", ".....o##o..", "......oo...",
};
// Shape 1: a ring with a centre dot, for choosing a place.
const std::vector<std::string> kRing = {
    "....ooooo....", "..oo#####oo..", ".o##ooooo##o.", ".o#o.....o#o.", "o#o.......o#o",
    "o#o..ooo..o#o", "o#o..o#o..o#o", "o#o..ooo..o#o", "o#o.......o#o", ".o#o.....o#o.",
    ".o##ooooo##o.", "..oo#####oo..", "....ooooo....",
};
// The mouse-look cross, open in the middle.
const std::vector<std::string> kCross = {
    "......ooo......", "......o#o......", "......o#o......", "......o#o......", "......o#o......",
    "......ooo......", "ooooo.....ooooo", "o####.....####o", "ooooo.....ooooo", "......ooo......",
    "......o#o......", "......o#o......", "......o#o......", "......o#o......", "......ooo......",
};

CtrEntry Pointer(const std::string& name, const std::vector<std::string>& rows, int hotX,
                 int hotY) {
    const auto w = static_cast<std::uint16_t>(rows[0].size());
    const auto h = static_cast<std::uint16_t>(rows.size());
    Bytes pixels;
    for (const std::string& row : rows)
        for (char c : row)
            pixels.push_back(c == '#' ? kBody : c == 'o' ? kOutline : 0);
    // The image is drawn at the pointer's position plus the offsets: minus the hot spot.
    return {name, ResourceType::kZrle, EncodeRle(w, h, pixels),
            ZrleHeader(static_cast<std::int16_t>(-hotX), static_cast<std::int16_t>(-hotY), w, h)};
}

CtrEntry Texture(const std::string& name, const Canvas& c) {
    return {name, ResourceType::kTexture, c.Texels(),
            TextureHeader(static_cast<std::uint16_t>(c.Width()),
                          static_cast<std::uint16_t>(c.Height()), 0, 0)};
}

// The sun's surface: a hot disc with slow swirls, the left (half 0) or right (half 1) of it.
Canvas SunHalf(int half, Random15& random) {
    constexpr int kW = 128, kH = 256;
    Canvas c(kW, kH);
    std::vector<int> grain(static_cast<std::size_t>(kW * kH));
    for (int& g : grain)
        g = random.Next() % 24;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // The whole sun spans two halves of 113 texels across and 255 down.
            const double sx = (half * 113 + std::min(x, 113)) / 226.0 * 2.0 - 1.0;
            const double sy = y / 255.0 * 2.0 - 1.0;
            const double r = std::sqrt(sx * sx + sy * sy);
            const double swirl = 0.5 + 0.5 * std::sin(9.0 * r + 4.0 * std::atan2(sy, sx));
            const double heat = std::clamp(1.15 - r, 0.0, 1.0);
            const int g = grain[static_cast<std::size_t>(y * kW + x)];
            const int red = std::min(255, static_cast<int>(heat * 255 + 30 * swirl) + g);
            const int green = std::min(255, static_cast<int>(heat * heat * 200 + 40 * swirl));
            const int blue = static_cast<int>(heat * heat * heat * 90);
            c.Set(x, y, RgbValue(red, green, blue));
        }
    }
    return c;
}

// A small steel-blue gradient texture that the game window keeps loaded.
Canvas WindowTexture() {
    Canvas c(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            c.Set(x, y, RgbValue(40 + x * 4, 60 + y * 5, 120 + (x + y) * 3));
    return c;
}

// The speech balloons' corners, four 8 x 8 quarter rounds side by side (top left, top right,
// bottom right, bottom left), white on clear, then the dot of a framed box's trail.
Canvas BalloonCorners() {
    Canvas c(40, 8);
    const int centres[4][2] = {{7, 7}, {0, 7}, {0, 0}, {7, 0}};
    for (int k = 0; k < 4; ++k)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int dx = x - centres[k][0], dy = y - centres[k][1];
                const int d2 = dx * dx + dy * dy;
                if (d2 <= 49 && d2 >= 16) c.Set(8 * k + x, y, RgbValue(250, 250, 250));
            }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int d2 = (2 * x - 7) * (2 * x - 7) + (2 * y - 7) * (2 * y - 7);
            if (d2 <= 40) c.Set(32 + x, y, RgbValue(250, 250, 250));
        }
    return c;
}

// The speech icon: a small white balloon with three dots and a tail, 16 x 16.
Canvas SpeechIcon() {
    Canvas c(16, 16);
    c.Rect(1, 2, 14, 9, RgbValue(250, 250, 250));
    for (int i = 0; i < 3; ++i)
        c.Rect(3 + 4 * i, 6, 2, 2, RgbValue(40, 60, 140));
    c.Line(4, 11, 3, 15, RgbValue(250, 250, 250));
    c.Line(5, 11, 3, 15, RgbValue(250, 250, 250));
    return c;
}

} // namespace

void AddSprites(DemoSet& set) {
    set.Put(demo_id::SpriteSheet(192), Texture("BALLOON", BalloonCorners()));
    set.Put(demo_id::SpriteSheet(199), Texture("SPEAKING", SpeechIcon()));
    set.Put(demo_id::kPointerArrow, Pointer("ARROW", kArrow, 0, 0));
    set.Put(demo_id::kPointerShape1, Pointer("RING", kRing, 6, 6));
    set.Put(demo_id::kPointerLook, Pointer("CROSS", kCross, 7, 7));
    set.Put(demo_id::kWindowTexture, Texture("WINTEX", WindowTexture()));
    for (int half = 0; half < 2; ++half)
        set.Put(demo_id::kSunTexture[half],
                Texture("SUN" + std::to_string(half), SunHalf(half, set.Random())));
}

} // namespace kalv::testkit::demo
