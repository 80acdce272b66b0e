// C runtime file access over host files, reached through the platform's path mapping, and the
// C runtime's drive and folder calls over the emulated current drive and folders.
#include "plat/crt.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "file_hooks.h"
#include "host_memory.h"
#include "host_paths.h"
#include "plat/drives.h"

namespace plat {

// Files are opened by resolving a program's path to a host path, checking that it may be written
// if the mode asks for it, and wrapping the host stream in an object that the later calls take and
// fclose deletes. Opens, reads and writes first consult shared fault counters, under their own
// mutex, which can make one fail or fall short. The drive and folder calls keep the current drive
// and folders in shared path state under a second mutex, and resolve a path before taking that
// mutex themselves. Failures come back as null, -1 or a short count.
struct CrtFile : detail::HostObject {
    explicit CrtFile(std::FILE* f) : host(f) {}
    std::FILE* host = nullptr;
};

namespace detail {

// One state for the whole process. Callers hold FileFaultMutex while they read it or count it
// down.
FileFaultState& FileFaults() {
    static FileFaultState state;
    return state;
}
std::mutex& FileFaultMutex() {
    static std::mutex m;
    return m;
}

} // namespace detail

namespace {

namespace fs = std::filesystem;

// A plus sign counts as writing, so "r+" needs a writable path just as "w" and "a" do, while "rb"
// does not.
bool WritesTo(const char* mode) {
    return std::strpbrk(mode, "wa+") != nullptr;
}

// Uses up one requested failure per call: with failOpens at 2, the next two opens that get this
// far fail and the third goes on.
bool TakeFailedOpen() {
    std::lock_guard lock(detail::FileFaultMutex());
    auto& faults = detail::FileFaults();
    if (faults.failOpens == 0) return false;
    --faults.failOpens;
    return true;
}

// The byte limit of this transfer when it is the one a test asked to cut short.
bool TakeShort(unsigned& countdown, std::size_t limit, std::size_t& bytes) {
    // The countdown names which transfer to cut: at 3, two pass whole and the third is cut, after
    // which 0 means none. It refers to shared state, so the caller holds FileFaultMutex.
    if (countdown == 0) return false;
    if (--countdown != 0) return false;
    if (limit < bytes) bytes = limit;
    return true;
}

// All or nothing: a text of 4 characters needs a length of 5 for its terminator, and with less the
// buffer is left untouched.
bool CopyOut(const std::string& text, char* buffer, std::size_t length) {
    if (buffer == nullptr || text.size() + 1 > length) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// Unlike CopyOut, this cuts a long text to fit and always terminates it. The size must be at least
// 1, since size - 1 would wrap around at 0.
void CopyPart(char* out, std::size_t size, const std::string& text) {
    if (out == nullptr) return;
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// The error_code overload keeps a missing or unreadable path from throwing; it simply counts as no
// folder.
bool IsFolder(const std::string& host) {
    std::error_code error;
    return fs::is_directory(host, error);
}

// Windows runs a file by its name: a program written to a drive gets the host's execute
// permission wherever it may be read, so that it can be started from there.
void GiveProgramsExecute(std::FILE* f, const std::string& windowsName) {
    // Must stay in capitals, because only the name's characters are raised before the comparison.
    const std::string suffix = ".EXE";
    if (windowsName.size() < suffix.size()) return;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const char c = windowsName[windowsName.size() - suffix.size() + i];
        if (std::toupper(static_cast<unsigned char>(c)) != suffix[i]) return;
    }
    // Each read bit is copied to the execute bit of the same class: 0644 becomes 0755, and 0600
    // becomes 0700.
    struct stat info {};
    if (::fstat(::fileno(f), &info) != 0) return;
    ::fchmod(::fileno(f), (info.st_mode & 07777) | ((info.st_mode & 0444) >> 2));
}

} // namespace

CrtFile* fopen(const char* path, const char* mode) {
    detail::HostHeapScope hostHeap;
    detail::ResolvedPath resolved;
    if (mode == nullptr || !detail::ResolveFilePath(path, resolved)) return nullptr;
    if (WritesTo(mode) && !resolved.writable) return nullptr;
    // Comes after the mode and path checks, so an open refused by those does not use up a
    // requested failure.
    if (TakeFailedOpen()) return nullptr;
    // The host has no text mode: "t" is dropped, "b" is harmless.
    std::string m;
    for (const char* c = mode; *c; ++c) {
        if (*c != 't') m += *c;
    }
    // A host fopen can succeed on a folder opened for reading, so folders are refused here.
    if (IsFolder(resolved.host)) return nullptr;
    std::FILE* f = std::fopen(resolved.host.c_str(), m.c_str());
    if (f == nullptr) return nullptr;
    if (WritesTo(mode)) GiveProgramsExecute(f, resolved.full);
    return new CrtFile(f);
}

// The wrapper is deleted even when the host close reports an error, so the pointer must not be
// used again whatever is returned.
int fclose(CrtFile* file) {
    detail::HostHeapScope hostHeap;
    if (file == nullptr) return -1;
    int r = std::fclose(file->host);
    delete file;
    return r;
}

char* fgets(char* buffer, int count, CrtFile* file) {
    detail::HostHeapScope hostHeap;
    if (file == nullptr) return nullptr;
    return std::fgets(buffer, count, file->host);
}

std::size_t fread(void* buffer, std::size_t size, std::size_t count, CrtFile* file) {
    detail::HostHeapScope hostHeap;
    // A size of 0 has to leave here, as the item count below is found by dividing by it.
    if (file == nullptr || size == 0) return 0;
    std::size_t bytes = size * count;
    {
        // The lock covers only the counters and is released before the transfer, so slow file
        // access does not hold up other threads.
        std::lock_guard lock(detail::FileFaultMutex());
        auto& faults = detail::FileFaults();
        // With size 4, count 10 and a limit of 6, bytes drops from 40 to 6: one item is reported,
        // though the position moves by 6.
        TakeShort(faults.readsToShort, faults.shortReadBytes, bytes);
    }
    // Whole items only, as the C runtime counts them; a cut read still moves the position by
    // the bytes it took.
    return std::fread(buffer, 1, bytes, file->host) / size;
}

std::size_t fwrite(const void* buffer, std::size_t size, std::size_t count, CrtFile* file) {
    detail::HostHeapScope hostHeap;
    if (file == nullptr || size == 0) return 0;
    std::size_t bytes = size * count;
    {
        std::lock_guard lock(detail::FileFaultMutex());
        auto& faults = detail::FileFaults();
        TakeShort(faults.writesToShort, faults.shortWriteBytes, bytes);
    }
    // As in fread, a partly written last item is not counted, but its bytes are already in the
    // stream.
    return std::fwrite(buffer, 1, bytes, file->host) / size;
}

int fputs(const char* text, CrtFile* file) {
    detail::HostHeapScope hostHeap;
    if (file == nullptr || text == nullptr) return -1;
    return std::fputs(text, file->host);
}

int fflush(CrtFile* file) {
    detail::HostHeapScope hostHeap;
    if (file == nullptr) return -1;
    return std::fflush(file->host);
}

int fseek(CrtFile* file, std::int32_t offset, int origin) {
    detail::HostHeapScope hostHeap;
    if (file == nullptr) return -1;
    // Maps the platform's origin numbers to the host's constants; the range check has to come
    // before the lookup.
    static const int origins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < kSeekSet || origin > kSeekEnd) return -1;
    return std::fseek(file->host, offset, origins[origin]) == 0 ? 0 : -1;
}

std::int32_t ftell(CrtFile* file) {
    detail::HostHeapScope hostHeap;
    if (file == nullptr) return -1;
    const long position = std::ftell(file->host);
    // Files of this system stay below 2 GB; a larger position reads as a failure.
    return position < 0 || position > 0x7FFFFFFF ? -1 : static_cast<std::int32_t>(position);
}

int remove(const char* path) {
    detail::HostHeapScope hostHeap;
    detail::ResolvedPath resolved;
    if (!detail::ResolveFilePath(path, resolved) || !resolved.writable) return -1;
    // The host's remove would also delete an empty folder, which is left to _rmdir.
    if (IsFolder(resolved.host)) return -1;
    return std::remove(resolved.host.c_str());
}

int _getdrive() {
    detail::HostHeapScope hostHeap;
    std::lock_guard lock(detail::PathMutex());
    const char drive = detail::Paths().drive;
    // Drive A is 1 and C is 3; 0 means that no drive letter is current.
    return drive == 0 ? 0 : drive - 'A' + 1;
}

int _chdrive(int drive) {
    detail::HostHeapScope hostHeap;
    // Takes back the 0 that _getdrive may have returned, so a caller can save and restore the
    // current drive.
    if (drive == 0) {
        std::lock_guard lock(detail::PathMutex());
        detail::Paths().drive = 0;
        return 0;
    }
    if (drive < 1 || drive > 26) return -1;
    const char letter = static_cast<char>('A' + drive - 1);
    DriveEntry entry;
    if (!FindDrive(letter, entry)) return -1;
    std::lock_guard lock(detail::PathMutex());
    // Only the letter changes. The folder remembered for each drive stays, so returning to a drive
    // finds its earlier folder.
    detail::Paths().drive = letter;
    return 0;
}

char* _getdcwd(int drive, char* buffer, int length) {
    detail::HostHeapScope hostHeap;
    if (buffer == nullptr || length <= 0) return nullptr;
    if (drive < 0 || drive > 26) return nullptr;
    // "." of the current drive, or "X:." of drive X.
    char path[4] = {'.', 0, 0, 0};
    if (drive != 0) {
        path[0] = static_cast<char>('A' + drive - 1);
        path[1] = ':';
        path[2] = '.';
    }
    detail::ResolvedPath resolved;
    if (!detail::ResolvePath(path, resolved)) return nullptr;
    return CopyOut(resolved.full, buffer, static_cast<std::size_t>(length)) ? buffer : nullptr;
}

char* _getcwd(char* buffer, int length) {
    detail::HostHeapScope hostHeap;
    return _getdcwd(0, buffer, length);
}

int _chdir(const char* path) {
    detail::HostHeapScope hostHeap;
    detail::ResolvedPath resolved;
    // The folder must exist before any state changes, so a failed call leaves the current drive
    // and folder as they were.
    if (!detail::ResolvePath(path, resolved) || !IsFolder(resolved.host)) return -1;
    std::lock_guard lock(detail::PathMutex());
    auto& state = detail::Paths();
    state.drive = resolved.drive;
    if (resolved.drive == 0) {
        state.hostFolder = detail::ToHost(resolved.host);
    } else {
        // Folders are kept per drive without the letter and colon: "C:\GAMES" is stored under 'C'
        // as "\GAMES".
        state.folders[resolved.drive] = detail::ToHost(resolved.full.substr(2));
    }
    return 0;
}

int _mkdir(const char* path) {
    detail::HostHeapScope hostHeap;
    detail::ResolvedPath resolved;
    if (!detail::ResolveFilePath(path, resolved) || !resolved.writable) return -1;
    // Makes one level only: a missing parent or an existing name fails.
    return ::mkdir(resolved.host.c_str(), 0777) == 0 ? 0 : -1;
}

int _rmdir(const char* path) {
    detail::HostHeapScope hostHeap;
    detail::ResolvedPath resolved;
    if (!detail::ResolvePath(path, resolved) || !resolved.writable) return -1;
    // A drive's root is never removed.
    if (resolved.drive != 0 && resolved.full.size() <= 3) return -1;
    // Never through a host link: the folder removed would lie outside the path's drive folder.
    if (detail::PassesSymbolicLink(resolved)) return -1;
    // The host refuses a folder that still has entries, so contents are not deleted along with it.
    return ::rmdir(resolved.host.c_str()) == 0 ? 0 : -1;
}

char* _fullpath(char* out, const char* path, std::size_t length) {
    detail::HostHeapScope hostHeap;
    detail::ResolvedPath resolved;
    if (!detail::ResolvePath(path, resolved)) return nullptr;
    // A null or too small buffer gives null; no buffer is allocated for the caller.
    return CopyOut(resolved.full, out, length) ? out : nullptr;
}

// Splits by text alone, without touching the disk: "C:\DIR\A.TAR.GZ" gives "C:", "\DIR\", "A.TAR"
// and ".GZ". Joined in order, the uncut parts give the path back. A null output is skipped.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
    detail::HostHeapScope hostHeap;
    std::string p = path ? path : "";
    std::string d, folder, name, extension;
    if (p.size() >= 2 && p[1] == ':') {
        d = p.substr(0, 2);
        p = p.substr(2);
    }
    const auto slash = p.find_last_of("\\/");
    if (slash != std::string::npos) {
        folder = p.substr(0, slash + 1);
        p = p.substr(slash + 1);
    }
    // Searched only after the folder is cut off, so the dot in "A.B\FILE" is not taken for an
    // extension. A name such as ".CFG" is all extension, with an empty file name.
    const auto dot = p.find_last_of('.');
    if (dot != std::string::npos) {
        extension = p.substr(dot);
        p = p.substr(0, dot);
    }
    name = p;
    CopyPart(drive, _MAX_DRIVE, d);
    CopyPart(dir, _MAX_DIR, folder);
    CopyPart(fname, _MAX_FNAME, name);
    CopyPart(ext, _MAX_EXT, extension);
}

} // namespace plat
