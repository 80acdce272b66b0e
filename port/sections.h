// The console's memory model: main memory handed out in 256 numbered sections of whole
// 2048-byte sectors from one private memory manager, each with a flag word that tells whether
// it is free, allocated, locked, loaded or waiting for a read. Game code holds section
// numbers, never pointers, and locks a section before it keeps pointers into it.
#pragma once

#include <atomic>
#include <cstdint>

class CMEM;
class CMemoryManager;

constexpr std::uint32_t kSectorShift = 11;
constexpr std::uint32_t kSectorSize = 1u << kSectorShift;
constexpr int kSectionCount = 256;

// What the private manager's object took of the start of its block on the console library: the
// sections' region is the block less these bytes, whatever the object's size here.
constexpr std::uint32_t kSectionsManagerReserve = 88;
constexpr std::uint32_t kSectionsManagerFlags = 0x810FFF01;
constexpr std::uint8_t kSectionsAlignment = 4;
constexpr std::uint32_t kImageMemoryLimit = 0x300000;
// In the set-up programs' form the manager carves this many handles of its own from the front
// of its region instead of drawing on the library's shared pool.
constexpr std::uint32_t kSectionsCarvedHandles = 256;

// Bits of a section's flag word.
namespace SectionFlag {
constexpr std::uint16_t kFree = 0x8000;
constexpr std::uint16_t kAllocated = 0x0100;
constexpr std::uint16_t kLocked = 0x0080;      // the handle's lock count raised once
constexpr std::uint16_t kLoaded = 0x0200;      // the data asked for is in the section
constexpr std::uint16_t kReadPending = 0x0001; // the file thread still reads into it
constexpr std::uint16_t kMoved = 0x1000;       // relocation notice; nothing here sets it
constexpr std::uint16_t kDeckMark = 0x0010;    // kept for the deck loader
} // namespace SectionFlag

// One section: the flag word, then seven words that Allocate fills. The flag word is written
// by the file thread's completion while the main thread reads it.
struct SectionRecord {
    std::atomic<std::uint16_t> flags{0};
    std::int16_t number = 0;
    std::int16_t numberAgain = 0;
    std::int16_t sectors = 0; // as asked of Allocate
    std::int16_t spare[4] = {};
};
static_assert(sizeof(SectionRecord) == 16);
static_assert(std::atomic<std::uint16_t>::is_always_lock_free);

extern SectionRecord g_SectionRecords[kSectionCount];
// The memory handle of each section; it stays after DeAllocate.
extern CMEM* g_SectionHandles[kSectionCount];
// The private manager ("Sections Memory Manager1"); null when there is none.
extern CMemoryManager* g_pSectionsManager;

// Makes the sections memory of the given size (after giving back any that was made) and
// sets the graphics driver's image budget; answers what the budget call answered (0 without
// a graphics device). In the set-up programs' form the manager carves its own handles.
std::uint32_t SetupMM(std::int32_t bytes);
// The lowest free section with n sectors, or -1 (no free section, or no memory for it).
std::int32_t Allocate(std::int32_t sectors);
// Frees a section once its pending read is done; -1 is accepted. Answers 1.
std::int32_t DeAllocate(std::int32_t section);
// Locks the section on first use and answers its data address; null for a free section.
void* SectionAddress(std::int32_t section);
// ORs bits into the flag word; with 0x80 the section is locked first and its address is
// answered, otherwise the section number.
std::intptr_t SetSectionFlags(std::int32_t section, std::int32_t bits);
// Clears bits of the flag word; clearing 0x80 of a locked section unlocks it.
void ClearSectionFlags(std::int32_t section, std::int32_t bits);
std::uint16_t GetSectionFlags(std::int32_t section);
// Frees every section and the manager; nothing when there is no manager. Block handles from
// the shared pool go back to it; carved handles go with their manager.
void ResetBuffer();
// Frees every section and keeps the manager; answers the last DeAllocate's result.
std::int32_t FreeAllSections();
// Counts the sections memories: the count moves on whenever every section is freed at once
// (ResetBuffer, FreeAllSections, and so SetupMM). A holder that keeps the count with its section
// frees the section only while the count is the same: a number of an earlier memory may name
// another holder's section by now.
std::uint32_t SectionsGeneration();
// Polls the library while the section's read is pending.
void WaitSectionRead(std::int32_t section);
void MMDefragment();
std::int32_t CreateDummySection();
void AwaitDefragment();
std::int32_t StopReloc(std::int32_t section);
