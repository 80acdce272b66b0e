// Qeb_RSRC and the section loader: numbered files read into sections, whole or by sectors, at
// once or on the file thread.
#include "port/numbered_data.h"

#include <algorithm>

#include "core/memory_broker.h"
#include "core/output_stream.h"
#include "core/poll_wait.h"
#include "core/resource_manager.h"
#include "core/subsystem.h"
#include "plat/kernel.h"

// ---- the section loader ------------------------------------------------------------------

void* CSectionLoader::operator new(std::size_t size) {
    return MemNew(size);
}
void CSectionLoader::operator delete(void* pointer) {
    MemDelete(pointer);
}

CSectionLoader::CSectionLoader() {
    for (std::int32_t s = 0; s < kSectionCount; ++s)
        m_requests[s] = CMemBroker::HandleOf(new Request(s));
}

CSectionLoader::~CSectionLoader() {
    while (PendingCount() != 0)
        SubSystemManager().Poll();
    for (CMEM* request : m_requests) {
        CHandleNode* node;
        {
            CMemLock lock(request);
            node = lock.get<CHandleNode>();
        }
        delete node;
    }
}

void CSectionLoader::Queue(std::int32_t section) {
    CLockGuard guard(*this);
    m_pending.InsertAfter(m_requests[section], m_pending.Last());
}

void CSectionLoader::OnResourceData(ResourceId, CResource&) {
    CLockGuard guard(*this);
    CMEM* oldest = m_pending.head;
    if (oldest == nullptr) return;
    std::int32_t section;
    {
        CMemLock lock(oldest);
        section = lock.get<Request>()->section;
    }
    m_pending.Remove(oldest);
    // Loaded before the pending bit goes: a thread that sees the read done sees the data in.
    std::atomic<std::uint16_t>& flags = g_SectionRecords[section].flags;
    flags.fetch_or(SectionFlag::kLoaded);
    flags.fetch_and(static_cast<std::uint16_t>(~SectionFlag::kReadPending));
}

std::int32_t CSectionLoader::PendingCount() {
    CLockGuard guard(*this);
    std::int32_t count = 0;
    for (CMEM* n = m_pending.head; n; ++count) {
        CMemLock lock(n);
        n = lock.get<CHandleNode>()->next;
    }
    return count;
}

// ---- Qeb_RSRC ----------------------------------------------------------------------------

namespace {

struct NumberedFiles {
    const ResourceId* list = ResourceIdList;
    std::int32_t count = 0;
    CMEM** handles = nullptr; // the resource of each number, made on first use
    CSectionLoader* loader = nullptr;
};
NumberedFiles g_files;

// The resource of a listed number with a resource, made on first use (owned by the loader
// when reads are asynchronous); null with a line on cerr for any other number.
CResource* FileResource(std::int32_t n, const char* call) {
    const bool listed = g_files.handles && n >= 0 && n < g_files.count && g_files.list[n] != 0;
    if (!listed || g_pVezRes == nullptr) {
        if (cerr) *cerr << "Qeb_RSRC::" << call << " : no resource for file " << n << "\n";
        return nullptr;
    }
    if (g_files.handles[n] == nullptr) {
        CMEM* handle = g_pVezRes->Get(g_files.list[n], ResourceType::kBinary, 0);
        if (handle == nullptr) {
            if (cerr) *cerr << "Qeb_RSRC::" << call << " : no resource for file " << n << "\n";
            return nullptr;
        }
        if (g_files.loader) ResourceOf(handle)->SetOwner(g_files.loader);
        g_files.handles[n] = handle;
    }
    return ResourceOf(g_files.handles[n]);
}

// Reads length bytes from offset of the resource into the section. An empty read is done at
// once and never queued, so that every completion the loader sees has its request.
void ReadIntoSection(std::int32_t section, CResource& resource, std::uint32_t offset,
                     std::uint32_t length) {
    std::atomic<std::uint16_t>& flags = g_SectionRecords[section].flags;
    if (g_files.loader && length != 0) {
        g_files.loader->Queue(section);
        flags.fetch_and(static_cast<std::uint16_t>(~SectionFlag::kLoaded));
        flags.fetch_or(SectionFlag::kReadPending);
    } else {
        flags.fetch_or(SectionFlag::kLoaded);
    }
    SectionAddress(section);
    if (length != 0) resource.LoadInto(g_SectionHandles[section], offset, length);
}

} // namespace

namespace Qeb_RSRC {

void InstallResourceList(const ResourceId* list) {
    g_files.list = list ? list : ResourceIdList;
}

std::int32_t InitialiseResourceList() {
    if (cdebug) *cdebug << "Qeb_RSRC ::InitialiseResourceList fully implemented\n";
    Shutdown();
    std::int32_t count = 0;
    while (g_files.list[count] != kResourceListEnd)
        ++count;
    g_files.count = count;
    g_files.handles =
        static_cast<CMEM**>(MemNew(sizeof(CMEM*) * static_cast<std::size_t>(std::max(count, 1))));
    std::fill_n(g_files.handles, count, nullptr);

    std::int32_t async = 1;
    SubSystemManager().Options().GetSwitch("async", async);
    if (async) {
        g_files.loader = new CSectionLoader;
        if (g_pVezRes) g_pVezRes->SetAsync(1);
    }
    return count;
}

std::int32_t LoadResource(std::int32_t n) {
    n = static_cast<std::int16_t>(n);
    CResource* resource = FileResource(n, "LoadResource");
    if (resource == nullptr) return -1;
    CMemLock hold(g_files.handles[n]);
    // One sector more than the whole sectors, also for a size that is a multiple of 2048.
    const std::uint32_t size = resource->GetSize();
    const std::int32_t section = Allocate(static_cast<std::int32_t>((size >> kSectorShift) + 1));
    if (section == -1) return -1;
    ReadIntoSection(section, *resource, 0, size);
    return section;
}

std::int32_t LoadResourcePart(std::int32_t section, std::int32_t n, std::int32_t first,
                              std::int32_t count) {
    n = static_cast<std::int16_t>(n);
    CResource* resource = FileResource(n, "LoadResourcePart");
    if (resource == nullptr || SectionAddress(section) == nullptr) return 0;
    CMemLock hold(g_files.handles[n]);
    // One read per section at a time: a second waits for the first, which keeps the loader's
    // requests and the file thread's reads in step.
    WaitSectionRead(section);

    // The read stays inside the section and inside the file's data.
    const std::uint64_t size = resource->GetSize();
    const std::uint64_t offset =
        first < 0 ? size : std::uint64_t{static_cast<std::uint32_t>(first)} << kSectorShift;
    const std::uint64_t rest = offset < size ? size - offset : 0;
    std::uint64_t length =
        count == -1 ? rest
                    : std::uint64_t{static_cast<std::uint32_t>(std::max(count, 0))} << kSectorShift;
    const std::uint64_t room =
        std::uint64_t{static_cast<std::uint16_t>(g_SectionRecords[section].sectors)}
        << kSectorShift;
    length = std::min({length, rest, room});
    ReadIntoSection(section, *resource, static_cast<std::uint32_t>(std::min(offset, size)),
                    static_cast<std::uint32_t>(length));
    return 1;
}

std::int64_t FileSize(std::int32_t n) {
    n = static_cast<std::int16_t>(n);
    CResource* resource = FileResource(n, "FileSize");
    return resource ? static_cast<std::int64_t>(resource->GetSize()) : -1;
}

std::int32_t LoadResourceById(ResourceId id) {
    std::int32_t n = 0;
    while (n < g_files.count && g_files.list[n] != id)
        ++n;
    if (n == g_files.count || id == 0) {
        if (cerr) *cerr << "Qeb_RSRC::LoadResourceById : id " << id << " is not listed\n";
        return -1;
    }
    const std::int32_t section = LoadResource(n);
    if (section == -1) return -1;
    while (!(g_SectionRecords[section].flags.load() & SectionFlag::kLoaded))
        WaitForFileRequest(kPollWaitLookAgainMs);
    return section;
}

void UnloadResource(std::int32_t n) {
    if (g_files.handles == nullptr || n < 0 || n >= g_files.count || g_files.handles[n] == nullptr)
        return;
    // Through the manager, which finds the resource again each time: the last release may
    // remove it.
    const ResourceId id = g_files.list[n];
    // A resource that stays known must not tell a loader that may be gone by then.
    ResourceOf(g_files.handles[n])->SetOwner(nullptr);
    while (g_pVezRes) {
        CResource* resource = ResourceOf(g_pVezRes->Find(id));
        if (resource == nullptr || resource->ReferenceCount() == 0) break;
        g_pVezRes->Release(id);
    }
    g_files.handles[n] = nullptr;
}

void ReleaseAll() {
    if (g_files.handles == nullptr) return;
    for (std::int32_t n = 0; n < g_files.count; ++n)
        UnloadResource(n);
}

void Shutdown() {
    MemDelete(g_files.handles);
    g_files.handles = nullptr;
    g_files.count = 0;
    delete g_files.loader;
    g_files.loader = nullptr;
}

CSectionLoader* Loader() {
    return g_files.loader;
}

} // namespace Qeb_RSRC

std::int32_t ReadFileToSection(std::int32_t section, std::int32_t n, std::int32_t first,
                               std::int32_t count) {
    return Qeb_RSRC::LoadResourcePart(section, n, first, count);
}

std::int32_t ReadFilePartToSection(std::int32_t section, std::int32_t n, std::int32_t first,
                                   std::int32_t count) {
    return Qeb_RSRC::LoadResourcePart(section, n, first, count);
}
