// Resource tables and driver resources. A device driver that converts or holds resource data
// keeps a CResourceTable: one page per open CTR file and one slot per directory entry in each
// page, so that a resource is found by its id without searching. The graphics drivers derive
// from CImageTable, the sound drivers from CSampleTable. CDriverResource is the resource whose
// loading, unloading and readiness go through the current graphics or sound driver.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "core/lockable.h"
#include "core/memory_handle.h"
#include "core/resource.h"

class CMEM;
class CResourceTable;

// The current drivers' handles (0 when there is none). A driver's block starts with its
// CResourceTable part: every driver derives from its table layer first.
extern std::atomic<CMEM*> g_hPrimaryDriver;
extern std::atomic<CMEM*> g_hSoundDriver;
// Raised by one at each draw that finds its image ready (the image keeps the value it saw);
// the Direct3D driver adds its own count of uses per scene.
extern std::atomic<std::uint32_t> g_ImageUseCounter;
// Raised once at the end of each textured polygon, sprite or bitmap draw of the software
// renderers and once per Direct3D scene.
extern std::atomic<std::uint32_t> g_DrawCounter;

// No slot, in the chain links.
constexpr std::int32_t kNoSlot = -1;

// Slot states the table itself reads (the drivers give the others their meaning).
namespace SlotState {
constexpr std::uint32_t kEmpty = 0;
constexpr std::uint32_t kPrepared = 8;
} // namespace SlotState

struct CIndexSlot {
    std::int32_t prev = kNoSlot;
    std::int32_t next = kNoSlot;
    std::int32_t self = 0;
    CMEM* value = nullptr;
};

// A list container over an array of slots that can be chained into a used list. The array is
// one movable block; every operation locks the list and the array around its work.
class CIndexList : public CLockable {
public:
    CIndexList() = default;
    ~CIndexList() override;

    // Allocates count slots of the class's slot size, each initialised; answers the block.
    virtual CMEM* MakeSlots(std::uint32_t count);

    // Makes n slots (each knowing its index) in place of none.
    void SetCount(std::uint32_t n);
    void FreeSlots();
    // Slot i gets the value and becomes the head of the used chain.
    void PushFront(CMEM* value, std::int32_t i);
    // Slot i gets the value and is chained behind slot after.
    void InsertAfter(CMEM* value, std::int32_t i, std::int32_t after);
    // Takes slot i out of the chain, moving the head on when it was the head.
    void Unlink(std::int32_t i);
    // Exchanges the chain positions of two slots.
    void Swap(std::int32_t a, std::int32_t b);
    // The last slot of the chain (following next links from the head; kNoSlot when empty).
    std::int32_t Tail();
    CMEM* HeadValue();
    CMEM* TailValue();

    std::uint32_t Count() const { return m_count; }
    std::uint32_t SlotSize() const { return m_slotSize; }
    std::int32_t Head() const { return m_head; }
    CMEM* Slots() const { return m_slots; }

    // The copies' word routines: n bytes, n / 2 16-bit words or n / 4 32-bit words.
    static void CopyBytes(void* to, const void* from, std::uint32_t n);
    static void CopyWords16(void* to, const void* from, std::uint32_t n);
    static void CopyWords32(void* to, const void* from, std::uint32_t n);
    static void FillBytes(void* to, std::uint8_t value, std::uint32_t n);
    static void FillWords16(void* to, std::uint16_t value, std::uint32_t n);
    static void FillWords32(void* to, std::uint32_t value, std::uint32_t n);

protected:
    // Allocates count slots of slotSize bytes and constructs each as a Slot.
    template <typename Slot> CMEM* MakeSlotsOf(std::uint32_t count);
    // Slot i of a locked array.
    CIndexSlot* At(std::uint8_t* base, std::int32_t i) const {
        return reinterpret_cast<CIndexSlot*>(base + std::size_t(i) * m_slotSize);
    }
    bool Valid(std::int32_t i) const { return i >= 0 && std::uint32_t(i) < m_count; }

    CMEM* m_slots = nullptr;
    std::uint32_t m_slotSize = sizeof(CIndexSlot);
    std::uint32_t m_count = 0;
    std::int32_t m_head = kNoSlot;
};

struct CResourceSlot : CIndexSlot {
    // A word for the driver, cleared at start (the sound drivers keep a per-sample handle).
    std::uintptr_t word = 0;
    std::uint32_t state = SlotState::kEmpty;
};

// The slots of one CTR file's resources, slot = entry number - 1.
class CResourcePage : public CIndexList {
public:
    CResourcePage() { m_slotSize = sizeof(CResourceSlot); }
    CMEM* MakeSlots(std::uint32_t count) override;

    // Unloads the resource of slot i when it can go; 1 when it went.
    virtual std::int32_t TryUnload(std::int32_t i);
    // The slot whose resource waited longest, when its age is at least age (which is raised
    // to it); 1 when one was found.
    virtual std::int32_t FindOldest(std::int32_t& age, std::int32_t& index);
    // Takes over another page's chain and slots (a driver replacing another).
    virtual void CopyFrom(CResourcePage& other);

    // The slot's state and resource (kEmpty and null outside the page).
    std::uint32_t StateOf(std::int32_t i);
    void SetState(std::int32_t i, std::uint32_t state);
    // The driver's word of the slot (0 outside the page).
    std::uintptr_t WordOf(std::int32_t i);
    void SetWord(std::int32_t i, std::uintptr_t word);
    CMEM* ResourceAt(std::int32_t i);
    // Unload of every resource of the used chain.
    void UnloadAll();
    // Empties the chain and loads each resource that was in it again.
    void ReloadAll();

    std::uint32_t lastKnownCount = 0;

protected:
    // The resources of the used chain, head first (at most count).
    std::uint32_t Chained(CMEM** out, std::uint32_t capacity);
};

// The pages of the sound drivers: samples are never unloaded by age.
class CSamplePage : public CResourcePage {
public:
    std::int32_t TryUnload(std::int32_t) override { return 0; }
    std::int32_t FindOldest(std::int32_t&, std::int32_t&) override { return 0; }
};

// The pages of the graphics drivers: the image that waited longest goes first.
class CImagePage : public CResourcePage {
public:
    std::int32_t TryUnload(std::int32_t i) override;
    std::int32_t FindOldest(std::int32_t& age, std::int32_t& index) override;
    void CopyFrom(CResourcePage& other) override;
};

class CDriverResource;

class CResourceTable {
public:
    // Drivers live in library memory, so that each has a handle.
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);

    CResourceTable() = default;
    CResourceTable(const CResourceTable&) = delete;
    CResourceTable& operator=(const CResourceTable&) = delete;

    // count new pages of the driver's kind.
    virtual CResourcePage** AllocPages(std::uint16_t count) = 0;
    // Deletes every page and its slots.
    virtual ~CResourceTable();
    // The driver's four resource operations. Register: whether the driver takes the resource;
    // out names the block to read into (none: resource-manager memory). Prepare: the data
    // arrived; out is the data the resource keeps and size its size. Release: the driver
    // gives up its data of the id; whether it was the driver's to free. Convert: makes the
    // driver's own form of the data into out.
    virtual bool RegisterResource(CDriverResource& resource, ResourceData& out) = 0;
    virtual void PrepareResource(ResourceData& out, CDriverResource& resource,
                                 const ResourceData& data, std::uint32_t& size) = 0;
    virtual bool ReleaseResource(ResourceId id, CMEM* data) = 0;
    virtual void ConvertResource(ResourceData& out, CDriverResource& resource,
                                 const ResourceData& data) = 0;

    // Pages for the root and its children (made anew when the count changes).
    void SetPageCount(std::uint32_t children);
    // The file's page gets exactly that many slots; answers the slot size.
    std::uint32_t SizePage(std::uint32_t fileIndex, std::uint32_t entries);
    // Pages and slots for the current manager's root and its open children.
    void SizeFromResources();
    // The resource's slot becomes the head of its page's used chain.
    void Add(CResource& resource);
    // The id's slot goes empty and leaves the chain.
    void Remove(ResourceId id);
    std::int32_t IsPrepared(const CResource& resource);
    void UnloadAll();
    // Unloads the image that waited longest; 1 when memory was freed.
    std::int32_t FreeOldest();

    std::uint16_t PageCount() const { return m_pageCount; }
    // The page of a file index, or null.
    CResourcePage* Page(std::uint32_t fileIndex) const;

protected:
    void DeletePages();

    CResourcePage** m_pages = nullptr;
    std::uint16_t m_pageCount = 0;
    std::uint32_t m_slotSize = 0;
};

// The table layer of the graphics drivers.
class CImageTable : public CResourceTable {
public:
    CResourcePage** AllocPages(std::uint16_t count) override;
    // Every page takes over the other table's page of the same index.
    virtual void CopyFrom(CResourceTable& other);
};

// The table layer of the sound drivers.
class CSampleTable : public CResourceTable {
public:
    CResourcePage** AllocPages(std::uint16_t count) override;
    // Unloads every sample still held and clears the current sound driver.
    ~CSampleTable() override;
    // A sample arrived while plays of it wait: the sound driver tries its queued play requests
    // again (1 when it did).
    virtual std::int32_t RetryQueue() { return 0; }
};

// The table of a driver handle (the handle's lock count is the caller's to raise).
CResourceTable* TableOf(CMEM* driver);

// A movable block of library memory for a slot array (locked once; the caller unlocks it).
CMEM* AllocateSlotBlock(std::uint32_t bytes);

template <typename Slot> CMEM* CIndexList::MakeSlotsOf(std::uint32_t count) {
    m_slotSize = sizeof(Slot);
    CMEM* block = AllocateSlotBlock(count * m_slotSize);
    auto* base = static_cast<std::uint8_t*>(block->Address());
    for (std::uint32_t i = 0; i < count; ++i)
        new (base + std::size_t(i) * m_slotSize) Slot();
    block->Unlock();
    return block;
}

// Data states.
namespace DriverDataState {
constexpr std::uint32_t kNone = 0;
constexpr std::uint32_t kLoaded = 1;    // as loaded, in resource-manager memory
constexpr std::uint32_t kConverted = 3; // converted, owned by the driver
} // namespace DriverDataState

class CDriverResource : public CResource {
public:
    // Loading, unloading and readiness through the current driver of the resource's kind,
    // whose handle is locked meanwhile.
    void OnLoaded(const ResourceData& source, std::uint32_t ignored, std::uint32_t length) override;
    void LoadNow() override;
    void Unload() override;
    std::int32_t IsBusy() override { return static_cast<std::int32_t>(m_driverPending.load()); }
    std::int32_t DataState() override { return static_cast<std::int32_t>(m_dataState.load()); }

    virtual void DriverOnLoaded(CResourceTable* driver);
    virtual void DriverLoadNow(CResourceTable* driver);
    virtual void DriverUnload(CResourceTable* driver);

    // The driver-loaded flag; starts the load or the conversion that makes it so.
    std::int32_t DriverIsReady(CResourceTable* driver);
    // Unloads when the driver holds the data, and clears the driver-loaded flag.
    void Evict();
    std::int32_t IsReadyGraphics();
    // 0 when there is no sound driver.
    std::int32_t IsReadySound();

    // The current driver handle of the resource's kind (graphics, unless overridden).
    virtual CMEM* DriverHandle() const { return g_hPrimaryDriver.load(); }

    std::uint32_t DriverPending() const { return m_driverPending.load(); }
    void SetDriverPending(std::uint32_t value) { m_driverPending = value; }
    bool DriverLoaded() const { return m_driverLoaded.load() != 0; }
    void SetDriverLoaded(std::int32_t flag) { m_driverLoaded = flag; }
    void SetDataState(std::uint32_t state) { m_dataState = state; }
    // The draw code's stamp of last use (g_ImageUseCounter when drawn).
    std::uint32_t LastUsed() const { return m_lastUsed.load(); }
    void SetLastUsed(std::uint32_t stamp) { m_lastUsed = stamp; }
    // g_DrawCounter minus the last use, signed: an image stamped after the counter was read is
    // the newest, not the oldest.
    std::int32_t Age() const;

protected:
    // The driver answered out for the loaded data: when it is another block, the loaded one
    // (in resource-manager memory) is given back and the driver's kept.
    void TakeDriverData(const ResourceData& out);

    std::atomic<std::uint32_t> m_driverPending{0};
    std::atomic<std::int32_t> m_driverLoaded{0};
    std::atomic<std::uint32_t> m_dataState{DriverDataState::kNone};
    // Samples count their plays here.
    std::atomic<std::uint32_t> m_lastUsed{0};
    // The data was read into resource-manager memory (not into a block the driver named).
    std::int32_t m_inManagerMemory = 0;

private:
    // DriverLoadNow's part for a resource that is not an element of a list, under its lock.
    void LoadOwnData(CResourceTable* driver);
};
