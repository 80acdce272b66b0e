// The front end's eight samples, synthesised: clicks, tones, a whoosh and a hum that loops
// without a seam. Mono 16-bit at 22050 Hz; some are stored as IMA ADPCM so that both sample
// paths are used.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/resource_id.h"
#include "testkit/demo/demo_set.h"
#include "testkit/resource_data.h"

namespace kalv::testkit::demo {

namespace {

constexpr int kRate = 22050;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

using Samples = std::vector<double>;

Samples Silence(double seconds) {
    // An even count, so that ADPCM packs whole bytes.
    return Samples(static_cast<std::size_t>(seconds * kRate) & ~std::size_t{1}, 0.0);
}

// Tones with a short attack and an exponential fall.
Samples Tone(std::initializer_list<double> hertz, double seconds, double decay) {
    Samples s = Silence(seconds);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0;
        for (double f : hertz)
            v += std::sin(kTwoPi * f * t);
        const double envelope = std::min(1.0, t * 400.0) * std::exp(-t * decay);
        s[i] = v / static_cast<double>(hertz.size()) * envelope;
    }
    return s;
}

// A click: a falling tick over a burst of noise.
Samples Click(Random15& random, double seconds) {
    Samples s = Silence(seconds);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double noise = (random.Next() - 16384) / 16384.0;
        s[i] = (0.6 * std::sin(kTwoPi * 1800.0 * t) + 0.4 * noise) * std::exp(-t * 160.0);
    }
    return s;
}

// Three clicks in a row, as a ratchet turning.
Samples Ratchet(Random15& random) {
    Samples s = Silence(0.15);
    for (int k = 0; k < 3; ++k) {
        const Samples c = Click(random, 0.04);
        const std::size_t at = static_cast<std::size_t>(k) * s.size() / 3;
        for (std::size_t i = 0; i < c.size() && at + i < s.size(); ++i)
            s[at + i] += c[i] * (1.0 - 0.2 * k);
    }
    return s;
}

// Noise through a one-pole filter whose cut-off rises and falls, swelling and fading.
Samples Whoosh(Random15& random) {
    Samples s = Silence(0.6);
    double low = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(s.size());
        const double amount = 0.02 + 0.25 * std::sin(std::numbers::pi * x);
        low += amount * ((random.Next() - 16384) / 16384.0 - low);
        s[i] = low * 2.5 * std::sin(std::numbers::pi * x);
    }
    return s;
}

// One second of a low hum whose partials all complete whole cycles, so it loops cleanly.
Samples Hum() {
    Samples s(kRate);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        s[i] = 0.5 * std::sin(kTwoPi * 55.0 * t) + 0.3 * std::sin(kTwoPi * 110.0 * t) +
               0.15 * std::sin(kTwoPi * 165.0 * t) * (0.6 + 0.4 * std::sin(kTwoPi * 2.0 * t));
    }
    return s;
}

// Two rising blips.
Samples Toggle() {
    Samples a = Tone({880.0}, 0.06, 30.0);
    const Samples b = Tone({1320.0}, 0.08, 30.0);
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::int16_t> Pcm(const Samples& s, double level) {
    std::vector<std::int16_t> out;
    out.reserve(s.size());
    for (double v : s)
        out.push_back(static_cast<std::int16_t>(std::clamp(v * level, -1.0, 1.0) * 32000.0));
    return out;
}

CtrEntry Sample(int index, const Samples& s, double level, bool adpcm) {
    SampleSpec spec;
    spec.adpcm = adpcm;
    const auto pcm = Pcm(s, level);
    return {"SAMPLE" + std::to_string(index), ResourceType::kEffect,
            adpcm ? AdpcmData(pcm, false) : Pcm16(pcm), SampleHeader(spec)};
}

} // namespace

void AddSounds(DemoSet& set) {
    Random15& r = set.Random();
    const struct {
        Samples samples;
        double level;
        bool adpcm;
    } sounds[demo_id::kMenuSampleCount] = {
        {Click(r, 0.05), 0.7, false},                   // 0 the move click
        {Ratchet(r), 0.6, true},                        // 1 the spinner turn
        {Tone({440.0}, 0.15, 18.0), 0.5, false},        // 2 a short tone
        {Tone({660.0}, 0.15, 18.0), 0.5, true},         // 3 a short tone
        {Whoosh(r), 0.8, true},                         // 4 the whoosh
        {Toggle(), 0.5, false},                         // 5 the toggle
        {Hum(), 0.45, false},                           // 6 the backdrop hum, looped
        {Tone({523.25, 659.25}, 0.2, 12.0), 0.5, true}, // 7 a short chord
    };
    for (int i = 0; i < demo_id::kMenuSampleCount; ++i)
        set.Put(demo_id::MenuSample(i),
                Sample(i, sounds[i].samples, sounds[i].level, sounds[i].adpcm));
}

} // namespace kalv::testkit::demo
