// The resource manager's memory and reads: the budget, the choice of resources to unload when
// a request does not fit, and the reads of entry data at once (with retries) or through the
// file thread.
//
// Allocate runs on the main thread and, when a delivered resource or a driver needs memory, on
// the file thread. The bytes-used count is atomic and the choice of a victim is made under the
// chain lock, so the two threads never pick and unload at once. The file thread never waits for
// work that only it can do: it passes over resources with a load in flight and over samples
// (whose unloading waits for their plays), and only tries the locks of the others.
#include <cstring>
#include <vector>

#include "core/assertion.h"
#include "core/memory_broker.h"
#include "core/output_stream.h"
#include "core/poll_wait.h"
#include "core/resource_manager.h"
#include "core/resource_table.h"
#include "plat/kernel.h"

bool CVezRes::Fits(std::uint32_t n) const {
    const std::uint32_t budget = m_budget;
    return budget == 0 || std::uint64_t{m_bytesUsed} + n <= budget;
}

bool CVezRes::TryCharge(std::uint32_t n) {
    std::uint32_t used = m_bytesUsed.load();
    for (;;) {
        const std::uint32_t budget = m_budget;
        if (budget != 0 && std::uint64_t{used} + n > budget) return false;
        if (m_bytesUsed.compare_exchange_weak(used, used + n)) return true;
    }
}

CMEM* CVezRes::NewBlock(std::uint32_t n) {
    CMEM* block = nullptr;
    if (g_pMemBroker == nullptr || !g_pMemBroker->Allocate(block, n, 1, 1, nullptr)) {
        ReportAssertion("fEnoughMemory", "CTMEM", 40);
    }
    block->Lock();
    return block;
}

void CVezRes::Free(CMEM* block) {
    if (block && g_pMemBroker) g_pMemBroker->Free(block);
}

void CVezRes::ReleaseBytes(std::uint32_t n) {
    std::uint32_t used = m_bytesUsed.load();
    while (!m_bytesUsed.compare_exchange_weak(used, used > n ? used - n : 0)) {
    }
}

// ---- choosing what to unload ---------------------------------------------------------------

bool CVezRes::IsCandidate(CResource& resource, bool fileThread) {
    const std::int32_t state = resource.DataState();
    if (state == 3 || state == 4 || !resource.IsResident() || resource.ContainerUses() != 0 ||
        resource.IsBusy() != 0) {
        return false;
    }
    if (fileThread && (resource.PendingLength() != 0 ||
                       SameResourceType(resource.Type(), ResourceType::kEffect))) {
        return false;
    }
    return true;
}

void CVezRes::Consider(CResource& resource, std::uint32_t n, Victim& best) {
    const std::uint32_t size = resource.GetSize();
    const std::uint32_t refs = resource.ReferenceCount();
    // One that covers the request wins when it is larger than the best so far; otherwise the
    // fewer references win.
    const bool take = size >= n ? size > best.size || refs < best.refs : refs < best.refs;
    if (take) best = {&resource, size, refs};
}

bool CVezRes::UnloadVictim(std::uint32_t n, ResourceId requester, bool fileThread) {
    CResource* victim = nullptr;
    {
        std::lock_guard lock(m_chainLock);
        Victim best;
        CLoadedWalk walk;
        for (CTRDirEntry* entry = walk.First(m_root); entry; entry = walk.Next()) {
            CResource* r = ResourceOf(entry->resource);
            if (r == nullptr || r->Id() == requester) continue;
            if (!fileThread) {
                if (IsCandidate(*r, false)) Consider(*r, n, best);
            } else if (r->TryLock()) {
                // One the main thread is working on is passed over.
                if (IsCandidate(*r, true)) Consider(*r, n, best);
                r->Unlock();
            }
        }
        victim = best.resource;
        if (victim == nullptr) return false;
        if (fileThread) {
            if (!victim->TryLock()) return false;
            const bool candidate = IsCandidate(*victim, true);
            if (candidate) victim->Unload();
            victim->Unlock();
            return candidate;
        }
    }
    // The main thread unloads outside the chain lock: the unload may wait for a load the
    // file thread is delivering. Only the main thread deletes resources, so the victim stays.
    victim->Unload();
    return true;
}

bool CVezRes::WaitAndUnload(std::uint32_t n, ResourceId requester) {
    std::vector<CMEM*> loaded;
    {
        std::lock_guard lock(m_chainLock);
        CLoadedWalk walk;
        for (CTRDirEntry* entry = walk.First(m_root); entry; entry = walk.Next()) {
            if (entry->resource && ResourceOf(entry->resource)->Id() != requester)
                loaded.push_back(entry->resource);
        }
    }
    Victim best;
    for (CMEM* handle : loaded) {
        CResource* r = ResourceOf(handle);
        bool waited = false;
        if (r->PendingLength() != 0) {
            r->WaitLoaded();
            waited = true;
        } else if (auto* d = dynamic_cast<CDriverResource*>(r)) {
            const std::int32_t state = d->DataState();
            if (state != 1 && state != 2 && !d->DriverLoaded() && d->DriverPending() != 0) {
                while (!d->DriverLoaded() && d->DriverPending() != 0)
                    WaitForFileRequest(kPollWaitLookAgainMs);
                waited = true;
            }
        }
        if (waited && Fits(n)) return true;
        if (IsCandidate(*r, false)) Consider(*r, n, best);
    }
    if (best.resource == nullptr) return false;
    best.resource->Unload();
    return true;
}

CMEM* CVezRes::Allocate(std::uint32_t n, ResourceId id) {
    const bool fileThread = IsFileThread();
    for (;;) {
        if (TryCharge(n)) return NewBlock(n);
        if (UnloadVictim(n, id, fileThread)) continue;
        if (!fileThread && WaitAndUnload(n, id)) continue;
        // Nothing can go and nothing is loading: the request is served over the budget.
        if (cerr) {
            *cerr << "Run out of memory and cannot remove any resources to free up space - "
                     "allocating over the budget\n";
        }
        m_bytesUsed.fetch_add(n);
        return NewBlock(n);
    }
}

// ---- reads ---------------------------------------------------------------------------------

void CVezRes::ReadWithRetries(void* buffer, const ResourceSpan& span, CResource& resource,
                              bool dest) {
    const char* name = dest ? "CVezRes::LoadDest" : "CVezRes::Load";
    const std::uint32_t at = span.offset + kCtrChunkHeaderSize;
    auto read = [&] { return m_root ? m_root->Read(buffer, span.size, at, resource.Id()) : 0u; };
    std::uint32_t count = read();
    for (std::uint32_t retries = 0; count < span.size && retries < kResourceReadRetries;
         ++retries) {
        if (cerr) {
            if (dest) {
                *cerr << "Failed to load ";
                cerr->PutResourceId(resource.Id());
                *cerr << "\n";
            }
            *cerr << name << " - read failed, expected " << span.size << ", got " << count
                  << ", retrying\n";
        }
        count = read();
    }
    if (count < span.size) {
        if (cerr) *cerr << name << " - read failed; retry count exceeded\n";
        // The bytes that arrived are kept; the rest must not be stale memory.
        std::memset(static_cast<std::uint8_t*>(buffer) + count, 0, span.size - count);
        resource.m_loadFailed = 1;
    }
}

std::int32_t CVezRes::LoadDest(const ResourceSpan& span, ResourceData& data, CResource& resource) {
    CMEM* block = Allocate(span.size, resource.Id());
    data = {block, 0};
    resource.m_loadFailed = 0;
    void* address = block->Address();
    if (GetAsync() && m_root) {
        m_root->ReadAsync(address, span.size, span.offset + kCtrChunkHeaderSize, resource.Id(),
                          resource.Handle());
        return 0;
    }
    ReadWithRetries(address, span, resource, true);
    return 1;
}

std::int32_t CVezRes::Load(const ResourceSpan& span, const ResourceData& destination,
                           CResource& resource) {
    resource.m_loadFailed = 0;
    if (destination.handle == nullptr) return 1;
    auto* address = static_cast<std::uint8_t*>(destination.handle->Lock()) + destination.offset;
    if (GetAsync() && m_root) {
        // The block stays locked until the read has filled it (the delivery lets it go).
        resource.m_readTarget = destination.handle;
        m_root->ReadAsync(address, span.size, span.offset + kCtrChunkHeaderSize, resource.Id(),
                          resource.Handle());
        return 0;
    }
    ReadWithRetries(address, span, resource, false);
    destination.handle->Unlock();
    return 1;
}
