// The model renderer's own cost against the raster work it feeds: a fixed seeded scene of 40
// box and room models (54 to 294 polygons each, at varied distances, some crossing the near
// plane) drawn by RenderScene into a 320 x 240 16-bit surface in the world pass, and the same
// screen polygons, captured once from the renderer, drawn straight through the polygon
// interfaces. "scene_vs_raster" is the scene's time over the raster work's: at most 2 when
// transforming, classifying, the plane bits and the BSP walk cost no more than the drawing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "graphics/polygon_rasteriser.h"
#include "graphics/primitives.h"
#include "graphics/span_buffer.h"
#include "port/bsp_renderer.h"
#include "port/coord_frame.h"
#include "port/graphics_glue.h"
#include "port/render_list.h"
#include "testkit/model_writer.h"

namespace {

using namespace kalv::testkit;

constexpr int kModels = 40;

// The library's generator, so that the scene is the same in every run.
class Random {
public:
    int Below(int n) {
        m_seed = m_seed * 214013u + 2531011u;
        return static_cast<int>((m_seed >> 16) & 0x7FFF) % n;
    }

private:
    std::uint32_t m_seed = 1997;
};

// A box of half size `half` whose faces are split into n x n quads, facing out (a box seen
// from outside) or in (a room seen from inside); each face has its own plane and colour.
ModelPart SplitBox(std::int16_t half, int n, bool room, Random& random) {
    ModelPart part;
    const int axisOf[6] = {0, 0, 1, 1, 2, 2};
    const int signOf[6] = {1, -1, 1, -1, 1, -1};
    for (int f = 0; f < 6; ++f) {
        ShortVector normal;
        const std::int16_t out =
            static_cast<std::int16_t>(signOf[f] * (room ? -kFixedOne : kFixedOne));
        (axisOf[f] == 0 ? normal.x : axisOf[f] == 1 ? normal.y : normal.z) = out;
        part.normals.push_back(normal);
    }
    ModelBspNode root;
    root.first.push_back({0, {}});
    for (std::uint16_t f = 0; f < 6; ++f) {
        const int axis = axisOf[f];
        const int a = (axis + 1) % 3;
        const int b = (axis + 2) % 3;
        const auto first = static_cast<std::int16_t>(part.vertices.size());
        for (int j = 0; j <= n; ++j) {
            for (int i = 0; i <= n; ++i) {
                std::int16_t c[3];
                c[axis] = static_cast<std::int16_t>(signOf[f] * half);
                c[a] = static_cast<std::int16_t>(-half + 2 * half * i / n);
                c[b] = static_cast<std::int16_t>(-half + 2 * half * j / n);
                part.vertices.push_back({c[0], c[1], c[2], 0});
            }
        }
        const std::uint8_t mode = static_cast<std::uint8_t>(random.Below(4) == 0 ? 1 : 0);
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                ModelPolygon p;
                p.mode = mode;
                const auto at = static_cast<std::int16_t>(first + j * (n + 1) + i);
                // Raster order: the two corners of one row, then those of the next.
                p.indices = {at, static_cast<std::int16_t>(at + 1),
                             static_cast<std::int16_t>(at + n + 1),
                             static_cast<std::int16_t>(at + n + 2)};
                for (auto& corner : p.corners)
                    corner = {0,
                              0,
                              static_cast<std::uint8_t>(40 + random.Below(200)),
                              static_cast<std::uint8_t>(40 + random.Below(200)),
                              static_cast<std::uint8_t>(40 + random.Below(200)),
                              0,
                              0,
                              0};
                root.first[0].entries.push_back(
                    {f, static_cast<std::uint16_t>(part.polygons.size())});
                part.polygons.push_back(p);
            }
        }
    }
    // Planes 0..5: the faces' normals, at the distance of the face (-half for a room's).
    const std::int16_t distance = static_cast<std::int16_t>(room ? -half : half);
    part.planeGroups = {{{0, 1, 2}, {{{distance}, {distance}, {distance}}}},
                        {{3, 4, 5}, {{{distance}, {distance}, {distance}}}}};
    part.boxes = {{static_cast<std::int16_t>(-half), static_cast<std::int16_t>(-half),
                   static_cast<std::int16_t>(-half), half, half, half}};
    part.ranges.perBox = {RangeWord(0, static_cast<std::uint16_t>(part.vertices.size()))};
    part.bsp = {root};
    return part;
}

// Passes every polygon on to the real interface and keeps a copy of it with the interface.
class Capture final : public CPolygon {
public:
    struct Drawn {
        CPolygon* renderer;
        RasterPolygon polygon;
    };
    Capture(CPolygon* real, std::vector<Drawn>* out) : m_real(real), m_out(out) {}
    void Render() override {}
    void Draw(RasterPolygon* record) override {
        if (m_out) m_out->push_back({m_real, *record});
        m_real->Draw(record);
    }

private:
    CPolygon* m_real;
    std::vector<Drawn>* m_out;
};

std::vector<std::vector<std::uint8_t>> g_modelBytes;
std::vector<ModelReader> g_models;

void DrawBenchModel(std::int32_t index) {
    DrawModel(g_models[static_cast<std::size_t>(index)]);
}

void ShowEverything(VisibleList* list) {
    list->count = 0;
    for (std::int32_t group = 0; group < kModels; ++group)
        ShowDrawGroup(group);
    SortDrawSlots(list->entries, list->count);
}

class SceneBench {
public:
    SceneBench() {
        RasterSelectBank(1, 0);
        m_surface = bench::MakeSurface(m_pixels, CSize{320, 240}, 2);
        CPolygon** interfaces[8] = {&g_pPolyF, &g_pPolyG,  &g_pPolyFTrans, &g_pPolyGTrans,
                                    &g_pPolyT, &g_pPolyGT, &g_pPolyTTrans, &g_pPolyGTTrans};
        CPolygon* real[8] = {
            &m_flat,     &m_shaded,         &m_flatTrans,     &m_shadedTrans,
            &m_textured, &m_shadedTextured, &m_texturedTrans, &m_shadedTexturedTrans};
        for (int i = 0; i < 8; ++i) {
            m_saved[i] = *interfaces[i];
            m_capture.push_back(std::make_unique<Capture>(real[i], &m_captured));
            *interfaces[i] = m_capture.back().get();
        }

        for (int i = 0; i < kFramePoolSize; ++i)
            *FrameAt(i) = CoordFrame{};
        FrameScreenSettings() = FrameScreen{};
        ResetFrames();
        InitGeometry();
        SetScreenSize(320, 240);
        ResetRenderList();
        NewDrawGroup();
        for (std::int32_t g = 0; g < kDrawGroupCount; ++g)
            FreeDrawGroup(g);

        Random random;
        g_modelBytes.clear();
        g_models.clear();
        for (int m = 0; m < kModels; ++m) {
            const bool room = m % 5 == 0;
            const int n = 3 + random.Below(5); // 54 to 294 polygons
            const auto half = static_cast<std::int16_t>(room ? 600 : 60 + random.Below(200));
            g_modelBytes.push_back(ModelBytes({{SplitBox(half, n, room, random)}}));
        }
        for (const auto& bytes : g_modelBytes)
            g_models.emplace_back(bytes.data(), bytes.size(), 0);
        // A frame has at most 16 children: the models hang in four cells at the origin.
        CoordFrame* cells[4];
        for (CoordFrame*& cell : cells)
            cell = NewFrame(RootFrame());
        for (int m = 0; m < kModels; ++m) {
            CoordFrame* frame = NewFrame(cells[m % 4]);
            // Rooms around the camera; boxes from z 150 (crossing the near plane) to 4000.
            const bool room = m % 5 == 0;
            const std::int32_t z = room ? 200 * (m / 5) : 150 + random.Below(3850);
            SetFramePosition(frame, random.Below(1600) - 800, random.Below(600) - 300, z);
            RotateFrameY(frame, random.Below(4096));
            RotateFrameX(frame, random.Below(1024));
            const std::int32_t slot = AddDrawSlot(frame, static_cast<std::int16_t>(m));
            g_DrawSlots[slot].draw = DrawBenchModel;
            AddToDrawGroup(NewDrawGroup(), slot);
        }
        SetVisibilityCallback(ShowEverything);
        Scene(); // captures the screen polygons
        for (auto& c : m_capture)
            c = std::make_unique<Capture>(nullptr, nullptr);
        for (int i = 0; i < 8; ++i)
            *interfaces[i] = real[i];
    }
    ~SceneBench() {
        CPolygon** interfaces[8] = {&g_pPolyF, &g_pPolyG,  &g_pPolyFTrans, &g_pPolyGTrans,
                                    &g_pPolyT, &g_pPolyGT, &g_pPolyTTrans, &g_pPolyGTTrans};
        for (int i = 0; i < 8; ++i)
            *interfaces[i] = m_saved[i];
        ResetRenderList();
        FreeZTable();
        delete m_surface;
    }
    SceneBench(const SceneBench&) = delete;
    SceneBench& operator=(const SceneBench&) = delete;

    void Scene() {
        Begin();
        RenderScene();
        End();
    }
    void RasterOnly() {
        Begin();
        SpanBufferActive = 1;
        for (const Capture::Drawn& d : m_captured) {
            RasterPolygon p = d.polygon;
            d.renderer->Draw(&p);
        }
        SpanBufferActive = 0;
        End();
    }
    std::size_t Polygons() const { return m_captured.size(); }

private:
    void Begin() {
        m_surface->LockPixels(0);
        m_surface->BeginFrame();
        m_surface->spanBuffer->flushFlag = 1;
    }
    void End() {
        RasterFlushLines(320, 240);
        m_surface->EndFrame();
        m_surface->UnlockPixels(0);
    }

    std::vector<std::uint8_t> m_pixels;
    CScreenSurface* m_surface = nullptr;
    CSoftFlatPoly m_flat;
    CSoftGouraudPoly m_shaded;
    CSoftFlatPolyTrans m_flatTrans;
    CSoftGouraudPolyTrans m_shadedTrans;
    CSoftTexturedPolyIf m_textured;
    CSoftGouraudTexturedPolyIf m_shadedTextured;
    CSoftTexturedPolyTrans m_texturedTrans;
    CSoftGouraudTexturedPolyTrans m_shadedTexturedTrans;
    CPolygon* m_saved[8] = {};
    std::vector<std::unique_ptr<Capture>> m_capture;
    std::vector<Capture::Drawn> m_captured;
};

void BM_SceneAgainstRaster(benchmark::State& state) {
    bench::Heap heap;
    SceneBench scene;
    const double ratio = bench::RateAgainst(
        state, [&] { scene.Scene(); },
        [&] {
            const auto start = std::chrono::steady_clock::now();
            scene.RasterOnly();
            return bench::Seconds(start);
        });
    state.counters["polygons"] = static_cast<double>(scene.Polygons());
    // RateAgainst answers the raster time over the scene's; the ratio is its inverse.
    state.counters["scene_vs_raster"] = ratio > 0 ? 1.0 / ratio : 0;
}

BENCHMARK(BM_SceneAgainstRaster)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
