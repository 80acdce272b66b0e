// One realistic 320 x 240 16-bit frame drawn through the Direct3D road (the renderers, the
// execute buffers and the fake device's rasteriser, over the fake full screen) and through the
// software road (the software renderers into a surface's rows) in the same run. Prints the
// frames per second of each and their ratio; the Direct3D road must keep at least a quarter of
// the software road's rate.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "d3d_fixture.h"
#include "graphics/span_buffer.h"

namespace {

using namespace graphics_test;

// Frames per second, slot 0 for the Direct3D road and slot 1 for the software road. The library
// may call a benchmark several times with growing iteration counts; each call overwrites its slot,
// so the last one stands.
double g_fps[2] = {};

// Draw names no surface and goes only through the global drawing interfaces, so both roads receive
// the same commands in the same order. An instance needs a world whose primitives are already
// bound.
struct Scene {
    ResourceId textures[4] = {};
    ResourceId glyphs[8] = {};

    // The scene's textures and glyph images, in the world's resource file.
    explicit Scene(DisplayWorld& world) {
        kalv::testkit::CtrWriter w;
        for (int i = 0; i < 4; ++i)
            textures[i] = AddUniformTexture(w, 64, 64, static_cast<std::uint8_t>(0x40 + 0x30 * i));
        for (int i = 0; i < 8; ++i) {
            std::vector<std::uint8_t> pixels(64);
            // One pixel in three is 0: for glyph 0 those are pixels 0, 3, 6 and so on. The others
            // hold a single value per glyph, from 12 up to 152 for the last.
            for (int p = 0; p < 64; ++p)
                pixels[p] = static_cast<std::uint8_t>((p * 7 + i) % 3 ? 12 + i * 20 : 0);
            glyphs[i] = MakeResourceId(0, w.Add("G" + std::to_string(i), ResourceType::kZrle,
                                                kalv::testkit::EncodeRle(8, 8, pixels),
                                                kalv::testkit::ZrleHeader(0, 0, 8, 8)));
        }
        // The ids come from the writer, but loading needs the finished file open. Both happen in
        // the constructor, before either benchmark starts its clock.
        world.OpenResources(w);
        for (ResourceId id : textures)
            LoadResource(id, ResourceType::kTexture);
        for (ResourceId id : glyphs)
            LoadResource(id, ResourceType::kZrle);
    }

    // Builds a skewed quadrilateral with its corners in order around the edge. At x = 0, y = 0 and
    // size 12 they are (0,0), (12,3), (9,12) and (-1,11). Texture coordinates stop at 63, the last
    // texel of a 64 x 64 texture.
    static RasterPolygon Quad(int x, int y, int size, std::uint8_t kind, ResourceId texture) {
        RasterPolygon p;
        const int corners[4][4] = {{x, y, 0, 0},
                                   {x + size, y + size / 4, 63, 0},
                                   {x + size - size / 4, y + size, 63, 63},
                                   {x - size / 8, y + size - size / 8, 0, 63}};
        for (int i = 0; i < 4; ++i) {
            RasterVertex& v = p.vertices[i];
            v.x = static_cast<std::int16_t>(corners[i][0]);
            v.y = static_cast<std::int16_t>(corners[i][1]);
            v.u = static_cast<std::int16_t>(corners[i][2]);
            v.v = static_cast<std::int16_t>(corners[i][3]);
            v.red = static_cast<std::uint8_t>(60 + 40 * i);
            v.green = static_cast<std::uint8_t>(200 - 30 * i);
            v.blue = 120;
        }
        p.count = 4;
        p.kind = kind;
        p.textureId = texture;
        // The bounds are derived from the vertices, so this comes after they and the count are
        // set.
        CPolygon::CalcBounds(p);
        return p;
    }

    // A few hundred polygons of every kind (a tenth crossing the screen's edges), tiles and a
    // screen of glyphs, drawn through the bound interfaces.
    void Draw() const {
        for (int i = 0; i < 240; ++i) {
            // x runs from -10 to 329 and y from -10 to 249, with sizes of 12 to 31, so some shapes
            // straddle the edges of the 320 x 240 picture.
            const int x = (i * 37) % 340 - 10, y = (i * 53) % 260 - 10, size = 12 + i % 20;
            const ResourceId texture = textures[i % 4];
            RasterPolygon p;
            // Each remainder comes up 40 times in 240, and the textured kind has two of them, so
            // it gets 80 polygons. The kind passed to Quad has to suit the interface that draws
            // it.
            switch (i % 6) {
            case 0:
                p = Quad(x, y, size, 0, 0);
                g_pPolyF->Draw(&p);
                break;
            case 1:
                p = Quad(x, y, size, 1, 0);
                g_pPolyG->Draw(&p);
                break;
            case 2:
            case 3:
                p = Quad(x, y, size, 8, texture);
                g_pPolyT->Draw(&p);
                break;
            case 4:
                p = Quad(x, y, size, 9, texture);
                g_pPolyGT->Draw(&p);
                break;
            default:
                p = Quad(x, y, size, 2, 0);
                g_pPolyFTrans->Draw(&p);
                break;
            }
        }
        for (int i = 0; i < 16; ++i) {
            TileCommand tile;
            // The product for the last tile, 69900, does not fit 16 bits and wraps to 4364.
            tile.colour15 = static_cast<std::uint16_t>(0x1234 * i);
            tile.use15 = 1;
            tile.width = 24;
            tile.height = 12;
            tile.x = static_cast<std::int16_t>((i % 4) * 80);
            // Rows are 8 apart but tiles are 12 high, so neighbouring rows overlap by 4 lines.
            tile.y = static_cast<std::int16_t>(200 + (i / 4) * 8);
            g_pTile->DrawTile(tile);
        }
        for (int row = 0; row < 20; ++row) {
            for (int column = 0; column < 36; ++column) {
                ImageCommand glyph;
                // The last column starts at 315, so its 8-pixel glyphs reach past the right edge.
                glyph.x = static_cast<std::int16_t>(column * 9);
                glyph.y = static_cast<std::int16_t>(row * 10);
                glyph.image = glyphs[(row + column) % 8];
                g_pImage->Draw(glyph);
            }
        }
    }
};

void Report(benchmark::State& state, int road, std::chrono::steady_clock::duration spent) {
    const double seconds = std::chrono::duration<double>(spent).count();
    g_fps[road] = seconds > 0 ? static_cast<double>(state.iterations()) / seconds : 0;
    state.counters["fps"] = g_fps[road];
}

void BM_Direct3DFrame(benchmark::State& state) {
    FullScreenWorld world(16, "d3d");
    WorldPrimitives primitives(*world);
    const Scene scene(*world);
    CD3DDriver& d3d = Direct3DOf(*world);
    CRawSurface& screen = *g_pScreenSurface;
    screen.clip = CRect(320, 240, 0, 0);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        screen.LockPixels(1);
        d3d.BeginFrame();
        scene.Draw();
        screen.UnlockPixels(1);
        // Flushing inside the loop counts any work put off until the end of the frame.
        d3d.FlushFrame();
    }
    Report(state, 0, std::chrono::steady_clock::now() - start);
}

void BM_SoftwareFrame(benchmark::State& state) {
    DisplayWorld world(WorldOptions(16));
    WorldPrimitives primitives(world);
    const Scene scene(world);
    CMEM* handle = world.Device().CreateSurface(CSize{320, 240}, g_pScreenSurface->Handle());
    CRawSurface& surface = *CRawSurface::FromHandle(handle);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        surface.LockPixels(0);
        surface.BeginFrame();
        // The flag is raised only around the scene's drawing and lowered again before EndFrame,
        // which is timed too.
        SpanBufferActive = 1;
        scene.Draw();
        SpanBufferActive = 0;
        surface.EndFrame();
        surface.UnlockPixels(0);
    }
    Report(state, 1, std::chrono::steady_clock::now() - start);
    // The time was taken before this, so deleting the surface does not count.
    world.Device().DeleteSurface(handle);
}

BENCHMARK(BM_Direct3DFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SoftwareFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A road left out by a benchmark filter keeps its 0, and then no ratio is printed or divided.
    // Rates of 200 and 500 would print 0.400; the exit status does not depend on it.
    if (g_fps[0] > 0 && g_fps[1] > 0) {
        std::printf("Direct3D road %.1f frames/s, software road %.1f frames/s, ratio %.3f "
                    "(at least 0.25 wanted)\n",
                    g_fps[0], g_fps[1], g_fps[0] / g_fps[1]);
    }
    return 0;
}
