// The memory manager: one heap of movable blocks reached through handles, with best-fit
// allocation, splitting, merging, compaction, pointer-to-handle lookups and reports.
#pragma once

#include <cstdint>
#include <optional>

#include "core/free_block_index.h"
#include "core/list.h"
#include "core/lockable.h"
#include "core/memory_handle.h"
#include "core/spin_lock.h"

class COutputStream;

// Manager flags.
constexpr std::uint32_t kMemMgrNewHeap = 0x1;   // operator new may use this heap
constexpr std::uint32_t kMemMgrDownwards = 0x8; // blocks are cut from the top of a free block
// In the game's form: ask the pool to grow when a split finds no handle. In the set-up form it
// only marks a manager that carved its handle store from its own area; nothing ever grows.
constexpr std::uint32_t kMemMgrGrowPool = 0x10;
constexpr std::uint32_t kMainHeapFlags = 0x810FFF01;

// The bytes a carved handle store takes from the front of its manager's area for each handle:
// the size of a handle record in the 32-bit layout, so that heap sizes come out as there.
// The handle objects themselves live in a side array the manager owns.
constexpr std::uint32_t kCarvedHandleBytes = 52;

// A free block larger than the need by at most this many bytes is handed out whole.
constexpr std::uint32_t kMemSplitSlack = 4;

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
    // The form with a pool of its own: over the caller's handle array, or (array null) carved
    // from the start of its own area (count x kCarvedHandleBytes), which also sets flag 0x10.
    CMemoryManager(void* region, std::uint32_t areaSize, CMEM* handles, std::uint32_t handleCount,
                   std::uint32_t flags, const char* name, std::uint8_t alignment);
    ~CMemoryManager() override;

    // The heap's lock: recursive, as the lockable's, and cheaper to take. Final, so that the
    // manager's own guards take it without a virtual call.
    void Lock() final { m_heapLock.lock(); }
    void Unlock() final { m_heapLock.unlock(); }

    virtual int Allocate(CMEM*& out, std::uint32_t size, const char* description);
    virtual int Free(CMEM* handle);
    virtual int Resize(CMEM* handle, std::uint32_t size);
    virtual int Compact(int all);
    // Read under the lock: another thread may be allocating.
    virtual std::uint32_t GetMaxUsed() const;
    virtual std::uint32_t GetUsed() const;
    virtual std::uint32_t GetFree() const;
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
    // Walks the free handles from the head: each must carry the pooled mark and link back to
    // the one before it. 1 when the list is sound; count is the number walked up to a fault.
    int ValidateHandles(std::uint32_t& count) const;

    CHandlePool* Pool() const { return m_pool; }
    std::uint8_t* HeapStart() const { return m_heapStart; }
    std::uint32_t HeapSize() const { return m_heapSize; }
    std::uint8_t Alignment() const { return m_alignment; }
    CList& Blocks() { return m_blocks; }

    std::int32_t compactionAllowed = 1;

    // Called with each handle of a carved store just after the manager's destructor ran that
    // handle's destructor, in the order they are destroyed; null unless a test watches.
    static void (*carvedHandleDestroyed)(const CMEM* handle);

    // The best fit found by walking every block: the smallest free block of at least need
    // bytes that is not being moved, of equal sizes the first in list order. The index
    // gives the same block without the walk; this stays as its reference.
    static CMEM* WalkForBestFit(const CList& blocks, std::uint32_t need);

protected:
    // For managers that keep no free block of their own (their blocks come from elsewhere).
    struct NoFreeBlock {};
    CMemoryManager(void* region, std::uint32_t areaSize, CHandlePool* pool, std::uint32_t flags,
                   std::uint8_t alignment, NoFreeBlock);
    // The same over a handle store of its own (carved when handles is null).
    CMemoryManager(void* region, std::uint32_t areaSize, CMEM* handles, std::uint32_t handleCount,
                   std::uint32_t flags, std::uint8_t alignment, NoFreeBlock);

    // The block in use that holds the address, or null. Called under the lock.
    virtual CMEM* FindUsedBlock(const void* address);
    // The block whose data starts at the address, read from the header in front of it; null
    // when no block in use of this manager starts there. Called under the lock.
    virtual CMEM* BlockFromHeader(const std::uint8_t* data);
    // The block an allocation of need bytes (header and alignment included) takes, or null.
    // Called under the lock.
    virtual CMEM* FindBestFit(std::uint32_t need);
    // Whether the handle is one of this manager's blocks (free or in use), without walking.
    bool IsOwnBlock(const CMEM* handle) const;
    void ReleaseInteriors(CMEM* block);
    void WriteHeader(CMEM* block);
    void ReportOutOfHandles();
    static char MapLetter(const CMEM* handle);

    std::uint8_t* m_heapStart = nullptr;
    std::uint32_t m_heapSize = 0;
    std::uint32_t m_freeBytes = 0;
    std::uint32_t m_mostUsed = 0;
    CList m_blocks;
    char* m_mapText = nullptr;
    std::uint32_t m_mapRoom = 0; // letters the map text holds before its terminator
    std::uint8_t m_alignment = 4;
    CHandlePool* m_pool = nullptr;

private:
    // Sets up the manager's own handle store over the caller's array, or carved from the front
    // of the area (which then shrinks); answers the area's new start.
    std::uint8_t* MakeOwnPool(std::uint8_t* region, std::uint32_t& areaSize, CMEM* handles,
                              std::uint32_t handleCount);
    void Construct(std::uint8_t* region, std::uint32_t areaSize, bool withFreeBlock);
    // Answers 0 when no handle could be had for the remainder: the game's form then hands the
    // block out whole, the set-up form fails the allocation.
    int Split(CMEM* block, std::uint32_t need);
    void Merge(CMEM* first, CMEM* second);
    // Keep the free-block index in step: a block goes in once it is free with its final
    // size and base, and out before either changes or it is handed out.
    void IndexAdd(CMEM* block);
    void IndexDrop(CMEM* block);
    // The rest split off a block takes that block's entry.
    void IndexReplace(CMEM* block, CMEM* rest);
    std::uint32_t PlaceOf(const CMEM* block) const;

    // The pool this manager made for itself (second constructor form), and whether it also
    // owns the handles (carved from its own area).
    std::optional<CHandlePool> m_ownPool;
    bool m_ownsHandles = false;
    CMEM* m_sideHandles = nullptr; // the carved store's handle objects, in system memory
    char m_noMap[1] = {};          // the map text of an area too small to hold one
    CFreeBlockIndex m_freeIndex;
    CRecursiveSpinLock m_heapLock;
    bool m_indexLost = false; // the index could not grow: the walk finds the best fit
};

// Holds a manager's heap lock for one scope, taken directly rather than through the
// lockable's virtual calls.
class CHeapGuard {
public:
    explicit CHeapGuard(const CMemoryManager& manager)
        : m_manager(const_cast<CMemoryManager&>(manager)) {
        m_manager.Lock();
    }
    ~CHeapGuard() { m_manager.Unlock(); }
    CHeapGuard(const CHeapGuard&) = delete;
    CHeapGuard& operator=(const CHeapGuard&) = delete;

private:
    CMemoryManager& m_manager;
};
