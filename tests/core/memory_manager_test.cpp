// The memory manager over a small heap of its own: best fit, splitting, merging, compaction,
// pointer-to-handle lookups, running out of handles, reports and a long randomised run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/memory_handle.h"
#include "core/memory_manager.h"
#include "core/output_stream.h"
#include "support/library_heap.h"

namespace {

// Rounds up by integer division, so any nonzero alignment works, not just powers of two: 17 with
// alignment 4 gives 20 / 4 * 4 = 20, and a value already on a multiple stays as it is. The sum
// wraps for values near the 32-bit limit, so callers keep sizes small.
std::uint32_t AlignUp(std::uint32_t value, std::uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// The block a request of size bytes takes.
std::uint32_t Need(std::uint32_t size, std::uint32_t alignment = kMemAlignment) {
    return AlignUp(size + kMemHeaderSize, alignment);
}

// A region heap with helpers to fill, map and check it.
class TestHeap : public kalv::test::RegionHeap {
public:
    using RegionHeap::RegionHeap;

    // Allocates and fills the data with the byte, so that moves can be checked.
    CMEM* Alloc(std::uint32_t size, std::uint8_t fill = 0) {
        CMEM* h = nullptr;
        // An EXPECT, because the fatal ASSERT forms can only be used in functions returning void.
        // A failed request is therefore reported and null goes back to the caller, which is why
        // the fill below is guarded.
        EXPECT_EQ(manager->Allocate(h, size, nullptr), 1) << "size " << size;
        if (h) std::memset(h->Address(), fill, size);
        return h;
    }
    std::string Map() { return manager->GetBlockMap(); }
    std::vector<std::uint32_t> Sizes() {
        std::vector<std::uint32_t> sizes;
        // Follows the block list in list order and turns each link back into its handle. Free
        // blocks are counted too, and the sizes are whole blocks with their header, so an entry
        // compares with Need(n) and not with n.
        for (CListNode* l = manager->Blocks().head; l; l = l->next) sizes.push_back(HandleOfLink(l)->size);
        return sizes;
    }
    bool Valid() { return manager->Validate() == 1; }
};

bool Filled(CMEM* h, std::uint32_t size, std::uint8_t fill) {
    // The lock is held for the whole comparison, as p is a raw address that would go stale if the
    // block were moved. It is released on either return.
    CMemLock lock(h);
    const auto* p = lock.get<std::uint8_t>();
    for (std::uint32_t i = 0; i < size; ++i) {
        if (p[i] != fill) return false;
    }
    return true;
}


TEST(MemoryManager, BlockLayoutAndHeader) {
    TestHeap heap(1024);
    EXPECT_EQ(heap.manager->HeapSize(), 1024u) << "the map text takes capacity + 4 bytes, aligned";
    EXPECT_EQ(heap.Map(), "f");
    CMEM* h = heap.Alloc(0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->size, kMemHeaderSize) << "a request of 0 bytes gets the header alone";
    EXPECT_EQ(h->base, heap.manager->HeapStart());
    EXPECT_EQ(h->Address(), h->base + kMemHeaderSize);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(h->Address()) % kMemAlignment, 0u);
    // The header is read as raw bytes: the tag stands at the block's base, and the pointer to the
    // owning handle fills the last bytes in front of the data. That is what allows a lookup from a
    // data pointer back to its handle.
    EXPECT_EQ(std::memcmp(h->base, "MEMC", 4), 0);
    CMEM* stored = nullptr;
    std::memcpy(&stored, h->base + kMemHeaderSize - sizeof(CMEM*), sizeof stored);
    EXPECT_EQ(stored, h);
    EXPECT_EQ(heap.manager->GetUsed(), kMemHeaderSize);
    EXPECT_TRUE(heap.Valid());
}

// Each heap is built exactly extra bytes larger than one block's need, so a single allocation
// decides the outcome. For size 1 the need is 20 bytes at alignment 4 and 32 at alignment 16. At
// 16 a remainder of one alignment unit is already split off.
TEST(MemoryManager, SplitsOnlyWhenTheRemainderIsWorthABlock) {
    // A free block larger than the need by the slack or less is handed out whole.
    struct Case {
        std::uint8_t alignment;
        std::uint32_t size;
        std::uint32_t extra; // bytes of the free block beyond the need
        bool split;
    } cases[] = {
        {4, 1, 0, false},
        {4, 1, kMemSplitSlack, false},
        {4, 1, 2 * kMemSplitSlack, true},
        {4, 0, 2 * kMemSplitSlack, true},
        {kMemAlignment, 1, 0, false},
        {kMemAlignment, 1, kMemAlignment, true},
        {kMemAlignment, 0, kMemAlignment, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "alignment " << int{c.alignment} << " extra " << c.extra);
        const std::uint32_t need = Need(c.size, c.alignment);
        TestHeap heap(need + c.extra, 8, c.alignment);
        ASSERT_EQ(heap.manager->HeapSize(), need + c.extra);
        CMEM* h = heap.Alloc(c.size);
        ASSERT_NE(h, nullptr);
        // An unsplit block keeps the surplus in its own size, so the handle accounts for every
        // byte of the heap and the map shows no free block.
        EXPECT_EQ(h->size, c.split ? need : need + c.extra);
        EXPECT_EQ(heap.Map(), c.split ? "af" : "a");
        EXPECT_TRUE(heap.Valid());
    }
}

TEST(MemoryManager, BestFitTakesTheSmallestAndTheFirstOfEqualSizes) {
    TestHeap heap(2048);
    // Free holes of 80, 48, 112, 48 bytes (in list order) between used blocks, then the rest.
    CMEM* a = heap.Alloc(Need(64) - kMemHeaderSize);
    // The blocks of 0 bytes between the others take only a header, 16 bytes each. They stay in use
    // and keep the freed holes from merging into one.
    heap.Alloc(0);
    CMEM* b = heap.Alloc(Need(32) - kMemHeaderSize);
    heap.Alloc(0);
    CMEM* c = heap.Alloc(Need(96) - kMemHeaderSize);
    heap.Alloc(0);
    CMEM* d = heap.Alloc(Need(32) - kMemHeaderSize);
    heap.Alloc(0);
    std::uint8_t* holeB = b->base;
    for (CMEM* h : {a, b, c, d}) heap.manager->Free(h);
    ASSERT_EQ(heap.Map(), "fafafafaf");

    // 40 bytes need 64: the 80-byte hole is the smallest that fits.
    CMEM* fit = heap.Alloc(40);
    EXPECT_EQ(fit->base, heap.manager->HeapStart());
    // 20 bytes need 48: two holes of 48, the first in list order wins; taken whole.
    CMEM* tie = heap.Alloc(20);
    // The 80-byte hole was cut into 64 used and 16 free bytes, and that remainder is too small for
    // this request. The two 48-byte holes are thus the tightest fits, ahead of the 112-byte hole
    // and the large rest.
    EXPECT_EQ(tie->base, holeB);
    EXPECT_EQ(tie->size, 48u);
    EXPECT_TRUE(heap.Valid());
}

TEST(MemoryManager, FreeingMergesWithBothNeighbours) {
    TestHeap heap(1024);
    CMEM* a = heap.Alloc(16);
    CMEM* b = heap.Alloc(16);
    CMEM* c = heap.Alloc(16);
    heap.Alloc(16);
    const std::uint32_t freeBefore = heap.pool->GetFreeCount();
    heap.manager->Free(a);
    heap.manager->Free(c);
    // The third block borders on the free rest of the heap, so freeing it merges at once, while
    // the first becomes a hole by itself. The second block then has a free neighbour on either
    // side.
    EXPECT_EQ(heap.Map(), "fafaf");
    EXPECT_EQ(heap.manager->Free(b), 1);
    EXPECT_EQ(heap.Map(), "faf");
    EXPECT_EQ(heap.Sizes().front(), 3 * Need(16));
    // Freeing turns a block's handle into the handle of a free block, so the pool gains nothing
    // from that alone. Handles come back only through merging: three adjacent free blocks become
    // one, which releases two.
    EXPECT_EQ(heap.pool->GetFreeCount(), freeBefore + 2) << "the two merged handles";
    // A block not in use: 0 and nothing changes.
    CMEM* survivor = HandleOfLink(heap.manager->Blocks().head);
    EXPECT_EQ(heap.manager->Free(survivor), 0);
    EXPECT_EQ(heap.Map(), "faf");
    EXPECT_EQ(heap.manager->GetFree(), heap.manager->HeapSize() - Need(16));
    EXPECT_TRUE(heap.Valid());
}

// Six blocks of 64 bytes fill the heap; freeing two leaves holes too small one by one for
// a request of 128.
struct FullHeap {
    // Need(48) is 64, so the heap has 384 bytes and the six blocks leave no free rest. The fills
    // 'A' to 'F' identify each block's data after a move.
    FullHeap() : heap(6 * Need(48)) {
        for (std::uint8_t i = 0; i < 6; ++i) blocks.push_back(heap.Alloc(48, static_cast<std::uint8_t>('A' + i)));
    }
    TestHeap heap;
    std::vector<CMEM*> blocks;
};

TEST(MemoryManager, CompactionCarriesFreeSpacePastUnlockedBlocks) {
    FullHeap full;
    TestHeap& heap = full.heap;
    heap.manager->Free(full.blocks[1]);
    heap.manager->Free(full.blocks[3]);
    ASSERT_EQ(heap.Map(), "afafaa");
    // Data of 112 bytes plus the header needs 128, while the holes have 64 bytes each, so the
    // request can succeed only after blocks have moved.
    CMEM* big = heap.Alloc(2 * Need(48) - kMemHeaderSize);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(heap.Map(), "aaaaa");
    // The first move alone would join the holes into 128 bytes at offset 64. The expected offset
    // of 256 shows that compaction carries on until the four remaining blocks lie together at the
    // start.
    EXPECT_EQ(big->base, heap.manager->HeapStart() + 4 * Need(48)) << "the free space ended last";
    for (int i : {0, 2, 4, 5}) {
        EXPECT_TRUE(Filled(full.blocks[i], 48, static_cast<std::uint8_t>('A' + i))) << i;
        // A move must take the header along with the data and update the handle's base; the lookup
        // by header finds the same handle only if both agree.
        EXPECT_EQ(heap.manager->HandleFromHeader(full.blocks[i]->Address()), full.blocks[i]);
    }
    EXPECT_TRUE(heap.Valid());
}

TEST(MemoryManager, CompactionStopsAtLockedBlock) {
    // The last used block locked directly, or through an interior handle of it.
    for (bool interior : {false, true}) {
        SCOPED_TRACE(interior ? "interior lock" : "block lock");
        FullHeap full;
        TestHeap& heap = full.heap;
        heap.manager->Free(full.blocks[1]);
        heap.manager->Free(full.blocks[5]);
        CMEM* locked = full.blocks[4];
        // Five bytes into the data is neither the block's data pointer nor an array's element
        // pointer, so the lookup gives an interior handle. Locking that must pin the whole block,
        // and the map shows the block as 'l' in both rounds.
        CMEM* lockHandle =
            interior ? heap.manager->HandleFromPointer(static_cast<std::uint8_t*>(locked->Address()) + 5) : locked;
        CMemLock hold(lockHandle);
        CMEM* big = nullptr;
        // 128 bytes are free in total, but the locked block at offset 256 separates the hole that
        // collects at 192 from the one at 320. Neither reaches 128, so the request fails although
        // compaction did move blocks.
        EXPECT_EQ(heap.manager->Allocate(big, 2 * Need(48) - kMemHeaderSize, nullptr), 0);
        EXPECT_EQ(big, nullptr);
        // The blocks in front of the locked one moved down; the hole stopped at it.
        EXPECT_EQ(heap.Map(), "aaaflf");
        EXPECT_EQ(locked->base, heap.manager->HeapStart() + 4 * Need(48));
        EXPECT_TRUE(Filled(full.blocks[3], 48, 'D'));
        EXPECT_TRUE(heap.Valid());
    }
}

TEST(MemoryManager, MovingTheLastBlockLeavesTheFreeBlockLast) {
    TestHeap heap(3 * Need(48));
    CMEM* a = heap.Alloc(48, 'a');
    CMEM* b = heap.Alloc(48, 'b');
    CMEM* c = heap.Alloc(48, 'c');
    CMEM* inside = heap.manager->HandleFromPointer(static_cast<std::uint8_t*>(c->Address()) + 7);
    heap.manager->Free(b);
    // The block moved here is the last in the list, with nothing behind it to merge the hole with,
    // so the list's tail has to become the free block. The return value tells whether anything
    // moved: 1 here, 0 on the repeated call.
    EXPECT_EQ(heap.manager->Compact(1), 1);
    EXPECT_EQ(heap.Map(), "aaf");
    EXPECT_EQ(c->base, a->base + Need(48));
    EXPECT_EQ(inside->base, static_cast<std::uint8_t*>(c->Address()) + 7) << "interior handles move along";
    EXPECT_EQ(heap.Sizes().back(), Need(48));
    EXPECT_TRUE(Filled(c, 48, 'c'));
    EXPECT_EQ(heap.manager->Compact(1), 0) << "nothing left to move";
    EXPECT_TRUE(heap.Valid());
}

TEST(MemoryManager, OneStepCompactionAndCompactionSwitchedOff) {
    FullHeap full;
    TestHeap& heap = full.heap;
    heap.manager->Free(full.blocks[1]);
    heap.manager->Free(full.blocks[3]);
    // With 0 the manager stops after a single move, with 1 it goes on as far as it can. Block 2
    // slides from offset 128 to 64, and the space it leaves joins the hole at 192.
    EXPECT_EQ(heap.manager->Compact(0), 1);
    EXPECT_EQ(heap.Map(), "aafaa") << "one move, after which the two holes merged";

    heap.manager->compactionAllowed = 0;
    heap.manager->Free(full.blocks[5]);
    CMEM* big = nullptr;
    // The free bytes add up to exactly the 192 needed, 128 in one hole and 64 in the other, with
    // block 4 between them. With compaction switched off the request fails and the layout stays as
    // it was.
    EXPECT_EQ(heap.manager->Allocate(big, 3 * Need(48) - kMemHeaderSize, nullptr), 0);
    EXPECT_EQ(heap.Map(), "aafaf");
}

TEST(MemoryManager, RefusesRequestsTooLargeForTheHeapOrForThirtyTwoBits) {
    TestHeap heap(1024);
    // The second size is 0xFFFFFFF0, which becomes 0 when the 16 header bytes are added in 32
    // bits, so an unchecked sum would look like a tiny request. The third, 1009, is one byte more
    // than the heap can hold beside a header.
    for (std::uint32_t size : {0xFFFFFFFFu, 0xFFFFFFFFu - kMemHeaderSize + 1, 1024u - kMemHeaderSize + 1}) {
        // The handle starts out as a non-null dummy that is never dereferenced, so the check below
        // proves that a refused request sets it to null.
        CMEM* h = reinterpret_cast<CMEM*>(1);
        EXPECT_EQ(heap.manager->Allocate(h, size, nullptr), 0) << size;
        EXPECT_EQ(h, nullptr);
    }
    EXPECT_EQ(heap.manager->GetFree(), 1024u);
    EXPECT_EQ(heap.Map(), "f");
    EXPECT_NE(heap.Alloc(1024 - kMemHeaderSize), nullptr) << "the whole heap in one block";
}

TEST(MemoryManager, PointerLookups) {
    TestHeap heap(1024);
    CMEM* a = heap.Alloc(64);
    CMEM* freed = heap.Alloc(32);
    heap.Alloc(16);
    auto* data = static_cast<std::uint8_t*>(a->Address());
    std::uint8_t* freeData = static_cast<std::uint8_t*>(freed->Address());
    heap.manager->Free(freed);
    CMemoryManager& m = *heap.manager;

    EXPECT_EQ(m.HandleFromPointer(data), a);
    EXPECT_EQ(m.HandleFromHeader(data), a);
    EXPECT_EQ(m.BlockHandleFromPointer(data), a);

    // The element pointer behind an array's count word: the block, its offset moved along.
    std::uint8_t* elements = data + kArrayCookieOffset;
    for (auto lookup : {&CMemoryManager::HandleFromPointer, &CMemoryManager::BlockHandleFromPointer}) {
        // Each lookup of the element pointer shifts the block's offset, so the offset is put back
        // to the header size first. Otherwise the second lookup would pass on what the first one
        // left behind.
        a->SetOffset(kMemHeaderSize);
        EXPECT_EQ((m.*lookup)(elements), a);
        EXPECT_EQ(a->base + a->GetOffset(), elements);
    }
    a->SetOffset(kMemHeaderSize);
    EXPECT_EQ(m.HandleFromHeader(elements), a);
    EXPECT_EQ(a->base + a->GetOffset(), elements);
    a->SetOffset(kMemHeaderSize);

    // Any other address inside a block: one interior handle, the same on every call.
    CMEM* inside = m.HandleFromPointer(data + 40);
    ASSERT_NE(inside, nullptr);
    EXPECT_NE(inside, a);
    // Repeating the lookup must not take another handle from the pool, or code that looks up the
    // same address again and again would use up the handles.
    EXPECT_EQ(m.HandleFromPointer(data + 40), inside);
    EXPECT_EQ(inside->Address(), data + 40);
    EXPECT_EQ(m.BlockHandleFromPointer(data + 40), a);
    EXPECT_EQ(m.OwnsHandle(inside), 1);

    // No handle (and nothing written) for addresses outside every block in use, and a tagless
    // pointer is accepted only as an array's element pointer.
    const std::uint32_t takenBefore = heap.pool->GetFreeCount();
    int outside = 0;
    // The three cases are data of a freed block, an address outside the region, and the first
    // address past the heap. The last is refused here because no empty block ends there.
    for (const void* p : {static_cast<const void*>(freeData), static_cast<const void*>(&outside),
                          static_cast<const void*>(m.HeapStart() + m.HeapSize())}) {
        EXPECT_EQ(m.HandleFromPointer(p), nullptr);
        EXPECT_EQ(m.BlockHandleFromPointer(p), nullptr);
    }
    for (std::uint8_t* p : {data + 40, data + 1, freeData, m.HeapStart()}) {
        EXPECT_EQ(m.HandleFromHeader(p), nullptr);
    }
    // A forged header inside the data (the tag and a real handle) does not fool the lookup.
    const MemBlockHeader forged{kMemBlockTag, 0, a};
    // The forged header occupies data + 16 to data + 31, so data + 32 looks like the start of a
    // block's data belonging to a. The lookup therefore has to compare the address with the
    // handle's own block instead of believing the tag.
    std::memcpy(data + 16, &forged, sizeof forged);
    EXPECT_EQ(m.HandleFromHeader(data + 16 + kMemHeaderSize), nullptr);
    EXPECT_EQ(a->GetOffset(), kMemHeaderSize);
    EXPECT_EQ(heap.pool->GetFreeCount(), takenBefore);

    // Freeing through the interior handle frees the block and gives the interior handle back.
    EXPECT_EQ(inside->Free(), 1);
    // The freed block lies directly before the hole left by the 32-byte block. The merge releases
    // one handle and the interior handle is the other, while the used 16-byte block behind them
    // stops any further merging.
    EXPECT_EQ(heap.pool->GetFreeCount(), takenBefore + 2) << "the interior handle and a merged one";
    EXPECT_EQ(m.HandleFromPointer(data), nullptr);
    EXPECT_TRUE(heap.Valid());
}

TEST(MemoryManager, EmptyBlocksAreFoundByTheirDataPointer) {
    // A block of 0 bytes has its data pointer at its end: where the next block starts, or
    // at the heap's end.
    TestHeap heap(2 * kMemHeaderSize + Need(16));
    CMEM* first = heap.Alloc(0);
    CMEM* middle = heap.Alloc(16);
    CMEM* last = heap.Alloc(0);
    ASSERT_EQ(heap.Map(), "aaa");
    // The blocks lie at offsets 0, 16 and 48 of a 64-byte heap. The first one's data pointer
    // equals the base of the middle block, and the last one's equals the heap's end, so a plain
    // test for base <= p < end would give the wrong block or none.
    ASSERT_EQ(last->Address(), heap.manager->HeapStart() + heap.manager->HeapSize());
    for (CMEM* h : {first, last}) {
        EXPECT_EQ(heap.manager->Owns(h->Address()), 1);
        EXPECT_EQ(heap.manager->HandleFromPointer(h->Address()), h);
        EXPECT_EQ(heap.manager->BlockHandleFromPointer(h->Address()), h);
        EXPECT_EQ(heap.manager->HandleFromHeader(h->Address()), h);
    }
    EXPECT_EQ(heap.manager->BlockHandleFromPointer(static_cast<std::uint8_t*>(middle->Address()) + 3), middle);
    EXPECT_EQ(heap.manager->Free(heap.manager->BlockHandleFromPointer(first->Address())), 1);
    EXPECT_EQ(heap.Map(), "faa");
    EXPECT_TRUE(heap.Valid());
}

TEST(MemoryManager, OutOfHandlesHandsTheBlockOutWholeAndSaysSo) {
    kalv::test::ReportCapture capture;
    COutputStream* previous = cerr;
    // The manager writes its warning to the global cerr, which is redirected only around the
    // allocations. It is put back before the first ASSERT, since a failed ASSERT leaves the test
    // at once and would leave the global pointing at a dead stream.
    cerr = &capture.stream;
    TestHeap heap(1024, 2);
    CMEM* first = heap.Alloc(16);
    CMEM* second = heap.Alloc(16);
    cerr = previous;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->size, Need(16));
    // With two handles the first request can still split, using one for its 32 bytes and one for
    // the remaining 992. The second would need a third handle for its remainder, so it gets all
    // 992 bytes.
    EXPECT_EQ(second->size, 1024u - Need(16)) << "no handle for the remainder";
    EXPECT_EQ(heap.manager->GetFree(), 0u);
    EXPECT_EQ(capture.Text(),
              "Out of CMEMs - I only have 2\nfl=810fff01:tot=00000400:fr=00000000:max=00000400:maxcmem=2 :aa\n");
    EXPECT_TRUE(heap.Valid());
}

TEST(MemoryManager, ShortAndLongReports) {
    TestHeap heap(1024);
    CMEM* a = heap.Alloc(16);
    CMEM* b = heap.Alloc(32);
    heap.manager->Free(a);
    CMemLock hold(b);
    kalv::test::ReportCapture shortReport, longReport;
    heap.manager->reportBrief = 1;
    heap.manager->Report(shortReport.stream);
    heap.manager->reportBrief = 0;
    heap.manager->Report(longReport.stream);

    // Block b takes 48 bytes, which leaves 976, or 3d0. The maxima keep the state before a was
    // freed: 32 + 48 = 80 bytes, or 50, and three handles counting the one for the free rest. The
    // lock turns b's letter into 'l'.
    EXPECT_EQ(shortReport.Text(),
              "fl=810fff01:tot=00000400:fr=000003d0:max=00000050:maxcmem=3 :flf\n");
    // Tabs reach the sink as blanks up to the next multiple of eight columns.
    std::string expected = "Flags= (null)\nTotal Size= 00000400\nFree size= 000003d0\n"
                           "Max size used= 00000050\nMax CMEM used= 3\n";
    for (CListNode* l = heap.manager->Blocks().head; l; l = l->next) {
        CMEM* h = HandleOfLink(l);
        char line[64];
        // The cast keeps the low 32 bits of the address, which is what the report prints on a
        // 64-bit build too.
        std::snprintf(line, sizeof line, "%08x        %08x  <%c>   (null)\n",
                      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(h->base)), h->size,
                      h == b ? 'l' : 'f');
        expected += line;
    }
    EXPECT_EQ(longReport.Text(), expected);
}

TEST(MemoryManager, DownwardHeapCutsBlocksFromTheTop) {
    TestHeap heap(1024, 32, kMemAlignment, kMainHeapFlags | kMemMgrDownwards);
    CMEM* a = heap.Alloc(16, 'a');
    CMEM* b = heap.Alloc(16, 'b');
    EXPECT_EQ(a->base, heap.manager->HeapStart() + 1024 - Need(16));
    EXPECT_EQ(b->base, a->base - Need(16));
    // The list begins with the highest block, so the free space is again last in the list although
    // it has the lowest addresses. Compaction therefore moves blocks towards higher addresses,
    // here b from offset 960 to 992.
    EXPECT_EQ(heap.Map(), "aaf") << "the list runs from the top down";
    heap.manager->Free(a);
    EXPECT_EQ(heap.manager->Compact(1), 1);
    EXPECT_EQ(b->base, heap.manager->HeapStart() + 1024 - Need(16)) << "moved up to the top";
    EXPECT_TRUE(Filled(b, 16, 'b'));
    EXPECT_EQ(heap.Map(), "af");
    EXPECT_TRUE(heap.Valid());
}

TEST(MemoryManager, PoolOfItsOwnCarvedFromTheArea) {
    const std::uint32_t handles = 16;
    const std::uint32_t area = 4096;
    auto region = std::make_unique<std::max_align_t[]>(area / sizeof(std::max_align_t));
    // The null argument makes the manager build its pool inside the area itself, and it then adds
    // kMemMgrGrowPool to the flags it was given. With a pool passed in, as in TestHeap, the area
    // has no handles to hold.
    CMemoryManager manager(region.get(), area, nullptr, handles, kMainHeapFlags, "Own",
                           kMemAlignment);
    EXPECT_EQ(manager.flags, kMainHeapFlags | kMemMgrGrowPool);
    EXPECT_EQ(manager.Pool()->GetCapacity(), handles);
    EXPECT_GE(static_cast<void*>(manager.HeapStart()),
              static_cast<void*>(reinterpret_cast<std::uint8_t*>(region.get()) +
                                 handles * kCarvedHandleBytes));
    // Handles and map text both come out of the same area before the heap does. For 16 handles the
    // text takes 20 bytes, rounded up to 32.
    EXPECT_EQ(manager.HeapSize(),
              area - handles * kCarvedHandleBytes - AlignUp(handles + 4, kMemAlignment));
    CMEM* h = nullptr;
    EXPECT_EQ(manager.Allocate(h, 100, nullptr), 1);
    EXPECT_EQ(manager.Pool()->IndexOf(h), 0u) << "the first carved handle is the first block's";
    EXPECT_EQ(manager.Validate(), 1);
}

TEST(HandlePool, IndexLookupsBothWays) {
    TestHeap heap(256, 8);
    CHandlePool& pool = *heap.pool;
    for (std::uint32_t i = 0; i < pool.GetCapacity(); ++i) {
        CMEM* h = pool.HandleAt(i);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(pool.IndexOf(h), i);
    }
    EXPECT_EQ(pool.HandleAt(pool.GetCapacity()), nullptr);
    CMEM stranger;
    const auto* first = reinterpret_cast<const std::uint8_t*>(pool.HandleAt(0));
    // Four kinds of pointer that are not pool handles: an object elsewhere, null, the element one
    // past the end, and an address inside the first handle but not at its start. The last shows
    // that a range check alone is not enough.
    const CMEM* strangers[] = {&stranger, nullptr, pool.HandleAt(0) + pool.GetCapacity(),
                               reinterpret_cast<const CMEM*>(first + 8)};
    for (const CMEM* h : strangers) {
        EXPECT_EQ(pool.IndexOf(h), CHandlePool::kNoIndex);
    }
}

TEST(HandlePool, TakeGiveBackAndValidate) {
    CMEM items[3];
    CHandlePool pool(items, 3);
    pool.Destroy();
    pool.Build();
    EXPECT_EQ(pool.Take(), &items[0]) << "the free list runs in array order";
    CMEM* b = pool.Take();
    CMEM* c = pool.Take();
    EXPECT_EQ(pool.Take(), nullptr);
    EXPECT_EQ(pool.GetMaxInUse(), 3u);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
    // GiveBack leaves the flag to its caller, and Validate expects kMemInPool on every handle in
    // the free list. Without it, as for b below, validation fails until the flag is set.
    c->flags = kMemInPool;
    pool.GiveBack(c);
    EXPECT_EQ(pool.Validate(), 1);
    pool.GiveBack(b); // without its in-pool flag
    EXPECT_EQ(pool.Validate(), 0);
    b->flags = kMemInPool;
    EXPECT_EQ(pool.Validate(), 1);
    EXPECT_EQ(pool.Take(), b) << "given back at the head";
    // Only two handles are out at this point, but the maximum is a high-water mark and does not
    // fall when handles come back.
    EXPECT_EQ(pool.GetMaxInUse(), 3u);
}

// The project's 15-bit generator.
struct Random15 {
    std::uint32_t seed;
    std::uint32_t Next() {
        // Unsigned arithmetic wraps modulo 2^32 by definition, so each seed leads to the same next
        // state on every platform. The result is bits 16 to 30: from seed 0 the state becomes
        // 2531011 and the value 38.
        seed = seed * 214013u + 2531011u;
        return (seed >> 16) & 0x7FFF;
    }
};

// Allocations, frees, locks, interior handles and compactions in a seeded order; after every
// step the manager's own checks pass and every live block still holds its bytes.
TEST(MemoryManager, RandomisedRunSeed1997) {
    struct Layout {
        const char* name;
        std::uint8_t alignment;
        std::uint32_t flags;
    } layouts[] = {
        {"upwards, 16", kMemAlignment, kMainHeapFlags},
        {"upwards, 4", 4, kMainHeapFlags},
        {"downwards, 16", kMemAlignment, kMainHeapFlags | kMemMgrDownwards},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        Random15 random{1997};
        TestHeap heap(16384, 96, layout.alignment, layout.flags);
        struct Live {
            std::uint32_t size;
            std::uint8_t fill;
            bool locked;
        };
        std::map<CMEM*, Live> live;
        for (int step = 0; step < 4000; ++step) {
            const std::uint32_t action = random.Next() % 10;
            // Half of the draws allocate, three in ten free, one in ten toggles a lock and one in
            // ten looks up an interior pointer and compacts. An empty map forces an allocation,
            // since the other branch takes a remainder by live.size().
            if (action < 5 || live.empty()) {
                // Mostly small, now and then a large block.
                const std::uint32_t size = random.Next() % 8 == 0 ? random.Next() % 3000 : random.Next() % 120;
                CMEM* h = nullptr;
                // Failure is a normal outcome in a 16 KB heap with 96 handles, so it is not
                // checked; only blocks that were really handed out are recorded. Their handles
                // must not be among the live ones.
                if (heap.manager->Allocate(h, size, nullptr)) {
                    const auto fill = static_cast<std::uint8_t>(random.Next());
                    std::memset(h->Address(), fill, size);
                    ASSERT_EQ(live.count(h), 0u);
                    live[h] = {size, fill, false};
                }
            } else {
                auto it = live.begin();
                std::advance(it, random.Next() % live.size());
                CMEM* h = it->first;
                if (action < 8) {
                    if (it->second.locked) h->Unlock();
                    ASSERT_EQ(heap.manager->Free(h), 1);
                    live.erase(it);
                } else if (action == 8) {
                    if (it->second.locked) {
                        h->Unlock();
                    } else {
                        h->Lock();
                    }
                    it->second.locked = !it->second.locked;
                } else if (it->second.size > 2) {
                    auto* data = static_cast<std::uint8_t*>(h->Address());
                    // The offset runs from 1 to size - 1, inside the data but past its first byte.
                    // The test for size > 2 also keeps the divisor from becoming 0 for a block of
                    // one byte.
                    auto* inside = data + 1 + random.Next() % (it->second.size - 1);
                    // (The element pointer of an array would turn the block's own offset.)
                    CMEM* interior = inside == data + kArrayCookieOffset ? nullptr
                                                                         : heap.manager->HandleFromPointer(inside);
                    // The lookup needs a handle from the pool and may return null when none is
                    // left, which is accepted.
                    if (interior) {
                        EXPECT_EQ(interior->parent, h);
                        EXPECT_EQ(heap.manager->HandleFromPointer(inside), interior);
                    }
                    heap.manager->Compact(random.Next() % 2);
                }
            }
            std::uint32_t count = 0;
            ASSERT_EQ(heap.manager->CheckBlocks(count), 1) << "step " << step;
            ASSERT_EQ(heap.manager->Validate(), 1) << "step " << step;
            // Contents and header lookups are compared on every fiftieth step, step 0 included,
            // while the structural checks above run each time. Filled locks each block only
            // briefly, so the blocks locked by the run stay as they were.
            if (step % 50 == 0) {
                for (const auto& [h, block] : live) {
                    ASSERT_TRUE(Filled(h, block.size, block.fill)) << "step " << step;
                    ASSERT_EQ(heap.manager->HandleFromHeader(h->Address()), h);
                }
            }
        }
    }
}

} // namespace

namespace {

// A manager that finds every best fit both through its index and by the walk over all
// blocks, and keeps the first request on which they part.
class CheckedBestFit : public CMemoryManager {
public:
    using CMemoryManager::CMemoryManager;
    // Overriding the search puts the comparison inside Allocate, where the index is used in the
    // very state the request meets. Both searches must run before either result is acted on, as
    // handing out a block changes the list.
    CMEM* FindBestFit(std::uint32_t need) override {
        CMEM* indexed = CMemoryManager::FindBestFit(need);
        CMEM* walked = WalkForBestFit(Blocks(), need);
        ++searches;
        if (indexed != walked && mismatch.empty()) {
            mismatch =
                "need " + std::to_string(need) + " after " + std::to_string(searches) + " searches";
        }
        // Returning the walk's block keeps the run on the reference choice even after a
        // difference. The first mismatch is kept as text, with the failing search included in the
        // count, for the test to report after the step.
        return walked;
    }
    std::uint32_t searches = 0;
    std::string mismatch;
};

} // namespace

// Seeded runs in a tight heap (so that allocations compact), with many blocks of equal
// sizes (so that ties are common): the index picks exactly the block the walk picks.
TEST(MemoryManager, IndexedBestFitMatchesTheWalk) {
    struct Layout {
        const char* name;
        std::uint8_t alignment;
        std::uint32_t flags;
        std::uint32_t seed;
    } layouts[] = {
        {"upwards, 16, seed 7", kMemAlignment, kMainHeapFlags, 7},
        {"upwards, 4, seed 1997", 4, kMainHeapFlags, 1997},
        {"downwards, 16, seed 31", kMemAlignment, kMainHeapFlags | kMemMgrDownwards, 31},
        {"downwards, 4, seed 5", 4, kMainHeapFlags | kMemMgrDownwards, 5},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        Random15 random{layout.seed};
        // Declared before the manager, so it outlives the manager that works inside it. Using
        // max_align_t as the element type gives the area a start suitably aligned for the handles
        // carved from it.
        std::vector<std::max_align_t> region(24000 / sizeof(std::max_align_t));
        CheckedBestFit manager(region.data(), 24000, nullptr, 160, layout.flags, "Checked",
                               layout.alignment);
        std::vector<CMEM*> live;
        std::vector<CMEM*> locked;
        for (int step = 0; step < 6000; ++step) {
            const std::uint32_t action = random.Next() % 16;
            if (action < 8 || live.empty()) {
                static constexpr std::uint32_t kCommon[] = {0, 8, 24, 40, 100};
                // Half of the requests pick one of the five common sizes, which makes ties likely.
                // The others are mostly below 200 bytes, with about one in six drawn from the
                // range up to 2499.
                const std::uint32_t size = random.Next() % 2
                                               ? kCommon[random.Next() % 5]
                                               : random.Next() % (random.Next() % 6 ? 200 : 2500);
                CMEM* h = nullptr;
                if (manager.Allocate(h, size, nullptr)) live.push_back(h);
            } else if (action < 14) {
                const std::size_t at = random.Next() % live.size();
                if (auto pin = std::find(locked.begin(), locked.end(), live[at]);
                    pin != locked.end()) {
                    live[at]->Unlock();
                    locked.erase(pin);
                }
                ASSERT_EQ(manager.Free(live[at]), 1);
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
            } else if (action == 14) {
                // Locked blocks pin compaction, so free blocks stay between them.
                if (locked.size() < 4) {
                    // At most four locks are held at a time; with four in place the oldest is
                    // released instead, so the pinned positions keep changing during the run.
                    locked.push_back(live[random.Next() % live.size()]);
                    locked.back()->Lock();
                } else {
                    locked.front()->Unlock();
                    locked.erase(locked.begin());
                }
            } else {
                manager.Compact(random.Next() % 2);
            }
            ASSERT_TRUE(manager.mismatch.empty()) << manager.mismatch;
            ASSERT_EQ(manager.Validate(), 1) << "step " << step;
        }
        // Guards against a run that passes without testing much, for instance if Allocate no
        // longer went through the overridden search.
        EXPECT_GT(manager.searches, 2000u);
    }
}
