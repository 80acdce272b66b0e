// Heaps for one test, without starting the library: LibraryHeap, a main heap and broker
// whose manager is the program's main heap class (over the C heap in sanitizer builds),
// and RegionHeap, a region manager with a pool of its own; and ReportCapture, a stream
// that keeps the heaps' reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/memory_broker.h"
#include "core/memory_handle.h"
#include "core/memory_manager.h"
#include "core/memory_system_heap.h"
#include "core/output_stream.h"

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

// A region manager with a pool of its own over a buffer that gives it exactly heapBytes of
// heap behind the block map's text.
class RegionHeap {
public:
    explicit RegionHeap(std::uint32_t heapBytes, std::uint32_t handles = 32,
                        std::uint8_t alignment = kMemAlignment, std::uint32_t flags = kMainHeapFlags)
        : m_handles(new CMEM[handles]),
          m_region(new std::max_align_t[(std::size_t{heapBytes} + handles + 64) / sizeof(std::max_align_t) + 1]) {
        pool = std::make_unique<CHandlePool>(m_handles.get(), handles);
        pool->Destroy();
        pool->Build();
        const std::uint32_t reserve = (handles + 4 + alignment - 1) / alignment * alignment;
        manager = std::make_unique<CMemoryManager>(m_region.get(), reserve + heapBytes, pool.get(), flags,
                                                   "Test", alignment);
        manager->reportBrief = 1;
    }
    RegionHeap(const RegionHeap&) = delete;
    RegionHeap& operator=(const RegionHeap&) = delete;

    std::unique_ptr<CHandlePool> pool;
    std::unique_ptr<CMemoryManager> manager;

private:
    std::unique_ptr<CMEM[]> m_handles;
    std::unique_ptr<std::max_align_t[]> m_region;
};

// A stream whose finished lines collect in text.
class ReportCapture {
public:
    ReportCapture() : m_buffer(m_area, sizeof m_area, &m_sink), stream(&m_buffer) {}
    ReportCapture(const ReportCapture&) = delete;
    ReportCapture& operator=(const ReportCapture&) = delete;
    const std::string& Text() const { return m_sink.text; }

private:
    struct Sink : CStreamSink {
        void Write(const char* line) override { text += line; }
        std::string text;
    };
    char m_area[kStreamBufferSize];
    Sink m_sink;
    COutputStreamBuf m_buffer;

public:
    COutputStream stream;
};

} // namespace kalv::test
