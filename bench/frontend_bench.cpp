// Front-end frames of the main menu on the demo data set, headless into a 320 x 240 surface in
// the 8-bit and the 16-bit modes: the menu scene's frame (the transition, the visible list, the
// sun and 2000 stars, the texts; DrawMenuFrame), then the view's drawing of it (the ordering
// table, DrawOTag, and the menu models and backdrop, RenderScene). Each iteration also times
// the rasteriser's flat fill of the whole surface; "vs_fill" is a frame's time over a fill's,
// measured in the same run. Frames a second are printed for information.
//
// The demo set must have been built into the build's tests/demo/demo-set first (the test
// suite's DemoSetBuild, or kalv_demo_data --build <that folder>).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "bench_support.h"
#include "demo_world.h"
#include "graphics/polygon_rasteriser.h"
#include "menu/menu_scene.h"
#include "model_scene.h"
#include "pixel_world.h"
#include "port/graphics_glue.h"
#include "port/models.h"
#include "port/numbered_data.h"
#include "port/prim_records.h"
#include "port/render_list.h"
#include "port_fixture.h"
#include "shell/frontend/frontend.h"
#include "shell_fixture.h"
#include "support/raster_world.h"
#include "world/world_setup.h"

namespace {

using bench::Seconds;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

double g_fps[2] = {};
double g_ratio[2] = {};

// The front end started on the demo set over a raster world of the desktop depth, its main
// menu's move ended.
class MainMenuScene {
public:
    explicit MainMenuScene(int desktopBits)
        : world(desktopBits), surface(world.MakeSurface(CSize{kWidth, kHeight})),
          tables(world, surface, desktopBits == graphics_test::kDesktop8) {
        if (desktopBits == graphics_test::kDesktop8) graphics_test::UseTestTables(surface);
        shell_test::ResetShellState();
        g_SaveBufferSection = -1;
        ready = cd.Open(*world.vezRes);
        if (!ready) return;
        world.Driver().SizeFromResources();
        Qeb_RSRC::InstallResourceList(nullptr);
        Qeb_RSRC::InitialiseResourceList();
        FrontendStart();
        for (int frame = 0; frame < kTransitionDone; ++frame) {
            FrontendFrame();
            g_MenuScene.hotAreasPending = 0; // the frame was drawn
        }
    }
    ~MainMenuScene() {
        if (ready) FrontendStop();
        ResetModelCache();
        port_test::ReleaseNumberedData();
        g_SaveBufferSection = -1;
        shell_test::ResetShellState();
    }
    MainMenuScene(const MainMenuScene&) = delete;
    MainMenuScene& operator=(const MainMenuScene&) = delete;

    // One front-end frame and its drawing, as the front end's view draws it after its fill.
    void Frame() {
        FrontendFrame();
        g_MenuScene.hotAreasPending = 0;
        graphics_test::Frame frame(surface);
        DrawOTag(g_OrderingTable);
        RenderScene();
        RasterFlushLines(kWidth, kHeight);
    }

    // The rasteriser's flat fill of the whole surface; its seconds.
    double Fill() {
        RasterPolygon p;
        const int corners[4][2] = {
            {0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}};
        for (int i = 0; i < 4; ++i) {
            p.vertices[i].x = static_cast<std::int16_t>(corners[i][0]);
            p.vertices[i].y = static_cast<std::int16_t>(corners[i][1]);
            p.vertices[i].red = 40;
            p.vertices[i].green = 60;
            p.vertices[i].blue = 90;
        }
        p.count = 4;
        CPolygon::CalcBounds(p);
        const auto start = std::chrono::steady_clock::now();
        {
            graphics_test::Frame frame(surface);
            g_pPolyF->Draw(&p);
        }
        return Seconds(start);
    }

    graphics_test::RasterWorld world;
    CRawSurface& surface;
    port_test::ModelScene scene;
    port_test::TestColourTables tables;
    port_test::AsyncSwitch async{false};
    port_test::SectionsMemory sections{0x400000};
    demo_test::DemoCd cd{world.drive.drives};
    bool ready = false;
};

void MainMenuFrames(benchmark::State& state, int mode) {
    MainMenuScene scene(mode == 0 ? graphics_test::kDesktop8 : graphics_test::kDesktop16);
    if (!scene.ready) {
        state.SkipWithError("the demo set is missing: build it into tests/demo/demo-set");
        return;
    }
    double drawing = 0, fill = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        scene.Frame();
        const double seconds = Seconds(start);
        drawing += seconds;
        fill += scene.Fill();
        state.SetIterationTime(seconds);
    }
    g_ratio[mode] = fill > 0 ? drawing / fill : 0;
    g_fps[mode] = drawing > 0 ? static_cast<double>(state.iterations()) / drawing : 0;
    state.counters["vs_fill"] = g_ratio[mode];
    state.counters["fps"] = g_fps[mode];
}

void BM_MainMenuFrame8(benchmark::State& state) {
    MainMenuFrames(state, 0);
}
void BM_MainMenuFrame16(benchmark::State& state) {
    MainMenuFrames(state, 1);
}

BENCHMARK(BM_MainMenuFrame8)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MainMenuFrame16)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const char* modes[2] = {"8-bit", "16-bit"};
    for (int mode = 0; mode < 2; ++mode) {
        if (g_ratio[mode] > 0) {
            std::printf("main menu frame, %s: %.2f times a full-screen flat fill, %.0f frames/s\n",
                        modes[mode], g_ratio[mode], g_fps[mode]);
        }
    }
    return 0;
}
