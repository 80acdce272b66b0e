// A memory manager whose blocks come one by one from the C heap, used as the main heap by
// the sanitizer builds (KALV_LIB_HEAP_ON_C_HEAP) so that AddressSanitizer sees every
// allocation of the library on its own.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/memory_manager.h"

// Blocks keep their header and handle, so that every pointer-to-handle lookup works as in
// the region heap, and a table of the live blocks in address order answers which block
// holds an address. The heap size is only a budget for all blocks together; the region
// holds the block map. Compaction moves every unlocked block that has not moved since the
// last free into a new system block and gives the old one back, so that the sanitizer
// catches any use of an address kept past its unlock.
class CSystemHeapManager : public CMemoryManager {
public:
    CSystemHeapManager(void* region, std::uint32_t areaSize, CHandlePool* pool, std::uint32_t flags,
                       const char* name, std::uint8_t alignment);
    // The form with a handle store of its own (carved from the region when handles is null).
    CSystemHeapManager(void* region, std::uint32_t areaSize, CMEM* handles,
                       std::uint32_t handleCount, std::uint32_t flags, const char* name,
                       std::uint8_t alignment);
    // Gives back every block still alive.
    ~CSystemHeapManager() override;

    int Allocate(CMEM*& out, std::uint32_t size, const char* description) override;
    int Free(CMEM* handle) override;
    int Compact(int all) override;
    int MoveBlock(CMEM*, CMEM*) override { return 0; }
    // Whether the address lies in a block alive in this manager.
    int Owns(const void* address) const override;
    int CheckBlocks(std::uint32_t& count) override;

protected:
    CMEM* FindUsedBlock(const void* address) override;
    CMEM* BlockFromHeader(const std::uint8_t* data) override;

private:
    void MakeTable();
    // The number of live blocks that start at or below the address.
    std::uint32_t CountAtOrBelow(const void* address) const;
    void Release(CMEM* block);
    void Remove(std::uint32_t at);
    void Insert(CMEM* block);
    // Moves an unlocked block to a new system block; false when it was locked meanwhile or
    // no memory could be had.
    bool Relocate(CMEM* block);
    std::uint32_t Generation(const CMEM* block) const;
    void SetGeneration(CMEM* block);

    CMEM** m_table = nullptr;
    std::uint32_t m_count = 0;
    std::uint32_t m_tableCapacity = 0;
    // Raised by every free; a block settled in the current generation does not move again.
    std::uint32_t m_generation = 0;
};

#ifdef KALV_LIB_HEAP_ON_C_HEAP
constexpr bool kLibHeapOnCHeap = true;
#else
constexpr bool kLibHeapOnCHeap = false;
#endif

// The manager class of the program's main heap.
using CMainHeapManager = std::conditional_t<kLibHeapOnCHeap, CSystemHeapManager, CMemoryManager>;
