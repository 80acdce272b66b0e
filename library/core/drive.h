// Drive objects: a drive's type, space, root and current folder, and changing and making
// folders on it.
#pragma once

#include <cstdint>

// Drive type codes.
namespace DriveType {
constexpr std::uint32_t kNone = 0;
constexpr std::uint32_t kRemovable = 1;
constexpr std::uint32_t kFixed = 2;
constexpr std::uint32_t kNetworkWritable = 3;
constexpr std::uint32_t kCdRom = 4;
constexpr std::uint32_t kRamDisk = 5;
constexpr std::uint32_t kNetworkReadOnly = 6;
constexpr std::uint32_t kOther = 255;
} // namespace DriveType

class CDrive {
public:
    static constexpr std::uint32_t kCurrentDirectorySize = 256;
    static constexpr std::uint32_t kFullPathSize = 260;

    CDrive() = default;
    virtual ~CDrive() = default;

    // Drive n (0 = A:): the root path, the type (a network drive is tried for writing) and the
    // space. Answers the total bytes.
    virtual std::uint32_t Select(std::uint32_t n);
    // The root path, free bytes or type code of drive n, each through a drive object of its
    // own; the root path lives until the next call.
    virtual const char* RootPath(std::uint32_t n);
    virtual std::uint32_t FreeBytes(std::uint32_t n);
    virtual std::uint32_t DriveType(std::uint32_t n);
    // This drive's current folder, kept in the object.
    virtual const char* GetCurrentDirectory();
    // Changes this drive's current folder (a path on another drive selects that drive); the
    // process's current drive stays as it was. 1 on success.
    virtual std::int32_t ChangeDirectory(const char* path);
    // Makes every missing folder of the path and changes to it. 1 on success.
    virtual std::int32_t MakePath(const char* path);
    // The process's current drive, 1 = A: (0 while none is current).
    virtual std::int32_t GetCurrentDrive();
    // The volume label of this drive's root; the platform's result.
    virtual std::int32_t GetVolumeLabel(char* buffer, std::uint32_t size);

    std::uint32_t Type() const { return m_type; }
    std::uint32_t Free() const { return m_freeBytes; }
    std::uint32_t Total() const { return m_totalBytes; }
    std::uint32_t Number() const { return m_number; }
    const char* Root() const { return m_root; }

private:
    std::uint32_t QueryType();
    std::int32_t CreateFolders(char* path);

    std::uint32_t m_type = DriveType::kNone;
    // Space figures saturate at 0xFFFFFFFF rather than wrap.
    std::uint32_t m_freeBytes = 0;
    std::uint32_t m_totalBytes = 0;
    char m_root[4] = {'A', ':', '\\', 0};
    char m_currentDirectory[kCurrentDirectorySize] = {};
    std::uint32_t m_number = 0;
    std::uint32_t m_sectorsPerCluster = 0;
    std::uint32_t m_bytesPerSector = 0;
    std::uint32_t m_freeClusters = 0;
    std::uint32_t m_totalClusters = 0;
};
