// The world's bank of 46 samples, synthesised: the decks' ambient beds and the emitters' hums,
// vents and drips as seamless loops, clicks, blips, tones, doors, a whoosh, an alarm, a rumble,
// a zap and footsteps; the emitters beside the demo decks' machines and vents; and the marker
// sprite. Mono 16-bit at 22050 Hz, some stored as IMA ADPCM.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <numbers>
#include <string>
#include <vector>

#include "core/resource_types.h"
#include "testkit/demo/canvas.h"
#include "testkit/demo/demo_set.h"
#include "testkit/demo/demo_station_layout.h"
#include "testkit/resource_data.h"
#include "testkit/sound_bank.h"

namespace kalv::testkit::demo {

namespace {

namespace dl = demo_layout;

constexpr int kRate = 22050;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr std::uint32_t kBankFirst = 0x470001;
constexpr std::uint32_t kEmitterData = 0x47002F;
constexpr int kMarkerSheet = 164;

using Wave = std::vector<double>;

std::size_t Frames(double seconds) {
    // An even count, so that ADPCM packs whole bytes.
    return static_cast<std::size_t>(seconds * kRate) & ~std::size_t{1};
}

double Time(std::size_t i) {
    return static_cast<double>(i) / kRate;
}

double Noise(Random15& random) {
    return (random.Next() - 16384) / 16384.0;
}

// Partials that complete whole cycles over the wave's length (each frequency a multiple of
// 1 / seconds), so that the wave loops without a seam.
struct Partial {
    double hertz, level;
};
Wave Periodic(double seconds, const std::vector<Partial>& partials) {
    Wave w(Frames(seconds));
    for (std::size_t i = 0; i < w.size(); ++i)
        for (const Partial& p : partials)
            w[i] += p.level * std::sin(kTwoPi * p.hertz * Time(i));
    return w;
}

// Noise through a one-pole low-pass, its end cross-faded into its start so that it loops.
Wave NoiseLoop(Random15& random, double seconds, double cutoff, double level) {
    const std::size_t n = Frames(seconds), fade = n / 8;
    Wave raw(n + fade);
    double low = 0;
    for (double& v : raw) {
        low += cutoff * (Noise(random) - low);
        v = low;
    }
    Wave w(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (i < fade) {
            const double t = static_cast<double>(i) / static_cast<double>(fade);
            w[i] = (raw[i] * t + raw[i + n] * (1.0 - t)) * level;
        } else {
            w[i] = raw[i] * level;
        }
    }
    return w;
}

Wave Mix(Wave a, const Wave& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        a[i] += b[i];
    return a;
}

// Tones with a short attack and an exponential fall.
Wave Tone(std::initializer_list<double> hertz, double seconds, double decay) {
    Wave w(Frames(seconds));
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = Time(i);
        double v = 0;
        for (double f : hertz)
            v += std::sin(kTwoPi * f * t);
        w[i] =
            v / static_cast<double>(hertz.size()) * std::min(1.0, t * 300.0) * std::exp(-t * decay);
    }
    return w;
}

Wave Then(Wave a, const Wave& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A click: a falling tick over a burst of noise.
Wave Click(Random15& random, double hertz) {
    Wave w(Frames(0.04));
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = Time(i);
        w[i] = (0.6 * std::sin(kTwoPi * hertz * t) + 0.4 * Noise(random)) * std::exp(-t * 150.0);
    }
    return w;
}

// Noise whose low-pass opens from `from` to `to` over the wave, swelling then fading.
Wave Sweep(Random15& random, double seconds, double from, double to) {
    Wave w(Frames(seconds));
    double low = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(w.size());
        low += (from + (to - from) * x) * (Noise(random) - low);
        w[i] = low * 3.0 * std::sin(std::numbers::pi * x);
    }
    return w;
}

// A door: a thump, then air hissing out as the panel slides.
Wave Door(Random15& random, double seconds, double thump) {
    Wave w(Frames(seconds));
    double low = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = Time(i), x = t / seconds;
        low += 0.12 * (Noise(random) - low);
        w[i] = 0.8 * std::sin(kTwoPi * thump * t) * std::exp(-t * 30.0) +
               low * 2.2 * std::sin(std::numbers::pi * x);
    }
    return w;
}

// A square-edged buzz.
Wave Buzz(double hertz, double seconds) {
    Wave w(Frames(seconds));
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double s = std::sin(kTwoPi * hertz * Time(i));
        w[i] = (s > 0 ? 0.5 : -0.5) * std::min(1.0, (static_cast<double>(w.size() - i)) / 400.0);
    }
    return w;
}

// Two tones in turn, as a warning.
Wave Alarm() {
    Wave w;
    for (int k = 0; k < 4; ++k)
        w = Then(w, Tone({k % 2 ? 660.0 : 880.0}, 0.15, 4.0));
    return w;
}

// A drip and the quiet after it, so that it loops as a slow drip.
Wave Drip() {
    Wave w(Frames(1.5));
    for (std::size_t i = 0; i < Frames(0.25); ++i) {
        const double t = Time(i);
        const double pitch = 900.0 + 1400.0 * t;
        w[i] = std::sin(kTwoPi * pitch * t) * std::exp(-t * 22.0);
    }
    return w;
}

// Short beeps in a steady rhythm, a console at work.
Wave Beeps() {
    Wave w(Frames(1.0));
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = Time(i);
        const double gate = std::fmod(t, 0.25) < 0.06 ? 1.0 : 0.0;
        w[i] = gate * 0.5 * std::sin(kTwoPi * (t < 0.5 ? 1200.0 : 1600.0) * t);
    }
    return w;
}

// A falling bright zap.
Wave Zap() {
    Wave w(Frames(0.3));
    double phase = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = Time(i);
        phase += kTwoPi * (2400.0 - 6000.0 * t) / kRate;
        w[i] = (std::sin(phase) > 0 ? 0.6 : -0.6) * std::exp(-t * 9.0);
    }
    return w;
}

// A footstep: a soft thud and the scuff of a sole, its colour by the walker.
Wave Footstep(Random15& random, double thud, double scuff) {
    Wave w(Frames(0.14));
    double low = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = Time(i);
        low += scuff * (Noise(random) - low);
        w[i] = 0.9 * std::sin(kTwoPi * thud * t) * std::exp(-t * 45.0) +
               1.6 * low * std::exp(-t * 30.0);
    }
    return w;
}

// A loop turned to start where it crosses zero nearest to silence: still seamless, and a packed
// loop's decoder, which starts from silence, meets its first values at once.
Wave StartAtZero(const Wave& w) {
    std::size_t best = 0;
    double quietest = 2.0;
    for (std::size_t i = 1; i < w.size(); ++i) {
        if ((w[i - 1] < 0) == (w[i] < 0)) continue;
        if (std::abs(w[i]) < quietest) {
            quietest = std::abs(w[i]);
            best = i;
        }
    }
    Wave turned(w.begin() + static_cast<std::ptrdiff_t>(best), w.end());
    turned.insert(turned.end(), w.begin(), w.begin() + static_cast<std::ptrdiff_t>(best));
    return turned;
}

BankSample Sample(const Wave& wave, double level, bool adpcm, bool loop) {
    const Wave w = loop ? StartAtZero(wave) : wave;
    BankSample s;
    s.spec.adpcm = adpcm;
    s.loop = loop;
    s.values.reserve(w.size());
    for (double v : w)
        s.values.push_back(static_cast<std::int16_t>(std::clamp(v * level, -1.0, 1.0) * 32000.0));
    return s;
}

std::vector<BankSample> WorldSamples(Random15& r) {
    // Beds, emitter and device loops are periodic or cross-faded; the rest play once.
    struct Entry {
        Wave wave;
        double level;
        bool adpcm, loop;
    };
    const std::vector<Entry> entries = {
        {Tone({440.0}, 0.12, 20.0), 0.5, false, false}, // 0
        {Periodic(2.0, {{55.0, 0.5}, {110.0, 0.3}, {165.0, 0.12}, {220.5, 0.05}}), 0.8, true,
         true},                                                                          // 1 hum
        {NoiseLoop(r, 2.0, 0.05, 3.0), 0.8, true, true},                                 // 2 air
        {Door(r, 0.45, 70.0), 0.7, true, false},                                         // 3 door
        {Click(r, 1800.0), 0.7, false, false},                                           // 4 key
        {Tone({1320.0}, 0.07, 30.0), 0.5, false, false},                                 // 5 select
        {Door(r, 0.6, 45.0), 0.8, true, false},                                          // 6 shaft
        {Then(Tone({660.0}, 0.08, 20.0), Tone({990.0}, 0.12, 15.0)), 0.5, false, false}, // 7
        {Tone({523.25}, 0.15, 15.0), 0.5, true, false},                                  // 8
        {Sweep(r, 0.7, 0.01, 0.4), 0.9, true, false},                                    // 9 whoosh
        {Buzz(110.0, 0.3), 0.5, false, false},                                           // 10 buzz
        {Alarm(), 0.5, true, false},                                                     // 11 alarm
        {Periodic(1.0, {{100.0, 0.5}, {200.0, 0.3}, {300.0, 0.15}}), 0.8, true, true},   // 12
        {NoiseLoop(r, 1.0, 0.35, 2.0), 0.7, true, true},                                 // 13 vent
        {Drip(), 0.7, true, true},                                                       // 14 drip
        {Mix(Periodic(1.0, {{120.0, 0.4}, {240.0, 0.1}}), NoiseLoop(r, 1.0, 0.08, 1.5)), 0.7, true,
         true},                                                                       // 15 fan
        {Beeps(), 0.6, true, true},                                                   // 16 console
        {Periodic(1.0, {{80.0, 0.5}, {160.0, 0.25}, {241.0, 0.1}}), 0.8, true, true}, // 17
        {Periodic(1.0, {{150.0, 0.4}, {450.0, 0.2}}), 0.7, true, true},               // 18
        {NoiseLoop(r, 1.0, 0.15, 2.5), 0.7, true, true},                              // 19
        {Periodic(1.0, {{60.0, 0.6}, {61.0, 0.3}}), 0.8, true, true},                 // 20
        {Periodic(1.0, {{330.0, 0.2}, {331.0, 0.2}, {90.0, 0.4}}), 0.7, true, true},  // 21
        {Mix(Periodic(1.0, {{70.0, 0.4}}), NoiseLoop(r, 1.0, 0.25, 1.2)), 0.7, true, true}, // 22
        {Periodic(1.0, {{440.0, 0.3}, {442.0, 0.3}}), 0.5, true, true},   // 23 device
        {Periodic(1.0, {{660.0, 0.25}, {880.0, 0.15}}), 0.5, true, true}, // 24
        {Tone({587.33}, 0.15, 15.0), 0.5, false, false},                  // 25
        {Tone({622.25}, 0.15, 15.0), 0.5, true, false},                   // 26
        {Tone({698.46}, 0.15, 15.0), 0.5, false, false},                  // 27
        {Tone({739.99}, 0.15, 15.0), 0.5, true, false},                   // 28
        {Tone({783.99, 987.77}, 0.2, 12.0), 0.5, false, false},           // 29
        {Tone({830.61}, 0.15, 15.0), 0.5, true, false},                   // 30
        {Tone({932.33}, 0.15, 15.0), 0.5, false, false},                  // 31
        {Tone({349.23, 440.0}, 0.2, 12.0), 0.5, true, false},             // 32
        {Mix(Tone({38.0, 41.0}, 1.0, 2.5), Sweep(r, 1.0, 0.02, 0.01)), 0.9, true, false}, // 33
        {Periodic(2.0, {{41.0, 0.5}, {82.5, 0.25}, {123.0, 0.1}}), 0.8, true, true},      // 34 maze
        {Mix(Periodic(2.0, {{49.0, 0.4}, {98.0, 0.2}}), NoiseLoop(r, 2.0, 0.03, 2.0)), 0.8, true,
         true},                                                                        // 35 maze
        {Periodic(1.0, {{220.0, 0.3}, {226.0, 0.3}}), 0.5, true, true},                // 36 device
        {Zap(), 0.6, false, false},                                                    // 37 zap
        {Tone({1046.5}, 0.12, 18.0), 0.5, false, false},                               // 38
        {Tone({1174.66}, 0.12, 18.0), 0.5, true, false},                               // 39
        {Tone({392.0, 493.88}, 0.2, 12.0), 0.5, false, false},                         // 40
        {Periodic(1.0, {{180.0, 0.2}, {270.0, 0.1}, {360.0, 0.05}}), 0.6, true, true}, // 41 map
        {Tone({261.63}, 0.2, 12.0), 0.5, true, false},                                 // 42
        {Footstep(r, 80.0, 0.3), 0.9, false, false},                                   // 43 player
        {Footstep(r, 65.0, 0.2), 0.9, false, false},                                   // 44 male
        {Footstep(r, 95.0, 0.45), 0.8, false, false},                                  // 45 other
    };
    std::vector<BankSample> samples;
    for (const Entry& e : entries)
        samples.push_back(Sample(e.wave, e.level, e.adpcm, e.loop));
    return samples;
}

// The Dock's emitters beside its machines and vents: the Docking Bay's fan and steam vent, the
// Sickbay's console, a Workshop machine and a Dock Control console.
std::vector<BankEmitter> DockEmitters() {
    return {
        {2950, 12350, 3, 1400, 0}, // the bay's fan
        {2650, 12550, 1, 1100, 0}, // the bay's steam vent
        {-1000, 7600, 4, 900, 0},  // the Sickbay's console
        {7400, 1520, 0, 1400, 0},  // a Workshop machine
        {5600, 7640, 5, 1200, 0},  // a Dock Control console
    };
}

// Emitters beside the first piece of scenery of the given rooms, in turn, one a sample.
std::vector<BankEmitter> SceneryEmitters(const dl::DemoDeckPlan& plan,
                                         std::initializer_list<std::int32_t> rooms,
                                         std::initializer_list<std::int16_t> samples) {
    std::vector<BankEmitter> emitters;
    for (const std::int32_t room : rooms) {
        if (emitters.size() == samples.size()) break;
        const std::vector<DeckObject> objects = DemoRoomObjects(plan, room);
        if (objects.empty()) continue;
        emitters.push_back({objects[0].x, objects[0].y, samples.begin()[emitters.size()], 1200, 0});
    }
    return emitters;
}

// Launch Control's emitters beside the first piece of scenery of its first rooms.
std::vector<BankEmitter> LaunchEmitters() {
    return SceneryEmitters(dl::kDemoDecks[1], {1, 0, 2, 7, 8, 3}, {6, 9, 10, 7});
}

// Geodome 2's emitters: the node's machine, the status room's and the terminal room's consoles,
// the corridor between them.
std::vector<BankEmitter> GeodomeEmitters() {
    return SceneryEmitters(dl::kDemoDecks[2],
                           {dl::kGeodomeOverloadRoom, dl::kGeodomeStatusRoom, dl::kGeodomeTerminalRoom,
                            dl::kGeodomeCorridor, dl::kGeodomeRing},
                           {8, 4, 5, 6});
}

// The marker: a small diamond with a bright centre.
Canvas MarkerGlyph() {
    Canvas c(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int d = std::abs(2 * x - 15) + std::abs(2 * y - 15);
            if (d <= 14 && d >= 9) c.Set(x, y, RgbValue(60, 230, 90));
            if (d <= 4) c.Set(x, y, RgbValue(240, 255, 240));
        }
    return c;
}

} // namespace

void AddWorldSounds(DemoSet& set) {
    const std::vector<BankSample> samples = WorldSamples(set.Random());
    for (std::size_t i = 0; i < samples.size(); ++i)
        set.Put(kBankFirst + static_cast<std::uint32_t>(i),
                BankSampleEntry(static_cast<int>(i), samples[i]));
    EmitterDecks decks;
    decks[3] = DockEmitters();
    decks[2] = LaunchEmitters();
    decks[5] = GeodomeEmitters();
    set.Put(kEmitterData, {"EMITTERS", ResourceType::kBinary, EmitterData(decks), {}});
    const Canvas marker = MarkerGlyph();
    set.Put(demo_id::SpriteSheet(kMarkerSheet),
            {"MARKER", ResourceType::kTexture, marker.Texels(),
             TextureHeader(static_cast<std::uint16_t>(marker.Width()),
                           static_cast<std::uint16_t>(marker.Height()), 0, 0)});
}

} // namespace kalv::testkit::demo
