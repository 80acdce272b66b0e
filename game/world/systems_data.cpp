// SCHEMO.DAT in its section: loaded and checked once at a new game, its seven tables found
// through the header's offsets against the section's address at every use, and read and written
// through checked accessors; and the machines' items (condition and place).
#include <algorithm>
#include <cstdint>

#include "core/output_stream.h"
#include "port/numbered_data.h"
#include "port/sections.h"
#include "world/items.h"
#include "world/station_systems.h"

namespace {

// The header's tables, in header order, and the bytes each needs at least.
enum Table : std::uint32_t {
    kMachineTable,
    kMachineOrder,
    kSupplyData,
    kSupplyOffsets,
    kGridBytes,
    kGridFlags,
    kPowerPriority,
    kTableCount
};
constexpr std::uint32_t kHeaderBytes = 4 * kTableCount;
constexpr std::uint32_t kTableBytes[kTableCount] = {
    2 * kMachineCount, 1 + kOrderPositions, 1, 2 * kMachineCount, kGridEntryCount,
    kGridEntryCount,   1 + kPowerConsumers};

// A loaded file: its section with the sections memory it came from, its length, and the table
// offsets that FixSystemsPointers read last.
struct LoadedFile {
    std::int32_t section = -1;
    std::uint32_t generation = 0;
    std::uint32_t size = 0;
};
LoadedFile g_systems;
LoadedFile g_schematic;
bool g_systemsOn = false;
std::uint32_t g_tables[kTableCount] = {};
// The file's own priority list, which a loaded game gets back.
std::uint8_t g_filePriorities[1 + kPowerConsumers] = {};

std::uint8_t* FileBytes(const LoadedFile& file) {
    if (file.section < 0 || file.generation != SectionsGeneration()) return nullptr;
    return static_cast<std::uint8_t*>(SectionAddress(file.section));
}

std::uint8_t* SystemsBytes() {
    return g_systemsOn ? FileBytes(g_systems) : nullptr;
}

// Byte `at` of a table, or null outside the file.
std::uint8_t* At(Table table, std::uint32_t at) {
    std::uint8_t* bytes = SystemsBytes();
    const std::uint64_t offset = std::uint64_t{g_tables[table]} + at;
    return bytes != nullptr && offset < g_systems.size ? bytes + offset : nullptr;
}

std::uint8_t Read(Table table, std::uint32_t at) {
    const std::uint8_t* p = At(table, at);
    return p ? *p : 0;
}

void Write(Table table, std::uint32_t at, std::uint8_t value) {
    if (std::uint8_t* p = At(table, at)) *p = value;
}

std::uint32_t HeaderWord(const std::uint8_t* bytes, std::uint32_t k) {
    const std::uint8_t* p = bytes + 4 * k;
    return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) |
           static_cast<std::uint32_t>(p[3]) << 24;
}

// Reads the header's offsets; false when a table does not lie whole inside the file.
bool ReadHeader(const std::uint8_t* bytes, std::uint32_t size,
                std::uint32_t (&tables)[kTableCount]) {
    if (bytes == nullptr || size < kHeaderBytes) return false;
    for (std::uint32_t k = 0; k < kTableCount; ++k) {
        tables[k] = HeaderWord(bytes, k);
        if (std::uint64_t{tables[k]} + kTableBytes[k] > size) return false;
    }
    return true;
}

void Refuse(const char* why) {
    if (cerr)
        *cerr << "LoadSystemsData : SCHEMO.DAT refused (" << why << "): the systems are off\n";
}

// Checks the file once: the supply offsets rise and stay inside the file, every machine's list
// holds its grid bytes (each naming an entry 0..36) and its required machines, and the priority
// list names entries 0..36 only.
const char* CheckFile() {
    for (std::int32_t m = 0; m + 1 < kMachineCount; ++m) {
        const std::int32_t from = SupplyListStart(m);
        const std::int32_t to = SupplyListStart(m + 1);
        if (from < 0 || to < from) return "supply offsets do not rise";
        if (std::uint64_t{g_tables[kSupplyData]} + static_cast<std::uint32_t>(to) > g_systems.size)
            return "a supply list lies outside the file";
        std::int32_t at = from;
        std::int32_t required = -1;
        while (at < to && required < 0) {
            const std::uint8_t byte = Read(kSupplyData, static_cast<std::uint32_t>(at++));
            if ((byte >> 2) > kAlwaysOnEntry) return "a grid entry above 36";
            if ((byte & 3) != 3) required = byte & 3;
        }
        if (required < 0) return "a supply list without its grid bytes";
        if (to - at < required) return "a supply list without its required machines";
    }
    const std::int32_t last = SupplyListStart(kMachineCount - 1);
    if (last < SupplyListStart(kMachineCount - 2)) return "supply offsets do not rise";
    if (std::uint64_t{g_tables[kSupplyData]} + static_cast<std::uint32_t>(last) > g_systems.size)
        return "a supply list lies outside the file";
    for (std::int32_t c = 1; c <= kPowerConsumers; ++c)
        if (Read(kPowerPriority, static_cast<std::uint32_t>(c)) > kAlwaysOnEntry)
            return "a power consumer above entry 36";
    return nullptr;
}

// Loads numbered file n into a section and waits for it (the wait polls the library); the file
// is kept only when it was read.
bool LoadFile(std::int32_t n, LoadedFile& file) {
    file = LoadedFile();
    const std::int32_t section = Qeb_RSRC::LoadResource(n);
    if (section == -1) return false;
    WaitSectionRead(section);
    if ((GetSectionFlags(section) & SectionFlag::kLoaded) == 0) {
        DeAllocate(section);
        return false;
    }
    const std::int64_t room =
        std::int64_t{static_cast<std::uint16_t>(g_SectionRecords[section].sectors)} << kSectorShift;
    file.section = section;
    file.generation = SectionsGeneration();
    file.size =
        static_cast<std::uint32_t>(std::clamp<std::int64_t>(Qeb_RSRC::FileSize(n), 0, room));
    return true;
}

void FreeFile(LoadedFile& file) {
    if (file.section >= 0 && file.generation == SectionsGeneration()) DeAllocate(file.section);
    file = LoadedFile();
}

} // namespace

// The supply list's start of machine m (an index into the supply data), -1 outside the file.
std::int32_t SupplyListStart(std::int32_t machine) {
    if (machine < 0 || machine >= kMachineCount) return -1;
    const auto at = static_cast<std::uint32_t>(2 * machine);
    if (At(kSupplyOffsets, at + 1) == nullptr) return -1;
    return static_cast<std::int16_t>(Read(kSupplyOffsets, at) | Read(kSupplyOffsets, at + 1) << 8);
}

std::uint8_t SupplyByte(std::int32_t index) {
    return index < 0 ? 0 : Read(kSupplyData, static_cast<std::uint32_t>(index));
}

void SetSupplyByte(std::int32_t index, std::uint8_t value) {
    if (index >= 0) Write(kSupplyData, static_cast<std::uint32_t>(index), value);
}

void LoadSystemsData() {
    FreeSystemsData();
    // A new game's ship starts in the orbit every game starts in.
    g_ShipState = ShipState();
    // The schematic's layout is the schematic screens' own; it is only loaded here.
    if (!LoadFile(kSchematicFile, g_schematic) && cerr)
        *cerr << "LoadSystemsData : SCEMATIC.PSX (file " << kSchematicFile
              << ") cannot be loaded\n";
    if (!LoadFile(kSystemsFile, g_systems)) {
        if (cerr)
            *cerr << "LoadSystemsData : SCHEMO.DAT (file " << kSystemsFile
                  << ") cannot be loaded: the systems are off\n";
        return;
    }
    if (!ReadHeader(FileBytes(g_systems), g_systems.size, g_tables)) {
        Refuse("a table lies outside the file");
        FreeFile(g_systems);
        return;
    }
    g_systemsOn = true;
    if (const char* fault = CheckFile()) {
        Refuse(fault);
        g_systemsOn = false;
        FreeFile(g_systems);
        return;
    }
    for (std::int32_t c = 0; c <= kPowerConsumers; ++c)
        g_filePriorities[c] = Read(kPowerPriority, static_cast<std::uint32_t>(c));
}

void FreeSystemsData() {
    g_systemsOn = false;
    FreeFile(g_systems);
    FreeFile(g_schematic);
}

bool SystemsOn() {
    return g_systemsOn && FileBytes(g_systems) != nullptr;
}

std::int32_t SchematicSection() {
    return FileBytes(g_schematic) != nullptr ? g_schematic.section : -1;
}

bool FixSystemsPointers() {
    if (!g_systemsOn) return false;
    std::uint32_t tables[kTableCount] = {};
    if (!ReadHeader(FileBytes(g_systems), g_systems.size, tables)) return false;
    std::copy(std::begin(tables), std::end(tables), std::begin(g_tables));
    return true;
}

void RestoreFilePriorities() {
    for (std::int32_t c = 0; c <= kPowerConsumers; ++c)
        Write(kPowerPriority, static_cast<std::uint32_t>(c), g_filePriorities[c]);
}

std::uint8_t MachineStateByte(std::int32_t machine) {
    if (machine < 0 || machine >= kMachineCount) return 0;
    return Read(kMachineTable, static_cast<std::uint32_t>(2 * machine));
}

std::uint8_t MachineOutput(std::int32_t machine) {
    if (machine < 0 || machine >= kMachineCount) return 0;
    return Read(kMachineTable, static_cast<std::uint32_t>(2 * machine + 1));
}

void SetMachineStateByte(std::int32_t machine, std::uint8_t state) {
    if (machine >= 0 && machine < kMachineCount)
        Write(kMachineTable, static_cast<std::uint32_t>(2 * machine), state);
}

void SetMachineOutput(std::int32_t machine, std::uint8_t output) {
    if (machine >= 0 && machine < kMachineCount)
        Write(kMachineTable, static_cast<std::uint32_t>(2 * machine + 1), output);
}

std::uint8_t GridByte(std::int32_t entry) {
    if (entry < 0 || entry >= kGridEntryCount) return 0;
    return Read(kGridBytes, static_cast<std::uint32_t>(entry));
}

void SetGridByte(std::int32_t entry, std::uint8_t value) {
    if (entry >= 0 && entry < kGridEntryCount)
        Write(kGridBytes, static_cast<std::uint32_t>(entry), value);
}

std::uint8_t GridFlags(std::int32_t entry) {
    if (entry < 0 || entry >= kGridEntryCount) return 0;
    return Read(kGridFlags, static_cast<std::uint32_t>(entry));
}

void SetGridFlags(std::int32_t entry, std::uint8_t flags) {
    if (entry >= 0 && entry < kGridEntryCount)
        Write(kGridFlags, static_cast<std::uint32_t>(entry), flags);
}

std::uint8_t PowerPriority(std::int32_t consumer) {
    if (consumer < 1 || consumer > kPowerConsumers) return 0;
    return Read(kPowerPriority, static_cast<std::uint32_t>(consumer));
}

void SetPowerPriority(std::int32_t consumer, std::uint8_t entry) {
    if (consumer >= 1 && consumer <= kPowerConsumers && entry < kGridEntryCount)
        Write(kPowerPriority, static_cast<std::uint32_t>(consumer), entry);
}

std::uint8_t MachineAtOrder(std::int32_t position) {
    if (position < 1 || position > kOrderPositions) return 0;
    return Read(kMachineOrder, static_cast<std::uint32_t>(position));
}

// Machine 0 has no item: it counts as in place and whole, and nothing wears it.
std::int32_t MachineCondition(std::int32_t machine) {
    if (machine == 0) return 100;
    const ItemInstance* item = Instance(machine - 1);
    return item != nullptr ? item->Quantity() : 0;
}

bool MachineInPlace(std::int32_t machine) {
    if (machine == 0) return true;
    const ItemInstance* item = Instance(machine - 1);
    return item != nullptr && item->Working();
}
