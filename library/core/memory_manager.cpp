// The memory manager: best fit, splitting, merging, compaction, lookups and reports.
#include "core/memory_manager.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

#include "core/output_stream.h"
#include "core/subsystem.h"

namespace {

// Report text in system memory, so that formatting a report never allocates from the heap
// it describes.
class ReportText {
public:
    ReportText() = default;
    ~ReportText() { std::free(m_text); }
    ReportText(const ReportText&) = delete;
    ReportText& operator=(const ReportText&) = delete;

    void Reserve(std::size_t bytes) {
        m_text = static_cast<char*>(std::malloc(bytes));
        m_size = m_text ? bytes : 0;
        if (m_text) m_text[0] = 0;
    }
    // Appends; text that does not fit the reserved room is cut.
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (m_used + 1 >= m_size) return;
        va_list arguments;
        va_start(arguments, format);
        const int n = std::vsnprintf(m_text + m_used, m_size - m_used, format, arguments);
        va_end(arguments);
        if (n > 0) m_used = std::min(m_size - 1, m_used + static_cast<std::size_t>(n));
    }
    const char* Text() const { return m_text ? m_text : ""; }

private:
    char* m_text = nullptr;
    std::size_t m_size = 0;
    std::size_t m_used = 0;
};

std::uintptr_t AlignUp(std::uintptr_t value, std::uintptr_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

CMEM* NextBlock(const CMEM* handle) {
    return HandleOfLink(handle->link.next);
}
CMEM* PreviousBlock(const CMEM* handle) {
    return HandleOfLink(handle->link.prev);
}

// A block's link into the list after another block, and out of it again, as the list's own
// calls do for nodes that neither start nor end it: block links are plain links, so the
// node's virtual calls are not needed.
void LinkBlockAfter(CList& blocks, CMEM* block, CMEM* after) {
    CListNode* node = &block->link;
    CListNode* next = after->link.next;
    node->prev = &after->link;
    node->next = next;
    if (next) next->prev = node;
    after->link.next = node;
    ++blocks.count;
}
void UnlinkBlockAfterFirst(CList& blocks, CMEM* block) {
    CListNode* node = &block->link;
    node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
    node->prev = nullptr;
    node->next = nullptr;
    --blocks.count;
}

bool IsFree(const CMEM* handle) {
    return handle->flags.load() & kMemFree;
}
bool IsUsed(const CMEM* handle) {
    return handle->flags.load() & kMemInUse;
}

} // namespace

// The main heap's manager sits at the start of its region, and the heap's size, which reports
// show, depends on the manager's. (Its own heap lock, which Lock and Unlock take in place of
// the lockable's section, fits in what the manager always had.)
static_assert(sizeof(CMemoryManager) == 320);

CMemoryManager::CMemoryManager(void* region, std::uint32_t areaSize, CHandlePool* pool,
                               std::uint32_t managerFlags, const char*, std::uint8_t alignment) {
    flags = managerFlags;
    m_alignment = alignment ? alignment : 4;
    m_pool = pool;
    Construct(static_cast<std::uint8_t*>(region), areaSize, true);
}

CMemoryManager::CMemoryManager(void* region, std::uint32_t areaSize, CHandlePool* pool,
                               std::uint32_t managerFlags, std::uint8_t alignment, NoFreeBlock) {
    flags = managerFlags;
    m_alignment = alignment ? alignment : 4;
    m_pool = pool;
    Construct(static_cast<std::uint8_t*>(region), areaSize, false);
}

CMemoryManager::CMemoryManager(void* region, std::uint32_t areaSize, CMEM* handles,
                               std::uint32_t handleCount, std::uint32_t managerFlags, const char*,
                               std::uint8_t alignment) {
    flags = managerFlags;
    m_alignment = alignment ? alignment : 4;
    std::uint8_t* start =
        MakeOwnPool(static_cast<std::uint8_t*>(region), areaSize, handles, handleCount);
    Construct(start, areaSize, true);
}

CMemoryManager::CMemoryManager(void* region, std::uint32_t areaSize, CMEM* handles,
                               std::uint32_t handleCount, std::uint32_t managerFlags,
                               std::uint8_t alignment, NoFreeBlock) {
    flags = managerFlags;
    m_alignment = alignment ? alignment : 4;
    std::uint8_t* start =
        MakeOwnPool(static_cast<std::uint8_t*>(region), areaSize, handles, handleCount);
    Construct(start, areaSize, false);
}

std::uint8_t* CMemoryManager::MakeOwnPool(std::uint8_t* start, std::uint32_t& areaSize,
                                          CMEM* handles, std::uint32_t handleCount) {
    if (handles == nullptr) {
        // The store takes its bytes from the start of the area, which shrinks by them (and
        // there are only as many handles as the area has room for). The handle objects are
        // larger on this build than the bytes they stand for: they live in a side array.
        handleCount = std::min(handleCount, areaSize / kCarvedHandleBytes);
        const std::uint32_t used = handleCount * kCarvedHandleBytes;
        m_sideHandles = static_cast<CMEM*>(std::malloc(sizeof(CMEM) * std::size_t{handleCount}));
        if (m_sideHandles == nullptr) handleCount = 0;
        handles = m_sideHandles;
        areaSize -= used;
        start += used;
        flags |= kMemMgrGrowPool;
        m_ownsHandles = true;
    }
    m_ownPool.emplace(handles, handleCount);
    m_ownPool->Build();
    if (m_ownsHandles) {
        // Carved handles are this manager's from the start.
        for (std::uint32_t i = 0; i < handleCount; ++i)
            handles[i].owner = this;
    }
    m_pool = &*m_ownPool;
    return start;
}

void (*CMemoryManager::carvedHandleDestroyed)(const CMEM*) = nullptr;

CMemoryManager::~CMemoryManager() {
    // Only a carved store is the manager's to destroy, handle by handle in array order.
    if (m_ownsHandles) {
        const std::uint32_t count = m_ownPool->GetCapacity();
        for (std::uint32_t i = 0; i < count; ++i) {
            CMEM* handle = m_ownPool->HandleAt(i);
            handle->~CMEM();
            if (carvedHandleDestroyed) carvedHandleDestroyed(handle);
        }
        std::free(m_sideHandles);
    }
}

int CMemoryManager::ValidateHandles(std::uint32_t& count) const {
    CHeapGuard guard(*this);
    return m_pool->CheckFreeList(count);
}

void CMemoryManager::Construct(std::uint8_t* region, std::uint32_t areaSize, bool withFreeBlock) {
    compactionAllowed = 1;
    m_mostUsed = 0;
    // The block map's text sits at the region start: one letter per handle and room to spare.
    const std::uintptr_t capacity = m_pool->GetCapacity();
    const auto start = reinterpret_cast<std::uintptr_t>(region);
    const std::uintptr_t end = start + areaSize;
    std::uintptr_t heap = AlignUp(start + capacity + 4, m_alignment);
    if (capacity + 4 <= areaSize) {
        m_mapText = reinterpret_cast<char*>(region);
        m_mapRoom = static_cast<std::uint32_t>(capacity);
        std::memset(region, 0, capacity);
    } else {
        m_mapText = m_noMap;
        m_mapRoom = 0;
    }
    if (heap > end) heap = end;
    m_heapStart = reinterpret_cast<std::uint8_t*>(heap);
    // Every block is a multiple of the alignment: a tail too short for one unit is not used.
    m_heapSize = static_cast<std::uint32_t>((end - heap) / m_alignment * m_alignment);
    m_freeBytes = m_heapSize;
    if (!withFreeBlock) return;

    CMEM* block = m_heapSize ? m_pool->Take() : nullptr;
    if (block == nullptr) {
        // No room or no handle: a heap without blocks, from which every allocation fails.
        m_heapSize = m_freeBytes = 0;
        return;
    }
    block->owner = this;
    block->parent = nullptr;
    block->base = m_heapStart;
    block->size = m_heapSize;
    block->flags.store(kMemFree);
    m_blocks.InsertAfter(&block->link, nullptr);
    IndexAdd(block);
}

// ---- the free-block index -----------------------------------------------------------------

std::uint32_t CMemoryManager::PlaceOf(const CMEM* block) const {
    // The block list runs up the addresses, or down them in a downwards heap: the place is
    // the distance from the heap's start, or from its end.
    return static_cast<std::uint32_t>((flags & kMemMgrDownwards)
                                          ? m_heapStart + m_heapSize - block->base
                                          : block->base - m_heapStart);
}

// Every block's handle comes from the manager's pool, so its place there keys the index.

void CMemoryManager::IndexAdd(CMEM* block) {
    if (m_indexLost) return;
    if (!m_freeIndex.Insert(m_pool->IndexOfItem(block), block->size, PlaceOf(block)))
        m_indexLost = true;
}

void CMemoryManager::IndexReplace(CMEM* block, CMEM* rest) {
    if (m_indexLost) return;
    if (!m_freeIndex.Replace(m_pool->IndexOfItem(block), m_pool->IndexOfItem(rest), rest->size,
                             PlaceOf(rest)))
        m_indexLost = true;
}

void CMemoryManager::IndexDrop(CMEM* block) {
    if (!m_indexLost) m_freeIndex.Erase(m_pool->IndexOfItem(block));
}

CMEM* CMemoryManager::WalkForBestFit(const CList& blocks, std::uint32_t need) {
    CMEM* best = nullptr;
    for (CListNode* l = blocks.head; l; l = l->next) {
        CMEM* h = HandleOfLink(l);
        const std::uint32_t f = h->flags.load();
        if (!(f & kMemFree) || (f & kMemMoving) || h->size < need) continue;
        // Strictly smaller: among equal sizes the first in list order stays.
        if (best == nullptr || h->size < best->size) best = h;
        if (h->size == need) break; // nothing can fit better
    }
    return best;
}

CMEM* CMemoryManager::FindBestFit(std::uint32_t need) {
    if (m_indexLost) return WalkForBestFit(m_blocks, need);
    const std::uint32_t index = m_freeIndex.LowerBound(need);
    CMEM* best = index == CFreeBlockIndex::kNone ? nullptr : m_pool->HandleAt(index);
    // A block being moved is passed over; the walk knows how (moves finish under the lock,
    // so this is not met in practice).
    if (best && (best->flags.load() & kMemMoving)) return WalkForBestFit(m_blocks, need);
    return best;
}

// ---- allocation ---------------------------------------------------------------------------

int CMemoryManager::Allocate(CMEM*& out, std::uint32_t size, const char* description) {
    bool outOfHandles = false;
    bool taken = false;
    {
        CHeapGuard guard(*this);
        out = nullptr;
        // A request whose size and header overflow 32 bits is refused, not wrapped to a tiny block.
        const std::uint64_t need64 = AlignUp(std::uint64_t{size} + kMemHeaderSize, m_alignment);
        if (need64 > std::numeric_limits<std::uint32_t>::max()) return 0;
        const auto need = static_cast<std::uint32_t>(need64);
        if (m_freeBytes < need) return 0;

        CMEM* best = nullptr;
        while ((best = FindBestFit(need)) == nullptr) {
            if (!compactionAllowed || !Compact(1)) return 0;
        }

        // A split hands the block's entry in the free-block index to the rest.
        const bool split = best->size > need64 + kMemSplitSlack;
        if (split && !Split(best, need)) outOfHandles = true;
        if (outOfHandles && LibSetupForm()) {
            // The set-up form hands out no block it could not split: it stays free (and in
            // the index) and the allocation fails.
        } else {
            if (!split || outOfHandles) IndexDrop(best);
            // Flags change under the manager's lock and never touch the moving mark, whose
            // order against the lock counts is what CMEM::Lock relies on: a release store is
            // enough.
            best->flags.store(kMemInUse, std::memory_order_release);
            best->SetDescription(description);
            m_freeBytes -= best->size;
            m_mostUsed = std::max(m_mostUsed, m_heapSize - m_freeBytes);
            WriteHeader(best);
            out = best;
            taken = true;
        }
    }
    // Written once the lock is given back: writing a stream may itself allocate.
    if (outOfHandles) ReportOutOfHandles();
    return taken ? 1 : 0;
}

void CMemoryManager::WriteHeader(CMEM* block) {
    block->offset = kMemHeaderSize;
    const MemBlockHeader header{kMemBlockTag, 0, block};
    std::memcpy(block->base, &header, sizeof header);
}

void CMemoryManager::ReportOutOfHandles() {
    COutputStream* stream = cerr;
    if (stream == nullptr) return;
    std::lock_guard lock(stream->Mutex());
    *stream << "Out of CMEMs - I only have " << m_pool->GetCapacity() << "\n";
    Report(*stream);
}

int CMemoryManager::Split(CMEM* block, std::uint32_t need) {
    CMEM* rest = m_pool->Take();
    if (rest == nullptr && (flags & kMemMgrGrowPool) && !LibSetupForm()) {
        m_pool->Grow();
        rest = m_pool->Take();
    }
    if (rest == nullptr) return 0;
    const std::uint32_t remainder = block->size - need;
    rest->owner = this;
    rest->parent = nullptr;
    rest->size = remainder;
    rest->flags.store(kMemFree, std::memory_order_release);
    rest->offset = kMemHeaderSize;
    if (flags & kMemMgrDownwards) {
        rest->base = block->base;
        block->base += remainder;
    } else {
        rest->base = block->base + need;
    }
    block->size = need;
    LinkBlockAfter(m_blocks, rest, block);
    IndexReplace(block, rest);
    return 1;
}

void CMemoryManager::Merge(CMEM* first, CMEM* second) {
    first->size += second->size;
    UnlinkBlockAfterFirst(m_blocks, second); // it follows first
    if (flags & kMemMgrDownwards) first->base = second->base;
    second->flags.store(kMemInPool, std::memory_order_release);
    second->owner = nullptr;
    m_pool->GiveBack(second);
}

void CMemoryManager::ReleaseInteriors(CMEM* block) {
    while (block->interiors.head) {
        CMEM* interior = HandleOfLink(block->interiors.head);
        block->interiors.Remove(block->interiors.head);
        interior->flags.store(kMemInPool, std::memory_order_release);
        interior->parent = nullptr;
        interior->owner = nullptr;
        interior->offset = kMemHeaderSize;
        interior->lockCount.store(0);
        m_pool->GiveBack(interior);
    }
}

int CMemoryManager::Free(CMEM* handle) {
    CHeapGuard guard(*this);
    if (handle == nullptr) return 0;
    if (handle->parent) handle = handle->parent;
    if (!IsUsed(handle) || handle->owner != this) return 0;
    handle->flags.store(kMemFree, std::memory_order_release);
    ReleaseInteriors(handle);
    m_freeBytes += handle->size;
    CMEM* merged = handle;
    if (CMEM* previous = PreviousBlock(handle); previous && IsFree(previous)) {
        // It stays in the free-block index: its entry takes the merged size below.
        Merge(previous, handle);
        merged = previous;
    }
    if (CMEM* next = NextBlock(merged); next && IsFree(next)) {
        IndexDrop(next);
        Merge(merged, next);
    }
    IndexAdd(merged);
    return 1;
}

int CMemoryManager::Resize(CMEM*, std::uint32_t) {
    // Blocks are never resized.
    CHeapGuard guard(*this);
    return 1;
}

// ---- compaction ---------------------------------------------------------------------------

int CMemoryManager::Compact(int all) {
    CHeapGuard guard(*this);
    int moved = 0;
    CListNode* l = m_blocks.head;
    while (l && l->next) {
        CMEM* p = HandleOfLink(l);
        CMEM* q = HandleOfLink(l->next);
        if (IsFree(p) && IsUsed(q) && !p->IsLocked() && !q->IsLocked() && MoveBlock(p, q)) {
            moved = 1;
            if (!all) break;
            // q now stands where p was; the walk goes on from it.
            l = &q->link;
        }
        l = l->next;
    }
    return moved;
}

int CMemoryManager::MoveBlock(CMEM* p, CMEM* q) {
    CHeapGuard guard(*this);
    if (!IsFree(p) || !IsUsed(q) || NextBlock(p) != q) return 0;
    // The marks go up before the counts are looked at. CMEM::Lock raises the count before it
    // looks at the mark, so either the move sees the count and gives up, or the lock sees
    // the mark and waits until the block has its new address.
    p->flags.fetch_or(kMemMoving);
    q->flags.fetch_or(kMemMoving);
    if (q->IsLocked() || p->IsLocked()) {
        p->flags.fetch_and(~kMemMoving);
        q->flags.fetch_and(~kMemMoving);
        return 0;
    }
    p->lockCount.fetch_add(1);
    q->lockCount.fetch_add(1);
    IndexDrop(p);

    std::uint8_t* const freeBase = p->base;
    std::uint8_t* const usedBase = q->base;
    std::uint8_t* newUsedBase;
    if (flags & kMemMgrDownwards) {
        // Mirror image: the used block (lower) rises to the top of the free one (higher).
        newUsedBase = freeBase + p->size - q->size;
        std::memmove(newUsedBase, usedBase, q->size);
        p->base = usedBase;
    } else {
        newUsedBase = freeBase;
        std::memmove(newUsedBase, usedBase, q->size);
        p->base = freeBase + q->size;
    }
    const std::ptrdiff_t distance = newUsedBase - usedBase;
    for (CListNode* l = q->interiors.head; l; l = l->next)
        HandleOfLink(l)->base += distance;
    q->base = newUsedBase;
    m_blocks.Swap(&p->link, &q->link);

    p->lockCount.fetch_sub(1);
    q->lockCount.fetch_sub(1);
    p->flags.fetch_and(~kMemMoving);
    q->flags.fetch_and(~kMemMoving);

    if (CMEM* next = NextBlock(p); next && IsFree(next)) {
        IndexDrop(next);
        Merge(p, next);
    }
    IndexAdd(p);
    return 1;
}

// ---- lookups ------------------------------------------------------------------------------

bool CMemoryManager::IsOwnBlock(const CMEM* handle) const {
    // The pool check first: only then is the address known to be a handle that may be read.
    if (m_pool->IndexOf(handle) == CHandlePool::kNoIndex) return false;
    const std::uint32_t f = handle->flags.load();
    return handle->owner == this && handle->parent == nullptr && !(f & kMemInPool) &&
           (f & (kMemFree | kMemInUse));
}

CMEM* CMemoryManager::FindUsedBlock(const void* address) {
    // The data pointer of a block that holds no data (a request of 0 bytes) lies at its end,
    // which is where the next block starts: it belongs to the empty block, not the next one.
    const auto* a = static_cast<const std::uint8_t*>(address);
    CMEM* startingThere = nullptr;
    for (CListNode* l = m_blocks.head; l; l = l->next) {
        CMEM* h = HandleOfLink(l);
        if (!IsUsed(h)) continue;
        if (a == h->base + kMemHeaderSize) return h;
        if (h->Contains(a)) {
            if (a != h->base) return h;
            startingThere = h;
        }
    }
    return startingThere;
}

CMEM* CMemoryManager::BlockFromHeader(const std::uint8_t* data) {
    if (!Owns(data) || data < m_heapStart + kMemHeaderSize) return nullptr;
    MemBlockHeader header;
    std::memcpy(&header, data - kMemHeaderSize, sizeof header);
    if (header.tag != kMemBlockTag) return nullptr;
    // A tag alone proves nothing (any data may hold those bytes): the handle must be an
    // in-use block of this manager that starts right there.
    CMEM* block = header.handle;
    if (!IsOwnBlock(block) || !IsUsed(block) || block->base + kMemHeaderSize != data)
        return nullptr;
    return block;
}

CMEM* CMemoryManager::HandleFromHeader(void* data) {
    CHeapGuard guard(*this);
    auto* d = static_cast<const std::uint8_t*>(data);
    if (CMEM* block = BlockFromHeader(d)) return block;
    // No tag: only the element pointer of an array (behind the count word at the data start)
    // inside a block in use is accepted; anything else has no handle and nothing is changed.
    CMEM* block = FindUsedBlock(d);
    if (block == nullptr || d != block->base + kMemHeaderSize + kArrayCookieOffset) return nullptr;
    block->offset = kMemHeaderSize + kArrayCookieOffset;
    return block;
}

CMEM* CMemoryManager::HandleFromPointer(const void* address) {
    CHeapGuard guard(*this);
    auto* a = static_cast<const std::uint8_t*>(address);
    if (CMEM* block = BlockFromHeader(a)) return block;
    CMEM* block = FindUsedBlock(a);
    if (block == nullptr) return nullptr;
    if (a == block->base + kMemHeaderSize) return block;
    if (a == block->base + kMemHeaderSize + kArrayCookieOffset) {
        block->offset = kMemHeaderSize + kArrayCookieOffset;
        return block;
    }
    for (CListNode* l = block->interiors.head; l; l = l->next) {
        CMEM* interior = HandleOfLink(l);
        if (interior->base == a) return interior;
    }
    CMEM* interior = m_pool->Take();
    if (interior == nullptr) return nullptr;
    interior->owner = this;
    interior->parent = block;
    interior->base = const_cast<std::uint8_t*>(a);
    interior->offset = 0;
    interior->size = 0;
    interior->flags.store(kMemInUse);
    block->interiors.InsertAfter(&interior->link, nullptr);
    return interior;
}

CMEM* CMemoryManager::BlockHandleFromPointer(const void* address) {
    CHeapGuard guard(*this);
    // The block's own handle, found without making an interior handle on the way.
    auto* a = static_cast<const std::uint8_t*>(address);
    if (CMEM* block = BlockFromHeader(a)) return block;
    CMEM* block = FindUsedBlock(a);
    if (block && a == block->base + kMemHeaderSize + kArrayCookieOffset) {
        block->offset = kMemHeaderSize + kArrayCookieOffset;
    }
    return block;
}

std::uint32_t CMemoryManager::GetMaxUsed() const {
    CHeapGuard guard(*this);
    return m_mostUsed;
}

std::uint32_t CMemoryManager::GetUsed() const {
    CHeapGuard guard(*this);
    return m_heapSize - m_freeBytes;
}

std::uint32_t CMemoryManager::GetFree() const {
    CHeapGuard guard(*this);
    return m_freeBytes;
}

int CMemoryManager::Owns(const void* address) const {
    // The heap's end too: the data pointer of an empty last block lies there. No block of
    // any heap has its data there, so no other heap is robbed of an address.
    auto* a = static_cast<const std::uint8_t*>(address);
    return a >= m_heapStart && a <= m_heapStart + m_heapSize ? 1 : 0;
}

int CMemoryManager::OwnsHandle(const CMEM* handle) const {
    // A block handle is owned when it is in the block list; its owner, flags and pool place
    // say the same without a walk.
    CHeapGuard guard(*this);
    if (m_pool->IndexOf(handle) == CHandlePool::kNoIndex) return 0;
    if (handle->parent) handle = handle->parent;
    return IsOwnBlock(handle) ? 1 : 0;
}

// ---- checks and reports -------------------------------------------------------------------

int CMemoryManager::Validate() {
    std::uint32_t count = 0;
    return CheckBlocks(count) && m_pool->Validate() ? 1 : 0;
}

int CMemoryManager::CheckBlocks(std::uint32_t& count) {
    CHeapGuard guard(*this);
    count = 0;
    std::uint64_t freeTotal = 0;
    std::uint64_t total = 0;
    const bool down = flags & kMemMgrDownwards;
    CListNode* previous = nullptr;
    for (CListNode* l = m_blocks.head; l; l = l->next) {
        CMEM* h = HandleOfLink(l);
        if (l->prev != previous || h->owner != this) return 0;
        const std::uint32_t f = h->flags.load();
        if (!(f & (kMemFree | kMemInUse)) || (f & kMemInPool)) return 0;
        if (CMEM* next = NextBlock(h)) {
            if (!down && (h->base + h->size > next->base)) return 0;
            if (down && (next->base + next->size > h->base)) return 0;
        }
        if (f & kMemFree) freeTotal += h->size;
        total += h->size;
        previous = l;
        ++count;
    }
    return freeTotal == m_freeBytes && total == m_heapSize ? 1 : 0;
}

char CMemoryManager::MapLetter(const CMEM* h) {
    const std::uint32_t f = h->flags.load();
    if (f & kMemMoving) return (f & kMemFree) ? 'g' : 'd';
    if (h->IsLocked()) return 'l';
    if (f & kMemFree) return 'f';
    if (f & kMemInUse) return 'a';
    return 'e';
}

const char* CMemoryManager::GetBlockMap() {
    CHeapGuard guard(*this);
    std::uint32_t i = 0;
    for (CListNode* l = m_blocks.head; l && i < m_mapRoom; l = l->next) {
        m_mapText[i++] = MapLetter(HandleOfLink(l));
    }
    m_mapText[i] = 0;
    return m_mapText;
}

void CMemoryManager::Report(COutputStream& stream) {
    if (reportBrief) {
        ShortReport(stream);
    } else {
        LongReport(stream);
    }
}

// The reports take the stream's lock before the manager's, the order every stream write
// takes them in when a sink allocates.

// The reports are formatted into system memory under the manager's lock and written out
// after it is released: a sink can take locks of its own and allocate under them (the text
// window does), so writing while holding the heap's lock could deadlock against it.
void CMemoryManager::ShortReport(COutputStream& stream) {
    ReportText text;
    {
        CHeapGuard guard(*this);
        text.Reserve(96 + m_pool->GetCapacity());
        text.Printf("fl=%08x:tot=%08x:fr=%08x:max=%08x:maxcmem=%u :%s\n", flags, m_heapSize,
                    m_freeBytes, m_mostUsed, m_pool->GetMaxInUse(), GetBlockMap());
    }
    stream << text.Text();
}

void CMemoryManager::LongReport(COutputStream& stream) {
    ReportText text;
    {
        CHeapGuard guard(*this);
        text.Reserve(192 + std::size_t{64} * static_cast<std::size_t>(m_blocks.count));
        // The library has no text for the flags: it prints "(null)".
        text.Printf("Flags= (null)\nTotal Size= %08x\nFree size= %08x\nMax size used= %08x\n"
                    "Max CMEM used= %u\n",
                    m_heapSize, m_freeBytes, m_mostUsed, m_pool->GetMaxInUse());
        for (CListNode* l = m_blocks.head; l; l = l->next) {
            CMEM* h = HandleOfLink(l);
            const char* description = h->GetDescription();
            // Eight digits: the low half of the address, which tells the blocks of one heap apart.
            text.Printf("%08x\t%08x  <%c>\t%s\n",
                        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(h->base)),
                        h->size, MapLetter(h), description ? description : "(null)");
        }
    }
    stream << text.Text();
}
