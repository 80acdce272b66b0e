// A main heap and broker for one test: the library's memory without starting the library.
// Its manager is the program's main heap class (over the C heap in sanitizer builds).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/memory_broker.h"
#include "core/memory_handle.h"
#include "core/memory_manager.h"
#include "core/memory_system_heap.h"

namespace kalv::test {

class LibraryHeap {
public:
    explicit LibraryHeap(std::uint32_t bytes = 0x100000, std::uint32_t handles = 512)
        : m_handles(new CMEM[handles]), m_region(new std::uint64_t[bytes / 8 + 2]) {
        m_pool = std::make_unique<CHandlePool>(m_handles.get(), handles);
        m_pool->Destroy();
        m_pool->Build();
        m_manager = std::make_unique<CMainHeapManager>(m_region.get(), bytes, m_pool.get(),
                                                       kMainHeapFlags, "Test Memory Manager",
                                                       static_cast<std::uint8_t>(kMemAlignment));
        m_manager->reportBrief = 1;
        m_previousBroker = g_pMemBroker;
        m_previousPool = g_pMainHandlePool;
        m_broker = std::make_unique<CMemBroker>(CMemBroker::kCapacity, m_manager.get());
        g_pMemBroker = m_broker.get();
        g_pMainHandlePool = m_pool.get();
    }
    ~LibraryHeap() {
        g_pMemBroker = m_previousBroker;
        g_pMainHandlePool = m_previousPool;
        m_broker.reset();
        m_manager.reset();
    }
    LibraryHeap(const LibraryHeap&) = delete;
    LibraryHeap& operator=(const LibraryHeap&) = delete;

    CMemoryManager& Manager() { return *m_manager; }
    CHandlePool& Pool() { return *m_pool; }
    CMemBroker& Broker() { return *m_broker; }

private:
    std::unique_ptr<CMEM[]> m_handles;
    std::unique_ptr<std::uint64_t[]> m_region;
    std::unique_ptr<CHandlePool> m_pool;
    std::unique_ptr<CMemoryManager> m_manager;
    std::unique_ptr<CMemBroker> m_broker;
    CMemBroker* m_previousBroker = nullptr;
    CHandlePool* m_previousPool = nullptr;
};

} // namespace kalv::test
