// Drives: the drive table that maps drive letters to host folders, each with a drive type,
// a volume label and its space figures.
//
// Default table of a real run (built on first use unless a test has set up its own drives):
// C: is a fixed drive over the folder "C" of the per-user data folder (plat/folders.h),
// created on first use; when
// $KALV_CDROM names a host folder, D: is a read-only CD-ROM over it, labelled $KALV_CDROM_LABEL
// (else the folder's name in capitals). When $KALV_DRIVES is set, the table is its drives
// alone (the form a program passes to the programs it starts, see plat/process.h). A program
// started in a host folder that lies inside a drive's host folder starts on that drive, with that
// folder as its current folder (the game started in C/KALVENOR of the data folder runs in
// C:\KALVENOR); started elsewhere, no drive is current: paths without a drive letter resolve
// against the host's working folder (see plat/files.h).
#pragma once

#include <cstdint>
#include <string>

#include "plat/types.h"

namespace plat {

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

// Bit n set: drive letter 'A' + n exists.
DWORD GetLogicalDrives();
// The root is "X:\" (or "X:" or "X:/"); a drive that does not exist answers DRIVE_NO_ROOT_DIR.
UINT GetDriveTypeA(const char* root);
// Answers 0 for a drive that does not exist. Any output may be null.
BOOL GetVolumeInformationA(const char* root, char* volumeName, DWORD volumeNameSize,
                           DWORD* serialNumber, DWORD* maxComponentLength, DWORD* fileSystemFlags,
                           char* fileSystemName, DWORD fileSystemNameSize);

// One entry of the drive table.
struct DriveEntry {
    char letter = 'C';
    std::string hostFolder; // the folder on the host that holds the drive's root
    UINT type = DRIVE_FIXED;
    std::string label;            // the volume label
    std::uint64_t freeBytes = 0;  // 0: read from the host folder's file system
    std::uint64_t totalBytes = 0; // 0: read from the host folder's file system
    bool writable = true;         // false: files and folders cannot be made, changed or removed
    bool createRoot = false;      // make the host folder when a path first reaches the drive
};

// Adds or replaces a drive; hosts set the table up at start, tests for their own folders.
void MapDrive(const DriveEntry& entry);
void UnmapDrive(char letter);
// The entry of a letter (any case); false when the drive does not exist.
bool FindDrive(char letter, DriveEntry& entry);

// The space of a drive as 4096-byte clusters of 8 sectors of 512 bytes; cluster counts that
// do not fit in 32 bits read 0xFFFFFFFF. A null root means the current drive. Answers 0 for a
// drive that does not exist. Any output may be null.
BOOL GetDiskFreeSpaceA(const char* root, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                       DWORD* freeClusters, DWORD* totalClusters);

} // namespace plat
