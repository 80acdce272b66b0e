// The autorun and its installer as the demo CD shows them: the window's background with the
// four labelled buttons and their hover and pressed faces, the doors of the central area that
// the opening animation slides apart, the greeting film, chimes for the cues, the installer's
// labelled plates before the station, its screen font and its pointer. They take the place of
// the plain stand-ins of testkit/autorun_data, which the tests read.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/resource_id.h"
#include "menu/installer_layout.h"
#include "testkit/autorun_data.h"
#include "testkit/demo/demo_set.h"
#include "testkit/film_writer.h"

namespace kalv::testkit::demo {

namespace {

namespace aid = autorun_id;
namespace il = kalv::installer_layout;

// ---- the palette ----------------------------------------------------------------------------

// One palette for the window (14) and the central area (0x80001, also the text palette): ramps
// of 64 rows for space, steel and gold and of 32 for the planet; row 10 is the text body and
// row 248 its shade, the rows the text colours remap.
constexpr int kSpace = 16, kSteel = 80, kGold = 144, kPlanet = 208;
constexpr std::uint32_t kWhite = 255;

std::uint32_t Space(int t) {
    return static_cast<std::uint32_t>(kSpace + std::clamp(t, 0, 63));
}
std::uint32_t Steel(int t) {
    return static_cast<std::uint32_t>(kSteel + std::clamp(t, 0, 63));
}
std::uint32_t Gold(int t) {
    return static_cast<std::uint32_t>(kGold + std::clamp(t, 0, 63));
}
std::uint32_t Planet(int t) {
    return static_cast<std::uint32_t>(kPlanet + std::clamp(t, 0, 31));
}

void Ramp(std::vector<Rgb>& rows, int first, int count, Rgb from, Rgb to) {
    for (int i = 0; i < count; ++i) {
        const auto mix = [&](int a, int b) {
            return static_cast<std::uint8_t>(a + (b - a) * i / std::max(1, count - 1));
        };
        rows[static_cast<std::size_t>(first + i)] = {
            mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue)};
    }
}

const std::vector<Rgb>& Rows() {
    static const std::vector<Rgb> rows = [] {
        std::vector<Rgb> r(256);
        Ramp(r, kSpace, 64, {0, 0, 6}, {72, 112, 196});
        Ramp(r, kSteel, 64, {10, 12, 18}, {238, 242, 250});
        Ramp(r, kGold, 40, {28, 16, 0}, {250, 170, 40});
        Ramp(r, kGold + 40, 24, {252, 178, 52}, {255, 240, 190});
        Ramp(r, kPlanet, 32, {4, 18, 30}, {130, 232, 236});
        r[10] = {236, 236, 224};
        r[248] = {14, 14, 22};
        r[kWhite] = {255, 255, 255};
        return r;
    }();
    return rows;
}

// The picture at 16 bits a pixel (5 bits a channel, red highest), little-endian.
Bytes Sixteen(const Canvas& c) {
    Bytes out;
    out.reserve(static_cast<std::size_t>(c.Width()) * static_cast<std::size_t>(c.Height()) * 2);
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) {
            const Rgb& p = Rows()[c.At(x, y) & 255];
            const auto value =
                static_cast<std::uint16_t>((p.red >> 3) << 10 | (p.green >> 3) << 5 | p.blue >> 3);
            out.push_back(static_cast<std::uint8_t>(value));
            out.push_back(static_cast<std::uint8_t>(value >> 8));
        }
    return out;
}

CtrEntry Picture(const std::string& name, const Canvas& c, bool sixteen) {
    const auto w = static_cast<std::uint16_t>(c.Width());
    const auto h = static_cast<std::uint16_t>(c.Height());
    return {name, ResourceType::kBitmap, sixteen ? Sixteen(c) : c.Indexed(),
            BitmapHeader(w, h, static_cast<std::uint8_t>(sixteen ? 16 : 8))};
}

// ---- the window -----------------------------------------------------------------------------

constexpr int kWindowWidth = 640, kWindowHeight = 480;
constexpr int kAreaX = 89, kAreaY = 100, kAreaWidth = 320, kAreaHeight = 240;
constexpr const char* kButtonLabels[4] = {"PLAY", "INSTALL", "DIRECTX", "QUIT"};

enum class Face { kNormal, kHover, kPressed };

// A button's plate filling the rectangle: steel with a bevel; the hover face glows gold, the
// pressed one is sunk and its label moved down and right by a dot.
void DrawPlate(Canvas& c, int x, int y, int w, int h, const std::string& text, Face face) {
    const bool lit = face == Face::kHover;
    const bool down = face == Face::kPressed;
    for (int j = 0; j < h; ++j) {
        const int t = (down ? 6 : 12) + (h - j) * 12 / h;
        c.Rect(x, y + j, w, 1, lit ? Gold(t + 4) : Steel(t));
    }
    const std::uint32_t light = lit ? Gold(58) : Steel(46);
    const std::uint32_t dark = lit ? Gold(4) : Steel(2);
    c.Rect(x, y, w, 1, down ? dark : light);
    c.Rect(x, y, 1, h, down ? dark : light);
    c.Rect(x, y + h - 1, w, 1, down ? light : dark);
    c.Rect(x + w - 1, y, 1, h, down ? light : dark);
    if (lit) c.Frame(x + 2, y + 2, w - 4, h - 4, Gold(50));
    const int scale = DemoTextWidth(text, 3) <= w - 16 && 21 <= h - 8 ? 3 : 2;
    const int shift = down ? 1 : 0;
    c.CentredText(x + w / 2 + shift, y + (h - 7 * scale) / 2 + shift, text, scale,
                  lit ? Gold(63) : Steel(60), lit ? Gold(2) : Steel(0));
}

// One door of the central area, 160 x 240: ribbed steel, a gold stripe along its inner edge
// and half of the emblem that the two doors make where they meet.
Canvas Door(bool left) {
    Canvas c(kAreaWidth / 2, kAreaHeight);
    for (int y = 0; y < kAreaHeight; ++y)
        c.Rect(0, y, c.Width(), 1, Steel(18 + (kAreaHeight - y) * 10 / kAreaHeight));
    for (int y = 14; y < kAreaHeight; y += 28) {
        c.Rect(0, y, c.Width(), 1, Steel(8));
        c.Rect(0, y + 1, c.Width(), 1, Steel(34));
    }
    const int edge = left ? c.Width() - 6 : 0;
    c.Rect(edge, 0, 6, kAreaHeight, Gold(30));
    c.Rect(left ? edge : edge + 5, 0, 1, kAreaHeight, Gold(12));
    const int cx = left ? c.Width() : 0;
    c.Disc(cx, kAreaHeight / 2, 52, [](int, int) { return Gold(36); });
    c.Disc(cx, kAreaHeight / 2, 45, [](int x, int y) { return Steel(30 + (x - y) / 6); });
    c.CentredText(cx, kAreaHeight / 2 - 10, "K", 3, Gold(60), Steel(4));
    c.Frame(0, 0, c.Width(), c.Height(), Steel(6));
    return c;
}

// Copies the source into the canvas with its top-left corner at (x, y), only the columns from
// x0 up to x1 of the canvas.
void Blit(Canvas& into, const Canvas& from, int x, int y, int x0, int x1) {
    for (int j = 0; j < from.Height(); ++j)
        for (int i = 0; i < from.Width(); ++i)
            if (x + i >= x0 && x + i < x1) into.Set(x + i, y + j, from.At(i, j));
}

// The central area at (x, y) with its doors opened by `open` (0 closed, 1 open): behind them a
// dark room with a faint grid.
void DrawArea(Canvas& c, int x, int y, double open) {
    c.Rect(x, y, kAreaWidth, kAreaHeight, Space(3));
    for (int g = 20; g < kAreaWidth; g += 20)
        c.Rect(x + g, y, 1, kAreaHeight, Space(8));
    for (int g = 20; g < kAreaHeight; g += 20)
        c.Rect(x, y + g, kAreaWidth, 1, Space(8));
    static const Canvas left = Door(true), right = Door(false);
    const int shift = static_cast<int>(std::lround(open * kAreaWidth / 2));
    Blit(c, left, x - shift, y, x, x + kAreaWidth);
    Blit(c, right, x + kAreaWidth / 2 + shift, y, x, x + kAreaWidth);
}

Canvas Background() {
    Canvas c(kWindowWidth, kWindowHeight);
    // Space, lighter toward the bottom, with a glow behind the buttons.
    for (int y = 0; y < kWindowHeight; ++y)
        for (int x = 0; x < kWindowWidth; ++x) {
            const double dx = (x - 540) / 260.0, dy = (y - 250) / 220.0;
            const double glow = std::max(0.0, 1.0 - std::sqrt(dx * dx + dy * dy));
            const double depth = std::pow(y / static_cast<double>(kWindowHeight), 1.5);
            c.Set(x, y, Space(static_cast<int>(4 + 14 * depth + 22 * glow * glow)));
        }
    Random15 random;
    random.Seed(0x4155544Fu);
    for (int i = 0; i < 420; ++i) {
        const int x = random.Next() % kWindowWidth, y = random.Next() % kWindowHeight;
        const int bright = 20 + random.Next() % 44;
        c.Set(x, y, Steel(bright));
        if (bright > 58) {
            c.Set(x + 1, y, Steel(bright - 24));
            c.Set(x, y + 1, Steel(bright - 24));
        }
    }
    // A planet in the lower left corner, lit from the upper right, with its thin air.
    constexpr int kPlanetX = -60, kPlanetY = 600, kRadius = 300;
    c.Disc(kPlanetX, kPlanetY, kRadius + 4, [](int, int) { return Planet(28); });
    c.Disc(kPlanetX, kPlanetY, kRadius, [](int x, int y) {
        const double lit = (x - y) / (2.0 * kRadius);
        const double band = 0.5 + 0.5 * std::sin(y / 11.0 + x / 90.0);
        return Planet(static_cast<int>(6 + 20 * std::max(0.0, lit) + 3 * band));
    });

    c.CentredText(kWindowWidth / 2, 22, "KALVENOR", 6, Gold(56), Gold(6));
    c.CentredText(kWindowWidth / 2, 72, "ABOARD THE STATION", 2, Steel(52), Steel(2));

    // The central area in its frame, its doors closed.
    c.Rect(kAreaX - 6, kAreaY - 6, kAreaWidth + 12, kAreaHeight + 12, Steel(24));
    c.Frame(kAreaX - 6, kAreaY - 6, kAreaWidth + 12, kAreaHeight + 12, Steel(44));
    c.Frame(kAreaX - 1, kAreaY - 1, kAreaWidth + 2, kAreaHeight + 2, Steel(4));
    DrawArea(c, kAreaX, kAreaY, 0.0);

    for (int b = 0; b < 4; ++b) {
        const ButtonPlace at = kAutorunButtonPlaces[b];
        const ButtonSize size = kAutorunButtonSizes[b];
        DrawPlate(c, at.x, at.y, size.width, size.height, kButtonLabels[b], Face::kNormal);
    }
    c.CentredText(kWindowWidth / 2, 456, "VERSION 1.4.0.5   DEMO DATA", 1, Steel(40));
    return c;
}

// The picture of button b's face: normal (as the background shows it), hover or pressed.
Canvas ButtonFace(const Canvas& background, int b, Face face) {
    const ButtonPlace at = kAutorunButtonPlaces[b];
    const ButtonSize size = kAutorunButtonSizes[b];
    Canvas c(size.width, size.height);
    if (face == Face::kNormal) {
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                c.Set(x, y, background.At(at.x + x, at.y + y));
    } else {
        DrawPlate(c, 0, 0, size.width, size.height, kButtonLabels[b], face);
    }
    return c;
}

// The opening animation: the doors slide apart over twelve frames, eased at both ends.
CtrEntry Animation() {
    constexpr int kFrames = 12;
    std::vector<GlyphSpec> frames;
    for (int f = 0; f < kFrames; ++f) {
        const double t = (f + 1) / static_cast<double>(kFrames);
        Canvas area(kAreaWidth, kAreaHeight);
        DrawArea(area, 0, 0, t * t * (3.0 - 2.0 * t));
        frames.emplace_back(0, static_cast<std::int16_t>(kAreaX), static_cast<std::int16_t>(kAreaY),
                            static_cast<std::uint16_t>(kAreaWidth),
                            static_cast<std::uint16_t>(kAreaHeight),
                            EncodeRle(kAreaWidth, kAreaHeight, area.Indexed()));
    }
    const auto elements = FrameElements(frames);
    return {"OPENING", ResourceType::kFrameList, ListData(elements), ListHeader(elements)};
}

// The film the open area shows: the station turning before the stars, and a greeting.
CtrEntry Film() {
    Random15 random;
    random.Seed(0x46494C4Du);
    const auto stars = MakeStars(random, 180);
    FilmPlan plan{aid::kFilm, "GREETING", false, false, 174.0, nullptr, 90};
    plan.draw = [stars](Canvas& c, int f) {
        DrawStars(c, stars, f * 0.006);
        DrawStationOutline(c, f * 0.03, RgbValue(130, 200, 255));
        const int level = std::min(255, 30 + f * 10);
        c.CentredText(160, 18, "WELCOME ABOARD", 3,
                      RgbValue(level, level * 210 / 255, level * 120 / 255), RgbValue(20, 20, 40));
        c.CentredText(160, 214, "PRESS INSTALL OR PLAY", 1, RgbValue(170, 200, 240));
    };
    return MakeFilm(plan);
}

// A cue: a soft chime whose pitch and length follow its number.
CtrEntry Cue(std::uint32_t resource) {
    const int n = static_cast<int>(resource - aid::kFirstCue);
    const double pitch = 330.0 * std::pow(2.0, (n % 8) / 12.0 * 2.0);
    const auto count = static_cast<std::size_t>(22050 * (0.25 + 0.03 * n));
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / 22050.0;
        const double envelope = std::exp(-t * 7.0) * std::min(1.0, t * 200.0);
        const double v = std::sin(2 * std::numbers::pi * pitch * t) +
                         0.4 * std::sin(2 * std::numbers::pi * pitch * 2.01 * t);
        samples[i] = static_cast<std::int16_t>(v * envelope * 9000.0);
    }
    return {"CUE", ResourceType::kEffect, Pcm16(samples), SampleHeader({})};
}

// ---- the installer --------------------------------------------------------------------------

// The installer's labelled buttons: each normal image, its highlighted image, and the label.
struct PlateImage {
    int image, highlight;
    const char* text;
};
constexpr PlateImage kPlates[] = {
    {27, 26, "INSTALL"}, {31, 30, "EXIT"},    {33, 32, "FROM"},   {35, 34, "TO"},
    {37, 36, "TYPE"},    {39, 38, "MINIMUM"}, {41, 40, "MEDIUM"}, {43, 42, "MAXIMUM"},
    {45, 44, "OK"},      {101, 100, "BACK"},
};
// The label textures, in file 1 of the set from its first entry.
constexpr std::uint32_t kFirstLabel = 0x10001;

constexpr Rgb kPlateBlue{60, 90, 140};
constexpr Rgb kPlateBright{120, 170, 230};

std::uint32_t PlateColour(const Rgb& c) {
    return RgbValue(c.red, c.green, c.blue);
}

void AddInstallerImages(std::map<std::uint32_t, CtrEntry>& out) {
    std::array<std::vector<Block>, il::kInstallerImageCount> blocks;
    // The backdrop: the station at a quarter of its size, turning where the backdrop stands
    // (below and right of the main screen, away from the others), without the mast that would
    // not fit the image's four sectors. Unused images are small grey plates.
    for (Block b : StationBlocks(0)) {
        for (std::int16_t* v : {&b.cx, &b.cy, &b.cz, &b.hx, &b.hy, &b.hz})
            *v = static_cast<std::int16_t>(*v / 4);
        blocks[0].push_back(b);
    }
    blocks[0].pop_back();
    for (int i = 1; i < il::kInstallerImageCount; ++i)
        blocks[static_cast<std::size_t>(i)] = {{0, 0, 0, 60, 25, 8, {90, 90, 100}, 0}};
    std::uint32_t label = kFirstLabel;
    for (const PlateImage& p : kPlates) {
        for (const bool highlight : {false, true}) {
            const Rgb plate = highlight ? kPlateBright : kPlateBlue;
            out[label] = Label("LABEL" + std::to_string(label & 0xFFFF), p.text, PlateColour(plate),
                               highlight);
            blocks[static_cast<std::size_t>(highlight ? p.highlight : p.image)] = {
                {0, 0, 0, 160, 80, 12, plate, static_cast<std::int32_t>(label)}};
            ++label;
        }
    }
    ModelFileWriter file;
    for (int i = 0; i < il::kInstallerImageCount; ++i) {
        Bytes bytes = ModelBytes({{Blocks(blocks[static_cast<std::size_t>(i)])}});
        const auto row = il::kImageTable[static_cast<std::size_t>(i)];
        const std::size_t room = static_cast<std::size_t>(row.sectorCount) * kModelSectorSize;
        if (bytes.size() > room) throw std::logic_error("an installer image outgrows its sectors");
        bytes.resize(room, 0);
        file.AddRaw(bytes);
    }
    out[il::kImageResource] = {"MENUIMAGES", ResourceType::kBinary, file.Build(), {}};
}

// The pointer: the arrow, and the busy frames, a ring of dots whose lit dot goes round.
const std::vector<std::string> kArrow = {
    "o..........", "oo.........", "o#o........", "o##o.......", "o###o......", "o####o.....",
    "o#####o....", "o######o...", "o#######o..", "o########o.", "o#####oooo.", "o##o##o....",
    "o#o.o##o...", "oo..o##o...", "o....o##o..", ".....o##o..", "......oo...",
};

CtrEntry PointerImage(std::uint32_t resource) {
    if (resource == il::kPointerArrow) {
        const auto w = static_cast<std::uint16_t>(kArrow[0].size());
        const auto h = static_cast<std::uint16_t>(kArrow.size());
        Bytes pixels;
        for (const std::string& row : kArrow)
            for (char ch : row)
                pixels.push_back(static_cast<std::uint8_t>(ch == '#'   ? kWhite
                                                           : ch == 'o' ? Space(0)
                                                                       : 0));
        return {"ARROW", ResourceType::kZrle, EncodeRle(w, h, pixels), ZrleHeader(0, 0, w, h)};
    }
    constexpr int kSize = 16;
    const auto frame = static_cast<int>(resource - il::kFirstBusyPointer);
    Canvas c(kSize, kSize);
    for (int dot = 0; dot < 8; ++dot) {
        const double a = dot * std::numbers::pi / 4.0;
        const int x = 8 + static_cast<int>(std::lround(5.5 * std::cos(a)));
        const int y = 8 + static_cast<int>(std::lround(5.5 * std::sin(a)));
        const std::uint32_t value = dot == frame / 2 ? Gold(62) : Steel(36);
        c.Rect(x - 1, y - 1, 2, 2, value);
    }
    return {"BUSY", ResourceType::kZrle, EncodeRle(kSize, kSize, c.Indexed()),
            ZrleHeader(-kSize / 2, -kSize / 2, kSize, kSize)};
}

} // namespace

std::map<std::uint32_t, CtrEntry> AutorunArt() {
    std::map<std::uint32_t, CtrEntry> out;
    const Canvas background = Background();
    out[aid::kBackground16] = Picture("BACKGROUND", background, true);
    out[aid::kBackground8] = Picture("BACKGROUND", background, false);
    out[aid::kWindowPalette] = {"PALETTE", ResourceType::kPalette, PaletteData(Rows()), {}};
    out[aid::kAreaPalette] = {"AREA", ResourceType::kPalette, PaletteData(Rows()), {}};
    for (int b = 0; b < 4; ++b) {
        const Face faces[3] = {Face::kNormal, Face::kHover, Face::kPressed};
        for (int f = 0; f < 3; ++f)
            out[aid::kFirstButtonPicture + static_cast<std::uint32_t>(3 * b + f)] =
                Picture("BUTTON", ButtonFace(background, b, faces[f]), false);
    }
    out[aid::kAnimation] = Animation();
    out[aid::kFilm] = Film();
    for (std::uint32_t cue = aid::kFirstCue; cue <= aid::kLastCue; ++cue)
        out[cue] = Cue(cue);
    AddInstallerImages(out);
    for (int c = 33; c < 128; ++c)
        out[il::kFirstGlyph + static_cast<std::uint32_t>(c - 33)] =
            GlyphEntry(static_cast<char>(c));
    out[il::kFontResource] = {"FONT", ResourceType::kBinary, FontFileData(), {}};
    out[il::kPointerArrow] = PointerImage(il::kPointerArrow);
    for (std::uint32_t r = il::kFirstBusyPointer;
         r < il::kFirstBusyPointer + il::kBusyPointerFrames; ++r)
        out[r] = PointerImage(r);
    return out;
}

} // namespace kalv::testkit::demo
