// Memory handles (CMEM): the movable block's lock count, base and offset, and the fixed
// pool every memory manager of a program draws its handles from.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "core/list.h"
#include "core/spin_lock.h"

class CMemoryManager;
class CMEM;

// The header in front of every block a manager hands out: the tag "MEMC" and the owning
// handle. On this 64-bit build it is 16 bytes, so that every block stays 16-byte aligned.
struct MemBlockHeader {
    std::uint32_t tag;
    std::uint32_t reserved;
    CMEM* handle;
};
static_assert(sizeof(MemBlockHeader) == 16);

constexpr std::uint32_t kMemBlockTag = 0x434D454D; // "MEMC" stored little-endian
constexpr std::uint32_t kMemHeaderSize = sizeof(MemBlockHeader);
// A count word that array allocations keep at the data start: the element pointer lies this
// far past the data pointer.
constexpr std::uint32_t kArrayCookieOffset = sizeof(std::size_t);
// The alignment of blocks in the main heap.
constexpr std::uint32_t kMemAlignment = 16;

// Handle flags.
constexpr std::uint32_t kMemInUse = 0x1;
constexpr std::uint32_t kMemFree = 0x2;
constexpr std::uint32_t kMemInPool = 0x4;
constexpr std::uint32_t kMemMoving = 0x8;

// The link that puts a handle in its manager's block list, its block's interior list or
// the pool's free list.
class CMemLink final : public CListNode {
public:
    explicit CMemLink(CMEM* handle) : owner(handle) {}
    CMEM* owner;
};

class CMEM final {
public:
    explicit CMEM(CMemoryManager* manager = nullptr);
    virtual ~CMEM() = default;
    CMEM(const CMEM&) = delete;
    CMEM& operator=(const CMEM&) = delete;

    virtual void SetOffset(std::uint32_t value) { offset = value; }
    virtual std::uint32_t GetOffset() const { return offset; }
    // An interior handle frees its parent's block; a block handle its own.
    virtual int Free();
    virtual std::uint32_t GetSize() const { return size; }
    virtual std::uint32_t GetFlags() const { return flags.load(); }
    virtual void SetFlags(std::uint32_t value) { flags.store(value); }
    virtual const char* GetDescription() const { return nullptr; }
    virtual void SetDescription(const char*) {}
    // A block is locked while its own count or any interior handle's count is not 0.
    virtual int IsLocked() const;
    virtual int Contains(const void* address) const;

    // Raises the lock count and answers base + offset, which holds until Unlock. Waits while
    // compaction is moving the block, so that the address read is never stale.
    void* Lock() {
        lockCount.fetch_add(1);
        // Compaction marks a block before it checks its lock counts; a count raised while the
        // mark is set waits until the move is over (or abandoned) before reading the address.
        const CMEM* block = parent ? parent : this;
        if (block->flags.load() & kMemMoving) WaitWhileMoving(block);
        return base + offset;
    }
    void Unlock() { lockCount.fetch_sub(1); }
    // base + offset; valid only while the count is raised.
    void* Address() const { return base + offset; }
    std::int32_t LockCount() const { return lockCount.load(); }

    std::atomic<std::int32_t> lockCount{0};
    std::uint8_t* base = nullptr;
    std::uint32_t offset = kMemHeaderSize;
    CMemLink link{this};
    std::uint32_t size = 0;
    std::atomic<std::uint32_t> flags{kMemInPool};
    CMemoryManager* owner = nullptr;
    CMEM* parent = nullptr;
    CList interiors; // of CMemLink, the interior handles made inside this block

private:
    static void WaitWhileMoving(const CMEM* block);
};

inline CMEM* HandleOfLink(CListNode* link) {
    return link ? static_cast<CMemLink*>(link)->owner : nullptr;
}

// Raises a handle's lock count for one scope.
class CMemLock {
public:
    explicit CMemLock(CMEM* handle)
        : m_handle(handle), m_address(handle ? handle->Lock() : nullptr) {}
    ~CMemLock() {
        if (m_handle) m_handle->Unlock();
    }
    CMemLock(const CMemLock&) = delete;
    CMemLock& operator=(const CMemLock&) = delete;
    template <typename T = void> T* get() const { return static_cast<T*>(m_address); }

private:
    CMEM* m_handle;
    void* m_address;
};

// A fixed pool of handles. Where a 32-bit field keeps a handle, it keeps its index here.
class CHandlePool {
public:
    static constexpr std::uint32_t kNoIndex = 0xFFFFFFFF;

    CHandlePool(CMEM* items, std::uint32_t capacity);
    virtual ~CHandlePool() = default;
    CHandlePool(const CHandlePool&) = delete;
    CHandlePool& operator=(const CHandlePool&) = delete;

    virtual CMEM* Take();
    virtual void GiveBack(CMEM* handle);
    virtual int Grow() { return 0; }
    virtual std::uint32_t GetCapacity() const { return m_capacity; }
    virtual std::uint32_t GetFreeCount() const { return m_capacity - m_inUse; }
    virtual std::uint32_t GetMaxInUse() const { return m_maxInUse; }
    virtual int Validate() const;
    // Walks the free list from its head: every handle must carry the pooled mark and link
    // back to the one before it. 1 when sound; walked is the count of sound handles passed.
    int CheckFreeList(std::uint32_t& walked) const;

    // Constructs every item in array order and chains them into the free list in that order.
    void Build();
    void Destroy();

    // The item's place in the pool, or kNoIndex for any address that is not one of its items.
    std::uint32_t IndexOf(const CMEM* handle) const {
        // Compared as numbers: the address may be anything, not only an item of this pool. An
        // address below the first item wraps to a distance past the end.
        const std::uintptr_t distance =
            reinterpret_cast<std::uintptr_t>(handle) - reinterpret_cast<std::uintptr_t>(m_items);
        if (distance >= std::uintptr_t{m_capacity} * sizeof(CMEM)) return kNoIndex;
        const std::uintptr_t index = distance / sizeof(CMEM);
        if (index * sizeof(CMEM) != distance) return kNoIndex;
        return static_cast<std::uint32_t>(index);
    }
    // The place of a handle this pool handed out (an item for sure, as every block of a
    // manager is): IndexOf without the checks an arbitrary address needs.
    std::uint32_t IndexOfItem(const CMEM* item) const {
        return static_cast<std::uint32_t>(item - m_items);
    }
    // The item at that place, or null past the end.
    CMEM* HandleAt(std::uint32_t index) const {
        return index < m_capacity ? &m_items[index] : nullptr;
    }

private:
    CMEM* m_items;
    std::uint32_t m_capacity;
    std::uint32_t m_inUse = 0;
    std::uint32_t m_maxInUse = 0;
    CList m_free;
    // Two managers can share one pool (the main heap and the sections heap) under locks of
    // their own, so the pool keeps its own.
    mutable CSpinLock m_lock;
    // A manager of the set-up form holds its pool, and the manager's size is part of its
    // heap's layout: the pool keeps the size it had with a system mutex.
    std::uint8_t m_spare[sizeof(std::mutex) - sizeof(CSpinLock)] = {};
};
