// File version information: a table of the files that carry a version (Windows paths, any
// case), the running program's own block, and the system folder.
//
// A block as GetFileVersionInfoA hands it out: a header (tag, whole size, the fixed part, the
// number of strings), then each string as its full query path and its value, both terminated.
// VerQueryValueA reads only inside the size the header gives.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host_memory.h"
#include "host_paths.h"
#include "plat/kernel.h"
#include "plat/version.h"
#include "plat/windows_folders.h"
#include "program_info.h"
#include "sound_engine.h"

namespace plat::detail {

namespace {

constexpr char kSystemFolder[] = "C:\\WINDOWS\\SYSTEM";
constexpr DWORD kBlockTag = 0x4B564552; // "REVK"
constexpr char kStringTable[] = "\\StringFileInfo\\";

struct BlockHeader {
    DWORD tag = kBlockTag;
    DWORD size = 0; // the whole block with its strings
    VS_FIXEDFILEINFO fixed;
    DWORD strings = 0;
};

struct VersionTable {
    std::mutex mutex;
    std::map<std::string, VS_FIXEDFILEINFO> files;
    std::optional<VersionResource> program;
};
VersionTable& Table() {
    static auto* table = new VersionTable;
    return *table;
}

std::string Canonical(const std::string& path) {
    std::string key = path;
    for (char& c : key) {
        c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return key;
}

std::vector<std::uint8_t>
MakeBlock(const VS_FIXEDFILEINFO& fixed,
          const std::vector<std::pair<std::string, std::string>>& strings) {
    BlockHeader header;
    header.fixed = fixed;
    header.strings = static_cast<DWORD>(strings.size());
    std::vector<std::uint8_t> block(sizeof header);
    for (const auto& [path, value] : strings) {
        block.insert(block.end(), path.begin(), path.end());
        block.push_back(0);
        block.insert(block.end(), value.begin(), value.end());
        block.push_back(0);
    }
    header.size = static_cast<DWORD>(block.size());
    std::memcpy(block.data(), &header, sizeof header);
    return block;
}

VS_FIXEDFILEINFO FixedInfo(DWORD versionMS, DWORD versionLS) {
    VS_FIXEDFILEINFO info;
    info.dwSignature = VS_FFI_SIGNATURE;
    info.dwStrucVersion = 0x00010000;
    info.dwFileVersionMS = info.dwProductVersionMS = versionMS;
    info.dwFileVersionLS = info.dwProductVersionLS = versionLS;
    return info;
}

// The first fixed-info record in the file's bytes; none when there is none (or the first
// one is cut off by the file's end). Read in pieces that overlap by a record less one byte,
// so that a record across two pieces is found.
std::optional<VS_FIXEDFILEINFO> RecordInFile(const std::string& hostPath) {
    std::FILE* file = std::fopen(hostPath.c_str(), "rb");
    if (file == nullptr) return std::nullopt;
    constexpr std::size_t kPiece = 64 * 1024;
    constexpr std::size_t kRecord = sizeof(VS_FIXEDFILEINFO);
    const std::uint8_t signature[4] = {0xBD, 0x04, 0xEF, 0xFE};
    std::vector<std::uint8_t> bytes;
    std::optional<VS_FIXEDFILEINFO> found;
    bool ended = false;
    std::size_t searchFrom = 0;
    while (!found) {
        if (!ended) {
            const std::size_t had = bytes.size();
            bytes.resize(had + kPiece);
            const std::size_t got = std::fread(bytes.data() + had, 1, kPiece, file);
            bytes.resize(had + got);
            ended = got < kPiece;
        }
        const auto at = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(searchFrom),
                                    bytes.end(), std::begin(signature), std::end(signature));
        if (at != bytes.end()) {
            const auto offset = static_cast<std::size_t>(at - bytes.begin());
            if (offset + kRecord <= bytes.size()) {
                VS_FIXEDFILEINFO info;
                std::memcpy(&info, bytes.data() + offset, kRecord);
                found = info;
            } else if (ended) {
                break;
            }
            // Otherwise the record's rest is in the next piece.
            searchFrom = offset;
            continue;
        }
        if (ended) break;
        // Keep the tail that may hold the start of a signature.
        const std::size_t keep = std::min(bytes.size(), sizeof signature - 1);
        bytes.erase(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(keep));
        searchFrom = 0;
    }
    std::fclose(file);
    return found;
}

// The block of the file at the path: the program's own when the path is the program's file,
// else the record in the file, else (for a file that does not exist) a module's of the
// table. Lock held.
std::optional<std::vector<std::uint8_t>> BlockForLocked(const char* path) {
    if (path == nullptr) return std::nullopt;
    VersionTable& table = Table();
    const std::string key = Canonical(path);
    if (table.program && !key.empty() && key == Canonical(ProgramFileName())) {
        const VersionResource& program = *table.program;
        std::vector<std::pair<std::string, std::string>> strings;
        for (const auto& [name, value] : program.strings)
            strings.emplace_back(kStringTable + program.language + "\\" + name, value);
        return MakeBlock(FixedInfo(program.fileVersionMS, program.fileVersionLS), strings);
    }
    ResolvedPath resolved;
    std::error_code error;
    if (ResolveFilePath(path, resolved) && std::filesystem::exists(resolved.host, error)) {
        if (!std::filesystem::is_regular_file(resolved.host, error)) return std::nullopt;
        if (auto record = RecordInFile(resolved.host)) return MakeBlock(*record, {});
        return std::nullopt;
    }
    if (auto it = table.files.find(key); it != table.files.end()) return MakeBlock(it->second, {});
    return std::nullopt;
}

bool SameText(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (std::toupper(static_cast<unsigned char>(*a)) !=
            std::toupper(static_cast<unsigned char>(*b)))
            return false;
    }
    return *a == *b;
}

} // namespace

void SetFileVersion(const std::string& path, DWORD versionMS, DWORD versionLS) {
    std::lock_guard lock(Table().mutex);
    Table().files[Canonical(path)] = FixedInfo(versionMS, versionLS);
}

void ClearFileVersion(const std::string& path) {
    std::lock_guard lock(Table().mutex);
    Table().files.erase(Canonical(path));
}

void ClearProgramVersion() {
    std::lock_guard lock(Table().mutex);
    Table().program.reset();
}

} // namespace plat::detail

namespace plat {

void RegisterVersionResource(VersionResource block) {
    detail::HostHeapScope hostHeap;
    std::lock_guard lock(detail::Table().mutex);
    detail::Table().program = std::move(block);
}

DWORD GetFileVersionInfoSizeA(const char* path, DWORD* handle) {
    detail::HostHeapScope hostHeap;
    if (handle) *handle = 0;
    std::lock_guard lock(detail::Table().mutex);
    const auto block = detail::BlockForLocked(path);
    if (!block) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    return static_cast<DWORD>(block->size());
}

BOOL GetFileVersionInfoA(const char* path, DWORD, DWORD size, void* data) {
    detail::HostHeapScope hostHeap;
    std::lock_guard lock(detail::Table().mutex);
    const auto block = detail::BlockForLocked(path);
    if (!block || data == nullptr || size < sizeof(detail::BlockHeader)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    // A block cut to the caller's size says so in its header, so that no string is read past it.
    const std::size_t copied = std::min<std::size_t>(size, block->size());
    std::memcpy(data, block->data(), copied);
    const auto stored = static_cast<DWORD>(copied);
    std::memcpy(static_cast<std::uint8_t*>(data) + offsetof(detail::BlockHeader, size), &stored,
                sizeof stored);
    return 1;
}

BOOL VerQueryValueA(const void* block, const char* subBlock, void** buffer, UINT* length) {
    detail::HostHeapScope hostHeap;
    if (block == nullptr || subBlock == nullptr || buffer == nullptr) return 0;
    detail::BlockHeader header;
    std::memcpy(&header, block, sizeof header);
    if (header.tag != detail::kBlockTag || header.size < sizeof header) return 0;
    auto* bytes = static_cast<std::uint8_t*>(const_cast<void*>(block));
    if (std::strcmp(subBlock, "\\") == 0) {
        *buffer = bytes + offsetof(detail::BlockHeader, fixed);
        if (length) *length = sizeof(VS_FIXEDFILEINFO);
        return 1;
    }
    // The strings: each query path and its value, both terminated, inside the block's size.
    std::size_t at = sizeof header;
    auto next = [&](std::size_t& from) -> const char* {
        if (from >= header.size) return nullptr;
        auto* start = bytes + from;
        auto* end = static_cast<std::uint8_t*>(std::memchr(start, 0, header.size - from));
        if (end == nullptr) return nullptr;
        from += static_cast<std::size_t>(end - start) + 1;
        return reinterpret_cast<const char*>(start);
    };
    for (DWORD i = 0; i < header.strings; ++i) {
        const char* path = next(at);
        const char* value = next(at);
        if (path == nullptr || value == nullptr) return 0;
        if (detail::SameText(path, subBlock)) {
            *buffer = const_cast<char*>(value);
            if (length) *length = static_cast<UINT>(std::strlen(value) + 1);
            return 1;
        }
    }
    return 0;
}

UINT GetSystemDirectoryA(char* buffer, UINT size) {
    detail::HostHeapScope hostHeap;
    const auto length = static_cast<UINT>(std::strlen(detail::kSystemFolder));
    if (buffer == nullptr || size <= length) return length + 1;
    std::memcpy(buffer, detail::kSystemFolder, length + 1);
    return length;
}

} // namespace plat
