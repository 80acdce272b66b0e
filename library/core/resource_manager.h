// CVezRes, the resource manager: opens the root CTR file, hands out resources by id and type
// (making them through the factory on first use), counts references, keeps the memory of its
// resources under a budget by unloading the least valuable ones, reads resource data at once
// with retries or through the file thread, and keeps the number of open directory entries
// under a limit by closing child files. The "Vez Load SubSystem" makes the manager; the
// current one is reached through g_pVezRes.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/ctr_file.h"
#include "core/resource.h"
#include "core/resource_id.h"

class CMEM;

// The root file's name as the caller gives it: the text and a word kept with it.
struct ResourceFileName {
    const char* name = nullptr;
    std::uint32_t word = 0;
};

// An id with the type it is asked for; lists of pairs end at id 0.
struct ResourcePair {
    ResourceId id = 0;
    std::uint32_t type = 0;
};

// How many times a short synchronous read is tried again before the bytes that arrived are
// taken.
constexpr std::uint32_t kResourceReadRetries = 10;
// What Close answers when nothing was open.
constexpr std::uint32_t kVezResNotOpen = 256;

// A walk over every loaded entry: the root's loaded chain from its head, then the chain of each
// open child of the root in child order. The entry after the current one is taken before the
// current is handed out, so the current may be unlinked during the walk.
class CLoadedWalk {
public:
    CTRDirEntry* First(CResourceFile* root);
    CTRDirEntry* Next();
    void End();

private:
    CTRDirEntry* Advance();

    CResourceFile* m_root = nullptr;
    CResourceFile* m_file = nullptr;
    CTRDirEntry* m_directory = nullptr;
    std::uint16_t m_next = kNoEntry;
    std::uint32_t m_child = 0;
};

class CVezRes {
public:
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);

    CVezRes();
    // Closes the root file when it is open.
    ~CVezRes();
    CVezRes(const CVezRes&) = delete;
    CVezRes& operator=(const CVezRes&) = delete;

    // ---- files ----
    // Opens the root file under the budget (bytes; 0 for none) and the open-entry limit (0 for
    // none); a root still open is closed first. 1 when open.
    std::int32_t Open(const ResourceFileName& name, std::uint32_t budget,
                      std::uint32_t openEntryLimit);
    // Removes the unreferenced resources (unless automatic removal is on) and deletes the root
    // file with its children and every remaining resource. 0, or 256 when nothing was open.
    std::uint32_t Close();
    void SetSearchPath(const char* path);
    const char* GetSearchPath() const { return m_searchPath.c_str(); }
    std::uint32_t SearchPathLength() const {
        return static_cast<std::uint32_t>(m_searchPath.size());
    }
    // Keeps the open entries of the root and its open children under the limit before n more
    // open, closing or deleting children. 1 when anything was closed or deleted.
    std::int32_t TrimOpenFiles(std::uint32_t n, std::int32_t force);
    // 1 when the root or an open child has a referenced resource that is loading or busy.
    std::int32_t AnyFileBusy();
    std::int32_t Poll();
    void SetThreadPriority(std::int32_t code);
    std::int32_t GetThreadPriority();

    // ---- resources ----
    // The resource of the id, made through the factory on first use, with one reference more;
    // null for a missing entry, another type or a type without a class.
    CMEM* Get(ResourceId id, std::uint32_t type, std::int32_t loadNow);
    // Get over an id list (ending at id 0 or after count ids), a range of consecutive ids, or
    // a list of pairs (ending at id 0); 0 at the first failure, else 1.
    std::int32_t GetList(const ResourceId* ids, std::uint32_t type, std::uint32_t count,
                         std::int32_t loadNow);
    std::int32_t GetRange(ResourceId first, std::uint32_t type, std::uint32_t count,
                          std::int32_t loadNow);
    std::int32_t GetPairs(const ResourcePair* pairs, std::uint32_t count, std::int32_t loadNow);
    // Drops one reference of a loaded resource; 0 when the id is not loaded.
    std::int32_t Release(ResourceId id);
    std::int32_t ReleaseList(const ResourceId* ids, std::uint32_t count);
    std::int32_t ReleaseRange(ResourceId first, std::uint32_t count);
    std::int32_t ReleasePairs(const ResourcePair* pairs, std::uint32_t count);
    // The loaded resource of the id, or null; never opens a child file.
    CMEM* Find(ResourceId id);
    // 1 when a loaded resource of the list or range is referenced and loading or busy.
    std::int32_t AnyLoading(const ResourceId* ids, std::uint32_t count);
    std::int32_t AnyLoadingRange(ResourceId first, std::uint32_t count);
    void SetAsync(std::int32_t flag);
    std::int32_t GetAsync() const;
    // 1, or 0 when a budget is set and n is below the bytes used.
    std::int32_t SetBudget(std::uint32_t n);

    // ---- memory and loading (for the resources) ----
    // Attaches the resource to the id's entry: 0 attached (size, offset and type header
    // taken), 1 the entry has another type code, 2 no entry.
    std::int32_t AttachEntry(ResourceId id, CResource& resource);
    // A block of n bytes charged to the budget, locked once (the caller gives the lock back
    // once it no longer needs the address). Unloads other resources until the request fits;
    // when nothing can be unloaded it allocates over the budget with a line on cerr.
    CMEM* Allocate(std::uint32_t n, ResourceId id);
    // Gives a block back; the caller lowers the bytes used.
    void Free(CMEM* block);
    void ReleaseBytes(std::uint32_t n);
    // Allocates span.size bytes into the data descriptor and reads the entry data there: 1
    // when read at once, 0 when queued (the resource's Deliver completes it).
    std::int32_t LoadDest(const ResourceSpan& span, ResourceData& data, CResource& resource);
    // The same read into the caller's block (locked while the read runs), without a charge.
    std::int32_t Load(const ResourceSpan& span, const ResourceData& destination,
                      CResource& resource);
    // Takes the resource's entry out of its file's loaded chain.
    void Remove(CMEM* resource);
    // The walk over every loaded entry.
    CTRDirEntry* FirstLoaded();
    CTRDirEntry* NextLoaded();
    void EndWalk();
    // Deletes every resource whose reference count is 0.
    void RemoveUnused();
    // Unloads and deletes a resource whose entry is no longer chained.
    void DestroyResource(CMEM* resource);

    std::uint32_t BytesUsed() const { return m_bytesUsed.load(); }
    std::uint32_t Budget() const { return m_budget.load(); }
    std::uint32_t OpenEntryLimit() const { return m_openEntryLimit; }
    bool IsOpen() const { return m_open != 0; }
    CResourceFile* Root() const { return m_root; }
    const std::string& RootName() const { return m_rootName; }
    std::int32_t AutoRemove() const { return m_autoRemove; }
    void SetAutoRemove(std::int32_t flag) { m_autoRemove = flag; }
    std::uint32_t LoadedCount() const { return m_loadedCount.load(); }
    void SetShowSwitches(std::int32_t loading, std::int32_t unloading) {
        m_showLoading = loading;
        m_showUnloading = unloading;
    }

private:
    struct Victim {
        CResource* resource = nullptr;
        std::uint32_t size = 0;
        std::uint32_t refs = 0xFFFFFFFF;
    };
    bool TryCharge(std::uint32_t n);
    bool Fits(std::uint32_t n) const;
    CMEM* NewBlock(std::uint32_t n);
    static bool IsCandidate(CResource& resource, bool fileThread);
    static void Consider(CResource& resource, std::uint32_t n, Victim& best);
    // The first pass: chooses among the resources that can go now, and unloads the choice.
    bool UnloadVictim(std::uint32_t n, ResourceId requester, bool fileThread);
    // The second pass (main thread only): waits for loads in flight, then chooses again.
    bool WaitAndUnload(std::uint32_t n, ResourceId requester);
    void ReadWithRetries(void* buffer, const ResourceSpan& span, CResource& resource, bool dest);
    void SizeDriverTables();

    std::string m_searchPath;
    CLoadedWalk m_walk;
    std::string m_rootName;
    std::uint32_t m_rootWord = 0;
    std::int32_t m_showLoading = 0;
    std::int32_t m_showUnloading = 0;
    std::atomic<std::uint32_t> m_bytesUsed{0};
    std::atomic<std::uint32_t> m_budget{0};
    std::uint32_t m_openEntryLimit = 0;
    CResourceFile* m_root = nullptr;
    std::int32_t m_open = 0;
    std::int32_t m_autoRemove = 0;
    std::atomic<std::uint32_t> m_loadedCount{0};
    // Guards the loaded chains, the open files and the choice of victims. Lock order: a
    // resource's lock, then this one; a thread holding this one only tries other resources'
    // locks, and never waits for the file thread while holding it.
    std::recursive_mutex m_chainLock;
};

// The current manager; null while none is current.
extern CVezRes* g_pVezRes;

// Holds the current manager's handle (locked while held) and keeps g_pVezRes and the CTR files'
// host pointing at it.
class CVezResHolder {
public:
    // The manager made at start, taken when SetCurrent is given none.
    explicit CVezResHolder(CMEM* startManager = nullptr) : m_default(startManager) {}
    ~CVezResHolder() { Drop(); }
    CVezResHolder(const CVezResHolder&) = delete;
    CVezResHolder& operator=(const CVezResHolder&) = delete;

    void SetCurrent(CMEM* manager);
    void Drop();
    CMEM* Held() const { return m_held; }

private:
    CMEM* m_default = nullptr;
    CMEM* m_held = nullptr;
};

// Whether the calling thread is the file thread.
bool IsFileThread();
