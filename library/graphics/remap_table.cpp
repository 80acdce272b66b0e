// Remap tables, the remap store and the palette manager's subsystem.
#include "graphics/remap_table.h"

#include <cstring>
#include <new>

#include "core/memory_broker.h"
#include "core/resource.h"
#include "core/resource_manager.h"
#include "graphics/graphics_memory.h"
#include "graphics/palette.h"

// Builds byte tables that give, for a palette row, the index to use instead, and keeps them in a
// store of handles. The constructors all end in Build, which fetches the palette resource, counts
// its rows and hands over to the grey or the colour builder. The store owns the tables it accepts
// and deletes them on removal. The subsystem creates the global manager at start, then empties and
// deletes it at quit.
CPaletteManager* g_pPaletteManager = nullptr;

namespace {

// Rows past the 256th cannot be named by a byte.
constexpr std::uint32_t kMaxRows = 256;

CPaletteManagerInit g_PaletteManagerInit;

CRemapTable* RemapOf(CMEM* handle) {
    return handle ? static_cast<CRemapTable*>(handle->Address()) : nullptr;
}

} // namespace

// ---- remap tables ---------------------------------------------------------------------------

void* CRemapTable::operator new(std::size_t size) {
    return MemNew(size);
}
void CRemapTable::operator delete(void* pointer) {
    MemDelete(pointer);
}

// Only the low byte of the count is kept, so a list holds at most 255 records.
CRemapTable::CRemapTable(ResourceId palette, const RemapRecord* list, std::int32_t count,
                         std::int32_t kind, std::int32_t)
    : m_list(list), m_count(static_cast<std::uint8_t>(count)) {
    Build(palette, kind);
}

CRemapTable::CRemapTable(ResourceId palette, CMEM* list, std::int32_t count, std::int32_t kind,
                         std::int32_t)
    : m_listHandle(list), m_count(static_cast<std::uint8_t>(count)) {
    Build(palette, kind);
}

CRemapTable::CRemapTable(ResourceId palette, const std::uint8_t* byteList, std::int32_t kind,
                         std::int32_t)
    : m_bytes(byteList) {
    Build(palette, kind);
}

// The block sits in m_table only until Build takes it out, so the destructor frees the built table
// and not the caller's block.
CRemapTable::CRemapTable(ResourceId palette, CMEM* byteBlock, std::int32_t kind, std::int32_t)
    : m_table(byteBlock) {
    Build(palette, kind);
}

CRemapTable::~CRemapTable() {
    FreeGraphicsBlock(m_table);
    FreeGraphicsBlock(m_listCopy);
    // Balances the Get in Build; a palette that was not obtained has nothing to release.
    if (m_palette && g_pVezRes) g_pVezRes->Release(m_paletteId);
}

CMEM* CRemapTable::Handle() const {
    return CMemBroker::HandleOf(this);
}

const std::uint8_t* CRemapTable::Table() const {
    return BlockBytes(m_table);
}

// A missing palette or missing data returns early and leaves m_table null; so does a kind that is
// neither grey nor colour.
void CRemapTable::Build(ResourceId palette, std::int32_t kind) {
    // A block given as the byte list is read, not kept: the built table takes its place.
    CMEM* byteBlock = m_table;
    m_table = nullptr;
    m_paletteId = palette;
    m_palette = g_pVezRes ? g_pVezRes->Get(palette, ResourceType::kPalette, 1) : nullptr;
    CResource* resource = ResourceOf(m_palette);
    if (resource == nullptr) return;
    resource->Load();
    const ResourceData* data = resource->GetData();
    if (data == nullptr || data->handle == nullptr) return;
    const std::uint32_t size = resource->GetSize();
    // The inverse table, if present, fills the end of the resource after at least one 4-byte row.
    // 1024 bytes of rows give 256 rows with or without it.
    const bool withInverse = size >= kInverseTableBytes + 4;
    std::uint32_t rows = (withInverse ? size - kInverseTableBytes : size) / 4;
    if (rows > kMaxRows) rows = kMaxRows;
    m_rows = rows;
    // Held to the end of the method, because both builders read the rows or the inverse table
    // through pointers into this block.
    CMemLock block(data->handle);
    const std::uint8_t* bytes = block.get<std::uint8_t>() + data->offset;
    const std::uint8_t* inverse = withInverse ? bytes + (size - kInverseTableBytes) : nullptr;
    if (kind == RemapKind::kGrey) {
        BuildGrey(bytes);
    } else if (kind == RemapKind::kColour) {
        if (byteBlock) {
            m_bytes = BlockBytes(byteBlock);
            m_bytesLength = byteBlock->GetSize() > byteBlock->GetOffset()
                                ? byteBlock->GetSize() - byteBlock->GetOffset()
                                : 0;
        }
        // The records are reached through this lock, so it has to outlast BuildColour, which reads
        // and copies them.
        CMemLock list(m_listHandle);
        if (m_listHandle) m_list = list.get<RemapRecord>();
        BuildColour(inverse);
        if (m_listHandle) m_list = nullptr;
        // The bytes belong to the caller's block, so no pointer to them is kept after the build.
        if (byteBlock) m_bytes = nullptr;
    }
}

void CRemapTable::BuildGrey(const std::uint8_t* rows) {
    m_table = NewGraphicsBlock(m_rows ? m_rows : 1);
    std::uint8_t* table = BlockBytes(m_table);
    if (table == nullptr || m_rows == 0) return;
    // The first and last rows are not remapped: they keep their own index.
    table[0] = 0;
    table[m_rows - 1] = static_cast<std::uint8_t>(m_rows - 1);
    std::uint8_t greys[kMaxRows];
    std::uint32_t greyCount = 0;
    for (std::uint32_t i = 1; i + 1 < m_rows; ++i) {
        const std::uint8_t* r = rows + 4 * i;
        // Only rows with equal red, green and blue can be targets; the first and last rows are
        // left out here too.
        if (r[0] == r[1] && r[1] == r[2]) greys[greyCount++] = static_cast<std::uint8_t>(i);
    }
    for (std::uint32_t j = 1; j + 1 < m_rows; ++j) {
        const std::uint8_t* r = rows + 4 * j;
        // The weights add up to 10, so a grey keeps its own value: (200, 100, 50) gives 1150 / 10
        // = 115.
        const std::int32_t luma = (2 * r[0] + 7 * r[1] + r[2]) / 10;
        // Stays 255 when the palette has no grey between its end rows.
        std::uint8_t best = 255;
        std::int32_t bestDistance = 0x7FFFFFFF;
        for (std::uint32_t g = 0; g < greyCount; ++g) {
            const std::int32_t grey = rows[4 * greys[g]];
            const std::int32_t distance = grey > luma ? grey - luma : luma - grey;
            // The strict comparison gives a tie to the lower row: for luma 115, greys 110 and 120
            // are both 5 away and the first one found stays.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = greys[g];
            }
        }
        table[j] = best;
    }
}

// Starts from a table that maps each row to itself, then applies changes; a record list takes
// precedence over a byte list.
void CRemapTable::BuildColour(const std::uint8_t* inverse) {
    m_table = NewGraphicsBlock(m_rows ? m_rows : 1);
    std::uint8_t* table = BlockBytes(m_table);
    if (table == nullptr) return;
    for (std::uint32_t i = 0; i < m_rows; ++i)
        table[i] = static_cast<std::uint8_t>(i);
    if (m_list) {
        // The extra byte keeps the request above zero for an empty list.
        m_listCopy = NewGraphicsBlock(m_count * sizeof(RemapRecord) + 1);
        if (m_listCopy) std::memcpy(BlockBytes(m_listCopy), m_list, m_count * sizeof(RemapRecord));
        // The handle form now names the library's own copy.
        if (m_listHandle) m_listHandle = m_listCopy;
        for (std::uint32_t i = 0; i < m_count; ++i) {
            const RemapRecord& r = m_list[i];
            // A record for a row the palette has not got changes nothing.
            if (r.index >= m_rows || inverse == nullptr) continue;
            // Records apply in order, so the last one for a row wins.
            table[r.index] = inverse[ColourKey(r.red, r.green, r.blue)];
        }
    } else if (m_bytes) {
        // The layout is a count, then the sources, then the destinations. Bytes 2, 5, 9, 20, 0
        // send row 5 to 20 and leave row 9 alone, since destination 0 means no change.
        const std::uint32_t count = m_bytes[0];
        // Three pairs need 7 bytes; a shorter block leaves the identity table. A length of 0 skips
        // this test.
        if (m_bytesLength != 0 && 1 + 2 * count > m_bytesLength) return;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t source = m_bytes[1 + i];
            const std::uint8_t destination = m_bytes[1 + count + i];
            if (destination != 0 && source < m_rows) table[source] = destination;
        }
    }
}

// ---- the remap store ------------------------------------------------------------------------

void* CRemapList::operator new(std::size_t size) noexcept {
    // Being noexcept, a null answer makes the new expression skip the constructor and yield null.
    return MemTryNew(size);
}
void CRemapList::operator delete(void* pointer) {
    MemDelete(pointer);
}

CRemapList::CRemapList(std::uint32_t capacity) {
    m_slots = NewClearedGraphicsBlock(capacity * static_cast<std::uint32_t>(sizeof(CMEM*)));
    // Without slots the capacity is 0, so Add refuses before it touches them.
    m_capacity = m_slots ? capacity : 0;
}

CRemapList::~CRemapList() {
    FreeAll();
}

// On 1 the store owns the table; on 0 the caller still does. Duplicates are not looked for, so a
// table must be added only once, or it would be deleted twice.
std::int32_t CRemapList::Add(CRemapTable* table) {
    if (table == nullptr || m_count >= m_capacity) return 0;
    auto** slots = reinterpret_cast<CMEM**>(BlockBytes(m_slots));
    for (std::uint32_t i = 0; i < m_capacity; ++i) {
        if (slots[i] == nullptr) {
            slots[i] = table->Handle();
            ++m_count;
            return 1;
        }
    }
    return 0;
}

// The store owns the table returned. A non-null answer means that it found a slot, not that its
// palette was loaded.
CRemapTable* CRemapList::AddRemap(ResourceId palette, const std::uint8_t* byteList,
                                  std::int32_t kind) {
    auto* table = new CRemapTable(palette, byteList, kind, 0);
    if (Add(table)) return table;
    delete table;
    return nullptr;
}

CRemapTable* CRemapList::AddRemapFromBlock(ResourceId palette, CMEM* byteBlock, std::int32_t kind) {
    auto* table = new CRemapTable(palette, byteBlock, kind, 0);
    if (Add(table)) return table;
    delete table;
    return nullptr;
}

void CRemapList::Remove(CMEM* table) {
    auto** slots = reinterpret_cast<CMEM**>(BlockBytes(m_slots));
    for (std::uint32_t i = 0; i < m_capacity && slots; ++i) {
        if (slots[i] != nullptr && slots[i] == table) {
            delete RemapOf(slots[i]);
            // A null slot is free again for Add; the other tables keep their places.
            slots[i] = nullptr;
            --m_count;
            return;
        }
    }
}

void CRemapList::FreeAll() {
    auto** slots = reinterpret_cast<CMEM**>(BlockBytes(m_slots));
    for (std::uint32_t i = 0; i < m_capacity && slots; ++i) {
        if (slots[i]) delete RemapOf(slots[i]);
    }
    FreeGraphicsBlock(m_slots);
    m_slots = nullptr;
    // With capacity 0 the store accepts no more tables, and a second call, such as the
    // destructor's, finds none to delete.
    m_capacity = 0;
    m_count = 0;
}

// ---- the subsystem --------------------------------------------------------------------------

int CPaletteManagerInit::_Initialise(COutputStream&, COptionStore&) {
    // Without memory the manager stays null; the subsystem still starts.
    g_pPaletteManager = new CPaletteManager(kPaletteManagerCapacity);
    return 1;
}

int CPaletteManagerInit::_Quit(COutputStream&) {
    if (g_pPaletteManager) {
        g_pPaletteManager->FreeAll();
        delete g_pPaletteManager;
    }
    g_pPaletteManager = nullptr;
    return 1;
}
