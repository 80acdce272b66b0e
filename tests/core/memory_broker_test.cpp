// The memory broker and the library's allocation: manager order, routing, compaction in
// turn, the dump, and MemNew and MemDelete with their fatal assertions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/assertion.h"
#include "core/memory_broker.h"
#include "core/memory_system_heap.h"
#include "core/output_stream.h"
#include "plat/testing/clock.h"
#include "plat/testing/exit_trap.h"
#include "plat/testing/message_boxes.h"
#include "plat/user.h"
#include "support/child_process.h"
#include "support/library_heap.h"

namespace {

using kalv::test::LibraryHeap;

// The room one block takes in a region: the size plus its header, rounded up to the alignment. A
// sum that is already a multiple stays as it is.
std::uint32_t Need(std::uint32_t size) {
    return (size + kMemHeaderSize + kMemAlignment - 1) / kMemAlignment * kMemAlignment;
}

// A region heap of its own, drawing its handles from the library heap's pool.
template <typename Manager = CMemoryManager> struct ExtraHeap {
    // The manager gets the heap bytes plus room for a block map of capacity + 4 bytes, rounded up
    // to 16. For a pool of 1000 handles that is (1000 + 4 + 15) / 16 * 16 = 1008, so the requested
    // heap bytes are left for blocks. The 64 spare bytes in the region cover this rounding and the
    // division by the element size.
    ExtraHeap(CHandlePool& pool, std::uint32_t flags, std::uint32_t heapBytes = 4096)
        : region(new std::max_align_t[(heapBytes + pool.GetCapacity() + 64) / sizeof(std::max_align_t)]),
          manager(region.get(), heapBytes + (pool.GetCapacity() + 4 + 15) / 16 * 16, &pool, flags, "Extra",
                  kMemAlignment) {}
    // Declared before the manager, which is built inside it and destroyed before it. The pool
    // belongs to the library heap, so that heap must be declared ahead of any ExtraHeap.
    std::unique_ptr<std::max_align_t[]> region;
    Manager manager;
};

// Lists the managers by index, which is the order in which the broker asks them.
std::vector<CMemoryManager*> Order(CMemBroker& broker) {
    std::vector<CMemoryManager*> order;
    for (std::uint32_t i = 0; i < broker.GetManagerCount(); ++i) order.push_back(broker.GetManager(i));
    return order;
}


TEST(MemBroker, OrdersManagersByPriorityThenFlags) {
    LibraryHeap heap;
    CMemBroker& broker = heap.Broker();
    CMemoryManager* main = &heap.Manager();
    ExtraHeap<> a(heap.Pool(), 0x00000000), b(heap.Pool(), 0x90000000), c(heap.Pool(), 0x80000100),
        d(heap.Pool(), kMainHeapFlags), e(heap.Pool(), 0xF0000000);
    // Higher priority first; then the larger top four flag bits; then the smaller bits 8 to 19;
    // then the order of adding.
    EXPECT_EQ(broker.AddManager(&e.manager, 40), 1);
    EXPECT_EQ(broker.AddManager(&d.manager, 50), 1);
    EXPECT_EQ(broker.AddManager(&c.manager, 50), 1);
    EXPECT_EQ(broker.AddManager(&b.manager, 50), 1);
    EXPECT_EQ(broker.AddManager(&a.manager, 60), 1);
    // a leads with priority 60 and e trails with 40, despite its top bits of 0xF. Among those at
    // 50, b has top bits 9 and the others 8; c then wins with 1 in bits 8 to 19 against 0xFFF.
    // main and d tie throughout, so the one added first stays ahead.
    std::vector<CMemoryManager*> expected = {&a.manager, &b.manager, &c.manager, main, &d.manager, &e.manager};
    EXPECT_EQ(Order(broker), expected);
    EXPECT_EQ(broker.Validate(), 1);

    EXPECT_EQ(broker.RemoveManager(&c.manager), 1);
    EXPECT_EQ(broker.RemoveManager(&c.manager), 0);
    expected = {&a.manager, &b.manager, main, &d.manager, &e.manager};
    EXPECT_EQ(Order(broker), expected);
    // One past the last index gives null.
    EXPECT_EQ(broker.GetManager(expected.size()), nullptr);
    // The broker holds plain pointers and outlives these local heaps, so they are taken out before
    // they are destroyed. main belongs to the library heap and stays.
    for (CMemoryManager* m : expected) {
        if (m != main) broker.RemoveManager(m);
    }
}

TEST(MemBroker, RefusesTheThirtyThirdManager) {
    LibraryHeap heap;
    std::vector<std::unique_ptr<ExtraHeap<>>> extras;
    // Starts at 1 because the library heap's own manager already has a place.
    for (std::uint32_t i = 1; i < CMemBroker::kCapacity; ++i) {
        extras.push_back(std::make_unique<ExtraHeap<>>(heap.Pool(), 0, 64));
        ASSERT_EQ(heap.Broker().AddManager(&extras.back()->manager, 1), 1);
    }
    ExtraHeap<> oneTooMany(heap.Pool(), 0, 64);
    // Priority 99 would put this manager first, so a refusal here can come only from the full
    // table. The checks below make sure that nothing was stored either.
    EXPECT_EQ(heap.Broker().AddManager(&oneTooMany.manager, 99), 0);
    EXPECT_EQ(heap.Broker().GetManagerCount(), CMemBroker::kCapacity);
    const auto order = Order(heap.Broker());
    EXPECT_EQ(std::count(order.begin(), order.end(), &oneTooMany.manager), 0);
    for (auto& extra : extras) heap.Broker().RemoveManager(&extra->manager);
}

TEST(MemBroker, RoutesByMaskValueAndSizeLimitAndFallsThrough) {
    LibraryHeap heap;
    CMemBroker& broker = heap.Broker();
    ExtraHeap<> other(heap.Pool(), 0x2);
    // Room for exactly one 64-byte block, so the second such request finds this manager full.
    ExtraHeap<> sized(heap.Pool(), 0x1, Need(64));
    sized.manager.sizeLimit = 64;
    broker.AddManager(&other.manager, 60);
    broker.AddManager(&sized.manager, 60);

    auto ownerOf = [&](CMEM* h) { return h ? h->owner : nullptr; };
    CMEM* h1 = nullptr;
    CMEM* h2 = nullptr;
    CMEM* h3 = nullptr;
    CMEM* h4 = nullptr;
    // other stands first, having been added first at the same priority, but its flags 0x2 lack the
    // requested bit. sized has the bit and the matching size limit, so it gets the block.
    EXPECT_EQ(broker.Allocate(h1, 64, 1, 1, nullptr), 1);
    EXPECT_EQ(ownerOf(h1), &sized.manager);
    EXPECT_EQ(broker.Allocate(h2, 64, 1, 1, nullptr), 1);
    EXPECT_EQ(ownerOf(h2), &heap.Manager()) << "the full manager passes the request on";
    EXPECT_EQ(broker.Allocate(h3, 32, 1, 1, nullptr), 1);
    EXPECT_EQ(ownerOf(h3), &heap.Manager()) << "not the size the limit names";
    EXPECT_EQ(broker.Allocate(h4, 32, 2, 2, nullptr), 1);
    EXPECT_EQ(ownerOf(h4), &other.manager);

    EXPECT_EQ(broker.FindManager(2, 2), &other.manager);
    EXPECT_EQ(broker.FindManager(1, 1), &sized.manager);
    // Neither the two extra heaps nor the main one, with flags ending in 01, has bit 4 set.
    EXPECT_EQ(broker.FindManager(4, 4), nullptr);
    // Index 1 is sized, behind other. Once it is inactive the same search goes on to the main
    // heap.
    broker.SetActive(1, 0);
    EXPECT_EQ(broker.IsActive(1), 0);
    EXPECT_EQ(broker.FindManager(1, 1), &heap.Manager());

    // Lookups and frees go to the manager that owns the address or the handle.
    auto* data = static_cast<std::uint8_t*>(h4->Lock());
    EXPECT_EQ(broker.HandleFromPointer(data), h4);
    EXPECT_EQ(broker.HandleFromHeader(data), h4);
    CMEM* inside = broker.HandleFromPointer(data + 3);
    ASSERT_NE(inside, nullptr);
    // An address inside a block yields a separate handle whose parent is the block's own.
    // BlockHandleFromPointer goes straight to the block's handle.
    EXPECT_EQ(inside->parent, h4);
    EXPECT_EQ(broker.BlockHandleFromPointer(data + 3), h4);
    EXPECT_EQ(broker.HandleFromPointer(nullptr), nullptr);
    h4->Unlock();
    // No manager handed out this handle, so the broker has nowhere to send the free and answers 0.
    CMEM stranger;
    EXPECT_EQ(broker.Free(&stranger), 0);
    // h1 belongs to the manager made inactive above: resizing and freeing go by the owner, and
    // inactivity does not stop them.
    EXPECT_EQ(broker.Resize(h1, 10), 1);
    for (CMEM* h : {h1, h2, h3, h4}) EXPECT_EQ(broker.Free(h), 1);
    EXPECT_EQ(sized.manager.GetUsed(), 0u);
    EXPECT_EQ(other.manager.GetUsed(), 0u);
    broker.RemoveManager(&other.manager);
    broker.RemoveManager(&sized.manager);
}

TEST(MemBroker, CompactsManagerByManagerUntilTheTimeIsUsedOrNothingMoves) {
    plat::testing::VirtualClock clock(1000);
    LibraryHeap heap;
    ExtraHeap<> first(heap.Pool(), 0), second(heap.Pool(), 0);
    heap.Broker().AddManager(&first.manager, 70);
    heap.Broker().AddManager(&second.manager, 60);
    // Each heap: free, used, free, used, then the rest free.
    for (CMemoryManager* m : {&first.manager, &second.manager}) {
        CMEM* h[4];
        // The reference writes each new handle back into the array, so the four blocks are laid
        // out in index order.
        for (CMEM*& block : h) m->Allocate(block, 16, nullptr);
        m->Free(h[0]);
        m->Free(h[2]);
        // One letter per block in address order, f for free and a for allocated. The last f is the
        // rest of the heap.
        ASSERT_STREQ(m->GetBlockMap(), "fafaf");
    }
    // No time at all: one move in the first manager, then the time is up.
    EXPECT_EQ(heap.Broker().Compact(0), 1);
    // The first used block slides into the hole before it, and that hole joins the next one: fafaf
    // becomes afaf. The second move turns this into aaf.
    EXPECT_STREQ(first.manager.GetBlockMap(), "afaf");
    EXPECT_STREQ(second.manager.GetBlockMap(), "fafaf");
    // A frozen clock: it goes round until nothing moves any more.
    EXPECT_EQ(heap.Broker().Compact(10), 1);
    EXPECT_STREQ(first.manager.GetBlockMap(), "aaf");
    EXPECT_STREQ(second.manager.GetBlockMap(), "aaf");
    // Every hole is closed, so the answer is 0. With a frozen clock this is what ends the rounds,
    // as the time limit is never reached.
    EXPECT_EQ(heap.Broker().Compact(10), 0);
    heap.Broker().RemoveManager(&first.manager);
    heap.Broker().RemoveManager(&second.manager);
}

TEST(MemBroker, DumpWritesEveryManagersReport) {
    LibraryHeap heap;
    ExtraHeap<> extra(heap.Pool(), 0);
    heap.Broker().AddManager(&extra.manager, 60);
    for (std::int32_t brief : {1, 0}) {
        heap.Broker().SetBrief(brief);
        EXPECT_EQ(extra.manager.reportBrief, brief);
        kalv::test::ReportCapture dump, expected;
        heap.Broker().Dump(dump.stream);
        // The expected text is put together from the managers' own reports, so this test pins the
        // count line, the order and the three newlines after each report. The extra heap comes
        // first because of its priority of 60.
        expected.stream << "Number of managers 2\n";
        for (CMemoryManager* m : {&extra.manager, &heap.Manager()}) {
            m->Report(expected.stream);
            expected.stream << "\n\n\n";
        }
        EXPECT_EQ(dump.Text(), expected.Text());
        // The match must begin right after the count, so the first report follows directly and
        // belongs to the extra heap, whose flags are 0. Its total of 0x1000 is the default 4096
        // bytes, all of them free.
        EXPECT_EQ(dump.Text().find(brief ? "\nfl=00000000:tot=00001000:fr=00001000" : "\nFlags= (null)\n"),
                  std::string("Number of managers 2").size())
            << dump.Text();
    }
    heap.Broker().RemoveManager(&extra.manager);
}

TEST(MemBroker, WithoutRoomForItsArrayEndsTheProgram) {
    LibraryHeap heap;
    // 64 bytes are too few for the broker's array of kCapacity entries.
    ExtraHeap<> tiny(heap.Pool(), kMainHeapFlags, 64);
    kalv::test::ReportCapture capture;
    COutputStream* previous = cerr;
    cerr = &capture.stream;
    // Raw storage, because the exit is caught in the middle of the constructor: no finished object
    // exists, and no destructor may run on it.
    alignas(CMemBroker) unsigned char place[sizeof(CMemBroker)];
    const auto code = plat::testing::CatchExit(
        [&] { new (place) CMemBroker(CMemBroker::kCapacity, &tiny.manager); });
    // Put back before the capture goes out of scope, otherwise cerr would point at a dead stream.
    cerr = previous;
    EXPECT_EQ(code, kFatalExitCode);
    EXPECT_EQ(capture.Text(), "Unable to allocate Broker descriptor array\n");
}

// ---- MemNew and MemDelete -----------------------------------------------------------------

TEST(MemNew, BlocksStayLockedAndDeleteGivesTheirBytesBack) {
    LibraryHeap heap;
    CMemoryManager& m = heap.Manager();
    const std::uint32_t freeAtStart = m.GetFree();
    void* first = MemNew(0);
    void* second = MemNew(0);
    EXPECT_NE(first, second);
    for (void* p : {first, second}) {
        CMEM* h = CMemBroker::HandleOf(p);
        ASSERT_NE(h, nullptr);
        // The caller holds a plain address, so the block keeps one lock for as long as it is in
        // use.
        EXPECT_EQ(h->LockCount(), 1);
        EXPECT_EQ(h->Address(), p);
        if constexpr (!kLibHeapOnCHeap) {
            EXPECT_EQ(h->GetSize(), kMemHeaderSize) << "the header alone";
        }
    }
    for (std::size_t size : {1u, 7u, 100u, 1000u}) {
        void* p = MemNew(size);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % kMemAlignment, 0u) << size;
        MemDelete(p);
    }
    MemDelete(second);
    MemDelete(first);
    MemDelete(nullptr);
    // The free bytes are back at the starting figure, whatever rounding each request needed.
    EXPECT_EQ(m.GetFree(), freeAtStart);
    EXPECT_EQ(m.Validate(), 1);
}

TEST(MemNew, ArraysAreFoundAndFreedThroughTheirElementPointer) {
    LibraryHeap heap;
    const std::uint32_t freeAtStart = heap.Manager().GetFree();
    auto* data = static_cast<std::uint8_t*>(MemNew(kArrayCookieOffset + 10 * sizeof(std::int32_t)));
    const std::size_t count = 10;
    // Lays the block out by hand as an array allocation does: the element count at the start, the
    // elements at kArrayCookieOffset. Callers hold the element pointer, so both the lookup and the
    // delete must work from there.
    std::memcpy(data, &count, sizeof count);
    std::uint8_t* elements = data + kArrayCookieOffset;
    CMEM* h = CMemBroker::HandleOf(elements);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->parent, nullptr);
    EXPECT_EQ(h->Address(), elements);
    MemDelete(elements);
    EXPECT_EQ(heap.Manager().GetFree(), freeAtStart);
}

TEST(MemNew, WithoutTheHeapMemoryComesFromTheSystemAndGoesBackThere) {
    // The rest depends on this: with no broker in place, the next allocation has to come from the
    // system.
    ASSERT_EQ(g_pMemBroker, nullptr);
    void* early = MemNew(24);
    ASSERT_NE(early, nullptr);
    {
        LibraryHeap heap;
        // An address outside the heap has no handle, and MemDelete must tell such memory apart
        // even though a heap now exists.
        EXPECT_EQ(CMemBroker::HandleOf(early), nullptr);
        const std::uint32_t used = heap.Manager().GetUsed();
        MemDelete(early); // to the system, not to the heap
        EXPECT_EQ(heap.Manager().GetUsed(), used);
        EXPECT_EQ(heap.Manager().Validate(), 1);
    }
    void* late = MemTryNew(0);
    EXPECT_NE(late, nullptr);
    MemDelete(late);
}

// A heap that claims success without a handle, or fails to free what it owns.
struct FaultyManager : CMemoryManager {
    using CMemoryManager::CMemoryManager;
    // Reports success but leaves the handle null, a contradiction that the broker's own assertion
    // has to catch.
    int Allocate(CMEM*& out, std::uint32_t size, const char* description) override {
        if (noHandle) {
            out = nullptr;
            return 1;
        }
        return CMemoryManager::Allocate(out, size, description);
    }
    int Free(CMEM* handle) override { return refuseFree ? 0 : CMemoryManager::Free(handle); }
    bool noHandle = false;
    bool refuseFree = false;
};

TEST(MemNew, FatalAssertions) {
    struct Case {
        const char* name;
        std::function<void(FaultyManager&)> trigger;
        const char* text;
    } cases[] = {
        {"no room", [](FaultyManager&) { MemNew(0x7FFFFFFF); },
         "File   :  CTMEM\nLine   :  40\nCause  :  fEnoughMemory\nDo You Wish To DEBUG?\n"},
        {"double delete",
         [](FaultyManager&) {
             void* p = MemNew(32);
             MemDelete(p);
             // The first delete gave the handle back, so the second finds none for this address.
             MemDelete(p);
         },
         "File   :  CTMEM\nLine   :  58\nCause  :  pCMEM!=NULL\nDo You Wish To DEBUG?\n"},
        {"free refused",
         [](FaultyManager& faulty) {
             void* p = MemNew(32);
             // Set after the allocation, so the block exists and just its release fails.
             faulty.refuseFree = true;
             MemDelete(p);
         },
         "File   :  CTMEM\nLine   :  67\nCause  :  fFreedOK\nDo You Wish To DEBUG?\n"},
        {"success without a handle",
         [](FaultyManager& faulty) {
             faulty.noHandle = true;
             MemNew(32);
         },
         "File   :  CTMEMBRK\nLine   :  76\nCause  :  ppCMEM!=NULL\nDo You Wish To DEBUG?\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh heap for each case, because the caught exit leaves the operation half done.
        LibraryHeap heap;
        // A region heap in front of the main one takes operator new's requests.
        ExtraHeap<FaultyManager> faulty(heap.Pool(), kMainHeapFlags);
        heap.Broker().AddManager(&faulty.manager, 60);
        plat::testing::MessageBoxScript boxes;
        // Answering No to the question about debugging makes the assertion end the program, which
        // CatchExit turns into a return value.
        boxes.Answer(plat::IDNO);
        const auto code = plat::testing::CatchExit([&] { c.trigger(faulty.manager); });
        EXPECT_EQ(code, kFatalExitCode);
        const auto shown = boxes.Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, "Release Assertion Failure");
        EXPECT_EQ(shown[0].text, c.text);
        // Lets the manager free blocks again before it is removed and destroyed.
        faulty.manager.refuseFree = false;
        heap.Broker().RemoveManager(&faulty.manager);
    }
}

TEST(MemNew, OutOfMemoryEndsTheProcessWithTheFatalCode) {
    // Nothing catches the exit here, so the child process really ends; the return of 0 is reached
    // only if MemNew wrongly comes back.
    const auto r = kalv::test::RunInChild([] {
        plat::testing::MessageBoxScript quiet;
        LibraryHeap heap;
        MemNew(0x7FFFFFFF);
        return 0;
    });
    EXPECT_EQ(r.exitCode, static_cast<int>(kFatalExitCode & 0xFF));
    LibraryHeap heap;
    // The same request through MemTryNew answers null and leaves the process running.
    EXPECT_EQ(MemTryNew(0x7FFFFFFF), nullptr);
}

} // namespace
