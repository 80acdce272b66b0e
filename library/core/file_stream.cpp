// File streams over the file system, and the "File" subsystem, which only marks its place in
// the start-up order.
#include "core/file_stream.h"

#include "core/file_requests.h"
#include "core/file_system.h"
#include "core/registry.h"
#include "core/subsystem.h"

namespace {

// Expands the path macros of a path; without the registry object the text must be free of
// them (the same rule the registry applies to plain text).
int ExpandPath(const char* path, char* out, std::size_t outSize) {
    if (g_pRegistry) return g_pRegistry->ExpandPath(path, out, outSize);
    CRegistry plain;
    return plain.ExpandPath(path, out, outSize);
}

// Append is tested before write, so flags 10 (8 and 2) give "ab". Flags 3 give "rb+", which needs
// an existing file and keeps its contents, while flags 2 give "wb", which empties it. Flags 0 give
// null, which Open takes as a failure.
const char* ModeOf(std::uint32_t flags) {
    const bool read = flags & kOpenRead;
    if (flags & kOpenAppend) return read ? "ab+" : "ab";
    if (flags & kOpenWrite) return read ? "rb+" : "wb";
    return read ? "rb" : nullptr;
}

} // namespace

// The critical section must exist before the first transfer, because CExecutionLock enters it for
// each seek, read and write.
CFileStream::CFileStream() {
    plat::InitializeCriticalSection(&m_execution);
}

// Destruction does not take the execution lock, so no transfer may still be using the stream. The
// file goes first and the lock it is guarded by last.
CFileStream::~CFileStream() {
    if (m_file != nullptr) plat::fclose(m_file);
    plat::DeleteCriticalSection(&m_execution);
}

std::uint32_t CFileStream::Open(const char* path, std::uint32_t flags) {
    char expanded[CRegistry::kPathSize];
    const char* mode = ModeOf(flags);
    plat::CrtFile* file = nullptr;
    // The tests run from left to right, so a null path or mode never reaches the expansion, and
    // fopen sees the buffer only after ExpandPath has filled it.
    if (path != nullptr && mode != nullptr && ExpandPath(path, expanded, sizeof expanded)) {
        file = plat::fopen(expanded, mode);
    }
    if (file == nullptr) {
        m_status = FileStatus::kOpenFailed;
        return m_status;
    }
    // The former file is closed only now that the new one is open. A failed open therefore changes
    // nothing but the status, and the stream keeps its old file and position. The transferred
    // total is not reset and runs on from file to file.
    if (m_file != nullptr) plat::fclose(m_file);
    m_file = file;
    m_open = 1;
    m_position = 0;
    m_status = FileStatus::kOk;
    return m_status;
}

// With no file the result stays -1, so closing a stream twice answers 256 the second time.
// Position and transferred total keep their values.
std::uint32_t CFileStream::Close() {
    const int result = m_file != nullptr ? plat::fclose(m_file) : -1;
    m_file = nullptr;
    m_open = 0;
    m_status = result == 0 ? FileStatus::kOk : FileStatus::kCloseFailed;
    return m_status;
}

std::uint32_t CFileStream::Seek(std::int32_t offset, std::uint32_t originFlags) {
    const std::uint32_t result = g_pFileSystem
                                     ? g_pFileSystem->Seek(*this, offset, originFlags)
                                     : CFileSystem::SeekStream(*this, offset, originFlags);
    // The status decides: a new position of 16 or 32 is not a failure code.
    if (m_status == FileStatus::kOk) m_position = result;
    return result;
}

// Works through the virtual Seek, which moves m_position to the end on success. If that seek fails
// the length is 0. The way back leads to the saved m_position, which Open, Seek and SetPosition
// set but Read does not advance. The second seek also replaces the status, so afterwards it tells
// only whether the return worked.
std::uint32_t CFileStream::GetLength() {
    const std::uint32_t position = m_position;
    Seek(0, kSeekFromEnd);
    const std::uint32_t length = m_status == FileStatus::kOk ? m_position : 0;
    Seek(static_cast<std::int32_t>(position), kSeekFromStart);
    return length;
}

void CFileStream::OnReadDone(std::uint32_t, std::uint32_t, std::uintptr_t) {}
void CFileStream::OnWriteDone(std::uint32_t, std::uint32_t, std::uintptr_t) {}

std::uint32_t CFileStream::Read(void* buffer, std::uint32_t count) {
    const std::uint32_t read = g_pFileSystem ? g_pFileSystem->Read(*this, buffer, count)
                                             : CFileSystem::ReadStream(*this, buffer, count);
    AddTransferred(read);
    return read;
}

std::uint32_t CFileStream::LoadFile(const char* path, void* buffer, std::uint32_t* countOut,
                                    std::uint32_t count) {
    const std::uint32_t status = Open(path, kOpenRead);
    if ((status & 0xFFFF) != 0) return status;
    // Open has just set the position to 0, so GetLength returns there and the read starts at the
    // first byte.
    if (count == kWholeFile) count = GetLength();
    const std::uint32_t read = Read(buffer, count);
    if (countOut) *countOut = read;
    // Close overwrites the status of the read, so a short read shows only in countOut: asking for
    // 100 bytes of a 40-byte file stores 40 and still answers 0 when closing works. After a failed
    // open countOut is left untouched.
    return Close();
}

std::uint32_t CFileStream::QueueRead(void* buffer, std::uint32_t length, std::uint32_t,
                                     std::uint32_t offset, std::uintptr_t user) {
    if (g_pFileSystem) {
        return g_pFileSystem->QueueRequest(this, FileRequestKind::kRead, buffer, length, offset,
                                           user);
    }
    // Without a file thread the read runs at once, so that the completion still comes.
    CFileRequest request;
    request.target = this;
    request.kind = FileRequestKind::kRead;
    request.buffer = buffer;
    request.length = length;
    request.offset = offset;
    request.user = user;
    CFileRequestQueue::Execute(request);
    // The request is a local object and has been carried out by now. Id 0 needs no tracking, since
    // IsDone answers 1 for every id while there is no file system.
    return 0;
}

std::int32_t CFileStream::IsDone(std::uint32_t id) {
    return g_pFileSystem ? g_pFileSystem->IsRequestDone(id) : 1;
}

std::int32_t CFileWriteStream::Write(const void* buffer, std::uint32_t count) {
    // Kept apart from the result because a short write loses the count there: if 60 of 100 bytes
    // are written, the result is -1 while the total grows by 60.
    std::uint32_t written = 0;
    const std::int32_t result = g_pFileSystem
                                    ? g_pFileSystem->Write(*this, buffer, count, &written)
                                    : CFileSystem::WriteStream(*this, buffer, count, &written);
    // Only what reached the file counts, not the -1 of a short write.
    AddTransferred(written);
    return result;
}

std::uint32_t CFileWriteStream::SaveFile(const char* path, const void* buffer,
                                         std::int32_t* countOut, std::uint32_t count) {
    // Flags 6: bit 2 without bit 1, so "wb".
    const std::uint32_t status = Open(path, 6);
    if ((status & 0xFFFF) != 0) return status;
    const std::int32_t result = Write(buffer, count);
    if (countOut) *countOut = result;
    // A short write is reported only through countOut, as -1. Closing flushes what the C runtime
    // still buffers, so a late failure to store the data can appear here as 256.
    return Close();
}

namespace {

// Both hooks answer 1 without doing anything, because streams hold their own state and need no
// shared set-up.
class CFileInit : public CSubSystemInit {
public:
    CFileInit() : CSubSystemInit("File", 130, 100) {}
    int _Initialise(COutputStream&, COptionStore&) override { return 1; }
    int _Quit(COutputStream&) override { return 1; }
};

CFileInit g_FileInit;

} // namespace
