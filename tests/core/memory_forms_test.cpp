// Memory managers with a handle store of their own, in the game's form and in the set-up
// programs' form: the carve, taking and giving back handles, the free-list check, and what a
// split does when no handle is left.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/memory_handle.h"
#include "core/memory_manager.h"
#include "core/output_stream.h"
#include "support/lib_form.h"
#include "support/library_heap.h"

namespace {

using kalv::test::FormName;
using kalv::test::LibFormScope;

constexpr LibForm kForms[] = {LibForm::kGame, LibForm::kSetup};

// Rounds up to a multiple of alignment: AlignUp(260, 4) stays 260, AlignUp(261, 4) is 264. An
// alignment of 0 would divide by zero.
std::uint32_t AlignUp(std::uint32_t value, std::uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// An area for a carved manager: its handle bytes, its block map and room for blocks.
class CarvedHeap {
public:
    // Passes no handle array, so the manager carves its handles out of the region. The area is the
    // sum of handles, block map and heap bytes, which leaves exactly heapBytes for blocks. The
    // extra element makes up for the remainder lost in the division.
    CarvedHeap(std::uint32_t handles, std::uint32_t heapBytes)
        : area(handles * kCarvedHandleBytes + AlignUp(handles + 4, 4) + heapBytes),
          m_region(new std::max_align_t[area / sizeof(std::max_align_t) + 1]),
          manager(std::make_unique<CMemoryManager>(m_region.get(), area, nullptr, handles,
                                                   kMainHeapFlags, "Carved", 4)) {
        // Selects the short report that begins with "fl=", which the tests below compare against.
        manager->reportBrief = 1;
    }
    std::uint8_t* Region() const { return reinterpret_cast<std::uint8_t*>(m_region.get()); }
    CMEM* Alloc(std::uint32_t size) {
        CMEM* h = nullptr;
        return manager->Allocate(h, size, nullptr) ? h : nullptr;
    }
    // Counts the handles of free blocks as well as those of allocated ones.
    std::uint32_t InUse() const {
        return manager->Pool()->GetCapacity() - manager->Pool()->GetFreeCount();
    }

    // The order of members matters: area is used to build the next two, and the region must
    // precede the manager so that it is still there when the manager's destructor touches the
    // carved handles.
    std::uint32_t area;

private:
    std::unique_ptr<std::max_align_t[]> m_region;

public:
    std::unique_ptr<CMemoryManager> manager;
};

// Sends cerr to a capture for one scope.
class CerrCapture {
public:
    // Saves the old stream before redirecting. The destructor's body puts it back while the
    // capture still exists.
    CerrCapture() : m_previous(cerr) { cerr = &capture.stream; }
    ~CerrCapture() { cerr = m_previous; }
    // A copy would restore cerr a second time, perhaps after someone else had redirected it.
    CerrCapture(const CerrCapture&) = delete;
    CerrCapture& operator=(const CerrCapture&) = delete;
    kalv::test::ReportCapture capture;

private:
    COutputStream* m_previous;
};

TEST(MemoryManagerForms, CarvedStoreTakesFiftyTwoBytesAHandleAndCountsItsHandles) {
    for (LibForm form : kForms) {
        SCOPED_TRACE(FormName(form));
        LibFormScope scope(form);
        CarvedHeap heap(256, 4096);
        CMemoryManager& m = *heap.manager;
        // The constructor was given kMainHeapFlags alone; the manager adds the grow flag itself
        // when it carves its store.
        EXPECT_EQ(m.flags, kMainHeapFlags | kMemMgrGrowPool);
        EXPECT_EQ(m.Pool()->GetCapacity(), 256u);
        // 256 x 52 bytes go to the handles, then comes the block map of 256 + 4 bytes.
        const std::uint32_t map = AlignUp(256 + 4, 4);
        // 256 * 52 is 13312 and the map adds 260, so blocks start 13572 bytes into the region. Of
        // the area, 4096 bytes remain.
        EXPECT_EQ(m.HeapStart() - heap.Region(), std::ptrdiff_t{256 * 52 + map});
        EXPECT_EQ(m.HeapSize(), heap.area - 256 * 52 - map);
        EXPECT_EQ(heap.InUse(), 1u) << "the one free block holds a handle";

        CMEM* a = heap.Alloc(16);
        CMEM* b = heap.Alloc(16);
        CMEM* c = heap.Alloc(16);
        ASSERT_TRUE(a && b && c);
        EXPECT_EQ(a->owner, &m);
        EXPECT_EQ(heap.InUse(), 4u) << "three blocks and the rest";
        EXPECT_EQ(m.Free(b), 1);
        EXPECT_EQ(heap.InUse(), 4u) << "a free block between two in use keeps its handle";
        // a now lies next to the free b. The two become one block, leaving handles for that block,
        // for c and for the rest.
        EXPECT_EQ(m.Free(a), 1);
        EXPECT_EQ(heap.InUse(), 3u) << "merged: one handle given back";
        // The peak stays at 4 although a handle has come back.
        EXPECT_EQ(m.Pool()->GetMaxInUse(), 4u);
        std::uint32_t walked = 0;
        EXPECT_EQ(m.ValidateHandles(walked), 1);
        // The check walks the free list, so it counts the handles not in use: 256 - 3 = 253.
        EXPECT_EQ(walked, 256u - 3u);
        EXPECT_EQ(m.Validate(), 1);
    }
}

TEST(MemoryManagerForms, HandleCheckFindsABrokenFreeList) {
    // The free list runs in array order from handle 1 (handle 0 holds the free block).
    struct Case {
        const char* name;
        void (*breakIt)(CHandlePool& pool);
        // How many handles the check passes before it meets the fault. A break at handle 3 leaves
        // handles 1 and 2, so 2; at handle 5 it is 4; at the head it is 0. The sound list of eight
        // handles has 7.
        std::uint32_t walked;
    } cases[] = {
        {"sound", [](CHandlePool&) {}, 7},
        {"pooled mark missing on handle 3",
         [](CHandlePool& pool) { pool.HandleAt(3)->flags.fetch_and(~kMemInPool); }, 2},
        {"handle 5 links back to handle 1",
         [](CHandlePool& pool) { pool.HandleAt(5)->link.prev = &pool.HandleAt(1)->link; }, 4},
        {"the head links back to something",
         [](CHandlePool& pool) { pool.HandleAt(1)->link.prev = &pool.HandleAt(2)->link; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CarvedHeap heap(8, 1024);
        CHandlePool& pool = *heap.manager->Pool();
        // Saves all that any of the cases may change, so the same three lines can mend every one
        // of them.
        const std::uint32_t flags3 = pool.HandleAt(3)->flags.load();
        CListNode* prev1 = pool.HandleAt(1)->link.prev;
        CListNode* prev5 = pool.HandleAt(5)->link.prev;
        c.breakIt(pool);
        // A value that no case expects, so a count of 0 must have been written by the check
        // itself.
        std::uint32_t walked = 99;
        EXPECT_EQ(heap.manager->ValidateHandles(walked), c.walked == 7 ? 1 : 0);
        EXPECT_EQ(walked, c.walked);
        // Mended again, so that the manager's destructor meets a sound store.
        pool.HandleAt(3)->flags.store(flags3);
        pool.HandleAt(1)->link.prev = prev1;
        pool.HandleAt(5)->link.prev = prev5;
    }
}

TEST(MemoryManagerForms, SplitWithoutAHandleFailsOnlyInTheSetUpForm) {
    for (LibForm form : kForms) {
        SCOPED_TRACE(FormName(form));
        LibFormScope scope(form);
        // At 32 bytes for each of 256 blocks there are 1024 bytes to spare, so the handles run out
        // before the memory does.
        CarvedHeap heap(256, 256 * 32 + 1024);
        CMemoryManager& m = *heap.manager;
        // Each allocation splits the free block and takes one more handle. With the one held from
        // the start, 255 allocations use up all 256.
        for (int i = 0; i < 255; ++i)
            ASSERT_NE(heap.Alloc(16), nullptr) << i;
        ASSERT_EQ(heap.InUse(), 256u);
        const std::uint32_t freeBefore = m.GetFree();

        CerrCapture err;
        CMEM* last = nullptr;
        const int result = m.Allocate(last, 16, nullptr);
        const std::string text = err.capture.Text();
        // Both forms first print the complaint and then a report. Its flags end in 11 because the
        // carved manager has the grow flag added to 810fff01.
        EXPECT_EQ(text.rfind("Out of CMEMs - I only have 256\nfl=810fff11:", 0), 0u) << text;
        if (form == LibForm::kSetup) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(last, nullptr);
            EXPECT_EQ(m.GetFree(), freeBefore) << "the block that could not be split stays free";
            // The map ends with the last allocated block and the free rest, so nothing was marked
            // as taken.
            EXPECT_EQ(text.substr(text.size() - 3), "af\n")
                << "the report shows the last block free";
        } else {
            EXPECT_EQ(result, 1);
            ASSERT_NE(last, nullptr);
            // Without a handle for the remainder, the request for 16 bytes gets the entire free
            // block.
            EXPECT_EQ(last->size, freeBefore) << "handed out whole";
            EXPECT_EQ(m.GetFree(), 0u);
        }
        EXPECT_EQ(m.Validate(), 1);
        // Freed space is usable again in both forms.
        EXPECT_EQ(m.Free(HandleOfLink(m.Blocks().head)), 1);
        EXPECT_NE(heap.Alloc(16), nullptr);
    }
}

// Records the handles a carved manager's destructor destroys, for one scope.
class DestroyedHandles {
public:
    DestroyedHandles() {
        s_seen = &seen;
        // The lambda captures nothing, so it reaches the vector through the static pointer. That
        // pointer is set before the hook and cleared after it, so the hook cannot run with a null
        // one. Just one recorder may be alive at a time, since they would share both.
        CMemoryManager::carvedHandleDestroyed = [](const CMEM* h) { s_seen->push_back(h); };
    }
    ~DestroyedHandles() {
        CMemoryManager::carvedHandleDestroyed = nullptr;
        s_seen = nullptr;
    }
    DestroyedHandles(const DestroyedHandles&) = delete;
    DestroyedHandles& operator=(const DestroyedHandles&) = delete;
    std::vector<const CMEM*> seen;

private:
    static inline std::vector<const CMEM*>* s_seen = nullptr;
};

TEST(MemoryManagerForms, CarvedStoreIsDestroyedHandleByHandleInArrayOrder) {
    for (LibForm form : kForms) {
        SCOPED_TRACE(FormName(form));
        LibFormScope scope(form);
        CarvedHeap heap(8, 1024);
        // Blocks taken and given back leave the free list out of array order.
        CMEM* a = heap.Alloc(16);
        CMEM* b = heap.Alloc(16);
        ASSERT_TRUE(a && b);
        heap.manager->Free(a);
        heap.manager->Free(b);
        // Collected before the reset, because the pool goes away with the manager. Afterwards the
        // addresses are just compared, not followed.
        std::vector<const CMEM*> expected;
        for (std::uint32_t i = 0; i < 8; ++i)
            expected.push_back(heap.manager->Pool()->HandleAt(i));
        // Without this the test would prove little: were the free list still in array order,
        // destroying along the list would look the same as destroying by index.
        ASSERT_NE(HandleOfLink(heap.manager->Pool()->HandleAt(1)->link.prev), nullptr)
            << "handle 1 is no longer the head of the free list";

        DestroyedHandles destroyed;
        // Destroys the manager alone; the region stays with the CarvedHeap.
        heap.manager.reset();
        EXPECT_EQ(destroyed.seen, expected);
    }
}

TEST(MemoryManagerForms, OnlyACarvedStoreIsDestroyedWithItsManager) {
    std::vector<CMEM> array(8);
    std::vector<CMEM> pooled(8);
    CHandlePool shared(pooled.data(), 8);
    std::vector<std::max_align_t> region(1024 / sizeof(std::max_align_t));
    // Set up before both managers, so it sees their destructors run at the end of each block
    // below. These handles belong to the caller and must be left as they are.
    DestroyedHandles destroyed;
    { CMemoryManager overArray(region.data(), 1024, array.data(), 8, kMainHeapFlags, "Array", 4); }
    { CMemoryManager overPool(region.data(), 1024, &shared, kMainHeapFlags, "Pool", 4); }
    EXPECT_TRUE(destroyed.seen.empty());
}

// A pool that holds some of its handles back until it is asked to grow.
class GrowingPool : public CHandlePool {
public:
    // Takes heldBack handles out of the rebuilt free list. The manager sees them as in use,
    // although no block has them.
    GrowingPool(CMEM* items, std::uint32_t capacity, std::uint32_t heldBack)
        : CHandlePool(items, capacity) {
        Destroy();
        Build();
        for (std::uint32_t i = 0; i < heldBack; ++i)
            m_reserve.push_back(Take());
    }
    int Grow() override {
        ++growCalls;
        for (CMEM* h : m_reserve) {
            // Handles on the free list carry the pooled mark, so it is set again before each one
            // goes back.
            h->flags.store(kMemInPool);
            GiveBack(h);
        }
        // Emptied so that a second call cannot give the same handles back twice.
        m_reserve.clear();
        return 1;
    }
    int growCalls = 0;

private:
    std::vector<CMEM*> m_reserve;
};

TEST(MemoryManagerForms, OnlyTheGamesFormAsksThePoolToGrow) {
    for (LibForm form : kForms) {
        SCOPED_TRACE(FormName(form));
        LibFormScope scope(form);
        std::vector<CMEM> items(4);
        // Of four handles two are held back. The manager's free block takes the third and the
        // first allocation the fourth, so the second allocation finds none to split with.
        GrowingPool pool(items.data(), 4, 2);
        std::vector<std::max_align_t> region(4096 / sizeof(std::max_align_t));
        // The grow flag is passed in both forms, so any difference in the result comes from the
        // form alone.
        CMemoryManager m(region.data(), 4096, &pool, kMainHeapFlags | kMemMgrGrowPool, "Grows", 16);
        m.reportBrief = 1;
        CMEM* first = nullptr;
        ASSERT_EQ(m.Allocate(first, 16, nullptr), 1) << "the pool's last free handle";
        CerrCapture err;
        CMEM* second = nullptr;
        const int result = m.Allocate(second, 16, nullptr);
        if (form == LibForm::kSetup) {
            EXPECT_EQ(pool.growCalls, 0);
            EXPECT_EQ(result, 0);
            // The complaint names the pool's capacity of 4, including the two held back.
            EXPECT_EQ(err.capture.Text().rfind("Out of CMEMs - I only have 4\n", 0), 0u);
        } else {
            EXPECT_EQ(pool.growCalls, 1);
            EXPECT_EQ(result, 1);
            EXPECT_EQ(err.capture.Text(), "");
            EXPECT_GT(m.GetFree(), 0u) << "split with a handle from the grown pool";
        }
        // Null in the set-up form, where the second allocation failed.
        if (second) m.Free(second);
        m.Free(first);
        EXPECT_EQ(m.Validate(), 1);
    }
}

} // namespace
