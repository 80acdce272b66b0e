// CResource: attaching to an entry, loading at once or through the file thread, delivery,
// references, unloading and container slices.
#include "core/resource.h"

#include <cstring>

#include "core/memory_broker.h"
#include "core/memory_handle.h"
#include "core/poll_wait.h"
#include "core/resource_manager.h"
#include "plat/kernel.h"

// Takes a resource from its directory entry through loading to resident data, and back out on the
// last reference. A load sets the pending length before asking the manager to read. OnLoaded then
// marks the data resident and clears that length last, called straight from LoadNow when the read
// is already done, or from Deliver for a queued one. Waiting code watches the pending length, and
// the code here changes pending, resident and data fields under the object's lock. List elements
// skip the read and take slices of their container's block.
std::atomic<std::uint32_t> g_ResourceUseStamp{0xFFFFFFFF};

// fetch_sub answers the old value, so one less is what this call stored: from 0xFFFFFFFF the first
// stamp is 0xFFFFFFFE.
std::uint32_t NextResourceUseStamp() {
    return g_ResourceUseStamp.fetch_sub(1) - 1;
}

CResource* ResourceOf(CMEM* handle) {
    return handle ? static_cast<CResource*>(handle->Address()) : nullptr;
}

void* CResource::operator new(std::size_t size) {
    return MemNew(size);
}
void CResource::operator delete(void* pointer) {
    MemDelete(pointer);
}
void* CResource::operator new[](std::size_t size) {
    return MemNew(size);
}
void CResource::operator delete[](void* pointer) {
    MemDelete(pointer);
}

CResource::CResource() {
    plat::InitializeCriticalSection(&m_lock);
}

// The lock must outlive any pending delivery, which enters it. From a destructor, this class's
// WaitLoaded runs even if a derived class overrides it.
CResource::~CResource() {
    WaitLoaded();
    plat::DeleteCriticalSection(&m_lock);
}

CMEM* CResource::Handle() const {
    return m_handle ? m_handle : CMemBroker::HandleOf(this);
}

// ---- fields and attachment -----------------------------------------------------------------

void CResource::Reset() {
    CLockGuard guard(*this);
    m_owner = nullptr;
    m_ownerHandle = nullptr;
    m_forcedReady = 0;
    m_pending = 0;
    m_container = nullptr;
    m_containerUses = 0;
    m_refCount = 0;
    m_resident = 0;
    m_external = 0;
    m_size = 0;
    m_offset = 0;
    m_id = 0;
    m_second = {};
    m_data = {};
    m_format = 0;
    m_creationState = ResourceCreation::kAttached;
    m_loadFailed = 0;
    SetType();
    // Read without lowering, so a reset doesn't count as a use.
    m_useStamp = g_ResourceUseStamp.load();
}

void CResource::SetType() {
    m_type = ResourceType::kNone;
}

void CResource::TakeHeader(const std::uint8_t*) {}

void CResource::Attach(ResourceId id, std::int32_t loadNow) {
    // Reset leaves m_handle alone, so the lookup is done once and survives a later attach.
    if (m_handle == nullptr) m_handle = CMemBroker::HandleOf(this);
    Reset();
    m_creationState =
        g_pVezRes ? g_pVezRes->AttachEntry(MaskResourceId(id), *this) : ResourceCreation::kNoEntry;
    if (m_creationState != ResourceCreation::kAttached) return;
    if (loadNow) LoadNow();
    // A list whose elements refused has become state 1 while loading.
    if (m_creationState == ResourceCreation::kAttached) AddReference();
}

std::int32_t CResource::CheckCreated() {
    switch (m_creationState) {
    case ResourceCreation::kAttached:
        return 1;
    case ResourceCreation::kWrongType:
        // The entry was chained to this object: take it out before the object goes.
        if (g_pVezRes) g_pVezRes->Remove(Handle());
        delete this;
        return 0;
    default:
        delete this;
        return 0;
    }
}

void CResource::SetOwner(CResourceOwner* owner) {
    CLockGuard guard(*this);
    m_owner = owner;
    m_ownerHandle = owner ? CMemBroker::HandleOf(owner) : nullptr;
}

// ---- loading -------------------------------------------------------------------------------

void CResource::LoadNow() {
    CLockGuard guard(*this);
    // Makes a repeated call harmless: no second read starts for data that is present or on its
    // way.
    if (m_resident || m_pending) return;
    if (m_container) {
        CMemLock container(m_container);
        container.get<CResource>()->LoadNow();
    } else if (m_size != 0) {
        // Clears what an earlier LoadInto left set; otherwise OnLoaded would take its external
        // branch and never mark the data resident.
        m_external = 0;
        // Set before the request because Deliver passes this value on as the length. When LoadDest
        // answers 0 it stays set until a delivery clears it.
        m_pending = m_size.load();
        if (g_pVezRes && g_pVezRes->LoadDest({m_offset, m_size}, m_data, *this)) {
            OnLoaded(m_data, 0, m_size);
        }
    } else {
        // Nothing to read: resident at once, without data.
        m_data = {};
        m_resident = 1;
        OnData();
    }
    m_useStamp = NextResourceUseStamp();
}

void CResource::Load() {
    if (m_pending) {
        WaitLoaded();
        return;
    }
    // The flag belongs to the manager and is shared by its loads, so it is off only around this
    // one and then put back.
    const std::int32_t async = g_pVezRes ? g_pVezRes->GetAsync() : 0;
    if (g_pVezRes) g_pVezRes->SetAsync(0);
    LoadNow();
    if (g_pVezRes) g_pVezRes->SetAsync(async);
}

// Call this without holding the lock. The critical section counts nested entries, so a single
// Unlock would still shut out the delivering thread, and the pending length would never clear.
void CResource::WaitLoaded() {
    Lock();
    while (m_pending != 0) {
        Unlock();
        if (g_pVezRes) g_pVezRes->Poll();
        WaitForFileRequest(kPollWaitLookAgainMs);
        Lock();
    }
    Unlock();
}

void CResource::OnLoaded(const ResourceData& source, std::uint32_t, std::uint32_t length) {
    CLockGuard guard(*this);
    // The bytes went into the caller's block, so the resource's own data and resident flag stay as
    // they were and OnData isn't run.
    if (m_external) {
        m_pending = 0;
        return;
    }
    // Copies only when the resource has no block yet and the source names one. LoadNow and Deliver
    // pass m_data itself, so they skip this.
    if (length != 0 && m_data.handle == nullptr && source.handle && g_pVezRes) {
        CMEM* block = g_pVezRes->Allocate(length, m_id);
        CMemLock from(source.handle);
        std::memcpy(block->Address(), from.get<std::uint8_t>() + source.offset, length);
        m_data = {block, 0};
    }
    // The allocation left the block locked for the read; from now on it may move.
    if (m_data.handle) m_data.handle->Unlock();
    m_resident = 1;
    // Runs before the pending length clears: IsReady reads that length without the lock and must
    // not answer 1 while OnData is still working.
    OnData();
    m_pending = 0;
}

void CResource::ReleaseReadTarget() {
    if (m_readTarget) {
        m_readTarget->Unlock();
        m_readTarget = nullptr;
    }
}

// The owner's block is locked around the call so that it can't move while its method runs.
void CResource::NotifyOwner() {
    if (m_owner == nullptr) return;
    if (m_ownerHandle) m_ownerHandle->Lock();
    m_owner->OnResourceData(m_id, *this);
    if (m_ownerHandle) m_ownerHandle->Unlock();
}

void CResource::Deliver() {
    Lock();
    // The caller's block is let go before the pending length clears: once it is clear the
    // caller may free the block.
    ReleaseReadTarget();
    OnLoaded(m_data, 0, m_pending);
    NotifyOwner();
    Unlock();
}

std::uint32_t CResource::LoadInto(CMEM* destination, std::uint32_t offset, std::uint32_t length) {
    WaitLoaded();
    CLockGuard guard(*this);
    if (m_container == nullptr && g_pVezRes) {
        // Tells OnLoaded that the bytes aren't the resource's own. The offset counts from the
        // entry's: an entry at 4096 read from 100 starts at 4196.
        m_external = 1;
        m_pending = length;
        if (g_pVezRes->Load({m_offset + offset, length}, {destination, 0}, *this)) {
            OnLoaded(m_data, 0, length);
        }
    }
    m_useStamp = NextResourceUseStamp();
    return m_useStamp;
}

// ---- unloading and references --------------------------------------------------------------

void CResource::Unload() {
    WaitLoaded();
    CLockGuard guard(*this);
    if (!m_resident) return;
    // Only data of its own is given back; an element's data belongs to its container.
    if (m_id != 0 && m_size != 0 && m_data.handle && g_pVezRes) {
        g_pVezRes->ReleaseBytes(m_size);
        g_pVezRes->Free(m_data.handle);
    }
    // Size, offset and id are kept, so a later LoadNow can read the entry again.
    m_data = {};
    m_resident = 0;
    OnUnload();
}

void CResource::Release() {
    WaitLoaded();
    CMEM* handle = Handle();
    bool last = false;
    {
        // The lock is held only for the count, since Unload waits for pending loads and must start
        // with it free. fetch_sub answers the old count, so 1 means this was the last reference.
        CLockGuard guard(*this);
        // A count already at 0 stays there rather than wrapping to a huge count that would
        // keep the resource for ever.
        if (m_refCount != 0) last = m_refCount.fetch_sub(1) == 1;
    }
    if (last) Unload();
    const bool remove = last && g_pVezRes && g_pVezRes->AutoRemove();
    if (remove && m_id != 0) g_pVezRes->Remove(handle);
    // The lock count the caller took goes back in either case, so that the block is left
    // with only the one its allocation holds.
    if (handle) handle->Unlock();
    if (remove) delete this;
}

// ---- queries -------------------------------------------------------------------------------

const ResourceData* CResource::GetData() {
    return &m_data;
}

std::uint32_t CResource::GetSize() {
    return m_size;
}

// A forced flag overrides both tests. With one reference and 512 bytes pending the answer is 0, or
// 1 when forced. Residency isn't tested.
std::int32_t CResource::IsReady() {
    return (m_refCount != 0 && m_pending == 0) || m_forcedReady ? 1 : 0;
}

std::int32_t CResource::IsBusy() {
    return 0;
}

std::int32_t CResource::DataState() {
    return 1;
}

// ---- container slices ----------------------------------------------------------------------

std::int32_t CResource::AttachToContainer(ResourceCursor& cursor, CMEM* container) {
    CLockGuard guard(*this);
    // Added in 64 bits so that the sum can't wrap: offset 0xFFFFFFF0 plus size 0x20 would become
    // 0x10 in 32 bits and pass.
    if (std::uint64_t{cursor.offset} + m_size > cursor.end) {
        m_creationState = ResourceCreation::kWrongType;
        return 1;
    }
    m_container = container;
    m_data = {cursor.handle, cursor.offset};
    // Moves only on success: a 32-byte element at offset 64 leaves the cursor at 96 for the next
    // one.
    cursor.offset += m_size;
    m_useStamp = NextResourceUseStamp();
    m_resident = 1;
    AddReference();
    m_containerUses.fetch_add(1);
    OnData();
    return 0;
}

std::int32_t CResource::AttachListElement(ResourceCursor& header, ResourceCursor& data,
                                          CMEM* container) {
    CLockGuard guard(*this);
    if (header.handle == nullptr ||
        std::uint64_t{header.offset} + kListSubHeaderSize > header.end) {
        m_creationState = ResourceCreation::kWrongType;
        return 1;
    }
    std::uint8_t sub[kListSubHeaderSize];
    {
        CMemLock table(header.handle);
        std::memcpy(sub, table.get<std::uint8_t>() + header.offset, sizeof sub);
    }
    if (ReadLE32(sub) != TypeCode()) {
        m_creationState = ResourceCreation::kWrongType;
        return 1;
    }
    // The size must be set before AttachToContainer, which uses it to check and step over the
    // slice. Bytes 0 to 3 hold the code, 4 to 7 the size and 8 to 23 the type header.
    m_size = ReadLE32(sub + 4);
    TakeHeader(sub + 8);
    // Steps on before the slice is checked, so a slice that doesn't fit still leaves this cursor
    // past its sub-header.
    header.offset += kListSubHeaderSize;
    return AttachToContainer(data, container);
}

void CResource::DetachFromContainer() {
    WaitLoaded();
    CLockGuard guard(*this);
    // A second detach stops here, so the use count drops once per attachment. The reference that
    // AttachToContainer added isn't dropped here.
    if (!m_resident) return;
    m_resident = 0;
    m_data = {};
    if (m_containerUses != 0) m_containerUses.fetch_sub(1);
}
