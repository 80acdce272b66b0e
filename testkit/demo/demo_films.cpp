// The demo's films: 320 x 240 at the decoder's 66 ms frame clock, a key frame every 15 frames
// and delta frames between, each frame with one block of sound (a synthesised chord or
// sweep, 22050 Hz mono 16-bit, PCM in some films and IMA ADPCM in others). The pictures: a
// title card, a slowly turning station outline, a star field flown through, a planet rise.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "core/resource_id.h"
#include "testkit/demo/block_quantiser.h"
#include "testkit/demo/canvas.h"
#include "testkit/demo/demo_set.h"
#include "testkit/film_writer.h"
#include "testkit/resource_data.h"

namespace kalv::testkit::demo {

namespace {

constexpr int kW = 320, kH = 240;
constexpr int kKeyEvery = 15;
constexpr int kRate = 22050;
constexpr int kBlockSamples = 1472; // one frame's sound, about 66.8 ms
constexpr double kPi = std::numbers::pi;
constexpr std::uint32_t kDeltaFrame = 4; // the frame flag of a delta frame

} // namespace

std::vector<Star> MakeStars(Random15& random, int count) {
    std::vector<Star> stars;
    for (int i = 0; i < count; ++i)
        stars.push_back({(random.Next() - 16384) / 16384.0, (random.Next() - 16384) / 16384.0,
                         0.05 + random.Next() / 32768.0});
    return stars;
}

// Stars seen from the centre, drawn nearer (and brighter) by `travel`.
void DrawStars(Canvas& c, const std::vector<Star>& stars, double travel) {
    for (const Star& s : stars) {
        double z = s.z - travel;
        while (z <= 0.05)
            z += 1.0;
        const int x = kW / 2 + static_cast<int>(s.x / z * 60.0);
        const int y = kH / 2 + static_cast<int>(s.y / z * 60.0);
        const int v = std::clamp(static_cast<int>(255 * (1.1 - z)), 60, 255);
        c.Set(x, y, RgbValue(v, v, std::min(255, v + 20)));
        if (z < 0.3) c.Set(x + 1, y, RgbValue(v, v, v));
    }
}

// The station as lines: a ring of twelve points, spokes and a mast, turned about the
// vertical axis by `angle` and seen in perspective from a little above.
void DrawStationOutline(Canvas& c, double angle, std::uint32_t colour) {
    const auto project = [&](double x, double y, double z) {
        // Turned about the vertical axis, then tilted toward the viewer, so the ring shows
        // as an ellipse.
        constexpr double kTilt = 0.45;
        const double rx = x * std::cos(angle) + z * std::sin(angle);
        const double tz = -x * std::sin(angle) + z * std::cos(angle);
        const double ry = y * std::cos(kTilt) - tz * std::sin(kTilt);
        const double rz = y * std::sin(kTilt) + tz * std::cos(kTilt) + 4.0;
        return std::array<int, 2>{kW / 2 + static_cast<int>(rx / rz * 330.0),
                                  kH / 2 + static_cast<int>(ry / rz * 330.0)};
    };
    std::array<int, 2> ring[12];
    for (int k = 0; k < 12; ++k) {
        const double a = k * kPi / 6.0;
        ring[k] = project(1.6 * std::cos(a), 0.25 * std::sin(a * 3.0) * 0.2, 1.6 * std::sin(a));
    }
    const auto hub = project(0, 0, 0);
    for (int k = 0; k < 12; ++k) {
        const auto& a = ring[k];
        const auto& b = ring[(k + 1) % 12];
        c.Line(a[0], a[1], b[0], b[1], colour);
        if (k % 3 == 0) c.Line(hub[0], hub[1], a[0], a[1], Scaled(colour, 2, 3));
    }
    const auto top = project(0, -1.2, 0), bottom = project(0, 1.2, 0);
    c.Line(top[0], top[1], bottom[0], bottom[1], colour);
    c.Disc(hub[0], hub[1], 6, [&](int, int) { return colour; });
}

namespace {

// The planes of an RGB picture: Y at full size, U and V at half width and height, 6-bit.
FilmFrame Planes(const Canvas& c) {
    FilmFrame f{kW, kH, 0, {}, {}, {}};
    f.y.resize(kW * kH);
    f.u.resize(kW * kH / 4);
    f.v.resize(kW * kH / 4);
    std::vector<double> us(kW * kH), vs(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const std::uint32_t p = c.At(x, y);
            const double r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
            const auto i = static_cast<std::size_t>(y * kW + x);
            f.y[i] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(luma / 4.0), 0, 63));
            us[i] = (b - luma) / 1.772;
            vs[i] = (r - luma) / 1.402;
        }
    for (int y = 0; y < kH / 2; ++y)
        for (int x = 0; x < kW / 2; ++x) {
            double u = 0, v = 0;
            for (int j = 0; j < 4; ++j) {
                const auto i = static_cast<std::size_t>((2 * y + j / 2) * kW + 2 * x + j % 2);
                u += us[i] / 4.0;
                v += vs[i] / 4.0;
            }
            const auto o = static_cast<std::size_t>(y * kW / 2 + x);
            f.u[o] =
                static_cast<std::uint8_t>(std::clamp(static_cast<int>((u + 128.0) / 4.0), 0, 63));
            f.v[o] =
                static_cast<std::uint8_t>(std::clamp(static_cast<int>((v + 128.0) / 4.0), 0, 63));
        }
    return f;
}

// The sound track: n blocks of a chord that swells and fades, or of a slow sweep.
std::vector<std::int16_t> Track(int blocks, bool sweep, double base) {
    const std::size_t n = static_cast<std::size_t>(blocks) * kBlockSamples;
    std::vector<std::int16_t> out(n);
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double x = static_cast<double>(i) / static_cast<double>(n);
        const double envelope = std::sin(kPi * x);
        double v;
        if (sweep) {
            phase += 2.0 * kPi * base * (1.0 + x) / kRate;
            v = 0.7 * std::sin(phase) + 0.3 * std::sin(2.0 * phase);
        } else {
            v = (std::sin(2 * kPi * base * t) + std::sin(2 * kPi * base * 1.25 * t) +
                 std::sin(2 * kPi * base * 1.5 * t)) /
                3.0;
        }
        out[i] = static_cast<std::int16_t>(v * envelope * 14000.0);
    }
    return out;
}

Bytes AudioBlock(const Bytes& all, int block, std::size_t bytesPerBlock) {
    const auto from = static_cast<std::size_t>(block) * bytesPerBlock;
    return Bytes(all.begin() + static_cast<std::ptrdiff_t>(from),
                 all.begin() + static_cast<std::ptrdiff_t>(from + bytesPerBlock));
}

} // namespace

CtrEntry MakeFilm(const FilmPlan& plan) {
    MovieSpec spec;
    spec.hasAudio = 1;
    spec.hasVideo = 1;
    spec.is16Bit = 1;
    spec.compressed = plan.adpcm ? 1 : 0;
    spec.width = kW;
    spec.height = kH;
    spec.rate = kRate;
    const std::size_t bytesPerBlock = plan.adpcm ? kBlockSamples / 2 : kBlockSamples * 2;
    spec.chunkSize = static_cast<std::uint16_t>(bytesPerBlock);
    const auto track = Track(plan.frames, plan.sweep, plan.base);
    // ADPCM runs from one state over the whole track, as the stream decodes it.
    const Bytes sound = plan.adpcm ? AdpcmData(track, false) : Pcm16(track);

    FilmWriter film(spec);
    film.Movie();
    FilmFrame shown;
    for (int f = 0; f < plan.frames; ++f) {
        film.Audio(AudioBlock(sound, f, bytesPerBlock));
        Canvas c(kW, kH);
        plan.draw(c, f);
        FilmFrame target = Planes(c);
        FilmFrame frame{kW, kH, 0, {}, {}, {}};
        if (f % kKeyEvery == 0) {
            frame.y = QuantiseKeyPlane(target.y, kW, kH);
            frame.u = QuantiseKeyPlane(target.u, kW / 2, kH / 2);
            frame.v = QuantiseKeyPlane(target.v, kW / 2, kH / 2);
            shown = frame;
        } else {
            frame.flags = kDeltaFrame;
            frame.y = QuantiseDeltaPlane(shown.y, target.y, kW, kH);
            frame.u = QuantiseDeltaPlane(shown.u, target.u, kW / 2, kH / 2);
            frame.v = QuantiseDeltaPlane(shown.v, target.v, kW / 2, kH / 2);
        }
        film.Frame(frame);
    }
    film.End();
    return {plan.name, ResourceType::kMovie, film.Build(), film.Header()};
}

namespace {

// A title card: the words grow brighter over the first second, over a drifting star field.
std::function<void(Canvas&, int)> TitleCard(std::vector<Star> stars, std::string title,
                                            std::string line) {
    return [stars = std::move(stars), title = std::move(title), line = std::move(line)](Canvas& c,
                                                                                        int f) {
        DrawStars(c, stars, f * 0.004);
        const int level = std::min(255, 40 + f * 14);
        c.CentredText(kW / 2, 90, title, 5, RgbValue(level, level * 200 / 255, level * 120 / 255),
                      RgbValue(20, 20, 40));
        if (!line.empty())
            c.CentredText(kW / 2, 150, line, 2,
                          RgbValue(level * 170 / 255, level * 200 / 255, level),
                          RgbValue(10, 10, 30));
    };
}

} // namespace

void AddFilms(DemoSet& set) {
    Random15& r = set.Random();
    const auto stars = MakeStars(r, 220);
    const FilmPlan plans[] = {
        {demo_id::kIntroFilms[0], "INTRO1", false, false, 220.0,
         TitleCard(stars, "KALVENOR", "DEMO DATA")},
        {demo_id::kIntroFilms[1], "INTRO2", true, true, 110.0,
         [stars](Canvas& c, int f) {
             DrawStars(c, stars, 0.0);
             DrawStationOutline(c, f * 0.035, RgbValue(120, 200, 255));
         }},
        {demo_id::kIntroFilms[2], "INTRO3", false, true, 160.0,
         [stars](Canvas& c, int f) { DrawStars(c, stars, f * 0.02); }},
        {demo_id::kIntroFilms[3], "INTRO4", true, false, 196.0,
         TitleCard(stars, "DECK 1", "THE WATCH BEGINS")},
        {demo_id::kIntroFilms[4], "INTRO5", false, false, 147.0,
         [stars](Canvas& c, int f) {
             DrawStars(c, stars, 0.0);
             // A planet rising from below with the station above it.
             const int cy = 330 - f * 2;
             c.Disc(kW / 2, cy, 150, [&](int x, int y) {
                 const int lit = std::clamp(200 - (x + y) / 2, 40, 230);
                 return RgbValue(lit / 4, lit / 2, lit);
             });
             DrawStationOutline(c, 0.6 + f * 0.01, RgbValue(255, 200, 120));
         }},
        {demo_id::kClosingFilm, "CLOSING", true, true, 98.0, TitleCard(stars, "THE END", "")},
    };
    for (const FilmPlan& plan : plans)
        set.Put(plan.id, MakeFilm(plan));
}

} // namespace kalv::testkit::demo
