// The decks' portal lists, the portal test against the view, the per-deck corrections of the seen
// cells, and the world tick's portal pass.
#include "world/portals.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/memory_broker.h"
#include "core/memory_handle.h"
#include "core/output_stream.h"
#include "core/resource.h"
#include "core/resource_manager.h"
#include "port/bsp_renderer.h"
#include "port/coord_frame.h"
#include "port/geometry_unit.h"
#include "world/deck.h"
#include "world/deck_tables.h"
#include "world/portal_tables.h"
#include "world/scene_cells.h"
#include "world/world_driver.h"

namespace {

// The record as stored: 4 unread bytes, the u32 count at 4, portal p at 8 + 36 p as an i32
// cell beyond and four corners of {i16 x, y, z, 2 bytes}.
constexpr std::uint32_t kCountAt = 4;
constexpr std::uint32_t kFirstPortalAt = 8;
constexpr std::uint32_t kCornerBytes = 8;
static_assert(kFirstPortalAt + kPortalsPerCell * kPortalBytes == kPortalRecordBytes);
static_assert(4 + kPortalCorners * kCornerBytes == kPortalBytes);
// The corners' clip flags below and above the view.
constexpr std::uint32_t kBelowView = 0x40;
constexpr std::uint32_t kAboveView = 0x80;

struct PortalList {
    // The block's handle; the block is unlocked between uses, so it may move. Without a broker
    // (a program run without the library's memory) the block stays where it is.
    CMEM* handle = nullptr;
    std::uint8_t* plain = nullptr;
    std::int32_t cells = 0;
};
PortalList g_list;
// The per-cell visit counters of the list, which a walk from portal to portal would count in;
// they are cleared with each load and rebuild.
std::uint16_t g_visits[kPortalVisitCounters] = {};
TransformMatrix g_keptView;

std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::int16_t I16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(p[0] | p[1] << 8);
}

// The list's block while it is held locked.
class LockedList {
public:
    LockedList() : m_lock(g_list.handle) {}
    const std::uint8_t* Bytes() const {
        return g_list.handle ? m_lock.get<std::uint8_t>() : g_list.plain;
    }

private:
    CMemLock m_lock;
};

void ListLine(std::int32_t deck, const char* what, std::uint32_t value) {
    if (cerr) *cerr << "Portals of deck " << deck << ": " << what << " " << value << "\n";
}

// Copies record r of the resource into the block, checking it against the resource's bytes.
void CopyRecord(std::int32_t deck, const std::uint8_t* data, std::uint32_t size, std::uint32_t r,
                std::uint8_t* to) {
    std::fill_n(to, kPortalRecordBytes, 0);
    const std::uint32_t at = U32(data + 4 + 4 * r) & ~3u;
    if (at > size || size - at < kPortalRecordBytes) {
        ListLine(deck, "the record lies outside the list, cell", r);
        return;
    }
    std::memcpy(to, data + at, kPortalRecordBytes);
    if (U32(to + kCountAt) > kPortalsPerCell) {
        ListLine(deck, "more than four portals are read as four, cell", r);
        const std::uint32_t four = kPortalsPerCell;
        for (std::uint32_t b = 0; b < 4; ++b)
            to[kCountAt + b] = static_cast<std::uint8_t>(four >> (8 * b));
    }
}

// Reads the cell's record out of the list: its count and portals, field by field.
struct CellRecord {
    std::int32_t count = 0;
    Portal portals[kPortalsPerCell];
};
CellRecord ReadRecord(std::int32_t cell) {
    CellRecord record;
    if (cell < 0 || cell >= g_list.cells) return record;
    std::uint8_t bytes[kPortalRecordBytes];
    {
        const LockedList list;
        std::memcpy(bytes, list.Bytes() + std::size_t{kPortalRecordBytes} * cell,
                    kPortalRecordBytes);
    }
    record.count = static_cast<std::int32_t>(U32(bytes + kCountAt));
    for (std::int32_t p = 0; p < kPortalsPerCell; ++p) {
        const std::uint8_t* at = bytes + kFirstPortalAt + kPortalBytes * p;
        Portal& portal = record.portals[p];
        portal.beyond = static_cast<std::int32_t>(U32(at));
        for (std::int32_t c = 0; c < kPortalCorners; ++c) {
            const std::uint8_t* corner = at + 4 + kCornerBytes * c;
            portal.corners[c] = {I16(corner), I16(corner + 2), I16(corner + 4)};
        }
    }
    return record;
}

bool IsSeenListEntry(std::int32_t cell) {
    return std::find(g_VisibleCells, g_VisibleCells + g_VisibleCellCount, cell) !=
           g_VisibleCells + g_VisibleCellCount;
}

void SetSeen(std::int32_t cell, bool seen) {
    if (cell < 0 || cell >= kMaxDeckCells) return;
    if (seen)
        g_Cells[cell].flags |= CellFlag::kSeen;
    else
        g_Cells[cell].flags &= static_cast<std::uint8_t>(~CellFlag::kSeen);
}

bool Seen(std::int32_t cell) {
    return cell >= 0 && cell < kMaxDeckCells && (g_Cells[cell].flags & CellFlag::kSeen) != 0;
}

} // namespace

std::int32_t LoadPortalList(std::int32_t deck) {
    if (g_list.handle != nullptr || g_list.plain != nullptr) FreePortalList();
    std::fill(std::begin(g_visits), std::end(g_visits), 0);
    if (g_pVezRes == nullptr || deck < 0) return 0;
    const ResourceId id = kPortalListResource + static_cast<ResourceId>(deck);
    CResource* resource = ResourceOf(g_pVezRes->Get(id, ResourceType::kBinary, 1));
    if (resource == nullptr) {
        // A deck without a list draws every room of its lists, as with the portals off.
        if (cdebug)
            *cdebug << "Portals of deck " << deck << ": no portal list; every room is drawn\n";
        return 0;
    }
    resource->Load();
    const ResourceData* data = resource->GetData();
    const std::uint32_t size = data && data->handle ? resource->GetSize() : 0;
    std::int32_t loaded = 0;
    {
        CMemLock block(data && data->handle ? data->handle : nullptr);
        const std::uint8_t* bytes = size ? block.get<std::uint8_t>() + data->offset : nullptr;
        const std::uint32_t table = size >= 4 ? U32(bytes) : 0;
        const std::uint32_t n = table / 4;
        if (size < 4 || n == 0 || n > kPortalVisitCounters || table > size - 4) {
            ListLine(deck, "the list is unreadable; every room is drawn; its size", size);
        } else if (void* memory = MemTryNew(std::size_t{n} * kPortalRecordBytes)) {
            auto* records = static_cast<std::uint8_t*>(memory);
            for (std::uint32_t r = 0; r < n; ++r)
                CopyRecord(deck, bytes, size, r, records + std::size_t{kPortalRecordBytes} * r);
            g_list.cells = static_cast<std::int32_t>(n);
            g_list.handle = g_pMemBroker ? CMemBroker::HandleOf(memory) : nullptr;
            // The library's operator new hands the block out locked for good; it is locked
            // around each use instead, so that it may move in between.
            if (g_list.handle)
                g_list.handle->Unlock();
            else
                g_list.plain = records;
            const std::int32_t cells = deck < kDeckCount ? kDeckInfo[deck].cells : 0;
            if (g_list.cells < cells)
                ListLine(deck, "cells without a record are never seen through portals, from", n);
            loaded = 1;
        } else {
            ListLine(deck, "no memory for the list of bytes", n * kPortalRecordBytes);
        }
    }
    g_pVezRes->Release(id);
    return loaded;
}

std::int32_t FreePortalList() {
    if (g_list.handle == nullptr && g_list.plain == nullptr) {
        if (cdebug) *cdebug << "There was no portallist to delete !!\n";
        return 0;
    }
    MemDelete(g_list.handle ? g_list.handle->Lock() : g_list.plain);
    g_list = PortalList();
    return 1;
}

bool PortalListLoaded() {
    return g_list.handle != nullptr || g_list.plain != nullptr;
}

const CMEM* PortalListHandle() {
    return g_list.handle;
}

std::int32_t PortalListCells() {
    return g_list.cells;
}

std::int32_t PortalCount(std::int32_t cell) {
    return ReadRecord(cell).count;
}

Portal PortalOf(std::int32_t cell, std::int32_t portal) {
    if (portal < 0 || portal >= kPortalsPerCell) return {};
    return ReadRecord(cell).portals[portal];
}

std::int32_t IsPortalVisible(std::int32_t cell, std::int32_t portal) {
    const CellRecord record = ReadRecord(cell);
    if (portal < 0 || portal >= record.count) return 0;
    std::uint32_t all = kBelowView | kAboveView;
    for (const PortalCorner& c : record.portals[portal].corners) {
        LongVector view;
        std::int32_t depth = 0;
        RotTrans(0, ShortVector{c.x, c.y, c.z, 0}, view, depth);
        all &= ViewClipCode(view);
    }
    return all == 0 ? 1 : 0;
}

void ApplyDeckVisibility() {
    const std::int32_t deck = g_CurrentDeck;
    for (const ForcedSeenCell& forced : kForcedSeenCells)
        if (forced.deck == deck && IsSeenListEntry(forced.cell)) SetSeen(forced.cell, true);
    if (deck != kPortalCorrectedDeck) return;
    if (Seen(kDeck6HiddenBy[0]) || Seen(kDeck6HiddenBy[1])) SetSeen(kDeck6Hidden, false);
    if (Seen(kDeck6SecondHiddenBy)) SetSeen(kDeck6SecondHidden, false);
    if (g_CurrentCell == kDeck6ShownFrom) SetSeen(kDeck6Hidden, true);
}

void RebuildPortalCells() {
    std::fill(std::begin(g_visits), std::end(g_visits), 0);
    for (std::int32_t i = 0; i < g_VisibleCellCount; ++i) {
        const std::int32_t cell = g_VisibleCells[i];
        bool seen = cell == g_CurrentCell || !PortalListLoaded();
        for (std::int32_t p = 0; !seen && p < kPortalsPerCell; ++p)
            seen = IsPortalVisible(cell, p) != 0;
        SetSeen(cell, seen);
    }
    ApplyDeckVisibility();
}

void LoadViewIntoGeometry() {
    const TransformMatrix& view = RootFrame()->world;
    SetGeomRotation(view.rotation);
    SetGeomTranslation(view);
}

void PortalPass() {
    const LongVector& now = RootFrame()->world.translation;
    if (now == g_keptView.translation) return;
    LoadViewIntoGeometry();
    for (std::int32_t p = 0; p < kPortalsPerCell; ++p) {
        if (!IsPortalVisible(g_CurrentCell, p)) continue;
        RebuildPortalCells();
        return;
    }
}

void KeepViewTransform() {
    g_keptView = RootFrame()->world;
}
