// What the graphics benchmarks share: the library's heap and broker, a clock, and surfaces
// over pixel memory of the benchmark's own, set up by hand without a display driver.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/memory_broker.h"
#include "core/memory_handle.h"
#include "core/memory_manager.h"
#include "core/memory_system_heap.h"
#include "graphics/graphics_memory.h"
#include "graphics/screen_surface.h"
#include "graphics/span_buffer.h"

namespace bench {

constexpr std::uint32_t kHeapBytes = 0x1000000;
constexpr std::uint32_t kHandles = 512;
constexpr std::int32_t kSpans = 12000;

inline double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The library's heap and broker, which the span buffer's blocks come from.
class Heap {
public:
    Heap()
        : m_handles(static_cast<CMEM*>(::operator new(sizeof(CMEM) * kHandles))),
          m_region(new std::max_align_t[kHeapBytes / sizeof(std::max_align_t)]),
          m_pool(m_handles, kHandles) {
        m_pool.Build();
        m_manager = std::make_unique<CMainHeapManager>(m_region.get(), kHeapBytes, &m_pool,
                                                       kMainHeapFlags, "Main Memory Manager",
                                                       static_cast<std::uint8_t>(kMemAlignment));
        m_broker = std::make_unique<CMemBroker>(CMemBroker::kCapacity, m_manager.get());
        g_pMemBroker = m_broker.get();
        g_pMainHandlePool = &m_pool;
    }
    ~Heap() {
        g_pMemBroker = nullptr;
        g_pMainHandlePool = nullptr;
        m_broker.reset();
        m_manager.reset();
        m_pool.Destroy();
        ::operator delete(m_handles);
    }
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

private:
    CMEM* m_handles;
    std::unique_ptr<std::max_align_t[]> m_region;
    CHandlePool m_pool;
    std::unique_ptr<CMemoryManager> m_manager;
    std::unique_ptr<CMemBroker> m_broker;
};

// A surface over pixel memory of the benchmark's own, without a display driver: its rows,
// clip rectangle, dirty map, colour tables and span buffer set up by hand.
inline CScreenSurface* MakeSurface(std::vector<std::uint8_t>& pixels, CSize size, int bytes) {
    auto* s = new CScreenSurface;
    s->pixelMode = bytes == 1 ? PixelMode::k8Bit : PixelMode::k16Bit;
    s->lines.bytesPerPixel = static_cast<std::uint8_t>(bytes);
    s->effective = CRect(size.width, size.height, 0, 0);
    s->clip = s->effective;
    s->lines.SetSize(size, 0);
    const std::int32_t pitch = size.width * bytes;
    pixels.assign(static_cast<std::size_t>(pitch) * size.height, 0);
    s->bitmap = new CDeviceBitmap;
    s->bitmap->bits = pixels.data();
    s->bitmap->pitch = pitch;
    s->pitch = pitch;
    s->pixelCount = static_cast<std::uint32_t>(size.width * size.height);
    s->lines.SetMemory(pixels.data(), pitch);
    s->dirty.Init(kDirtyRectCapacity, CSize{8, 8}, size);
    s->spanBuffer = new CSpanBuffer;
    s->spanCapacity = kSpans;
    s->ShareColourTables(nullptr);
    std::uint8_t* inverse = BlockBytes(s->inverse);
    std::uint8_t* average = BlockBytes(s->average);
    std::uint8_t* modulate = BlockBytes(s->modulate);
    for (std::uint32_t c = 0; c < 32768; ++c)
        inverse[c] = static_cast<std::uint8_t>(((c >> 7) & 0xE0) | ((c >> 5) & 0x1C) | (c & 3));
    for (std::uint32_t k = 0; k < 65536; ++k) {
        average[k] = static_cast<std::uint8_t>(((k >> 8) + (k & 0xFF)) / 2);
        modulate[k] = static_cast<std::uint8_t>(((k >> 8) * (k & 0xFF)) >> 7);
    }
    return s;
}

// Runs the state's iterations: each times one draw (the iteration's manual time) and then the
// baseline, which answers its own seconds. Answers the baselines' time over the draws': the
// draw's rate as a fraction of the baseline's over the same bytes.
template <typename Draw, typename Baseline>
double RateAgainst(benchmark::State& state, Draw draw, Baseline baseline) {
    double drawing = 0, base = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        draw();
        const double seconds = Seconds(start);
        drawing += seconds;
        base += baseline();
        state.SetIterationTime(seconds);
    }
    return drawing > 0 ? base / drawing : 0;
}

} // namespace bench
