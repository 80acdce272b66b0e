// Fill rate of the software rasteriser on a 320 x 240 surface, 8-bit and 16-bit, for the kinds
// of polygon a frame of the game is made of: large flat and large textured quads, many small
// triangles, semi-transparent quads, a scene of four full-screen quads with a few polygons
// behind them, and a busy frame: about 500 polygons, mostly textured, a few large and many
// small, at about 2.5 times overdraw, drawn with hidden-surface removal and the fill of the
// uncovered pixels. Each benchmark counts the pixels its polygons change, times memset over as
// many bytes and the former span path over the same polygons in the same run, and reports its
// pixel rate over memset's as "vs_memset" and over the former path's as "vs_former" (the busy
// frame also its frames a second and its share of a 33.3 ms frame, for information, its text
// alone against the former rows and against the walk of its codes, and its room alone). The floor
// of the small triangles prints the best ratio to the former path that any drawing of them with the
// same pixels could reach, and the fast path's time over that floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "graphics/palette.h"
#include "graphics/polygon_rasteriser.h"
#include "graphics/screen_surface.h"
#include "graphics/small_fill.h"
#include "graphics/soft_image.h"
#include "graphics/soft_sprites.h"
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

// The parts of a busy frame after its polygons, in the order it draws them.
enum FramePart { kPolygons, kSceneSprites, kUncoveredFill, kTiles, kSprites, kText };

// A glyph of a font of 8 x 12 cells: strokes chosen by the glyph's bits, run-length coded as
// the font's images are (each row's skips and literal runs, then 0x80).
constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 12;
constexpr int kGlyphs = 16;

std::vector<std::uint8_t> CodedGlyph(int glyph) {
    auto set = [glyph](int x, int y) {
        const bool stroke = (x == 1 && (glyph & 1)) || (x == 6 && (glyph & 2)) ||
                            (y == 1 && (glyph & 4)) || (y == 6) || (y == 10 && (glyph & 8)) ||
                            (x == y / 2 + 1 && glyph % 3 == 0);
        return stroke && x > 0 && x < 7 && y > 0 && y < 11;
    };
    std::vector<std::uint8_t> coded;
    for (int y = 0; y < kGlyphHeight; ++y) {
        for (int x = 0; x < kGlyphWidth;) {
            int run = 0;
            const bool on = set(x, y);
            while (x + run < kGlyphWidth && set(x + run, y) == on)
                ++run;
            if (x + run < kGlyphWidth || on) {
                coded.push_back(static_cast<std::uint8_t>(on ? 0x80 + run : run));
                for (int i = 0; on && i < run; ++i)
                    coded.push_back(static_cast<std::uint8_t>(200 + glyph));
            }
            x += run;
        }
        coded.push_back(0x80);
    }
    return coded;
}

// What a frame draws besides its polygons: sprites in the scene (drawn through the span buffer's
// hidden-surface removal), and over it tiles, sprites and a screen of text.
struct Overlay {
    std::vector<SpriteCommand> sceneSprites;
    std::vector<TileCommand> tiles;
    std::vector<SpriteCommand> sprites;
    struct Glyph {
        ImageCommand command;
        int glyph;
    };
    std::vector<Glyph> text;
};

class Rasteriser {
public:
    explicit Rasteriser(int bytes) : m_bytes(bytes) {
        RasterSelectBank(bytes == 1 ? 0 : 1, 0);
        m_surface = MakeSurface(m_pixels, CSize{kWidth, kHeight}, bytes);
        m_texture = MakeSurface(m_texels, CSize{256, 256}, bytes);
        for (std::size_t i = 0; i < m_texels.size(); ++i)
            m_texels[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 9));
        for (int g = 0; g < kGlyphs; ++g)
            m_font.push_back(CodedGlyph(g));
        // A palette for the tiles' and the glyphs' colours.
        for (std::uint32_t i = 0; i < kPaletteEntries; ++i) {
            g_Colours.workingPalette[i] = {static_cast<std::uint8_t>(i * 3),
                                           static_cast<std::uint8_t>(255 - i),
                                           static_cast<std::uint8_t>(i * 5), 0};
            g_Colours.paletteKeys[i] = g_Colours.palettePixels[i] =
                static_cast<std::uint16_t>(ColourKey(i * 3 & 0xFF, 255 - i, i * 5 & 0xFF));
        }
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

    // The busy frame's sprites in the room, and over it a status bar and panels (tiles, some
    // semi-transparent), icons (sprites, some semi-transparent) and a screen of text: 20 lines
    // of 40 glyphs, one in six a space.
    Overlay MakeOverlay() {
        Overlay o;
        std::uint32_t seed = 4242;
        auto next = [&seed](int n) {
            seed = seed * 214013u + 2531011u;
            return static_cast<int>((seed >> 16) & 0x7FFF) % n;
        };
        auto sprite = [&](int size, int source) {
            SpriteCommand c;
            c.width = c.height = static_cast<std::int16_t>(size);
            c.x = static_cast<std::int16_t>(next(kWidth - size));
            c.y = static_cast<std::int16_t>(next(kHeight - size));
            c.sourceWidth = c.sourceHeight = static_cast<std::int16_t>(source);
            c.u = static_cast<std::int16_t>(next(256 - source));
            c.v = static_cast<std::int16_t>(next(256 - source));
            return c;
        };
        for (int i = 0; i < 24; ++i)
            o.sceneSprites.push_back(sprite(16 + next(16), 32));
        auto tile = [](int x, int y, int w, int h, std::uint16_t kind, std::uint8_t index) {
            TileCommand t;
            t.index = index;
            t.x = static_cast<std::int16_t>(x);
            t.y = static_cast<std::int16_t>(y);
            t.width = static_cast<std::int16_t>(w);
            t.height = static_cast<std::int16_t>(h);
            t.kind = kind;
            return t;
        };
        o.tiles.push_back(tile(0, kHeight - 16, kWidth, 16, 0, 17));
        for (int i = 0; i < 4; ++i)
            o.tiles.push_back(tile(8 + 78 * i, kHeight - 14, 70, 12, 0, 40 + i));
        for (int i = 0; i < 3; ++i)
            o.tiles.push_back(tile(10 + 100 * i, 8, 90, 40, 2, 90 + i));
        for (int i = 0; i < 16; ++i)
            o.sprites.push_back(sprite(16, 16));
        for (int line = 0; line < 20; ++line) {
            for (int column = 0; column < 40; ++column) {
                const int glyph = next(6) == 0 ? -1 : next(kGlyphs);
                if (glyph < 0) continue;
                ImageCommand c;
                c.x = static_cast<std::int16_t>(column * kGlyphWidth);
                c.y = static_cast<std::int16_t>(line * kGlyphHeight);
                o.text.push_back({c, glyph});
            }
        }
        return o;
    }

    // One frame; with the span buffer on (the scene pass), the uncovered pixels are filled. The
    // overlay's sprites in the scene go with the polygons, the rest after the fill. A frame drawn
    // up to one of its parts leaves out the later ones (and a scene's fill up to kSceneSprites).
    void Frame(const std::vector<Draw>& draws, bool scene, const Overlay* overlay = nullptr,
               FramePart upTo = kText) {
        m_surface->LockPixels(0);
        m_surface->BeginFrame();
        m_surface->spanBuffer->flushFlag = 1;
        SpanBufferActive = scene ? 1 : 0;
        for (const Draw& d : draws) {
            RasterPolygon p = d.polygon;
            d.renderer->Draw(&p);
        }
        if (overlay && upTo >= kSceneSprites) {
            for (const SpriteCommand& c : overlay->sceneSprites)
                DrawSpriteTexels(c, kSpanTextured | kSpanKeyed, m_texels.data());
        }
        SpanBufferActive = 0;
        if (scene && upTo >= kUncoveredFill) RasterFlushLines(kWidth, kHeight);
        if (overlay) DrawOverlay(*overlay, upTo);
        m_surface->EndFrame();
        m_surface->UnlockPixels(0);
    }

    void DrawOverlay(const Overlay& o, FramePart upTo) {
        if (upTo >= kTiles) {
            for (const TileCommand& t : o.tiles)
                m_tile.DrawTile(t);
        }
        std::uint32_t i = 0;
        for (const SpriteCommand& c : o.sprites) {
            if (upTo < kSprites) break;
            const std::uint16_t kind = ++i % 4 == 0
                                           ? kSpanTextured | kSpanKeyed | kSpanSemiTransparent
                                           : kSpanTextured | kSpanKeyed;
            DrawSpriteTexels(c, kind, m_texels.data());
        }
        if (upTo >= kText) DrawText(o);
    }

    void DrawText(const Overlay& o) {
        for (const Overlay::Glyph& g : o.text) {
            const std::vector<std::uint8_t>& coded = m_font[static_cast<std::size_t>(g.glyph)];
            const RleImageData glyph{coded.data(), coded.size(), 0, 0, kGlyphWidth, kGlyphHeight};
            DrawRlePixels(*m_surface, g.command, glyph);
        }
    }

    // The time of the overlay's text alone, drawn by the former rows or the quick ones.
    double TimeText(const Overlay& o, bool former) {
        m_surface->LockPixels(0);
        m_surface->BeginFrame();
        ImageUseFormerRows = former;
        const auto start = std::chrono::steady_clock::now();
        DrawText(o);
        const double seconds = Seconds(start);
        ImageUseFormerRows = false;
        m_surface->EndFrame();
        m_surface->UnlockPixels(0);
        return seconds;
    }

    // The time of finding every code of the text's glyphs from the one before it, as any decoder
    // of their rows must (a literal run's code is followed by its pixels), nothing drawn. Glyphs
    // kept decoded from an earlier draw are not walked again and may go under it.
    double TimeCodeWalk(const Overlay& o) {
        std::uint32_t sum = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const Overlay::Glyph& g : o.text) {
            const std::vector<std::uint8_t>& coded = m_font[static_cast<std::size_t>(g.glyph)];
            const std::uint8_t* code = coded.data();
            const std::uint8_t* const end = code + coded.size();
            while (code < end) {
                const std::uint8_t c = *code++;
                sum += c;
                if (c > 0x80) code += c - 0x80;
            }
        }
        benchmark::DoNotOptimize(sum);
        return Seconds(start);
    }

    // The pixels a frame changes: those that differ from either of two backgrounds.
    std::uint64_t CountPixels(const std::vector<Draw>& draws, bool scene,
                              const Overlay* overlay = nullptr) {
        std::vector<bool> changed(static_cast<std::size_t>(kWidth) * kHeight, false);
        for (std::uint8_t fill : {0x00, 0xFF}) {
            std::memset(m_pixels.data(), fill, m_pixels.size());
            Frame(draws, scene, overlay);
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
    CSoftTile m_tile;
    std::vector<std::vector<std::uint8_t>> m_font;
    std::vector<std::uint8_t> m_pixels;
    std::vector<std::uint8_t> m_texels;
    CScreenSurface* m_surface = nullptr;
    CScreenSurface* m_texture = nullptr;
};

// The pixels of one frame over a cleared surface, drawn by the fast or the former path.
std::vector<std::uint8_t> FramePixels(Rasteriser& r, const std::vector<Draw>& draws, bool pass,
                                      bool former, const Overlay* overlay = nullptr) {
    r.Clear();
    RasterUseFormerSpans = ImageUseFormerRows = former;
    r.Frame(draws, pass, overlay);
    RasterUseFormerSpans = ImageUseFormerRows = false;
    return r.Pixels();
}

// The time of one frame drawn by the former span path or by the fast one.
double TimeFrame(Rasteriser& r, const std::vector<Draw>& draws, bool pass, bool former,
                 const Overlay* overlay = nullptr, FramePart upTo = kText) {
    RasterUseFormerSpans = ImageUseFormerRows = former;
    const auto start = std::chrono::steady_clock::now();
    r.Frame(draws, pass, overlay, upTo);
    const double seconds = Seconds(start);
    RasterUseFormerSpans = ImageUseFormerRows = false;
    return seconds;
}

void RunScene(benchmark::State& state, Scene scene) {
    const int bytes = static_cast<int>(state.range(0)) / 8;
    Heap heap;
    Rasteriser r(bytes);
    const std::vector<Draw> draws = r.Make(scene);
    const bool pass = scene == kWholeScene || scene == kBusy;
    const Overlay overlay = scene == kBusy ? r.MakeOverlay() : Overlay{};
    const Overlay* over = scene == kBusy ? &overlay : nullptr;
    const std::uint64_t pixels = r.CountPixels(draws, pass, over);
    if (FramePixels(r, draws, pass, false, over) != FramePixels(r, draws, pass, true, over)) {
        state.SkipWithError("the fast and the former span paths draw different pixels");
        return;
    }
    double former = 0, drawing = 0, base = 0;
    double text[2] = {}, codeWalk = 0, room[2] = {};
    for (auto _ : state) {
        former += TimeFrame(r, draws, pass, true, over);
        const double seconds = TimeFrame(r, draws, pass, false, over);
        drawing += seconds;
        state.SetIterationTime(seconds);
        base += r.TimeMemset(pixels * static_cast<std::uint64_t>(bytes));
        if (scene == kBusy) {
            for (const bool formerPath : {true, false}) {
                text[formerPath] += r.TimeText(overlay, formerPath);
                room[formerPath] += TimeFrame(r, draws, pass, formerPath);
            }
            codeWalk += r.TimeCodeWalk(overlay);
        }
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["pixels"] = static_cast<double>(pixels);
    state.counters["pixels_per_second"] =
        benchmark::Counter(static_cast<double>(pixels) * frames, benchmark::Counter::kIsRate);
    // The pixel rate as a fraction of memset's over the same bytes, and against the former
    // span path's over the same polygons.
    state.counters["vs_memset"] = drawing > 0 ? base / drawing : 0;
    state.counters["vs_former"] = drawing > 0 ? former / drawing : 0;
    if (scene == kBusy && drawing > 0 && text[0] > 0 && codeWalk > 0) {
        state.counters["frames_per_second"] = frames / drawing;
        state.counters["frame_budget_share"] = drawing / frames / (1.0 / 30);
        // The text alone: its share of the fast frame, its quick rows against the former ones,
        // and the former rows against the walk of the codes, which no decoder that walks them each
        // draw goes under.
        state.counters["text_share"] = text[0] / drawing;
        state.counters["text_vs_former"] = text[1] / text[0];
        state.counters["text_floor_vs_former"] = text[1] / codeWalk;
        // The room alone (its polygons and the fill of the uncovered pixels), fast against
        // former; and the ratio the whole frame would print with its text drawn as fast as the
        // codes can be walked and the room as it is now.
        state.counters["room_vs_former"] = room[0] > 0 ? room[1] / room[0] : 0;
        state.counters["text_at_floor_vs_former"] = former / (drawing - text[0] + codeWalk);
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

// Where the busy frame's time goes: frames drawn up to each of its parts in turn (an empty
// frame, its large quads, its medium quads, its small triangles, its semi-transparent quads,
// drawn as the frame ends, the sprites in the scene, the fill of the uncovered pixels, the tiles,
// the sprites and the text), each part's time the difference from the frame before it, in
// microseconds, by the fast path ("fast_") and by the former one ("former_").
void BM_BusyFrameSplit(benchmark::State& state) {
    const int bytes = static_cast<int>(state.range(0)) / 8;
    Heap heap;
    Rasteriser r(bytes);
    const std::vector<Draw> draws = r.Make(kBusy);
    const Overlay overlay = r.MakeOverlay();
    struct Step {
        const char* name;
        std::size_t polygons;
        FramePart upTo;
    };
    // The polygons come in the busy room's order: 6 large quads, 60 medium, 420 triangles, 14
    // semi-transparent quads.
    const Step steps[] = {{"empty", 0, kPolygons},       {"large", 6, kPolygons},
                          {"medium", 66, kPolygons},     {"triangles", 486, kPolygons},
                          {"semi", 500, kPolygons},      {"scene_sprites", 500, kSceneSprites},
                          {"fill", 500, kUncoveredFill}, {"tiles", 500, kTiles},
                          {"sprites", 500, kSprites},    {"text", 500, kText}};
    constexpr std::size_t kSteps = std::size(steps);
    std::vector<std::vector<Draw>> prefixes;
    for (const Step& step : steps)
        prefixes.emplace_back(draws.begin(), draws.begin() + static_cast<long>(step.polygons));
    double times[2][kSteps] = {};
    double whole = 0;
    for (auto _ : state) {
        for (const bool former : {false, true}) {
            for (std::size_t i = 0; i < kSteps; ++i)
                times[former][i] +=
                    TimeFrame(r, prefixes[i], true, former, &overlay, steps[i].upTo);
        }
        const double seconds = times[0][kSteps - 1];
        state.SetIterationTime(seconds - whole);
        whole = seconds;
    }
    const double frames = static_cast<double>(state.iterations());
    for (const bool former : {false, true}) {
        for (std::size_t i = 0; i < kSteps; ++i) {
            const double before = i == 0 ? 0 : times[former][i - 1];
            state.counters[std::string(former ? "former_" : "fast_") + steps[i].name] =
                (times[former][i] - before) / frames * 1e6;
        }
    }
}
BENCHMARK(BM_BusyFrameSplit)->Arg(8)->Arg(16)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- the floor of the small triangles --------------------------------------------------------

// A renderer that does all of a polygon's work but the walk of its edges: the clip, the work
// copy, the texture hold and the dirty marking, which every path shares.
template <class Base> class WithoutWalk final : public Base {
public:
    void DrawTriangle(const WorkVertex*) override {}
};

// One span of a small triangle: where it lies and the values at its two ends, packed as the
// span routines pack them (word 1 red:green, word 2 blue in the high half, word 3 u:v).
struct FloorSpan {
    span_pixels::FourWords ends[2];
    std::uint32_t offset, count;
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
            FloorSpan span{{},
                           static_cast<std::uint32_t>(y * kWidth + xl),
                           static_cast<std::uint32_t>(xr - xl + 1)};
            for (int end = 0; end < 2; ++end) {
                const int x = end == 0 ? xl : xr;
                auto value = [&](auto member) { return at(a.*member, b.*member, c.*member, x, y); };
                span.ends[end] = span_pixels::FourWords{
                    0, PackSpanPair(value(&RasterVertex::red), value(&RasterVertex::green)),
                    PackSpanPair(value(&RasterVertex::blue), 0),
                    PackSpanPair(value(&RasterVertex::u), value(&RasterVertex::v))};
            }
            spans.push_back(span);
        }
    }
};

// The steps of a span's packed values over n pixels by the cheapest exact arithmetic: none for
// one pixel, the differences for two, else multiplications of doubles, four to a vector.
inline span_pixels::FourWords FloorSteps(const FloorSpan& s, std::int32_t n) {
    if (n <= 1) return n == 0 ? span_pixels::FourWords{} : s.ends[1] - s.ends[0];
    return span_pixels::PackedStepsByReciprocal(s.ends[0], s.ends[1], n);
}

// The pixels of one kind's spans, one after another, each span's steps worked out from its
// ends and each pixel made as the fillers make it; a flat span as at most two overlapping
// stores (its spans are at most 32 bytes).
template <class Bank, std::uint32_t kKind>
void PaintFloorSpans(const std::vector<FloorSpan>& spans, void* pixels, const void* texels) {
    using K = span_pixels::KindTraits<kKind>;
    using Pixel = typename Bank::Pixel;
    const Bank bank(texels);
    const auto flat = static_cast<Pixel>(Bank::FlatPixel(0x1234));
    const std::uint64_t pattern =
        sizeof(Pixel) == 1 ? BytePattern(static_cast<std::uint8_t>(flat)) : PixelPattern(flat);
    for (const FloorSpan& s : spans) {
        Pixel* dest = static_cast<Pixel*>(pixels) + s.offset;
        if constexpr (K::flat) {
            if (s.count * sizeof(Pixel) <= 32)
                FillSmallRun(reinterpret_cast<std::uint8_t*>(dest), pattern,
                             s.count * sizeof(Pixel));
            else
                std::fill_n(dest, s.count, flat);
        } else {
            const span_pixels::FourWords steps =
                FloorSteps(s, static_cast<std::int32_t>(s.count) - 1);
            std::uint32_t redGreen = s.ends[0][1], blue = s.ends[0][2], uv = s.ends[0][3];
            const std::uint32_t redGreenStep = steps[1], blueStep = steps[2], uvStep = steps[3];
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

// The small triangles' floor: the per-polygon work every path has (the renderers without their
// walk: the clip test, the work copy and the dirty marking; the texture, which all the textured
// triangles share, taken once a frame, as the fast path keeps it for a run of polygons) plus each
// span's steps and pixels alone, the spans' ends given, grouped by kind, each step by one
// multiplication and each flat span by at most two stores. A path that makes every pixel as the
// fillers make it cannot take less, however cheap its walk of the edges. "floor_vs_former" is
// the former path's time over it, the best ratio such a path can print; "fast_over_floor" the
// fast path's time over it in the same run.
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
    double former = 0, fast = 0, floor = 0;
    for (auto _ : state) {
        former += TimeFrame(r, draws, false, true);
        fast += TimeFrame(r, draws, false, false);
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
    state.counters["fast_over_floor"] = floor > 0 ? fast / floor : 0;
}
BENCHMARK(BM_SmallPolygonsFloor)->Arg(8)->Arg(16)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
