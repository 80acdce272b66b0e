// Files and folders over the drive table: folder creation and removal, file deletion, the
// current directory and the wildcard folder search.
#include "plat/files.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host_memory.h"
#include "host_paths.h"
#include "plat/crt.h"
#include "short_names.h"

namespace plat {

namespace {

namespace fs = std::filesystem;

// Runs the Windows file and folder calls over the C runtime and host file system. Creating,
// removing and deleting pass to C runtime calls, whose zero for success becomes 1; moving and
// searching resolve their host paths here. A search takes its listing up front: FindFirstFileA
// reads, sorts and filters the folder into a FindState whose address is the handle, FindNextFileA
// steps through it and FindClose frees it. Changes made to the folder meanwhile therefore do not
// show in a running search.
struct FindState : detail::HostObject {
    detail::HostVector<WIN32_FIND_DATAA> matches;
    std::size_t next = 0;
};

// The cast to unsigned char is needed because tolower is undefined for the negative values that
// bytes above 127 give where char is signed.
char Fold(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Each call settles one pattern character and leaves the rest to the next. A "?" needs a character
// to stand for, so "a?" does not match "a".
bool Matches(const char* pattern, const char* name) {
    if (*pattern == 0) return *name == 0;
    if (*pattern == '*') {
        // The star tries every tail of the name, the empty one included: "*.c" against "a.c" fails
        // at "a.c" and succeeds at ".c". Testing for the end after the attempt lets a trailing
        // star match nothing.
        for (const char* n = name;; ++n) {
            if (Matches(pattern + 1, n)) return true;
            if (*n == 0) return false;
        }
    }
    if (*name == 0) return false;
    if (*pattern != '?' && Fold(*pattern) != Fold(*name)) return false;
    return Matches(pattern + 1, name + 1);
}

bool MatchesName(const std::string& pattern, const std::string& name) {
    // "*.*" must also find names without a dot, which Matches would refuse for want of the literal
    // dot.
    if (pattern == "*.*" || pattern == "*") return true;
    return Matches(pattern.c_str(), name.c_str());
}

void Fill(WIN32_FIND_DATAA& data, const std::string& name, const std::string& alias,
          const std::string& host, bool writable) {
    // Clearing the record also terminates both names, since the copies below write no terminator
    // of their own.
    data = {};
    std::error_code error;
    // A host link is listed as a file (of no size), so that no folder walk follows it.
    const auto status = fs::symlink_status(host, error);
    if (fs::is_symlink(status)) {
        data.dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE;
    } else if (fs::is_directory(status)) {
        data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    } else {
        data.dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE;
        const std::uintmax_t size = fs::file_size(host, error);
        // An unreadable size leaves both halves zero and the entry is still listed. A file of
        // 5368709120 bytes gives a high half of 1 and a low half of 1073741824.
        if (!error) {
            data.nFileSizeLow = static_cast<DWORD>(size);
            data.nFileSizeHigh = static_cast<DWORD>(static_cast<std::uint64_t>(size) >> 32);
        }
    }
    if (!writable || ::access(host.c_str(), W_OK) != 0)
        data.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    const std::size_t n = std::min(name.size(), static_cast<std::size_t>(MAX_PATH - 1));
    std::memcpy(data.cFileName, name.data(), n);
    const std::size_t a = std::min(alias.size(), sizeof data.cAlternateFileName - 1);
    std::memcpy(data.cAlternateFileName, alias.data(), a);
}

} // namespace

BOOL CreateDirectoryA(const char* path, void*) {
    detail::HostHeapScope hostHeap;
    return _mkdir(path) == 0 ? 1 : 0;
}

BOOL RemoveDirectoryA(const char* path) {
    detail::HostHeapScope hostHeap;
    return _rmdir(path) == 0 ? 1 : 0;
}

BOOL DeleteFileA(const char* path) {
    detail::HostHeapScope hostHeap;
    return remove(path) == 0 ? 1 : 0;
}

BOOL MoveFileExA(const char* existing, const char* newName, DWORD flags) {
    detail::HostHeapScope hostHeap;
    detail::ResolvedPath from, to;
    if (!detail::ResolveFilePath(existing, from) || !detail::ResolveFilePath(newName, to)) return 0;
    // A move stays on one drive, and both ends must be writable; nothing is copied across drives.
    if (!from.writable || !to.writable || from.drive != to.drive) return 0;
    std::error_code error;
    if (!fs::is_regular_file(from.host, error)) return 0;
    const auto target = fs::status(to.host, error);
    if (fs::exists(target)) {
        // An existing folder is not replaced whatever the flags say, and an existing file only on
        // request.
        if (fs::is_directory(target) || (flags & MOVEFILE_REPLACE_EXISTING) == 0) return 0;
    }
    // rename() replaces the target atomically.
    return std::rename(from.host.c_str(), to.host.c_str()) == 0 ? 1 : 0;
}

BOOL SetCurrentDirectoryA(const char* path) {
    detail::HostHeapScope hostHeap;
    return _chdir(path) == 0 ? 1 : 0;
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, char* buffer) {
    detail::HostHeapScope hostHeap;
    detail::ResolvedPath resolved;
    if (!detail::ResolvePath(".", resolved)) return 0;
    const DWORD length = static_cast<DWORD>(resolved.full.size());
    // A missing or short buffer stays untouched and the answer is the size needed, terminator
    // included; success answers the length without it. For "C:\GAME" a buffer of 7 gives 8, and
    // one of 8 gives 7.
    if (buffer == nullptr || bufferLength < length + 1) return length + 1;
    std::memcpy(buffer, resolved.full.c_str(), length + 1);
    return length;
}

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data) {
    detail::HostHeapScope hostHeap;
    if (pattern == nullptr || data == nullptr) return INVALID_HANDLE_VALUE;
    const std::string p(pattern);
    const auto slash = p.find_last_of("\\/");
    std::string folder, namePattern;
    // The separator stays with the folder, because "C:" alone means the drive's current folder in
    // Windows while "C:\" means its root.
    if (slash != std::string::npos) {
        folder = p.substr(0, slash + 1);
        namePattern = p.substr(slash + 1);
    } else if (p.size() >= 2 && p[1] == ':') {
        folder = p.substr(0, 2);
        namePattern = p.substr(2);
    } else {
        namePattern = p;
    }
    detail::ResolvedPath resolved;
    if (namePattern.empty() ||
        !detail::ResolvePath(folder.empty() ? "." : folder.c_str(), resolved))
        return INVALID_HANDLE_VALUE;
    std::error_code error;
    if (!fs::is_directory(resolved.host, error)) return INVALID_HANDLE_VALUE;

    std::vector<std::string> names;
    const bool isRoot = resolved.full.size() <= 3 || resolved.host == "/";
    if (!isRoot) {
        names.push_back(".");
        names.push_back("..");
    }
    std::vector<std::string> entries;
    // The error_code forms keep an unreadable folder from throwing; the loop ends and the entries
    // read so far are used.
    for (fs::directory_iterator it(resolved.host, error), end; !error && it != end;
         it.increment(error)) {
        entries.push_back(it->path().filename().string());
    }
    // The host lists entries in no fixed order. The second comparison settles names that differ
    // only in case, so the order is repeatable.
    std::sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
        const int c = strcasecmp(a.c_str(), b.c_str());
        return c != 0 ? c < 0 : a < b;
    });
    names.insert(names.end(), entries.begin(), entries.end());

    // Aliases are worked out over the whole folder rather than over the matches, and share their
    // index with names.
    const auto aliases = detail::ShortAliases(names);
    auto* state = new FindState;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        // A name without wildcards also finds the entry it is the short alias of.
        const bool byAlias = namePattern.find_first_of("*?") == std::string::npos &&
                             !aliases[i].empty() &&
                             strcasecmp(namePattern.c_str(), aliases[i].c_str()) == 0;
        if (!MatchesName(namePattern, name) && !byAlias) continue;
        WIN32_FIND_DATAA found;
        Fill(found, name, aliases[i], resolved.host + "/" + name, resolved.writable);
        state->matches.push_back(found);
    }
    // With no match the state is freed here, so the caller has no handle to close.
    if (state->matches.empty()) {
        delete state;
        return INVALID_HANDLE_VALUE;
    }
    *data = state->matches[0];
    state->next = 1;
    return state;
}

BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data) {
    detail::HostHeapScope hostHeap;
    if (find == nullptr || find == INVALID_HANDLE_VALUE || data == nullptr) return 0;
    auto* state = static_cast<FindState*>(find);
    if (state->next >= state->matches.size()) return 0;
    *data = state->matches[state->next++];
    return 1;
}

BOOL FindClose(HANDLE find) {
    detail::HostHeapScope hostHeap;
    if (find == nullptr || find == INVALID_HANDLE_VALUE) return 0;
    delete static_cast<FindState*>(find);
    return 1;
}

} // namespace plat
