// Fill rate of the software rasteriser on a 320 x 240 surface, 8-bit and 16-bit, for the kinds
// of polygon a frame of the game is made of: large flat and large textured quads, many small
// triangles, semi-transparent quads, a scene of four full-screen quads with a few polygons
// behind them, and a busy frame: about 500 polygons, mostly textured, a few large and many
// small, at about 2.5 times overdraw, drawn with hidden-surface removal and the fill of the
// uncovered pixels. Each benchmark counts the pixels its polygons change, times memset over as
// many bytes and the former span path over the same polygons in the same run, and reports its
// pixel rate over memset's as "vs_memset" and over the former path's as "vs_former" (the busy
// frame also its frames a second and its share of a 33.3 ms frame, for information). The floor
// of the small triangles prints the best ratio to the former path that any drawing of them
// with the same pixels could reach.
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
#include "graphics/span_pixels.h"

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

    // Runs f with the surface's pixels and the bank's colour tables in place, as in a frame.
    template <class F> void Locked(F f) {
        m_surface->LockPixels(0);
        f();
        m_surface->UnlockPixels(0);
    }
    void Fill(std::uint8_t value) { std::fill(m_pixels.begin(), m_pixels.end(), value); }
    const void* Texels() const { return m_texels.data(); }
    std::uint8_t* PixelData() { return m_pixels.data(); }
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

// The time of one frame drawn by the former span path or by the fast one.
double TimeFrame(Rasteriser& r, const std::vector<Draw>& draws, bool pass, bool former) {
    RasterUseFormerSpans = former;
    const auto start = std::chrono::steady_clock::now();
    r.Frame(draws, pass);
    const double seconds = Seconds(start);
    RasterUseFormerSpans = false;
    return seconds;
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
        former += TimeFrame(r, draws, pass, true);
        const double seconds = TimeFrame(r, draws, pass, false);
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

// ---- the floor of the small triangles --------------------------------------------------------

// A renderer that does all of a polygon's work but the walk of its edges: the clip, the work
// copy, the texture hold and the dirty marking, which every path shares.
template <class Base> class WithoutWalk final : public Base {
public:
    void DrawTriangle(const WorkVertex*) override {}
};

// One span of a small triangle: where it lies and the values at its two ends, packed as the
// span routines pack them (red:green, blue in the high half, u:v).
struct FloorSpan {
    std::uint32_t offset, count;
    std::uint32_t redGreen[2], blue[2], uv[2];
};

// The spans of each drawn polygon: the lines and ends from the pixels it changes drawn alone
// (over two backgrounds), the values at the ends from the plane through its corners, in 8.8.
class FloorSpans {
public:
    FloorSpans(Rasteriser& r, const std::vector<Draw>& draws) {
        const int bytes = r.Bytes();
        for (const Draw& d : draws) {
            std::vector<bool> changed(static_cast<std::size_t>(kWidth) * kHeight, false);
            for (std::uint8_t fill : {0x00, 0xFF}) {
                r.Fill(fill);
                r.Frame({d}, false);
                for (std::size_t i = 0; i < changed.size(); ++i) {
                    for (int b = 0; b < bytes; ++b)
                        changed[i] = changed[i] || r.Pixels()[i * bytes + b] != fill;
                }
            }
            std::vector<FloorSpan>& spans = d.renderer == &r.flat     ? flat
                                            : d.renderer == &r.shaded ? shaded
                                                                      : lit;
            Add(spans, d.polygon, changed);
        }
    }
    std::vector<FloorSpan> flat, shaded, lit;

private:
    static void Add(std::vector<FloorSpan>& spans, const RasterPolygon& p,
                    const std::vector<bool>& changed) {
        const RasterVertex& a = p.vertices[0];
        const RasterVertex& b = p.vertices[1];
        const RasterVertex& c = p.vertices[2];
        const double area = double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y);
        // A component at (x, y) on the corners' plane, 8.8 within the component's range.
        auto at = [&](double va, double vb, double vc, int x, int y) {
            double value = va;
            if (area != 0) {
                const double dx = ((vb - va) * (c.y - a.y) - (vc - va) * (b.y - a.y)) / area;
                const double dy = ((vc - va) * (b.x - a.x) - (vb - va) * (c.x - a.x)) / area;
                value = va + dx * (x - a.x) + dy * (y - a.y);
            }
            return static_cast<std::uint16_t>(std::clamp(value, 0.0, 255.0) * 256);
        };
        for (int y = 0; y < kHeight; ++y) {
            int xl = kWidth, xr = -1;
            for (int x = 0; x < kWidth; ++x) {
                if (changed[static_cast<std::size_t>(y) * kWidth + x]) {
                    xl = std::min(xl, x);
                    xr = x;
                }
            }
            if (xr < xl) continue;
            FloorSpan span{static_cast<std::uint32_t>(y * kWidth + xl),
                           static_cast<std::uint32_t>(xr - xl + 1),
                           {},
                           {},
                           {}};
            for (int end = 0; end < 2; ++end) {
                const int x = end == 0 ? xl : xr;
                auto value = [&](auto member) { return at(a.*member, b.*member, c.*member, x, y); };
                span.redGreen[end] =
                    PackSpanPair(value(&RasterVertex::red), value(&RasterVertex::green));
                span.blue[end] = PackSpanPair(value(&RasterVertex::blue), 0);
                span.uv[end] = PackSpanPair(value(&RasterVertex::u), value(&RasterVertex::v));
            }
            spans.push_back(span);
        }
    }
};

// The step of a packed pair's two halves over n pixels, as exactly as the fillers take it and
// no dearer: none for one pixel, the difference for two, else by the reciprocal table.
inline std::uint32_t FloorStep(std::uint32_t right, std::uint32_t left, std::int32_t n) {
    if (n <= 1) return n == 0 ? 0 : right - left;
    return PackSpanStep(span_pixels::StepByReciprocal(static_cast<std::uint16_t>(right >> 16),
                                                      static_cast<std::uint16_t>(left >> 16), n),
                        span_pixels::StepByReciprocal(static_cast<std::uint16_t>(right),
                                                      static_cast<std::uint16_t>(left), n));
}

// The pixels of one kind's spans, one after another, each span's steps worked out from its
// ends and each pixel made as the fillers make it.
template <class Bank, std::uint32_t kKind>
void PaintFloorSpans(const std::vector<FloorSpan>& spans, void* pixels, const void* texels) {
    using K = span_pixels::KindTraits<kKind>;
    using Pixel = typename Bank::Pixel;
    const Bank bank(texels);
    for (const FloorSpan& s : spans) {
        Pixel* dest = static_cast<Pixel*>(pixels) + s.offset;
        if constexpr (K::flat) {
            std::fill_n(dest, s.count, static_cast<Pixel>(Bank::FlatPixel(0x1234)));
        } else {
            const auto n = static_cast<std::int32_t>(s.count) - 1;
            std::uint32_t uv = s.uv[0], redGreen = s.redGreen[0], blue = s.blue[0];
            const std::uint32_t redGreenStep = FloorStep(s.redGreen[1], redGreen, n);
            const std::uint32_t blueStep = FloorStep(s.blue[1], blue, n) & 0xFFFF0000u;
            const std::uint32_t uvStep = K::textured ? FloorStep(s.uv[1], uv, n) : 0;
            for (std::uint32_t i = 0; i < s.count; ++i) {
                const std::uint32_t texel = K::textured ? bank.Texel(uv) : 0;
                const std::uint32_t shade =
                    span_pixels::ShadeKey<Bank, K>(SpanShadeColour(redGreen, blue));
                dest[i] = span_pixels::PaintOne<Bank, K>(bank, texel, shade, dest[i]);
                uv += uvStep;
                redGreen += redGreenStep;
                blue += blueStep;
            }
        }
    }
}

template <class Bank> double TimeFloorPixels(Rasteriser& r, const FloorSpans& spans, void* pixels) {
    const auto start = std::chrono::steady_clock::now();
    PaintFloorSpans<Bank, 0>(spans.flat, pixels, r.Texels());
    PaintFloorSpans<Bank, kSpanShaded>(spans.shaded, pixels, r.Texels());
    PaintFloorSpans<Bank, kSpanShaded | kSpanTextured>(spans.lit, pixels, r.Texels());
    benchmark::ClobberMemory();
    return Seconds(start);
}

// The small triangles' floor: the per-polygon work both paths share (the renderers without
// their walk) plus each span's steps and pixels alone, the spans' ends given. A path that makes
// every pixel as the fillers make it cannot take less, however cheap its walk of the edges;
// "floor_vs_former" is the former path's time over it, the best ratio such a path can print.
void BM_SmallPolygonsFloor(benchmark::State& state) {
    const int bytes = static_cast<int>(state.range(0)) / 8;
    Heap heap;
    Rasteriser r(bytes);
    const std::vector<Draw> draws = r.Make(kSmall);
    const FloorSpans spans(r, draws);
    WithoutWalk<CSoftFlatPoly> flat;
    WithoutWalk<CSoftGouraudPoly> shaded;
    WithoutWalk<CSoftGouraudTexturedPoly> lit;
    std::vector<Draw> shared = draws;
    for (Draw& d : shared) {
        d.renderer = d.renderer == &r.flat     ? static_cast<CPolygon*>(&flat)
                     : d.renderer == &r.shaded ? static_cast<CPolygon*>(&shaded)
                                               : static_cast<CPolygon*>(&lit);
    }
    double former = 0, floor = 0;
    for (auto _ : state) {
        former += TimeFrame(r, draws, false, true);
        double seconds = TimeFrame(r, shared, false, false);
        r.Locked([&] {
            void* pixels = r.PixelData();
            seconds += bytes == 1 ? TimeFloorPixels<span_pixels::Bank8>(r, spans, pixels)
                                  : TimeFloorPixels<span_pixels::Bank555>(r, spans, pixels);
        });
        floor += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["spans"] =
        static_cast<double>(spans.flat.size() + spans.shaded.size() + spans.lit.size());
    state.counters["floor_vs_former"] = floor > 0 ? former / floor : 0;
}
BENCHMARK(BM_SmallPolygonsFloor)->Arg(8)->Arg(16)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
