// The file system: the one object through which the library reaches folders, drives and the
// synchronous and queued transfers of its file streams, and the small codes they answer.
#pragma once

#include <cstdint>
#include <memory>

#include "plat/files.h"

class CDrive;
class CFileCopier;
class CFileRequestQueue;
class CFileStream;

// Result codes of the file system and the streams, kept in a stream's status word.
namespace FileStatus {
constexpr std::uint16_t kOk = 0;
constexpr std::uint16_t kOpenFailed = 1;
constexpr std::uint16_t kSeekNoOrigin = 16;
constexpr std::uint16_t kSeekFailed = 32;
constexpr std::uint16_t kShortWrite = 128;
constexpr std::uint16_t kCloseFailed = 256;
constexpr std::uint16_t kShortRead = 512;
constexpr std::uint16_t kCreateDirectoryFailed = 1024;
constexpr std::uint16_t kRemoveDirectoryFailed = 2048;
constexpr std::uint16_t kDeleteFailed = 4096;
} // namespace FileStatus

// Origin flags of a seek, tested in this order.
constexpr std::uint32_t kSeekFromEnd = 1;
constexpr std::uint32_t kSeekFromCurrent = 2;
constexpr std::uint32_t kSeekFromStart = 4;

// Priority codes of the file thread.
constexpr std::int32_t kFilePriorityLowest = 1;
constexpr std::int32_t kFilePriorityNormal = 2;
constexpr std::int32_t kFilePriorityHighest = 3;

// One match of a folder search; the name is the first 16 characters of the file's name,
// zero-padded and not terminated when the name has 16 or more.
struct CFindRecord {
    static constexpr std::uint16_t kDirectory = 1;
    static constexpr std::uint16_t kReadOnly = 2;
    static constexpr std::uint16_t kArchive = 4;
    static constexpr std::uint16_t kHidden = 8;
    static constexpr std::uint16_t kSystem = 16;
    static constexpr std::uint16_t kNormal = 32;
    static constexpr std::uint32_t kNameSize = 16;

    std::uint16_t attributes = 0;
    char name[kNameSize] = {};
    std::uint32_t size = 0; // the low 32 bits of the file size
    std::uint32_t reserved[2] = {};
};

class CFileSystem {
public:
    // Makes the file copier, selects drive C: as the current drive and starts the request
    // queue's file thread.
    CFileSystem();
    // Deletes the copier (whose running copies still need the file thread to end), then stops
    // the file thread (see CFileRequestQueue) and closes an open search.
    virtual ~CFileSystem();
    CFileSystem(const CFileSystem&) = delete;
    CFileSystem& operator=(const CFileSystem&) = delete;

    // Folders and files: 0, or the failure's code.
    virtual std::uint32_t CreateDirectory(const char* path);
    virtual std::uint32_t RemoveDirectory(const char* path);
    virtual std::uint32_t DeleteFile(const char* path);

    // The process's current folder; the platform's results are passed through.
    virtual std::int32_t SetCurrentDirectory(const char* path);
    virtual std::uint32_t GetCurrentDirectory(char* buffer, std::uint32_t length);
    // Folder search: the record of the first or next match (owned here and overwritten by the
    // next call), or null at the end of the list or on a failure.
    virtual CFindRecord* FindFirst(const char* pattern);
    virtual CFindRecord* FindNext();
    virtual void FindClose();
    // The file thread's priority: 1 lowest, 2 normal, 3 highest; other codes are ignored,
    // other priorities read as 0.
    virtual void SetThreadPriority(std::int32_t code);
    virtual std::int32_t GetThreadPriority();

    // Synchronous transfers of a stream, each holding the stream's execution lock so that they
    // never interleave with the file thread's work on the same stream.
    // Seek answers the new position, or 16 (no origin flag) or 32 (failed) with the same code
    // in the stream's status word; the status word tells which (0 on success).
    virtual std::uint32_t Seek(CFileStream& stream, std::int32_t offset, std::uint32_t originFlags);
    // The bytes read; a short read leaves status 512.
    virtual std::uint32_t Read(CFileStream& stream, void* buffer, std::uint32_t count);
    // The count when everything was written (status 0), else -1 with status 128. written, when
    // given, receives the bytes actually written.
    virtual std::int32_t Write(CFileStream& stream, const void* buffer, std::uint32_t count,
                               std::uint32_t* written = nullptr);

    // The same transfers for a stream used where no file system exists (no queue to order
    // them against).
    static std::uint32_t SeekStream(CFileStream& stream, std::int32_t offset,
                                    std::uint32_t originFlags);
    static std::uint32_t ReadStream(CFileStream& stream, void* buffer, std::uint32_t count);
    static std::int32_t WriteStream(CFileStream& stream, const void* buffer, std::uint32_t count,
                                    std::uint32_t* written);

    // Requests for the file thread (see CFileRequestQueue).
    std::uint32_t QueueRequest(CFileStream* stream, std::uint32_t kind, void* buffer,
                               std::uint32_t length, std::uint32_t offset, std::uintptr_t user);
    std::uint32_t QueueRequestFront(CFileStream* stream, std::uint32_t kind, void* buffer,
                                    std::uint32_t length, std::uint32_t offset,
                                    std::uintptr_t user);
    std::int32_t IsRequestDone(std::uint32_t id);

    CFileRequestQueue& Requests() { return *m_requests; }
    CFileCopier& Copier() { return *m_copier; }
    CDrive& CurrentDrive() { return *m_drive; }

private:
    // Made in this order; the destructor deletes the copier first, then stops the file thread.
    std::unique_ptr<CFileCopier> m_copier;
    std::unique_ptr<CDrive> m_drive;
    std::unique_ptr<CFileRequestQueue> m_requests;
    plat::HANDLE m_find = plat::INVALID_HANDLE_VALUE;
    plat::WIN32_FIND_DATAA m_findData;
    CFindRecord m_findRecord;
};

// The program's file system; null before "FileSystem" starts and after it quits.
extern CFileSystem* g_pFileSystem;
