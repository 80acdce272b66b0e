// Saved games: the 80-byte header in front of every save file, the saved-game device that keeps
// one entry per save file of the current folder and reads, writes and deletes them, and the
// manager that mounts the current drive as a device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/list.h"

constexpr std::uint32_t kSaveHeaderSize = 80;
constexpr std::uint32_t kSaveHeaderVersion = 1;
// The comment and the save name in a header, zero-padded and not terminated when full.
constexpr std::uint32_t kSaveTextSize = 32;
// How many file names a new save tries, and what the device answers as its capacity.
constexpr std::uint32_t kMaxSaveFiles = 20;
// The highest number a save file's four digits can carry.
constexpr std::uint32_t kHighestSaveNumber = 9999;
// A length of -1 to ReadSave: the data length the file's header gives.
constexpr std::uint32_t kWholeSave = 0xFFFFFFFF;
// Save files: "CTSG" + four digits + ".SAV" in the current folder.
constexpr const char* kSaveFilePattern = "CTSG????.SAV";

// Result codes of the saved-game device.
namespace BackupResult {
constexpr std::uint32_t kOk = 0;
constexpr std::uint32_t kWriteFailed = 2; // open, header or data write failed, or no free name
constexpr std::uint32_t kShortHeader = 3; // a save file shorter than its header (or a bad one)
constexpr std::uint32_t kFreeSpaceFailed = 5;
constexpr std::uint32_t kNotWritable = 9;
constexpr std::uint32_t kDeleteFailed = 10;
constexpr std::uint32_t kUnsuitableDrive = 13; // CD-ROM, RAM disk, or a drive outside C: ...
constexpr std::uint32_t kOutOfMemory = 14;
constexpr std::uint32_t kOpenFailed = 15;
constexpr std::uint32_t kShortData = 18;
constexpr std::uint32_t kNoSpace = 19;
} // namespace BackupResult

// The header of a save file, at offset 0; the data follows at offset 80. Read and written only
// as bytes (little-endian words), never by laying the struct over file data.
struct SaveFileHeader {
    std::uint32_t version = kSaveHeaderVersion;
    std::uint32_t value = 0; // kept for the caller
    char comment[kSaveTextSize] = {};
    char name[kSaveTextSize] = {};
    // A reader finds the data at the low 16 bits of this.
    std::uint32_t headerSize = kSaveHeaderSize;
    std::uint32_t dataLength = 0;

    // The 80 bytes as stored.
    void Store(std::uint8_t (&bytes)[kSaveHeaderSize]) const;
    // From the first 80 of size bytes; false when there are fewer.
    bool Load(const std::uint8_t* bytes, std::size_t size);
};
static_assert(sizeof(SaveFileHeader) == kSaveHeaderSize, "the header as it lies on disk");

// One save file as the last scan found it.
class CBackupEntry : public CListNode {
public:
    static constexpr std::size_t kFileNameSize = 16;
    static constexpr std::uint16_t kAccessRead = 1;  // shown as "R"
    static constexpr std::uint16_t kAccessWrite = 2; // shown as "W"

    char fileName[kFileNameSize + 1] = {};
    char saveName[kSaveTextSize + 1] = {};
    char comment[kSaveTextSize + 1] = {};
    std::uint32_t value = 0;
    std::uint32_t fileSize = 0;
    std::uint32_t fileSizeAgain = 0;
    std::uint16_t access = 0;
    std::uint32_t version = 0;
};

// What a mounted device knows of its drive.
struct BackupDriveRecord {
    static constexpr std::uint16_t kWritable = 2;
    static constexpr std::uint16_t kOtherDrive = 3;
    static constexpr std::uint16_t kRemovableDrive = 7;
    static constexpr std::uint16_t kFixedDrive = 11;
    static constexpr std::uint16_t kNetworkDrive = 35;
    static constexpr std::size_t kFolderSize = 256;

    char folder[kFolderSize] = {}; // the current folder at mount time
    std::uint16_t flags = 0;
    // Space at mount time and again before each write, saturating at 0xFFFFFFFF rather than
    // wrapping.
    std::uint32_t totalBytes = 0;
    std::uint32_t freeBytes = 0;
    // Set as every device sets them; nothing here reads them.
    std::int16_t marks[3] = {1, -1, 32};
};

// A saved-game device: the entries of its save files, searched by save name.
class CBackupDevice : public CListNode {
public:
    static constexpr std::size_t kPatternSize = 32;

    CBackupDevice() = default;
    ~CBackupDevice() override;

    // Reads the folder again: one entry per save file. 0, or 3, 14 or 15 when a file stopped
    // the scan (the entries found so far stay).
    virtual std::uint32_t Scan() = 0;
    virtual std::uint32_t Dismount() = 0;
    // Takes the current drive and folder and scans it. 0 or a result code.
    virtual std::uint32_t Mount() = 0;
    // Forgets the entries and the drive. Answers 0.
    virtual std::uint32_t Unmount() = 0;
    // Reads the data of an entry's file into the buffer of bufferSize bytes: length bytes, or
    // with kWholeSave the header's data length. 0, or 15, 3 or 18.
    virtual std::uint32_t ReadSave(const CBackupEntry* entry, void* buffer, std::uint32_t length,
                                   std::uint32_t bufferSize) = 0;
    // Replaces the entry's file by one of a new header and the data, then rescans (the
    // entries, the one given included, are made anew). A write that fails leaves the old file
    // as it was. 0, or 19, 9 or 2 (5 when the drive cannot tell its free space).
    virtual std::uint32_t OverwriteSave(const CBackupEntry* entry, const char* name,
                                        const void* data, std::uint32_t length, const char* comment,
                                        std::uint32_t value) = 0;
    // Writes a save to the first free file name after the highest number found, then rescans.
    // 0, or 19, 9 or 2 (5 when the drive cannot tell its free space).
    virtual std::uint32_t WriteNewSave(const char* name, const void* data, std::uint32_t length,
                                       const char* comment, std::uint32_t value) = 0;
    virtual std::uint32_t MaxSaves() = 0;
    // Removes the entry's file (the entry stays until the next scan). 0, 9 or 10.
    virtual std::uint32_t DeleteSave(const CBackupEntry* entry) = 0;
    virtual std::uint32_t GetState() = 0;

    // The first entry, or with any other pattern than "*" the first whose save name matches
    // it (without regard to case: "?" one character, "*" the rest or up to a character); then
    // the next one after the last found. Null when there is none.
    CBackupEntry* FindFirst(const char* pattern);
    CBackupEntry* FindNext();
    // The entries, the space used and free, on cstrm.
    void PrintDirectory();
    void ClearEntries();

    bool IsMounted() const { return m_drive != nullptr; }
    const BackupDriveRecord* Drive() const { return m_drive.get(); }
    std::int32_t EntryCount() const { return m_entries.count; }
    // The highest save number the last scan found.
    std::uint32_t HighestNumber() const { return m_highestNumber; }

protected:
    CBackupEntry* NextMatch(CListNode* from) const;

    std::unique_ptr<BackupDriveRecord> m_drive;
    CList m_entries; // of CBackupEntry
    std::uint32_t m_highestNumber = 0;
    char m_pattern[kPatternSize] = {'*', 0};
    std::int32_t m_filter = 0;
    CBackupEntry* m_cursor = nullptr;
    std::uint32_t m_state = 0;
};

// The saved-game device over the current folder of the current drive.
class CDiskBackupDevice : public CBackupDevice {
public:
    ~CDiskBackupDevice() override;

    std::uint32_t Scan() override;
    std::uint32_t Dismount() override { return Unmount(); }
    std::uint32_t Mount() override;
    std::uint32_t Unmount() override;
    std::uint32_t ReadSave(const CBackupEntry* entry, void* buffer, std::uint32_t length,
                           std::uint32_t bufferSize) override;
    std::uint32_t OverwriteSave(const CBackupEntry* entry, const char* name, const void* data,
                                std::uint32_t length, const char* comment,
                                std::uint32_t value) override;
    std::uint32_t WriteNewSave(const char* name, const void* data, std::uint32_t length,
                               const char* comment, std::uint32_t value) override;
    std::uint32_t MaxSaves() override { return kMaxSaveFiles; }
    std::uint32_t DeleteSave(const CBackupEntry* entry) override;
    std::uint32_t GetState() override { return m_state; }

private:
    // 0, or the code that refuses a write of length bytes (19 no room, 9 not writable, 5 when
    // the drive cannot tell its space). Reads the drive's space anew into the drive record.
    std::uint32_t CheckWrite(std::uint32_t length);
};

// The mounted saved-game devices (one: the current drive).
class CBackupManager {
public:
    // Mounts the current drive (a drive that cannot hold saves leaves no device).
    CBackupManager();
    virtual std::uint32_t Remount();
    virtual ~CBackupManager();
    CBackupManager(const CBackupManager&) = delete;
    CBackupManager& operator=(const CBackupManager&) = delete;
    // The current drive must be C: or later: 13 else. Replaces the devices by one for it.
    // 0 or the code of the device's mount (the device is then dropped).
    virtual std::uint32_t MountCurrentDrive();
    // Unmounts and deletes every device. Answers 0.
    virtual std::uint32_t Close();

    // The mounted device, or null.
    CBackupDevice* Device() const { return static_cast<CBackupDevice*>(m_devices.head); }

private:
    void DeleteDevices();

    CList m_devices; // of CBackupDevice
};

// The program's manager; null outside the life of "BackupSystem".
extern CBackupManager* g_pBackupManager;
