// File streams: a C runtime file with a status word, a position and a running count of the
// bytes moved, whose transfers go through the file system (synchronously, or queued for the
// file thread).
#pragma once

#include <cstdint>

#include "plat/crt.h"
#include "plat/kernel.h"

// Open flags: 1 read ("rb"); 2 write ("wb", or "rb+" with 1); 8 append ("ab", or "ab+" with 1).
constexpr std::uint32_t kOpenRead = 1;
constexpr std::uint32_t kOpenWrite = 2;
constexpr std::uint32_t kOpenAppend = 8;
// A count of -1 to LoadFile: the whole file.
constexpr std::uint32_t kWholeFile = 0xFFFFFFFF;

class CFileStream {
public:
    CFileStream();
    // Closes the file when it is still open.
    virtual ~CFileStream();
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;

    // Expands path macros, then opens with the mode the flags make; with no mode bit the open
    // fails. Answers the status: 0, or 1 when the expansion or the open failed.
    virtual std::uint32_t Open(const char* path, std::uint32_t flags);
    // 0, or 256 when closing failed; the stream is closed either way.
    virtual std::uint32_t Close();
    // The file system's seek on this stream. A seek that succeeds (status 0) moves the
    // position; one that fails leaves it. Answers the file system's result.
    virtual std::uint32_t Seek(std::int32_t offset, std::uint32_t originFlags);
    virtual std::uint32_t GetPosition() const { return m_position; }
    // Seeks to the end to read the length, then back.
    virtual std::uint32_t GetLength();
    virtual void SetPosition(std::uint32_t value) { m_position = value; }
    virtual plat::CrtFile* GetFile() const { return m_file; }
    // Completions of queued requests, called on the file thread; nothing here.
    virtual void OnReadDone(std::uint32_t status, std::uint32_t count, std::uintptr_t user);
    virtual void OnWriteDone(std::uint32_t status, std::uint32_t count, std::uintptr_t user);
    // Called while a caller waits for its requests; nothing for a file stream.
    virtual void Poll() {}

    // The file system's read; the bytes read are added to the running count and answered.
    virtual std::uint32_t Read(void* buffer, std::uint32_t count);
    // Opens the path for reading, reads count bytes (kWholeFile: the whole file) into the
    // buffer with their number in countOut, and closes. Answers the open's status when it
    // failed, else the close's.
    virtual std::uint32_t LoadFile(const char* path, void* buffer, std::uint32_t* countOut,
                                   std::uint32_t count);

    // Queues a read of length bytes at the file offset for the file thread; the completion
    // comes to OnReadDone with the user value. Answers the request's id.
    virtual std::uint32_t QueueRead(void* buffer, std::uint32_t length, std::uint32_t ignored,
                                    std::uint32_t offset, std::uintptr_t user);
    // 1 when the request is no longer queued.
    virtual std::int32_t IsDone(std::uint32_t id);

    std::uint16_t Status() const { return m_status; }
    void SetStatus(std::uint16_t status) { m_status = status; }
    bool IsOpen() const { return m_open != 0; }
    std::uint32_t Transferred() const { return m_transferred; }

    // The execution lock: held by every synchronous transfer and by the file thread for the
    // whole of a request on this stream. It is the innermost lock: nothing else is taken
    // while it is held.
    void LockExecution() { plat::EnterCriticalSection(&m_execution); }
    void UnlockExecution() { plat::LeaveCriticalSection(&m_execution); }

protected:
    void AddTransferred(std::uint32_t bytes) { m_transferred += bytes; }

    plat::CrtFile* m_file = nullptr;
    std::int32_t m_open = 0;
    std::uint16_t m_status = 0;
    std::uint32_t m_position = 0;
    std::uint32_t m_transferred = 0;
    plat::CRITICAL_SECTION m_execution;
};

// A stream that can also write.
class CFileWriteStream : public CFileStream {
public:
    // The file system's write; only the bytes actually written are added to the running
    // count. Answers the count, or -1 when fewer were written.
    virtual std::int32_t Write(const void* buffer, std::uint32_t count);
    // Creates or empties the file ("wb"), writes count bytes with the write's result in
    // countOut, and closes. Answers the open's status when it failed, else the close's.
    virtual std::uint32_t SaveFile(const char* path, const void* buffer, std::int32_t* countOut,
                                   std::uint32_t count);
};

// Holds a stream's execution lock for one scope.
class CExecutionLock {
public:
    explicit CExecutionLock(CFileStream& stream) : m_stream(stream) { m_stream.LockExecution(); }
    ~CExecutionLock() { m_stream.UnlockExecution(); }
    CExecutionLock(const CExecutionLock&) = delete;
    CExecutionLock& operator=(const CExecutionLock&) = delete;

private:
    CFileStream& m_stream;
};
