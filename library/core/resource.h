// CResource: the base of every loadable resource. A resource is attached to one directory entry
// of a CTR file, loads that entry's data into resource-manager memory at once or through the
// file thread, counts its references, tells an owner when queued data arrives and gives its
// memory back when unloaded. Its data can also be read into the caller's memory, or be a slice
// of a container resource's data (the elements of a list).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/lockable.h"
#include "core/resource_id.h"
#include "plat/kernel.h"

class CMEM;
class CResource;

// Where data lies: a memory block and an offset into it. The address is the block's address
// plus the offset and holds only while the block's lock count is raised.
struct ResourceData {
    CMEM* handle = nullptr;
    std::uint32_t offset = 0;
};

// A read position in a block of list data, and the offset where what may be read ends.
struct ResourceCursor {
    CMEM* handle = nullptr;
    std::uint32_t offset = 0;
    std::uint32_t end = 0;
};

// The part of a file a load reads: the file offset of the entry's chunk (its data begins 8
// bytes on) and the number of bytes.
struct ResourceSpan {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// An object told when a resource's queued data has arrived. The call comes on the file thread
// while the resource's lock is held.
class CResourceOwner {
public:
    virtual void OnResourceData(ResourceId id, CResource& resource) = 0;
    virtual ~CResourceOwner() = default;
};

// Creation states.
namespace ResourceCreation {
constexpr std::int32_t kAttached = 0;
constexpr std::int32_t kWrongType = 1;
constexpr std::int32_t kNoEntry = 2;
} // namespace ResourceCreation

// The size of a list's sub-header: code, size and type header.
constexpr std::uint32_t kListSubHeaderSize = 24;

// Lowered by one at every load, LoadInto and container attachment, and stored in the resource
// so loaded: a smaller stamp is more recent. The resource manager resets it to 0xFFFFFFFF when it
// opens its root file.
extern std::atomic<std::uint32_t> g_ResourceUseStamp;
// Lowers the global use stamp and answers the new value.
std::uint32_t NextResourceUseStamp();

class CResource : public CLockable {
public:
    // Resources always live in library memory, whatever the program's global operator new
    // is, so that each has a memory handle (the owner of its block).
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);
    static void* operator new[](std::size_t size);
    static void operator delete[](void* pointer);

    CResource();
    // Waits for a pending load.
    ~CResource() override;

    // The resource's own lock, a critical section of the platform's (so that a journey test's
    // control sees the main thread hold it). A thread that must not wait (the file thread
    // choosing memory to free) can try it instead.
    void Lock() override { plat::EnterCriticalSection(&m_lock); }
    void Unlock() override { plat::LeaveCriticalSection(&m_lock); }
    bool TryLock() { return plat::TryEnterCriticalSection(&m_lock) != 0; }

    // Data arrived (at once, or delivered): see the class's loading road.
    virtual void OnLoaded(const ResourceData& source, std::uint32_t ignored, std::uint32_t length);
    // The file thread's read completion ends here: OnLoaded, then the owner's notification.
    virtual void Deliver();
    // Waits for a pending load; otherwise loads now and synchronously, whatever the manager's
    // asynchronous flag says.
    virtual void Load();
    // Waits, running the resource manager's poll, until no load is pending.
    virtual void WaitLoaded();
    // Starts a load when the data is neither resident nor pending.
    virtual void LoadNow();
    // Gives the data back (after waiting for a pending load); the resource stays attached.
    virtual void Unload();
    virtual const ResourceData* GetData();
    // Drops one reference; the last unloads the data (and, when the manager removes resources
    // automatically, deletes the resource). The caller holds one lock count on the resource's
    // handle (the manager's Release takes it): a Release that does not delete gives it back.
    virtual void Release();
    virtual void OnData() {}
    virtual void OnUnload() {}
    // The entry's 16-byte type header.
    virtual void TakeHeader(const std::uint8_t* header);
    virtual void SetType();
    virtual std::uint32_t GetSize();
    // 1 when referenced and not loading, or when forced ready.
    virtual std::int32_t IsReady();
    virtual std::int32_t IsBusy();
    virtual std::int32_t DataState();

    // Clears every field, sets the type and takes the current use stamp.
    void Reset();
    // Attaches to the id's entry through the resource manager; with state 0, loads when asked
    // and takes the first reference.
    void Attach(ResourceId id, std::int32_t loadNow);
    // 1 when attached; otherwise the resource is deleted (taken out of the manager's chain
    // first when it was linked) and the answer is 0. Nothing of it may be touched then.
    std::int32_t CheckCreated();
    // The object told at each delivery (null: none).
    void SetOwner(CResourceOwner* owner);
    // Reads length bytes, from offset bytes into the entry's data, into the start of the
    // destination block; never makes the resource resident and charges nothing. Nothing is
    // read for a resource that lives in a container. Answers the new use stamp.
    std::uint32_t LoadInto(CMEM* destination, std::uint32_t offset, std::uint32_t length);
    // This resource's data is the slice of the container's block at the cursor; the cursor
    // moves past it. 0, or 1 (creation state 1) when the slice does not fit the cursor's end.
    std::int32_t AttachToContainer(ResourceCursor& cursor, CMEM* container);
    // Reads the 24-byte sub-header at the header cursor: another code than this resource's
    // (or a sub-header outside the table) refuses with 1 and creation state 1; otherwise takes
    // its size and type header and attaches to the data cursor's slice.
    std::int32_t AttachListElement(ResourceCursor& header, ResourceCursor& data, CMEM* container);
    // Leaves the container's slice (after waiting for a pending load).
    void DetachFromContainer();

    // The handle of this object's block.
    CMEM* Handle() const;
    ResourceId Id() const { return m_id; }
    std::uint32_t Type() const { return m_type; }
    std::uint32_t TypeCode() const { return ResourceTypeCode(m_type); }
    std::uint32_t FormatValue() const { return m_format; }
    std::int32_t CreationState() const { return m_creationState; }
    std::uint32_t ReferenceCount() const { return m_refCount.load(); }
    bool IsResident() const { return m_resident.load() != 0; }
    bool IsExternal() const { return m_external != 0; }
    std::uint32_t PendingLength() const { return m_pending.load(); }
    std::uint32_t UseStamp() const { return m_useStamp.load(); }
    std::uint32_t FileOffset() const { return m_offset; }
    std::uint32_t ContainerUses() const { return m_containerUses.load(); }
    CMEM* Container() const { return m_container; }
    // Set when a synchronous read still came up short after its retries: the data holds the
    // bytes that arrived and zeros after them.
    bool LoadFailed() const { return m_loadFailed.load() != 0; }
    void AddReference() { m_refCount.fetch_add(1); }
    // A hold on resident data that a caller reads across calls: the use count (the count a
    // container's slices raise) keeps the manager from unloading the data for memory, and each
    // hold renews the use stamp.
    void RaiseUses() {
        m_useStamp = NextResourceUseStamp();
        m_containerUses.fetch_add(1);
    }
    void LowerUses() {
        if (m_containerUses != 0) m_containerUses.fetch_sub(1);
    }
    void SetForcedReady(std::int32_t flag) { m_forcedReady = flag; }

protected:
    friend class CVezRes;

    // Runs the owner's notification (under the lock, on the delivering thread).
    void NotifyOwner();
    // Gives back the lock that a queued read into a caller's block holds on it.
    void ReleaseReadTarget();

    plat::CRITICAL_SECTION m_lock;
    // The handle of this object's block, found once when it is attached: finding it touches
    // the handle, which the file thread may be locking by then.
    CMEM* m_handle = nullptr;
    CResourceOwner* m_owner = nullptr;
    CMEM* m_ownerHandle = nullptr;
    std::atomic<std::uint32_t> m_useStamp{0};
    std::int32_t m_forcedReady = 0;
    std::atomic<std::uint32_t> m_pending{0};
    CMEM* m_container = nullptr;
    std::atomic<std::uint32_t> m_containerUses{0};
    std::atomic<std::uint32_t> m_refCount{0};
    std::atomic<std::int32_t> m_resident{0};
    std::int32_t m_external = 0;
    std::atomic<std::uint32_t> m_size{0};
    std::uint32_t m_offset = 0;
    ResourceId m_id = 0;
    ResourceData m_second; // the table part of a list
    ResourceData m_data;
    std::uint32_t m_format = 0;
    std::uint32_t m_type = ResourceType::kNone;
    // Read without the lock by the manager's Get while a list may be refusing on the file
    // thread.
    std::atomic<std::int32_t> m_creationState{ResourceCreation::kAttached};
    // A caller's block that a queued read is filling, locked until the read completes.
    CMEM* m_readTarget = nullptr;
    std::atomic<std::int32_t> m_loadFailed{0};
};

// The resource object of a handle (resources are never moved: their blocks stay locked).
CResource* ResourceOf(CMEM* handle);

// Little-endian reads of type headers and data.
inline std::uint16_t ReadLE16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t ReadLE32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}
