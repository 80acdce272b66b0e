// Memory handles and the handle pool.
#include "core/memory_handle.h"

#include <new>
#include <thread>

#include "core/memory_manager.h"

// ---- CMEM ---------------------------------------------------------------------------------

CMEM::CMEM(CMemoryManager* manager) : owner(manager) {}

// A handle with neither parent nor owner has no block to free and answers 0.
int CMEM::Free() {
    if (parent) return parent->Free();
    return owner ? owner->Free(this) : 0;
}

// An interior handle asks its parent, so every handle into one block gives the same answer. The
// counts are summed in 64 bits, so adding many 32-bit counts cannot overflow.
int CMEM::IsLocked() const {
    if (parent) return parent->IsLocked();
    std::int64_t total = lockCount.load();
    for (CListNode* l = interiors.head; l; l = l->next)
        total += HandleOfLink(l)->lockCount.load();
    return total != 0 ? 1 : 0;
}

// The end is exclusive: base 100 with size 32 holds 100 to 131, not 132. A handle of size 0
// contains nothing.
int CMEM::Contains(const void* address) const {
    const auto* a = static_cast<const std::uint8_t*>(address);
    return a >= base && a < base + size ? 1 : 0;
}

// The caller has already raised its lock count. The mover clears the mark whether it moved the
// block or gave up, so the wait ends either way.
void CMEM::WaitWhileMoving(const CMEM* block) {
    while (block->flags.load() & kMemMoving)
        std::this_thread::yield();
}

// ---- CHandlePool --------------------------------------------------------------------------

CHandlePool::CHandlePool(CMEM* items, std::uint32_t capacity)
    : m_items(items), m_capacity(capacity) {}

// Expects raw storage, since each item is constructed in place. Appending after the last link
// makes item 0 the first one taken.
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
    // The links lie inside the items just destroyed, so the list is dropped without walking it.
    // The storage itself is not released here.
    m_free.head = nullptr;
    m_free.count = 0;
}

// Answers null when the pool is empty. Apart from the pooled mark and the link, the handle keeps
// what its last user left, so the caller must set owner, parent, base, size and flags.
CMEM* CHandlePool::Take() {
    std::lock_guard lock(m_lock);
    CListNode* first = m_free.head;
    if (first == nullptr) return nullptr;
    CMEM* handle = HandleOfLink(first);
    // Off the head of the free list, as the list's Remove takes it (handle links are plain
    // links: no virtual call is needed).
    m_free.head = first->next;
    if (first->next) first->next->prev = nullptr;
    first->next = nullptr;
    --m_free.count;
    // Nobody else writes the flags of a handle in the pool: no read-modify-write is needed.
    handle->flags.store(handle->flags.load(std::memory_order_relaxed) & ~kMemInPool,
                        std::memory_order_release);
    ++m_inUse;
    if (m_inUse > m_maxInUse) m_maxInUse = m_inUse;
    return handle;
}

// The caller sets the pooled mark and takes the handle out of its old list first: the mark is not
// set here, and the link is overwritten. The handle given back last is taken next.
void CHandlePool::GiveBack(CMEM* handle) {
    std::lock_guard lock(m_lock);
    // Onto the head of the free list, as the list's InsertAfter with no node before it.
    CListNode* node = &handle->link;
    node->prev = nullptr;
    node->next = m_free.head;
    if (m_free.head) m_free.head->prev = node;
    m_free.head = node;
    ++m_free.count;
    --m_inUse;
}

int CHandlePool::Validate() const {
    std::lock_guard lock(m_lock);
    std::uint32_t length = 0;
    CListNode* previous = nullptr;
    for (CListNode* l = m_free.head; l; l = l->next) {
        // This also stops a list that loops back on itself, as a node reached twice cannot link
        // back to both predecessors.
        if (l->prev != previous) return 0;
        if (!(HandleOfLink(l)->flags.load() & kMemInPool)) return 0;
        previous = l;
        ++length;
    }
    // With capacity 8 and 3 in use, the list must hold exactly 5.
    return m_capacity - m_inUse == length ? 1 : 0;
}

// Unlike Validate, this does not compare the length with the number in use.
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
