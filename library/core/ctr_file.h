// CTR resource files: a root file that lists child files, each holding a directory of typed
// resources. A CResourceFile keeps one file's header, directory and child table in memory,
// opens children on first use, chains the entries whose resources are loaded, and reads entry
// data at once or through the file thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/file_stream.h"
#include "core/resource_id.h"

class CMEM;
class CResourceFile;

// The layout on disk.
constexpr std::uint32_t kCtrHeaderSize = 32;
constexpr std::uint32_t kCtrChunkHeaderSize = 8;
constexpr std::uint32_t kCtrDirEntrySize = 40;
constexpr std::uint32_t kCtrTypeHeaderSize = 16;
constexpr std::uint32_t kCtrMagic = FourCC("CTR1"); // stored little-endian: "1RTC" on disk
constexpr char kCtrVersion = '1';
// "No entry" in the loaded chain's links.
constexpr std::uint16_t kNoEntry = 0xFFFF;

// The file header, in native order.
struct CTRHeader {
    std::uint32_t magic = 0;
    std::uint32_t word4 = 0;
    std::uint32_t dirSize = 0;   // payload of the directory chunk
    std::uint32_t childSize = 0; // payload of the child-file chunk
    std::uint32_t nameSize = 0;  // payload of the name chunk
    std::uint32_t word20 = 0;
    std::uint16_t entryCount = 0;
    std::uint16_t childCount = 0;
    std::uint16_t word28 = 0;
    std::uint16_t word30 = 0;
};

// A directory entry in memory; the fields marked run time are this program's, not the disk's.
struct CTRDirEntry {
    std::uint32_t offset = 0;    // file offset of the resource's chunk; data 8 bytes on
    std::uint32_t size = 0;      // data size in bytes
    std::uint16_t nameIndex = 0; // index of the entry's name in the name chunk
    std::uint16_t position = 0;  // the entry's 0-based position, as stored
    std::uint8_t type = 0;       // resource type number
    std::uint8_t spare = 0;
    std::uint16_t fileIndex = 0;   // run time: 0 the root, n + 1 child n
    std::uint16_t prev = kNoEntry; // run time: loaded chain
    std::uint16_t next = kNoEntry; // run time: loaded chain
    CMEM* resource = nullptr;      // run time: the loaded resource object's handle
    std::uint8_t typeHeader[kCtrTypeHeaderSize] = {};
};

// What the CTR files need of the resource manager and of the resources attached to their
// entries. The resource manager installs its own; without one the files stand alone.
class CResourceFileHost {
public:
    virtual ~CResourceFileHost() = default;
    // The installed host, or the stand-alone one whose operations do nothing.
    static CResourceFileHost& Current();
    // Keep the count of open directory entries under the limit before entries more open.
    virtual void TrimOpenFiles(std::uint32_t entries, std::int32_t force);
    // The folder searched first for missing CTR files (with its final backslash), or null.
    virtual const char* SearchPath();
    virtual void SetSearchPath(const char* path);
    // A child file opened: the drivers' resource tables get a page for it.
    virtual void OnChildOpened(CResourceFile& child);
    // A queued read of the resource completed (on the file thread): run its delivery.
    virtual void Deliver(CMEM* resource);
    // Whether the resource is referenced; whether it is referenced and loading or busy.
    virtual std::int32_t IsReferenced(CMEM* resource);
    virtual std::int32_t IsLoading(CMEM* resource);
    // The file goes with the resource still attached: take it out of the manager's count and
    // delete it.
    virtual void DeleteResource(CMEM* resource);
};

extern CResourceFileHost* g_pResourceFileHost;
// Starts at 0xFFFFFFFF and is lowered each time an entry is attached; a file keeps the value
// of its opening or of its last attachment.
extern std::uint32_t g_CtrFileSerial;
// Files whose stream is open.
extern std::uint16_t g_CtrOpenFiles;

// The stream of a CTR file: its completions go to the file.
class CCtrStream : public CFileStream {
public:
    explicit CCtrStream(CResourceFile& file) : m_owner(file) {}
    void OnReadDone(std::uint32_t status, std::uint32_t count, std::uintptr_t user) override;

private:
    CResourceFile& m_owner;
};

class CResourceFile {
public:
    static constexpr std::uint32_t kShortNameSize = 16;

    // The root file: opened at once; with children, their slots start empty.
    explicit CResourceFile(const char* path);
    // Child n of the root's child table, under the given name.
    CResourceFile(std::uint32_t n, const char* name);
    // Closes the stream, deletes the opened children and every resource still attached.
    virtual ~CResourceFile();
    CResourceFile(const CResourceFile&) = delete;
    CResourceFile& operator=(const CResourceFile&) = delete;

    // A queued read completed: the resource given as user value gets its delivery. Status
    // and count are not examined (a short read arrives zero-filled).
    virtual void OnReadDone(std::uint32_t status, std::uint32_t count, std::uintptr_t user);

    // Opens and checks the file and reads its directory; asks for the CD (or, with the option
    // "findpath", for the file's folder) while it cannot be opened, and ends the program
    // with code 0 when the user gives up. 1 on success.
    std::int32_t Open(const char* path);
    // The magic read little-endian from offset 0: 1 for a native or big-endian file.
    std::int32_t CheckMagic(std::uint32_t magic);

    // This file's entries of a type (ResourceType::kAny: all), from entry 1 (First) on.
    std::int32_t FirstEntry(CTRDirEntry& destination, std::uint32_t type);
    std::int32_t NextEntry(CTRDirEntry& destination, std::uint32_t type);

    // The handle of the resource attached to the id's entry, or null; never opens a child.
    CMEM* FindLoaded(ResourceId id);
    // Copies the id's entry (opening its child file on first use) and, with a resource,
    // chains the entry at the head of its file's loaded chain. 0 when the id names no entry.
    std::int32_t AttachEntry(CTRDirEntry& destination, ResourceId id, CMEM* resource);
    // Takes the entry out of its file's loaded chain and clears its resource.
    void UnlinkEntry(const CTRDirEntry& entry);
    void UnlinkId(ResourceId id);

    // Reads count bytes at the file offset of the id's file, reopening a closed stream.
    // Answers the bytes read.
    std::uint32_t Read(void* buffer, std::uint32_t count, std::uint32_t offset, ResourceId id);
    // Queues the same read for the file thread; the completion delivers the resource.
    // Answers the request's id.
    std::uint32_t ReadAsync(void* buffer, std::uint32_t count, std::uint32_t offset, ResourceId id,
                            CMEM* resource);

    std::int32_t AnyReferenced();
    std::int32_t AnyLoading();

    // Children of the root, by their 0-based number in the child table.
    std::int32_t OpenChild(std::uint32_t n);
    void CloseChild(std::uint32_t n);
    std::int32_t CloseChildStream(std::uint32_t n);
    const char* ChildName(std::uint32_t n) const;
    std::uint16_t ChildLoadedHead(std::uint32_t n) const;
    std::uint32_t ChildEntryCount(std::uint32_t n) const;
    CTRDirEntry* ChildDirectory(std::uint32_t n) const;
    CResourceFile* Child(std::uint32_t n) const;

    // The entry's name from the name chunk (read on first use); null when the chunk or the
    // entry's name is not readable.
    const char* EntryName(const CTRDirEntry& entry);

    void Poll();

    bool Failed() const { return m_failed != 0; }
    const std::string& Path() const { return m_path; }
    const char* ShortName() const { return m_shortName; }
    bool IsBigEndian() const { return m_bigEndian != 0; }
    bool IsStreamOpen() const { return m_stream.IsOpen(); }
    CFileStream& Stream() { return m_stream; }
    std::uint32_t Serial() const { return m_serial; }
    std::uint16_t FileIndex() const { return m_fileIndex; }
    const CTRHeader& Header() const { return m_header; }
    CTRDirEntry* Directory() const { return m_entries.get(); }
    std::uint32_t EntryCount() const { return m_entryCount; }
    std::uint32_t OpenEntryCount() const { return m_openEntryCount; }
    std::uint32_t ChildCount() const { return m_childCount; }
    std::uint16_t LoadedHead() const { return m_loadedHead; }
    std::uint32_t DataStart() const { return m_dataStart; }
    std::uint16_t DirectoryWord() const { return m_dirWord; }

private:
    void Reset();
    bool OpenStream(bool reopen);
    void Reopen();
    std::uint32_t FindElsewhere(const char* name);
    bool AskForFile(const char* name, std::string& chosen);
    bool ReadDirectory();
    bool LoadNames();
    bool Refuse(const char* what);
    // The file of an id (opening a child on first use when open is set), or null.
    CResourceFile* FileOf(ResourceId id, bool open);
    CTRDirEntry* EntryOf(ResourceId id, bool open);
    void Link(std::uint32_t index, CMEM* resource);
    void Unlink(std::uint32_t index);

    std::string m_path;
    char m_shortName[kShortNameSize] = {};
    CCtrStream m_stream{*this};
    std::int32_t m_bigEndian = 0;
    std::uint32_t m_serial = 0;
    std::uint16_t m_fileIndex = 0;
    CTRHeader m_header;
    std::unique_ptr<CTRDirEntry[]> m_entries;
    // The child chunk's payload (count, offsets, names) and, on the root, the opened children.
    std::unique_ptr<std::uint8_t[]> m_childTable;
    std::uint32_t m_childTableSize = 0;
    std::unique_ptr<CResourceFile*[]> m_children;
    std::uint32_t m_entryCount = 0;
    std::uint32_t m_openEntryCount = 0;
    std::uint16_t m_dirWord = 0;
    std::uint32_t m_childCount = 0;
    std::uint32_t m_cursor = 1;
    std::uint16_t m_loadedHead = kNoEntry;
    std::uint32_t m_dataStart = 0;
    // The name chunk (its 8-byte header and payload) once read; refused chunks are not read
    // again.
    std::unique_ptr<std::uint8_t[]> m_names;
    std::uint32_t m_namesSize = 0;
    std::int32_t m_namesRefused = 0;
    std::int32_t m_failed = 0;
};
