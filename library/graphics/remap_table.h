// Remap tables, which recolour images: one palette index per row of a palette resource,
// built as a grey remap (each row to the grey row nearest its brightness) or a colour remap
// (explicit colours for some rows, or a list of row pairs). The palette manager keeps the
// remaps the game makes; the "Palette Manager Load SubSystem" holds it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/resource_id.h"
#include "core/subsystem.h"

class CMEM;

namespace RemapKind {
constexpr std::int32_t kGrey = 1;
constexpr std::int32_t kColour = 2;
} // namespace RemapKind

// One explicit colour: row index, red, green, blue and a spare byte.
struct RemapRecord {
    std::uint8_t index = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t spare = 0;
};
static_assert(sizeof(RemapRecord) == 5);

class CRemapTable {
public:
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);

    // The last argument of every form is not used. A byte list is {count, count source rows,
    // count destination rows}; a destination of 0 keeps the row.
    CRemapTable(ResourceId palette, const RemapRecord* list, std::int32_t count, std::int32_t kind,
                std::int32_t unused);
    CRemapTable(ResourceId palette, CMEM* list, std::int32_t count, std::int32_t kind,
                std::int32_t unused);
    CRemapTable(ResourceId palette, const std::uint8_t* byteList, std::int32_t kind,
                std::int32_t unused);
    CRemapTable(ResourceId palette, CMEM* byteBlock, std::int32_t kind, std::int32_t unused);
    // Frees the table and the copy of the list, and lets go of the palette.
    virtual ~CRemapTable();
    CRemapTable(const CRemapTable&) = delete;
    CRemapTable& operator=(const CRemapTable&) = delete;

    // The table (null when none was built) and its length, one byte a palette row.
    const std::uint8_t* Table() const;
    std::uint32_t Length() const { return m_rows; }
    CMEM* Handle() const;

private:
    void Build(ResourceId palette, std::int32_t kind);
    void BuildGrey(const std::uint8_t* rows);
    void BuildColour(const std::uint8_t* inverse);

    const RemapRecord* m_list = nullptr;
    CMEM* m_listHandle = nullptr;
    std::uint8_t m_count = 0;
    const std::uint8_t* m_bytes = nullptr;
    std::uint32_t m_bytesLength = 0; // 0: not known
    CMEM* m_table = nullptr;
    CMEM* m_palette = nullptr;
    ResourceId m_paletteId = 0;
    CMEM* m_listCopy = nullptr;
    std::uint32_t m_rows = 0;
};

// A store of remap tables with a fixed number of places.
class CRemapList {
public:
    // Null when memory is short.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* pointer);

    explicit CRemapList(std::uint32_t capacity);
    virtual ~CRemapList();
    CRemapList(const CRemapList&) = delete;
    CRemapList& operator=(const CRemapList&) = delete;

    // Keeps the table in the first free place; 0 when every place is taken.
    std::int32_t Add(CRemapTable* table);
    // Makes a remap and keeps it; null (nothing kept) when the store is full.
    CRemapTable* AddRemap(ResourceId palette, const std::uint8_t* byteList, std::int32_t kind);
    CRemapTable* AddRemapFromBlock(ResourceId palette, CMEM* byteBlock, std::int32_t kind);
    // Destroys the kept table of that handle.
    void Remove(CMEM* table);
    // Destroys every kept table and gives the places back.
    void FreeAll();

    std::uint32_t Capacity() const { return m_capacity; }
    std::uint32_t Count() const { return m_count; }

private:
    CMEM* m_slots = nullptr;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_count = 0;
};

class CPaletteManager : public CRemapList {
public:
    using CRemapList::CRemapList;
};

constexpr std::uint32_t kPaletteManagerCapacity = 1024;

// The manager; null outside the subsystem's life or when memory was short.
extern CPaletteManager* g_pPaletteManager;

class CPaletteManagerInit : public CSubSystemInit {
public:
    CPaletteManagerInit() : CSubSystemInit("Palette Manager Load SubSystem", 110, 80) {}
    int _Initialise(COutputStream& messages, COptionStore& options) override;
    int _Quit(COutputStream& messages) override;
};
