// The screen tints' blends: a full-screen adding tile and a full-screen subtracting tile drawn
// through the ordering table into a 320 x 240 surface, in 8-bit and 16-bit modes, against the
// averaging semi-transparent tile of the same size in the same run. Prints each blend's time as a
// ratio of the average's; each should stay within 3.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "port/prim_records.h"
#include "support/raster_world.h"

namespace {

using namespace graphics_test;

// Seconds per frame of each blend (0 average, 1 add, 2 subtract) in each mode (0 8-bit, 1 16).
double g_seconds[2][3] = {};

void BM_Tint(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const auto blend = static_cast<std::uint32_t>(state.range(1));
    RasterWorld world(mode == 0 ? kDesktop8 : kDesktop16);
    CRawSurface& surface = world.MakeSurface({320, 240});
    if (mode == 0) UseTestTables(surface);
    FillSurface(surface, mode == 0 ? 0x05 : 0x0842);
    OTagCell table[kOrderingTableSize] = {};
    PrimTile tile{};
    PrimHeader drawMode{};
    InitTilePrim(&tile);
    SetSemiTrans(&tile, 1);
    tile.head.r = 90, tile.head.g = 60, tile.head.b = 30;
    tile.w = 320, tile.h = 240;
    InitDrawModePrim(&drawMode, blend);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ClearOTag(table, kOrderingTableSize);
        AddPrim(&table[10], &tile);
        AddPrim(&table[10], &drawMode);
        Frame frame(surface);
        DrawOTag(table);
    }
    const double spent =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_seconds[mode][blend] = spent / static_cast<double>(state.iterations());
    FreeOTag(table, kOrderingTableSize);
}

BENCHMARK(BM_Tint)
    ->ArgsProduct({{0, 1}, {kBlendAverage, kBlendAdd, kBlendSubtract}})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const char* names[2] = {"8-bit", "16-bit"};
    for (int mode = 0; mode < 2; ++mode) {
        const double base = g_seconds[mode][0];
        if (base <= 0) continue;
        std::printf("%s: adding tile %.2f x, subtracting tile %.2f x the averaging tile's time "
                    "(at most 3 wanted)\n",
                    names[mode], g_seconds[mode][1] / base, g_seconds[mode][2] / base);
    }
    return 0;
}
