// The memory manager: one heap of movable blocks reached through handles, with best-fit
// allocation, splitting, merging, compaction, pointer-to-handle lookups and reports.
#pragma once

#include <cstdint>
#include <optional>

#include "core/list.h"
#include "core/lockable.h"
#include "core/memory_handle.h"

class COutputStream;

// Manager flags.
constexpr std::uint32_t kMemMgrNewHeap = 0x1;     // operator new may use this heap
constexpr std::uint32_t kMemMgrDownwards = 0x8;   // blocks are cut from the top of a free block
constexpr std::uint32_t kMemMgrGrowPool = 0x10;   // ask the pool to grow when a split finds no handle
constexpr std::uint32_t kMainHeapFlags = 0x810FFF01;

class CMemoryManagerBase {
public:
    virtual ~CMemoryManagerBase() = default;

    std::uint32_t flags = 0;
    std::int32_t reportBrief = 0;
    std::int32_t reportSorted = 0;
    std::uint32_t sizeLimit = 0; // 0: any size
};

class CMemoryManager : public CMemoryManagerBase, public CLockable {
public:
    // Manages the area [region, region + areaSize) with handles from the pool.
    CMemoryManager(void* region, std::uint32_t areaSize, CHandlePool* pool, std::uint32_t flags,
                   const char* name, std::uint8_t alignment);
    // The form with a pool of its own: over the caller's handle array, or (array null)
    // carved from the start of its own area, in which case it asks for pool growth.
    CMemoryManager(void* region, std::uint32_t areaSize, CMEM* handles, std::uint32_t handleCount,
                   std::uint32_t flags, const char* name, std::uint8_t alignment);
    ~CMemoryManager() override;

    virtual int Allocate(CMEM*& out, std::uint32_t size, const char* description);
    virtual int Free(CMEM* handle);
    virtual int Resize(CMEM* handle, std::uint32_t size);
    virtual int Compact(int all);
    virtual std::uint32_t GetMaxUsed() const { return m_mostUsed; }
    virtual std::uint32_t GetUsed() const { return m_heapSize - m_freeBytes; }
    virtual std::uint32_t GetFree() const { return m_freeBytes; }
    virtual const char* GetBlockMap();
    virtual CMEM* HandleFromHeader(void* data);
    virtual CMEM* HandleFromPointer(const void* address);
    virtual CMEM* BlockHandleFromPointer(const void* address);
    virtual int Owns(const void* address) const;
    virtual int OwnsHandle(const CMEM* handle) const;
    virtual int Validate();
    virtual void Report(COutputStream& stream);
    virtual void ShortReport(COutputStream& stream);
    virtual void LongReport(COutputStream& stream);
    // Carries a used block down over the free block before it; answers 0 (and moves
    // nothing) when the used block was locked in the meantime.
    virtual int MoveBlock(CMEM* freeBlock, CMEM* usedBlock);
    virtual int CheckBlocks(std::uint32_t& count);
    virtual int CheckHandles() { return m_pool->Validate(); }

    CHandlePool* Pool() const { return m_pool; }
    std::uint8_t* HeapStart() const { return m_heapStart; }
    std::uint32_t HeapSize() const { return m_heapSize; }
    CList& Blocks() { return m_blocks; }

    std::int32_t compactionAllowed = 1;

private:
    void Construct(std::uint8_t* region, std::uint32_t areaSize);
    int Split(CMEM* block, std::uint32_t need);
    void Merge(CMEM* first, CMEM* second);
    void ReleaseInteriors(CMEM* block);
    CMEM* FindUsedBlock(const void* address);
    static char MapLetter(const CMEM* handle);

    std::uint8_t* m_heapStart = nullptr;
    std::uint32_t m_heapSize = 0;
    std::uint32_t m_freeBytes = 0;
    std::uint32_t m_mostUsed = 0;
    CList m_blocks;
    char* m_mapText = nullptr;
    std::uint8_t m_alignment = 4;
    CHandlePool* m_pool = nullptr;
    // The pool this manager made for itself (second constructor form).
    std::optional<CHandlePool> m_ownPool;
};
