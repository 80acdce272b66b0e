// The memory manager over the C heap: one system allocation per block, with its header and
// handle, and a table of the live blocks in address order.
#include "core/memory_system_heap.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "plat/kernel.h"

// Gives each allocation its own aligned system block and charges it, header included, against a
// byte budget held in m_freeBytes. Allocate pairs a pool handle with the new memory, and Insert
// enters it at the same place in the sorted table and the linked block list; Release undoes all of
// this. Address lookups are binary searches of the table. Each free raises a generation number,
// which Compact compares with the stamp in a block's header to choose what Relocate moves. Insert,
// Remove, Release and Relocate take no lock themselves, so Allocate, Free and Compact hold it
// around them.
CSystemHeapManager::CSystemHeapManager(void* region, std::uint32_t areaSize, CHandlePool* pool,
                                       std::uint32_t managerFlags, const char*, std::uint8_t alignment)
    : CMemoryManager(region, areaSize, pool, managerFlags, alignment, NoFreeBlock{}) {
    MakeTable();
}

CSystemHeapManager::CSystemHeapManager(void* region, std::uint32_t areaSize, CMEM* handles,
                                       std::uint32_t handleCount, std::uint32_t managerFlags,
                                       const char*, std::uint8_t alignment)
    : CMemoryManager(region, areaSize, handles, handleCount, managerFlags, alignment,
                     NoFreeBlock{}) {
    MakeTable();
}

// Needs m_pool, so it runs after the base constructor has finished.
void CSystemHeapManager::MakeTable() {
    // Every live block holds a handle, so the pool's size bounds the table.
    m_tableCapacity = m_pool->GetCapacity();
    m_table = static_cast<CMEM**>(
        plat::HeapAlloc(plat::GetProcessHeap(), 0, sizeof(CMEM*) * std::size_t{m_tableCapacity}));
    // With a capacity of 0 every Allocate answers 0 before it touches the null table.
    if (m_table == nullptr) m_tableCapacity = 0;
}

// Releasing from the end means Remove has no later entries to shift.
CSystemHeapManager::~CSystemHeapManager() {
    while (m_count > 0) Release(m_table[m_count - 1]);
    if (m_table) plat::HeapFree(plat::GetProcessHeap(), 0, m_table);
}

// Finds the first block that starts above the address; its index is the count. With bases 0x1000,
// 0x2000 and 0x3000, address 0x2010 gives 2, so entry 1 is the only block that can hold it. For a
// live block's own base, the result minus 1 is its place in the table.
std::uint32_t CSystemHeapManager::CountAtOrBelow(const void* address) const {
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    CMEM* const* first = m_table;
    CMEM* const* after = std::upper_bound(first, first + m_count, a, [](std::uintptr_t value, const CMEM* h) {
        return value < reinterpret_cast<std::uintptr_t>(h->base);
    });
    return static_cast<std::uint32_t>(after - m_table);
}

int CSystemHeapManager::Allocate(CMEM*& out, std::uint32_t size, const char* description) {
    bool outOfHandles = false;
    {
        CHeapGuard guard(*this);
        out = nullptr;
        // The exact size, so that the sanitizer catches a write one byte past the data; a
        // block holds at least one byte of data, so that its data pointer lies inside it.
        const std::uint64_t need = std::uint64_t{std::max<std::uint32_t>(size, 1)} + kMemHeaderSize;
        // The sum is 64 bits wide, so a size near 0xFFFFFFFF cannot wrap and pass as small.
        // Passing this test also means need fits the 32-bit block size, and that Insert has room
        // for one more entry.
        if (need > m_freeBytes || m_count >= m_tableCapacity) return 0;
        CMEM* block = m_pool->Take();
        if (block == nullptr) {
            outOfHandles = true;
        } else {
            void* memory = nullptr;
            if (posix_memalign(&memory, kMemAlignment, need) != 0) {
                // The pooled mark must be on the handle before it returns to the free list, where
                // ValidateHandles expects it.
                block->flags.store(kMemInPool);
                m_pool->GiveBack(block);
                return 0;
            }
            block->owner = this;
            block->parent = nullptr;
            block->base = static_cast<std::uint8_t*>(memory);
            block->size = static_cast<std::uint32_t>(need);
            block->flags.store(kMemInUse);
            block->SetDescription(description);

            // Insert sorts by base, so base must be set by now.
            Insert(block);
            m_freeBytes -= block->size;
            m_mostUsed = std::max(m_mostUsed, m_heapSize - m_freeBytes);
            WriteHeader(block);
            // Stamped after WriteHeader because the stamp lives inside the header. A new block
            // thus counts as settled, and Compact leaves it alone until the next free.
            SetGeneration(block);
            out = block;
        }
    }
    // Reported only after the guard's scope has ended, so this call no longer holds the heap lock.
    if (outOfHandles) {
        ReportOutOfHandles();
        return 0;
    }
    return 1;
}

void CSystemHeapManager::Insert(CMEM* block) {
    const std::uint32_t at = CountAtOrBelow(block->base);
    std::memmove(m_table + at + 1, m_table + at, sizeof(CMEM*) * (m_count - at));
    m_table[at] = block;
    ++m_count;
    m_blocks.InsertAfter(&block->link, at > 0 ? &m_table[at - 1]->link : nullptr);
}

void CSystemHeapManager::Remove(std::uint32_t at) {
    // The link is reached through the table entry, so it is taken out before the shift overwrites
    // that entry.
    m_blocks.Remove(&m_table[at]->link);
    std::memmove(m_table + at, m_table + at + 1, sizeof(CMEM*) * (m_count - at - 1));
    --m_count;
}

void CSystemHeapManager::Release(CMEM* block) {
    ReleaseInteriors(block);
    // The search goes by base, so this comes before base is cleared; likewise the size is returned
    // to the budget before it is zeroed.
    Remove(CountAtOrBelow(block->base) - 1);
    m_freeBytes += block->size;
    std::free(block->base);
    block->base = nullptr;
    block->size = 0;
    block->owner = nullptr;
    block->flags.store(kMemInPool);
    m_pool->GiveBack(block);
    ++m_generation;
}

// The generation a block last settled in is kept in the spare word of its header.
std::uint32_t CSystemHeapManager::Generation(const CMEM* block) const {
    std::uint32_t generation;
    std::memcpy(&generation, block->base + offsetof(MemBlockHeader, reserved), sizeof generation);
    return generation;
}

void CSystemHeapManager::SetGeneration(CMEM* block) {
    std::memcpy(block->base + offsetof(MemBlockHeader, reserved), &m_generation, sizeof m_generation);
}

bool CSystemHeapManager::Relocate(CMEM* block) {
    void* memory = nullptr;
    // Memory is obtained first, so a failure leaves the block untouched.
    if (posix_memalign(&memory, kMemAlignment, block->size) != 0) return false;
    // The same protocol as a move in a region heap (see CMemoryManager::MoveBlock).
    block->flags.fetch_or(kMemMoving);
    // Compact has already tested the lock, but one may have been taken since; with the moving mark
    // set, this second look decides.
    if (block->IsLocked()) {
        block->flags.fetch_and(~kMemMoving);
        std::free(memory);
        return false;
    }
    block->lockCount.fetch_add(1);
    std::uint8_t* const old = block->base;
    std::memcpy(memory, old, block->size);
    // Must run while base still holds the old address, or the search would miss the entry.
    Remove(CountAtOrBelow(old) - 1);
    block->base = static_cast<std::uint8_t*>(memory);
    const std::ptrdiff_t distance = block->base - old;
    // Interior handles keep their offset: a block going from 0x1000 to 0x5000 takes one at 0x1040
    // to 0x5040.
    for (CListNode* l = block->interiors.head; l; l = l->next) HandleOfLink(l)->base += distance;
    Insert(block);
    // The copy brought the old stamp along. Without a fresh one, Compact would pick this block
    // again on every restart and never finish.
    SetGeneration(block);
    block->lockCount.fetch_sub(1);
    block->flags.fetch_and(~kMemMoving);
    std::free(old);
    return true;
}

int CSystemHeapManager::Compact(int all) {
    CHeapGuard guard(*this);
    int moved = 0;
    // A moved block changes its place in the table: the walk starts over after each move.
    for (std::uint32_t i = 0; i < m_count;) {
        CMEM* block = m_table[i];
        if (!block->IsLocked() && Generation(block) != m_generation && Relocate(block)) {
            moved = 1;
            if (!all) break;
            i = 0;
        } else {
            ++i;
        }
    }
    return moved;
}

int CSystemHeapManager::Free(CMEM* handle) {
    CHeapGuard guard(*this);
    if (handle == nullptr) return 0;
    // A handle into the inside of a block stands for the whole block, so its parent is freed.
    if (handle->parent) handle = handle->parent;
    if (!(handle->flags.load() & kMemInUse) || handle->owner != this) return 0;
    Release(handle);
    return 1;
}

CMEM* CSystemHeapManager::FindUsedBlock(const void* address) {
    CHeapGuard guard(*this);
    const std::uint32_t below = CountAtOrBelow(address);
    if (below == 0) return nullptr;
    CMEM* block = m_table[below - 1];
    // Starting below the address is not enough, since it may lie in the gap after the block's end.
    return block->Contains(address) ? block : nullptr;
}

CMEM* CSystemHeapManager::BlockFromHeader(const std::uint8_t* data) {
    // Looked up first: the bytes in front of an address are read only inside a live block.
    CMEM* block = FindUsedBlock(data);
    return block && block->base + kMemHeaderSize == data ? block : nullptr;
}

int CSystemHeapManager::Owns(const void* address) const {
    return const_cast<CSystemHeapManager*>(this)->FindUsedBlock(address) ? 1 : 0;
}

int CSystemHeapManager::CheckBlocks(std::uint32_t& count) {
    CHeapGuard guard(*this);
    count = 0;
    std::uint64_t total = 0;
    CListNode* previous = nullptr;
    for (CListNode* l = m_blocks.head; l; l = l->next) {
        CMEM* h = HandleOfLink(l);
        // The bound on count is tested before the table is read at that index.
        if (l->prev != previous || count >= m_count || m_table[count] != h) return 0;
        if (h->owner != this || h->flags.load() != kMemInUse) return 0;
        if (count > 0 && m_table[count - 1]->base + m_table[count - 1]->size > h->base) return 0;
        total += h->size;
        previous = l;
        ++count;
    }
    // The sizes must add up to the budget spent: with a heap of 1000 and 700 free, the blocks must
    // total 300.
    return count == m_count && total == std::uint64_t{m_heapSize} - m_freeBytes ? 1 : 0;
}
