// The decks' portal lists: per cell the openings that lead out of it, loaded with the deck, and
// the test that tells whether a cell of the visible list can be seen through one of them; the
// per-deck corrections, and the world tick's portal pass.
#pragma once

#include <cstdint>

#include "core/resource_id.h"

// Deck d's portal list is the binary resource 0x420001 + d.
constexpr ResourceId kPortalListResource = 0x420001;
// A cell's record in the list: 4 unread bytes, the portal count, four portals of 36 bytes.
constexpr std::uint32_t kPortalRecordBytes = 152;
constexpr std::int32_t kPortalsPerCell = 4;
constexpr std::uint32_t kPortalBytes = 36;
constexpr std::int32_t kPortalCorners = 4;
// The visit counters kept beside the list, one per cell a deck can have.
constexpr std::int32_t kPortalVisitCounters = 200;

// One corner of a portal, in world units (x, height, depth).
struct PortalCorner {
    std::int16_t x = 0, y = 0, z = 0;
};
// An opening out of a cell: the cell on its other side and its four corners.
struct Portal {
    std::int32_t beyond = -1;
    PortalCorner corners[kPortalCorners];
};

// Reads the deck's list into a block of the library's memory that may move between uses, and
// clears the visit counters. Faults of the data (a record outside the resource, a portal count
// above 4, fewer records than the deck has cells) are said on cerr. 1 when a list was loaded.
std::int32_t LoadPortalList(std::int32_t deck);
// Deletes the list's block: 1, or 0 with a line on cdebug when no list is held.
std::int32_t FreePortalList();
// Whether a list is held.
bool PortalListLoaded();
// The handle of the list's block (null without a list, or while the library's memory is not
// running): the block may move between uses.
class CMEM;
const CMEM* PortalListHandle();
// The number of cell records of the held list (0 none).
std::int32_t PortalListCells();
// The cell's portal count (0 for a cell without a record) and one of its portals.
std::int32_t PortalCount(std::int32_t cell);
Portal PortalOf(std::int32_t cell, std::int32_t portal);
// 1 when the cell's portal can be seen in the geometry unit's view: not when all its corners
// lie below the view, nor when all lie above it. A portal the cell does not have: 0.
std::int32_t IsPortalVisible(std::int32_t cell, std::int32_t portal);
// The cells of the current cell's visible list that the deck always shows, and the ones it hides.
void ApplyDeckVisibility();
// The seen flags of the visible cells: the current cell, and every other one when one of its
// portals can be seen; then the deck's corrections. Without a list every visible cell is seen.
void RebuildPortalCells();
// The view transform (the root frame's placement of the last drawn frame) into the geometry unit.
void LoadViewIntoGeometry();
// The world tick's portal pass: when the view moved since the last kept copy, the visible cells
// are judged again, if a portal of the current cell can be seen. Then the copy is kept.
void PortalPass();
void KeepViewTransform();
