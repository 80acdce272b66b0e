// The file system with its file thread: folders and searches, request ids and order, pause,
// short reads, the execution lock, waits for a finished request, priority, and stopping a busy
// thread.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/drive.h"
#include "core/file_requests.h"
#include "core/file_stream.h"
#include "core/file_system.h"
#include "core/poll_wait.h"
#include "plat/kernel.h"
#include "plat/testing/clock.h"
#include "plat/testing/threads.h"
#include "support/file_test_support.h"

namespace {

// One call of OnReadDone or OnWriteDone. The user value is the one given when queueing, by which
// the tests tell requests apart.
struct Completion {
    bool write;
    std::uint32_t status;
    std::uint32_t count;
    std::uintptr_t user;
};

// A stream that records its completions; the completion of the user value `hold` waits in
// the file thread until Release.
class RecordingStream : public CFileWriteStream {
public:
    // All bits set, a value no test queues with, so by default no completion is held.
    static constexpr std::uintptr_t kNoHold = ~std::uintptr_t{0};

    // m_changed resets itself after waking one wait; the other two are manual-reset and stay set.
    // WaitUntilHeld therefore cannot miss an arrival that came first, and after Release a later
    // held completion passes straight through.
    RecordingStream()
        : m_changed(plat::CreateEventA(nullptr, 0, 0, nullptr)),
          m_entered(plat::CreateEventA(nullptr, 1, 0, nullptr)),
          m_release(plat::CreateEventA(nullptr, 1, 0, nullptr)) {}
    ~RecordingStream() override {
        plat::CloseHandle(m_changed);
        plat::CloseHandle(m_entered);
        plat::CloseHandle(m_release);
    }

    void OnReadDone(std::uint32_t status, std::uint32_t count, std::uintptr_t user) override {
        Record({false, status, count, user});
    }
    void OnWriteDone(std::uint32_t status, std::uint32_t count, std::uintptr_t user) override {
        Record({true, status, count, user});
    }

    // The completions once there are at least n.
    std::vector<Completion> WaitFor(std::size_t n) {
        for (;;) {
            {
                // The lock is dropped before waiting, or Record could never add the entry waited
                // for. An entry added between the check and the wait leaves m_changed set, so the
                // wait returns at once. Several signals can merge into one, hence the count is
                // checked again each time round.
                std::lock_guard lock(m_mutex);
                if (m_done.size() >= n) return m_done;
            }
            plat::WaitForSingleObject(m_changed, plat::INFINITE);
        }
    }
    // The values come in the order the requests completed, and all recorded so far are included,
    // so comparing the whole vector also catches a completion too many.
    std::vector<std::uintptr_t> Users(std::size_t n) {
        std::vector<std::uintptr_t> users;
        for (const auto& d : WaitFor(n))
            users.push_back(d.user);
        return users;
    }
    void WaitUntilHeld() { plat::WaitForSingleObject(m_entered, plat::INFINITE); }
    void Release() { plat::SetEvent(m_release); }

    // The file thread reads this without a lock, so set it before queueing the request it is meant
    // for.
    std::uintptr_t hold = kNoHold;

private:
    void Record(const Completion& c) {
        // Holding comes before recording, so a held completion is not yet in the list. It also
        // happens outside the lock, which leaves WaitFor free to look at the list meanwhile.
        if (c.user == hold) {
            plat::SetEvent(m_entered);
            plat::WaitForSingleObject(m_release, plat::INFINITE);
        }
        {
            std::lock_guard lock(m_mutex);
            m_done.push_back(c);
        }
        // Signalled after the entry is in, so a woken WaitFor finds it.
        plat::SetEvent(m_changed);
    }

    std::mutex m_mutex;
    std::vector<Completion> m_done;
    plat::HANDLE m_changed, m_entered, m_release;
};

class FileThread : public ::testing::Test {
protected:
    void SetUp() override {
        std::string data;
        // The byte at offset n is 'A' + n % 26, from which the tests work out what a read must
        // give: offset 4 starts "EFGH", offset 40 starts at 'O' and offset 56 again at 'E'.
        for (int i = 0; i < 64; ++i)
            data += static_cast<char>('A' + i % 26);
        c.folder.Write("DATA.BIN", data);
        fileSystem = std::make_unique<CFileSystem>();
        g_pFileSystem = fileSystem.get();
        ASSERT_EQ(stream.Open("C:\\DATA.BIN", kOpenRead | kOpenWrite), 0u);
    }
    // Deleting the file system here ends the file thread before the members go. Left to member
    // order, the stream, declared after it, would be destroyed first, with its events closed under
    // a thread that may still use them.
    void TearDown() override {
        g_pFileSystem = nullptr;
        fileSystem.reset();
    }

    kalv::test::LibraryStreams streams;
    kalv::test::TestDriveC c;
    std::unique_ptr<CFileSystem> fileSystem;
    RecordingStream stream;
    char buffers[8][32] = {};
};

TEST_F(FileThread, IdsCountFromOneAcrossKindsAndUnknownIdsAreDone) {
    // An id that was never given out counts as done, so waiting on a wrong id cannot hang.
    EXPECT_EQ(fileSystem->IsRequestDone(1), 1) << "never issued";
    EXPECT_EQ(stream.QueueRead(buffers[0], 4, 0, 0, 10), 1u);
    EXPECT_EQ(fileSystem->QueueRequest(&stream, FileRequestKind::kSleep, nullptr, 0, 0, 11), 2u);
    // 99 is no request kind; it still uses up an id, as the sleep request does.
    EXPECT_EQ(fileSystem->QueueRequest(&stream, 99, nullptr, 0, 0, 12), 3u);
    EXPECT_EQ(fileSystem->QueueRequestFront(&stream, FileRequestKind::kRead, buffers[1], 4, 4, 13),
              4u);
    const std::uint32_t last =
        fileSystem->QueueRequest(&stream, FileRequestKind::kWrite, buffers[2], 0, 0, 14);
    EXPECT_EQ(last, 5u);
    // Five requests give only three completions, since the sleep and the unknown kind end without
    // calling the stream.
    stream.WaitFor(3);
    while (!fileSystem->IsRequestDone(last))
        plat::SwitchToThread(); // removed after completing
    // Kinds the thread does not perform leave a line and no completion.
    for (std::uint32_t id = 1; id <= last; ++id)
        EXPECT_EQ(fileSystem->IsRequestDone(id), 1) << id;
    EXPECT_EQ(stream.Users(3), (std::vector<std::uintptr_t>{10, 13, 14}));
    EXPECT_EQ(streams.debug.Text(), "Sleep requested - yeh right!!!\n");
    EXPECT_EQ(streams.error.Text(), "I just got a bullshit read/write request!!!\n");
    EXPECT_EQ(std::string(buffers[1], 4), "EFGH");
}

TEST_F(FileThread, RequestsRunInOrderAndAFrontRequestRunsNext) {
    // Holding request 1 lets the others pile up behind it, so the final order shows the queue's
    // rule and not the timing. The front request passes 2 and 3 but does not interrupt the one
    // running: 1, 4, 2, 3.
    stream.hold = 1;
    stream.QueueRead(buffers[0], 4, 0, 0, 1);
    stream.WaitUntilHeld(); // request 1 is running
    stream.QueueRead(buffers[1], 4, 0, 0, 2);
    stream.QueueRead(buffers[2], 4, 0, 0, 3);
    const std::uint32_t front =
        fileSystem->QueueRequestFront(&stream, FileRequestKind::kRead, buffers[3], 4, 0, 4);
    EXPECT_EQ(fileSystem->IsRequestDone(1), 0) << "running";
    EXPECT_EQ(fileSystem->IsRequestDone(front), 0) << "queued";
    stream.Release();
    EXPECT_EQ(stream.Users(4), (std::vector<std::uintptr_t>{1, 4, 2, 3}));
}

TEST_F(FileThread, PausesNestAndNoneIsLost) {
    CFileRequestQueue& queue = fileSystem->Requests();
    queue.Pause(true);
    queue.Pause(true);
    queue.Pause(false);
    // Two pauses less one resume leave one, so the read queued next must stay waiting until the
    // last resume.
    EXPECT_EQ(queue.PauseDepth(), 1);
    const std::uint32_t id = stream.QueueRead(buffers[0], 4, 0, 0, 1);
    queue.Pause(false);
    queue.Pause(false); // a resume too many is ignored
    // The depth stops at 0. Were it to reach -1, the next pause would only bring it back to 0 and
    // stop nothing.
    EXPECT_EQ(queue.PauseDepth(), 0);
    stream.WaitFor(1);
    while (!fileSystem->IsRequestDone(id))
        plat::SwitchToThread();
    // Calls in quick succession, faster than the thread looks, all count.
    for (int i = 0; i < 100; ++i) {
        // Each round adds two and takes two away. If any call were lost the depth would drift, and
        // a pause left over would keep the read below from ever completing.
        queue.Pause(true);
        queue.Pause(true);
        queue.Pause(false);
        queue.Pause(false);
    }
    stream.QueueRead(buffers[1], 4, 0, 0, 2);
    EXPECT_EQ(stream.Users(2), (std::vector<std::uintptr_t>{1, 2}));
}

TEST_F(FileThread, AShortReadIsDeliveredZeroFilledWithoutMovingTheStream) {
    // Puts the stream's own position at 2, so the read at the end can show that the request at
    // offset 56 did not move it.
    ASSERT_EQ(stream.Seek(2, kSeekFromStart), 2u);
    // A filler that is not zero tells bytes that were zeroed from bytes that were never touched.
    std::memset(buffers[0], 0x55, sizeof buffers[0]);
    // The file has 64 bytes, so 16 from offset 56 run past its end: 8 are read and 8 are missing.
    stream.QueueRead(buffers[0], 16, 0, 56, 7);
    const auto done = stream.WaitFor(1);
    EXPECT_EQ(done[0].status, kShortReadStatus);
    EXPECT_EQ(done[0].status & 0xFFFF, 0x200u);
    EXPECT_EQ(done[0].count, 8u);
    EXPECT_EQ(std::string(buffers[0], 8), "EFGHIJKL");
    EXPECT_EQ(std::string(buffers[0] + 8, 8), std::string(8, '\0')) << "the missing bytes";
    EXPECT_EQ(buffers[0][16], 0x55) << "nothing past the request";
    EXPECT_EQ(streams.error.Text(),
              "File request 1: read 8 of 16 bytes at offset 56, the rest is zeroed\n");
    char next;
    EXPECT_EQ(stream.Read(&next, 1), 1u);
    EXPECT_EQ(next, 'C') << "the stream's own position is where it was";
}

TEST_F(FileThread, WritesLandAtTheirOffset) {
    std::memcpy(buffers[0], "wxyz", 4);
    stream.QueueRead(buffers[0], 0, 0, 0, 0); // a read of nothing completes too
    fileSystem->QueueRequest(&stream, FileRequestKind::kWrite, buffers[0], 4, 10, 1);
    const auto done = stream.WaitFor(2);
    // Entry 0 is the empty read queued first, so the write is entry 1.
    EXPECT_TRUE(done[1].write);
    EXPECT_EQ(done[1].status, 0u);
    EXPECT_EQ(done[1].count, 4u);
    stream.Close();
    // The four bytes at offsets 10 to 13, KLMN, are replaced; the slice from 8 to 15 also shows
    // two untouched bytes on either side.
    EXPECT_EQ(c.folder.Read("DATA.BIN").substr(8, 8), "IJwxyzOP");
}

// Synchronous seeks and reads of a stream go on while the file thread reads the same file
// at other offsets; each side always gets the bytes it asked for.
TEST_F(FileThread, SynchronousReadsNeverInterleaveWithTheThreadsWork) {
    constexpr int kRounds = 1000;
    // One buffer per request, so that each result can be checked after the loop and no later read
    // covers up a wrong one.
    static char asyncBuffers[kRounds][8];
    for (int i = 0; i < kRounds; ++i) {
        stream.QueueRead(asyncBuffers[i], 8, 0, 40, static_cast<std::uintptr_t>(i));
    }
    int wrong = 0;
    for (int i = 0; i < kRounds; ++i) {
        // Stays within 0 to 31, so these reads end by offset 35 and never touch the bytes from 40
        // on that the thread reads. Seek and Read are separate calls: if the thread's work moved
        // the position between them, the letters would come from the wrong place.
        const std::uint32_t at = static_cast<std::uint32_t>(i % 32);
        char got[4];
        stream.Seek(static_cast<std::int32_t>(at), kSeekFromStart);
        stream.Read(got, 4);
        for (std::uint32_t k = 0; k < 4; ++k)
            wrong += got[k] != static_cast<char>('A' + (at + k) % 26);
    }
    // The buffers belong to the file thread until the last completion is in.
    stream.WaitFor(kRounds);
    for (int i = 0; i < kRounds; ++i)
        wrong += std::string(asyncBuffers[i], 8) != "OPQRSTUV";
    EXPECT_EQ(wrong, 0);
}

// A wait for work ends when a request finishes, by then taken off the list; on the file thread
// itself, where it would wait for itself, a wait for a request does not wait.
TEST_F(FileThread, AWaitForWorkEndsWhenARequestFinishes) {
    stream.hold = 1;
    const std::uint32_t id = stream.QueueRead(buffers[0], 4, 0, 0, 1);
    stream.WaitUntilHeld();
    // The count is taken here, while the file thread is already held, before the new thread
    // starts. The releaser lets go only once one more thread waits, so the wait below has really
    // begun when the request finishes.
    std::thread releaser([&, before = plat::testing::ThreadsWaiting()] {
        while (plat::testing::ThreadsWaiting() <= before)
            std::this_thread::yield();
        stream.Release();
    });
    WaitForPollWork(plat::INFINITE);
    // Holds as soon as the wait returns, without polling: the request leaves the list before the
    // waiter is woken.
    EXPECT_EQ(fileSystem->IsRequestDone(id), 1);
    releaser.join();

    class WaitingStream : public RecordingStream {
    public:
        void OnReadDone(std::uint32_t status, std::uint32_t count, std::uintptr_t user) override {
            // Called from a completion, so on the file thread. If it did wait, with no time limit,
            // the completion would never be recorded and Users below would hang.
            WaitForFileRequest(plat::INFINITE);
            RecordingStream::OnReadDone(status, count, user);
        }
    } waiting;
    ASSERT_EQ(waiting.Open("C:\\DATA.BIN", kOpenRead), 0u);
    waiting.QueueRead(buffers[1], 4, 0, 4, 2);
    EXPECT_EQ(waiting.Users(1), std::vector<std::uintptr_t>{2});
    EXPECT_EQ(std::string(buffers[1], 4), "EFGH");
}

TEST_F(FileThread, ThreadPriorityCodes) {
    // The order of the rows matters: 7 is ignored, so it is checked against the highest priority
    // left by the row before. Code 0 sets normal priority but reads back as 2, the code for
    // normal.
    struct Case {
        std::int32_t code;
        int platform;
        std::int32_t answer;
    } cases[] = {
        {1, plat::THREAD_PRIORITY_LOWEST, 1},  {3, plat::THREAD_PRIORITY_HIGHEST, 3},
        {7, plat::THREAD_PRIORITY_HIGHEST, 3}, // ignored
        {2, plat::THREAD_PRIORITY_NORMAL, 2},  {0, plat::THREAD_PRIORITY_NORMAL, 2},
    };
    for (const auto& k : cases) {
        fileSystem->SetThreadPriority(k.code);
        EXPECT_EQ(plat::GetThreadPriority(fileSystem->Requests().Thread()), k.platform) << k.code;
        EXPECT_EQ(fileSystem->GetThreadPriority(), k.answer) << k.code;
    }
    // Priorities the codes never set read back as 0.
    for (int other : {plat::THREAD_PRIORITY_BELOW_NORMAL, plat::THREAD_PRIORITY_ABOVE_NORMAL}) {
        // Set through the platform, past the codes, because no code leads to these two levels.
        plat::SetThreadPriority(fileSystem->Requests().Thread(), other);
        EXPECT_EQ(fileSystem->Requests().GetPriority(), 0) << other;
        EXPECT_EQ(fileSystem->GetThreadPriority(), 0) << other;
    }
}

TEST_F(FileThread, StoppingABusyThreadWaitsPastTheTimeLimitAndDropsTheRest) {
    // The stop's time limit runs on this clock, so the test passes it without really waiting.
    plat::testing::VirtualClock clock(1000);
    stream.hold = 1;
    stream.QueueRead(buffers[0], 4, 0, 0, 1);
    stream.WaitUntilHeld();
    // Paused, the thread leaves request 2 queued when request 1 ends.
    fileSystem->Requests().Pause(true);
    stream.QueueRead(buffers[1], 4, 0, 0, 2);
    std::atomic<bool> stopped{false};
    // Deleting blocks until the file thread ends, so it needs a thread of its own; this one has to
    // move the clock and release the held request.
    std::thread stopper([&] {
        g_pFileSystem = nullptr;
        fileSystem.reset();
        stopped = true;
    });
    const std::string complaint = "Thread is not dying on its own... forced to terminate\n";
    // The clock moves in steps until the complaint appears, since the stopper may not have begun
    // its wait when the first steps are made.
    while (streams.error.Text().empty()) {
        clock.Advance(100);
        plat::SwitchToThread();
    }
    EXPECT_EQ(streams.error.Text(), complaint);
    // The clock started at 1000, so the complaint came after at least 10000 ms.
    EXPECT_GE(clock.Now(), 11000u);
    clock.Advance(60000);
    EXPECT_FALSE(stopped.load()) << "the thread is never killed";
    // Only now can the completion return and the file thread end, which lets the delete and the
    // join finish.
    stream.Release();
    stopper.join();
    EXPECT_EQ(stream.Users(1), std::vector<std::uintptr_t>{1}) << "request 2 was dropped";
}

TEST_F(FileThread, FoldersFilesAndTheirCodes) {
    // The codes differ between calls: making, removing and deleting answer 0 for success, while
    // SetCurrentDirectory answers 1.
    EXPECT_EQ(fileSystem->CreateDirectory("C:\\SAVES"), 0u);
    EXPECT_EQ(fileSystem->CreateDirectory("C:\\SAVES"), FileStatus::kCreateDirectoryFailed);
    EXPECT_EQ(fileSystem->DeleteFile("C:\\NONE"), FileStatus::kDeleteFailed);
    EXPECT_EQ(fileSystem->RemoveDirectory("C:\\NONE"), FileStatus::kRemoveDirectoryFailed);
    EXPECT_EQ(fileSystem->SetCurrentDirectory("C:\\SAVES"), 1);
    char cwd[64];
    // The length of "C:\SAVES" without its terminator.
    EXPECT_EQ(fileSystem->GetCurrentDirectory(cwd, sizeof cwd), 8u);
    EXPECT_STREQ(cwd, "C:\\SAVES");
    EXPECT_EQ(fileSystem->RemoveDirectory("C:\\SAVES"), 0u);
    // Closed first so that the stream's own open handle cannot stand in the way of the delete.
    stream.Close();
    EXPECT_EQ(fileSystem->DeleteFile("C:\\DATA.BIN"), 0u);
}

TEST_F(FileThread, FindRecordsCutNamesAtSixteenCharacters) {
    c.folder.Write("A_TWENTY_CHAR_NAME.X", "12345");
    c.folder.Write("SHORT.TXT", "");
    CFindRecord* record = fileSystem->FindFirst("C:\\*");
    ASSERT_NE(record, nullptr);
    // Exactly 16 characters are taken, because a name of 20 fills the field and reading it as a C
    // string would run on past it.
    EXPECT_EQ(std::string(record->name, 16), "A_TWENTY_CHAR_NA") << "no terminator";
    EXPECT_EQ(record->size, 5u);
    EXPECT_EQ(record->attributes, CFindRecord::kArchive);
    record = fileSystem->FindNext();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::string(record->name, 8), "DATA.BIN");
    record = fileSystem->FindNext();
    ASSERT_NE(record, nullptr);
    // A shorter name is padded with zeros to the full 16: 9 characters and 7 zeros.
    EXPECT_EQ(std::string(record->name, 16), std::string("SHORT.TXT") + std::string(7, '\0'));
    EXPECT_EQ(fileSystem->FindNext(), nullptr);
    EXPECT_EQ(fileSystem->FindFirst("C:\\*.SAV"), nullptr);
    fileSystem->CreateDirectory("C:\\SUB");
    // A folder with nothing in it still yields a record, its own "." entry.
    record = fileSystem->FindFirst("C:\\SUB\\*");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->attributes, CFindRecord::kDirectory);
    EXPECT_STREQ(record->name, ".");
    fileSystem->FindClose();
    // A closed search answers as a finished one does, with null.
    EXPECT_EQ(fileSystem->FindNext(), nullptr);
}

} // namespace
