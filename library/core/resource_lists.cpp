// List resources: loading the table and element parts, building and detaching the elements,
// frame lists, and fonts with their glyph map and text measurement.
#include "core/resource_lists.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "core/memory_handle.h"
#include "core/resource_manager.h"

namespace {

// Loads a list entry and splits it into element resources that are slices of its data. LoadNow
// reads the table part into m_second and the element part into m_data. Each part, whether there at
// once or handed over later through Deliver, goes through PartArrived to Build, which attaches the
// elements once both are in. Unload gives the data back but keeps the element objects, so a later
// load reads the element part alone and reattaches. The derived classes own the element arrays
// behind the virtual calls, and fonts add a character map, made at first use, for measuring text.
const std::uint32_t kFontKinds[] = {FourCC("INT "), FourCC("ZRLE")};
const std::uint32_t kFrameKinds[] = {FourCC("ZRLE")};

std::atomic<bool> g_kindsRegistered{false};
std::atomic<ListImagesHook> g_listImagesHook{nullptr};

// The hook is read once into a local, so replacing it with null between the test and the call does
// no harm.
void TellListImages(CListResource& list, bool built) {
    if (const ListImagesHook hook = g_listImagesHook.load()) hook(list, built);
}

} // namespace

ListElementKinds FontElementKinds() {
    // A list copies the kinds when it is constructed, so one made before registration keeps a
    // count of 0 and has no elements even afterwards.
    return g_kindsRegistered ? ListElementKinds{kFontKinds, 2} : ListElementKinds{};
}

ListElementKinds FrameElementKinds() {
    return g_kindsRegistered ? ListElementKinds{kFrameKinds, 1} : ListElementKinds{};
}

void RegisterListElementKinds() {
    g_kindsRegistered = true;
}

void ClearListElementKinds() {
    g_kindsRegistered = false;
}

void SetListImagesHook(ListImagesHook hook) {
    g_listImagesHook = hook;
}

// ---- the list ------------------------------------------------------------------------------

std::uint32_t CListResource::ElementCount() const {
    // A remainder is dropped: 7 sub-chunks with 2 kinds make 3 elements. Without kinds the answer
    // is 0, which also avoids dividing by zero.
    return m_kinds.count ? m_subChunkCount / m_kinds.count : 0;
}

// Reads 12 bytes and checks nothing; LoadNow compares the values with m_size before they are used.
void CListResource::TakeHeader(const std::uint8_t* header) {
    m_subChunkCount = ReadLE32(header);
    m_tableSize = ReadLE32(header + 4);
    m_elementSize = ReadLE32(header + 8);
}

void CListResource::LoadNow() {
    CLockGuard guard(*this);
    // A load under way counts as done here, since a second one would reset the part flags and read
    // the same data again.
    if (m_built || m_pending || g_pVezRes == nullptr) return;
    // A header whose sub-headers or parts do not fit the entry is refused before anything is
    // made for it.
    if (std::uint64_t{m_subChunkCount} * kListSubHeaderSize > m_tableSize ||
        std::uint64_t{m_tableSize} + m_elementSize > m_size) {
        // The sums above are made in 64 bits so that a huge count cannot wrap and pass. With
        // 24-byte sub-headers, 4 sub-chunks need a table of at least 96 bytes.
        m_creationState = ResourceCreation::kWrongType;
        return;
    }
    // On a reload the elements already hold what they need from the table, so it counts as loaded
    // from the start and Build waits for the element part alone.
    const bool needTable = !m_elementsMade;
    if (needTable) MakeElements(ElementCount());
    m_tableLoaded = needTable ? 0 : 1;
    m_elementLoaded = 0;
    m_external = 0;
    // Pending until both parts are there; the table part is read first, so its delivery comes
    // first.
    m_pending = (needTable ? m_tableSize : 0) + m_elementSize;
    if (needTable) {
        if (m_tableSize != 0) {
            // Must be set before the read is started: it is how Deliver tells which part has come.
            m_tablePending = m_tableSize;
            if (g_pVezRes->LoadDest({m_offset, m_tableSize}, m_second, *this)) PartArrived(true);
        } else {
            // No PartArrived is needed for an empty table, as the element part below runs Build in
            // any case.
            m_tableLoaded = 1;
        }
    }
    if (m_elementSize != 0) {
        if (g_pVezRes->LoadDest({m_offset + m_tableSize, m_elementSize}, m_data, *this)) {
            PartArrived(false);
        }
    } else {
        // With nothing to read, the part arrives here. If the table is still on its way, Build
        // does nothing yet and the table's arrival builds the list.
        PartArrived(false);
    }
    m_useStamp = NextResourceUseStamp();
}

void CListResource::Deliver() {
    Lock();
    ReleaseReadTarget();
    if (m_external) {
        m_pending = 0;
    } else {
        // The first delivery finds m_tablePending set and is the table; PartArrived clears it, so
        // the next one is taken as the element part.
        PartArrived(m_tablePending != 0);
    }
    NotifyOwner();
    Unlock();
}

void CListResource::PartArrived(bool table) {
    std::uint32_t arrived;
    if (table) {
        m_tableLoaded = 1;
        m_tablePending = 0;
        arrived = m_tableSize;
        if (m_second.handle) m_second.handle->Unlock();
    } else {
        m_elementLoaded = 1;
        arrived = m_elementSize;
        if (m_data.handle) m_data.handle->Unlock();
    }
    // Build runs before the bytes are subtracted, so m_pending does not reach zero while the
    // elements are still being attached.
    const bool refused = Build();
    const std::uint32_t pending = m_pending;
    m_pending = pending > arrived ? pending - arrived : 0;
    if (refused) {
        m_creationState = ResourceCreation::kWrongType;
        // Also detaches the elements attached before the refusal. Build has already freed the
        // table and emptied m_second, so it is not freed twice.
        DropParts();
    }
}

// False means either that a part is still missing or that all went well; only a refusal gives
// true.
bool CListResource::Build() {
    if (!m_tableLoaded || !m_elementLoaded || m_built) return false;
    ResourceCursor table{m_second.handle, m_second.offset, m_second.offset + m_tableSize};
    ResourceCursor data{m_data.handle, m_data.offset, m_data.offset + m_elementSize};
    const bool first = !m_elementsMade;
    bool refused = false;
    // The two cursors are handed on from element to element, so the elements have to be visited in
    // index order.
    for (std::uint32_t i = 0; i < ElementCount() && !refused; ++i) {
        if (first) {
            refused = AttachElement(i, table, data) != 0;
        } else {
            ReattachElement(i, data);
        }
    }
    if (first) {
        // The sub-headers are needed only once: the elements keep what they took of them.
        if (m_second.handle && g_pVezRes) {
            g_pVezRes->ReleaseBytes(m_tableSize);
            g_pVezRes->Free(m_second.handle);
        }
        m_second = {};
        m_elementsMade = 1;
    }
    if (refused) return true;
    // Set before OnData and the hook, so that both find the list built.
    m_built = 1;
    m_resident = 1;
    OnData();
    TellListImages(*this, true);
    return false;
}

void CListResource::DropParts() {
    if (m_data.handle && g_pVezRes) {
        g_pVezRes->ReleaseBytes(m_elementSize);
        g_pVezRes->Free(m_data.handle);
    }
    m_data = {};
    m_elementLoaded = 0;
    if (m_second.handle && g_pVezRes) {
        g_pVezRes->ReleaseBytes(m_tableSize);
        g_pVezRes->Free(m_second.handle);
    }
    m_second = {};
    m_tableLoaded = 0;
    for (std::uint32_t i = 0; i < ElementCount(); ++i)
        DetachElement(i);
}

void CListResource::Unload() {
    // Waits before taking the lock: Deliver needs the same lock, so waiting while holding it would
    // keep the load from finishing.
    WaitLoaded();
    CLockGuard guard(*this);
    if (!m_built) return;
    m_built = 0;
    DropParts();
    m_resident = 0;
    OnUnload();
    TellListImages(*this, false);
}

// ---- frame lists ---------------------------------------------------------------------------

CFrameListResource::~CFrameListResource() {
    // Has to happen here and not in the base destructor, since it calls DetachElement, which needs
    // this class and its array still alive.
    Unload();
    delete[] m_frames;
}

void CFrameListResource::SetType() {
    m_type = ResourceType::kFrameList;
    m_format = 12;
}

void CFrameListResource::MakeElements(std::uint32_t count) {
    if (m_frames) return;
    m_frames = new CZrleResource[count];
    m_count = count;
}

std::int32_t CFrameListResource::AttachElement(std::uint32_t i, ResourceCursor& table,
                                               ResourceCursor& data) {
    return i < m_count ? m_frames[i].AttachListElement(table, data, Handle()) : 1;
}

void CFrameListResource::ReattachElement(std::uint32_t i, ResourceCursor& data) {
    if (i < m_count) m_frames[i].AttachToContainer(data, Handle());
}

void CFrameListResource::DetachElement(std::uint32_t i) {
    if (i < m_count) m_frames[i].DetachFromContainer();
}

// ---- fonts ---------------------------------------------------------------------------------

CGlyphIndexMap::CGlyphIndexMap(CFontResource& font) {
    std::fill(std::begin(m_entries), std::end(m_entries), -1);
    for (std::uint32_t i = 0; i < font.GlyphCount(); ++i) {
        const std::int32_t character = font.CharacterOf(i);
        if (character >= 0 && character < static_cast<std::int32_t>(kCharacters))
            m_entries[character] = static_cast<std::int32_t>(i);
    }
}

CFontResource::~CFontResource() {
    Unload();
    delete[] m_codes;
    delete[] m_glyphs;
    delete m_map;
}

void CFontResource::SetType() {
    m_type = ResourceType::kFont;
    m_format = 12;
}

void CFontResource::MakeElements(std::uint32_t count) {
    if (m_codes) return;
    m_codes = new CIntResource[count];
    m_glyphs = new CZrleResource[count];
    m_count = count;
}

std::int32_t CFontResource::AttachElement(std::uint32_t i, ResourceCursor& table,
                                          ResourceCursor& data) {
    if (i >= m_count) return 1;
    // The code takes its sub-header before the glyph, in the order of kFontKinds: element 3 uses
    // sub-chunks 6 and 7. ReattachElement keeps this order for the data.
    if (m_codes[i].AttachListElement(table, data, Handle())) return 1;
    return m_glyphs[i].AttachListElement(table, data, Handle());
}

void CFontResource::ReattachElement(std::uint32_t i, ResourceCursor& data) {
    if (i >= m_count) return;
    m_codes[i].AttachToContainer(data, Handle());
    m_glyphs[i].AttachToContainer(data, Handle());
}

void CFontResource::DetachElement(std::uint32_t i) {
    if (i >= m_count) return;
    m_codes[i].DetachFromContainer();
    m_glyphs[i].DetachFromContainer();
}

std::int32_t CFontResource::CharacterOf(std::uint32_t i) {
    if (m_codes) return i < m_count ? static_cast<std::int32_t>(m_codes[i].Value()) : -1;
    if (m_map) {
        // Searches upwards, so when several characters share a glyph the lowest one is returned.
        for (std::uint32_t c = 0; c < CGlyphIndexMap::kCharacters; ++c) {
            if (m_map->Lookup(static_cast<std::uint8_t>(c)) == static_cast<std::int32_t>(i))
                return static_cast<std::int32_t>(c);
        }
    }
    return -1;
}

std::int32_t CFontResource::GlyphIndex(std::uint8_t character) {
    WaitLoaded();
    CLockGuard guard(*this);
    // Filled once from the codes and kept until the destructor, also across Unload, so the font
    // has to be loaded before the first call.
    if (m_map == nullptr) m_map = new CGlyphIndexMap(*this);
    return m_map->Lookup(character);
}

// Any one bit of a flag pair is enough. When adding, widths 5 and 7 give 6 + 8 - 1 = 13, a gap of
// one between the glyphs and none at the end; otherwise x offset 2 with width 5 reaches 7. Null
// text is measured as empty.
void CFontResource::TextExtent(CPoint& out, const char* text, std::uint32_t flags) {
    const bool addWidths = (flags & kTextAddWidths) != 0;
    const bool addHeights = (flags & kTextAddHeights) != 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    for (const char* p = text ? text : ""; *p; ++p) {
        std::int32_t glyph = GlyphIndex(static_cast<std::uint8_t>(*p));
        if (glyph < 0) glyph = GlyphIndex('I');
        if (glyph < 0) glyph = 0;
        // Null when the font has no glyphs at all, since even the last resort, index 0, is then
        // out of range.
        const CZrleResource* image = Glyph(static_cast<std::uint32_t>(glyph));
        if (image == nullptr) continue;
        if (addWidths) {
            width += image->Width() + 1;
        } else {
            width = std::max<std::int32_t>(width, image->XOffset() + image->Width());
        }
        if (addHeights) {
            height += image->Height() + 1;
        } else {
            height = std::max<std::int32_t>(height, image->YOffset() + image->Height());
        }
    }
    if (addWidths) --width;
    if (addHeights) --height;
    out = CPoint(static_cast<std::int16_t>(width), static_cast<std::int16_t>(height));
}
