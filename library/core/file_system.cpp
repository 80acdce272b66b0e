// The file system object: folders, the folder search, the file thread's priority, the
// synchronous transfers of the streams, and the "FileSystem" subsystem that makes it.
#include "core/file_system.h"

#include <cstring>

#include "core/drive.h"
#include "core/file_copier.h"
#include "core/file_requests.h"
#include "core/file_stream.h"
#include "core/subsystem.h"
#include "plat/crt.h"

// Carries out folder calls, one folder search and stream transfers, and turns their outcomes into
// the FileStatus codes. A stream calls in through this pointer; Seek, Read and Write take the
// queue's lock and pass on to the static versions, which take the stream's own lock, call the C
// runtime and set the stream's status. Queued requests go to the request queue instead. The
// subsystem object at the end sets the pointer once construction is complete and clears it before
// deletion, and while it is null the streams call the static versions directly. The search keeps a
// single handle and record, so only one can run at a time.
CFileSystem* g_pFileSystem = nullptr;

// The copier is handed this object before m_drive and m_requests are constructed, so its
// constructor may keep the reference but must not use the queue or the drive through it.
CFileSystem::CFileSystem() : m_copier(new CFileCopier(*this)), m_drive(new CDrive) {
    m_drive->Select(2); // C:
    // The queue comes last, so that its file thread starts when the copier and the drive already
    // exist.
    m_requests.reset(new CFileRequestQueue);
}

// The explicit resets are needed because members are otherwise destroyed in reverse order of
// declaration, which would end the queue before the copier.
CFileSystem::~CFileSystem() {
    // A running copy ends only at its next completion, which the file thread delivers: the
    // copier goes while the thread still runs.
    m_copier.reset();
    m_requests.reset();
    FindClose();
}

// CreateDirectoryA also fails when the folder already exists, so that case answers 1024 like any
// other failure. The platform's reason is not kept in the code.
std::uint32_t CFileSystem::CreateDirectory(const char* path) {
    return plat::CreateDirectoryA(path, nullptr) ? FileStatus::kOk
                                                 : FileStatus::kCreateDirectoryFailed;
}

std::uint32_t CFileSystem::RemoveDirectory(const char* path) {
    return plat::RemoveDirectoryA(path) ? FileStatus::kOk : FileStatus::kRemoveDirectoryFailed;
}

std::uint32_t CFileSystem::DeleteFile(const char* path) {
    return plat::DeleteFileA(path) ? FileStatus::kOk : FileStatus::kDeleteFailed;
}

std::int32_t CFileSystem::SetCurrentDirectory(const char* path) {
    return plat::SetCurrentDirectoryA(path);
}

// When the buffer is too small the platform answers the size it needs, terminator included, and 0
// when the call fails. The buffer holds the path only if the result is above 0 and below length.
std::uint32_t CFileSystem::GetCurrentDirectory(char* buffer, std::uint32_t length) {
    return plat::GetCurrentDirectoryA(length, buffer);
}

namespace {

void FillRecord(CFindRecord& record, const plat::WIN32_FIND_DATAA& data) {
    // Translates the platform's attribute bits into the record's own, which have other values. A
    // read-only file with the archive bit (1 and 32 on Windows) becomes 2 and 4, together 6.
    // Attributes without a row are dropped.
    static const struct {
        plat::DWORD windows;
        std::uint16_t library;
    } attributes[] = {
        {plat::FILE_ATTRIBUTE_DIRECTORY, CFindRecord::kDirectory},
        {plat::FILE_ATTRIBUTE_READONLY, CFindRecord::kReadOnly},
        {plat::FILE_ATTRIBUTE_ARCHIVE, CFindRecord::kArchive},
        {plat::FILE_ATTRIBUTE_HIDDEN, CFindRecord::kHidden},
        {plat::FILE_ATTRIBUTE_SYSTEM, CFindRecord::kSystem},
        {plat::FILE_ATTRIBUTE_NORMAL, CFindRecord::kNormal},
    };
    // The record is reused for each match: clearing it removes the rest of a longer earlier name
    // and gives the attributes a zero to be combined into.
    record = {};
    for (const auto& a : attributes) {
        if (data.dwFileAttributes & a.windows) record.attributes |= a.library;
    }
    // Zero-filled, with no terminator when the name has 16 characters or more.
    const std::size_t length = strnlen(data.cFileName, CFindRecord::kNameSize);
    std::memcpy(record.name, data.cFileName, length);
    // The high half is dropped, so a file of 5 GiB is recorded as 1 GiB.
    record.size = data.nFileSizeLow;
}

} // namespace

CFindRecord* CFileSystem::FindFirst(const char* pattern) {
    // A search still open is closed first, so that its handle is not lost.
    FindClose();
    // On failure m_find holds the invalid handle, which makes a following FindNext answer null
    // without calling the platform.
    m_find = plat::FindFirstFileA(pattern, &m_findData);
    if (m_find == plat::INVALID_HANDLE_VALUE) return nullptr;
    FillRecord(m_findRecord, m_findData);
    return &m_findRecord;
}

// Reaching the end does not close the search. The handle stays open until FindClose, the next
// FindFirst or the destructor.
CFindRecord* CFileSystem::FindNext() {
    if (m_find == plat::INVALID_HANDLE_VALUE || !plat::FindNextFileA(m_find, &m_findData))
        return nullptr;
    FillRecord(m_findRecord, m_findData);
    return &m_findRecord;
}

void CFileSystem::FindClose() {
    if (m_find != plat::INVALID_HANDLE_VALUE) plat::FindClose(m_find);
    // Marking the handle invalid makes repeated calls harmless, which FindFirst and the destructor
    // rely on.
    m_find = plat::INVALID_HANDLE_VALUE;
}

void CFileSystem::SetThreadPriority(std::int32_t code) {
    m_requests->SetPriority(code);
}

std::int32_t CFileSystem::GetThreadPriority() {
    return m_requests->GetPriority();
}

std::uint32_t CFileSystem::SeekStream(CFileStream& stream, std::int32_t offset,
                                      std::uint32_t originFlags) {
    int origin;
    // The first matching flag wins, so flags 5 (end and start) seek from the end.
    if (originFlags & kSeekFromEnd) {
        origin = plat::kSeekEnd;
    } else if (originFlags & kSeekFromCurrent) {
        origin = plat::kSeekCur;
    } else if (originFlags & kSeekFromStart) {
        origin = plat::kSeekSet;
    } else {
        // Without an origin the file is not touched, so the code is stored and answered before the
        // execution lock is taken.
        stream.SetStatus(FileStatus::kSeekNoOrigin);
        return FileStatus::kSeekNoOrigin;
    }
    CExecutionLock lock(stream);
    plat::CrtFile* file = stream.GetFile();
    // Starting at -1 lets one test below catch both a failed fseek, after which ftell is skipped,
    // and a failed ftell.
    std::int32_t position = -1;
    if (plat::fseek(file, offset, origin) == 0) position = plat::ftell(file);
    if (position < 0) {
        stream.SetStatus(FileStatus::kSeekFailed);
        return FileStatus::kSeekFailed;
    }
    stream.SetStatus(FileStatus::kOk);
    return static_cast<std::uint32_t>(position);
}

std::uint32_t CFileSystem::ReadStream(CFileStream& stream, void* buffer, std::uint32_t count) {
    CExecutionLock lock(stream);
    // With an item size of 1 the result counts bytes. End of file and a read error both show as
    // fewer bytes: 40 left of 100 wanted gives 40 and status 512. A count of 0 gives 0 and status
    // 0.
    const auto read = static_cast<std::uint32_t>(plat::fread(buffer, 1, count, stream.GetFile()));
    stream.SetStatus(read < count ? FileStatus::kShortRead : FileStatus::kOk);
    return read;
}

std::int32_t CFileSystem::WriteStream(CFileStream& stream, const void* buffer, std::uint32_t count,
                                      std::uint32_t* written) {
    CExecutionLock lock(stream);
    const auto wrote = static_cast<std::uint32_t>(plat::fwrite(buffer, 1, count, stream.GetFile()));
    // Stored before the test for a short write, because the -1 answered there no longer tells how
    // much was written.
    if (written) *written = wrote;
    if (wrote < count) {
        stream.SetStatus(FileStatus::kShortWrite);
        return -1;
    }
    // Success means that the C runtime accepted every byte; buffered data may reach the file only
    // at a flush or at the close.
    stream.SetStatus(FileStatus::kOk);
    return static_cast<std::int32_t>(count);
}

// The synchronous transfers hold the queue's lock (so they are ordered against submissions
// and removals) and, inside it, the stream's execution lock (so they never run in the middle
// of the file thread's request on the same stream).
std::uint32_t CFileSystem::Seek(CFileStream& stream, std::int32_t offset,
                                std::uint32_t originFlags) {
    CLockGuard guard(*m_requests);
    return SeekStream(stream, offset, originFlags);
}

std::uint32_t CFileSystem::Read(CFileStream& stream, void* buffer, std::uint32_t count) {
    // The queue's lock is held until the read has finished, so a long read also holds up
    // submissions for other streams.
    CLockGuard guard(*m_requests);
    return ReadStream(stream, buffer, count);
}

std::int32_t CFileSystem::Write(CFileStream& stream, const void* buffer, std::uint32_t count,
                                std::uint32_t* written) {
    CLockGuard guard(*m_requests);
    return WriteStream(stream, buffer, count, written);
}

std::uint32_t CFileSystem::QueueRequest(CFileStream* stream, std::uint32_t kind, void* buffer,
                                        std::uint32_t length, std::uint32_t offset,
                                        std::uintptr_t user) {
    return m_requests->QueueRequest(stream, kind, buffer, length, offset, user);
}

std::uint32_t CFileSystem::QueueRequestFront(CFileStream* stream, std::uint32_t kind, void* buffer,
                                             std::uint32_t length, std::uint32_t offset,
                                             std::uintptr_t user) {
    return m_requests->QueueRequestFront(stream, kind, buffer, length, offset, user);
}

std::int32_t CFileSystem::IsRequestDone(std::uint32_t id) {
    return m_requests->IsDone(id);
}

namespace {

class CFileSystemInit : public CSubSystemInit {
public:
    CFileSystemInit() : CSubSystemInit("FileSystem", 120, 100) {}

    int _Initialise(COutputStream&, COptionStore&) override {
        m_fileSystem = new CFileSystem;
        // Published only after the constructor has finished, so code that tests the pointer never
        // finds a half-built file system.
        g_pFileSystem = m_fileSystem;
        return 1;
    }

    // The pointer is cleared before the deletion, so a stream used while the copier and the queue
    // are being taken down falls back to the static transfers. If nothing was started, the
    // deletion of null does nothing.
    int _Quit(COutputStream&) override {
        CFileSystem* fileSystem = m_fileSystem;
        g_pFileSystem = nullptr;
        m_fileSystem = nullptr;
        delete fileSystem;
        return 1;
    }

private:
    CFileSystem* m_fileSystem = nullptr;
};

CFileSystemInit g_FileSystemInit;

} // namespace
