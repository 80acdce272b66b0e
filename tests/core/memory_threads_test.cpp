// Lock counts raised on other threads while the heap compacts, and allocation from several
// threads at once (run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "core/memory_broker.h"
#include "core/memory_handle.h"
#include "core/memory_manager.h"
#include "support/library_heap.h"

namespace {

struct Random15 {
    std::uint32_t seed;
    std::uint32_t Next() {
        seed = seed * 214013u + 2531011u;
        return (seed >> 16) & 0x7FFF;
    }
};

constexpr std::uint32_t kWatchedSize = 96;

// Readers lock watched blocks (directly and through interior handles), check and rewrite
// their bytes and unlock, while another thread frees blocks in front of them and compacts.
// A block moved while its count was up would show torn bytes, a stale address, or a race.
TEST(MemoryThreads, CompactionNeverMovesABlockWhoseCountIsBeingRaised) {
    kalv::test::RegionHeap heap(64 * 1024, 256);
    CMemoryManager& m = *heap.manager;
    std::vector<CMEM*> watched;
    std::vector<CMEM*> fillers;
    for (std::uint8_t i = 0; i < 6; ++i) {
        CMEM* filler = nullptr;
        ASSERT_EQ(m.Allocate(filler, 200, nullptr), 1);
        fillers.push_back(filler);
        CMEM* h = nullptr;
        ASSERT_EQ(m.Allocate(h, kWatchedSize, nullptr), 1);
        std::memset(h->Address(), i, kWatchedSize);
        watched.push_back(h);
    }
    CMEM* interior = m.HandleFromPointer(static_cast<std::uint8_t*>(watched[0]->Address()) + 40);
    ASSERT_NE(interior, nullptr);

    std::atomic<bool> readersDone{false};
    std::atomic<int> torn{0};
    // Each reader rewrites blocks of its own (the even or the odd ones): a count lock pins a
    // block, it does not keep another thread out of it.
    auto reader = [&](std::uint32_t seed, std::uint32_t parity) {
        Random15 random{seed};
        for (int n = 0; n < 20000; ++n) {
            const auto half = static_cast<std::uint32_t>(watched.size() / 2);
            const std::uint32_t i = random.Next() % half * 2 + parity;
            if (i == 0 && random.Next() % 2) {
                CMemLock lock(interior);
                auto* p = lock.get<std::uint8_t>() - 40;
                for (std::uint32_t k = 0; k < kWatchedSize; ++k) torn += p[k] != 0;
                std::memset(p, 0, kWatchedSize);
            } else {
                CMemLock lock(watched[i]);
                auto* p = lock.get<std::uint8_t>();
                if (p != watched[i]->base + kMemHeaderSize) ++torn;
                for (std::uint32_t k = 0; k < kWatchedSize; ++k) torn += p[k] != i;
                std::memset(p, static_cast<int>(i), kWatchedSize);
            }
        }
    };
    std::thread compactor([&] {
        Random15 random{7};
        std::vector<CMEM*> mine = fillers;
        while (!readersDone.load()) {
            if (!mine.empty() && random.Next() % 2) {
                const std::size_t at = random.Next() % mine.size();
                m.Free(mine[at]);
                mine.erase(mine.begin() + static_cast<std::ptrdiff_t>(at));
            } else {
                CMEM* h = nullptr;
                if (m.Allocate(h, 16 + random.Next() % 300, nullptr)) mine.push_back(h);
            }
            m.Compact(random.Next() % 2);
        }
        for (CMEM* h : mine) m.Free(h);
    });
    std::thread first(reader, 1, 0), second(reader, 2, 1);
    first.join();
    second.join();
    readersDone = true;
    compactor.join();

    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(m.Validate(), 1);
    for (std::uint32_t i = 0; i < watched.size(); ++i) {
        CMemLock lock(watched[i]);
        EXPECT_EQ(lock.get<std::uint8_t>()[kWatchedSize - 1], i);
    }
}

TEST(MemoryThreads, AllocationAndFreeFromSeveralThreads) {
    kalv::test::LibraryHeap heap;
    const std::uint32_t usedAtStart = heap.Manager().GetUsed();
    auto worker = [](std::uint32_t seed) {
        Random15 random{seed};
        std::vector<std::uint8_t*> mine;
        for (int n = 0; n < 3000; ++n) {
            // At most 60 live blocks per thread: well inside the heap and its handles.
            if (mine.size() >= 60 || (!mine.empty() && random.Next() % 3 == 0)) {
                const std::size_t at = random.Next() % mine.size();
                MemDelete(mine[at]);
                mine.erase(mine.begin() + static_cast<std::ptrdiff_t>(at));
            } else {
                const std::size_t size = 1 + random.Next() % 200;
                auto* p = static_cast<std::uint8_t*>(MemNew(size));
                std::memset(p, static_cast<int>(seed), size);
                mine.push_back(p);
            }
            if (n % 100 == 0) g_pMemBroker->Compact(0);
        }
        for (std::uint8_t* p : mine) MemDelete(p);
    };
    std::vector<std::thread> threads;
    for (std::uint32_t seed = 1; seed <= 4; ++seed) threads.emplace_back(worker, seed);
    for (auto& t : threads) t.join();
    EXPECT_EQ(heap.Manager().GetUsed(), usedAtStart);
    EXPECT_EQ(heap.Manager().Validate(), 1);
}

} // namespace
