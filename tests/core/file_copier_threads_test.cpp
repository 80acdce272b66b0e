// The file copier on the file thread: copies of every size byte for byte, ids and status
// polling, failed reads, writes and opens, cancelling, several copies at once, and deleting
// the file system while a copy runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/file_copier.h"
#include "core/file_requests.h"
#include "core/file_stream.h"
#include "core/file_system.h"
#include "support/file_test_support.h"
#include "plat/kernel.h"
#include "plat/testing/files.h"
#include "support/library_heap.h"

namespace {

// The i * 7 part alone repeats every 256 bytes; adding i / 251 breaks that, so a chunk copied to
// the wrong place shows. With seed 0, byte 0 is 0, but byte 256 is (1792 + 1) & 0xFF = 1. The seed
// makes files of equal size differ.
std::string Pattern(std::size_t size, unsigned seed = 0) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + seed + i / 251) & 0xFF);
    return bytes;
}

// A stream whose read completion waits in the file thread until Release: queued behind a
// copy's request, it holds the thread at a known point of the copy.
class Barrier : public CFileStream {
public:
    // Both are manual-reset events and start unset. Once set they stay set, so a Wait that comes
    // after the thread arrived returns at once, and a Release that comes early is not lost.
    Barrier()
        : m_entered(plat::CreateEventA(nullptr, 1, 0, nullptr)),
          m_release(plat::CreateEventA(nullptr, 1, 0, nullptr)) {}
    ~Barrier() override {
        plat::CloseHandle(m_entered);
        plat::CloseHandle(m_release);
    }
    // Runs on the file thread. It announces itself first and then blocks, so while the test is
    // past Wait and has not called Release, no request queued behind this one can run.
    void OnReadDone(std::uint32_t, std::uint32_t, std::uintptr_t) override {
        plat::SetEvent(m_entered);
        plat::WaitForSingleObject(m_release, plat::INFINITE);
    }
    // Queues an empty read and waits until the thread reaches it.
    void Reach(CFileSystem& fileSystem) {
        Queue(fileSystem);
        plat::WaitForSingleObject(m_entered, plat::INFINITE);
    }
    void Queue(CFileSystem& fileSystem) {
        // A read of zero bytes needs neither a buffer nor an open file here, yet still ends in
        // OnReadDone, which is all the barrier needs.
        fileSystem.QueueRequest(this, FileRequestKind::kRead, nullptr, 0, 0, 0);
    }
    void Wait() { plat::WaitForSingleObject(m_entered, plat::INFINITE); }
    void Release() { plat::SetEvent(m_release); }

private:
    plat::HANDLE m_entered, m_release;
};

class FileCopier : public ::testing::Test {
protected:
    void SetUp() override {
        fileSystem = std::make_unique<CFileSystem>();
        // The global is set only once the file system is complete, and TearDown clears it before
        // deleting, so it never points at a deleted object.
        g_pFileSystem = fileSystem.get();
    }
    void TearDown() override {
        g_pFileSystem = nullptr;
        // Does nothing if the test has already deleted the file system itself.
        fileSystem.reset();
    }

    CFileCopier& Copier() { return fileSystem->Copier(); }
    // Polls until no copy runs; answers the last status (1, or 2 for a failure).
    std::int32_t WaitForEnd() {
        // Status hands out a failure only once, so a failure answered here is used up and the next
        // Status call does not repeat it.
        for (;;) {
            const std::int32_t status = Copier().Status();
            if (status != CopyStatus::kRunning) return status;
            plat::SwitchToThread();
        }
    }

    // Members are destroyed in reverse order, so the heap, declared first, outlives the streams,
    // the drive and the file system.
    kalv::test::LibraryHeap heap;
    kalv::test::LibraryStreams streams;
    kalv::test::TestDriveC c;
    std::unique_ptr<CFileSystem> fileSystem;
};

TEST_F(FileCopier, CopiesFilesOfEverySizeByteForByte) {
    constexpr std::uint32_t kBuffer = 64;
    // Chosen around the 64-byte buffer: nothing, one byte, one short of a chunk, exactly one and
    // two chunks, 200 = 3 * 64 + 8, and 4113 = 64 * 64 + 17.
    const std::size_t sizes[] = {0, 1, 63, 64, 128, 200, 4096 + 17};
    std::uint32_t total = 0;
    for (std::size_t size : sizes) {
        const std::string name = "FROM" + std::to_string(size);
        c.folder.Write(name, Pattern(size, static_cast<unsigned>(size)));
        const std::int32_t id = Copier().Start(("C:\\" + name).c_str(),
                                               ("C:\\TO" + std::to_string(size)).c_str(), kBuffer);
        ASSERT_NE(id, kNoCopy) << size;
        while (Copier().StatusOf(id) == CopyStatus::kRunning)
            plat::SwitchToThread();
        // This call finds no copy running any more and reaps the finished one, which moves its
        // bytes into TotalCopied.
        EXPECT_EQ(Copier().Status(), CopyStatus::kIdle) << size;
        EXPECT_EQ(c.folder.Read("TO" + std::to_string(size)), c.folder.Read(name)) << size;
        total += static_cast<std::uint32_t>(size);
    }
    EXPECT_EQ(Copier().TotalCopied(), total) << "reaped copies add their bytes";
    EXPECT_EQ(Copier().BytesCopied(), 0u) << "nothing left listed";
    Copier().ClearTotal();
    EXPECT_EQ(Copier().TotalCopied(), 0u);
}

TEST_F(FileCopier, IdsCountUpAndAFailedStartAnswersMinusOneButIdle) {
    c.folder.Write("SRC", Pattern(10));
    CFileRequestQueue& queue = fileSystem->Requests();
    // With the thread paused the first copy cannot finish, so the statuses and ids below do not
    // depend on timing.
    queue.Pause(true);
    EXPECT_EQ(Copier().Start("C:\\SRC", "C:\\A", 16), 1);
    EXPECT_EQ(Copier().Status(), CopyStatus::kRunning);
    EXPECT_EQ(Copier().StatusOf(1), CopyStatus::kRunning);
    EXPECT_EQ(Copier().StatusOf(7), CopyStatus::kIdle) << "an id never given";
    // A source that does not exist, then a destination that cannot be made: each takes an id.
    EXPECT_EQ(Copier().Start("C:\\NONE", "C:\\B", 16), kNoCopy);
    EXPECT_EQ(Copier().Start("C:\\SRC", "C:\\NOFOLDER\\C", 16), kNoCopy);
    // The missing source is noticed before the destination is made, so no empty B is left.
    EXPECT_FALSE(c.folder.Exists("B"));
    // Ids 1 to 3 are taken, two of them by the failed starts.
    EXPECT_EQ(Copier().Start("C:\\SRC", "C:\\D", 16), 4);
    EXPECT_EQ(Copier().Start("C:\\SRC", "C:\\E", 0), kNoCopy) << "an empty buffer never ends";
    EXPECT_EQ(Copier().Status(), CopyStatus::kRunning) << "failed starts are no failed copies";
    queue.Pause(false);
    EXPECT_EQ(WaitForEnd(), CopyStatus::kIdle);
    EXPECT_EQ(c.folder.Read("A"), Pattern(10));
    EXPECT_EQ(c.folder.Read("D"), Pattern(10));
    EXPECT_EQ(Copier().StatusOf(1), CopyStatus::kIdle);
    // Two copies of 10 bytes; the failed starts add nothing.
    EXPECT_EQ(Copier().TotalCopied(), 20u);
}

TEST_F(FileCopier, AFailedReadOrWriteIsReportedOnceAsAFailure) {
    constexpr std::uint32_t kBuffer = 64;
    // 200 bytes in chunks of 64 are 64, 64, 64 and 8, so the fourth read or write is the short
    // last one. A file of 64 bytes has a single chunk, so its first write is also its last.
    struct Case {
        const char* what;
        bool write;
        unsigned nth;
        std::size_t size;
    } cases[] = {
        {"first read cut", false, 1, 200},
        {"second read cut", false, 2, 200},
        {"read cut in the last, short chunk", false, 4, 200},
        {"first write cut", true, 1, 200},
        {"last, short write cut", true, 4, 200},
        {"write of a one-chunk file cut", true, 1, 64},
    };
    for (const auto& k : cases) {
        c.folder.Write("SRC", Pattern(k.size));
        // Made anew for each case, so nth counts from this case's copy.
        plat::testing::FileFaults faults;
        if (k.write) {
            faults.ShortWrite(k.nth, 5);
        } else {
            faults.ShortRead(k.nth, 5);
        }
        ASSERT_NE(Copier().Start("C:\\SRC", "C:\\DST", kBuffer), kNoCopy) << k.what;
        EXPECT_EQ(WaitForEnd(), CopyStatus::kFailed) << k.what;
        EXPECT_EQ(Copier().Status(), CopyStatus::kIdle) << k.what << ": reported once";
        // Only requires that the result is not a full copy; what a failed copy leaves in the file
        // is not fixed.
        EXPECT_NE(c.folder.Read("DST"), Pattern(k.size)) << k.what;
    }
}

TEST_F(FileCopier, AFailureReapedByTheNextStartIsStillReported) {
    c.folder.Write("BAD", Pattern(300));
    c.folder.Write("GOOD", Pattern(30));
    Barrier barrier;
    {
        plat::testing::FileFaults faults;
        faults.ShortRead(1, 5);
        ASSERT_NE(Copier().Start("C:\\BAD", "C:\\X", 64), kNoCopy);
        // The failed copy ends at its first completion, before the barrier's.
        barrier.Queue(*fileSystem);
        // Past this point the failed copy has ended, and no Status call has reaped it, so the next
        // Start is the one that does.
        barrier.Wait();
        barrier.Release();
    }
    const std::int32_t id = Copier().Start("C:\\GOOD", "C:\\Y", 64);
    ASSERT_NE(id, kNoCopy);
    // The good copy's own id answers the failure here, because an unreported failure goes before
    // the state of the copy asked about. That answer uses it up, so WaitForEnd then sees a clean
    // end.
    EXPECT_EQ(Copier().StatusOf(id), CopyStatus::kFailed) << "the first copy's failure";
    EXPECT_EQ(WaitForEnd(), CopyStatus::kIdle);
    EXPECT_EQ(c.folder.Read("Y"), Pattern(30));
}

TEST_F(FileCopier, CancelEndsACopyAtItsNextCompletionAndKeepsWhatWasWritten) {
    c.folder.Write("SRC", Pattern(256));
    Barrier barrier;
    CFileRequestQueue& queue = fileSystem->Requests();
    // The pause fixes the order in the queue: first read, barrier, then the write that the read's
    // completion adds.
    queue.Pause(true);
    ASSERT_EQ(Copier().Start("C:\\SRC", "C:\\DST", 64), 1);
    // Behind the first read: its completion queues the first write behind the barrier.
    barrier.Queue(*fileSystem);
    queue.Pause(false);
    barrier.Wait();
    // Bytes count once they are read: the first write is still stuck behind the barrier.
    EXPECT_EQ(Copier().BytesCopied(), 64u) << "read and being written";
    EXPECT_EQ(Copier().Status(), CopyStatus::kRunning);
    // The write already queued is still carried out. The copy ends at that write's completion and
    // asks for no second read, which leaves exactly the first 64 of 256 bytes.
    Copier().CancelAll();
    barrier.Release();
    EXPECT_EQ(WaitForEnd(), CopyStatus::kIdle) << "a cancel is no failure";
    EXPECT_EQ(c.folder.Read("DST"), Pattern(256).substr(0, 64));
    EXPECT_EQ(Copier().TotalCopied(), 64u);
}

TEST_F(FileCopier, SeveralCopiesRunAtOnce) {
    // Different chunk counts make the copies end at different times: 1000 by 64 is 15 full chunks
    // and 40 bytes, 0 has nothing to read, 4096 fills its buffer once, and 777 by 100 is 7 chunks
    // and 77 bytes.
    struct Case {
        std::size_t size;
        std::uint32_t buffer;
    } cases[] = {{1000, 64}, {0, 16}, {4096, 4096}, {777, 100}};
    CFileRequestQueue& queue = fileSystem->Requests();
    // Holds the thread until all four are listed, so that they really overlap and none is reaped
    // by a later Start.
    queue.Pause(true);
    std::vector<std::int32_t> ids;
    std::uint32_t total = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        c.folder.Write("IN" + std::to_string(i), Pattern(cases[i].size, static_cast<unsigned>(i)));
        ids.push_back(Copier().Start(("C:\\IN" + std::to_string(i)).c_str(),
                                     ("C:\\OUT" + std::to_string(i)).c_str(), cases[i].buffer));
        total += static_cast<std::uint32_t>(cases[i].size);
    }
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(Copier().BytesCopied(), 0u) << "nothing read while the thread is paused";
    queue.Pause(false);
    EXPECT_EQ(WaitForEnd(), CopyStatus::kIdle);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(c.folder.Read("OUT" + std::to_string(i)),
                  Pattern(cases[i].size, static_cast<unsigned>(i)))
            << i;
    }
    EXPECT_EQ(Copier().TotalCopied(), total);
}

TEST_F(FileCopier, DeletingTheFileSystemEndsARunningCopyFirst) {
    // 64 KB in chunks of 16 bytes takes 4096 reads and as many writes, enough to have the copy
    // still under way when the file system goes.
    const std::string source = Pattern(64 * 1024);
    c.folder.Write("BIG", source);
    ASSERT_NE(Copier().Start("C:\\BIG", "C:\\COPY", 16), kNoCopy);
    g_pFileSystem = nullptr;
    fileSystem.reset(); // must neither hang nor leave the thread in a deleted job
    const std::string copied = c.folder.Read("COPY");
    // How far the copy got depends on timing, so any length passes, even 0, as long as the bytes
    // are the beginning of the source.
    EXPECT_EQ(copied, source.substr(0, copied.size()));
}

} // namespace
