// The file copier and its copy jobs: each job reads a buffer's worth of the source on the file
// thread, writes it to the destination when the read completes and reads again when the write
// completes, until a short chunk marks the end of the file.
#include "core/file_copier.h"

#include "core/file_requests.h"
#include "core/file_system.h"
#include "core/memory_broker.h"
#include "core/poll_wait.h"
#include "core/subsystem.h"
#include "plat/kernel.h"

void CCopySourceStream::OnReadDone(std::uint32_t status, std::uint32_t count, std::uintptr_t) {
    m_owner.OnReadDone(status, count);
}

void CCopyDestinationStream::OnWriteDone(std::uint32_t status, std::uint32_t count,
                                         std::uintptr_t) {
    m_owner.OnWriteDone(status, count);
}

// ---- copy job -------------------------------------------------------------------------------

CFileCopyJob::CFileCopyJob(CFileSystem& fileSystem, std::uint32_t bufferSize)
    : m_fileSystem(fileSystem), m_source(*this), m_destination(*this), m_bufferSize(bufferSize) {
    CMEM* block = nullptr;
    if (g_pMemBroker != nullptr && bufferSize != 0 &&
        g_pMemBroker->Allocate(block, bufferSize, 1, 1, "File copy buffer")) {
        m_bufferBlock = block;
    }
}

CFileCopyJob::~CFileCopyJob() {
    m_cancel.store(1);
    while (IsRunning()) {
        POLL();
        WaitForPollWork(kPollWaitLookAgainMs);
    }
    if (m_source.IsOpen()) m_source.Close();
    if (m_destination.IsOpen()) m_destination.Close();
    if (m_bufferBlock != nullptr && g_pMemBroker != nullptr) g_pMemBroker->Free(m_bufferBlock);
}

std::uint32_t CFileCopyJob::Begin(const char* source, const char* destination) {
    if (IsRunning()) return FileStatus::kDeleteFailed;
    m_bytesCopied.store(0);
    std::uint32_t status = m_source.Open(source, kOpenRead);
    if ((status & 0xFFFF) != 0) return status;
    status = m_destination.Open(destination, kOpenWrite);
    if ((status & 0xFFFF) != 0) {
        m_source.Close();
        return status;
    }
    m_sourceLength = m_source.GetLength();
    m_running.store(1);
    m_buffer = static_cast<std::uint8_t*>(m_bufferBlock->Lock());
    ReadNext();
    return 0;
}

void CFileCopyJob::ReadNext() {
    m_fileSystem.QueueRequest(&m_source, FileRequestKind::kRead, m_buffer, m_bufferSize,
                              m_bytesCopied.load(), 0);
}

void CFileCopyJob::OnReadDone(std::uint32_t status, std::uint32_t count) {
    const std::uint32_t code = status & 0xFFFF;
    bool error = code != 0 && code != FileStatus::kShortRead;
    // A short read marks the end of the file only where the file ends; one that stops before
    // that is a failed read, and a copy cut there must not pass for a finished one.
    if (code == FileStatus::kShortRead &&
        std::uint64_t{m_bytesCopied.load()} + count < m_sourceLength) {
        error = true;
    }
    if (error || m_cancel.load() != 0) {
        if (error) m_error.store(1);
        End();
        return;
    }
    m_chunkLength = count;
    const std::uint32_t offset = m_bytesCopied.load();
    m_bytesCopied.store(offset + count);
    m_fileSystem.QueueRequest(&m_destination, FileRequestKind::kWrite, m_buffer, count, offset, 0);
}

void CFileCopyJob::OnWriteDone(std::uint32_t status, std::uint32_t count) {
    if (count == m_bufferSize && m_cancel.load() == 0) {
        if (status == 0) {
            ReadNext();
            return;
        }
        m_error.store(1);
    } else if (status != 0 || count != m_chunkLength) {
        m_error.store(1);
    }
    End();
}

void CFileCopyJob::End() {
    m_source.Close();
    m_destination.Close();
    m_buffer = nullptr;
    m_bufferBlock->Unlock();
    // Last: once this is seen the job may be deleted.
    m_running.store(0, std::memory_order_release);
}

// ---- copier ---------------------------------------------------------------------------------

namespace {

// Jobs live in library memory locked for good, so a handle's address is always valid.
CFileCopyJob* JobOf(CMEM* handle) {
    return static_cast<CFileCopyJob*>(static_cast<CHandleNode*>(handle->Address()));
}

} // namespace

template <typename F> void CFileCopier::ForEachJob(F&& visit) {
    for (CMEM* handle = m_jobs.head; handle != nullptr;) {
        CFileCopyJob* job = JobOf(handle);
        CMEM* following = job->next;
        visit(handle, *job);
        handle = following;
    }
}

CFileCopier::~CFileCopier() {
    ForEachJob([this](CMEM* handle, CFileCopyJob& job) {
        m_jobs.Remove(handle);
        delete &job;
    });
}

std::int32_t CFileCopier::Start(const char* source, const char* destination,
                                std::uint32_t bufferSize) {
    Reap();
    // A buffer of 0 bytes would never reach the end of the file: every empty chunk counts as
    // a full one, and the chain would read and write nothing for ever.
    if (bufferSize == 0 || g_pMemBroker == nullptr) return kNoCopy;
    auto* job = new CFileCopyJob(m_fileSystem, bufferSize);
    CMEM* handle = CMemBroker::HandleOf(job);
    if (!job->HasBuffer() || handle == nullptr) {
        delete job;
        return kNoCopy;
    }
    const std::uint32_t id = m_nextId;
    if (++m_nextId == 0xFFFFFFFF) m_nextId = 1;
    job->SetId(id);
    m_jobs.InsertAfter(handle, nullptr);
    // A job that does not begin stays listed until the next reap.
    if (job->Begin(source, destination) != 0) return kNoCopy;
    return static_cast<std::int32_t>(id);
}

void CFileCopier::Reap() {
    ForEachJob([this](CMEM* handle, CFileCopyJob& job) {
        if (job.IsRunning()) return;
        if (job.HasFailed()) m_failed = 1;
        m_totalCopied += job.BytesCopied();
        m_jobs.Remove(handle);
        delete &job;
    });
}

// Whether a job runs is read before the reap: a job that ends between a reap and a later look
// would otherwise be answered as idle while its failure (and its bytes) still wait to be
// reaped. Read first, every job seen ended is reaped by this same call.
std::int32_t CFileCopier::Report(std::int32_t id, bool oneJob) {
    bool running = false;
    ForEachJob([&](CMEM*, CFileCopyJob& job) {
        if ((!oneJob || job.Id() == static_cast<std::uint32_t>(id)) && job.IsRunning()) {
            running = true;
        }
    });
    Reap();
    if (m_failed != 0) {
        m_failed = 0;
        return CopyStatus::kFailed;
    }
    return running ? CopyStatus::kRunning : CopyStatus::kIdle;
}

std::int32_t CFileCopier::Status() {
    return Report(0, false);
}

std::int32_t CFileCopier::StatusOf(std::int32_t id) {
    return Report(id, true);
}

std::uint32_t CFileCopier::BytesCopied() {
    Reap();
    std::uint32_t sum = 0;
    ForEachJob([&sum](CMEM*, CFileCopyJob& job) { sum += job.BytesCopied(); });
    return sum;
}

void CFileCopier::CancelAll() {
    Reap();
    ForEachJob([](CMEM*, CFileCopyJob& job) { job.Cancel(); });
}
