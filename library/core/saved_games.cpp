// The saved-game device over the current folder, its entries and name search, the manager
// that mounts the current drive, and the "BackupSystem" subsystem that makes the manager.
#include "core/saved_games.h"

#include <cstring>
#include <new>

#include "core/file_stream.h"
#include "core/file_system.h"
#include "core/output_stream.h"
#include "core/subsystem.h"
#include "plat/crt.h"
#include "plat/drives.h"
#include "plat/files.h"

// Keeps saved games as numbered files in the current folder, each an 80-byte header followed by
// the caller's data. The manager mounts one disk device for the current drive; mounting records
// the drive's space and scans the folder into a list of entries, which the name search walks. A
// write checks the space, builds a temporary file, renames it into place and, once complete,
// rescans. A scan deletes and remakes the entries, so entry pointers held across a write or a scan
// dangle. The global manager exists only between the subsystem's _Initialise and _Quit.
CBackupManager* g_pBackupManager = nullptr;

namespace {

// Little-endian reads from a byte range; a read past its end yields zeros and sticks as a
// failure, checked once after the batch.
class CByteReader {
public:
    CByteReader(const std::uint8_t* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}
    std::uint32_t U32() {
        std::uint8_t b[4] = {};
        Take(b, 4);
        return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
               (std::uint32_t{b[3]} << 24);
    }
    void Take(void* out, std::size_t n) {
        // m_at never passes m_size, so the subtraction cannot wrap, whereas m_at + n could. A
        // failed read does not move m_at.
        if (!m_ok || n > m_size - m_at) {
            m_ok = false;
            std::memset(out, 0, n);
            return;
        }
        std::memcpy(out, m_bytes + m_at, n);
        m_at += n;
    }
    bool Ok() const { return m_ok; }

private:
    const std::uint8_t* m_bytes;
    std::size_t m_size;
    std::size_t m_at = 0;
    bool m_ok = true;
};

// The counterpart of CByteReader, writing into a fixed range. A piece that does not fit whole is
// dropped without a failure flag, so the caller must size the range for all it puts.
class CByteWriter {
public:
    CByteWriter(std::uint8_t* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}
    void U32(std::uint32_t v) {
        const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                   static_cast<std::uint8_t>(v >> 16),
                                   static_cast<std::uint8_t>(v >> 24)};
        Put(b, 4);
    }
    void Put(const void* in, std::size_t n) {
        if (n > m_size - m_at) return;
        std::memcpy(m_bytes + m_at, in, n);
        m_at += n;
    }

private:
    std::uint8_t* m_bytes;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// Copies at most size - 1 characters and terminates; null gives the empty text.
void CopyText(char* out, std::size_t size, const char* text) {
    // The text need not be terminated within the first size - 1 characters, as strnlen stops
    // there. The size must be at least 1, or size - 1 wraps.
    const std::size_t n = text ? strnlen(text, size - 1) : 0;
    // The empty literal gives memcpy a valid pointer even when nothing is copied.
    std::memcpy(out, text ? text : "", n);
    out[n] = 0;
}

// A header text: zero-padded, cut at 32 characters with no terminator then.
void FillHeaderText(char (&out)[kSaveTextSize], const char* text) {
    std::memset(out, 0, sizeof out);
    // A null text leaves the field all zeros. A text of exactly 32 characters fills it, so a
    // reader must supply its own terminator.
    if (text) std::memcpy(out, text, strnlen(text, sizeof out));
}

// "CTSG" + the number in four digits + ".SAV".
void SaveFileName(std::uint32_t number, char (&out)[CBackupEntry::kFileNameSize + 1]) {
    // Number 7 gives "CTSG0007.SAV": 12 characters, which fit the 16 of an entry's file name.
    char text[32];
    COutputStreamBuf buffer(text, sizeof text, nullptr);
    COutputStream stream(&buffer);
    stream << "CTSG";
    stream.PutDec4(number);
    stream << ".SAV";
    CopyText(out, sizeof out, text);
}

// The number in characters 5 to 8 of a save file's name (its leading digits).
std::uint32_t SaveNumberOf(const char* fileName) {
    std::uint32_t number = 0;
    // Stops at the first character that is no digit, the terminator included: "CTSG0012.SAV" gives
    // 12, "CTSG12AB.SAV" also 12, and "CTSGABCD.SAV" 0.
    for (std::size_t i = 4; i < 8 && fileName[i] >= '0' && fileName[i] <= '9'; ++i)
        number = number * 10 + static_cast<std::uint32_t>(fileName[i] - '0');
    return number;
}

// Folds only ASCII a to z, whatever the locale; other characters compare as they are.
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// A save name against a pattern, without regard to case. The match ends at the end of
// either text and succeeds when both end together; "*" before a character skips up to and
// including the first such character, with no backtracking.
bool MatchesPattern(const char* pattern, const char* name) {
    for (;;) {
        if (*pattern == 0 || *name == 0) return *pattern == 0 && *name == 0;
        // With the pattern "*2", the name "Slot 2" is skipped through its 2 and both texts end
        // together: a match. "Slot 22" fails, because the skip stops at the first 2 and one
        // character is left over.
        if (*pattern == '*') {
            if (pattern[1] == 0) return true;
            const char wanted = Upper(pattern[1]);
            while (*name != 0 && Upper(*name) != wanted)
                ++name;
            if (*name == 0) return false;
            ++name;
            // Passes the star and the character after it, which the skip has already matched in
            // the name.
            pattern += 2;
            continue;
        }
        if (*pattern != '?' && Upper(*pattern) != Upper(*name)) return false;
        ++pattern;
        ++name;
    }
}

// The save being written, until it is complete: in the save folder (a rename within one
// folder replaces a file in one step) under a name that no scan for save files finds.
constexpr const char* kSaveTempFile = "CTSGSAVE.TMP";

// Clamps instead of truncating, since a plain cast would make a drive of just over 4 GB look
// almost empty.
std::uint32_t Saturated(std::uint64_t value) {
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

// The current drive's root, "C:\\"; false while no drive is current.
bool CurrentRoot(char (&root)[4]) {
    const int drive = plat::_getdrive();
    if (drive < 1 || drive > 26) return false;
    // _getdrive counts from 1 for A:, so 3 gives 'C'.
    root[0] = static_cast<char>('A' + drive - 1);
    root[1] = ':';
    root[2] = '\\';
    root[3] = 0;
    return true;
}

// The drive's total and free bytes, saturating at 0xFFFFFFFF; false when it cannot tell.
bool ReadSpace(const char* root, BackupDriveRecord& record) {
    plat::DWORD sectors = 0, bytes = 0, freeClusters = 0, totalClusters = 0;
    if (!plat::GetDiskFreeSpaceA(root, &sectors, &bytes, &freeClusters, &totalClusters)) {
        return false;
    }
    // The product is kept in 64 bits: 8 sectors of 512 bytes make a cluster of 4096, and 2,000,000
    // of those are 8,192,000,000 bytes, which is past 32 bits and is stored as 0xFFFFFFFF.
    const std::uint64_t cluster = std::uint64_t{sectors} * bytes;
    record.totalBytes = Saturated(cluster * totalClusters);
    record.freeBytes = Saturated(cluster * freeClusters);
    return true;
}

// Goes through the file system object while there is one and otherwise straight to the platform,
// so a file can be removed without that object too.
bool RemoveFile(const char* fileName) {
    return g_pFileSystem ? g_pFileSystem->DeleteFile(fileName) == FileStatus::kOk
                         : plat::DeleteFileA(fileName) != 0;
}

// Writes the header and the data to a file of its own in the save folder and only then puts
// it in the save file's place, so that a disk that fills, a device error or a write cut short
// never costs the player the save being replaced: on any failure the temporary file goes and
// the folder is as it was. Only an overwrite replaces a file of the name; a new save never
// takes the name of a file written since the last scan.
bool WriteSaveFile(const char* fileName, const SaveFileHeader& header, const void* data,
                   std::uint32_t length, bool replace) {
    // Null data is accepted with a length of 0, which makes a save of a header alone.
    if (data == nullptr && length != 0) return false;
    CFileWriteStream stream;
    if (stream.Open(kSaveTempFile, kOpenWrite) != FileStatus::kOk) return false;
    std::uint8_t bytes[kSaveHeaderSize];
    header.Store(bytes);
    bool written =
        stream.Write(bytes, kSaveHeaderSize) == static_cast<std::int32_t>(kSaveHeaderSize);
    if (written && length != 0) written = stream.Write(data, length) != -1;
    // Close stands first so that it runs even after a failed write: the file must be closed before
    // it can be renamed or removed. Its status counts as well, because an error may show only
    // then.
    written = stream.Close() == FileStatus::kOk && written;
    // Without the replace flag MoveFileExA fails when the target exists, which keeps a new save
    // from overwriting a file that appeared after the caller's probe.
    written = written && plat::MoveFileExA(kSaveTempFile, fileName,
                                           replace ? plat::MOVEFILE_REPLACE_EXISTING : 0) != 0;
    if (!written) RemoveFile(kSaveTempFile);
    return written;
}

// Version and header size keep the struct's defaults, 1 and 80, which ReadSave checks later. Name
// and comment are cut at 32 characters.
SaveFileHeader MakeHeader(const char* name, std::uint32_t length, const char* comment,
                          std::uint32_t value) {
    SaveFileHeader header;
    header.value = value;
    FillHeaderText(header.comment, comment);
    FillHeaderText(header.name, name);
    header.dataLength = length;
    return header;
}

} // namespace

// ---- header ---------------------------------------------------------------------------------

void SaveFileHeader::Store(std::uint8_t (&bytes)[kSaveHeaderSize]) const {
    // The order of the calls is the disk layout: version at 0, value at 4, comment at 8, name at
    // 40, header size at 72, data length at 76, end at 80. Load must read in the same order.
    CByteWriter out(bytes, sizeof bytes);
    out.U32(version);
    out.U32(value);
    out.Put(comment, sizeof comment);
    out.Put(name, sizeof name);
    out.U32(headerSize);
    out.U32(dataLength);
}

// Checks only that the bytes suffice; the version and the sizes are taken as they come, and
// ReadSave judges them. With too few bytes the header keeps its former values.
bool SaveFileHeader::Load(const std::uint8_t* bytes, std::size_t size) {
    if (size < kSaveHeaderSize) return false;
    CByteReader in(bytes, size);
    version = in.U32();
    value = in.U32();
    in.Take(comment, sizeof comment);
    in.Take(name, sizeof name);
    headerSize = in.U32();
    dataLength = in.U32();
    return in.Ok();
}

// ---- device ---------------------------------------------------------------------------------

CBackupDevice::~CBackupDevice() {
    ClearEntries();
}

void CBackupDevice::ClearEntries() {
    // The cursor points into the list, so it is dropped first; a FindNext after this answers null.
    m_cursor = nullptr;
    while (m_entries.head != nullptr) {
        CListNode* node = m_entries.head;
        // The device owns its entries. Each is unlinked before it is deleted, which also moves the
        // head on to the next.
        m_entries.Remove(node);
        delete static_cast<CBackupEntry*>(node);
    }
}

CBackupEntry* CBackupDevice::NextMatch(CListNode* from) const {
    for (CListNode* node = from; node != nullptr; node = node->next) {
        auto* entry = static_cast<CBackupEntry*>(node);
        // With the filter off the match is skipped, so "*" also lists a save with an empty name,
        // which MatchesPattern would turn down.
        if (m_filter == 0 || MatchesPattern(m_pattern, entry->saveName)) return entry;
    }
    return nullptr;
}

CBackupEntry* CBackupDevice::FindFirst(const char* pattern) {
    // The pattern is copied because FindNext needs it after the caller's text may be gone. It is
    // cut at 31 characters, and null counts as "*".
    CopyText(m_pattern, sizeof m_pattern, pattern ? pattern : "*");
    m_filter = std::strcmp(m_pattern, "*") != 0 ? 1 : 0;
    m_cursor = NextMatch(m_entries.head);
    return m_cursor;
}

CBackupEntry* CBackupDevice::FindNext() {
    // Null before a first search, after the last match and after a rescan; the search does not
    // start over by itself.
    if (m_cursor == nullptr) return nullptr;
    m_cursor = NextMatch(m_cursor->next);
    return m_cursor;
}

void CBackupDevice::PrintDirectory() {
    if (m_drive == nullptr || cstrm == nullptr) return;
    COutputStream& out = *cstrm;
    out << "Directory of Backup device <" << m_drive->folder << ">\n\n";
    for (CListNode* node = m_entries.head; node != nullptr; node = node->next) {
        const auto* entry = static_cast<CBackupEntry*>(node);
        out << entry->saveName << "  " << entry->fileSize << " (" << entry->fileSizeAgain << ") ";
        if (entry->access & CBackupEntry::kAccessRead) out << "R";
        if (entry->access & CBackupEntry::kAccessWrite) out << "W";
        out << "\n";
    }
    // The comparison keeps the unsigned difference from wrapping should the free figure exceed the
    // total.
    const std::uint32_t used =
        m_drive->totalBytes >= m_drive->freeBytes ? m_drive->totalBytes - m_drive->freeBytes : 0;
    out << "\n    " << m_entries.count << " file(s) " << used << " bytes used\n";
    out << "      " << m_drive->freeBytes << " bytes free\n\n";
}

CDiskBackupDevice::~CDiskBackupDevice() {
    // Called here because Unmount is pure in the base class and cannot be called from the base
    // destructor.
    Unmount();
}

std::uint32_t CDiskBackupDevice::Mount() {
    CopyText(m_pattern, sizeof m_pattern, "*");
    m_filter = 0;
    char root[4];
    if (!CurrentRoot(root)) return BackupResult::kUnsuitableDrive;
    const plat::UINT type = plat::GetDriveTypeA(root);
    if (type == plat::DRIVE_RAMDISK || type == plat::DRIVE_CDROM) {
        return BackupResult::kUnsuitableDrive;
    }
    // Read into a local record first, so that a failure leaves m_drive as it was.
    BackupDriveRecord space;
    if (!ReadSpace(root, space)) return BackupResult::kFreeSpaceFailed;
    std::unique_ptr<BackupDriveRecord> record(new (std::nothrow) BackupDriveRecord);
    if (record == nullptr) return BackupResult::kOutOfMemory;
    // The mount goes on without the folder's text: save files are opened by bare name in the
    // current folder, so a path too long for the 256 bytes only leaves the text empty.
    if (plat::_getcwd(record->folder, static_cast<int>(sizeof record->folder)) == nullptr) {
        record->folder[0] = 0;
    }
    // Each of the four flag values (7, 11, 35 and 3) contains the kWritable bit, 2, so a drive
    // mounted here passes the write and delete checks.
    switch (type) {
    case plat::DRIVE_REMOVABLE:
        record->flags = BackupDriveRecord::kRemovableDrive;
        break;
    case plat::DRIVE_FIXED:
        record->flags = BackupDriveRecord::kFixedDrive;
        break;
    case plat::DRIVE_REMOTE:
        record->flags = BackupDriveRecord::kNetworkDrive;
        break;
    default:
        record->flags = BackupDriveRecord::kOtherDrive;
        break;
    }
    record->totalBytes = space.totalBytes;
    record->freeBytes = space.freeBytes;
    // The record is in place before the scan, so a failed scan leaves the device mounted with the
    // entries found so far, and its code becomes the result of the mount.
    m_drive = std::move(record);
    return Scan();
}

std::uint32_t CDiskBackupDevice::Unmount() {
    // May be called repeatedly: the manager unmounts a device and its destructor then does so
    // again, finding nothing left to free.
    ClearEntries();
    m_drive.reset();
    return BackupResult::kOk;
}

std::uint32_t CDiskBackupDevice::Scan() {
    ClearEntries();
    m_highestNumber = 0;
    CFileSystem* fileSystem = g_pFileSystem;
    if (fileSystem == nullptr) {
        if (cerr) *cerr << "Saved games: no file system to search the folder\n";
        return BackupResult::kOpenFailed;
    }
    std::uint32_t result = BackupResult::kOk;
    for (CFindRecord* found = fileSystem->FindFirst(kSaveFilePattern); found != nullptr;
         found = fileSystem->FindNext()) {
        char fileName[CBackupEntry::kFileNameSize + 1] = {};
        // At most 16 characters go into a zeroed buffer of 17, so the name is terminated however
        // long the found one is.
        std::memcpy(fileName, found->name, strnlen(found->name, CBackupEntry::kFileNameSize));
        const std::uint32_t number = SaveNumberOf(fileName);
        // Counted before the file is opened, so that even a save that cannot be read keeps its
        // number from being given out again.
        if (number > m_highestNumber) m_highestNumber = number;
        auto* entry = new (std::nothrow) CBackupEntry;
        if (entry == nullptr) {
            result = BackupResult::kOutOfMemory;
            break;
        }
        entry->fileSize = found->size;
        entry->fileSizeAgain = found->size;
        CFileStream stream;
        if (stream.Open(fileName, kOpenRead) != FileStatus::kOk) {
            delete entry;
            result = BackupResult::kOpenFailed;
            break;
        }
        std::uint8_t bytes[kSaveHeaderSize];
        const std::uint32_t got = stream.Read(bytes, kSaveHeaderSize);
        stream.Close();
        SaveFileHeader header;
        // A file under 80 bytes ends the whole scan, not just its own entry. A foreign version
        // does not: such a save is listed, and ReadSave refuses it.
        if (!header.Load(bytes, got)) {
            delete entry;
            result = BackupResult::kShortHeader;
            break;
        }
        CopyText(entry->fileName, sizeof entry->fileName, fileName);
        // The header's text may lack a terminator. The entry's array is one byte longer and starts
        // zeroed, so copying 32 bytes leaves the last one as the end.
        std::memcpy(entry->saveName, header.name, kSaveTextSize);
        std::memcpy(entry->comment, header.comment, kSaveTextSize);
        entry->value = header.value;
        entry->version = header.version;
        m_entries.InsertAfter(entry, m_entries.Last());
    }
    // Reached after a break as well, so the search is closed on each way out of the loop.
    fileSystem->FindClose();
    return result;
}

std::uint32_t CDiskBackupDevice::ReadSave(const CBackupEntry* entry, void* buffer,
                                          std::uint32_t length, std::uint32_t bufferSize) {
    if (entry == nullptr) return BackupResult::kOpenFailed;
    CFileStream stream;
    if (stream.Open(entry->fileName, kOpenRead) != FileStatus::kOk) {
        return BackupResult::kOpenFailed;
    }
    std::uint8_t bytes[kSaveHeaderSize];
    SaveFileHeader header;
    // Arguments are evaluated before the call, so the read has filled the bytes when Load looks at
    // them.
    if (!header.Load(bytes, stream.Read(bytes, kSaveHeaderSize))) {
        stream.Close();
        return BackupResult::kShortHeader;
    }
    const std::uint32_t fileLength = stream.GetLength();
    // Only the low 16 bits are the data's offset: 0x00010050 gives 80.
    const std::uint32_t dataStart = header.headerSize & 0xFFFF;
    // Refused before anything is read into the caller's buffer.
    const std::uint32_t wanted = length == kWholeSave ? header.dataLength : length;
    std::uint32_t code = BackupResult::kOk;
    // The data may start neither inside the 80-byte header nor past the end of the file.
    if (header.version != kSaveHeaderVersion || dataStart < kSaveHeaderSize ||
        dataStart > fileLength) {
        if (cerr) *cerr << "Saved game " << entry->fileName << " has a damaged header\n";
        code = BackupResult::kShortHeader;
    } else if (length == kWholeSave && std::uint64_t{dataStart} + wanted > fileLength) {
        // The sum is formed in 64 bits: an offset of 80 and a damaged length of 0xFFFFFFF0 would
        // wrap to 64 in 32 bits and pass. An explicit length is not held against the file here;
        // the count of bytes read settles it below.
        if (cerr) {
            *cerr << "Saved game " << entry->fileName
                  << " is shorter than the data length in its header\n";
        }
        code = BackupResult::kShortData;
    } else if (wanted > bufferSize || (buffer == nullptr && wanted != 0)) {
        if (cerr) {
            *cerr << "Saved game " << entry->fileName << ": " << wanted
                  << " bytes do not fit a buffer of " << bufferSize << "\n";
        }
        code = BackupResult::kShortData;
    }
    if (code != BackupResult::kOk) {
        stream.Close();
        return code;
    }
    std::uint32_t got = 0;
    stream.Seek(static_cast<std::int32_t>(dataStart), kSeekFromStart);
    if (stream.Status() == FileStatus::kOk && wanted != 0) got = stream.Read(buffer, wanted);
    stream.Close();
    // Covers a failed seek, where got stays 0, and an explicit length that reaches past the end of
    // the file; in the latter case the buffer may already hold part of the data.
    return got < wanted ? BackupResult::kShortData : BackupResult::kOk;
}

std::uint32_t CDiskBackupDevice::CheckWrite(std::uint32_t length) {
    if (m_drive == nullptr) return BackupResult::kNotWritable;
    // The space as the drive has it now: other saves and other programs fill a disk between
    // the mount and this write.
    char root[4];
    if (!CurrentRoot(root) || !ReadSpace(root, *m_drive)) return BackupResult::kFreeSpaceFailed;
    // The header needs room too: 1000 bytes of data take 1080 free. This holds for an overwrite as
    // well, since the old file stays on the disk until the temporary one is complete.
    if (m_drive->freeBytes < std::uint64_t{length} + kSaveHeaderSize) return BackupResult::kNoSpace;
    if ((m_drive->flags & BackupDriveRecord::kWritable) == 0) return BackupResult::kNotWritable;
    return BackupResult::kOk;
}

std::uint32_t CDiskBackupDevice::WriteNewSave(const char* name, const void* data,
                                              std::uint32_t length, const char* comment,
                                              std::uint32_t value) {
    // kOk is 0, so only a refusal returns here.
    if (const std::uint32_t refused = CheckWrite(length)) return refused;
    const SaveFileHeader header = MakeHeader(name, length, comment, value);
    // Starts above the highest number scanned and tries at most 20 names: after a highest of 7
    // these are 8 to 27. Gaps below the highest are not filled.
    std::uint32_t number = m_highestNumber + 1;
    for (std::uint32_t tries = 0; tries < kMaxSaveFiles; ++tries, ++number) {
        // A fifth digit would give a name that no scan finds: the save would be lost.
        if (number > kHighestSaveNumber) break;
        char fileName[CBackupEntry::kFileNameSize + 1];
        SaveFileName(number, fileName);
        CFileStream probe;
        // A file that opens has taken the name since the last scan, so the next number is tried.
        if (probe.Open(fileName, kOpenRead) == FileStatus::kOk) {
            probe.Close();
            continue;
        }
        // A failed write ends the search, since another name would not cure it. The entries are
        // not rescanned then and stay valid.
        if (!WriteSaveFile(fileName, header, data, length, false)) {
            return BackupResult::kWriteFailed;
        }
        // The scan's code is not passed on, because the save is already on the disk.
        Scan();
        return BackupResult::kOk;
    }
    Scan();
    return BackupResult::kWriteFailed;
}

std::uint32_t CDiskBackupDevice::OverwriteSave(const CBackupEntry* entry, const char* name,
                                               const void* data, std::uint32_t length,
                                               const char* comment, std::uint32_t value) {
    if (const std::uint32_t refused = CheckWrite(length)) return refused;
    if (entry == nullptr) return BackupResult::kWriteFailed;
    // The scan below deletes the entry.
    char fileName[CBackupEntry::kFileNameSize + 1];
    CopyText(fileName, sizeof fileName, entry->fileName);
    const bool written =
        WriteSaveFile(fileName, MakeHeader(name, length, comment, value), data, length, true);
    // Runs after a failed write too, so the caller's entry pointer is gone in both cases. Only the
    // refusals above leave it valid.
    Scan();
    return written ? BackupResult::kOk : BackupResult::kWriteFailed;
}

std::uint32_t CDiskBackupDevice::DeleteSave(const CBackupEntry* entry) {
    if (m_drive == nullptr || (m_drive->flags & BackupDriveRecord::kWritable) == 0) {
        return BackupResult::kNotWritable;
    }
    // m_highestNumber stays until the next scan: with save 7 the highest and just deleted, a new
    // save still becomes 8.
    if (entry == nullptr || !RemoveFile(entry->fileName)) return BackupResult::kDeleteFailed;
    return BackupResult::kOk;
}

// ---- manager --------------------------------------------------------------------------------

CBackupManager::CBackupManager() {
    // The code is dropped; a failed mount shows as a null Device().
    MountCurrentDrive();
}

CBackupManager::~CBackupManager() {
    Close();
}

void CBackupManager::DeleteDevices() {
    while (m_devices.head != nullptr) {
        CListNode* node = m_devices.head;
        m_devices.Remove(node);
        delete static_cast<CBackupDevice*>(node);
    }
}

// When the drive number is refused, the old device stays in the list but unmounted, so callers
// need IsMounted() besides a null check of Device().
std::uint32_t CBackupManager::Remount() {
    for (CListNode* node = m_devices.head; node != nullptr; node = node->next)
        static_cast<CBackupDevice*>(node)->Unmount();
    return MountCurrentDrive();
}

std::uint32_t CBackupManager::MountCurrentDrive() {
    const int drive = plat::_getdrive();
    // Refused before anything is deleted, so the present devices survive a change to A: or B:,
    // which are 1 and 2.
    if (drive < 3 || drive > 28) return BackupResult::kUnsuitableDrive;
    DeleteDevices();
    auto* device = new (std::nothrow) CDiskBackupDevice;
    if (device == nullptr) return BackupResult::kOutOfMemory;
    const std::uint32_t code = device->Mount();
    // The mount passes on the scan's code, so a single save file that stops the scan also costs
    // the device, and Device() answers null.
    if (code != BackupResult::kOk) {
        delete device;
        return code;
    }
    m_devices.InsertAfter(device, m_devices.Last());
    return BackupResult::kOk;
}

std::uint32_t CBackupManager::Close() {
    for (CListNode* node = m_devices.head; node != nullptr; node = node->next)
        static_cast<CBackupDevice*>(node)->Unmount();
    // The list is emptied as well, so a second Close, as from the destructor, finds nothing to do.
    DeleteDevices();
    return 0;
}

namespace {

class CBackupSystemInit : public CSubSystemInit {
public:
    CBackupSystemInit() : CSubSystemInit("BackupSystem", 150, 120) {}

    int _Initialise(COutputStream&, COptionStore&) override {
        // A drive that cannot be mounted does not fail the start: the manager then exists without
        // a device.
        g_pBackupManager = new CBackupManager;
        return 1;
    }

    int _Quit(COutputStream&) override {
        CBackupManager* manager = g_pBackupManager;
        // Cleared before the delete, so that nothing reached through the global sees a manager
        // being destroyed.
        g_pBackupManager = nullptr;
        delete manager;
        return 1;
    }
};

// Built during static initialisation; the manager itself, and with it the first disk access, waits
// for _Initialise.
CBackupSystemInit g_BackupSystemInit;

} // namespace
