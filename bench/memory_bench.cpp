// Speed of the main memory manager against the C heap on the same sequence of requests:
// operator new and delete through the broker (blocks locked for good, a roomy heap), and
// movable blocks in a tight heap with and without compaction. Each benchmark times the C heap
// in the same run and reports the manager's time over it as "vs_c_heap"; it also times a
// manager that finds its best fit by the former walk over every block and reports that
// time over the current manager's as "speedup".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/memory_broker.h"
#include "core/memory_handle.h"
#include "core/memory_manager.h"

namespace {

// The game's settings.
constexpr std::uint32_t kHandles = 2500;
constexpr std::uint32_t kMemorySize = 0xE00000;

// One step of the workload: allocate size bytes into a slot, or free the slot.
struct Step {
    std::uint32_t slot;
    std::uint32_t size; // 0: free
};

struct Workload {
    std::vector<Step> steps;
    std::uint32_t slots = 0;
    std::uint64_t peakBytes = 0;
};

// Mostly small objects (list nodes, records), some strings and tables, now and then a large
// buffer; about a thousand live blocks, turning over.
Workload MakeWorkload(std::uint32_t seed, std::uint32_t liveBlocks, std::size_t steps) {
    auto next = [&seed] {
        seed = seed * 214013u + 2531011u;
        return (seed >> 16) & 0x7FFF;
    };
    auto size = [&] {
        const std::uint32_t kind = next() % 100;
        if (kind < 60) return 8 + next() % 57;
        if (kind < 90) return 64 + next() % 449;
        if (kind < 99) return 512 + next() % 7681;
        return 8192 + (next() * 2) % 57345;
    };
    Workload w;
    w.slots = liveBlocks;
    std::vector<std::uint32_t> live(liveBlocks, 0);
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < steps; ++i) {
        const std::uint32_t slot = next() % liveBlocks;
        if (live[slot]) {
            bytes -= live[slot];
            live[slot] = 0;
            w.steps.push_back({slot, 0});
        } else {
            live[slot] = size();
            bytes += live[slot];
            w.steps.push_back({slot, live[slot]});
        }
        w.peakBytes = std::max(w.peakBytes, bytes);
    }
    // Everything is given back at the end of a pass.
    for (std::uint32_t slot = 0; slot < liveBlocks; ++slot) {
        if (live[slot]) w.steps.push_back({slot, 0});
    }
    return w;
}

const Workload& TheWorkload() {
    static const Workload w = MakeWorkload(1997, 1000, 20000);
    return w;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The C heap on the workload: the baseline of every benchmark. Requests the manager refused
// (marked in refused) are left out here too, with the frees of their slots.
double RunOnCHeap(const Workload& w, std::vector<void*>& slots,
                  const std::vector<bool>* refused = nullptr) {
    std::fill(slots.begin(), slots.end(), nullptr);
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < w.steps.size(); ++i) {
        const Step& s = w.steps[i];
        if (refused && (*refused)[i]) continue;
        if (s.size) {
            slots[s.slot] = std::malloc(s.size);
            std::memset(slots[s.slot], 0, 8);
        } else {
            std::free(slots[s.slot]);
        }
    }
    return Seconds(start);
}

// A handle pool and a main heap as "MainMemoryManager" builds them, with its broker.
class MainHeap {
public:
    MainHeap(std::uint32_t memorySize, std::uint32_t handles)
        : m_handles(static_cast<CMEM*>(::operator new(sizeof(CMEM) * handles))),
          m_region(new std::max_align_t[memorySize / sizeof(std::max_align_t)]),
          m_pool(m_handles, handles) {
        m_pool.Build();
        manager = std::make_unique<CountingManager>(m_region.get(), memorySize, &m_pool, kMainHeapFlags,
                                                    "Main Memory Manager", static_cast<std::uint8_t>(kMemAlignment));
        broker = std::make_unique<CMemBroker>(CMemBroker::kCapacity, manager.get());
        g_pMemBroker = broker.get();
    }
    ~MainHeap() {
        g_pMemBroker = nullptr;
        broker.reset();
        manager.reset();
        m_pool.Destroy();
        ::operator delete(m_handles);
    }

    // Counts the compactions that allocations start; with formerSearch set it finds the best
    // fit by walking every block, as the manager once did.
    struct CountingManager : CMemoryManager {
        using CMemoryManager::CMemoryManager;
        int Compact(int all) override {
            ++compactions;
            return CMemoryManager::Compact(all);
        }
        CMEM* FindBestFit(std::uint32_t need) override {
            return formerSearch ? WalkForBestFit(Blocks(), need)
                                : CMemoryManager::FindBestFit(need);
        }
        std::uint64_t compactions = 0;
        bool formerSearch = false;
    };

    std::unique_ptr<CountingManager> manager;
    std::unique_ptr<CMemBroker> broker;

private:
    CMEM* m_handles;
    std::unique_ptr<std::max_align_t[]> m_region;
    CHandlePool m_pool;
};

void ReportRatio(benchmark::State& state, double managerSeconds, double cHeapSeconds,
                 double formerSeconds) {
    state.counters["vs_c_heap"] = cHeapSeconds > 0 ? managerSeconds / cHeapSeconds : 0;
    state.counters["speedup"] = managerSeconds > 0 ? formerSeconds / managerSeconds : 0;
    state.counters["requests"] = benchmark::Counter(
        static_cast<double>(TheWorkload().steps.size()) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

// The workload through MemNew and MemDelete, by the broker of the given heap.
double RunNewDelete(const Workload& w, MainHeap& heap, std::vector<void*>& slots) {
    g_pMemBroker = heap.broker.get();
    const auto start = std::chrono::steady_clock::now();
    for (const Step& s : w.steps) {
        if (s.size) {
            slots[s.slot] = MemNew(s.size);
            std::memset(slots[s.slot], 0, 8);
        } else {
            MemDelete(slots[s.slot]);
        }
    }
    return Seconds(start);
}

// operator new and delete: MemNew and MemDelete through the broker, in the game's heap.
void BM_MainHeapNewDelete(benchmark::State& state) {
    const Workload& w = TheWorkload();
    MainHeap heap(kMemorySize, kHandles);
    MainHeap formerHeap(kMemorySize, kHandles);
    formerHeap.manager->formerSearch = true;
    std::vector<void*> slots(w.slots);
    double managerTotal = 0, cHeapTotal = 0, formerTotal = 0;
    for (auto _ : state) {
        const double seconds = RunNewDelete(w, heap, slots);
        managerTotal += seconds;
        formerTotal += RunNewDelete(w, formerHeap, slots);
        cHeapTotal += RunOnCHeap(w, slots);
        state.SetIterationTime(seconds);
    }
    g_pMemBroker = heap.broker.get();
    ReportRatio(state, managerTotal, cHeapTotal, formerTotal);
    state.counters["compactions"] = static_cast<double>(heap.manager->compactions);
}
BENCHMARK(BM_MainHeapNewDelete)->UseManualTime()->Unit(benchmark::kMillisecond);

// Movable blocks (unlocked between uses) in a heap a tenth larger than the workload's peak,
// so that best fit fails now and then: with compaction (argument 1) the allocation compacts,
// without it (0) the request fails.
// The workload in movable blocks; refused marks the requests that failed.
double RunMovable(const Workload& w, MainHeap& heap, std::vector<CMEM*>& handles,
                  std::vector<bool>& refused) {
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < w.steps.size(); ++i) {
        const Step& s = w.steps[i];
        if (s.size) {
            if (!heap.manager->Allocate(handles[s.slot], s.size, nullptr)) {
                refused[i] = true;
                continue;
            }
            CMemLock lock(handles[s.slot]);
            std::memset(lock.get(), 0, 8);
        } else if (handles[s.slot]) {
            heap.manager->Free(handles[s.slot]);
            handles[s.slot] = nullptr;
        } else {
            refused[i] = true; // the slot's request was refused: nothing to free
        }
    }
    return Seconds(start);
}

void BM_MainHeapMovable(benchmark::State& state) {
    const Workload& w = TheWorkload();
    const auto memorySize = static_cast<std::uint32_t>(w.peakBytes + w.peakBytes / 10 + 1000 * 48 + kHandles + 64);
    MainHeap heap(memorySize, kHandles);
    MainHeap formerHeap(memorySize, kHandles);
    formerHeap.manager->formerSearch = true;
    for (MainHeap* h : {&heap, &formerHeap})
        h->manager->compactionAllowed = static_cast<std::int32_t>(state.range(0));
    std::vector<CMEM*> handles(w.slots);
    std::vector<void*> slots(w.slots);
    std::vector<bool> refused(w.steps.size()), formerRefused(w.steps.size());
    double managerTotal = 0, cHeapTotal = 0, formerTotal = 0;
    std::uint64_t failed = 0;
    for (auto _ : state) {
        std::fill(refused.begin(), refused.end(), false);
        const double seconds = RunMovable(w, heap, handles, refused);
        managerTotal += seconds;
        formerTotal += RunMovable(w, formerHeap, handles, formerRefused);
        cHeapTotal += RunOnCHeap(w, slots, &refused);
        for (std::size_t i = 0; i < w.steps.size(); ++i)
            failed += refused[i] && w.steps[i].size;
        state.SetIterationTime(seconds);
    }
    ReportRatio(state, managerTotal, cHeapTotal, formerTotal);
    state.counters["compactions"] = static_cast<double>(heap.manager->compactions);
    state.counters["failed"] = static_cast<double>(failed);
}
BENCHMARK(BM_MainHeapMovable)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
