// The sections memory: the record and handle tables, the private manager over one block of
// main memory, and the MRAM calls.
#include "port/sections.h"

#include <new>

#include "core/memory_broker.h"
#include "core/memory_manager.h"
#include "core/output_stream.h"
#include "core/subsystem.h"
#include "graphics/graphics_device.h"
#include "port/port_calls.h"

SectionRecord g_SectionRecords[kSectionCount];
CMEM* g_SectionHandles[kSectionCount] = {};
CMemoryManager* g_pSectionsManager = nullptr;

namespace {

// The block the manager hands out from, taken with the library's operator new.
void* g_sectionsBlock = nullptr;
std::uint32_t g_generation = 0;

void TraceMram(const char* name) {
    PortTrace(PortGroup::kMainRam, name, PortStatus::kFull);
}

// A section number the tables hold; any other is written to cerr and refused, so that a bad
// number never reaches past the tables.
bool ValidSection(std::int32_t section, const char* call) {
    if (section >= 0 && section < kSectionCount) return true;
    if (cerr) *cerr << "LibQeb : " << call << "() : Invalid section " << section << "\n";
    return false;
}

// Whether the section holds an allocation; a free one is written to cerr.
bool AllocatedSection(std::int32_t section, const char* call) {
    if (!(g_SectionRecords[section].flags.load() & SectionFlag::kFree) &&
        g_SectionHandles[section]) {
        return true;
    }
    if (cerr) *cerr << "LibQeb : " << call << "() : Section " << section << " is not allocated\n";
    return false;
}

// Gives the handles of the manager's remaining blocks back to its pool: the shared pool
// outlives the manager and its block, while a carved store is destroyed with the manager.
void ReturnBlockHandles(CMemoryManager& manager) {
    CHandlePool* pool = manager.Pool();
    CList& blocks = manager.Blocks();
    while (CListNode* link = blocks.head) {
        CMEM* block = HandleOfLink(link);
        blocks.Remove(link);
        block->lockCount.store(0);
        block->owner = nullptr;
        block->flags.store(kMemInPool);
        pool->GiveBack(block);
    }
}

} // namespace

std::uint32_t SetupMM(std::int32_t bytes) {
    PortTrace(PortGroup::kSetup, "SetupMM", PortStatus::kFull);
    // Sections still held from an earlier set-up are freed first, so that their handles go
    // back to the shared pool.
    ResetBuffer();
    for (SectionRecord& record : g_SectionRecords)
        record.flags.store(SectionFlag::kFree);

    const bool carved = LibSetupForm();
    if (bytes > static_cast<std::int32_t>(kSectionsManagerReserve) &&
        (carved || g_pMainHandlePool)) {
        const auto size = static_cast<std::uint32_t>(bytes);
        g_sectionsBlock = MemNew(size);
        std::uint8_t* region =
            static_cast<std::uint8_t*>(g_sectionsBlock) + kSectionsManagerReserve;
        void* object = MemNew(sizeof(CMemoryManager));
        g_pSectionsManager =
            carved ? new (object) CMemoryManager(region, size - kSectionsManagerReserve,
                                                 static_cast<CMEM*>(nullptr),
                                                 kSectionsCarvedHandles, kSectionsManagerFlags,
                                                 "Sections Memory Manager1", kSectionsAlignment)
                   : new (object) CMemoryManager(region, size - kSectionsManagerReserve,
                                                 g_pMainHandlePool, kSectionsManagerFlags,
                                                 "Sections Memory Manager1", kSectionsAlignment);
    } else if (cerr) {
        *cerr << "LibQeb : SetupMM() : No sections memory of " << bytes << " bytes\n";
    }
    return g_pGraphicsDevice ? g_pGraphicsDevice->SetImageMemoryLimit(kImageMemoryLimit) : 0;
}

std::int32_t Allocate(std::int32_t sectors) {
    TraceMram("Allocate");
    std::int32_t section = 0;
    while (section < kSectionCount &&
           !(g_SectionRecords[section].flags.load() & SectionFlag::kFree))
        ++section;
    if (section == kSectionCount) return -1;

    const std::uint64_t bytes = static_cast<std::uint64_t>(static_cast<std::uint32_t>(sectors))
                                << kSectorShift;
    CMEM* handle = nullptr;
    if (sectors < 0 || bytes > 0xFFFFFFFFu || g_pSectionsManager == nullptr ||
        !g_pSectionsManager->Allocate(handle, static_cast<std::uint32_t>(bytes), nullptr)) {
        if (cerr) *cerr << "LibQeb : Allocate() : Failed to allocate " << sectors << " sectors\n";
        return -1;
    }
    g_SectionHandles[section] = handle;
    SectionRecord& record = g_SectionRecords[section];
    record.number = static_cast<std::int16_t>(section);
    record.numberAgain = static_cast<std::int16_t>(section);
    record.sectors = static_cast<std::int16_t>(sectors);
    record.spare[0] = record.spare[1] = -1;
    record.spare[2] = record.spare[3] = 0;
    record.flags.store(SectionFlag::kAllocated);
    return section;
}

std::int32_t DeAllocate(std::int32_t section) {
    if (section == -1 || !ValidSection(section, "DeAllocate")) return 1;
    WaitSectionRead(section);
    TraceMram("DeAllocate");
    // A second DeAllocate of one allocation finds the record free: the handle kept in the
    // table may belong to another block by now.
    if (!AllocatedSection(section, "DeAllocate")) return 1;
    CMEM* handle = g_SectionHandles[section];
    if (g_SectionRecords[section].flags.load() & SectionFlag::kLocked) handle->Unlock();
    if (g_pSectionsManager && g_pSectionsManager->OwnsHandle(handle))
        g_pSectionsManager->Free(handle);
    g_SectionRecords[section].flags.store(SectionFlag::kFree);
    return 1;
}

void* SectionAddress(std::int32_t section) {
    if (!ValidSection(section, "SectionAddress")) return nullptr;
    TraceMram("SectionAddress");
    if (!AllocatedSection(section, "SectionAddress")) return nullptr;
    CMEM* handle = g_SectionHandles[section];
    // Locked once per allocation: one ClearSectionFlags(0x80) or DeAllocate releases it.
    const std::uint16_t was = g_SectionRecords[section].flags.fetch_or(SectionFlag::kLocked);
    if (!(was & SectionFlag::kLocked)) return handle->Lock();
    return handle->Address();
}

std::intptr_t SetSectionFlags(std::int32_t section, std::int32_t bits) {
    if (!ValidSection(section, "SetSectionFlags")) return 0;
    TraceMram("SetSectionFlags");
    std::intptr_t result = section;
    if (bits & SectionFlag::kLocked) {
        void* address = SectionAddress(section);
        // A free section is not marked locked: nothing holds its memory.
        if (address == nullptr) return 0;
        result = reinterpret_cast<std::intptr_t>(address);
    }
    g_SectionRecords[section].flags.fetch_or(static_cast<std::uint16_t>(bits));
    return result;
}

void ClearSectionFlags(std::int32_t section, std::int32_t bits) {
    if (!ValidSection(section, "ClearSectionFlags")) return;
    TraceMram("ClearSectionFlags");
    SectionRecord& record = g_SectionRecords[section];
    const std::uint16_t was = record.flags.fetch_and(static_cast<std::uint16_t>(~bits));
    if ((bits & SectionFlag::kLocked) && (was & SectionFlag::kLocked) &&
        g_SectionHandles[section]) {
        g_SectionHandles[section]->Unlock();
    }
}

std::uint16_t GetSectionFlags(std::int32_t section) {
    if (!ValidSection(section, "GetSectionFlags")) return 0;
    TraceMram("GetSectionFlags");
    return g_SectionRecords[section].flags.load();
}

void ResetBuffer() {
    if (g_pSectionsManager == nullptr) return;
    TraceMram("ResetBuffer");
    for (std::int32_t s = 0; s < kSectionCount; ++s) {
        if (!(g_SectionRecords[s].flags.load() & SectionFlag::kFree)) DeAllocate(s);
    }
    CMemoryManager* manager = g_pSectionsManager;
    g_pSectionsManager = nullptr;
    ReturnBlockHandles(*manager);
    manager->~CMemoryManager();
    MemDelete(manager);
    MemDelete(g_sectionsBlock);
    g_sectionsBlock = nullptr;
    ++g_generation;
}

std::int32_t FreeAllSections() {
    if (g_pSectionsManager == nullptr) return 0;
    std::int32_t result = 0;
    for (std::int32_t s = 0; s < kSectionCount; ++s) {
        if (!(g_SectionRecords[s].flags.load() & SectionFlag::kFree)) result = DeAllocate(s);
    }
    ++g_generation;
    return result;
}

std::uint32_t SectionsGeneration() {
    return g_generation;
}

void WaitSectionRead(std::int32_t section) {
    if (!ValidSection(section, "WaitSectionRead")) return;
    while (g_SectionRecords[section].flags.load() & SectionFlag::kReadPending)
        SubSystemManager().Poll();
}

void MMDefragment() {}

std::int32_t CreateDummySection() {
    PortTrace(PortGroup::kMainRam, "CreateDummySection", PortStatus::kNotImplemented);
    return -1;
}

void AwaitDefragment() {
    PortTrace(PortGroup::kMainRam, "AwaitDefragment", PortStatus::kNotImplemented);
}

std::int32_t StopReloc(std::int32_t) {
    PortTrace(PortGroup::kMainRam, "StopReloc", PortStatus::kNotImplemented);
    return -1;
}
