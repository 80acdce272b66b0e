// Sections memory: the lowest free section, the silent and the reported failures, the lock
// taken once per allocation, the flag calls, DeAllocate waiting for a read, ResetBuffer, the
// console start-up, numbers that are not sections, and the set-up programs' manager with
// handles of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "core/memory_broker.h"
#include "graphics/graphics_device.h"
#include "port_fixture.h"
#include "support/file_test_support.h"
#include "support/lib_form.h"
#include "support/library_heap.h"
#include "support/poll_hook.h"

namespace {

using port_test::SectionsMemory;
using port_test::TraceRecorder;

// Members are destroyed in reverse order, so the sections go first, while the streams and the heap
// they draw on still exist. Keep the heap at the top when adding members.
class Sections : public ::testing::Test {
protected:
    std::string Errors() { return streams.error.Text(); }

    kalv::test::LibraryHeap heap{0x800000, 1024};
    kalv::test::LibraryStreams streams;
    SectionsMemory sections;
};

// The middle one of three sections is freed, so the next allocation has to find the gap at 1
// instead of going on to 3. The record is then checked in full, since it was used before with 2
// sectors and must show nothing of that.
TEST_F(Sections, AllocateTakesTheLowestFreeSectionAndFillsItsRecord) {
    EXPECT_EQ(GetSectionFlags(7), SectionFlag::kFree) << "never allocated";
    EXPECT_EQ(Allocate(1), 0);
    EXPECT_EQ(Allocate(2), 1);
    EXPECT_EQ(Allocate(3), 2);
    EXPECT_EQ(DeAllocate(1), 1);
    EXPECT_EQ(GetSectionFlags(1), SectionFlag::kFree);
    EXPECT_EQ(Allocate(5), 1) << "the lowest free number again";

    const SectionRecord& r = g_SectionRecords[1];
    EXPECT_EQ(r.flags.load(), SectionFlag::kAllocated) << "neither locked nor loaded";
    EXPECT_EQ(r.number, 1);
    EXPECT_EQ(r.numberAgain, 1);
    EXPECT_EQ(r.sectors, 5);
    EXPECT_EQ(r.spare[0], -1);
    EXPECT_EQ(r.spare[1], -1);
    EXPECT_EQ(r.spare[2], 0);
    EXPECT_EQ(r.spare[3], 0);
    // The block may be larger than asked for, so only the lower bound is fixed.
    EXPECT_GE(g_SectionHandles[1]->GetSize(), 5 * kSectorSize);
    EXPECT_EQ(Errors(), "");
}

// Sections of no sectors still take a record each, which uses up the records long before the
// memory. Running out of records answers -1 without a line, unlike running out of memory.
TEST_F(Sections, WithEveryRecordTakenAllocateFailsSilently) {
    for (int s = 0; s < kSectionCount; ++s)
        ASSERT_EQ(Allocate(0), s);
    EXPECT_EQ(Allocate(0), -1);
    EXPECT_EQ(Errors(), "");
}

// The record must be claimed only when the memory is there; otherwise each failed request would
// use up a section number.
TEST_F(Sections, MemoryShortIsReportedAndLeavesTheRecordFree) {
    EXPECT_EQ(Allocate(3000), -1);
    EXPECT_EQ(Errors(), "LibQeb : Allocate() : Failed to allocate 3000 sectors\n");
    EXPECT_EQ(GetSectionFlags(0), SectionFlag::kFree);
    EXPECT_EQ(Allocate(1), 0) << "the record is still the first free one";
}

// SectionAddress locks the handle on its first call and marks the section as locked; later calls
// see the mark and only answer the address. The mark and the handle's lock count must move
// together, which is why clearing the flag also unlocks the handle.
TEST_F(Sections, TheLockIsTakenOncePerAllocation) {
    const std::int32_t s = Allocate(1);
    CMEM* handle = g_SectionHandles[s];
    const std::int32_t before = handle->LockCount();
    void* address = SectionAddress(s);
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(SectionAddress(s), address);
    EXPECT_EQ(handle->LockCount(), before + 1);
    EXPECT_EQ(GetSectionFlags(s), SectionFlag::kAllocated | SectionFlag::kLocked);
    ClearSectionFlags(s, SectionFlag::kLocked);
    EXPECT_EQ(handle->LockCount(), before);
    EXPECT_EQ(GetSectionFlags(s), SectionFlag::kAllocated);

    // The flag call locks through SectionAddress and answers the address; other bits answer s.
    EXPECT_EQ(SetSectionFlags(s, SectionFlag::kLocked),
              reinterpret_cast<std::intptr_t>(SectionAddress(s)));
    // The two calls compared above may run in either order. Whichever comes first takes the lock
    // and the other finds it taken, so the count goes up by one in both cases.
    EXPECT_EQ(handle->LockCount(), before + 1);
    EXPECT_EQ(SetSectionFlags(s, SectionFlag::kLoaded), s);
    EXPECT_EQ(GetSectionFlags(s),
              SectionFlag::kAllocated | SectionFlag::kLocked | SectionFlag::kLoaded);

    // DeAllocate gives the lock back with the block.
    DeAllocate(s);
    // The handle kept above is not looked at again, because it went back with the block.
    EXPECT_EQ(GetSectionFlags(s), SectionFlag::kFree);
    EXPECT_EQ(Errors(), "");
}

TEST_F(Sections, ASectionKeepsItsDataWhileOthersComeAndGo) {
    const std::int32_t a = Allocate(1);
    const std::int32_t b = Allocate(2);
    // Taking the address locks section b, which pins its block for the rest of the test; the
    // pointer stays good only for that reason.
    auto* p = static_cast<std::uint8_t*>(SectionAddress(b));
    std::memset(p, 0x5A, 2 * kSectorSize);
    DeAllocate(a);
    // A request that needs the manager's compaction may move unlocked blocks only.
    const std::int32_t c = Allocate(200);
    ASSERT_NE(c, -1);
    // The same address and the same bytes at both ends show that the block was neither moved nor
    // written over.
    EXPECT_EQ(SectionAddress(b), p);
    EXPECT_EQ(p[0], 0x5A);
    EXPECT_EQ(p[2 * kSectorSize - 1], 0x5A);
    EXPECT_TRUE(g_pSectionsManager->Validate());
}

// DeAllocate must not free a block that a read is still writing to, so it polls until the pending
// flag is gone. Here the poll hook itself ends the read; without it the flag would stay set and
// the wait would not end.
TEST_F(Sections, DeAllocateWaitsForThePendingReadByPolling) {
    const std::int32_t s = Allocate(1);
    SectionAddress(s);
    g_SectionRecords[s].flags.fetch_or(SectionFlag::kReadPending);
    // The completion comes at the third poll, as the file thread's would.
    int polls = 0;
    kalv::test::PollHook completion([&] {
        if (++polls != 3) return;
        // Loaded is set before pending is cleared, so at no moment does the section look as if no
        // read had been made.
        g_SectionRecords[s].flags.fetch_or(SectionFlag::kLoaded);
        g_SectionRecords[s].flags.fetch_and(static_cast<std::uint16_t>(~SectionFlag::kReadPending));
    });
    EXPECT_EQ(DeAllocate(s), 1);
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(GetSectionFlags(s), SectionFlag::kFree) << "exactly the free bit";
}

// The free handles are counted while no manager exists, and the count must be the same after the
// last reset. If the second SetupMM did not give back the first manager's memory, handles would be
// missing at the end.
TEST_F(Sections, ResetBufferFreesEverythingOnce) {
    ResetBuffer();
    const std::uint32_t freeHandles = heap.Pool().GetFreeCount();
    // A second set-up gives back what the first held.
    SetupMM(0x100000);
    SetupMM(0x100000);
    for (int i = 0; i < 5; ++i)
        Allocate(i + 1);
    // One section is left locked and one loaded, so that the reset also has to deal with sections
    // that are not merely allocated.
    SectionAddress(2);
    SetSectionFlags(3, SectionFlag::kLoaded);

    TraceRecorder trace;
    ResetBuffer();
    EXPECT_EQ(g_pSectionsManager, nullptr);
    for (int s = 0; s < kSectionCount; ++s)
        ASSERT_EQ(GetSectionFlags(s), SectionFlag::kFree) << s;
    EXPECT_EQ(heap.Pool().GetFreeCount(), freeHandles) << "every handle is back in the shared pool";
    const std::size_t traced = trace.calls.size();
    // The second reset finds no manager and must return before making any traced call.
    ResetBuffer();
    EXPECT_EQ(trace.calls.size(), traced) << "nothing without a manager";
    EXPECT_EQ(FreeAllSections(), 0);

    // Without sections memory an allocation is refused as memory short.
    EXPECT_EQ(Allocate(1), -1);
    EXPECT_EQ(Errors(), "LibQeb : Allocate() : Failed to allocate 1 sectors\n");
}

// Unlike ResetBuffer, this gives back the blocks and keeps the manager ready for new ones. It
// answers 1 when there is a manager and 0 when there is none.
TEST_F(Sections, FreeAllSectionsKeepsTheManager) {
    Allocate(1);
    Allocate(2);
    EXPECT_EQ(FreeAllSections(), 1);
    EXPECT_NE(g_pSectionsManager, nullptr);
    EXPECT_EQ(GetSectionFlags(0), SectionFlag::kFree);
    EXPECT_EQ(GetSectionFlags(1), SectionFlag::kFree);
    EXPECT_EQ(g_pSectionsManager->GetUsed(), 0u);
}

// The console's own start-up: video memory, sound, graphics, then 4 MB of sections.
TEST_F(Sections, ConsoleStartUpLeavesTheSectionsManagerInMainMemory) {
    // The manager made by the fixture has to go first, so that the memory in use is measured
    // without it.
    ResetBuffer();
    const std::uint32_t usedBefore = heap.Manager().GetUsed();
    TraceRecorder trace;
    SetupVR();
    ReserveTextureSpace(0, 0, 320, 512);
    SetupSPU();
    SetupGPU();
    EXPECT_EQ(SetupMM(0x400000), 0u) << "no graphics device to take an image budget";
    EXPECT_EQ(trace.Names(), (std::vector<std::string>{"SetupVR", "ReserveTextureSpace", "SetupSPU",
                                                       "SetupGPU", "SetupMM"}));

    ASSERT_NE(g_pSectionsManager, nullptr);
    EXPECT_GE(heap.Manager().GetUsed() - usedBefore, 0x400000u)
        << "the block comes from main memory";
    EXPECT_EQ(g_pSectionsManager->Pool(), &heap.Pool()) << "the library's shared handles";
    EXPECT_EQ(heap.Broker().GetManagerCount(), 1u) << "not given to the broker";
    // The region is the block less 88 bytes; the manager keeps its block map at its start.
    EXPECT_EQ(g_pSectionsManager->HeapSize(),
              (0x400000 - kSectionsManagerReserve - (heap.Pool().GetCapacity() + 4)) / 4 * 4);
    g_pSectionsManager->reportBrief = 1;
    g_pSectionsManager->Report(*cstrm);
    char expected[40];
    std::snprintf(expected, sizeof expected,
                  "fl=810fff01:tot=%08x:", g_pSectionsManager->HeapSize());
    // Only the first 25 characters are compared, the flags and the total; what the report says
    // after them is left open.
    EXPECT_EQ(streams.stream.Text().substr(0, 25), expected);
    EXPECT_EQ(Allocate(2047), 0) << "4 MB less the reserve and the headers hold 2047 sectors";
    EXPECT_EQ(Allocate(1), -1);
}

// With a graphics device present SetupMM answers the image budget, which is the fixed limit of 3
// MB and does not depend on the 1 MB asked for the sections.
TEST_F(Sections, SetupMMGivesTheGraphicsDeviceItsImageBudget) {
    CGraphicsDevice device;
    g_pGraphicsDevice = &device;
    EXPECT_EQ(SetupMM(0x100000), kImageMemoryLimit);
    EXPECT_EQ(kImageMemoryLimit, 0x300000u);
}

// Numbers that are not sections never reach the tables; a free section is not touched.
TEST_F(Sections, BadNumbersAndFreeSectionsAreRefusedWithALine) {
    const std::int32_t kept = Allocate(1);
    const std::uint32_t used = g_pSectionsManager->GetUsed();
    // The calls differ in what they return, so each is wrapped to answer an intptr_t and one table
    // can hold them all. DeAllocate answers 1 even when it refuses, and it passes over -1 without
    // a line, the number a failed Allocate answers. Locking goes through SectionAddress, so the
    // line for locking a free section names that function.
    struct Case {
        const char* what;
        std::function<std::intptr_t()> call;
        std::intptr_t result;
        const char* line;
    };
    const Case cases[] = {
        {"address of 256", [] { return reinterpret_cast<std::intptr_t>(SectionAddress(256)); }, 0,
         "LibQeb : SectionAddress() : Invalid section 256\n"},
        {"flags of -2", [] { return std::intptr_t{GetSectionFlags(-2)}; }, 0,
         "LibQeb : GetSectionFlags() : Invalid section -2\n"},
        {"set on 300", [] { return SetSectionFlags(300, SectionFlag::kLoaded); }, 0,
         "LibQeb : SetSectionFlags() : Invalid section 300\n"},
        {"clear on 1000",
         [] {
             ClearSectionFlags(1000, SectionFlag::kLocked);
             return std::intptr_t{0};
         },
         0, "LibQeb : ClearSectionFlags() : Invalid section 1000\n"},
        {"free 256", [] { return std::intptr_t{DeAllocate(256)}; }, 1,
         "LibQeb : DeAllocate() : Invalid section 256\n"},
        {"free -1", [] { return std::intptr_t{DeAllocate(-1)}; }, 1, ""},
        {"address of a free section",
         [] { return reinterpret_cast<std::intptr_t>(SectionAddress(9)); }, 0,
         "LibQeb : SectionAddress() : Section 9 is not allocated\n"},
        {"lock a free section", [] { return SetSectionFlags(9, SectionFlag::kLocked); }, 0,
         "LibQeb : SectionAddress() : Section 9 is not allocated\n"},
    };
    for (const Case& c : cases) {
        // Cleared before each call, so that the text compared is the line of this case alone.
        streams.error.Clear();
        EXPECT_EQ(c.call(), c.result) << c.what;
        EXPECT_EQ(Errors(), c.line) << c.what;
    }
    EXPECT_EQ(GetSectionFlags(9), SectionFlag::kFree) << "a free section is not marked locked";
    EXPECT_EQ(GetSectionFlags(kept), SectionFlag::kAllocated);
    EXPECT_EQ(g_pSectionsManager->GetUsed(), used);
}

// The second call must be stopped by the record's free flag. If it went on to the handle, it could
// unlock or free a block that is no longer section a's, so the neighbour's lock count and the
// memory in use are compared as well.
TEST_F(Sections, ASecondDeAllocateFreesNothing) {
    const std::int32_t a = Allocate(1);
    const std::int32_t b = Allocate(1);
    SectionAddress(a);
    DeAllocate(a);
    const std::uint32_t used = g_pSectionsManager->GetUsed();
    CMEM* handleB = g_SectionHandles[b];
    const std::int32_t lockB = handleB->LockCount();
    EXPECT_EQ(DeAllocate(a), 1);
    EXPECT_EQ(Errors(), "LibQeb : DeAllocate() : Section 0 is not allocated\n");
    EXPECT_EQ(g_pSectionsManager->GetUsed(), used);
    EXPECT_EQ(handleB->LockCount(), lockB);
    EXPECT_TRUE(g_pSectionsManager->Validate());
}

// The set-up programs' manager carves 256 handles from its own region and leaves the shared
// pool alone; the game's draws every block handle from the shared pool and gives it back.
TEST_F(Sections, TheSetUpFormsManagerKeepsHandlesOfItsOwn) {
    ResetBuffer();
    const std::uint32_t sharedFree = heap.Pool().GetFreeCount();
    // 1048576 - 88 = 1048488 bytes. The game form takes 1028 off for its block map, which leaves
    // 1047460. The set-up form takes off 13312 for 256 handles of 52 bytes and 260 for a smaller
    // map, which leaves 1034916.
    constexpr std::uint32_t kRegion = 0x100000 - kSectionsManagerReserve;
    struct Case {
        LibForm form;
        std::uint32_t flags;
        std::uint32_t heapSize;
        std::int32_t sectionsHeld; // of 256 sections of no sectors
        std::uint32_t sharedTaken; // shared handles the sections take for them
    } cases[] = {
        {LibForm::kGame, 0x810FFF01, (kRegion - (1024 + 4)) / 4 * 4, 256, 256},
        {LibForm::kSetup, 0x810FFF11, (kRegion - 256 * 52 - (256 + 4)) / 4 * 4, 255, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kalv::test::FormName(c.form));
        kalv::test::LibFormScope scope(c.form);
        streams.error.Clear();
        SetupMM(0x100000);
        ASSERT_NE(g_pSectionsManager, nullptr);
        EXPECT_EQ(g_pSectionsManager->flags, c.flags);
        EXPECT_EQ(g_pSectionsManager->HeapSize(), c.heapSize);
        EXPECT_EQ(g_pSectionsManager->Pool()->GetCapacity(),
                  c.form == LibForm::kSetup ? 256u : heap.Pool().GetCapacity());

        // Counted after SetupMM, so that a handle taken for the manager's own block is not put
        // down to the sections.
        const std::uint32_t sharedAfterSetup = heap.Pool().GetFreeCount();
        std::int32_t held = 0;
        // The limit is tested before the call, so the game form stops at 256 without a failing
        // Allocate. The set-up form runs out of handles at 255, and that last call writes the
        // lines checked below.
        while (held < kSectionCount && Allocate(0) == held)
            ++held;
        EXPECT_EQ(held, c.sectionsHeld);
        EXPECT_EQ(sharedAfterSetup - heap.Pool().GetFreeCount(), c.sharedTaken);
        if (c.form == LibForm::kSetup) {
            const std::string errors = Errors();
            EXPECT_EQ(errors.rfind("Out of CMEMs - I only have 256\n", 0), 0u) << errors;
            const std::string last = "LibQeb : Allocate() : Failed to allocate 0 sectors\n";
            EXPECT_EQ(errors.substr(errors.size() - last.size()), last);
        } else {
            EXPECT_EQ(Errors(), "");
        }
        EXPECT_EQ(g_pSectionsManager->Validate(), 1);

        // Called inside the loop, while the scope still holds the form the manager was made under.
        ResetBuffer();
        EXPECT_EQ(heap.Pool().GetFreeCount(), sharedFree);
        EXPECT_EQ(heap.Pool().Validate(), 1);
    }
}

} // namespace
