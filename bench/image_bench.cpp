// Copy rate of the software image renderers on a 320 x 240 surface: an 8-bit bitmap opaque and
// with index 0 left out, a 15-bit and an 8-bit bitmap into a 16-bit surface, and a screenful of
// run-length glyphs in both pixel sizes. Each benchmark times memcpy over the bytes its draw
// writes in the same run and reports its rate over memcpy's as "vs_memcpy".
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench_support.h"
#include "graphics/soft_image.h"

namespace {

using bench::Heap;
using bench::MakeSurface;
using bench::Seconds;

constexpr std::int16_t kWidth = 320;
constexpr std::int16_t kHeight = 240;
constexpr std::uint16_t kGlyphWidth = 8;
constexpr std::uint16_t kGlyphHeight = 12;

enum Case { kOpaque8, kKeyed8, kFifteenTo16, kIndexedTo16, kGlyphs8, kGlyphs16 };

// A glyph-like pattern: a frame of strokes with gaps, about half of it set.
std::uint8_t GlyphPixel(int x, int y) {
    const bool stroke = x == 1 || x == 6 || y == 1 || y == 6 || y == 10;
    return stroke && x > 0 && x < 7 && y > 0 && y < 11 ? static_cast<std::uint8_t>(20 + x + y) : 0;
}

// The glyph's coded rows: each row's skips and literal runs, and 0x80 at its end.
std::vector<std::uint8_t> CodedGlyph() {
    std::vector<std::uint8_t> coded;
    for (int y = 0; y < kGlyphHeight; ++y) {
        for (int x = 0; x < kGlyphWidth;) {
            int run = 0;
            const bool set = GlyphPixel(x, y) != 0;
            while (x + run < kGlyphWidth && (GlyphPixel(x + run, y) != 0) == set)
                ++run;
            coded.push_back(static_cast<std::uint8_t>(set ? 0x80 + run : run));
            for (int i = 0; set && i < run; ++i)
                coded.push_back(GlyphPixel(x + i, y));
            x += run;
        }
        coded.push_back(0x80);
    }
    return coded;
}

class Copier {
public:
    explicit Copier(Case c) : m_case(c) {
        m_bytes = c == kOpaque8 || c == kKeyed8 || c == kGlyphs8 ? 1 : 2;
        m_surface = MakeSurface(m_pixels, CSize{kWidth, kHeight}, m_bytes);
        const std::size_t area = std::size_t(kWidth) * kHeight;
        if (c == kGlyphs8 || c == kGlyphs16) {
            m_data = CodedGlyph();
        } else {
            const int sourceBytes = c == kFifteenTo16 ? 2 : 1;
            m_data.resize(area * sourceBytes);
            for (std::size_t i = 0; i < m_data.size(); ++i)
                m_data[i] = static_cast<std::uint8_t>(i % 7 == 0 ? 0 : (i * 13) ^ (i >> 8));
        }
        m_source.assign(m_pixels.size(), 0x5A);
    }
    ~Copier() { delete m_surface; }
    Copier(const Copier&) = delete;
    Copier& operator=(const Copier&) = delete;

    void Draw() {
        m_surface->LockPixels(0);
        if (m_case == kGlyphs8 || m_case == kGlyphs16) {
            const RleImageData glyph{m_data.data(), m_data.size(), 0, 0, kGlyphWidth, kGlyphHeight};
            for (int y = 0; y < kHeight; y += kGlyphHeight) {
                for (int x = 0; x < kWidth; x += kGlyphWidth) {
                    const ImageCommand command{static_cast<std::int16_t>(x),
                                               static_cast<std::int16_t>(y),
                                               0,
                                               0,
                                               nullptr,
                                               0};
                    DrawRlePixels(*m_surface, command, glyph);
                }
            }
        } else {
            const BitmapData bitmap{m_data.data(), m_data.size(), kWidth, kHeight,
                                    static_cast<std::uint8_t>(m_case == kFifteenTo16 ? 16 : 8)};
            const BitmapCommand command{0, 0, 0, 0, 0, 0, 0, m_case == kKeyed8 ? 0x800u : 0u};
            DrawBitmapPixels(*m_surface, command, bitmap);
        }
        m_surface->UnlockPixels(0);
        benchmark::DoNotOptimize(m_pixels.data());
        benchmark::ClobberMemory();
    }

    // memcpy of the surface's bytes, the bytes every case covers.
    double TimeMemcpy() {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(m_pixels.data(), m_source.data(), m_pixels.size());
        benchmark::DoNotOptimize(m_pixels.data());
        benchmark::ClobberMemory();
        return Seconds(start);
    }

    std::size_t Bytes() const { return m_pixels.size(); }

private:
    Case m_case;
    int m_bytes = 1;
    std::vector<std::uint8_t> m_pixels;
    std::vector<std::uint8_t> m_source;
    std::vector<std::uint8_t> m_data;
    CScreenSurface* m_surface = nullptr;
};

void Run(benchmark::State& state, Case c) {
    Heap heap;
    Copier copier(c);
    const double rate = bench::RateAgainst(
        state, [&] { copier.Draw(); }, [&] { return copier.TimeMemcpy(); });
    state.SetBytesProcessed(static_cast<std::int64_t>(copier.Bytes()) * state.iterations());
    // The draw's byte rate as a fraction of memcpy's over the same bytes.
    state.counters["vs_memcpy"] = rate;
}

BENCHMARK_CAPTURE(Run, Bitmap8Opaque, kOpaque8)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Run, Bitmap8Keyed, kKeyed8)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Run, Bitmap15To16, kFifteenTo16)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Run, Bitmap8To16, kIndexedTo16)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Run, Glyphs8, kGlyphs8)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Run, Glyphs16, kGlyphs16)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
