// Resources: attaching to an entry, loading, references, delivery to an owner, LoadInto and
// container slices.
#include <gtest/gtest.h>

#include "core/memory_handle.h"
#include "core/resource.h"
#include "support/resource_test_support.h"

namespace {

using kalv::test::Counting;
using kalv::testkit::Bytes;

// Works on a root file without children, so only file 0 exists. Its entries 1 to 3 are twelve
// counting bytes, an entry without data and an integer.
class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        kalv::testkit::CtrWriter w;
        w.Add("DATA", ResourceType::kBinary, Counting(12));
        w.Add("EMPTY", ResourceType::kBinary, {});
        // Four bytes, lowest first, which read as 7.
        w.Add("NUMBER", ResourceType::kInt, {7, 0, 0, 0});
        world.Save(w);
        ASSERT_TRUE(world.Open());
    }
    kalv::test::ResourceWorld world;
    CVezRes& manager() { return *world.manager; }
};

TEST_F(ResourceTest, LoadsAtOnceAndCharges) {
    // The last argument asks for the load, which is complete when Get returns because the manager
    // is not in its async mode.
    CMEM* h = manager().Get(MakeResourceId(0, 1), ResourceType::kBinary, 1);
    ASSERT_NE(h, nullptr);
    CResource& r = *ResourceOf(h);
    EXPECT_TRUE(r.IsResident());
    EXPECT_EQ(r.ReferenceCount(), 1u);
    EXPECT_EQ(r.IsReady(), 1);
    EXPECT_EQ(kalv::test::ResourceWorld::DataOf(r), Counting(12));
    EXPECT_EQ(manager().BytesUsed(), 12u);
    EXPECT_EQ(r.GetData()->handle->LockCount(), 0) << "loaded data may move";
    EXPECT_EQ(manager().LoadedCount(), 1u);

    // An entry without data is resident at once, with nothing to read or charge.
    CMEM* e = manager().Get(MakeResourceId(0, 2), ResourceType::kBinary, 1);
    ASSERT_NE(e, nullptr);
    // A null handle therefore does not mean that a resource is not loaded; IsResident() has to be
    // asked.
    EXPECT_TRUE(ResourceOf(e)->IsResident());
    EXPECT_EQ(ResourceOf(e)->GetData()->handle, nullptr);
    EXPECT_EQ(manager().BytesUsed(), 12u);
}

TEST_F(ResourceTest, RefusedAttachmentsLeaveNothingBehind) {
    struct Case {
        ResourceId id;
        std::uint32_t type;
    } cases[] = {
        {MakeResourceId(0, 1), ResourceType::kInt},    // the entry is "BIN "
        {MakeResourceId(0, 9), ResourceType::kBinary}, // no such entry
        {MakeResourceId(4, 1), ResourceType::kBinary}, // no such child
        {MakeResourceId(0, 1), ResourceType::kList},   // no class for the type
    };
    // The checks run after each row, so something left behind by one refusal is not hidden by the
    // next.
    for (const auto& c : cases) {
        EXPECT_EQ(manager().Get(c.id, c.type, 1), nullptr) << c.id << "/" << c.type;
        EXPECT_EQ(manager().Find(c.id), nullptr);
        EXPECT_EQ(manager().LoadedCount(), 0u);
        EXPECT_EQ(manager().BytesUsed(), 0u);
    }
}

TEST_F(ResourceTest, ReleaseUnloadsAndAutomaticRemovalDeletes) {
    const ResourceId id = MakeResourceId(0, 1);
    CMEM* h = manager().Get(id, ResourceType::kBinary, 1);
    // The second Get finds the same object and only adds a reference, which makes two.
    ASSERT_NE(manager().Get(id, ResourceType::kBinary, 0), nullptr);
    // Read after both Gets, so the comparison below sees only what Release does to the lock count.
    const std::int32_t locks = h->LockCount();
    EXPECT_EQ(manager().Release(id), 1);
    EXPECT_EQ(h->LockCount(), locks) << "a Release that keeps the object gives its lock back";
    EXPECT_TRUE(ResourceOf(h)->IsResident());

    EXPECT_EQ(manager().Release(id), 1);
    EXPECT_FALSE(ResourceOf(h)->IsResident()) << "the last reference unloads";
    EXPECT_EQ(manager().BytesUsed(), 0u);
    EXPECT_EQ(manager().Find(id), h) << "still attached; it reloads on its next load";
    // Loading needs no reference, but IsReady() does. No Release is left to undo this load, hence
    // the Unload by hand.
    ResourceOf(h)->LoadNow();
    EXPECT_TRUE(ResourceOf(h)->IsResident());
    EXPECT_EQ(ResourceOf(h)->IsReady(), 0) << "unreferenced, though its data is in memory";
    ResourceOf(h)->Unload();

    // The object is still attached with no references. Get brings it back to one, and the Release
    // that drops it now deletes the object, so h must not be used from here on.
    manager().SetAutoRemove(1);
    ASSERT_NE(manager().Get(id, ResourceType::kBinary, 1), nullptr);
    EXPECT_EQ(manager().Release(id), 1);
    EXPECT_EQ(manager().Find(id), nullptr);
    EXPECT_EQ(manager().LoadedCount(), 0u);
    EXPECT_EQ(manager().Release(id), 0) << "not loaded any more";
    EXPECT_EQ(manager().Release(MakeResourceId(0, 3)), 0) << "never loaded";
}

TEST_F(ResourceTest, LoadIntoReadsASliceIntoTheCallersBlock) {
    // Attached without loading, so that any data seen later can only come from LoadInto.
    CMEM* h = manager().Get(MakeResourceId(0, 1), ResourceType::kBinary, 0);
    ASSERT_NE(h, nullptr);
    CResource& r = *ResourceOf(h);
    CMEM* block = nullptr;
    ASSERT_TRUE(world.heap.Broker().Allocate(block, 4, 1, 1, nullptr));
    const std::uint32_t before = r.UseStamp();
    // Reads 4 bytes from offset 5. The entry holds 0, 1, 2 and so on, so the slice is 5 to 8. Each
    // use takes a lower stamp than the one before.
    const std::uint32_t stamp = r.LoadInto(block, 5, 4);
    EXPECT_LT(stamp, before) << "smaller is more recent";
    EXPECT_EQ(r.UseStamp(), stamp);
    {
        // The inner scope drops this lock before the block's lock count is checked.
        CMemLock data(block);
        EXPECT_EQ(Bytes(data.get<std::uint8_t>(), data.get<std::uint8_t>() + 4),
                  (Bytes{5, 6, 7, 8}));
    }
    EXPECT_EQ(block->LockCount(), 0) << "the read let the block go";
    // The bytes went only to the caller's block. The resource stays unloaded, nothing is charged,
    // and the caller frees the block.
    EXPECT_FALSE(r.IsResident());
    EXPECT_EQ(r.PendingLength(), 0u);
    EXPECT_EQ(manager().BytesUsed(), 0u);
    world.heap.Broker().Free(block);
}

// Notes at the moment of delivery whether the resource was resident, since a check made after the
// load could not show that the data was there before the owner was told.
class RecordingOwner : public CResourceOwner {
public:
    void OnResourceData(ResourceId id, CResource& resource) override {
        ids.push_back(id);
        resident.push_back(resource.IsResident());
    }
    std::vector<ResourceId> ids;
    std::vector<bool> resident;
};

TEST_F(ResourceTest, QueuedLoadsDeliverToTheOwner) {
    // Without a file thread a queued read runs at once, through the same delivery.
    CMEM* h = manager().Get(MakeResourceId(0, 3), ResourceType::kInt, 0);
    ASSERT_NE(h, nullptr);
    RecordingOwner owner;
    // Set before LoadNow, because the delivery happens inside that call.
    ResourceOf(h)->SetOwner(&owner);
    manager().SetAsync(1);
    ResourceOf(h)->LoadNow();
    EXPECT_EQ(owner.ids, std::vector<ResourceId>{MakeResourceId(0, 3)});
    EXPECT_EQ(owner.resident, std::vector<bool>{true});
    EXPECT_EQ(static_cast<CIntResource*>(ResourceOf(h))->Value(), 7u);

    // Load reads at once whatever the mode, and leaves the mode as it was.
    ResourceOf(h)->Unload();
    // The owner is still set and the async mode still on, so the unchanged count shows that Load
    // went around the queue.
    ResourceOf(h)->Load();
    EXPECT_EQ(owner.ids.size(), 1u) << "a read done at once is no delivery";
    EXPECT_TRUE(ResourceOf(h)->IsResident());
    EXPECT_EQ(manager().GetAsync(), 1);
}

TEST_F(ResourceTest, ContainerSlicesCheckTheirSubHeaders) {
    // A list's table part and element part in one block: two sub-headers, then the data.
    const auto elements = kalv::testkit::FontElements({{'A', 1, 2, 3, 4}});
    const Bytes list = kalv::testkit::ListData(elements);
    CMEM* block = nullptr;
    ASSERT_TRUE(world.heap.Broker().Allocate(block, static_cast<std::uint32_t>(list.size()), 1, 1,
                                             nullptr));
    // Copied under a lock that is given back at once; the cursors hold the block and offsets, not
    // addresses.
    std::memcpy(block->Lock(), list.data(), list.size());
    block->Unlock();
    const std::uint32_t tableEnd = 2 * kListSubHeaderSize;
    // A cursor is a block, a current offset and an end. The table part ends exactly where the data
    // part begins.
    ResourceCursor table{block, 0, tableEnd};
    ResourceCursor data{block, tableEnd, static_cast<std::uint32_t>(list.size())};

    CIntResource code;
    CZrleResource glyph, wrong;
    // Returns 0 on success and moves both cursors on: the table by one sub-header, the data by the
    // four bytes of the integer.
    EXPECT_EQ(code.AttachListElement(table, data, block), 0);
    EXPECT_EQ(code.Value(), static_cast<std::uint32_t>('A'));
    EXPECT_EQ(code.ReferenceCount(), 1u);
    EXPECT_EQ(code.ContainerUses(), 1u);
    EXPECT_EQ(table.offset, kListSubHeaderSize);
    EXPECT_EQ(data.offset, tableEnd + 4);

    // The refused call gets a copy, so table still stands at the glyph's sub-header for the next
    // attachment, whatever the refusal does to its cursor.
    ResourceCursor again = table;
    EXPECT_EQ(code.AttachListElement(again, data, block), 1) << "a ZRLE sub-header is no INT";
    EXPECT_EQ(code.CreationState(), ResourceCreation::kWrongType);

    EXPECT_EQ(glyph.AttachListElement(table, data, block), 0);
    EXPECT_EQ(glyph.Width(), 3u);
    EXPECT_EQ(glyph.YOffset(), 2);
    // Both sub-headers are used up, so table.offset has reached its end and there is nothing left
    // to attach.
    EXPECT_EQ(wrong.AttachListElement(table, data, block), 1) << "past the table's end";

    // Detaching drops the handle to the shared block without freeing it; the block still belongs
    // to the test, which frees it last.
    code.DetachFromContainer();
    EXPECT_FALSE(code.IsResident());
    EXPECT_EQ(code.ContainerUses(), 0u);
    EXPECT_EQ(code.GetData()->handle, nullptr);
    world.heap.Broker().Free(block);
}

} // namespace
