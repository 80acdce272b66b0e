// The request queue and its file thread: submission, the drain loop, pause, priority and the
// execution of one read or write.
#include "core/file_requests.h"

#include <cstring>

#include "core/file_stream.h"
#include "core/output_stream.h"

// The events are made before the thread because Run uses them as soon as it starts. Wakeup and
// running are manual-reset and stay set until reset; done is automatic, so several sets with
// nobody waiting count as one.
CFileRequestQueue::CFileRequestQueue() {
    m_wakeup = plat::CreateEventA(nullptr, 1, 0, "Wakeup Request Queue");
    m_running = plat::CreateEventA(nullptr, 1, 0, nullptr);
    m_done = plat::CreateEventA(nullptr, 0, 0, nullptr);
    m_thread = plat::CreateThread(nullptr, 0, ThreadMain, this, 0, &m_threadId);
    plat::SetThreadPriority(m_thread, plat::THREAD_PRIORITY_NORMAL);
    plat::WaitForSingleObject(m_running, kFileThreadWaitMs);
}

CFileRequestQueue::~CFileRequestQueue() {
    // Stop is raised before the wake. In the other order the thread could wake, reset the event,
    // still find 0 and go back to sleep with no further wake coming.
    m_stop.store(1);
    plat::SetEvent(m_wakeup);
    if (m_thread != nullptr) {
        if (plat::WaitForSingleObject(m_thread, kFileThreadWaitMs) == plat::WAIT_TIMEOUT) {
            if (cerr) *cerr << "Thread is not dying on its own... forced to terminate\n";
            // Killing the thread could leave a file or a receiver's lock half-way; it is
            // waited for instead, however long its request takes.
            plat::WaitForSingleObject(m_thread, plat::INFINITE);
        }
        plat::CloseHandle(m_thread);
    }
    // Closed after the thread has ended, because its loop waits on one of these events and sets
    // the others.
    plat::CloseHandle(m_wakeup);
    plat::CloseHandle(m_running);
    plat::CloseHandle(m_done);
    // What the thread did not reach is dropped without a completion.
    while (m_requests.head != nullptr) {
        CListNode* node = m_requests.head;
        m_requests.Remove(node);
        delete static_cast<CFileRequest*>(node);
    }
}

// The exchange answers the old value, so 1 means the spin is held and the caller yields and tries
// again. It is not recursive: a second take on the same thread would loop for ever.
void CFileRequestQueue::TakeSpin() {
    while (m_spin.exchange(1, std::memory_order_acquire) == 1)
        plat::SwitchToThread();
}

// Takes the lock first and the spin inside it, the same order as Run. With A and B queued, a front
// request C gives A, C, B, and a later front request D gives A, D, C, B.
std::uint32_t CFileRequestQueue::Insert(CFileRequest* request, bool front) {
    Lock();
    const std::uint32_t id = m_nextId++;
    TakeSpin();
    if (front && m_requests.head != nullptr) {
        m_requests.InsertAfter(request, m_requests.head);
    } else if (front) {
        m_requests.InsertAfter(request, nullptr);
    } else {
        m_requests.InsertAfter(request, m_requests.Last());
    }
    // Set while the spin is held, so that IsDone cannot walk past the new request while its id is
    // still 0.
    request->id = id;
    ReleaseSpin();
    Unlock();
    plat::SetEvent(m_wakeup);
    // The local copy is answered because the thread may already have run and deleted the request.
    return id;
}

std::uint32_t CFileRequestQueue::Submit(CFileRequest* request) {
    return Insert(request, false);
}

std::uint32_t CFileRequestQueue::SubmitFront(CFileRequest* request) {
    return Insert(request, true);
}

namespace {

CFileRequest* MakeRequest(CFileStream* stream, std::uint32_t kind, void* buffer,
                          std::uint32_t length, std::uint32_t offset, std::uintptr_t user) {
    auto* request = new CFileRequest;
    request->target = stream;
    request->kind = kind;
    request->buffer = buffer;
    request->length = length;
    request->offset = offset;
    request->user = user;
    return request;
}

} // namespace

std::uint32_t CFileRequestQueue::QueueRequest(CFileStream* stream, std::uint32_t kind, void* buffer,
                                              std::uint32_t length, std::uint32_t offset,
                                              std::uintptr_t user) {
    return Submit(MakeRequest(stream, kind, buffer, length, offset, user));
}

std::uint32_t CFileRequestQueue::QueueRequestFront(CFileStream* stream, std::uint32_t kind,
                                                   void* buffer, std::uint32_t length,
                                                   std::uint32_t offset, std::uintptr_t user) {
    return SubmitFront(MakeRequest(stream, kind, buffer, length, offset, user));
}

// An id that was never given out also answers 1. A request leaves the list after its completion
// returns, so inside that completion its own id still answers 0.
std::int32_t CFileRequestQueue::IsDone(std::uint32_t id) {
    TakeSpin();
    std::int32_t done = 1;
    for (CListNode* n = m_requests.head; n != nullptr; n = n->next) {
        if (static_cast<CFileRequest*>(n)->id == id) {
            done = 0;
            break;
        }
    }
    ReleaseSpin();
    return done;
}

// Pauses nest: two pauses and one resume leave depth 1, still paused, and a resume at depth 0
// changes nothing. The lock is free while a request executes, so a pause can return with one still
// running.
void CFileRequestQueue::Pause(bool pause) {
    // The depth changes here, under the lock, rather than through a single command slot that
    // the thread reads later: two calls between the thread's looks would otherwise lose one,
    // and a lost pause turns the next resume into a depth below 0 that stalls the queue.
    Lock();
    if (pause) {
        ++m_pauseDepth;
    } else if (m_pauseDepth > 0) {
        --m_pauseDepth;
    }
    Unlock();
    // A resume needs this wake: requests queued during the pause have already used up theirs on a
    // pass that took nothing.
    plat::SetEvent(m_wakeup);
}

std::int32_t CFileRequestQueue::PauseDepth() {
    CLockGuard guard(*this);
    return m_pauseDepth;
}

void CFileRequestQueue::SetPriority(std::int32_t code) {
    static const int priorities[] = {plat::THREAD_PRIORITY_LOWEST, plat::THREAD_PRIORITY_NORMAL,
                                     plat::THREAD_PRIORITY_HIGHEST};
    if (code < 1 || code > 3) return;
    plat::SetThreadPriority(m_thread, priorities[code - 1]);
}

std::int32_t CFileRequestQueue::GetPriority() {
    switch (plat::GetThreadPriority(m_thread)) {
    case plat::THREAD_PRIORITY_LOWEST:
        return 1;
    case plat::THREAD_PRIORITY_NORMAL:
        return 2;
    case plat::THREAD_PRIORITY_HIGHEST:
        return 3;
    default:
        return 0;
    }
}

plat::DWORD CFileRequestQueue::ThreadMain(void* queue) {
    static_cast<CFileRequestQueue*>(queue)->Run();
    return 0;
}

void CFileRequestQueue::Run() {
    m_started.store(1);
    plat::SetEvent(m_running);
    while (m_stop.load() == 0) {
        plat::WaitForSingleObject(m_wakeup, plat::INFINITE);
        // Reset before the list is looked at, so a request queued from here on sets the event
        // again and its wake is not lost.
        plat::ResetEvent(m_wakeup);
        if (m_stop.load() != 0) break;
        // Drain the list; a request queued meanwhile is seen by the next pass.
        for (bool took = true; took;) {
            took = false;
            Lock();
            if (m_pauseDepth == 0) {
                TakeSpin();
                auto* head = static_cast<CFileRequest*>(m_requests.head);
                ReleaseSpin();
                if (head != nullptr) {
                    // The lock and the spin are both free during the transfer, so other threads
                    // can queue and a completion can queue its follow-up, as the copy job does.
                    // The running request stays at the head meanwhile, which keeps IsDone at 0 for
                    // it.
                    Unlock();
                    Execute(*head);
                    Lock();
                    TakeSpin();
                    m_requests.Remove(head);
                    ReleaseSpin();
                    delete head;
                    took = true;
                    // Set after the removal, so a waiter woken by it finds the request gone from
                    // the list.
                    plat::SetEvent(m_done);
                }
            }
            Unlock();
        }
    }
    m_finished.store(1);
}

namespace {

// Moves the bytes of one read or write at the request's offset, leaving the file's own
// position where it was. Answers the bytes moved.
std::uint32_t Transfer(CFileRequest& request, bool write) {
    CFileStream& stream = *request.target;
    // Held across the seek, the transfer and the seek back, and released on return, before the
    // completion is called.
    CExecutionLock lock(stream);
    plat::CrtFile* file = stream.GetFile();
    if (file == nullptr) return 0;
    const std::int32_t saved = plat::ftell(file);
    std::uint32_t moved = 0;
    if (plat::fseek(file, static_cast<std::int32_t>(request.offset), plat::kSeekSet) == 0) {
        moved = static_cast<std::uint32_t>(
            write ? plat::fwrite(request.buffer, 1, request.length, file)
                  : plat::fread(request.buffer, 1, request.length, file));
    }
    if (saved >= 0) plat::fseek(file, saved, plat::kSeekSet);
    return moved;
}

} // namespace

void CFileRequestQueue::Execute(CFileRequest& request) {
    switch (request.kind) {
    case FileRequestKind::kRead: {
        if (request.target == nullptr) return;
        const std::uint32_t count = Transfer(request, false);
        std::uint32_t status = 0;
        if (count < request.length) {
            // For a 10000-byte file, a read of 4096 at offset 8192 gets 1808 bytes, and the other
            // 2288 are zeroed. A stream without a file gets 0 and a wholly zeroed buffer.
            status = kShortReadStatus;
            // The receiver takes the data as complete: it must not see stale bytes.
            std::memset(static_cast<std::uint8_t*>(request.buffer) + count, 0,
                        request.length - count);
            if (cerr) {
                *cerr << "File request " << request.id << ": read " << count << " of "
                      << request.length << " bytes at offset " << request.offset
                      << ", the rest is zeroed\n";
            }
        }
        // The last use of the target: the completion may let its owner be deleted, as when a copy
        // job ends.
        request.target->OnReadDone(status, count, request.user);
        break;
    }
    case FileRequestKind::kWrite: {
        if (request.target == nullptr) return;
        const std::uint32_t count = Transfer(request, true);
        // The status is 0 even when fewer bytes were written, so the receiver has to compare the
        // count with what it asked for.
        request.target->OnWriteDone(0, count, request.user);
        break;
    }
    // From here down no completion is called; the request just leaves the list, which IsDone and
    // the done event show.
    case 2:
    case 3:
        break;
    case FileRequestKind::kSeekFromCurrent:
        if (cdebug) *cdebug << "Immediate SEEK from Current Position requested!\n";
        break;
    case FileRequestKind::kSeekFromStart:
        if (cdebug) *cdebug << "Immediate SEEK from File Start requested!\n";
        break;
    case FileRequestKind::kSeekFromEnd:
        if (cdebug) *cdebug << "Immediate SEEK from File End requested!\n";
        break;
    case FileRequestKind::kSleep:
        if (cdebug) *cdebug << "Sleep requested - yeh right!!!\n";
        break;
    default:
        if (cerr) *cerr << "I just got a bullshit read/write request!!!\n";
        break;
    }
}
