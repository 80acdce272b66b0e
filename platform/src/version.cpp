// File version information: a table of the files that carry a version (Windows paths, any
// case), and the system folder.
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "plat/kernel.h"
#include "plat/version.h"
#include "plat/windows_folders.h"
#include "sound_engine.h"

namespace plat::detail {

namespace {

constexpr char kSystemFolder[] = "C:\\WINDOWS\\SYSTEM";
// The version block a file hands out: a tag that VerQueryValueA checks, then the fixed part.
constexpr DWORD kBlockTag = 0x4B564552; // "REVK"

struct VersionBlock {
    DWORD tag = kBlockTag;
    VS_FIXEDFILEINFO fixed;
};

struct VersionTable {
    std::mutex mutex;
    std::map<std::string, VS_FIXEDFILEINFO> files;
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

} // namespace

void SetFileVersion(const std::string& path, DWORD versionMS, DWORD versionLS) {
    VS_FIXEDFILEINFO info;
    info.dwSignature = VS_FFI_SIGNATURE;
    info.dwStrucVersion = 0x00010000;
    info.dwFileVersionMS = info.dwProductVersionMS = versionMS;
    info.dwFileVersionLS = info.dwProductVersionLS = versionLS;
    std::lock_guard lock(Table().mutex);
    Table().files[Canonical(path)] = info;
}

void ClearFileVersion(const std::string& path) {
    std::lock_guard lock(Table().mutex);
    Table().files.erase(Canonical(path));
}

} // namespace plat::detail

namespace plat {

DWORD GetFileVersionInfoSizeA(const char* path, DWORD* handle) {
    if (handle) *handle = 0;
    auto& table = detail::Table();
    std::lock_guard lock(table.mutex);
    if (path == nullptr || table.files.count(detail::Canonical(path)) == 0) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    return sizeof(detail::VersionBlock);
}

BOOL GetFileVersionInfoA(const char* path, DWORD, DWORD size, void* data) {
    auto& table = detail::Table();
    std::lock_guard lock(table.mutex);
    auto it = path ? table.files.find(detail::Canonical(path)) : table.files.end();
    if (it == table.files.end() || data == nullptr) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    detail::VersionBlock block;
    block.fixed = it->second;
    std::memcpy(data, &block, size < sizeof block ? size : sizeof block);
    return 1;
}

BOOL VerQueryValueA(const void* block, const char* subBlock, void** buffer, UINT* length) {
    if (block == nullptr || subBlock == nullptr || buffer == nullptr) return 0;
    DWORD tag;
    std::memcpy(&tag, block, sizeof tag);
    if (tag != detail::kBlockTag || std::strcmp(subBlock, "\\") != 0) return 0;
    auto* bytes = static_cast<std::uint8_t*>(const_cast<void*>(block));
    *buffer = bytes + offsetof(detail::VersionBlock, fixed);
    if (length) *length = sizeof(VS_FIXEDFILEINFO);
    return 1;
}

UINT GetSystemDirectoryA(char* buffer, UINT size) {
    const auto length = static_cast<UINT>(std::strlen(detail::kSystemFolder));
    if (buffer == nullptr || size <= length) return length + 1;
    std::memcpy(buffer, detail::kSystemFolder, length + 1);
    return length;
}

} // namespace plat
