// Drive objects over the platform's drives, and the "FileSystemDevices" subsystem, which only
// marks its place in the start-up order.
#include "core/drive.h"

#include <cctype>
#include <cstring>

#include "core/file_stream.h"
#include "core/output_stream.h"
#include "core/subsystem.h"
#include "plat/crt.h"
#include "plat/drives.h"
#include "plat/files.h"

namespace {

// Caps instead of wrapping: 5 GiB, which is 5368709120 bytes, becomes 4294967295, where a plain
// cast would leave 1 GiB.
std::uint32_t Saturated(std::uint64_t value) {
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

// Puts the process back on the drive it was on.
void RestoreDrive(int drive) {
    plat::_chdrive(drive);
}

std::uint32_t DriveNumberOf(const char* drivePart) {
    // Turns a letter of either case into a number from 0, so "c:" gives 2. The cast to unsigned
    // char is needed because toupper is undefined for negative values other than EOF.
    return static_cast<std::uint32_t>(std::toupper(static_cast<unsigned char>(drivePart[0])) - 'A');
}

} // namespace

// Reads the letter in m_root, so Select must have stored it first.
std::uint32_t CDrive::QueryType() {
    switch (plat::GetDriveTypeA(m_root)) {
    case plat::DRIVE_UNKNOWN:
    case plat::DRIVE_NO_ROOT_DIR:
        return DriveType::kNone;
    case plat::DRIVE_REMOVABLE:
        return DriveType::kRemovable;
    case plat::DRIVE_FIXED:
        return DriveType::kFixed;
    case plat::DRIVE_CDROM:
        return DriveType::kCdRom;
    case plat::DRIVE_RAMDISK:
        return DriveType::kRamDisk;
    case plat::DRIVE_REMOTE: {
        // A network drive counts as writable when a file can be made on it.
        char probe[16];
        // Three characters such as "Z:\" are copied without a terminator; the strcpy adds ten more
        // and the zero, 14 bytes of the 16.
        std::memcpy(probe, m_root, 3);
        std::strcpy(probe + 3, "CORTIN.CT~");
        CFileWriteStream stream;
        if (stream.Open(probe, kOpenWrite) != 0) return DriveType::kNetworkReadOnly;
        // The file is closed before the delete, as Windows normally refuses to delete a file that
        // is still open.
        stream.Close();
        plat::DeleteFileA(probe);
        return DriveType::kNetworkWritable;
    }
    default:
        return DriveType::kOther;
    }
}

std::uint32_t CDrive::Select(std::uint32_t n) {
    m_number = n;
    // The letter is computed without a range check, so n must be 0 to 25. It has to be in place
    // before QueryType and the space query, which both use m_root.
    m_root[0] = static_cast<char>('A' + n);
    m_type = QueryType();
    plat::DWORD spc = 0, bps = 0, freeClusters = 0, totalClusters = 0;
    if (!plat::GetDiskFreeSpaceA(m_root, &spc, &bps, &freeClusters, &totalClusters)) {
        // A drive that cannot be queried, such as one with no disc in it, reports zero space while
        // its type is kept.
        spc = bps = freeClusters = totalClusters = 0;
    }
    m_sectorsPerCluster = spc;
    m_bytesPerSector = bps;
    m_freeClusters = freeClusters;
    m_totalClusters = totalClusters;
    // Widening one factor makes the whole product 64-bit. With 64 sectors of 512 bytes a cluster
    // is 32768 bytes, and 262144 clusters make 8 GiB, which 32-bit arithmetic would wrap to 0.
    const std::uint64_t cluster = std::uint64_t{spc} * bps;
    m_freeBytes = Saturated(cluster * freeClusters);
    m_totalBytes = Saturated(cluster * totalClusters);
    return m_totalBytes;
}

const char* CDrive::RootPath(std::uint32_t n) {
    static char root[4];
    CDrive drive;
    drive.Select(n);
    // All callers share the static buffer, so a kept pointer shows the drive asked for last.
    std::memcpy(root, drive.m_root, sizeof root);
    return root;
}

std::uint32_t CDrive::FreeBytes(std::uint32_t n) {
    CDrive drive;
    // A full Select runs for one figure, including the write probe on a network drive. This
    // object's own selection is not touched.
    drive.Select(n);
    return drive.m_freeBytes;
}

std::uint32_t CDrive::DriveType(std::uint32_t n) {
    CDrive drive;
    drive.Select(n);
    return drive.m_type;
}

const char* CDrive::GetCurrentDirectory() {
    // The runtime counts drives from 1 and m_number from 0, hence the added one. On failure the
    // answer is an empty string, not null.
    if (!plat::_getdcwd(static_cast<int>(m_number) + 1, m_currentDirectory,
                        kCurrentDirectorySize)) {
        m_currentDirectory[0] = 0;
    }
    return m_currentDirectory;
}

std::int32_t CDrive::ChangeDirectory(const char* path) {
    if (cdebug) *cdebug << "Changing to directory " << path << "\n";
    const int previous = plat::_getdrive();
    // Making this drive current lets _fullpath resolve a relative path against its current folder:
    // with D:\game current on D:, "data" becomes D:\game\data.
    plat::_chdrive(static_cast<int>(m_number) + 1);
    char full[kFullPathSize];
    if (!plat::_fullpath(full, path, sizeof full)) {
        RestoreDrive(previous);
        if (cdebug) *cdebug << "Failed on _fullpath\n";
        return 0;
    }
    char drive[plat::_MAX_DRIVE];
    plat::_splitpath(full, drive, nullptr, nullptr, nullptr);
    // A path on another drive moves this object there, and it stays there even if the change fails
    // later. A full path without a drive letter, such as a network share, keeps the earlier
    // selection.
    if (drive[0] != 0) Select(DriveNumberOf(drive));
    if (m_type == DriveType::kNone) {
        if (cdebug) *cdebug << "Failed on !m_nType" << path << "\n";
        RestoreDrive(previous);
        return 0;
    }
    // _chdir also switches the process's drive when the path names one, which is another reason
    // for the restore below.
    const int result = plat::_chdir(path);
    if (result != 0 && cdebug) *cdebug << "Failed on _chdir( " << path << " )\n";
    // The change stays as that drive's current folder.
    RestoreDrive(previous);
    return result == 0 ? 1 : 0;
}

// Makes the folders of path (no drive) below the current folder, one level at a time.
std::int32_t CDrive::CreateFolders(char* path) {
    const std::size_t length = std::strlen(path);
    // The trailing backslash is cut in the caller's buffer so that _splitpath sees a last name.
    // For "\a\b\" the calls go down through "\a\" and "\" to the empty string, then a and b are
    // made on the way back.
    if (length > 0 && path[length - 1] == '\\') path[length - 1] = 0;
    if (path[0] == 0) return 1;
    char folder[plat::_MAX_DIR], name[plat::_MAX_FNAME], extension[plat::_MAX_EXT];
    plat::_splitpath(path, nullptr, folder, name, extension);
    // The parents come first, and success leaves the process standing in them, so the last part
    // can be made and entered by its bare name.
    if (folder[0] != 0 && !CreateFolders(folder)) return 0;
    char last[plat::_MAX_FNAME + plat::_MAX_EXT];
    std::strcpy(last, name);
    std::strcat(last, extension);
    plat::_mkdir(last); // it may exist already: the change below decides
    return plat::_chdir(last) == 0 ? 1 : 0;
}

std::int32_t CDrive::MakePath(const char* path) {
    const int previous = plat::_getdrive();
    plat::_chdrive(static_cast<int>(m_number) + 1);
    // The path is made absolute while this drive is current, before the move to the root below
    // would change what a relative path means.
    char full[kFullPathSize];
    if (!plat::_fullpath(full, path, sizeof full)) {
        RestoreDrive(previous);
        return 0;
    }
    char drive[plat::_MAX_DRIVE], folder[plat::_MAX_DIR], name[plat::_MAX_FNAME],
        extension[plat::_MAX_EXT];
    plat::_splitpath(full, drive, folder, name, extension);
    if (drive[0] != 0) {
        Select(DriveNumberOf(drive));
        // The folders are made from the root of the drive the path names, which need not be
        // the one this object stood on.
        plat::_chdrive(static_cast<int>(m_number) + 1);
    }
    if (m_type == DriveType::kNone) {
        RestoreDrive(previous);
        return 0;
    }
    // CreateFolders works from the current folder, so the walk must start at the root.
    plat::_chdir("\\");
    char rest[kFullPathSize];
    std::strcpy(rest, folder);
    // The last part is a folder too, even with a dot in it: C:\save\slot.1 gives \save\slot.1. The
    // limits leave room for the terminator.
    std::strncat(rest, name, sizeof rest - std::strlen(rest) - 1);
    std::strncat(rest, extension, sizeof rest - std::strlen(rest) - 1);
    if (!CreateFolders(rest)) {
        RestoreDrive(previous);
        return 0;
    }
    // ChangeDirectory restores the drive it found, which here is the target drive, so the caller's
    // drive still has to be restored afterwards.
    const std::int32_t result = ChangeDirectory(full);
    RestoreDrive(previous);
    return result;
}

std::int32_t CDrive::GetCurrentDrive() {
    // This number starts at 1 but Select counts from 0: for C: the answer is 3, while Select takes
    // 2.
    return plat::_getdrive();
}

std::int32_t CDrive::GetVolumeLabel(char* buffer, std::uint32_t size) {
    // Zero means failure, for instance when no disc is in the drive.
    return plat::GetVolumeInformationA(m_root, buffer, size, nullptr, nullptr, nullptr, nullptr, 0);
}

namespace {

class CFileSystemDevicesInit : public CSubSystemInit {
public:
    CFileSystemDevicesInit() : CSubSystemInit("FileSystemDevices", 140, 110) {}
    // There is nothing to set up or take down, since each CDrive queries the platform itself; both
    // steps just report success.
    int _Initialise(COutputStream&, COptionStore&) override { return 1; }
    int _Quit(COutputStream&) override { return 1; }
};

CFileSystemDevicesInit g_FileSystemDevicesInit;

} // namespace
