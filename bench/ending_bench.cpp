// Frames of the ending on the demo data set, headless into the game window as the main loop
// draws them: the ending processor's pass (the score text) and the window's flush, whose view
// draws the ending's picture, gives the ending's palette again and, after five seconds, adds the
// score panel. The palette given at every frame once made the surface compute its colour tables
// again; "former" is a frame with that computation added (timed in the same run) over a frame
// now, and "cpu_at_30" the processor seconds a second that thirty frames a second cost.
//
// The demo set must have been built into the build's tests/demo/demo-set first (the test
// suite's DemoSetBuild, or kalv_demo_data --build <that folder>).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "demo_game_window.h"
#include "graphics/palette.h"
#include "shell/ending_processor.h"

namespace {

using bench::Seconds;

constexpr std::int32_t kSecondEnding = 2;
constexpr double kFramesPerSecond = 30;

double g_frame = 0, g_former = 0;

// The second ending shown in the game window on the demo CD, past its first five seconds.
class EndingScene {
public:
    EndingScene() {
        SetProcessorMaker(PROC_ENDING, &MakeEndingProcessor);
        if (!game.started) return;
        g_EndingNumber = kSecondEnding;
        g_ProcessorSwitch.Switch(PROC_ENDING);
        // Past the five seconds: the panel is drawn too.
        game.world.clock.Advance(kEndingWaitMilliseconds + 1);
        ready = true;
    }

    // One pass of the main loop at the ending: the processor, then the window's frame.
    void Frame() {
        ProcessorId next = PROC_NONE;
        shell_test::ProcessCurrent(next);
        game.window->Flush(nullptr);
    }

    shell_test::DemoGameWindow game;
    bool ready = false;
};

// The seconds of computing the colour tables from the palette in force, as every frame once
// did: the least of a few computations.
double ColourTables() {
    std::vector<std::uint8_t> tables(kInverseTableBytes + 2 * kPairTableBytes);
    std::uint8_t* inverse = tables.data();
    double least = 0;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        ComputeInverseTable(g_Colours.workingPalette, inverse);
        ComputeBlendTables(g_Colours.workingPalette, inverse, inverse + kInverseTableBytes,
                           inverse + kInverseTableBytes + kPairTableBytes);
        const double seconds = Seconds(start);
        if (run == 0 || seconds < least) least = seconds;
    }
    return least;
}

void BM_EndingFrame(benchmark::State& state) {
    EndingScene scene;
    if (!scene.ready) {
        state.SkipWithError("the demo set is missing: build it into tests/demo/demo-set");
        return;
    }
    const double tables = ColourTables();
    double frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        scene.Frame();
        const double seconds = Seconds(start);
        frames += seconds;
        state.SetIterationTime(seconds);
    }
    g_frame = frames / static_cast<double>(state.iterations());
    g_former = g_frame + tables;
    state.counters["former"] = g_frame > 0 ? g_former / g_frame : 0;
    state.counters["cpu_at_30"] = g_frame * kFramesPerSecond;
}

BENCHMARK(BM_EndingFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_frame > 0) {
        std::printf("ending frame: %.3f ms (%.3f processor s/s at 30 frames a second); with the "
                    "colour tables computed at every frame as before: %.3f ms (%.3f s/s)\n",
                    g_frame * 1000, g_frame * kFramesPerSecond, g_former * 1000,
                    g_former * kFramesPerSecond);
    }
    return 0;
}
