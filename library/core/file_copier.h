// The file copier: background copies of whole files, each a chain of queued reads and writes
// on the file thread, started by id and polled for progress and outcome.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/file_stream.h"
#include "core/list.h"

class CFileSystem;
class CFileCopyJob;
class CMEM;

// Answers of CFileCopier::Status and StatusOf.
namespace CopyStatus {
constexpr std::int32_t kRunning = 0;
constexpr std::int32_t kIdle = 1;   // nothing (or not that copy) is running
constexpr std::int32_t kFailed = 2; // a copy ended in error since the last report
} // namespace CopyStatus

// What Start answers when a copy cannot start.
constexpr std::int32_t kNoCopy = -1;

// Ends of the copy job's streams: each passes its completions on to the job that owns it.
// A job lives in library memory that is locked for good, so its address stays valid and no
// lock is taken on the file thread (one would race the job's deletion once it has ended).
class CCopySourceStream : public CFileStream {
public:
    explicit CCopySourceStream(CFileCopyJob& owner) : m_owner(owner) {}
    void OnReadDone(std::uint32_t status, std::uint32_t count, std::uintptr_t user) override;

private:
    CFileCopyJob& m_owner;
};

class CCopyDestinationStream : public CFileWriteStream {
public:
    explicit CCopyDestinationStream(CFileCopyJob& owner) : m_owner(owner) {}
    void OnWriteDone(std::uint32_t status, std::uint32_t count, std::uintptr_t user) override;

private:
    CFileCopyJob& m_owner;
};

// One copy. Its completions run on the file thread and change its flags and counters, which
// the main thread reads without a lock: they are atomics, and the running flag is the last
// thing a completion changes, so a job seen not running is no longer touched by the thread.
class CFileCopyJob : public CHandleNode {
public:
    // Gets a buffer of bufferSize bytes (none when memory is short: see HasBuffer).
    CFileCopyJob(CFileSystem& fileSystem, std::uint32_t bufferSize);
    // Cancels the copy and waits (calling POLL) until its chain has ended, then closes its
    // files and frees its buffer.
    ~CFileCopyJob() override;

    // Opens the source for reading and the destination for writing ("wb") and queues the
    // first read. 0, 4096 when the job is already running, or the failed open's status.
    std::uint32_t Begin(const char* source, const char* destination);
    // Queues the read of the next chunk (a buffer's worth at the bytes copied so far).
    void ReadNext();
    // Completions, on the file thread.
    void OnReadDone(std::uint32_t status, std::uint32_t count);
    void OnWriteDone(std::uint32_t status, std::uint32_t count);

    bool HasBuffer() const { return m_bufferBlock != nullptr; }
    bool IsRunning() const { return m_running.load(std::memory_order_acquire) != 0; }
    bool HasFailed() const { return m_error.load(std::memory_order_acquire) != 0; }
    void Cancel() { m_cancel.store(1); }
    std::uint32_t BytesCopied() const { return m_bytesCopied.load(); }
    std::uint32_t Id() const { return m_id; }
    void SetId(std::uint32_t id) { m_id = id; }

private:
    // Closes both files, unlocks the buffer and, last, clears the running flag.
    void End();

    CFileSystem& m_fileSystem;
    CCopySourceStream m_source;
    CCopyDestinationStream m_destination;
    std::uint8_t* m_buffer = nullptr; // valid while the block is locked
    CMEM* m_bufferBlock = nullptr;
    std::uint32_t m_bufferSize;
    std::atomic<std::int32_t> m_error{0};
    std::atomic<std::int32_t> m_running{0};
    std::atomic<std::int32_t> m_cancel{0};
    // Also the file offset of the next read and write.
    std::atomic<std::uint32_t> m_bytesCopied{0};
    std::uint32_t m_id = 0;
    std::uint32_t m_chunkLength = 0;
    // The source's length when the copy began: a read that stops short before it is a failed
    // read, not the end of the file.
    std::uint32_t m_sourceLength = 0;
};

// The copies of a program, owned by the file system. Used from the main thread only.
class CFileCopier {
public:
    explicit CFileCopier(CFileSystem& fileSystem) : m_fileSystem(fileSystem) {}
    // Deletes every job, each waiting for its own end.
    virtual ~CFileCopier();
    CFileCopier(const CFileCopier&) = delete;
    CFileCopier& operator=(const CFileCopier&) = delete;

    // Starts copying source to destination through a buffer of bufferSize bytes. Answers the
    // copy's id, or -1 when it cannot start (no buffer, or a file that does not open).
    std::int32_t Start(const char* source, const char* destination, std::uint32_t bufferSize);
    // Reaps, then answers 2 when copies have failed since the last such answer, else 1 when no
    // copy runs and 0 while one does.
    std::int32_t Status();
    // The same for one copy: 2 when a failure is waiting to be reported, 1 when the copy is
    // not running (or not known), 0 while it runs.
    std::int32_t StatusOf(std::int32_t id);
    // The bytes copied so far by the copies not yet reaped.
    std::uint32_t BytesCopied();
    // Every listed copy stops at its next completion; what it wrote stays.
    void CancelAll();
    // Takes the copies that have ended out of the list, adds their bytes to the total and
    // deletes them; a failed one leaves a failure to report.
    void Reap();

    // The bytes of the copies reaped so far; the caller reads and clears the total.
    std::uint32_t TotalCopied() const { return m_totalCopied; }
    void ClearTotal() { m_totalCopied = 0; }

private:
    template <typename F> void ForEachJob(F&& visit);
    std::int32_t Report(std::int32_t id, bool oneJob);

    CFileSystem& m_fileSystem;
    CHandleList m_jobs;
    std::uint32_t m_nextId = 1;
    // Set when a reaped copy had failed; cleared only when Status or StatusOf reports it, so
    // that a failure reaped by Start or BytesCopied is still reported.
    std::int32_t m_failed = 0;
    std::uint32_t m_totalCopied = 0;
};
