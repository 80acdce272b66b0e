// Items in the scene: item models and their use counts, the items of a streamed cell, items
// arriving in and leaving a shown cell, and picking the object under the pointer.
#include "world/item_models.h"

#include <algorithm>
#include <cstdlib>

#include "crew/character.h"
#include "port/coord_frame.h"
#include "port/fixed_math.h"
#include "port/models.h"
#include "port/particles.h"
#include "port/render_list.h"
#include "world/deck.h"
#include "world/item_model_table.h"
#include "world/items.h"
#include "world/room_geometry.h"
#include "world/route_data.h"
#include "world/scene_cells.h"
#include "world/world_driver.h"
#include "world/world_state.h"

namespace imt = item_model_table;

// One count per model number below 240, shared by the items that show that model: the first use
// requests it and the last release gives it back. Emitters are not counted here.
ItemModelUse g_ItemModelUses[imt::kFirstEmitterModel];

namespace {

// The instance each draw slot of a portable item shows.
std::int16_t g_slotInstance[kDrawSlotCount];
// The place of the last hit. A miss leaves it as it was, so g_PickHighlight tells whether it
// belongs to the latest pick.
ScreenPlace g_pickPlace;

// An index into a cell's groups. Members of this group are draw slots, while members of the
// machine group are item instances, so the two must not be walked alike.
constexpr std::int32_t kPortableGroup = 4;
constexpr std::int32_t kMachineGroup = 0;
// Only the first four entries of the visible cell list are searched for a pick.
constexpr std::int32_t kPickCells = 4;
constexpr std::int32_t kMachinePickHeight = 500;
constexpr std::int32_t kTallModel = 128;
constexpr std::int32_t kHiddenDeck = 8;
constexpr std::int32_t kHiddenCell = 132;

bool IsEmitterModel(std::int32_t model) {
    return model >= imt::kFirstEmitterModel;
}

// A streamed cell of the current deck, or null.
Cell* ShownCell(const Position& p) {
    // The cell number is checked against the loaded deck before it indexes g_Cells.
    if (p.deck != g_CurrentDeck || p.cell >= static_cast<std::uint32_t>(LoadedDeckCellCount()))
        return nullptr;
    Cell& cell = g_Cells[p.cell];
    return (cell.flags & CellFlag::kStreamed) ? &cell : nullptr;
}

// The cell's group at the entry, made (with its flag) when it has none; -1 when none can be.
std::int32_t CellGroup(Cell& cell, std::int32_t entry, std::uint8_t flag) {
    // The flag says whether the group number counts. It is set only once a group was obtained, so
    // a failure leaves the cell unchanged and a later call can try again.
    if (!(cell.flags & flag)) {
        const std::int32_t group = NewDrawGroup();
        if (group < 0) return -1;
        cell.groups[entry] = static_cast<std::int16_t>(group);
        cell.flags = static_cast<std::uint8_t>(cell.flags | flag);
    }
    return cell.groups[entry];
}

void FreeCellGroup(Cell& cell, std::int32_t entry, std::uint8_t flag) {
    // Harmless for a cell without the group, which lets DropCellItems call it for both entries.
    // Slots of portable items must be released before, since the cell no longer names its group
    // afterwards.
    if ((cell.flags & flag) && cell.groups[entry] >= 0) FreeDrawGroup(cell.groups[entry]);
    cell.groups[entry] = -1;
    cell.flags = static_cast<std::uint8_t>(cell.flags & ~flag);
}

void ReleaseItemSlot(std::int32_t slot) {
    if (slot < 0 || slot >= kDrawSlotCount) return;
    // The model is released while the slot still names its instance; cleared first, there would be
    // nothing to look up.
    ReleaseItemModel(g_slotInstance[slot]);
    g_slotInstance[slot] = -1;
    // The frame is read before the slot is given up, and freed only after, so that no live slot
    // points at a freed frame. The root frame is shared and stays.
    CoordFrame* frame = g_DrawSlots[slot].frame;
    FreeDrawSlot(slot);
    if (frame != nullptr && frame != RootFrame()) FreeFrame(frame);
}

// A portable item in a shown cell: a frame at its place, facing by its stored heading (class
// 17) or away from the deck's origin, a slot for its model or emitter, in group 4.
void ShowPortableItem(Cell& cell, std::int32_t instance) {
    const ItemInstance& item = g_ItemInstances[instance];
    const ItemKind* kind = KindOf(instance);
    if (kind == nullptr) return;
    const std::int32_t group = CellGroup(cell, kPortableGroup, CellFlag::kGroup4);
    // Checked before a frame or model is taken, so a full group leaves nothing to undo. The item
    // is then simply not shown.
    if (group < 0 || g_DrawGroups[group].count >= kDrawGroupMembers) return;
    CoordFrame* frame = NewFrame(RootFrame());
    if (frame == nullptr) return;
    const bool emitter = IsEmitterModel(kind->model);
    // The remainder keeps the index within the 16 heights: model 252 gives entry 12, a height of
    // 160. Ordinary models stand on the floor at 0.
    const std::int32_t height =
        emitter ? imt::kEmitterHeights[static_cast<std::size_t>(
                      (kind->model - imt::kFirstEmitterModel) % imt::kEmitterHeights.size())]
                : 0;
    // The item's ground y becomes the frame's z; the frame's y is the height.
    SetFramePosition(frame, item.X(), height, item.Y());
    // A full turn is 4096 units, so a stored heading counts sixteenths of a circle: 4 * 256 = 1024
    // is a quarter turn. Adding 2048 turns the other items half round.
    RotateFrameY(frame, kind->itemClass == kFacingClass ? item.User() * 256
                                                        : ratan2(item.Y(), item.X()) + 2048);
    // For an emitter kind this is the emitter's number, otherwise a model node; both end up in the
    // slot's node field.
    const std::int32_t node = UseItemModel(instance);
    const std::int32_t slot = node >= 0 ? AddDrawSlot(frame, static_cast<std::int16_t>(node)) : -1;
    // Whatever was obtained so far is given back, otherwise the model's use count would never
    // return to 0.
    if (slot < 0) {
        if (node >= 0) ReleaseItemModel(instance);
        FreeFrame(frame);
        return;
    }
    if (emitter) {
        g_DrawSlots[slot].draw = &DrawEmitter;
        g_DrawSlots[slot].update = &UpdateEmitter;
    }
    // The way back from slot to instance, on which releasing, removing and picking depend.
    g_slotInstance[slot] = static_cast<std::int16_t>(instance);
    AddToDrawGroup(group, slot);
}

// A screen point's pick score; false when it is not on the screen.
bool Score(const ScreenPlace& place, std::int32_t x, std::int32_t y, std::int64_t& score) {
    if (place.code != kPlaceOnScreen) return false;
    // The lowest score wins: distance in x plus distance in y, weighted by depth. An object 10 off
    // at depth 1600 scores 10 * 100 = 1000 and loses to one 20 off at depth 640 with 20 * 40 =
    // 800. There is no upper limit, so a lone object on the screen is picked however far it is
    // from the pointer.
    score = std::int64_t{std::abs(place.x - x) + std::abs(place.y - y)} * (place.depth >> 4);
    return true;
}

// Where a portable item's slot is picked: its model's pick point when the model is in and
// taller than 128, else its frame's origin.
ScreenPlace ProjectItemSlot(std::int32_t slot) {
    ScreenPlace place;
    const DrawSlot& s = g_DrawSlots[slot];
    if (s.frame == nullptr) return place;
    // An emitter's node field holds an emitter number, which must not be looked up as a model
    // node.
    if (s.draw != &DrawEmitter && s.node >= 0 && s.node < kModelGuardNode) {
        const ModelNode& node = ModelNodeAt(s.node);
        // Until the model's data is in, the frame's origin is used instead.
        if (node.data != nullptr && (node.flags & ModelFlag::kReady)) {
            const auto word = [&](int i) {
                const std::uint8_t* p = node.data + 4 * i;
                return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24);
            };
            // The pick point is three signed 16-bit values at bytes 56 to 61 of the model: x and y
            // share word 14, and z is the low half of word 15.
            const auto px = static_cast<std::int16_t>(word(14) & 0xFFFF);
            const auto py = static_cast<std::int16_t>(word(14) >> 16);
            const auto pz = static_cast<std::int16_t>(word(15) & 0xFFFF);
            if (std::abs(py) > kTallModel) {
                LongVector point{px, py, pz};
                ProjectFramePoint(s.frame, place, point);
                return place;
            }
        }
    }
    ProjectFrameOrigin(place, s.frame);
    return place;
}

// Whether the player's eye sees the floor point: the straight line from the eye to it, walked
// from the eye's cell, leaves each cell it passes through an open edge until it reaches the
// point's cell. A cell listed as visible may still hold things behind a wall (its other part is
// seen through a doorway, or only a neighbour of its neighbour is), and what the player cannot
// see must not be picked.
bool IsInSightOfEye(std::int32_t x, std::int32_t y) {
    // The limit ends the walk if the cells lead round in a circle; the point then counts as
    // unseen.
    constexpr std::int32_t kMaxCellsCrossed = 16;
    const GroundPoint eye{g_CameraX, g_CameraY};
    const GroundPoint point{x, y};
    std::int32_t cell = g_CurrentCell;
    for (std::int32_t crossed = 0; crossed < kMaxCellsCrossed; ++crossed) {
        const std::int32_t edges = RoomEdgeCount(cell);
        std::int32_t beyond = kWallEdge;
        bool leaves = false;
        for (std::int32_t i = 0; i < edges && !leaves; ++i) {
            const RoomEdge edge = ReadRoomEdge(cell, i);
            // The point must lie beyond the edge and the sight line must cross it. The first test
            // keeps the walk from turning back through the edge it came in by, since the point is
            // on the near side of that one.
            if (!IsBehindEdge(point, edge) ||
                !SegmentsIntersect(eye, point, {edge.x1, edge.y1}, {edge.x2, edge.y2}))
                continue;
            leaves = true;
            beyond = edge.neighbour;
        }
        // No edge separates the point from this cell, so the walk has arrived.
        if (!leaves) return true;
        if (beyond < 0) return false;
        cell = beyond;
    }
    return false;
}

// The class a visible cell takes for picking.
std::int32_t PickClass(std::int32_t c) {
    // Seen from any other cell, this one is treated as having no location, before doors are
    // considered.
    if (g_CurrentDeck == kHiddenDeck && c == kHiddenCell && g_CurrentCell != kHiddenCell) return 0;
    // PickObjectAt only asks for class 0 or 1, so a cell behind a closed door never matches.
    if (c != g_CurrentCell && IsDoorClosedBetween(c, g_CurrentCell)) return 2;
    return GetDeckCellLocation(g_CurrentDeck, c) >= 0 ? 1 : 0;
}

} // namespace

// Answers an emitter number or a model node, or -1 when nothing can be shown. Each success must be
// paired with one ReleaseItemModel for the same instance.
std::int32_t UseItemModel(std::int32_t instance) {
    ItemInstance* item = Instance(instance);
    const ItemKind* kind = KindOf(instance);
    if (item == nullptr || kind == nullptr) return -1;
    const std::int32_t model = kind->model;
    if (IsEmitterModel(model)) {
        const std::int32_t definition = model - imt::kFirstEmitterModel;
        if (definition >= kSceneEmitterCount) return -1;
        const std::int32_t emitter = StartEmitter(g_SceneEmitters[definition]);
        // The emitter's number overwrites the item's bits, where ReleaseItemModel finds it to stop
        // the emitter. The kind's default bits are put back then, so other values stored there do
        // not survive being shown.
        if (emitter >= 0) item->SetBits(static_cast<std::uint32_t>(emitter));
        return emitter;
    }
    const imt::Sectors sectors = imt::kModelSectors[static_cast<std::size_t>(model)];
    ItemModelUse& use = g_ItemModelUses[model];
    if (use.uses == 0 || use.node < 0) {
        // Model 0 and the numbers above 16 have no sectors. Model 3, for example, has sectors 4
        // and 5.
        if (sectors.count == 0) return -1;
        use.node = static_cast<std::int16_t>(
            RequestModel(imt::kObjectsPackFile, sectors.first, sectors.count, g_LimbTextureBank));
        use.uses = 0;
        // The count is still 0, so the next use requests the model again.
        if (use.node < 0) return -1;
    }
    ++use.uses;
    return use.node;
}

void ReleaseItemModel(std::int32_t instance) {
    ItemInstance* item = Instance(instance);
    const ItemKind* kind = KindOf(instance);
    if (item == nullptr || kind == nullptr) return;
    if (IsEmitterModel(kind->model)) {
        StopEmitter(item->Bits());
        item->SetBits(kind->defaultBits);
        return;
    }
    ItemModelUse& use = g_ItemModelUses[kind->model];
    // A surplus release is ignored, so the count cannot drop below 0.
    if (use.uses <= 0) return;
    if (--use.uses == 0) {
        ReleaseModel(use.node);
        use.node = -1;
    }
}

void StreamCellItems(std::int32_t c) {
    if (c < 0 || c >= kMaxDeckCells) return;
    Cell& cell = g_Cells[c];
    Position at;
    // Only the deck and cell matter, as ListCellItems does not read the coordinates.
    at.Set(0, 0, static_cast<std::uint16_t>(c), static_cast<std::uint8_t>(g_CurrentDeck));
    ItemList list;
    ListCellItems(at, list);
    for (std::uint16_t e = 0; e < list.count; ++e) {
        const std::int32_t instance = list.entries[e];
        if (g_ItemInstances[instance].Kind() >= kFirstPortableKind) {
            ShowPortableItem(cell, instance);
            continue;
        }
        // Made only when the first machine turns up, so a cell without machines takes no group.
        // The instance itself becomes the member; a machine gets no slot, frame or model here.
        const std::int32_t group = CellGroup(cell, kMachineGroup, CellFlag::kGroup0);
        if (group >= 0 && g_DrawGroups[group].count < kDrawGroupMembers)
            AddToDrawGroup(group, instance);
    }
}

void DropCellItems(std::int32_t c) {
    if (c < 0 || c >= kMaxDeckCells) return;
    Cell& cell = g_Cells[c];
    if ((cell.flags & CellFlag::kGroup4) && cell.groups[kPortableGroup] >= 0) {
        // Works on a copy of the group, so the walk does not depend on what releasing slots does
        // to the original.
        const DrawGroup g = g_DrawGroups[cell.groups[kPortableGroup]];
        for (std::int16_t i = 0; i < g.count && i < kDrawGroupMembers; ++i)
            ReleaseItemSlot(g.members[i]);
    }
    FreeCellGroup(cell, kPortableGroup, CellFlag::kGroup4);
    FreeCellGroup(cell, kMachineGroup, CellFlag::kGroup0);
}

void PlaceItemModel(const Position& position, std::int32_t instance) {
    const ItemInstance* item = Instance(instance);
    Cell* cell = ShownCell(position);
    // Machines are ignored: they join their group only when the cell is streamed. The model is
    // placed from the instance's own coordinates, so the item must have been moved before this
    // call.
    if (item == nullptr || cell == nullptr || item->Kind() < kFirstPortableKind) return;
    ShowPortableItem(*cell, instance);
}

void RemoveItemModel(const Position& position, std::int32_t instance) {
    Cell* cell = ShownCell(position);
    if (cell == nullptr || !(cell->flags & CellFlag::kGroup4)) return;
    const std::int32_t group = cell->groups[kPortableGroup];
    if (group < 0 || group >= kDrawGroupCount) return;
    const DrawGroup& g = g_DrawGroups[group];
    for (std::int16_t i = 0; i < g.count && i < kDrawGroupMembers; ++i) {
        const std::int32_t slot = g.members[i];
        if (g_slotInstance[slot] != instance) continue;
        // The slot leaves the group before it is freed, so the group never lists a dead slot. This
        // changes the list being walked, hence the break.
        RemoveFromDrawGroup(group, slot);
        ReleaseItemSlot(slot);
        break;
    }
    // An empty group goes back to the pool, and CellGroup makes a new one when the next item
    // arrives.
    if (g_DrawGroups[group].count <= 0) FreeCellGroup(*cell, kPortableGroup, CellFlag::kGroup4);
}

std::int32_t PickObjectAt(std::int32_t x, std::int32_t y) {
    // Only cells of the same class as the player's own are searched.
    const std::int32_t wanted = GetDeckCellLocation(g_CurrentDeck, g_CurrentCell) >= 0 ? 1 : 0;
    std::int32_t best = -1;
    std::int64_t bestScore = 0;
    ScreenPlace bestPlace;
    const auto consider = [&](const ScreenPlace& place, std::int32_t instance) {
        std::int64_t score = 0;
        // A later object must score strictly lower. Portable items are considered first, so they
        // win a tie against a machine.
        if (!Score(place, x, y, score) || (best >= 0 && score >= bestScore)) return;
        best = instance;
        bestScore = score;
        bestPlace = place;
    };
    const std::int32_t cells = std::min(kPickCells, g_VisibleCellCount);
    for (std::int32_t i = 0; i < cells; ++i) {
        const std::int32_t c = g_VisibleCells[i];
        const Cell& cell = g_Cells[c];
        // Without the flag the group number may be -1, so the flag is tested before it is used as
        // an index.
        if (PickClass(c) != wanted || !(cell.flags & CellFlag::kGroup4)) continue;
        const DrawGroup& g = g_DrawGroups[cell.groups[kPortableGroup]];
        for (std::int16_t m = 0; m < g.count && m < kDrawGroupMembers; ++m) {
            const std::int32_t instance = g_slotInstance[g.members[m]];
            const ItemInstance* item = Instance(instance);
            if (item == nullptr || !IsInSightOfEye(item->X(), item->Y())) continue;
            consider(ProjectItemSlot(g.members[m]), instance);
        }
    }
    for (std::int32_t i = 0; i < cells; ++i) {
        const std::int32_t c = g_VisibleCells[i];
        const Cell& cell = g_Cells[c];
        if (PickClass(c) != wanted || !(cell.flags & CellFlag::kGroup0)) continue;
        const DrawGroup& g = g_DrawGroups[cell.groups[kMachineGroup]];
        for (std::int16_t m = 0; m < g.count && m < kDrawGroupMembers; ++m) {
            const ItemInstance* item = Instance(g.members[m]);
            if (item == nullptr || !IsInSightOfEye(item->X(), item->Y())) continue;
            ScreenPlace place;
            // A machine has no frame of its own here, so a point 500 up at its ground position is
            // projected from the root frame.
            LongVector point{item->X(), kMachinePickHeight, item->Y()};
            ProjectFramePoint(RootFrame(), place, point);
            consider(place, g.members[m]);
        }
    }
    if (best < 0) {
        g_PickHighlight = 0;
        return -1;
    }
    g_PickHighlight = 1;
    g_pickPlace = bestPlace;
    return best;
}

const ScreenPlace& PickScreenPlace() {
    return g_pickPlace;
}

// Replaces only the stored place; g_PickHighlight stays as the last pick left it.
void SetPickScreenPlace(const ScreenPlace& place) {
    g_pickPlace = place;
}
