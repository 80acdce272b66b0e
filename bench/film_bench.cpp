// Speed of film playback's work per frame at 320 x 240: LZSS unpacking, the 8 x 8 block
// decode and the conversion to 16-bit pixels, over a key frame and seven delta frames, with
// the current routines and with the former ones (the unpacked data cleared before each frame,
// unpacking one flag bit and one byte at a time, the blocks decoded a pixel at a time, a
// division per pixel in the conversion) on the same frames in the same run.
//
// Counters: "speedup" is the former routines' time over the current ones'; "frames_per_second"
// of the current routines, for information.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "graphics/film_colour.h"
#include "graphics/film_lzss.h"
#include "graphics/film_planes.h"
#include "graphics/graphics_driver.h"
#include "support/library_heap.h"
#include "testkit/film_writer.h"

namespace {

constexpr std::uint16_t kWidth = 320;
constexpr std::uint16_t kHeight = 240;
constexpr int kFrames = 8;

// One plane of a frame, as a film shows it: a key frame of smooth shading (at most four
// values in each 8 x 8 block), then delta frames in which a square (a quarter of the
// picture's width) moves across a still background and changes by small steps.
void FillPlane(kalv::testkit::Bytes& plane, std::uint32_t w, std::uint32_t h, int frame, bool delta,
               std::uint32_t& seed) {
    plane.assign(std::size_t{w} * h, 0);
    auto next = [&seed] {
        seed = seed * 214013u + 2531011u;
        return (seed >> 16) & 0x7FFF;
    };
    const std::uint32_t side = w / 4;
    const std::uint32_t left = static_cast<std::uint32_t>(frame) * w / 16;
    const std::uint32_t top = h / 4;
    for (std::uint32_t by = 0; by < h; by += 8) {
        for (std::uint32_t bx = 0; bx < w; bx += 8) {
            const bool moving = bx >= left && bx < left + side && by >= top && by < top + side;
            std::uint8_t changes[4];
            for (std::uint8_t& c : changes)
                c = kalv::testkit::DeltaValue(moving ? 2 * static_cast<int>(next() % 9) - 8 : 0);
            for (std::uint32_t y = by; y < by + 8 && y < h; ++y) {
                for (std::uint32_t x = bx; x < bx + 8 && x < w; ++x) {
                    plane[std::size_t{y} * w + x] =
                        delta ? changes[(x / 4 + y / 4) % 4]
                              : static_cast<std::uint8_t>((x / 4 + y / 6 + 8) % 64);
                }
            }
        }
    }
}

struct PackedFrame {
    kalv::testkit::LzssChunk chunk;
    bool delta;
};

std::vector<PackedFrame> MakeFilm() {
    std::vector<PackedFrame> frames;
    std::uint32_t seed = 1997;
    for (int i = 0; i < kFrames; ++i) {
        kalv::testkit::FilmFrame f;
        f.width = kWidth;
        f.height = kHeight;
        const bool delta = i != 0;
        f.flags = delta ? FilmFrameFlag::kDelta : 0;
        const auto sizes = kalv::testkit::PlaneSizes(kWidth, kHeight, f.flags);
        FillPlane(f.y, sizes.lumaWidth, sizes.lumaHeight, i, delta, seed);
        FillPlane(f.u, sizes.colourWidth, sizes.colourHeight, i, delta, seed);
        FillPlane(f.v, sizes.colourWidth, sizes.colourHeight, i, delta, seed);
        frames.push_back({kalv::testkit::LzssFrameChunk(f), delta});
    }
    return frames;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A player's state: the unpacked data, the planes and the 16-bit picture.
struct Player {
    std::vector<std::uint8_t> unpacked;
    std::vector<std::uint8_t> planes;
    std::vector<std::uint16_t> picture = std::vector<std::uint16_t>(std::size_t{kWidth} * kHeight);
    std::vector<std::uint8_t*> rows;

    Player() {
        for (std::uint32_t y = 0; y < kHeight; ++y)
            rows.push_back(
                reinterpret_cast<std::uint8_t*>(picture.data() + std::size_t{y} * kWidth));
    }

    // Plays the frames; former picks the former routines.
    double Play(const std::vector<PackedFrame>& frames, const CFilmColourTables& tables,
                bool former) {
        const auto start = std::chrono::steady_clock::now();
        for (const PackedFrame& f : frames) {
            const auto& c = f.chunk;
            const LzssStreams s{
                c.streams.literals.data(), static_cast<std::uint32_t>(c.streams.literals.size()),
                c.streams.codes.data(),    static_cast<std::uint32_t>(c.streams.codes.size()),
                c.streams.flags.data(),    static_cast<std::uint32_t>(c.streams.flags.size())};
            unpacked.resize(c.unpackedSize);
            const char* why = former ? LzssUnpackByteWise(s, unpacked.data(), c.unpackedSize)
                                     : LzssUnpack(s, unpacked.data(), c.unpackedSize);
            const FilmGeometry g = FilmGeometry::Of(kWidth, kHeight, c.flags);
            planes.resize(g.TotalBytes());
            if (why == nullptr) {
                const auto decode = former ? DecodeFilmBlocksByPixel : DecodeFilmBlocks;
                why =
                    decode(g, unpacked.data(), c.selectorOffset, unpacked.data() + c.selectorOffset,
                           c.unpackedSize - c.selectorOffset, f.delta, planes.data());
            }
            if (why) throw std::runtime_error(why);
            const FilmPlaneView view{planes.data(), g, 0};
            const FilmTarget target{rows.data(), CRect(kWidth, kHeight, 0, 0), 2};
            if (former) {
                tables.ConvertByDivision(view, target, nullptr);
            } else {
                tables.Convert(view, target, nullptr);
            }
            benchmark::DoNotOptimize(picture.data());
        }
        return Seconds(start);
    }
};

void BM_FilmDecodeTo16Bit(benchmark::State& state) {
    kalv::test::LibraryHeap heap{0x400000, 256};
    std::vector<std::uint16_t> pixels(32768);
    for (std::uint32_t k = 0; k < 32768; ++k)
        pixels[k] = static_cast<std::uint16_t>((k & 0x7FE0) << 1 | (k & 0x1F));
    CFilmColourTables tables;
    if (!tables.Build(PixelMode::k16Bit, nullptr, nullptr, pixels.data())) {
        state.SkipWithError("no colour tables");
        return;
    }
    const std::vector<PackedFrame> frames = MakeFilm();
    Player current, former;
    double currentTotal = 0, formerTotal = 0;
    for (auto _ : state) {
        const double seconds = current.Play(frames, tables, false);
        currentTotal += seconds;
        formerTotal += former.Play(frames, tables, true);
        state.SetIterationTime(seconds);
    }
    if (current.picture != former.picture) state.SkipWithError("the two routines' pictures differ");
    state.counters["speedup"] = currentTotal > 0 ? formerTotal / currentTotal : 0;
    state.counters["frames_per_second"] =
        currentTotal > 0 ? static_cast<double>(state.iterations()) * kFrames / currentTotal : 0;
    tables.Free();
}
BENCHMARK(BM_FilmDecodeTo16Bit)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
