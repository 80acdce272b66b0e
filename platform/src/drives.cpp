// The drive table: drive letters mapped to host folders with type, label and space.
#include "plat/drives.h"

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

namespace plat {

namespace {

std::mutex& TableMutex() {
    static std::mutex m;
    return m;
}

std::map<char, DriveEntry>& Table() {
    static std::map<char, DriveEntry> table;
    return table;
}

char LetterOf(const char* root) {
    if (root == nullptr || !std::isalpha(static_cast<unsigned char>(root[0])) || root[1] != ':') return 0;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(root[0])));
}

void CopyText(char* out, DWORD size, const std::string& text) {
    if (out == nullptr || size == 0) return;
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

} // namespace

void MapDrive(const DriveEntry& entry) {
    DriveEntry e = entry;
    e.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(e.letter)));
    std::lock_guard lock(TableMutex());
    Table()[e.letter] = e;
}

void UnmapDrive(char letter) {
    std::lock_guard lock(TableMutex());
    Table().erase(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
}

bool FindDrive(char letter, DriveEntry& entry) {
    std::lock_guard lock(TableMutex());
    auto it = Table().find(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
    if (it == Table().end()) return false;
    entry = it->second;
    return true;
}

DWORD GetLogicalDrives() {
    std::lock_guard lock(TableMutex());
    DWORD mask = 0;
    for (const auto& [letter, entry] : Table()) {
        if (letter >= 'A' && letter <= 'Z') mask |= 1u << (letter - 'A');
    }
    return mask;
}

UINT GetDriveTypeA(const char* root) {
    DriveEntry entry;
    const char letter = LetterOf(root);
    if (letter == 0 || !FindDrive(letter, entry)) return DRIVE_NO_ROOT_DIR;
    return entry.type;
}

BOOL GetVolumeInformationA(const char* root, char* volumeName, DWORD volumeNameSize,
                           DWORD* serialNumber, DWORD* maxComponentLength, DWORD* fileSystemFlags,
                           char* fileSystemName, DWORD fileSystemNameSize) {
    DriveEntry entry;
    const char letter = LetterOf(root);
    if (letter == 0 || !FindDrive(letter, entry)) return 0;
    CopyText(volumeName, volumeNameSize, entry.label);
    if (serialNumber) *serialNumber = 0x1997'0000u | static_cast<DWORD>(letter);
    if (maxComponentLength) *maxComponentLength = 255;
    if (fileSystemFlags) *fileSystemFlags = 0;
    CopyText(fileSystemName, fileSystemNameSize, entry.type == DRIVE_CDROM ? "CDFS" : "FAT");
    return 1;
}

} // namespace plat
