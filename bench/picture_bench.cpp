// Speed of the block-transform picture decoder per pixel: the whole decode (the coefficient
// stream, layout and scan, dequantisation and inverse transform, colour conversion to red,
// green and blue bytes) against libjpeg-turbo decoding a JPEG of the same picture at like
// quality (4:2:0, quality 50, whose quantisers are those of our quality 16) to the same bytes,
// and against the former routines (the transform as two matrix products, a division per
// colour component) on the same data. All three are timed in every iteration.
//
// Counters: "vs_turbojpeg" is our time over libjpeg-turbo's, "former_vs_turbojpeg" the former
// routines' over libjpeg-turbo's, "speedup" the former routines' time over ours;
// "ns_per_pixel" and "turbojpeg_ns_per_pixel" for information.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "graphics/dct_decoder.h"
#include "testkit/dct_encoder.h"

namespace {

// A picture with what photographs have: smooth shading, fine texture, hard edges and noise.
std::vector<kalv::testkit::Rgb> MakePicture(std::uint32_t w, std::uint32_t h) {
    std::vector<kalv::testkit::Rgb> pixels(std::size_t{w} * h);
    std::uint32_t seed = 1997;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            seed = seed * 214013u + 2531011u;
            const double noise = static_cast<double>((seed >> 16) & 15) - 7.5;
            const double shade = 100 + 60 * std::sin(x / 37.0) * std::cos(y / 23.0);
            const double texture = 25 * std::sin(x * 0.9 + y * 0.4);
            const bool edge = ((x / 48) + (y / 40)) % 3 == 0;
            auto level = [](double v) {
                return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
            };
            pixels[std::size_t{y} * w + x] = {level(shade + texture + noise + (edge ? 70 : 0)),
                                              level(shade * 0.8 + noise + x * 0.1),
                                              level(200 - shade * 0.5 + texture - (edge ? 40 : 0))};
        }
    }
    return pixels;
}

std::vector<std::uint8_t> EncodeJpeg(const std::vector<kalv::testkit::Rgb>& pixels, std::uint32_t w,
                                     std::uint32_t h) {
    std::vector<std::uint8_t> rgb;
    for (const auto& p : pixels)
        rgb.insert(rgb.end(), {p.red, p.green, p.blue});
    tjhandle encoder = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(encoder, rgb.data(), static_cast<int>(w), 0, static_cast<int>(h), TJPF_RGB,
                    &jpeg, &size, TJSAMP_420, 50, 0) != 0) {
        throw std::runtime_error(tjGetErrorStr2(encoder));
    }
    std::vector<std::uint8_t> bytes(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(encoder);
    return bytes;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The decoder's path from the stored stream to red, green and blue bytes, by the given
// transform and conversion.
struct Routines {
    void (*transform)(std::int16_t*, std::int16_t);
    void (*convert)(const Dct::Planes&, const Dct::Output&);
};

double DecodeOurs(const std::vector<std::uint8_t>& data, std::uint32_t w, std::uint32_t h,
                  const Routines& r, std::vector<std::int16_t>& sequence,
                  std::vector<std::int16_t>& work, std::vector<std::uint8_t>& out) {
    const auto start = std::chrono::steady_clock::now();
    // The sequence is cleared first, as the decoder's working block is.
    std::memset(sequence.data(), 0, sequence.size() * sizeof(std::int16_t));
    Dct::StreamInfo info;
    if (Dct::ReadCoefficients(data.data(), data.size(), sequence.data(), sequence.size(), info) !=
        DctResult::kOk) {
        throw std::runtime_error("the picture does not decode");
    }
    Dct::DecodePlanes(sequence.data(), work.data(), w, h, info.quality, r.transform);
    r.convert(Dct::Planes(sequence.data(), w, h), Dct::Output{out.data(), w, w});
    benchmark::DoNotOptimize(out.data());
    return Seconds(start);
}

void BM_PictureDecode(benchmark::State& state) {
    const auto w = static_cast<std::uint32_t>(state.range(0));
    const auto h = static_cast<std::uint32_t>(state.range(1));
    const auto pixels = MakePicture(w, h);
    const kalv::testkit::Bytes ours = kalv::testkit::EncodeDct(
        static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), pixels, 16);
    const std::vector<std::uint8_t> data(ours.begin(), ours.end());
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(pixels, w, h);

    std::vector<std::int16_t> sequence(std::size_t{w} * h * 3 / 2), work(sequence.size());
    std::vector<std::uint8_t> out(std::size_t{w} * h * 3), theirs(out.size());
    tjhandle decoder = tjInitDecompress();
    const Routines current{Dct::InverseTransform, Dct::ConvertTo24};
    const Routines former{Dct::InverseTransformByProducts, Dct::ConvertTo24ByDivision};

    double oursTotal = 0, formerTotal = 0, turboTotal = 0;
    for (auto _ : state) {
        const double seconds = DecodeOurs(data, w, h, current, sequence, work, out);
        oursTotal += seconds;
        formerTotal += DecodeOurs(data, w, h, former, sequence, work, out);
        const auto start = std::chrono::steady_clock::now();
        if (tjDecompress2(decoder, jpeg.data(), jpeg.size(), theirs.data(), static_cast<int>(w), 0,
                          static_cast<int>(h), TJPF_RGB, 0) != 0) {
            state.SkipWithError(tjGetErrorStr2(decoder));
            break;
        }
        benchmark::DoNotOptimize(theirs.data());
        turboTotal += Seconds(start);
        state.SetIterationTime(seconds);
    }
    tjDestroy(decoder);
    const double n = static_cast<double>(state.iterations()) * w * h;
    state.counters["vs_turbojpeg"] = turboTotal > 0 ? oursTotal / turboTotal : 0;
    state.counters["former_vs_turbojpeg"] = turboTotal > 0 ? formerTotal / turboTotal : 0;
    state.counters["speedup"] = oursTotal > 0 ? formerTotal / oursTotal : 0;
    state.counters["ns_per_pixel"] = n > 0 ? oursTotal * 1e9 / n : 0;
    state.counters["turbojpeg_ns_per_pixel"] = n > 0 ? turboTotal * 1e9 / n : 0;
}
BENCHMARK(BM_PictureDecode)
    ->Args({320, 240})
    ->Args({640, 480})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
