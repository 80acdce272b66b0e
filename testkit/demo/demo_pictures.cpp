// The demo's palettes and 320 x 240 pictures: the game palette, the two fade pictures, the 13
// ending pictures with their palettes, the score panel and the save panel's waiting image.
//
// Every picture palette shares one layout, so that the score panel reads the same in all of
// them: rows 0-63 the sky ramp, 64-127 the planet ramp, 128-191 the light ramp, 192-255 greys.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/resource_id.h"
#include "testkit/demo/canvas.h"
#include "testkit/demo/demo_set.h"
#include "testkit/resource_data.h"

namespace kalv::testkit::demo {

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kSky = 0, kPlanet = 64, kLight = 128, kGrey = 192;

// A ramp of 64 rows: black up to the colour at row 44, then on toward white.
void Ramp(std::vector<Rgb>& rows, int first, Rgb colour) {
    for (int t = 0; t < 64; ++t) {
        const auto channel = [&](int c) {
            if (t <= 44) return c * t / 44;
            return c + (255 - c) * (t - 44) * 3 / (19 * 5);
        };
        rows[static_cast<std::size_t>(first + t)] = {
            static_cast<std::uint8_t>(channel(colour.red)),
            static_cast<std::uint8_t>(channel(colour.green)),
            static_cast<std::uint8_t>(channel(colour.blue))};
    }
}

std::vector<Rgb> PictureRows(Rgb sky, Rgb planet, Rgb light) {
    std::vector<Rgb> rows(256);
    Ramp(rows, kSky, sky);
    Ramp(rows, kPlanet, planet);
    Ramp(rows, kLight, light);
    for (int t = 0; t < 64; ++t) {
        const auto g = static_cast<std::uint8_t>(t * 255 / 63);
        rows[static_cast<std::size_t>(kGrey + t)] = {g, g, g};
    }
    return rows;
}

// The game palette: greys, station blues, a warm ramp through the crew's skin tones, a teal
// ramp and the cool greys of the station's metal; row 10 is the text body and row 248 its shade,
// the rows the text colours remap. Direct3D draws a glyph's texels, these rows, times the text
// colour instead of remapping them, so the body row is white and the shade row the grey 130 that
// gives the remap's shade (the colour times 130 / 255): without it the drop shade vanishes and a
// screen seen from afar reads as broken letters. The 256-colour displays draw with these rows
// only, so every colour the demo's models and textures lean on has a row near it.
std::vector<Rgb> GameRows() {
    std::vector<Rgb> rows(256);
    for (int i = 1; i < 64; ++i) {
        const auto g = static_cast<std::uint8_t>(i * 4 + 3);
        rows[static_cast<std::size_t>(i)] = {g, g, g};
    }
    const auto ramp = [](int from, int to, int t, int steps) {
        return static_cast<std::uint8_t>(from + (to - from) * t / (steps - 1));
    };
    for (int t = 0; t < 64; ++t) {
        rows[static_cast<std::size_t>(64 + t)] = {static_cast<std::uint8_t>(t * 2),
                                                  static_cast<std::uint8_t>(20 + t * 3),
                                                  static_cast<std::uint8_t>(60 + t * 3)};
        rows[static_cast<std::size_t>(128 + t)] = {ramp(60, 250, t, 64), ramp(32, 218, t, 64),
                                                   ramp(18, 190, t, 64)};
    }
    for (int t = 0; t < 28; ++t) {
        rows[static_cast<std::size_t>(192 + t)] = {static_cast<std::uint8_t>(t * 4),
                                                   static_cast<std::uint8_t>(40 + t * 6),
                                                   static_cast<std::uint8_t>(40 + t * 6)};
        rows[static_cast<std::size_t>(220 + t)] = {ramp(36, 232, t, 28), ramp(40, 236, t, 28),
                                                   ramp(50, 250, t, 28)};
    }
    rows[10] = {255, 255, 255};
    rows[248] = {130, 130, 130};
    const Rgb pure[7] = {{220, 40, 40},  {40, 200, 60},  {240, 220, 60}, {50, 80, 230},
                         {200, 60, 200}, {60, 210, 220}, {255, 255, 255}};
    for (int i = 0; i < 7; ++i)
        rows[static_cast<std::size_t>(249 + i)] = pure[i];
    return rows;
}

CtrEntry PaletteEntry(const std::string& name, const std::vector<Rgb>& rows) {
    return {name, ResourceType::kPalette, PaletteData(rows), {}};
}

CtrEntry BitmapEntry(const std::string& name, const Canvas& canvas) {
    return {name, ResourceType::kBitmap, canvas.Indexed(),
            BitmapHeader(static_cast<std::uint16_t>(canvas.Width()),
                         static_cast<std::uint16_t>(canvas.Height()), 8)};
}

// What one scene shows.
struct Scene {
    Rgb sky, planet, light;
    int planetX, planetY, planetRadius;
    int stationX, stationY, stationSize;
    std::string caption;
    std::string title;
    int captionY = kHeight - 22;
};

void Stars(Canvas& c, Random15& random, int count, int belowY) {
    for (int i = 0; i < count; ++i) {
        const int x = random.Next() % kWidth;
        const int y = random.Next() % std::max(1, belowY);
        const int bright = 40 + random.Next() % 24;
        c.Set(x, y, static_cast<std::uint32_t>(kGrey + bright));
        if (bright > 60) {
            c.Set(x + 1, y, static_cast<std::uint32_t>(kGrey + bright - 20));
            c.Set(x, y + 1, static_cast<std::uint32_t>(kGrey + bright - 20));
        }
    }
}

// A planet lit from the upper left, with a thin bright rim.
void Planet(Canvas& c, int cx, int cy, int r) {
    c.Disc(cx, cy, r, [&](int x, int y) {
        const double nx = static_cast<double>(x) / r, ny = static_cast<double>(y) / r;
        const double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
        const double lit = std::clamp(-0.55 * nx - 0.45 * ny + 0.7 * nz, 0.0, 1.0);
        // Bands of weather across the disc.
        const int band = static_cast<int>(4.0 * std::sin(ny * 9.0 + nx * 2.0));
        return static_cast<std::uint32_t>(kPlanet +
                                          std::clamp(8 + static_cast<int>(lit * 46) + band, 1, 63));
    });
}

// The station: a hub, a ring of modules on spokes, solar wings and lit windows.
void Station(Canvas& c, int cx, int cy, int s) {
    const auto grey = [](int t) { return static_cast<std::uint32_t>(kGrey + t); };
    // Solar wings behind everything.
    c.Rect(cx - 3 * s, cy - s / 5, 2 * s, s * 2 / 5, static_cast<std::uint32_t>(kSky + 20));
    c.Rect(cx + s, cy - s / 5, 2 * s, s * 2 / 5, static_cast<std::uint32_t>(kSky + 20));
    for (int i = 1; i < 6; ++i) {
        c.Rect(cx - 3 * s + i * s / 3, cy - s / 5, 1, s * 2 / 5, grey(20));
        c.Rect(cx + s + i * s / 3, cy - s / 5, 1, s * 2 / 5, grey(20));
    }
    // Spokes and the ring of modules.
    for (int k = 0; k < 12; ++k) {
        const double a = k * 3.14159265358979 / 6.0;
        const int x = cx + static_cast<int>(std::lround(s * std::cos(a)));
        const int y = cy + static_cast<int>(std::lround(s * 0.45 * std::sin(a)));
        if (k % 3 == 0) c.Line(cx, cy, x, y, grey(30));
        const int m = std::max(2, s / 8);
        c.Rect(x - m, y - m / 2, 2 * m, m, grey(y < cy ? 34 : 46));
        c.Set(x, y, static_cast<std::uint32_t>(kLight + 58));
    }
    // The hub, lit on its upper side.
    c.Disc(cx, cy, std::max(3, s / 4), [&](int, int y) { return grey(y < 0 ? 52 : 36); });
    c.Rect(cx - 1, cy - s / 2, 3, s, grey(40));
    c.Set(cx, cy - s / 2, static_cast<std::uint32_t>(kLight + 63));
}

Canvas DrawScene(const Scene& scene, Random15& random) {
    Canvas c(kWidth, kHeight);
    c.RampRows(0, kHeight, kSky + 2, kSky + 26);
    Stars(c, random, 160, kHeight);
    Planet(c, scene.planetX, scene.planetY, scene.planetRadius);
    Station(c, scene.stationX, scene.stationY, scene.stationSize);
    if (!scene.title.empty()) c.CentredText(kWidth / 2, 24, scene.title, 5, kLight + 60, kGrey + 2);
    if (!scene.caption.empty())
        c.CentredText(kWidth / 2, scene.captionY, scene.caption, 1, kGrey + 63, kGrey + 4);
    return c;
}

const Scene kFadeScenes[2] = {
    {{30, 40, 110},
     {60, 120, 150},
     {255, 190, 80},
     250,
     300,
     150,
     110,
     110,
     36,
     "AN ORBITAL STATION STORY",
     "KALVENOR"},
    {{70, 30, 90}, {150, 90, 60}, {120, 220, 255}, 60, 280, 110, 190, 80, 52, "DEMO DATA SET", ""},
};

const char* const kEndingCaptions[demo_id::kEndingCount] = {
    "THE STATION SLEEPS",   "HOME BY MORNING",  "THE LONG WATCH", "A QUIET DOCKING",
    "LIGHTS OUT ON DECK 9", "THE LAST SHUTTLE", "ORBIT HOLDS",    "THE CREW REMAINS",
    "STATIC ON CHANNEL 4",  "A NEW COMMANDER",  "DRIFT",          "THE RING TURNS ON",
    "END OF THE SHIFT",
};

Scene EndingScene(int i) {
    // Hues walk around the colour wheel; the planet and station move from picture to picture.
    const auto hue = [](int step, int bright) {
        const double a = step * 0.48;
        return Rgb{static_cast<std::uint8_t>(bright * (0.5 + 0.5 * std::cos(a))),
                   static_cast<std::uint8_t>(bright * (0.5 + 0.5 * std::cos(a - 2.09))),
                   static_cast<std::uint8_t>(bright * (0.5 + 0.5 * std::cos(a + 2.09)))};
    };
    Scene s;
    s.sky = hue(i, 120);
    s.planet = hue(i + 5, 200);
    s.light = hue(i + 9, 255);
    s.planetX = 40 + (i * 97) % 240;
    s.planetY = 250 + (i % 3) * 20;
    s.planetRadius = 90 + (i % 4) * 25;
    s.stationX = 60 + (i * 53) % 200;
    s.stationY = 60 + (i % 5) * 12;
    s.stationSize = 26 + (i % 4) * 8;
    s.caption = kEndingCaptions[i];
    // The ending screen puts the score panel at the top of ending 2 and at the foot of the
    // others, with the score at the top left or the lower right: the caption takes the edge the
    // panel leaves free.
    if (i + 1 != 2) s.captionY = 6;
    return s;
}

// The panel that the ending screen adds once a key may end it: a bevelled dark plate in the
// grey ramp that asks for the key.
Canvas ScorePanel() {
    Canvas c(160, 18, kGrey + 6);
    c.Rect(0, 0, 160, 1, kGrey + 40);
    c.Rect(0, 0, 1, 18, kGrey + 40);
    c.Rect(0, 17, 160, 1, kGrey + 1);
    c.Rect(159, 0, 1, 18, kGrey + 1);
    c.Frame(2, 2, 156, 14, kGrey + 14);
    c.CentredText(80, 5, "PRESS A KEY", 1, kGrey + 63, kGrey + 1);
    return c;
}

// The save panel's waiting image in the game palette: a ring of twelve dots fading round,
// and the word WAIT in the middle.
Canvas WaitingImage() {
    Canvas c(96, 96);
    for (int k = 0; k < 12; ++k) {
        const double a = k * 3.14159265358979 / 6.0;
        const int x = 48 + static_cast<int>(std::lround(34 * std::cos(a)));
        const int y = 48 + static_cast<int>(std::lround(34 * std::sin(a)));
        const int blue = 64 + 10 + k * 4;
        c.Disc(x, y, 6, [&](int, int) { return static_cast<std::uint32_t>(blue); });
    }
    c.CentredText(48, 44, "WAIT", 1, 10, 248);
    return c;
}

} // namespace

void AddPictures(DemoSet& set) {
    set.Put(demo_id::kGamePalette, PaletteEntry("GAMEPAL", GameRows()));
    for (int i = 0; i < 2; ++i) {
        const Scene& s = kFadeScenes[i];
        set.Put(demo_id::kFadePicture[i],
                BitmapEntry("FADE" + std::to_string(i), DrawScene(s, set.Random())));
        set.Put(demo_id::kFadePalette[i],
                PaletteEntry("FADEPAL" + std::to_string(i), PictureRows(s.sky, s.planet, s.light)));
    }
    for (int i = 0; i < demo_id::kEndingCount; ++i) {
        const Scene s = EndingScene(i);
        set.Put(demo_id::EndingPicture(i),
                BitmapEntry("END" + std::to_string(i), DrawScene(s, set.Random())));
        set.Put(demo_id::EndingPalette(i),
                PaletteEntry("ENDPAL" + std::to_string(i), PictureRows(s.sky, s.planet, s.light)));
    }
    set.Put(demo_id::kScorePanel, BitmapEntry("SCORE", ScorePanel()));
    set.Put(demo_id::kWaitingImage, BitmapEntry("WAITING", WaitingImage()));
}

} // namespace kalv::testkit::demo
