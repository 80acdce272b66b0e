// Numbered files read on the file thread: the flags before and after the completion, the
// completions matched to sections in the order the reads were asked, DeAllocate waiting for a
// read in flight, and the loader's pending list.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/file_requests.h"
#include "core/file_system.h"
#include "core/resource_manager.h"
#include "port_fixture.h"
#include "support/poll_hook.h"

namespace {

using kalv::test::Counting;
using kalv::testkit::Bytes;
using port_test::NumberedFiles;
using port_test::SectionsMemory;

// Tests pause the request queue to hold reads in flight, look at the flags, then resume it and
// wait for the completions.
class NumberedDataThreads : public ::testing::Test {
protected:
    NumberedDataThreads() : m_fileSystem(std::make_unique<CFileSystem>()) {
        g_pFileSystem = m_fileSystem.get();
    }
    // This body runs before any member is destroyed, so the file system that the loader waits on
    // still exists. The global pointer is cleared last, after the steps that may need it.
    ~NumberedDataThreads() override {
        // The loader goes (waiting for its reads) while the file thread still runs.
        Qeb_RSRC::ReleaseAll();
        Qeb_RSRC::Shutdown();
        files.world.manager->Close();
        g_pFileSystem = nullptr;
    }
    // Number n is entry n + 1 of child 0, and no zero id is added here. The checks make sure that
    // the reads really go through the loader.
    void Open(const std::vector<Bytes>& entries) {
        files.Child(0, entries);
        std::vector<ResourceId> ids;
        for (std::uint32_t e = 1; e <= entries.size(); ++e)
            ids.push_back(MakeResourceId(1, e));
        files.Open(ids);
        ASSERT_EQ(Qeb_RSRC::InitialiseResourceList(), static_cast<std::int32_t>(ids.size()));
        ASSERT_NE(Qeb_RSRC::Loader(), nullptr) << "asynchronous unless the switch says no";
        ASSERT_EQ(files.world.manager->GetAsync(), 1);
    }
    CFileRequestQueue& Requests() { return m_fileSystem->Requests(); }

    NumberedFiles files;
    SectionsMemory sections;

private:
    std::unique_ptr<CFileSystem> m_fileSystem;
};

// LoadResource returns the section before its data is there. Pausing first keeps both reads
// pending, so the flags can be checked without racing the file thread.
TEST_F(NumberedDataThreads, ReadsCompleteInTheOrderAsked) {
    Open({Counting(5000, 1), Counting(300, 2)});
    Requests().Pause(true);
    const std::int32_t a = Qeb_RSRC::LoadResource(0);
    const std::int32_t b = Qeb_RSRC::LoadResource(1);
    for (std::int32_t s : {a, b})
        EXPECT_EQ(GetSectionFlags(s),
                  SectionFlag::kAllocated | SectionFlag::kLocked | SectionFlag::kReadPending);
    EXPECT_EQ(Qeb_RSRC::Loader()->PendingCount(), 2);

    Requests().Pause(false);
    // Waits for the later read alone; the checks on a then rely on the completions coming in
    // order.
    WaitSectionRead(b);
    // b's completion is the second: a was done before it.
    EXPECT_EQ(GetSectionFlags(a),
              SectionFlag::kAllocated | SectionFlag::kLocked | SectionFlag::kLoaded);
    EXPECT_EQ(GetSectionFlags(b),
              SectionFlag::kAllocated | SectionFlag::kLocked | SectionFlag::kLoaded);
    EXPECT_EQ(NumberedFiles::SectionBytes(a, 5000), Counting(5000, 1));
    EXPECT_EQ(NumberedFiles::SectionBytes(b, 300), Counting(300, 2));
    EXPECT_EQ(Qeb_RSRC::Loader()->PendingCount(), 0);
}

// Drives the loader by hand, with no read behind the queued sections. They are queued as second,
// then first, so finishing by section number would fail.
TEST_F(NumberedDataThreads, EachCompletionFinishesTheOldestRequest) {
    Open({Counting(10)});
    CSectionLoader& loader = *Qeb_RSRC::Loader();
    const std::int32_t first = Allocate(1);
    const std::int32_t second = Allocate(1);
    for (std::int32_t s : {second, first}) {
        // A queued section carries the pending flag, which its completion swaps for the loaded
        // flag; fetch_or keeps the allocated flag.
        g_SectionRecords[s].flags.fetch_or(SectionFlag::kReadPending);
        loader.Queue(s);
    }
    // The arguments are not looked at: order alone decides.
    CResource& any =
        *ResourceOf(files.world.manager->Get(MakeResourceId(1, 1), ResourceType::kBinary, 0));
    loader.OnResourceData(0, any);
    EXPECT_EQ(GetSectionFlags(second), SectionFlag::kAllocated | SectionFlag::kLoaded);
    EXPECT_EQ(GetSectionFlags(first), SectionFlag::kAllocated | SectionFlag::kReadPending);
    loader.OnResourceData(0, any);
    EXPECT_EQ(GetSectionFlags(first), SectionFlag::kAllocated | SectionFlag::kLoaded);
    loader.OnResourceData(0, any);
    EXPECT_EQ(loader.PendingCount(), 0) << "a completion with nothing pending changes nothing";
    // Gives back the reference taken by the Get above.
    files.world.manager->Release(MakeResourceId(1, 1));
}

TEST_F(NumberedDataThreads, SectorRunsAndEmptyReads) {
    Open({Counting(7000, 4)});
    const std::int32_t s = Allocate(1);
    Requests().Pause(true);
    // Sector 3 starts at byte 6144, so 856 bytes are to be read, and the paused queue keeps them
    // pending.
    EXPECT_EQ(Qeb_RSRC::LoadResourcePart(s, 0, 3, -1), 1);
    EXPECT_EQ(GetSectionFlags(s) & (SectionFlag::kLoaded | SectionFlag::kReadPending),
              SectionFlag::kReadPending);
    // A second read of the same section waits for the first, keeping one request per section.
    bool paused = true;
    // The second call polls while it waits, and the first poll resumes the queue. Without this
    // hook the wait would not end, as the queue was paused by this same thread.
    kalv::test::PollHook resume([&] {
        if (paused) Requests().Pause(false);
        paused = false;
    });
    // Sector 4 would start at byte 8192 of a 7000-byte file, so nothing is queued and the section
    // counts as loaded at once.
    EXPECT_EQ(Qeb_RSRC::LoadResourcePart(s, 0, 4, -1), 1) << "past the end: nothing to read";
    EXPECT_EQ(GetSectionFlags(s) & (SectionFlag::kLoaded | SectionFlag::kReadPending),
              SectionFlag::kLoaded);
    const Bytes file = Counting(7000, 4);
    // The empty read leaves the 856 bytes of the first one in place.
    EXPECT_EQ(NumberedFiles::SectionBytes(s, 7000 - 6144), Bytes(file.begin() + 6144, file.end()));
    EXPECT_EQ(Qeb_RSRC::Loader()->PendingCount(), 0);
}

// Freeing the section before its read ends would let the data arrive in memory that may already
// belong to another section.
TEST_F(NumberedDataThreads, DeAllocateWaitsForTheReadInFlight) {
    Open({Counting(6000, 8)});
    Requests().Pause(true);
    const std::int32_t s = Qeb_RSRC::LoadResource(0);
    ASSERT_TRUE(GetSectionFlags(s) & SectionFlag::kReadPending);
    int polls = 0;
    // Resumes the queue at the first poll, so the read can finish only once DeAllocate is waiting.
    // A count of zero would mean that it did not wait.
    kalv::test::PollHook resume([&] {
        if (++polls == 1) Requests().Pause(false);
    });
    EXPECT_EQ(DeAllocate(s), 1);
    EXPECT_GE(polls, 1);
    // The section is freed although LoadResource had left it locked.
    EXPECT_EQ(GetSectionFlags(s), SectionFlag::kFree);
    EXPECT_EQ(Qeb_RSRC::Loader()->PendingCount(), 0);
}

} // namespace
