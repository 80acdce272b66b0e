// The game's numbered data files: the list that names a resource of the CTR files for each
// file number, the console's file-name tables kept beside it, and Qeb_RSRC, which reads a
// numbered file (or a run of its 2048-byte sectors) into a section at once or on the file
// thread, with CSectionLoader telling each section when its read is done.
#pragma once

#include <cstdint>

#include "core/list.h"
#include "core/lockable.h"
#include "core/resource.h"
#include "core/resource_id.h"
#include "port/sections.h"

constexpr std::int32_t kNumberedFileCount = 183;
constexpr ResourceId kResourceListEnd = 0xFFFFFFFF;
constexpr std::int32_t kCdFileNameCount = 160;
constexpr std::int32_t kCdFolderCount = 10;

// The game's list: the resource id (binary data) of each file number, then the end mark. An id
// of 0 names no resource on this platform.
extern const ResourceId ResourceIdList[kNumberedFileCount + 1];
// The console's file names of numbers 0 to 159, then an empty name; and its folder names,
// then an empty name. Nothing opens a file by them here.
extern const char* const CdFileTable[kCdFileNameCount + 1];
extern const char* const CdFolderTable[kCdFolderCount + 1];

// Tells the sections their reads are done. Reads are matched to sections by order: the file
// thread runs reads in the order they were queued, so each completion of a resource this
// loader owns finishes the oldest pending request. Every read through the loader is therefore
// queued here in the order it goes to the file thread, and a section has one read pending at
// most.
class CSectionLoader : public CLockable, public CResourceOwner {
public:
    // Lives in library memory, so that the resources find its handle.
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);

    CSectionLoader();
    // Polls the library until no read is pending.
    ~CSectionLoader() override;

    // Appends the section's request at the end of the pending list.
    void Queue(std::int32_t section);
    // A read completed (on the file thread): the oldest pending section is loaded.
    void OnResourceData(ResourceId id, CResource& resource) override;
    std::int32_t PendingCount();

private:
    class Request : public CHandleNode {
    public:
        explicit Request(std::int32_t s) : section(static_cast<std::int16_t>(s)) {}
        std::int16_t section;
    };
    CHandleList m_pending;
    CMEM* m_requests[kSectionCount] = {};
};

namespace Qeb_RSRC {

// The list the next InitialiseResourceList takes (ids, ended by kResourceListEnd); the game's
// list until another is installed. The caller keeps it alive.
void InstallResourceList(const ResourceId* list);
// Counts the list, makes the handle table and, unless the switch "async" is given off, the
// section loader with asynchronous reads in the resource manager. Answers the count.
std::int32_t InitialiseResourceList();
// Reads file n whole into a new section; answers the section, or -1.
std::int32_t LoadResource(std::int32_t n);
// Reads sectors first .. first + count - 1 of file n (count -1: to the end) to the start of
// the section; answers 1, or 0 when nothing could be asked.
std::int32_t LoadResourcePart(std::int32_t section, std::int32_t n, std::int32_t first,
                              std::int32_t count);
// The size in bytes of file n's data, or -1 (with a line on cerr) when it has no resource.
std::int64_t FileSize(std::int32_t n);
// Loads the file of that id and waits until its section is loaded; -1 for an id not listed.
std::int32_t LoadResourceById(ResourceId id);
// Drops every reference of file n's resource, if one was made; the next use makes it again.
void UnloadResource(std::int32_t n);
// Drops every reference of every file's resource made so far.
void ReleaseAll();
// Frees the handle table and the section loader.
void Shutdown();
// The loader while asynchronous reads are on, else null.
CSectionLoader* Loader();

} // namespace Qeb_RSRC

// LoadResourcePart under the names the deck loader and the world's data readers use.
std::int32_t ReadFileToSection(std::int32_t section, std::int32_t n, std::int32_t first = 0,
                               std::int32_t count = -1);
std::int32_t ReadFilePartToSection(std::int32_t section, std::int32_t n, std::int32_t first,
                                   std::int32_t count);
