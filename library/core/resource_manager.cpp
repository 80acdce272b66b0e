// The resource manager: the root file and its children, handing out and releasing resources,
// the loaded chains and their walk, the host of the CTR files, the current-manager holder and
// the "Vez Load SubSystem".
#include "core/resource_manager.h"

#include <vector>

#include "core/file_requests.h"
#include "core/file_system.h"
#include "core/memory_broker.h"
#include "core/resource_factory.h"
#include "core/resource_table.h"
#include "core/resource_types.h"
#include "core/subsystem.h"
#include "plat/kernel.h"

// Opens the root file and hands out its resources by id, counting references and keeping the
// loaded ones on chains in the files' directories. Get finds a loaded resource or has one created,
// Release gives a reference back, and RemoveUnused unlinks and destroys those without references.
// m_chainLock guards the root and the chains, which the file thread walks too. The file code calls
// back through CVezResFileHost, which passes requests on to the manager in g_pVezRes.
// CVezResHolder sets that pointer and the host together, and the subsystem at the end creates the
// manager, makes it current, and closes it before letting it go.
CVezRes* g_pVezRes = nullptr;

namespace {

// Reads are queued for the file thread while this is set.
std::atomic<std::int32_t> g_asyncReads{0};

// The CTR files reach the current manager through this host.
class CVezResFileHost : public CResourceFileHost {
public:
    void TrimOpenFiles(std::uint32_t entries, std::int32_t force) override {
        if (g_pVezRes) g_pVezRes->TrimOpenFiles(entries, force);
    }
    const char* SearchPath() override {
        // An empty path is reported as null, so the caller sees no difference between none set and
        // an empty one.
        return g_pVezRes && g_pVezRes->SearchPathLength() ? g_pVezRes->GetSearchPath() : nullptr;
    }
    void SetSearchPath(const char* path) override {
        if (g_pVezRes) g_pVezRes->SetSearchPath(path);
    }
    // Sizes a page for the child in the table of each driver present, under the child's file index
    // and with room for its entry count. Drivers that are not there are passed over.
    void OnChildOpened(CResourceFile& child) override {
        for (CMEM* handle : {g_hPrimaryDriver.load(), g_hSoundDriver.load()}) {
            if (handle == nullptr) continue;
            CMemLock driver(handle);
            driver.get<CResourceTable>()->SizePage(child.FileIndex(), child.EntryCount());
        }
    }
    void Deliver(CMEM* resource) override {
        if (resource == nullptr) return;
        // The object stays locked for as long as its Deliver runs.
        CMemLock object(resource);
        object.get<CResource>()->Deliver();
    }
    std::int32_t IsReferenced(CMEM* resource) override {
        return resource && ResourceOf(resource)->ReferenceCount() != 0 ? 1 : 0;
    }
    std::int32_t IsLoading(CMEM* resource) override {
        CResource* r = ResourceOf(resource);
        // A resource nobody references does not count as loading, even with a read under way. Null
        // gives 0, which AnyLoading relies on for ids that are not loaded.
        return r && r->ReferenceCount() != 0 && (!r->IsReady() || r->IsBusy()) ? 1 : 0;
    }
    void DeleteResource(CMEM* resource) override {
        if (g_pVezRes) g_pVezRes->DestroyResource(resource);
    }
};

CVezResFileHost g_fileHost;

} // namespace

// Without a file system there is no file thread, so the answer is false for every caller.
bool IsFileThread() {
    return g_pFileSystem != nullptr &&
           plat::GetCurrentThreadId() == g_pFileSystem->Requests().ThreadId();
}

// ---- the walk over loaded entries ----------------------------------------------------------

CTRDirEntry* CLoadedWalk::First(CResourceFile* root) {
    // Starts with the root's own chain and goes on to its children. The walk takes no lock, so the
    // caller has to hold the chains still, as RemoveUnused does with m_chainLock.
    m_root = root;
    m_file = root;
    m_child = 0;
    m_directory = root ? root->Directory() : nullptr;
    m_next = root ? root->LoadedHead() : kNoEntry;
    return Advance();
}

CTRDirEntry* CLoadedWalk::Next() {
    return Advance();
}

void CLoadedWalk::End() {
    m_root = m_file = nullptr;
    m_directory = nullptr;
    m_next = kNoEntry;
}

CTRDirEntry* CLoadedWalk::Advance() {
    while (m_file) {
        // The chain ends at kNoEntry; a link beyond the entry count ends it as well, so the
        // directory is not read past its end.
        if (m_next != kNoEntry && m_next < m_file->EntryCount()) {
            CTRDirEntry* entry = &m_directory[m_next];
            // The link is read before the entry is handed out, so the caller may unlink that entry
            // and still go on with Next.
            m_next = entry->next;
            return entry;
        }
        // The next open child of the root.
        m_file = nullptr;
        // Slots of closed children are null and are skipped: with slots null, A, null, B the walk
        // visits A, then B. When none is left m_file stays null, and further calls to Next return
        // null.
        while (m_root && m_child < m_root->ChildCount() && m_file == nullptr)
            m_file = m_root->Child(m_child++);
        m_directory = m_file ? m_file->Directory() : nullptr;
        m_next = m_file ? m_file->LoadedHead() : kNoEntry;
    }
    return nullptr;
}

// ---- construction --------------------------------------------------------------------------

void* CVezRes::operator new(std::size_t size) {
    return MemNew(size);
}
void CVezRes::operator delete(void* pointer) {
    MemDelete(pointer);
}

CVezRes::CVezRes() = default;

CVezRes::~CVezRes() {
    if (m_root) Close();
}

// ---- files ---------------------------------------------------------------------------------

void CVezRes::SizeDriverTables() {
    for (CMEM* handle : {g_hPrimaryDriver.load(), g_hSoundDriver.load()}) {
        if (handle == nullptr) continue;
        CMemLock driver(handle);
        driver.get<CResourceTable>()->SizeFromResources();
    }
}

std::int32_t CVezRes::Open(const ResourceFileName& name, std::uint32_t budget,
                           std::uint32_t openEntryLimit) {
    // A manager holds one root at a time, so an open one is closed before its fields are
    // overwritten.
    if (m_root) Close();
    m_rootName = name.name ? name.name : "";
    m_rootWord = name.word;
    m_budget = budget;
    m_openEntryLimit = openEntryLimit;
    g_ResourceUseStamp = 0xFFFFFFFF;
    g_asyncReads = 0;
    m_loadedCount = 0;
    m_autoRemove = 0;
    auto* root = new CResourceFile(m_rootName.c_str());
    // On failure m_root stays null and the manager counts as not open, though the new name, budget
    // and limit have been taken over.
    if (root->Failed()) {
        delete root;
        return 0;
    }
    {
        std::lock_guard lock(m_chainLock);
        m_root = root;
        m_open = 1;
    }
    // Comes after m_root is set, because the driver tables take their sizes from the resources now
    // open.
    SizeDriverTables();
    return 1;
}

std::uint32_t CVezRes::Close() {
    if (m_root == nullptr) return kVezResNotOpen;
    // Done while m_root is still set, since the walk and the unlinking go through it.
    if (!m_autoRemove) RemoveUnused();
    CResourceFile* root = nullptr;
    {
        // The file thread's walks no longer see the files once they are taken out here; they
        // are deleted outside the lock.
        std::lock_guard lock(m_chainLock);
        root = m_root;
        m_root = nullptr;
        m_open = 0;
    }
    // The walk holds pointers into the root and its children, so it is cleared before they are
    // deleted.
    m_walk.End();
    delete root;
    return 0;
}

void CVezRes::SetSearchPath(const char* path) {
    m_searchPath = path ? path : "";
}

// Without force, gives up children until the open entries plus n fit the limit or nothing more can
// be closed; a limit of 0 means no limit. With limit 1000, 900 open and n 200, closing a child of
// 150 entries leaves 950 and ends the loop. With force the limit is ignored, only children with an
// open stream are considered, and the first one given up ends it. Returns 1 when anything was
// closed.
std::int32_t CVezRes::TrimOpenFiles(std::uint32_t n, std::int32_t force) {
    std::lock_guard lock(m_chainLock);
    CResourceFile* root = m_root;
    if (root == nullptr) return 0;
    // Added in 64 bits, so a large n cannot wrap round and seem to fit.
    auto over = [&] { return std::uint64_t{root->OpenEntryCount()} + n > m_openEntryLimit; };
    if (!force && (m_openEntryLimit == 0 || !over())) return 0;
    std::int32_t any = 0;
    for (;;) {
        std::int32_t chosen = -1;
        bool chosenReferenced = false;
        std::uint32_t chosenAge = 0;
        for (std::uint32_t i = 0; i < root->ChildCount(); ++i) {
            CResourceFile* child = root->Child(i);
            if (child == nullptr || (force && !child->IsStreamOpen())) continue;
            const bool referenced = child->AnyReferenced() != 0;
            // How long ago the child was last used, in attachments.
            const std::uint32_t age = child->Serial() - g_CtrFileSerial;
            // An unreferenced child beats a referenced choice, and an older child (or one as
            // old) beats any choice: kept as it always chose, so an older referenced child can
            // win over an unreferenced one.
            if (chosen < 0 || (!referenced && chosenReferenced) || age >= chosenAge) {
                chosen = static_cast<std::int32_t>(i);
                chosenReferenced = referenced;
                chosenAge = age;
            }
        }
        bool did = false;
        if (chosen >= 0) {
            // A child without references can go altogether. One still referenced stays in its
            // slot, as its resources are in use, and gives up only its stream.
            if (!chosenReferenced) {
                root->CloseChild(static_cast<std::uint32_t>(chosen));
                did = true;
            } else {
                did = root->CloseChildStream(static_cast<std::uint32_t>(chosen)) != 0;
            }
        }
        if (did) any = 1;
        if (force) {
            if (did || chosen < 0) break;
        } else if (!did || !over()) {
            // Either the total fits now or nothing was given up, in which case another pass would
            // not get any further.
            break;
        }
    }
    return any;
}

std::int32_t CVezRes::AnyFileBusy() {
    std::lock_guard lock(m_chainLock);
    if (m_root == nullptr) return 0;
    // Loads from the root file itself count as well as those from its children.
    if (m_root->AnyLoading()) return 1;
    for (std::uint32_t i = 0; i < m_root->ChildCount(); ++i) {
        CResourceFile* child = m_root->Child(i);
        if (child && child->AnyLoading()) return 1;
    }
    return 0;
}

std::int32_t CVezRes::Poll() {
    if (m_root) m_root->Poll();
    return 1;
}

void CVezRes::SetThreadPriority(std::int32_t code) {
    if (g_pFileSystem) g_pFileSystem->SetThreadPriority(code);
}

std::int32_t CVezRes::GetThreadPriority() {
    return g_pFileSystem ? g_pFileSystem->GetThreadPriority() : 0;
}

// ---- resources -----------------------------------------------------------------------------

CMEM* CVezRes::Find(ResourceId id) {
    std::lock_guard lock(m_chainLock);
    return m_root ? m_root->FindLoaded(MaskResourceId(id)) : nullptr;
}

CMEM* CVezRes::Get(ResourceId id, std::uint32_t type, std::int32_t loadNow) {
    id = MaskResourceId(id);
    if (CMEM* handle = Find(id)) {
        CResource* resource = ResourceOf(handle);
        // An id already loaded under another type is refused without touching its references or
        // its data.
        if (resource->TypeCode() != ResourceTypeCode(type)) return nullptr;
        if (loadNow) resource->LoadNow();
        // Tested after LoadNow, because loading can itself refuse the resource: a list whose parts
        // do not fit its entry turns to kWrongType there.
        if (resource->CreationState() == ResourceCreation::kAttached) {
            resource->AddReference();
            return handle;
        }
        // The data is dropped and no reference is added, but the resource stays on its chain.
        resource->Unload();
        return nullptr;
    }
    CMEM* handle = CreateResource(id, type, loadNow);
    if (handle == nullptr || !ResourceOf(handle)->CheckCreated()) return nullptr;
    return handle;
}

// Ends at the count or at an id of 0, whichever comes first: {5, 6, 0, 7} with count 4 gets 5 and
// 6 and succeeds. On a failure the resources already obtained keep their references, and the
// caller has to release them.
std::int32_t CVezRes::GetList(const ResourceId* ids, std::uint32_t type, std::uint32_t count,
                              std::int32_t loadNow) {
    for (std::uint32_t i = 0; i < count && ids[i] != 0; ++i) {
        if (Get(ids[i], type, loadNow) == nullptr) return 0;
    }
    return 1;
}

// Takes consecutive ids, so first 100 and count 3 mean 100, 101 and 102. Unlike in a list, an id
// of 0 does not end it.
std::int32_t CVezRes::GetRange(ResourceId first, std::uint32_t type, std::uint32_t count,
                               std::int32_t loadNow) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (Get(first + i, type, loadNow) == nullptr) return 0;
    }
    return 1;
}

std::int32_t CVezRes::GetPairs(const ResourcePair* pairs, std::uint32_t count,
                               std::int32_t loadNow) {
    for (std::uint32_t i = 0; i < count && pairs[i].id != 0; ++i) {
        if (Get(pairs[i].id, pairs[i].type, loadNow) == nullptr) return 0;
    }
    return 1;
}

std::int32_t CVezRes::Release(ResourceId id) {
    CMEM* handle = Find(id);
    if (handle == nullptr) return 0;
    // The resource's Release gives this lock count back (or deletes the object).
    static_cast<CResource*>(handle->Lock())->Release();
    return 1;
}

// Stops at the first id that is not loaded, leaving the later ones unreleased.
std::int32_t CVezRes::ReleaseList(const ResourceId* ids, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count && ids[i] != 0; ++i) {
        if (!Release(ids[i])) return 0;
    }
    return 1;
}

std::int32_t CVezRes::ReleaseRange(ResourceId first, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!Release(first + i)) return 0;
    }
    return 1;
}

std::int32_t CVezRes::ReleasePairs(const ResourcePair* pairs, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count && pairs[i].id != 0; ++i) {
        if (!Release(pairs[i].id)) return 0;
    }
    return 1;
}

// Ids that are not loaded count as not loading, so 0 does not mean that the resources are there.
std::int32_t CVezRes::AnyLoading(const ResourceId* ids, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count && ids[i] != 0; ++i) {
        if (g_fileHost.IsLoading(Find(ids[i]))) return 1;
    }
    return 0;
}

std::int32_t CVezRes::AnyLoadingRange(ResourceId first, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (g_fileHost.IsLoading(Find(first + i))) return 1;
    }
    return 0;
}

void CVezRes::SetAsync(std::int32_t flag) {
    // One flag shared by all managers. Open sets it back to 0, so it has to be set after opening.
    g_asyncReads = flag;
}

std::int32_t CVezRes::GetAsync() const {
    return g_asyncReads.load();
}

std::int32_t CVezRes::SetBudget(std::uint32_t n) {
    // A budget in force cannot be lowered below what is in use: with 500 bytes used, 400 is
    // refused and 0 returned. While the budget is 0, any value is accepted.
    if (m_budget != 0 && n < m_bytesUsed) return 0;
    m_budget = n;
    return 1;
}

// ---- the loaded chains ---------------------------------------------------------------------

std::int32_t CVezRes::AttachEntry(ResourceId id, CResource& resource) {
    std::lock_guard lock(m_chainLock);
    CTRDirEntry entry;
    if (m_root == nullptr || !m_root->AttachEntry(entry, id, resource.Handle())) {
        return ResourceCreation::kNoEntry;
    }
    // Counted as soon as the entry is chained, even if the type then proves wrong, because Remove
    // lowers the count for any entry it unlinks.
    m_loadedCount.fetch_add(1);
    // The id asked for names the entry just chained; it is what takes the entry out again.
    resource.m_id = MaskResourceId(id);
    // On a mismatch the size, offset and header are not taken over, as the header would be read in
    // the wrong layout.
    if (ResourceTypeCode(entry.type) != resource.TypeCode()) return ResourceCreation::kWrongType;
    resource.m_size = entry.size;
    resource.m_offset = entry.offset;
    resource.TakeHeader(entry.typeHeader);
    return ResourceCreation::kAttached;
}

void CVezRes::Remove(CMEM* handle) {
    CResource* resource = ResourceOf(handle);
    if (resource == nullptr) return;
    std::lock_guard lock(m_chainLock);
    // Unlinks only if the chain holds this very handle under the id, so a resource that was never
    // chained cannot take out another one's entry.
    if (m_root == nullptr || m_root->FindLoaded(resource->Id()) != handle) return;
    m_root->UnlinkId(resource->Id());
    if (m_loadedCount != 0) m_loadedCount.fetch_sub(1);
}

CTRDirEntry* CVezRes::FirstLoaded() {
    // There is a single walk per manager, so starting another loses the place of one in progress.
    // No lock is taken here.
    return m_walk.First(m_root);
}

CTRDirEntry* CVezRes::NextLoaded() {
    return m_walk.Next();
}

void CVezRes::EndWalk() {
    m_walk.End();
}

// Lowers the count but leaves the chain alone; the entry has to be unlinked beforehand, as
// RemoveUnused does. Calling this after Remove would lower the count twice.
void CVezRes::DestroyResource(CMEM* handle) {
    CResource* resource = ResourceOf(handle);
    if (resource == nullptr) return;
    if (m_loadedCount != 0) m_loadedCount.fetch_sub(1);
    // Its data goes with it, so that no block outlives its owner.
    resource->Unload();
    delete resource;
}

void CVezRes::RemoveUnused() {
    if (m_autoRemove && cerr) *cerr << "Resources are set to be removed automatically";
    // Unused resources are unlinked and gathered under the lock but destroyed after it is
    // released. Unloading can wait for a read, and the file thread may need the chain lock to get
    // that far.
    std::vector<CMEM*> unused;
    {
        std::lock_guard lock(m_chainLock);
        for (CTRDirEntry* entry = FirstLoaded(); entry; entry = NextLoaded()) {
            CMEM* handle = entry->resource;
            if (handle && ResourceOf(handle)->ReferenceCount() == 0) {
                // Unlinking in mid-walk works because the walk has already read this entry's link.
                m_root->UnlinkEntry(*entry);
                unused.push_back(handle);
            }
        }
        EndWalk();
    }
    for (CMEM* handle : unused)
        DestroyResource(handle);
}

// ---- the holder ----------------------------------------------------------------------------

void CVezResHolder::SetCurrent(CMEM* manager) {
    // Null selects the default manager; Drop is the way to have none.
    if (manager == nullptr) manager = m_default;
    // Returning early keeps the held manager from being locked a second time.
    if (manager == m_held) return;
    if (m_held) m_held->Unlock();
    m_held = manager;
    // The lock is kept while the manager is current, so the plain pointer in g_pVezRes stays valid
    // until the next change or Drop.
    g_pVezRes = manager ? static_cast<CVezRes*>(manager->Lock()) : nullptr;
    g_pResourceFileHost = manager ? &g_fileHost : nullptr;
}

void CVezResHolder::Drop() {
    if (m_held) m_held->Unlock();
    m_held = nullptr;
    g_pVezRes = nullptr;
    g_pResourceFileHost = nullptr;
}

// ---- the subsystem -------------------------------------------------------------------------

namespace {

// Owns the manager and its holder from _Initialise to _Quit.
class CVezLoadInit : public CSubSystemInit {
public:
    CVezLoadInit() : CSubSystemInit("Vez Load SubSystem", 160, 130) {}

    int _Initialise(COutputStream&, COptionStore& options) override {
        auto* manager = new CVezRes;
        m_manager = CMemBroker::HandleOf(manager);
        m_holder = new CVezResHolder(m_manager);
        manager->SetAsync(0);
        // The classes are registered before the manager becomes current, so nothing can be
        // requested through g_pVezRes before its class is known.
        RegisterResourceClasses();
        std::int32_t loading = 0, unloading = 0;
        options.GetSwitch("showloading", loading);
        options.GetSwitch("showunloading", unloading);
        manager->SetShowSwitches(loading, unloading);
        m_holder->SetCurrent(m_manager);
        return 1;
    }

    int _Quit(COutputStream&) override {
        UnregisterResourceClasses();
        // Null when _Initialise never ran, and the steps below allow for that.
        CVezRes* manager = m_manager ? static_cast<CVezRes*>(m_manager->Address()) : nullptr;
        // Closed while still current, so that its resources give their memory back.
        if (manager) manager->Close();
        // Comes before the delete, because it gives back the holder's lock on the manager and
        // clears g_pVezRes.
        if (m_holder) m_holder->Drop();
        delete manager;
        delete m_holder;
        m_holder = nullptr;
        m_manager = nullptr;
        return 1;
    }

    int _Poll() override { return 0; }

    void _Help(COutputStream& stream) override {
        stream << "\nResource Manager Options\n"
               << "\t/+showloading\t: displays message on loading resources\n"
               << "\t/+showunloading\t: displays message on auto-unloading resources\n";
    }

private:
    CMEM* m_manager = nullptr;
    CVezResHolder* m_holder = nullptr;
};

CVezLoadInit g_VezLoadInit;

} // namespace
