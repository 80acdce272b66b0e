// Resource tables and driver resources: pages per open file, the used chains, the oldest image
// first, and loading and readiness through the current driver.
#include <gtest/gtest.h>

#include <vector>

#include "core/memory_handle.h"
#include "core/sample_resource.h"
#include "support/resource_test_support.h"

namespace {

using kalv::test::Counting;
using kalv::test::CurrentDriver;
using kalv::test::FakeImageDriver;
using kalv::test::FakeSoundDriver;

// A root of three ZRLE images and an EFF sample, and three children of 2, 3 and 4 entries.
class ResourceTableTest : public ::testing::Test {
protected:
    // The ids in the tests follow from this layout. File 0 is the root, files 1 to 3 are the
    // children in the order of AddChild, and entries count from 1. So file 2 is C1.CTR with three
    // images, and entry 4 of the root is the sample.
    void SetUp() override {
        kalv::testkit::CtrWriter root;
        for (int i = 0; i < 3; ++i)
            root.Add("IMG" + std::to_string(i), ResourceType::kZrle, Counting(10),
                     kalv::testkit::ZrleHeader(0, 0, 2, 2));
        root.Add("SFX", ResourceType::kEffect, Counting(8), kalv::testkit::SampleHeader({}));
        for (const char* name : {"C:\\C0.CTR", "C:\\C1.CTR", "C:\\C2.CTR"})
            root.AddChild(name);
        world.Save(root);
        for (int n = 0; n < 3; ++n) {
            kalv::testkit::CtrWriter child;
            // Each child has a different count, so a page sized from the wrong file shows in its
            // Count().
            for (int e = 0; e < n + 2; ++e)
                child.Add("I" + std::to_string(e), ResourceType::kZrle, Counting(6),
                          kalv::testkit::ZrleHeader(0, 0, 1, 1));
            world.Save(child, "C" + std::to_string(n) + ".CTR");
        }
        ASSERT_TRUE(world.Open());
    }
    // Each call takes a reference through Get, which a test must release if it wants the image
    // unloaded that way. Null means the entry could not be attached; an image whose load failed is
    // still returned.
    CDriverResource* Image(std::uint32_t file, std::uint32_t entry, std::int32_t loadNow = 1) {
        CMEM* h = world.manager->Get(MakeResourceId(file, entry), ResourceType::kZrle, loadNow);
        return h ? static_cast<CDriverResource*>(ResourceOf(h)) : nullptr;
    }
    kalv::test::ResourceWorld world;
};

TEST_F(ResourceTableTest, PagesFollowTheOpenFiles) {
    CurrentDriver<FakeImageDriver> graphics(g_hPrimaryDriver);
    FakeImageDriver& d = *graphics.driver;
    ASSERT_EQ(d.PageCount(), 4) << "the root and three children";
    EXPECT_EQ(d.Page(0)->Count(), 4u);
    EXPECT_EQ(d.Page(2)->Count(), 0u) << "a child not open yet has no slots";

    // Getting an entry of file 2 opens that child, and page 2 gets its slots then, with the driver
    // already current.
    ASSERT_NE(Image(2, 3), nullptr);
    EXPECT_EQ(d.Page(2)->Count(), 3u) << "sized when the child opened";
    EXPECT_EQ(d.Page(2)->Head(), 2) << "entry 3 is slot 2";

    // Both addresses are kept from before the second sizing, so a page rebuilt with equal contents
    // would fail too, not just one that lost its chain.
    CResourcePage* page = d.Page(2);
    CMEM* slots = page->Slots();
    d.SizeFromResources();
    EXPECT_EQ(d.Page(2), page) << "the same counts keep the pages";
    EXPECT_EQ(page->Slots(), slots) << "and their slots";
    EXPECT_EQ(page->Head(), 2);
}

TEST_F(ResourceTableTest, TheLatestResourceHeadsItsPage) {
    CurrentDriver<FakeImageDriver> graphics(g_hPrimaryDriver);
    FakeImageDriver& d = *graphics.driver;
    // Entries 1 and 3 use slots 0 and 2. Each load puts its slot at the front, so the chain reads
    // 2, 0.
    CDriverResource* first = Image(0, 1);
    CDriverResource* second = Image(0, 3);
    ASSERT_TRUE(first && second);
    CResourcePage& page = *d.Page(0);
    EXPECT_EQ(page.Head(), 2);
    EXPECT_EQ(page.HeadValue(), second->Handle());
    EXPECT_EQ(page.TailValue(), first->Handle());
    // Remove takes the resource id, not the slot. With slot 2 gone, slot 0 is alone in the chain
    // and has to be head and tail at once.
    d.Remove(second->Id());
    EXPECT_EQ(page.Head(), 0);
    EXPECT_EQ(page.StateOf(2), SlotState::kEmpty);
    EXPECT_EQ(page.Tail(), 0);
}

// Works on a bare page, with no driver or manager. The CMEM values serve only as distinct
// addresses to compare.
TEST(IndexList, ChainOperationsKeepBothLinks) {
    // Declared before the page, so it is destroyed after it.
    kalv::test::LibraryHeap heap;
    CResourcePage page;
    page.SetCount(5);
    CMEM* v[5];
    CMEM values[5];
    for (int i = 0; i < 5; ++i)
        v[i] = &values[i];
    // The chain, head first, read forwards and checked backwards.
    auto chain = [&] {
        std::vector<int> order;
        // The head must have kNoSlot as its prev, so the backward check starts from there.
        int previous = kNoSlot;
        // The lock ends with the lambda, so the slots are held only during the walk and not while
        // the page is being changed.
        CMemLock slots(page.Slots());
        // At most the slot count, so that a loop in the chain fails instead of hanging.
        for (int i = page.Head(); i != kNoSlot && order.size() <= 5;) {
            order.push_back(i);
            // The step is the page's own SlotSize(), so the walk does not rely on
            // sizeof(CResourceSlot).
            auto* s =
                reinterpret_cast<CResourceSlot*>(slots.get<std::uint8_t>() + i * page.SlotSize());
            EXPECT_EQ(s->prev, previous);
            EXPECT_EQ(s->self, i);
            previous = i;
            i = s->next;
        }
        return order;
    };
    // The last argument of InsertAfter is the slot to follow. The chain grows as 0, then 1 0, then
    // 1 2 0, then 1 2 0 3; the last insertion is behind the tail and so must move Tail() as well.
    page.PushFront(v[0], 0);
    page.PushFront(v[1], 1);
    page.InsertAfter(v[2], 2, 1);
    page.InsertAfter(v[3], 3, 0);
    EXPECT_EQ(chain(), (std::vector<int>{1, 2, 0, 3}));
    EXPECT_EQ(page.Tail(), 3);
    struct Case {
        int a, b;
        std::vector<int> after;
    } swaps[] = {
        {1, 2, {2, 1, 0, 3}}, // neighbours, the head among them
        {2, 3, {3, 1, 0, 2}}, // head and tail
        {1, 2, {3, 2, 0, 1}}, // apart
        {0, 2, {3, 0, 2, 1}}, // neighbours in the middle
    };
    // The swaps build on each other: every row starts from the chain the row before it left, the
    // first from 1 2 0 3. Reordering or removing a row changes what the later ones must expect.
    for (const auto& s : swaps) {
        page.Swap(s.a, s.b);
        EXPECT_EQ(chain(), s.after) << s.a << "<->" << s.b;
    }
    // Takes out the head and then the tail of 3 0 2 1. The values checked below show that each
    // slot kept its own handle through the swaps.
    page.Unlink(3);
    page.Unlink(1);
    EXPECT_EQ(chain(), (std::vector<int>{0, 2}));
    EXPECT_EQ(page.HeadValue(), v[0]);
    EXPECT_EQ(page.TailValue(), v[2]);
}

TEST_F(ResourceTableTest, TheImageThatWaitedLongestGoesFirst) {
    CurrentDriver<FakeImageDriver> graphics(g_hPrimaryDriver);
    FakeImageDriver& d = *graphics.driver;
    // Root images 1 to 3 and child 0's images 1 and 2, stamped with their last draw.
    struct Stamped {
        std::uint32_t file, entry;
        // Must be at least 1 for the image to be a candidate; 0 and negative ages are never freed.
        std::int32_t age; // g_DrawCounter - last used
        bool pending;
    };
    struct Case {
        const char* what;
        std::vector<Stamped> images;
        // For example, ages 5, 9 and 7 in the first row give index 1.
        int freed; // index into images, or -1
    } cases[] = {
        {"oldest", {{0, 1, 5, false}, {0, 2, 9, false}, {1, 1, 7, false}}, 1},
        {"a later page wins a tie", {{0, 1, 9, false}, {1, 1, 9, false}, {0, 2, 3, false}}, 1},
        {"nearer the tail wins a tie", {{0, 1, 4, false}, {0, 2, 4, false}, {0, 3, 4, false}}, 0},
        {"the driver's own work stays", {{0, 1, 9, true}, {0, 2, 2, false}}, 1},
        {"drawn after the count was read: the newest", {{0, 1, -3, false}, {0, 2, 1, false}}, 1},
        {"nothing is old", {{0, 1, 0, false}, {0, 2, -1, false}}, -1},
        {"everything pending", {{0, 1, 9, true}, {1, 2, 8, true}}, -1},
    };
    // Larger than the greatest age in the table, so no stamp falls below zero: age 9 gives 16 - 9
    // = 7.
    g_DrawCounter = 0x10;
    for (const auto& c : cases) {
        std::vector<CDriverResource*> loaded;
        for (const auto& i : c.images) {
            CDriverResource* r = Image(i.file, i.entry);
            ASSERT_NE(r, nullptr);
            // The subtraction is unsigned and wraps for negative ages, which gives a stamp ahead
            // of the counter: age -3 becomes 16 + 3 = 19.
            r->SetLastUsed(g_DrawCounter - static_cast<std::uint32_t>(i.age));
            if (i.pending) r->SetDriverPending(1);
            loaded.push_back(r);
        }
        const std::uint32_t used = world.manager->BytesUsed();
        // The result says whether an image was freed, so it is 0 when all candidates are pending
        // or too new.
        EXPECT_EQ(d.FreeOldest(), c.freed >= 0 ? 1 : 0) << c.what;
        for (std::size_t k = 0; k < loaded.size(); ++k) {
            EXPECT_EQ(loaded[k]->IsResident(), static_cast<int>(k) != c.freed) << c.what << k;
            // The flag is only ever set above, and later rows use the same entries again, so it
            // has to be cleared here.
            loaded[k]->SetDriverPending(0);
        }
        if (c.freed >= 0) {
            EXPECT_FALSE(loaded[c.freed]->DriverLoaded());
            EXPECT_EQ(world.manager->BytesUsed(), used - loaded[c.freed]->GetSize());
        }
        // Drops the one reference each image got in this row, so that the next row loads its
        // images afresh and in its own order. That order decides the ties within a page.
        for (const auto& i : c.images)
            world.manager->Release(MakeResourceId(i.file, i.entry));
    }
}

TEST_F(ResourceTableTest, NothingLoadsWithoutADriverThatTakesIt) {
    // No driver is current yet. Attaching succeeds all the same, so Get returns the object, but
    // its data is not kept and no bytes stay charged.
    CDriverResource* image = Image(0, 1);
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->IsResident()) << "no graphics driver";
    EXPECT_EQ(image->IsReadyGraphics(), 0);
    EXPECT_EQ(world.manager->BytesUsed(), 0u);

    CMEM* sfx = world.manager->Get(MakeResourceId(0, 4), ResourceType::kEffect, 1);
    ASSERT_NE(sfx, nullptr);
    EXPECT_EQ(static_cast<CDriverResource*>(ResourceOf(sfx))->IsReadySound(), 0)
        << "no sound driver";
    EXPECT_FALSE(ResourceOf(sfx)->IsResident());

    CurrentDriver<FakeImageDriver> graphics(g_hPrimaryDriver);
    graphics.driver->accept = false;
    // IsReadyGraphics is more than a query: it tries to load an image that is not resident. The
    // refused attempt counts in registered too.
    EXPECT_EQ(image->IsReadyGraphics(), 0);
    EXPECT_EQ(graphics.driver->registered, 1);
    EXPECT_FALSE(image->IsResident());
    graphics.driver->accept = true;
    EXPECT_EQ(image->IsReadyGraphics(), 1) << "loaded and converted at once";
    EXPECT_TRUE(image->IsResident());
}

TEST_F(ResourceTableTest, TheDriversOwnDataReplacesTheLoadedBlock) {
    CurrentDriver<FakeImageDriver> graphics(g_hPrimaryDriver);
    // Static because the lambdas below must convert to plain function pointers and so cannot
    // capture a local.
    static CMEM* s_block = nullptr;
    // Must come before the table, which copies the handle into kept. The block comes straight from
    // the broker, so it does not count in BytesUsed().
    ASSERT_TRUE(world.heap.Broker().Allocate(s_block, 4, 1, 1, nullptr));
    struct Case {
        ResourceData (*handBack)(CDriverResource&);
        CMEM* kept;
    } cases[] = {
        {[](CDriverResource&) {
             return ResourceData{s_block, 0};
         },
         s_block},
        {[](CDriverResource&) { return ResourceData{}; }, nullptr}, // "no data"
    };
    std::uint32_t entry = 1;
    for (const auto& c : cases) {
        // Set before the image is loaded, since the driver is asked during the load. Each row
        // takes a new entry for the same reason.
        graphics.driver->handBack = c.handBack;
        CDriverResource* image = Image(0, entry++);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetData()->handle, c.kept);
        EXPECT_EQ(world.manager->BytesUsed(), 0u) << "the loaded block went back";
        // Holds for the second row too, where the handle is null: being resident does not depend
        // on having a block.
        EXPECT_TRUE(image->IsResident());
    }
    // Unloading gives back whatever the driver left as loaded data.
    const std::uint32_t used = world.heap.Manager().GetUsed();
    world.manager->Release(MakeResourceId(0, 1));
    world.manager->Release(MakeResourceId(0, 2));
    // BytesUsed() was 0 already, so only the heap's own count can show that s_block went back. The
    // test does not free it, as unloading the first image does.
    EXPECT_LT(world.heap.Manager().GetUsed(), used);
}

TEST_F(ResourceTableTest, TheSampleTableUnloadsItsSamplesWhenItGoes) {
    // Made by hand instead of through CurrentDriver, because the test itself has to delete the
    // driver midway.
    auto* sound = new FakeSoundDriver;
    g_hSoundDriver = CMemBroker::HandleOf(sound);
    // Gives the root's page its slots before the sample is loaded into one of them.
    sound->SizeFromResources();
    CMEM* h = world.manager->Get(MakeResourceId(0, 4), ResourceType::kEffect, 1);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(ResourceOf(h)->IsResident());
    EXPECT_EQ(world.manager->BytesUsed(), 8u);
    // The destructor unloads the sample and clears the global handle. The resource object stays
    // attached, so h can still be used below.
    delete sound;
    EXPECT_EQ(g_hSoundDriver.load(), nullptr);
    EXPECT_FALSE(ResourceOf(h)->IsResident());
    EXPECT_EQ(world.manager->BytesUsed(), 0u);
}

TEST_F(ResourceTableTest, AResourceKeptAsLoadedLeavesThePageWhenItGoes) {
    // The fake keeps the sample's data as loaded; once the file closes and the sample is gone,
    // the table's own unload must not reach it.
    auto* sound = new FakeSoundDriver;
    g_hSoundDriver = CMemBroker::HandleOf(sound);
    sound->SizeFromResources();
    ASSERT_NE(world.manager->Get(MakeResourceId(0, 4), ResourceType::kEffect, 1), nullptr);
    // Entry 4 of the root is slot 3.
    EXPECT_EQ(sound->Page(0)->Head(), 3);
    // Closing comes before the delete, so the sample must take itself out of the page while the
    // table is still there.
    world.manager->Close();
    EXPECT_EQ(sound->Page(0)->Head(), kNoSlot);
    delete sound;
    EXPECT_EQ(g_hSoundDriver.load(), nullptr);
}

TEST_F(ResourceTableTest, ANewDriverTakesOverAndReloadsTheImages) {
    auto* before = new FakeImageDriver;
    g_hPrimaryDriver = CMemBroker::HandleOf(before);
    before->SizeFromResources();
    // Loaded in this order, the old driver's chain is slot 2, then slot 0.
    CDriverResource* first = Image(0, 1);
    CDriverResource* third = Image(0, 3);
    ASSERT_TRUE(first && third);

    // The new driver copies the old one's chains and slots.
    CurrentDriver<FakeImageDriver> after(g_hPrimaryDriver);
    after.driver->CopyFrom(*before);
    CResourcePage& page = *after.driver->Page(0);
    EXPECT_EQ(page.Head(), 2);
    EXPECT_EQ(page.HeadValue(), third->Handle());
    EXPECT_EQ(page.TailValue(), first->Handle());
    EXPECT_EQ(page.ResourceAt(0), first->Handle());

    // Unloaded through the old driver (which takes them out of its own pages), they come back
    // through the new one in the order of its copy of the chain.
    g_hPrimaryDriver = CMemBroker::HandleOf(before);
    first->Unload();
    third->Unload();
    EXPECT_EQ(before->Page(0)->Head(), kNoSlot);
    // Switched before the delete, so that the global handle does not name a driver that is gone.
    g_hPrimaryDriver = CMemBroker::HandleOf(after.driver);
    delete before;
    // Goes from the head, slot 2 and then slot 0, and each load moves its slot to the front. The
    // chain 2 0 therefore ends as 0 2.
    page.ReloadAll();
    EXPECT_TRUE(first->IsResident());
    EXPECT_TRUE(third->IsResident());
    // Two for the two reloads; copying the chains registered nothing.
    EXPECT_EQ(after.driver->registered, 2);
    EXPECT_EQ(page.HeadValue(), first->Handle()) << "reloaded head first, so the order turns";
    EXPECT_EQ(page.TailValue(), third->Handle());
}

} // namespace
