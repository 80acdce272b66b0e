// Asynchronous file requests: the queue of reads and writes that one worker thread, the file
// thread, runs in order, reporting each to its stream's completion operation.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/list.h"
#include "core/lockable.h"
#include "plat/kernel.h"

class CFileStream;

// Request kinds.
namespace FileRequestKind {
constexpr std::uint32_t kRead = 0;
constexpr std::uint32_t kWrite = 1;
constexpr std::uint32_t kSeekFromCurrent = 4; // not performed: a line on cdebug
constexpr std::uint32_t kSeekFromStart = 5;
constexpr std::uint32_t kSeekFromEnd = 6;
constexpr std::uint32_t kSleep = 7;
} // namespace FileRequestKind

// The completion status of a read that got fewer bytes than asked: 0x200 in the low word,
// all ones in the high word.
constexpr std::uint32_t kShortReadStatus = 0xFFFF0200;

// How long the queue waits, on the platform clock, for its thread to start and to stop.
constexpr std::uint32_t kFileThreadWaitMs = 10000;

class CFileRequest : public CListNode {
public:
    CFileStream* target = nullptr;
    std::uint32_t kind = 0;
    void* buffer = nullptr;
    std::uint32_t length = 0;
    // Handed back unchanged in the completion (a caller's handle or number).
    std::uintptr_t user = 0;
    std::uint32_t unused = 0;
    std::uint32_t id = 0;
    std::uint32_t offset = 0; // from the start of the file
    std::uint32_t reserved = 0;
};

class CFileRequestQueue : public CLockable {
public:
    // Starts the file thread at normal priority and waits (up to 10 s) until it runs.
    CFileRequestQueue();
    // Tells the thread to stop once its current drain ends and waits for it. After 10 s
    // without an end it writes its complaint to cerr and goes on waiting: the thread is never
    // killed, so that no lock or file is left half-way. Requests still queued are dropped
    // without a completion.
    ~CFileRequestQueue() override;

    // Queues the request (made with new; the queue deletes it) at the tail, or directly
    // behind the head, which is the request running when there is one. Answers its id: 1 for
    // the first, then one more each time.
    std::uint32_t Submit(CFileRequest* request);
    std::uint32_t SubmitFront(CFileRequest* request);
    std::uint32_t QueueRequest(CFileStream* stream, std::uint32_t kind, void* buffer,
                               std::uint32_t length, std::uint32_t offset, std::uintptr_t user);
    std::uint32_t QueueRequestFront(CFileStream* stream, std::uint32_t kind, void* buffer,
                                    std::uint32_t length, std::uint32_t offset,
                                    std::uintptr_t user);
    // 1 when no queued or running request has the id.
    std::int32_t IsDone(std::uint32_t id);
    // true: one level of pause more; false: one less. While paused the thread takes no new
    // request (the one running finishes).
    void Pause(bool pause);
    // 1 lowest, 2 normal, 3 highest; other codes do nothing. GetPriority answers 0 for any
    // other priority.
    void SetPriority(std::int32_t code);
    std::int32_t GetPriority();

    plat::HANDLE Thread() const { return m_thread; }
    // An automatic event that the thread sets each time it has finished a request and taken it
    // off the list: a loop waiting for a load waits on it between its looks.
    plat::HANDLE DoneEvent() const { return m_done; }
    plat::DWORD ThreadId() const { return m_threadId; }
    std::int32_t PauseDepth();

    // Runs one request on the calling thread: the file thread's work, also used where no
    // file thread exists.
    static void Execute(CFileRequest& request);

private:
    static plat::DWORD ThreadMain(void* queue);
    void Run();
    std::uint32_t Insert(CFileRequest* request, bool front);
    void TakeSpin();
    void ReleaseSpin() { m_spin.store(0, std::memory_order_release); }

    plat::HANDLE m_thread = nullptr;
    plat::HANDLE m_wakeup = nullptr;
    plat::HANDLE m_running = nullptr; // set by the thread when it starts
    plat::HANDLE m_done = nullptr;
    CList m_requests;
    // Guards the list against IsDone, which does not take the lock.
    std::atomic<std::int32_t> m_spin{0};
    std::uint32_t m_nextId = 1;
    std::atomic<std::int32_t> m_started{0};
    std::atomic<std::int32_t> m_stop{0};
    std::atomic<std::int32_t> m_finished{0};
    plat::DWORD m_threadId = 0;
    std::int32_t m_pauseDepth = 0;
};
