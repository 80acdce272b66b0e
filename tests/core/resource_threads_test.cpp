// Resources read through the file thread: delivery to the resource and its owner, waiting for
// a load in flight, lists arriving in two parts, busy files, and memory found for the file
// thread without waiting for work only it can do.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "core/file_requests.h"
#include "core/file_system.h"
#include "core/memory_handle.h"
#include "core/resource_lists.h"
#include "core/sample_resource.h"
#include "plat/kernel.h"
#include "support/resource_test_support.h"

namespace {

using kalv::test::Counting;

// Counts its notifications and remembers the thread of the last; when asked, allocates from
// the resource manager on that thread, charged to the delivered resource.
class Owner : public CResourceOwner {
public:
    void OnResourceData(ResourceId id, CResource&) override {
        thread = plat::GetCurrentThreadId();
        if (allocate != 0 && g_pVezRes) {
            CMEM* block = g_pVezRes->Allocate(allocate, id);
            block->Unlock();
            g_pVezRes->ReleaseBytes(allocate);
            g_pVezRes->Free(block);
        }
        calls.fetch_add(1);
    }
    std::atomic<int> calls{0};
    plat::DWORD thread = 0;
    std::uint32_t allocate = 0;
};

class ResourceThreads : public ::testing::Test {
protected:
    void SetUp() override {
        m_fileSystem = std::make_unique<CFileSystem>();
        g_pFileSystem = m_fileSystem.get();
    }
    void TearDown() override {
        // Closed while the file thread still runs: nothing may wait for it in vain.
        world.manager->Close();
        g_pFileSystem = nullptr;
        m_fileSystem.reset();
    }
    void Make(std::uint32_t budget = 0) {
        kalv::testkit::CtrWriter w;
        w.Add("A", ResourceType::kBinary, Counting(40));
        w.Add("B", ResourceType::kBinary, Counting(20, 100));
        const auto frames = kalv::testkit::FrameElements({{0, 1, 2, 3, 4}, {0, 5, 6, 7, 8}});
        w.Add("FRAMES", ResourceType::kFrameList, kalv::testkit::ListData(frames),
              kalv::testkit::ListHeader(frames));
        w.Add("SFX", ResourceType::kEffect, Counting(30), kalv::testkit::SampleHeader({}));
        world.Save(w);
        ASSERT_TRUE(world.Open(budget));
    }
    CResource* Get(std::uint32_t entry, std::uint32_t type, std::int32_t loadNow) {
        return ResourceOf(world.manager->Get(MakeResourceId(0, entry), type, loadNow));
    }
    CFileRequestQueue& Queue() { return m_fileSystem->Requests(); }

    kalv::test::ResourceWorld world;

private:
    std::unique_ptr<CFileSystem> m_fileSystem;
};

TEST_F(ResourceThreads, QueuedLoadsArriveOnTheFileThread) {
    Make();
    CResource* b = Get(2, ResourceType::kBinary, 0);
    ASSERT_NE(b, nullptr);
    Owner owner;
    b->SetOwner(&owner);
    world.manager->SetAsync(1);
    Queue().Pause(true);
    b->LoadNow();
    EXPECT_EQ(b->PendingLength(), 20u);
    EXPECT_EQ(b->IsReady(), 0);
    const ResourceId ids[] = {MakeResourceId(0, 2)};
    EXPECT_EQ(world.manager->AnyLoading(ids, 1), 1);
    EXPECT_EQ(world.manager->AnyFileBusy(), 1) << "a load from the root file itself";

    // Load of an idle resource reads at once, even while the file thread takes nothing.
    CResource* a = Get(1, ResourceType::kBinary, 0);
    a->Load();
    EXPECT_TRUE(a->IsResident());
    EXPECT_EQ(world.manager->GetAsync(), 1);

    Queue().Pause(false);
    // Load of a resource in flight waits for its delivery.
    b->Load();
    EXPECT_TRUE(b->IsResident());
    EXPECT_EQ(b->IsReady(), 1);
    EXPECT_EQ(kalv::test::ResourceWorld::DataOf(*b), Counting(20, 100));
    EXPECT_EQ(owner.calls.load(), 1);
    EXPECT_EQ(owner.thread, Queue().ThreadId());
    EXPECT_EQ(world.manager->AnyFileBusy(), 0);
    EXPECT_EQ(world.manager->AnyLoading(ids, 1), 0);
}

TEST_F(ResourceThreads, AListArrivesInTwoParts) {
    Make();
    world.manager->SetAsync(1);
    Queue().Pause(true);
    auto* list = static_cast<CFrameListResource*>(Get(3, ResourceType::kFrameList, 0));
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->IsBuilt());
    EXPECT_NE(list->PendingLength(), 0u);
    Queue().Pause(false);
    list->WaitLoaded();
    EXPECT_TRUE(list->IsBuilt());
    ASSERT_EQ(list->FrameCount(), 2u);
    EXPECT_EQ(list->Frame(1)->XOffset(), 5);
    EXPECT_TRUE(list->Frame(1)->IsResident());
    EXPECT_EQ(world.manager->BytesUsed(), list->ElementPartSize());
}

TEST_F(ResourceThreads, TheFileThreadUnloadsWithoutWaiting) {
    // Budget 100: A (40) and the sample (30) resident, then B (20) delivered, whose owner asks
    // for 30 more on the file thread. A goes; the sample is never unloaded there.
    kalv::test::CurrentDriver<kalv::test::FakeSoundDriver> sound(g_hSoundDriver);
    Make(100);
    CResource* a = Get(1, ResourceType::kBinary, 1);
    CResource* sfx = Get(4, ResourceType::kEffect, 1);
    ASSERT_TRUE(a && sfx && a->IsResident() && sfx->IsResident());
    CResource* b = Get(2, ResourceType::kBinary, 0);
    Owner owner;
    owner.allocate = 30;
    b->SetOwner(&owner);
    world.manager->SetAsync(1);
    b->LoadNow();
    b->WaitLoaded();
    EXPECT_EQ(owner.calls.load(), 1);
    EXPECT_FALSE(a->IsResident());
    EXPECT_TRUE(sfx->IsResident());
    EXPECT_TRUE(b->IsResident()) << "the resource delivered is not its own victim";
    EXPECT_EQ(world.Errors(), "");

    // With only the sample left to unload, the file thread goes over the budget instead of
    // waiting for its plays.
    owner.allocate = 60;
    b->Unload();
    b->LoadNow();
    b->WaitLoaded();
    EXPECT_EQ(owner.calls.load(), 2);
    EXPECT_TRUE(sfx->IsResident());
    EXPECT_EQ(world.Errors(), "Run out of memory and cannot remove any resources to free up "
                              "space - allocating over the budget\n");
    // The main thread may unload the sample.
    world.streams.error.Clear();
    b->Unload();
    CMEM* block = world.manager->Allocate(80, 0);
    EXPECT_FALSE(sfx->IsResident());
    EXPECT_EQ(world.Errors(), "");
    block->Unlock();
    world.manager->ReleaseBytes(80);
    world.manager->Free(block);
}

TEST_F(ResourceThreads, TheMainThreadWaitsForALoadInFlightRatherThanGoOverTheBudget) {
    Make(100);
    world.manager->SetAsync(1);
    CResource* a = Get(1, ResourceType::kBinary, 1);
    ASSERT_NE(a, nullptr);
    // Whether A has arrived yet or not, it is the one that can go.
    CMEM* block = world.manager->Allocate(70, 0);
    EXPECT_EQ(a->PendingLength(), 0u);
    EXPECT_FALSE(a->IsResident());
    EXPECT_EQ(world.manager->BytesUsed(), 70u);
    EXPECT_EQ(world.Errors(), "");
    block->Unlock();
    world.manager->ReleaseBytes(70);
    world.manager->Free(block);
}

} // namespace
