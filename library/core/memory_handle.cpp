// Memory handles and the handle pool.
#include "core/memory_handle.h"

#include <new>
#include <thread>

#include "core/memory_manager.h"

// ---- CMEM ---------------------------------------------------------------------------------

CMEM::CMEM(CMemoryManager* manager) : owner(manager) {}

int CMEM::Free() {
    if (parent) return parent->Free();
    return owner ? owner->Free(this) : 0;
}

int CMEM::IsLocked() const {
    if (parent) return parent->IsLocked();
    std::int64_t total = lockCount.load();
    for (CListNode* l = interiors.head; l; l = l->next)
        total += HandleOfLink(l)->lockCount.load();
    return total != 0 ? 1 : 0;
}

int CMEM::Contains(const void* address) const {
    const auto* a = static_cast<const std::uint8_t*>(address);
    return a >= base && a < base + size ? 1 : 0;
}

void* CMEM::Lock() {
    lockCount.fetch_add(1);
    // Compaction marks a block before it checks its lock counts; a count raised while the
    // mark is set waits until the move is over (or abandoned) before reading the address.
    const CMEM* block = parent ? parent : this;
    while (block->flags.load() & kMemMoving)
        std::this_thread::yield();
    return base + offset;
}

// ---- CHandlePool --------------------------------------------------------------------------

CHandlePool::CHandlePool(CMEM* items, std::uint32_t capacity)
    : m_items(items), m_capacity(capacity) {}

void CHandlePool::Build() {
    std::lock_guard lock(m_lock);
    CListNode* last = nullptr;
    for (std::uint32_t i = 0; i < m_capacity; ++i) {
        CMEM* handle = new (&m_items[i]) CMEM(nullptr);
        m_free.InsertAfter(&handle->link, last);
        last = &handle->link;
    }
    m_inUse = 0;
    m_maxInUse = 0;
}

void CHandlePool::Destroy() {
    std::lock_guard lock(m_lock);
    for (std::uint32_t i = 0; i < m_capacity; ++i)
        m_items[i].~CMEM();
    m_free.head = nullptr;
    m_free.count = 0;
}

CMEM* CHandlePool::Take() {
    std::lock_guard lock(m_lock);
    if (m_free.head == nullptr) return nullptr;
    CMEM* handle = HandleOfLink(m_free.head);
    m_free.Remove(m_free.head);
    // Nobody else writes the flags of a handle in the pool: no read-modify-write is needed.
    handle->flags.store(handle->flags.load(std::memory_order_relaxed) & ~kMemInPool,
                        std::memory_order_release);
    ++m_inUse;
    if (m_inUse > m_maxInUse) m_maxInUse = m_inUse;
    return handle;
}

void CHandlePool::GiveBack(CMEM* handle) {
    std::lock_guard lock(m_lock);
    m_free.InsertAfter(&handle->link, nullptr);
    --m_inUse;
}

int CHandlePool::Validate() const {
    std::lock_guard lock(m_lock);
    std::uint32_t length = 0;
    CListNode* previous = nullptr;
    for (CListNode* l = m_free.head; l; l = l->next) {
        if (l->prev != previous) return 0;
        if (!(HandleOfLink(l)->flags.load() & kMemInPool)) return 0;
        previous = l;
        ++length;
    }
    return m_capacity - m_inUse == length ? 1 : 0;
}

int CHandlePool::CheckFreeList(std::uint32_t& walked) const {
    std::lock_guard lock(m_lock);
    walked = 0;
    CListNode* previous = nullptr;
    for (CListNode* l = m_free.head; l; l = l->next) {
        if (l->prev != previous || !(HandleOfLink(l)->flags.load() & kMemInPool)) return 0;
        previous = l;
        ++walked;
    }
    return 1;
}

std::uint32_t CHandlePool::IndexOf(const CMEM* handle) const {
    // Compared as numbers: the address may be anything, not only an item of this pool.
    const auto first = reinterpret_cast<std::uintptr_t>(m_items);
    const auto address = reinterpret_cast<std::uintptr_t>(handle);
    if (address < first || address - first >= std::uintptr_t{m_capacity} * sizeof(CMEM))
        return kNoIndex;
    if ((address - first) % sizeof(CMEM) != 0) return kNoIndex;
    return static_cast<std::uint32_t>((address - first) / sizeof(CMEM));
}

CMEM* CHandlePool::HandleAt(std::uint32_t index) const {
    return index < m_capacity ? &m_items[index] : nullptr;
}
