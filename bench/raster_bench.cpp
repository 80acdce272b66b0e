// Fill rate of the software rasteriser on a 320 x 240 surface, 8-bit and 16-bit, for the kinds
// of polygon a frame of the game is made of: large flat and large textured quads, many small
// triangles, semi-transparent quads, a scene of four full-screen quads with a few polygons
// behind them, and a busy frame: about 500 polygons, mostly textured, a few large and many
// small, at about 2.5 times overdraw, drawn with hidden-surface removal and the fill of the
// uncovered pixels. Each benchmark counts the pixels its polygons change, times memset over as
// many bytes and the former span path over the same polygons in the same run, and reports its
// pixel rate over memset's as "vs_memset" and over the former path's as "vs_former" (the busy
// frame also its frames a second and its share of a 33.3 ms frame, for information).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "graphics/polygon_rasteriser.h"
#include "graphics/screen_surface.h"
#include "graphics/span_buffer.h"

namespace {

using bench::Heap;
using bench::MakeSurface;
using bench::Seconds;

constexpr std::int16_t kWidth = 320;
constexpr std::int16_t kHeight = 240;
struct Corner {
    int x, y, u = 0, v = 0;
    std::uint8_t shade = 128;
};

RasterPolygon Quad(Corner a, Corner b, Corner c, Corner d, CMEM* texture) {
    RasterPolygon p;
    const Corner corners[] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) {
        RasterVertex& v = p.vertices[i];
        v.x = static_cast<std::int16_t>(corners[i].x);
        v.y = static_cast<std::int16_t>(corners[i].y);
        v.red = corners[i].shade;
        v.green = static_cast<std::uint8_t>(255 - corners[i].shade);
        v.blue = 96;
        v.u = static_cast<std::int16_t>(corners[i].u);
        v.v = static_cast<std::int16_t>(corners[i].v);
    }
    p.count = 4;
    p.textureHandle = texture;
    CPolygon::CalcBounds(p);
    return p;
}

// An upright rectangle in console order with the texture's whole width and height over it.
RasterPolygon Rectangle(int x, int y, int w, int h, CMEM* texture) {
    return Quad({x, y, 0, 0, 60}, {x + w - 1, y, 255, 0, 200}, {x, y + h - 1, 0, 255, 120},
                {x + w - 1, y + h - 1, 255, 255, 250}, texture);
}

RasterPolygon Triangle(int x, int y, int size, CMEM* texture) {
    RasterPolygon p = Quad({x, y, 0, 0, 40}, {x + size, y + size / 3, 64, 16, 220},
                           {x + size / 4, y + size, 16, 64, 140}, {}, texture);
    p.count = 3;
    CPolygon::CalcBounds(p);
    return p;
}

// One polygon and the renderer that draws it.
struct Draw {
    CPolygon* renderer;
    RasterPolygon polygon;
};

enum Scene { kLargeFlat, kLargeTextured, kSmall, kSemiTransparent, kWholeScene, kBusy };

class Rasteriser {
public:
    explicit Rasteriser(int bytes) : m_bytes(bytes) {
        RasterSelectBank(bytes == 1 ? 0 : 1, 0);
        m_surface = MakeSurface(m_pixels, CSize{kWidth, kHeight}, bytes);
        m_texture = MakeSurface(m_texels, CSize{256, 256}, bytes);
        for (std::size_t i = 0; i < m_texels.size(); ++i)
            m_texels[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 9));
    }
    ~Rasteriser() {
        delete m_texture;
        delete m_surface;
    }
    Rasteriser(const Rasteriser&) = delete;
    Rasteriser& operator=(const Rasteriser&) = delete;

    std::vector<Draw> Make(Scene scene) {
        CMEM* t = m_texture->Handle();
        std::vector<Draw> draws;
        std::uint32_t seed = 1997;
        auto next = [&seed](int n) {
            seed = seed * 214013u + 2531011u;
            return static_cast<int>((seed >> 16) & 0x7FFF) % n;
        };
        if (scene == kLargeFlat || scene == kWholeScene) {
            for (int i = 0; i < 4; ++i)
                draws.push_back({&flat, Rectangle((i % 2) * 160, (i / 2) * 120, 160, 120, t)});
        }
        if (scene == kLargeTextured || scene == kWholeScene) {
            draws.push_back({&textured, Rectangle(10, 10, 150, 150, t)});
            draws.push_back({&shadedTextured, Rectangle(150, 60, 160, 170, t)});
        }
        if (scene == kSmall || scene == kWholeScene) {
            for (int i = 0; i < 400; ++i) {
                CPolygon* r = i % 3 == 0   ? static_cast<CPolygon*>(&shaded)
                              : i % 3 == 1 ? static_cast<CPolygon*>(&shadedTextured)
                                           : static_cast<CPolygon*>(&flat);
                draws.push_back(
                    {r, Triangle(next(kWidth - 12), next(kHeight - 12), 6 + next(6), t)});
            }
        }
        if (scene == kBusy) MakeBusy(draws, next);
        if (scene == kSemiTransparent || scene == kWholeScene) {
            for (int i = 0; i < 6; ++i) {
                CPolygon* r = i % 2 ? static_cast<CPolygon*>(&texturedTrans)
                                    : static_cast<CPolygon*>(&flatTrans);
                draws.push_back({r, Rectangle(20 + 45 * i, 30 + 20 * i, 100, 60, t)});
            }
        }
        return draws;
    }

    // A game's room: large and medium textured quads, many small triangles, some of them
    // shaded, and semi-transparent quads over them, about 2.5 times the screen's pixels.
    template <class Next> void MakeBusy(std::vector<Draw>& draws, Next& next) {
        CMEM* t = m_texture->Handle();
        for (int i = 0; i < 6; ++i) {
            CPolygon* r =
                i % 2 ? static_cast<CPolygon*>(&shadedTextured) : static_cast<CPolygon*>(&textured);
            draws.push_back({r, Rectangle(next(kWidth - 110), next(kHeight - 90), 110, 90, t)});
        }
        for (int i = 0; i < 60; ++i) {
            CPolygon* r =
                i % 4 == 0 ? static_cast<CPolygon*>(&shaded) : static_cast<CPolygon*>(&textured);
            draws.push_back({r, Rectangle(next(kWidth - 36), next(kHeight - 28), 36, 28, t)});
        }
        for (int i = 0; i < 420; ++i) {
            CPolygon* r = i % 5 == 0   ? static_cast<CPolygon*>(&shaded)
                          : i % 5 == 1 ? static_cast<CPolygon*>(&shadedTextured)
                                       : static_cast<CPolygon*>(&textured);
            draws.push_back({r, Triangle(next(kWidth - 24), next(kHeight - 24), 10 + next(12), t)});
        }
        for (int i = 0; i < 14; ++i) {
            CPolygon* r =
                i % 2 ? static_cast<CPolygon*>(&texturedTrans) : static_cast<CPolygon*>(&flatTrans);
            draws.push_back({r, Rectangle(next(kWidth - 50), next(kHeight - 40), 50, 40, t)});
        }
    }

    // One frame; with the span buffer on (the scene pass), the uncovered pixels are filled.
    void Frame(const std::vector<Draw>& draws, bool scene) {
        m_surface->LockPixels(0);
        m_surface->BeginFrame();
        m_surface->spanBuffer->flushFlag = 1;
        SpanBufferActive = scene ? 1 : 0;
        for (const Draw& d : draws) {
            RasterPolygon p = d.polygon;
            d.renderer->Draw(&p);
        }
        SpanBufferActive = 0;
        if (scene) RasterFlushLines(kWidth, kHeight);
        m_surface->EndFrame();
        m_surface->UnlockPixels(0);
    }

    // The pixels a frame changes: those that differ from either of two backgrounds.
    std::uint64_t CountPixels(const std::vector<Draw>& draws, bool scene) {
        std::vector<bool> changed(static_cast<std::size_t>(kWidth) * kHeight, false);
        for (std::uint8_t fill : {0x00, 0xFF}) {
            std::memset(m_pixels.data(), fill, m_pixels.size());
            Frame(draws, scene);
            for (std::size_t i = 0; i < changed.size(); ++i) {
                for (int b = 0; b < m_bytes; ++b)
                    changed[i] = changed[i] || m_pixels[i * m_bytes + b] != fill;
            }
        }
        std::uint64_t n = 0;
        for (bool c : changed)
            n += c;
        return n;
    }

    // memset over the given number of bytes, a row at a time through the surface's pixels.
    double TimeMemset(std::uint64_t bytes) {
        const std::size_t row = static_cast<std::size_t>(kWidth) * m_bytes;
        const auto start = std::chrono::steady_clock::now();
        std::size_t at = 0;
        for (std::uint64_t done = 0; done < bytes; done += row) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(row, bytes - done));
            std::memset(m_pixels.data() + at, static_cast<int>(done & 0xFF), n);
            at = at + row >= m_pixels.size() ? 0 : at + row;
        }
        benchmark::DoNotOptimize(m_pixels.data());
        benchmark::ClobberMemory();
        return Seconds(start);
    }

    int Bytes() const { return m_bytes; }
    const std::vector<std::uint8_t>& Pixels() const { return m_pixels; }
    void Clear() { std::fill(m_pixels.begin(), m_pixels.end(), std::uint8_t{0}); }

    CSoftFlatPoly flat;
    CSoftFlatPolyTrans flatTrans;
    CSoftGouraudPoly shaded;
    CSoftTexturedPolyIf textured;
    CSoftTexturedPolyTrans texturedTrans;
    CSoftGouraudTexturedPolyIf shadedTextured;

private:
    int m_bytes;
    std::vector<std::uint8_t> m_pixels;
    std::vector<std::uint8_t> m_texels;
    CScreenSurface* m_surface = nullptr;
    CScreenSurface* m_texture = nullptr;
};

// The pixels of one frame over a cleared surface, drawn by the fast or the former path.
std::vector<std::uint8_t> FramePixels(Rasteriser& r, const std::vector<Draw>& draws, bool pass,
                                      bool former) {
    r.Clear();
    RasterUseFormerSpans = former;
    r.Frame(draws, pass);
    RasterUseFormerSpans = false;
    return r.Pixels();
}

void RunScene(benchmark::State& state, Scene scene) {
    const int bytes = static_cast<int>(state.range(0)) / 8;
    Heap heap;
    Rasteriser r(bytes);
    const std::vector<Draw> draws = r.Make(scene);
    const bool pass = scene == kWholeScene || scene == kBusy;
    const std::uint64_t pixels = r.CountPixels(draws, pass);
    if (FramePixels(r, draws, pass, false) != FramePixels(r, draws, pass, true)) {
        state.SkipWithError("the fast and the former span paths draw different pixels");
        return;
    }
    double former = 0, drawing = 0, base = 0;
    for (auto _ : state) {
        RasterUseFormerSpans = true;
        auto start = std::chrono::steady_clock::now();
        r.Frame(draws, pass);
        former += Seconds(start);
        RasterUseFormerSpans = false;
        start = std::chrono::steady_clock::now();
        r.Frame(draws, pass);
        const double seconds = Seconds(start);
        drawing += seconds;
        state.SetIterationTime(seconds);
        base += r.TimeMemset(pixels * static_cast<std::uint64_t>(bytes));
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["pixels"] = static_cast<double>(pixels);
    state.counters["pixels_per_second"] =
        benchmark::Counter(static_cast<double>(pixels) * frames, benchmark::Counter::kIsRate);
    // The pixel rate as a fraction of memset's over the same bytes, and against the former
    // span path's over the same polygons.
    state.counters["vs_memset"] = drawing > 0 ? base / drawing : 0;
    state.counters["vs_former"] = drawing > 0 ? former / drawing : 0;
    if (scene == kBusy && drawing > 0) {
        state.counters["frames_per_second"] = frames / drawing;
        state.counters["frame_budget_share"] = drawing / frames / (1.0 / 30);
    }
}

void BM_LargeFlat(benchmark::State& state) {
    RunScene(state, kLargeFlat);
}
void BM_LargeTextured(benchmark::State& state) {
    RunScene(state, kLargeTextured);
}
void BM_SmallPolygons(benchmark::State& state) {
    RunScene(state, kSmall);
}
void BM_SemiTransparent(benchmark::State& state) {
    RunScene(state, kSemiTransparent);
}
void BM_Scene(benchmark::State& state) {
    RunScene(state, kWholeScene);
}

BENCHMARK(BM_LargeFlat)->Arg(8)->Arg(16)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargeTextured)->Arg(8)->Arg(16)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallPolygons)->Arg(8)->Arg(16)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SemiTransparent)->Arg(8)->Arg(16)->UseManualTime()->Unit(benchmark::kMicrosecond);
void BM_BusyFrame(benchmark::State& state) {
    RunScene(state, kBusy);
}

BENCHMARK(BM_Scene)->Arg(8)->Arg(16)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BusyFrame)->Arg(8)->Arg(16)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
