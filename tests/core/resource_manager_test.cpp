// The resource manager: the budget and its victims, short reads and their retries, Get and
// Release over ids, lists, ranges and pairs, and keeping the open entries under a limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory_handle.h"
#include "plat/testing/files.h"
#include "support/resource_test_support.h"

namespace {

using kalv::test::Counting;
using kalv::testkit::Bytes;

// A root file of BIN entries of the given sizes (entry n + 1 has sizes[n] bytes).
class ResourceBudget : public ::testing::Test {
protected:
    // Entry numbers start at 1, so sizes[0] becomes entry 1. Tests that call this once per row
    // close the manager first, because the root file is written anew and opened again.
    void Make(const std::vector<std::uint32_t>& sizes, std::uint32_t budget) {
        kalv::testkit::CtrWriter w;
        for (std::size_t i = 0; i < sizes.size(); ++i)
            w.Add("E" + std::to_string(i), ResourceType::kBinary, Counting(sizes[i]));
        world.Save(w);
        ASSERT_TRUE(world.Open(budget));
    }
    // The final 1 asks for the data at once, so the bytes count against the budget by the time
    // this returns. A repeated call for the same entry adds a reference.
    CMEM* Get(std::uint32_t entry) {
        return world.manager->Get(MakeResourceId(0, entry), ResourceType::kBinary, 1);
    }
    // False covers two states: the manager has no such resource, or it has the object but its data
    // is unloaded. Asking adds no reference, which the count of 1 checked later relies on.
    bool Resident(std::uint32_t entry) {
        CResource* r = world.Loaded(MakeResourceId(0, entry));
        return r && r->IsResident();
    }
    kalv::test::ResourceWorld world;
};

// 80 bytes are in use, so a request of 40 would make 120. Unloading the 30 would be enough to fit,
// but the 50 goes because it alone is as large as the request: 80 - 50 + 40 = 70. A request of 20
// ends at exactly 100, which still fits.
TEST_F(ResourceBudget, TheLargerResourceThatCoversTheRequestGoes) {
    // Budget 100, 30 and 50 bytes resident with one reference each, in either order.
    struct Case {
        std::vector<std::uint32_t> loadOrder;
        std::uint32_t request; // entry 3: 40 bytes, entry 4: 20 bytes
        bool keeps30, keeps50;
        std::uint32_t used;
    } cases[] = {
        {{1, 2}, 3, true, false, 70},
        {{2, 1}, 3, true, false, 70},
        {{1, 2}, 4, true, true, 100}, // exactly the budget left: nothing goes
    };
    for (const auto& c : cases) {
        world.manager->Close();
        Make({30, 50, 40, 20}, 100);
        for (std::uint32_t e : c.loadOrder)
            ASSERT_NE(Get(e), nullptr);
        ASSERT_EQ(world.manager->BytesUsed(), 80u);
        ASSERT_NE(Get(c.request), nullptr);
        EXPECT_EQ(Resident(1), c.keeps30) << c.request;
        EXPECT_EQ(Resident(2), c.keeps50) << c.request;
        EXPECT_EQ(world.manager->BytesUsed(), c.used);
        // The unloaded one keeps its reference and loads again on demand.
        CResource* fifty = world.Loaded(MakeResourceId(0, 2));
        EXPECT_EQ(fifty->ReferenceCount(), 1u);
        // In the first two rows this asks for 50 bytes on top of 70, over the budget of 100, and
        // may push out another resource. It therefore has to come after the residency and byte
        // checks.
        fifty->LoadNow();
        EXPECT_TRUE(fifty->IsResident());
        EXPECT_EQ(kalv::test::ResourceWorld::DataOf(*fifty), Counting(50));
        world.manager->Close();
    }
}

// 70 bytes are in use and 40 more would make 110. If the 60 is met first, the 10 replaces it as
// the victim for having fewer references, leaving 70 - 10 + 40 = 100. If the 10 is met first, the
// 60 replaces it because it is larger and covers the request, leaving 50. The order of the walk
// thus decides the result.
TEST_F(ResourceBudget, FewerReferencesWinUnlessTheLargerCoversTheRequest) {
    // A request of 40 with 60 bytes (two references) and 10 bytes (one) resident. The walk
    // meets the most recently attached first.
    struct Case {
        const char* met;
        std::vector<std::uint32_t> attachOrder; // entry 1: 60 bytes, entry 2: 10 bytes
        std::uint32_t unloaded;
    } cases[] = {
        {"60 first", {2, 1}, 2},
        {"10 first", {1, 2}, 1},
    };
    for (const auto& c : cases) {
        world.manager->Close();
        Make({60, 10, 40}, 100);
        for (std::uint32_t e : c.attachOrder) {
            ASSERT_NE(Get(e), nullptr);
            // The second Get gives entry 1 its second reference; entry 2 stays at one.
            if (e == 1) {
                ASSERT_NE(Get(1), nullptr);
            }
        }
        ASSERT_NE(Get(3), nullptr);
        EXPECT_FALSE(Resident(c.unloaded)) << c.met;
        // The entries are 1 and 2, so 3 minus the unloaded one is the other.
        EXPECT_TRUE(Resident(3 - c.unloaded)) << c.met;
        world.manager->Close();
    }
}

// Running out of room does not make Get fail: the 40 bytes are loaded against a budget of 10 and
// one line is logged.
TEST_F(ResourceBudget, WithNothingToUnloadTheRequestGoesOverTheBudgetOnce) {
    Make({40, 30}, 10);
    ASSERT_NE(Get(1), nullptr);
    EXPECT_TRUE(Resident(1));
    EXPECT_EQ(world.manager->BytesUsed(), 40u);
    const std::string line = "Run out of memory and cannot remove any resources to free up "
                             "space - allocating over the budget\n";
    EXPECT_EQ(world.Errors(), line);
    // The next request unloads the first and still does not fit.
    ASSERT_NE(Get(2), nullptr);
    // Unloading the 40 brings usage to 0, yet 30 is still more than 10, so the same line is logged
    // again. The error text is not cleared in between, hence the doubled line.
    EXPECT_FALSE(Resident(1));
    EXPECT_EQ(world.manager->BytesUsed(), 30u);
    EXPECT_EQ(world.Errors(), line + line);
}

// With 30 + 50 = 80 bytes in use, 50 is refused with 0 and the old budget stays, while 80 itself
// is accepted. Starting from a budget of 0 the check does not apply, so 50 is taken although 80
// bytes are in use.
TEST_F(ResourceBudget, TheBudgetIsNotSetBelowTheBytesUsed) {
    struct Case {
        std::uint32_t budget, asked;
        std::int32_t answer;
        std::uint32_t after;
    } cases[] = {
        {100, 50, 0, 100},
        {100, 80, 1, 80},
        {100, 200, 1, 200},
        {0, 50, 1, 50}, // no budget was set
    };
    for (const auto& c : cases) {
        world.manager->Close();
        Make({30, 50}, c.budget);
        ASSERT_NE(Get(1), nullptr);
        ASSERT_NE(Get(2), nullptr);
        EXPECT_EQ(world.manager->SetBudget(c.asked), c.answer) << c.budget << "/" << c.asked;
        EXPECT_EQ(world.manager->Budget(), c.after);
        world.manager->Close();
    }
}

// ---- short reads ---------------------------------------------------------------------------

class ResourceShortReads : public ::testing::Test {
protected:
    // Entry 1 holds 8 bytes; with claimed 12 every read of it comes up 4 bytes short.
    void Make(std::uint32_t claimed) {
        // The entry is written with its true 8 bytes, then the size in its table record is
        // overwritten with the claimed one. Passing 8 leaves the file consistent, which the test
        // with a single injected fault needs.
        kalv::testkit::CtrWriter w;
        w.Add("DATA", ResourceType::kBinary, Counting(8, 1));
        kalv::testkit::CtrLayout layout;
        Bytes file = w.Build(&layout);
        kalv::testkit::PutLE32(file, layout.entries + 4, claimed);
        kalv::testkit::SaveBytes(world.c.folder.File("ROOT.CTR"), file);
        ASSERT_TRUE(world.Open());
    }
    static std::string Repeat(const std::string& text, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += text;
        return out;
    }
    kalv::test::ResourceWorld world;
};

// Running out of retries still completes the load: the block has the claimed 12 bytes, the 8 that
// arrived followed by four zeros. Resident and failed are both true then, so residency alone does
// not tell a caller that the data is whole.
TEST_F(ResourceShortReads, TenRetriesThenTheBytesThatArrived) {
    Make(12);
    CMEM* h = world.manager->Get(MakeResourceId(0, 1), ResourceType::kBinary, 1);
    ASSERT_NE(h, nullptr);
    CResource& r = *ResourceOf(h);
    EXPECT_EQ(world.Errors(),
              Repeat("Failed to load [0000:0001]\n"
                     "CVezRes::LoadDest - read failed, expected 12, got 8, retrying\n",
                     10) +
                  "CVezRes::LoadDest - read failed; retry count exceeded\n");
    EXPECT_TRUE(r.IsResident()) << "the load completes";
    EXPECT_TRUE(r.LoadFailed());
    EXPECT_EQ(kalv::test::ResourceWorld::DataOf(r), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}));

    // The same into the caller's block, with the other operation's messages.
    world.streams.error.Clear();
    CMEM* block = nullptr;
    ASSERT_TRUE(world.heap.Broker().Allocate(block, 12, 1, 1, nullptr));
    // The block is filled with 0xEE beforehand so that the four zeros at its end can only come
    // from LoadInto, not from a block that happened to be clear.
    std::memset(block->Lock(), 0xEE, 12);
    block->Unlock();
    r.LoadInto(block, 0, 12);
    EXPECT_EQ(world.Errors(),
              Repeat("CVezRes::Load - read failed, expected 12, got 8, retrying\n", 10) +
                  "CVezRes::Load - read failed; retry count exceeded\n");
    {
        // The lock lives in its own scope so that it is let go before the block, which this test
        // allocated, is freed.
        CMemLock data(block);
        EXPECT_EQ(Bytes(data.get<std::uint8_t>(), data.get<std::uint8_t>() + 12),
                  (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}));
    }
    world.heap.Broker().Free(block);
}

TEST_F(ResourceShortReads, ARetryThatGetsEverythingEndsTheTrouble) {
    Make(8);
    plat::testing::FileFaults faults;
    // The fault is set up after Make has opened the file, so it strikes the read of the entry's
    // data. That read gets 3 of 8 bytes and the retry gets all 8, which leaves one retry message
    // and no failed mark.
    faults.ShortRead(1, 3);
    CMEM* h = world.manager->Get(MakeResourceId(0, 1), ResourceType::kBinary, 1);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(world.Errors(), "Failed to load [0000:0001]\n"
                              "CVezRes::LoadDest - read failed, expected 8, got 3, retrying\n");
    EXPECT_FALSE(ResourceOf(h)->LoadFailed());
    EXPECT_EQ(kalv::test::ResourceWorld::DataOf(*ResourceOf(h)), Counting(8, 1));
}

// ---- ids, lists, ranges and pairs ----------------------------------------------------------

class ResourceIdLists : public ::testing::Test {
protected:
    void SetUp() override {
        kalv::testkit::CtrWriter w;
        for (int i = 0; i < 4; ++i)
            w.Add("B" + std::to_string(i), ResourceType::kBinary, Counting(4));
        world.Save(w);
        ASSERT_TRUE(world.Open());
    }
    static ResourceId Id(std::uint32_t entry) { return MakeResourceId(0, entry); }
    // The reference count of each entry 1 to 4 (-1 when not loaded).
    std::vector<int> Refs() {
        // -1 and 0 are different states: 0 is a resource the manager still knows but nobody
        // references, -1 one it does not hold.
        std::vector<int> refs;
        for (std::uint32_t e = 1; e <= 4; ++e) {
            CResource* r = world.Loaded(Id(e));
            refs.push_back(r ? static_cast<int>(r->ReferenceCount()) : -1);
        }
        return refs;
    }
    kalv::test::ResourceWorld world;
};

// A failure does not undo what came before it: references taken earlier in the same call stay, so
// a caller that gets 0 may still have some to release.
TEST_F(ResourceIdLists, GetFormsStopAtTheEndOrTheFirstFailure) {
    CVezRes& m = *world.manager;
    // The 0 id ends the list early and counts as success, so entry 3 is not loaded even though the
    // count is 4.
    const ResourceId ended[] = {Id(1), Id(2), 0, Id(3)};
    EXPECT_EQ(m.GetList(ended, ResourceType::kBinary, 4, 1), 1);
    EXPECT_EQ(Refs(), (std::vector<int>{1, 1, -1, -1}));

    // Entry 1 rises to 2 before entry 9 fails, and entry 3 after it is not reached.
    const ResourceId failing[] = {Id(1), Id(9), Id(3)};
    EXPECT_EQ(m.GetList(failing, ResourceType::kBinary, 3, 1), 0);
    EXPECT_EQ(Refs(), (std::vector<int>{2, 1, -1, -1}));

    EXPECT_EQ(m.GetRange(Id(3), ResourceType::kBinary, 2, 0), 1);
    // Entry 4 already has one reference from the range before and gains a second here, before
    // entry 5 fails.
    EXPECT_EQ(m.GetRange(Id(4), ResourceType::kBinary, 2, 0), 0) << "entry 5 does not exist";
    EXPECT_EQ(Refs(), (std::vector<int>{2, 1, 1, 2}));

    // Entry 2 rises to 2, entry 3 fails on its type, and entry 4 stays at 2 because the walk has
    // stopped.
    const ResourcePair pairs[] = {{Id(2), ResourceType::kBinary},
                                  {Id(3), ResourceType::kInt},
                                  {Id(4), ResourceType::kBinary}};
    EXPECT_EQ(m.GetPairs(pairs, 3, 0), 0) << "entry 3 is no INT";
    EXPECT_EQ(Refs(), (std::vector<int>{2, 2, 1, 2}));
    EXPECT_EQ(world.Loaded(Id(3))->ReferenceCount(), 1u) << "the loaded one is left as it was";
}

TEST_F(ResourceIdLists, ReleaseFormsStopAtTheEndOrAnIdNotLoaded) {
    CVezRes& m = *world.manager;
    // Two passes give entries 1 to 3 two references each, so the steps below can lower them one at
    // a time; entry 4 stays unloaded on purpose.
    ASSERT_EQ(m.GetRange(Id(1), ResourceType::kBinary, 3, 1), 1);
    ASSERT_EQ(m.GetRange(Id(1), ResourceType::kBinary, 3, 1), 1);

    const ResourceId ended[] = {Id(1), 0, Id(2)};
    EXPECT_EQ(m.ReleaseList(ended, 3), 1);
    EXPECT_EQ(Refs(), (std::vector<int>{1, 2, 2, -1}));

    // Entry 2 drops to 1 before entry 4, which is not loaded, stops the walk with 0; entry 3 keeps
    // its 2.
    const ResourceId missing[] = {Id(2), Id(4), Id(3)};
    EXPECT_EQ(m.ReleaseList(missing, 3), 0);
    EXPECT_EQ(Refs(), (std::vector<int>{1, 1, 2, -1}));

    EXPECT_EQ(m.ReleaseRange(Id(2), 2), 1);
    EXPECT_EQ(Refs(), (std::vector<int>{1, 0, 1, -1}));
    // Entry 3 drops from 1 to 0, then the zero id ends the walk with success, so entry 1 keeps its
    // reference.
    const ResourcePair pairs[] = {{Id(3), ResourceType::kBinary}, {0, 0}, {Id(1), 0}};
    EXPECT_EQ(m.ReleasePairs(pairs, 3), 1);
    EXPECT_EQ(Refs(), (std::vector<int>{1, 0, 0, -1}));
    EXPECT_FALSE(world.Loaded(Id(3))->IsResident());

    const ResourceId loaded[] = {Id(1), Id(2)};
    // Neither entry 2, left without references, nor entry 4, not loaded at all, counts as loading.
    EXPECT_EQ(m.AnyLoading(loaded, 2), 0);
    EXPECT_EQ(m.AnyLoadingRange(Id(1), 4), 0);
}

// ---- open entries --------------------------------------------------------------------------

class ResourceOpenFiles : public ::testing::Test {
protected:
    // A root of one entry and three children of two entries each.
    void SetUp() override {
        kalv::testkit::CtrWriter root;
        root.Add("ROOT", ResourceType::kBinary, Counting(2));
        for (const char* name : {"C:\\CA.CTR", "C:\\CB.CTR", "C:\\CC.CTR"})
            root.AddChild(name);
        world.Save(root);
        for (const char* name : {"CA.CTR", "CB.CTR", "CC.CTR"}) {
            kalv::testkit::CtrWriter child;
            child.Add("X", ResourceType::kBinary, Counting(3));
            child.Add("Y", ResourceType::kBinary, Counting(3));
            world.Save(child, name);
        }
        // No byte budget is set, and the limit is 5 open entries. The root's 1 and two children of
        // 2 reach it exactly; the third child would make 7.
        ASSERT_TRUE(world.Open(0, 5));
    }
    CMEM* GetChild(std::uint32_t child) {
        // File index 0 is the root, so child n, counted from 0, has index n + 1.
        return world.manager->Get(MakeResourceId(child + 1, 1), ResourceType::kBinary, 1);
    }
    CResourceFile& Root() { return *world.manager->Root(); }
    kalv::test::ResourceWorld world;
};

TEST_F(ResourceOpenFiles, AnUnusedChildIsDeletedToMakeRoom) {
    ASSERT_NE(GetChild(0), nullptr);
    ASSERT_NE(GetChild(1), nullptr);
    EXPECT_EQ(Root().OpenEntryCount(), 5u);
    // Dropping the only reference into the first child is what allows the whole file to be deleted
    // rather than just its stream closed.
    world.manager->Release(MakeResourceId(1, 1));
    // A third child would make 7 entries: the unreferenced first child goes.
    ASSERT_NE(GetChild(2), nullptr);
    EXPECT_EQ(Root().Child(0), nullptr);
    EXPECT_NE(Root().Child(1), nullptr);
    EXPECT_TRUE(Root().Child(1)->IsStreamOpen());
    EXPECT_EQ(Root().OpenEntryCount(), 5u);
    EXPECT_EQ(world.manager->Find(MakeResourceId(1, 1)), nullptr) << "went with its file";
    // The remaining two are the resources of the second and third child.
    EXPECT_EQ(world.manager->LoadedCount(), 2u);
    EXPECT_EQ(world.Errors(), "");
}

TEST_F(ResourceOpenFiles, ReferencedChildrenOnlyLoseTheirStream) {
    ASSERT_NE(GetChild(0), nullptr);
    ASSERT_NE(GetChild(1), nullptr);
    // Both open children are referenced: the older one's stream is closed, and it stays.
    ASSERT_NE(GetChild(2), nullptr);
    EXPECT_EQ(world.Errors(), "Closing : C:\\CA.CTR\n");
    ASSERT_NE(Root().Child(0), nullptr);
    EXPECT_FALSE(Root().Child(0)->IsStreamOpen());
    // The limit gives way when the children are referenced: a child with a closed stream still
    // counts its entries, so the total is 1 + 2 + 2 + 2 = 7.
    EXPECT_EQ(Root().OpenEntryCount(), 7u);
    // Its next read opens it again.
    CResource* r = world.Loaded(MakeResourceId(1, 1));
    // Resident data would need no read, so it is unloaded first to force one through the closed
    // stream.
    r->Unload();
    r->LoadNow();
    EXPECT_EQ(kalv::test::ResourceWorld::DataOf(*r), Counting(3));
    EXPECT_TRUE(Root().Child(0)->IsStreamOpen());

    // Forced, the child used longest ago whose stream is open is closed (a read is no use).
    world.streams.error.Clear();
    EXPECT_EQ(world.manager->TrimOpenFiles(0, 1), 1);
    EXPECT_EQ(world.Errors(), "Closing : C:\\CA.CTR\n");
    // The first child's stream is already closed by now, so the second child is next.
    EXPECT_EQ(world.manager->TrimOpenFiles(0, 1), 1);
    EXPECT_EQ(world.Errors(), "Closing : C:\\CA.CTR\nClosing : C:\\CB.CTR\n");
}

// The two calls report in opposite ways: Close answers 0 for success, while Open answers 0 for
// failure. After the failed Open the manager stays closed, and Get on it gives null.
TEST_F(ResourceOpenFiles, ClosingTwiceAndAFileThatIsNoCtr) {
    EXPECT_EQ(world.manager->Close(), 0u);
    EXPECT_EQ(world.manager->Close(), kVezResNotOpen);
    world.c.folder.Write("BAD.CTR", std::string(40, 'x'));
    EXPECT_EQ(world.manager->Open({"C:\\BAD.CTR", 0}, 0, 0), 0);
    EXPECT_FALSE(world.manager->IsOpen());
    EXPECT_EQ(world.manager->Get(MakeResourceId(0, 1), ResourceType::kBinary, 1), nullptr);
}

} // namespace
