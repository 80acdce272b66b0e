// Resource tables: the index-linked slot lists, the sample and image pages with their
// least-recently-used queries, and the per-file pages of a driver's table.
#include "core/resource_table.h"

#include <cstring>
#include <vector>

#include "core/assertion.h"
#include "core/memory_broker.h"
#include "core/resource_manager.h"

// Keeps, for each driver, a record of its registered resources, as chains of slots linked by index
// and not by pointer. An id leads to its place directly: the file index picks the page (page 0 for
// the root, child i at page i + 1) and the entry number less one picks the slot. SizeFromResources
// must give the pages their slots before Add can chain anything. Add puts a resource at the head
// and Remove takes it out; FreeOldest asks the pages for the greatest age and has the owner evict
// that resource.
std::atomic<CMEM*> g_hPrimaryDriver{nullptr};
std::atomic<CMEM*> g_hSoundDriver{nullptr};
std::atomic<std::uint32_t> g_ImageUseCounter{0};
std::atomic<std::uint32_t> g_DrawCounter{0};

CMEM* AllocateSlotBlock(std::uint32_t bytes) {
    CMEM* block = nullptr;
    if (g_pMemBroker == nullptr || !g_pMemBroker->Allocate(block, bytes, 1, 1, "Resource slots")) {
        // The lock taken here is not given back, so the block stays locked for as long as the list
        // has it; SlotAccess adds its own lock on top.
        ReportAssertion("fEnoughMemory", "CTRESTAB", 30);
    }
    block->Lock();
    return block;
}

CResourceTable* TableOf(CMEM* driver) {
    return driver ? static_cast<CResourceTable*>(driver->Address()) : nullptr;
}

namespace {

// The list's lock and its slot array's lock for one operation.
class SlotAccess {
public:
    // The guard is a member declared before the base pointer, so the list is already locked when
    // its slot block is looked up, and FreeSlots on another thread cannot take the block away in
    // between.
    explicit SlotAccess(CIndexList& list) : m_list(list), m_guard(list) {
        m_base = list.Slots() ? static_cast<std::uint8_t*>(list.Slots()->Lock()) : nullptr;
    }
    ~SlotAccess() {
        // The block is unlocked here in the body; the guard lets the list go only afterwards, when
        // the members are destroyed.
        if (m_base) m_list.Slots()->Unlock();
    }
    SlotAccess(const SlotAccess&) = delete;
    SlotAccess& operator=(const SlotAccess&) = delete;
    std::uint8_t* base() const { return m_base; }

private:
    CIndexList& m_list;
    CLockGuard m_guard;
    std::uint8_t* m_base = nullptr;
};

} // namespace

// ---- the index list ------------------------------------------------------------------------

CIndexList::~CIndexList() {
    FreeSlots();
}

CMEM* CIndexList::MakeSlots(std::uint32_t count) {
    return MakeSlotsOf<CIndexSlot>(count);
}

// Drops the old slots with their chain and makes n new ones, none chained; with 0 the list is left
// without a block. The list's lock is taken again by FreeSlots and SlotAccess while held here, so
// it has to be one that its own thread can take repeatedly.
void CIndexList::SetCount(std::uint32_t n) {
    CLockGuard guard(*this);
    FreeSlots();
    if (n == 0) return;
    m_slots = MakeSlots(n);
    m_count = n;
    SlotAccess access(*this);
    for (std::uint32_t i = 0; i < n; ++i)
        At(access.base(), static_cast<std::int32_t>(i))->self = static_cast<std::int32_t>(i);
}

void CIndexList::FreeSlots() {
    CLockGuard guard(*this);
    // Only the slot block is freed. The resources whose handles stood in it are neither unloaded
    // nor released.
    if (m_slots && g_pMemBroker) g_pMemBroker->Free(m_slots);
    m_slots = nullptr;
    m_count = 0;
    m_head = kNoSlot;
}

// The slot must not be in the chain already. If slot 3 were the head and pushed again, its next
// and prev would both become 3 and the walk would never leave it; Add therefore unlinks first.
void CIndexList::PushFront(CMEM* value, std::int32_t i) {
    SlotAccess access(*this);
    if (!Valid(i)) return;
    CIndexSlot* slot = At(access.base(), i);
    slot->value = value;
    slot->prev = kNoSlot;
    slot->next = m_head;
    if (Valid(m_head)) At(access.base(), m_head)->prev = i;
    m_head = i;
}

void CIndexList::InsertAfter(CMEM* value, std::int32_t i, std::int32_t after) {
    SlotAccess access(*this);
    if (!Valid(i) || !Valid(after)) return;
    CIndexSlot* slot = At(access.base(), i);
    CIndexSlot* before = At(access.base(), after);
    slot->value = value;
    slot->prev = after;
    // The old successor is read before the link to it is overwritten. Putting 7 after 2 in the
    // chain 2, 5 gives 7 the links 2 and 5, then turns the prev of 5 and the next of 2 to 7.
    slot->next = before->next;
    if (Valid(before->next)) At(access.base(), before->next)->prev = i;
    before->next = i;
}

// Takes the slot out of the chain but leaves its value, so ResourceAt still returns the handle by
// index while Chained no longer does.
void CIndexList::Unlink(std::int32_t i) {
    SlotAccess access(*this);
    if (!Valid(i)) return;
    CIndexSlot* slot = At(access.base(), i);
    if (Valid(slot->prev)) {
        // A slot without a predecessor is either the head or not chained at all. The head moves
        // only in the first case; otherwise unlinking a loose slot would lose the whole chain.
        At(access.base(), slot->prev)->next = slot->next;
    } else if (m_head == i) {
        m_head = slot->next;
    }
    if (Valid(slot->next)) At(access.base(), slot->next)->prev = slot->prev;
    slot->prev = slot->next = kNoSlot;
}

// Exchanges the places of two slots in the chain; their values stay with their indexes.
void CIndexList::Swap(std::int32_t a, std::int32_t b) {
    SlotAccess access(*this);
    if (!Valid(a) || !Valid(b) || a == b) return;
    std::uint8_t* base = access.base();
    // Every link that pointed at a now points at b and the other way round.
    auto relink = [&](std::int32_t& link) {
        if (link == a) {
            link = b;
        } else if (link == b) {
            link = a;
        }
    };
    CIndexSlot* sa = At(base, a);
    CIndexSlot* sb = At(base, b);
    const std::int32_t neighbours[] = {sa->prev, sa->next, sb->prev, sb->next};
    std::int32_t ap = sa->prev, an = sa->next;
    sa->prev = sb->prev;
    sa->next = sb->next;
    sb->prev = ap;
    sb->next = an;
    // After the exchange, adjacent slots would point at themselves, and this turns those links
    // round. With the chain 1, 2 and a swap of both, slot 1 gets prev 1, corrected to 2, and slot
    // 2 gets next 2, corrected to 1, giving 2, 1.
    relink(sa->prev);
    relink(sa->next);
    relink(sb->prev);
    relink(sb->next);
    for (std::size_t k = 0; k < 4; ++k) {
        const std::int32_t n = neighbours[k];
        bool seen = false;
        for (std::size_t j = 0; j < k; ++j)
            seen = seen || neighbours[j] == n;
        // Each neighbour once: a slot next to both would otherwise be turned back.
        if (seen || !Valid(n) || n == a || n == b) continue;
        relink(At(base, n)->prev);
        relink(At(base, n)->next);
    }
    relink(m_head);
}

// Walks from the head, as no tail index is kept, so the cost grows with the chain. An empty list
// gives kNoSlot.
std::int32_t CIndexList::Tail() {
    SlotAccess access(*this);
    std::int32_t last = kNoSlot;
    // At most count steps, so that a broken chain cannot hold the caller.
    for (std::int32_t i = m_head, steps = 0; Valid(i) && std::uint32_t(steps) <= m_count;
         i = At(access.base(), i)->next, ++steps) {
        last = i;
    }
    return last;
}

CMEM* CIndexList::HeadValue() {
    SlotAccess access(*this);
    return Valid(m_head) ? At(access.base(), m_head)->value : nullptr;
}

CMEM* CIndexList::TailValue() {
    const std::int32_t tail = Tail();
    SlotAccess access(*this);
    return Valid(tail) ? At(access.base(), tail)->value : nullptr;
}

void CIndexList::CopyBytes(void* to, const void* from, std::uint32_t n) {
    std::memcpy(to, from, n);
}
void CIndexList::CopyWords16(void* to, const void* from, std::uint32_t n) {
    // The length is in bytes and is rounded down to whole words: 7 bytes copy 6. The 32-bit form
    // below likewise copies 8 of 10.
    std::memcpy(to, from, n / 2 * 2);
}
void CIndexList::CopyWords32(void* to, const void* from, std::uint32_t n) {
    std::memcpy(to, from, n / 4 * 4);
}
void CIndexList::FillBytes(void* to, std::uint8_t value, std::uint32_t n) {
    std::memset(to, value, n);
}
void CIndexList::FillWords16(void* to, std::uint16_t value, std::uint32_t n) {
    auto* p = static_cast<std::uint8_t*>(to);
    // The length is in bytes here too, and a remainder smaller than a word is left untouched.
    // Copying each word with memcpy lets the target have any alignment.
    for (std::uint32_t i = 0; i < n / 2; ++i)
        std::memcpy(p + 2 * i, &value, 2);
}
void CIndexList::FillWords32(void* to, std::uint32_t value, std::uint32_t n) {
    auto* p = static_cast<std::uint8_t*>(to);
    for (std::uint32_t i = 0; i < n / 4; ++i)
        std::memcpy(p + 4 * i, &value, 4);
}

// ---- pages ---------------------------------------------------------------------------------

CMEM* CResourcePage::MakeSlots(std::uint32_t count) {
    // The casts to CResourceSlot in the state and word methods rely on the block being made of
    // this slot type.
    return MakeSlotsOf<CResourceSlot>(count);
}

std::int32_t CResourcePage::TryUnload(std::int32_t) {
    return 0;
}

// Finding nothing makes FreeOldest pass over a page that keeps this version; the age and index are
// left as they came.
std::int32_t CResourcePage::FindOldest(std::int32_t&, std::int32_t&) {
    return 0;
}

void CResourcePage::CopyFrom(CResourcePage&) {}

std::uint32_t CResourcePage::StateOf(std::int32_t i) {
    SlotAccess access(*this);
    // An index outside the page reads as empty, so IsPrepared answers 0 for it.
    return Valid(i) ? static_cast<CResourceSlot*>(At(access.base(), i))->state : SlotState::kEmpty;
}

void CResourcePage::SetState(std::int32_t i, std::uint32_t state) {
    SlotAccess access(*this);
    if (Valid(i)) static_cast<CResourceSlot*>(At(access.base(), i))->state = state;
}

std::uintptr_t CResourcePage::WordOf(std::int32_t i) {
    SlotAccess access(*this);
    return Valid(i) ? static_cast<CResourceSlot*>(At(access.base(), i))->word : 0;
}

void CResourcePage::SetWord(std::int32_t i, std::uintptr_t word) {
    SlotAccess access(*this);
    if (Valid(i)) static_cast<CResourceSlot*>(At(access.base(), i))->word = word;
}

CMEM* CResourcePage::ResourceAt(std::int32_t i) {
    SlotAccess access(*this);
    return Valid(i) ? At(access.base(), i)->value : nullptr;
}

// Gathers handles from the head on, skipping null values and stopping at the capacity. No
// references are taken, so the resources must outlive the caller's use of them.
std::uint32_t CResourcePage::Chained(CMEM** out, std::uint32_t capacity) {
    SlotAccess access(*this);
    std::uint32_t n = 0;
    for (std::int32_t i = m_head; Valid(i) && n < capacity; i = At(access.base(), i)->next) {
        if (CMEM* value = At(access.base(), i)->value) out[n++] = value;
    }
    return n;
}

void CResourcePage::UnloadAll() {
    // The resources are gathered first: unloading lets the driver take them out of the chain.
    std::vector<CMEM*> resources(m_count);
    // The slot count is enough room, since a slot stands in the chain at most once. The list's
    // lock is free again once Chained returns, so the unloads run without it.
    resources.resize(Chained(resources.data(), m_count));
    for (CMEM* r : resources)
        ResourceOf(r)->Unload();
}

// Works in two passes: every gathered slot is emptied and unlinked before the first resource is
// loaded. The handles are copied out beforehand because Unlink clears the next link that a walk
// would follow.
void CResourcePage::ReloadAll() {
    std::vector<CMEM*> resources(m_count);
    resources.resize(Chained(resources.data(), m_count));
    for (CMEM* r : resources) {
        const std::int32_t slot = static_cast<std::int32_t>(ResourceEntry(ResourceOf(r)->Id())) - 1;
        SetState(slot, SlotState::kEmpty);
        Unlink(slot);
    }
    for (CMEM* r : resources)
        ResourceOf(r)->LoadNow();
}

// The age is both input and output: the caller passes the best found so far, and both arguments
// change only when this page matches or beats it. Starting from 0, the ages 3, 7, 7 from the head
// select the last slot; starting from 9, they select none and the result is 0.
std::int32_t CImagePage::FindOldest(std::int32_t& age, std::int32_t& index) {
    SlotAccess access(*this);
    std::int32_t found = 0;
    for (std::int32_t i = m_head; Valid(i); i = At(access.base(), i)->next) {
        auto* image = static_cast<CDriverResource*>(ResourceOf(At(access.base(), i)->value));
        if (image == nullptr || !image->DriverLoaded() || image->DriverPending() != 0) continue;
        const std::int32_t a = image->Age();
        // Equal ages: the one nearer the tail wins.
        if (a > 0 && a >= age) {
            age = a;
            index = i;
            found = 1;
        }
    }
    return found;
}

std::int32_t CImagePage::TryUnload(std::int32_t i) {
    auto* image = static_cast<CDriverResource*>(ResourceOf(ResourceAt(i)));
    if (image == nullptr) return 0;
    // An image another thread holds is in use and passed over, not waited for: the caller
    // holds the driver's lock, which a thread converting that image takes under its lock.
    if (!image->TryLock()) return 0;
    // Gives the image's lock back on each way out below, including after the eviction.
    struct Release {
        CDriverResource* image;
        ~Release() { image->Unlock(); }
    } release{image};
    // FindOldest looked without the image's lock, so its conditions are tested again now that the
    // lock is held, and a pending read also rules the image out.
    if (!image->DriverLoaded() || image->DriverPending() != 0 || image->Age() <= 0 ||
        image->PendingLength() != 0) {
        return 0;
    }
    image->Evict();
    return 1;
}

// Copies the slots as raw bytes. The links are indexes, so they keep their meaning in the other
// block, which pointers into the old one would not.
void CImagePage::CopyFrom(CResourcePage& other) {
    SlotAccess mine(*this);
    SlotAccess theirs(other);
    if (!mine.base() || !theirs.base()) return;
    m_head = other.Head();
    // The smaller slot size and the smaller count keep the copy inside both blocks, while each
    // side steps by its own slot size. Slots beyond the common count keep what they had.
    const std::uint32_t size = m_slotSize < other.SlotSize() ? m_slotSize : other.SlotSize();
    const std::uint32_t count = m_count < other.Count() ? m_count : other.Count();
    for (std::uint32_t i = 0; i < count; ++i) {
        CopyWords32(mine.base() + std::size_t(i) * m_slotSize,
                    theirs.base() + std::size_t(i) * other.SlotSize(), size);
    }
}

// ---- tables --------------------------------------------------------------------------------

void* CResourceTable::operator new(std::size_t size) {
    return MemNew(size);
}
void CResourceTable::operator delete(void* pointer) {
    MemDelete(pointer);
}

CResourceTable::~CResourceTable() {
    DeletePages();
}

// Frees the pages but unloads nothing; a table whose resources must go first has to call UnloadAll
// before this, as the sample table's destructor does.
void CResourceTable::DeletePages() {
    if (m_pages == nullptr) return;
    for (std::uint32_t i = 0; i < m_pageCount; ++i)
        delete m_pages[i];
    delete[] m_pages;
    m_pages = nullptr;
    m_pageCount = 0;
}

CResourcePage* CResourceTable::Page(std::uint32_t fileIndex) const {
    return m_pages && fileIndex < m_pageCount ? m_pages[fileIndex] : nullptr;
}

// Makes one page more than there are children, for the root. An unchanged count keeps the pages
// and their chains, while another count discards them all, so resources must be added again. The
// count with the root included has to fit in 16 bits.
void CResourceTable::SetPageCount(std::uint32_t children) {
    if (m_pages && m_pageCount == children + 1) return;
    DeletePages();
    m_pages = AllocPages(static_cast<std::uint16_t>(children + 1));
    m_pageCount = static_cast<std::uint16_t>(children + 1);
}

std::uint32_t CResourceTable::SizePage(std::uint32_t fileIndex, std::uint32_t entries) {
    CResourcePage* page = Page(fileIndex);
    if (page == nullptr) return m_slotSize;
    // A page that already has the right number of slots keeps its chain; any other count starts it
    // again empty.
    if (page->Count() != entries || page->Slots() == nullptr) {
        page->FreeSlots();
        page->SetCount(entries);
    }
    page->lastKnownCount = entries;
    m_slotSize = page->SlotSize();
    return m_slotSize;
}

void CResourceTable::SizeFromResources() {
    CVezRes* manager = g_pVezRes;
    CResourceFile* root = manager ? manager->Root() : nullptr;
    if (root == nullptr) return;
    // The pages must exist before they are sized, since SizePage does nothing for a missing one. A
    // null child leaves its page as it is.
    SetPageCount(root->ChildCount());
    SizePage(0, root->EntryCount());
    for (std::uint32_t i = 0; i < root->ChildCount(); ++i) {
        if (root->Child(i)) SizePage(i + 1, root->ChildEntryCount(i));
    }
}

void CResourceTable::Add(CResource& resource) {
    CResourcePage* page = Page(ResourceFileIndex(resource.Id()));
    if (page == nullptr) return;
    const std::int32_t slot = static_cast<std::int32_t>(ResourceEntry(resource.Id())) - 1;
    // A resource registered again moves to the head instead of being chained twice.
    page->Unlink(slot);
    page->PushFront(resource.Handle(), slot);
}

void CResourceTable::Remove(ResourceId id) {
    CResourcePage* page = Page(ResourceFileIndex(id));
    if (page == nullptr) return;
    const std::int32_t slot = static_cast<std::int32_t>(ResourceEntry(id)) - 1;
    // The state is cleared along with the link, because IsPrepared looks only at the state and
    // would still answer 1 for an unchained slot.
    page->SetState(slot, SlotState::kEmpty);
    page->Unlink(slot);
}

std::int32_t CResourceTable::IsPrepared(const CResource& resource) {
    CResourcePage* page = Page(ResourceFileIndex(resource.Id()));
    const std::int32_t slot = static_cast<std::int32_t>(ResourceEntry(resource.Id())) - 1;
    return page && page->StateOf(slot) == SlotState::kPrepared ? 1 : 0;
}

void CResourceTable::UnloadAll() {
    for (std::uint32_t i = 0; i < m_pageCount; ++i)
        m_pages[i]->UnloadAll();
}

std::int32_t CResourceTable::FreeOldest() {
    // A failed try mostly leaves a slot that no longer qualifies, so the slots bound the tries
    // (a slot another thread holds stays the oldest and uses them up: no room this time).
    std::uint32_t tries = 1;
    // Pages of 4 and 2 slots allow 7 tries; the extra one lets the search run at least once.
    for (std::uint32_t i = 0; i < m_pageCount; ++i)
        tries += m_pages[i]->Count();
    while (tries-- > 0) {
        // The age starts from 0 in each round; carried over, the age of a slot that failed would
        // hide the younger ones from the search.
        std::int32_t age = 0;
        std::int32_t slot = kNoSlot;
        CResourcePage* oldest = nullptr;
        for (std::uint32_t i = 0; i < m_pageCount; ++i) {
            // The best age goes from page to page, so a later page wins a tie.
            std::int32_t index = kNoSlot;
            if (m_pages[i]->FindOldest(age, index)) {
                oldest = m_pages[i];
                slot = index;
            }
        }
        if (oldest == nullptr) return 0;
        if (oldest->TryUnload(slot)) return 1;
    }
    return 0;
}

// Decides the page class, and with it how FindOldest and TryUnload behave. The caller owns the
// array and its pages, and DeletePages deletes both.
CResourcePage** CImageTable::AllocPages(std::uint16_t count) {
    auto** pages = new CResourcePage*[count];
    for (std::uint16_t i = 0; i < count; ++i)
        pages[i] = new CImagePage;
    return pages;
}

void CImageTable::CopyFrom(CResourceTable& other) {
    // Only pages this table already has are filled, so it must be sized before the copy; one
    // without a counterpart in the other table is left alone.
    for (std::uint32_t i = 0; i < m_pageCount; ++i) {
        if (CResourcePage* theirs = other.Page(i)) m_pages[i]->CopyFrom(*theirs);
    }
}

CResourcePage** CSampleTable::AllocPages(std::uint16_t count) {
    auto** pages = new CResourcePage*[count];
    for (std::uint16_t i = 0; i < count; ++i)
        pages[i] = new CSamplePage;
    return pages;
}

CSampleTable::~CSampleTable() {
    // The samples are unloaded here because the base destructor, which runs next, deletes the
    // pages that list them. The driver handle is cleared only afterwards, so it is still set
    // during the unloads.
    UnloadAll();
    g_hSoundDriver = nullptr;
}
