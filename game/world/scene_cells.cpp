// Cell streaming: the cells seen from the player's cell come in with their room model, scenery
// and emitters, the others go out, and every frame the visible cells fill the render list.
#include "world/hud.h"
#include "world/scene_cells.h"

#include <algorithm>

#include "crew/character.h"
#include "port/coord_frame.h"
#include "port/graphics_glue.h"
#include "port/models.h"
#include "port/particles.h"
#include "port/render_list.h"
#include "port/sections.h"
#include "world/deck.h"
#include "world/item_models.h"
#include "world/portals.h"
#include "world/transdeck_panel.h"
#include "world/world_driver.h"
#include "world/world_pending.h"
#include "world/world_state.h"

// Keeps the cells around the player loaded and turns the visible ones into a draw list.
// StreamCells acts when the current cell changes: it reads that cell's contents list, drops the
// cells no longer named, brings in the new ones and picks the visible cells and the HUD mode.
// DropHiddenCells then walks the visible cells, steps their doors and fills g_VisibleList.
// StreamCells must run first, since it clears the door marks by which DropHiddenCells retires
// doors. Frames, draw slots, groups and models come from shared pools, so whatever a cell or door
// takes is given back when it leaves or when a later step of its setup fails.
std::int16_t g_VisibleCells[kMaxStreamedCells] = {};
std::int32_t g_VisibleCellCount = 0;
std::int16_t g_VisibleDoors[kMaxDoors] = {};
std::int32_t g_VisibleDoorCount = 0;
SceneryModelUse g_SceneryModels[kSceneryModelCount];

namespace {

// The cells streamed in, in two lists used in turn, and the cell they were streamed for.
struct StreamState {
    // The list at `current` names the cells now in the scene; the other is scratch for the next
    // change, so that old and new can be compared before they swap.
    std::int16_t lists[2][kMaxStreamedCells] = {};
    std::int32_t counts[2] = {};
    std::int32_t current = 0;
    std::int32_t lastCell = -1;
    std::int32_t words[2] = {};
};
StreamState g_stream;

ArrivalEmitter g_arrivals[kMaxArrivalEmitters];
std::int32_t g_arrivalCount = 0;
// The frame of the last arrival emitter added, and whether its sound is still to play.
CoordFrame* g_arrivalFrame = nullptr;
std::int32_t g_arrivalSoundDue = 0;

// A contents entry holds the cell number in its low 12 bits and a grade above them. Entry 0x2005
// streams cell 5 and makes it visible; 0x3005 streams it without making it visible.
constexpr std::uint16_t kVisibleEntryLimit = 0x3000;
constexpr std::int32_t kForgottenCell = -2;
constexpr std::int32_t kSortBiasBase = 6;

std::int32_t DeckCells() {
    return LoadedDeckCellCount();
}

bool InList(const std::int16_t* list, std::int32_t count, std::int32_t cell) {
    return std::find(list, list + count, static_cast<std::int16_t>(cell)) != list + count;
}

// A slot appended to the render list, never past its end.
void AppendVisible(std::int32_t slot) {
    if (slot < 0 || g_VisibleList.count >= kVisibleListSize) return;
    g_VisibleList.entries[g_VisibleList.count++] = static_cast<std::int16_t>(slot);
}

// The cell's room model {first sector, sector count} in the deck's pack, from the scratch
// section's table.
bool RoomModel(std::int32_t cell, std::uint16_t& first, std::uint16_t& count) {
    // The table has four bytes a cell and is read within one sector, hence the bound of a quarter
    // of the sector size.
    if (g_SceneScratchSection < 0 || cell < 0 || cell >= static_cast<std::int32_t>(kSectorSize / 4))
        return false;
    const auto* table = static_cast<const std::uint8_t*>(SectionAddress(g_SceneScratchSection));
    if (table == nullptr) return false;
    const std::uint8_t* at = table + 4 * cell;
    first = static_cast<std::uint16_t>(at[0] | at[1] << 8);
    count = static_cast<std::uint16_t>(at[2] | at[3] << 8);
    // A count of 0 means that the cell has no room model.
    return count != 0;
}

// Takes back what one scenery slot holds: its emitter or its model use, the slot and the frame.
void ReleaseScenerySlot(std::int32_t slot) {
    if (slot < 0 || slot >= kDrawSlotCount) return;
    DrawSlot& s = g_DrawSlots[slot];
    // The draw callback tells what the node number means: an emitter's index under DrawEmitter,
    // otherwise a model node whose uses are counted.
    if (s.draw == &DrawEmitter) {
        StopEmitter(s.node);
    } else {
        for (SceneryModelUse& use : g_SceneryModels) {
            if (use.node != s.node || use.uses <= 0) continue;
            // Scenery objects of the same model share one node, so it is released with its last
            // use. The node then goes back to -1, which makes StreamObject request the model
            // again.
            if (--use.uses == 0) {
                ReleaseModel(use.node);
                use.node = -1;
            }
            break;
        }
    }
    CoordFrame* frame = s.frame;
    FreeDrawSlot(slot);
    // The frame goes after the slot that refers to it. The root frame is shared by the room models
    // and must survive.
    if (frame != nullptr && frame != RootFrame()) FreeFrame(frame);
}

void FreeSceneryGroup(Cell& cell, int entry, std::uint8_t flag) {
    if (!(cell.flags & flag)) return;
    const std::int16_t group = cell.groups[entry];
    if (group >= 0 && group < kDrawGroupCount) {
        const DrawGroup g = g_DrawGroups[group];
        for (std::int16_t i = 0; i < g.count && i < kDrawGroupMembers; ++i)
            ReleaseScenerySlot(g.members[i]);
        FreeDrawGroup(group);
    }
    // Entry and flag are cleared together: the flag is the sign that the entry holds a usable
    // group, and a second call then finds nothing to free.
    cell.groups[entry] = -1;
    cell.flags = static_cast<std::uint8_t>(cell.flags & ~flag);
}

// An arrival record holds just its emitter and cell, so the draw slot is found by its draw
// callback and node. The group, slot and frame go back to their pools, then the emitter stops and
// the later records move down one place.
void RemoveArrival(std::int32_t index) {
    const ArrivalEmitter a = g_arrivals[index];
    for (std::int32_t slot = 0; slot < kDrawSlotCount; ++slot) {
        DrawSlot& s = g_DrawSlots[slot];
        if (!s.active || s.draw != &DrawEmitter || s.node != a.emitter) continue;
        for (std::int32_t e = kFixedCellGroups; e < g_Cells[a.cell].used; ++e) {
            const std::int16_t group = g_Cells[a.cell].groups[e];
            if (group < 0 || group >= kDrawGroupCount) continue;
            const DrawGroup& g = g_DrawGroups[group];
            // An arrival's group has this slot as its one member, which tells it from the cell's
            // other groups. The search must end after the removal, as the entries behind it have
            // shifted.
            if (g.count == 1 && g.members[0] == slot) {
                RemoveCellGroup(group, a.cell);
                FreeDrawGroup(group);
                break;
            }
        }
        // The pending sound is dropped with its frame; PlayArrivalSound would otherwise play at a
        // frame already given back.
        if (s.frame == g_arrivalFrame) {
            g_arrivalFrame = nullptr;
            g_arrivalSoundDue = 0;
        }
        CoordFrame* frame = s.frame;
        FreeDrawSlot(slot);
        if (frame != nullptr) FreeFrame(frame);
        break;
    }
    StopEmitter(a.emitter);
    std::copy(g_arrivals + index + 1, g_arrivals + g_arrivalCount, g_arrivals + index);
    --g_arrivalCount;
}

// The cell leaves the scene.
void DropCell(std::int32_t c) {
    if (c < 0 || c >= kMaxDeckCells) return;
    Cell& cell = g_Cells[c];
    if (cell.modelSlot >= 0) {
        DrawSlot& s = g_DrawSlots[cell.modelSlot];
        // Node and frame are read out before the slot is freed, since both are still to be
        // released after it.
        const std::int16_t node = s.node;
        CoordFrame* frame = s.frame;
        FreeDrawSlot(cell.modelSlot);
        ReleaseModel(node);
        if (frame != nullptr && frame != RootFrame()) FreeFrame(frame);
        cell.modelSlot = -1;
    }
    FreeSceneryGroup(cell, 2, CellFlag::kGroup2);
    FreeSceneryGroup(cell, 1, CellFlag::kGroup1);
    cell.flags = static_cast<std::uint8_t>(cell.flags & ~CellFlag::kStreamed);
    // Runs from the end because RemoveArrival moves later records down: going forward, the record
    // after a removed one would be skipped.
    for (std::int32_t i = g_arrivalCount - 1; i >= 0; --i)
        if (g_arrivals[i].cell == c) RemoveArrival(i);
    DropCellItems(c);
}

// One scenery object of a cell coming in: a frame, its emitter or model, a slot in group 1 or 2.
void StreamObject(const DeckReader& deck, std::uint64_t at, Cell& cell) {
    // The head packs a signed 6-bit number above a 9-bit heading in steps of 8. Head 0x0840 gives
    // model 2 and angle 64 * 8 = 512, an eighth of a turn. Head 0xFC00 gives -1, which stands for
    // emitter definition 0.
    const auto head = static_cast<std::int16_t>(deck.U16(at));
    const std::int32_t m = head >> 10;
    const bool always = deck.U16(at + 10) != 0;
    const int entry = always ? 1 : 2;
    const std::uint8_t flag = always ? CellFlag::kGroup1 : CellFlag::kGroup2;
    // A full group is refused before a frame, emitter or model is taken, so nothing has to be
    // undone.
    if ((cell.flags & flag) && g_DrawGroups[cell.groups[entry]].count >= kDrawGroupMembers) return;

    CoordFrame* frame = NewFrame(RootFrame());
    if (frame == nullptr) return;
    SetFramePosition(frame, static_cast<std::int16_t>(deck.U16(at + 4)),
                     static_cast<std::int16_t>(deck.U16(at + 6)),
                     static_cast<std::int16_t>(deck.U16(at + 8)));
    RotateFrameY(frame, (head & 0x1FF) * 8);
    std::int32_t slot = -1;
    if (m < 0) {
        const std::int32_t definition = -m - 1;
        const std::int32_t emitter =
            definition < kSceneEmitterCount ? StartEmitter(g_SceneEmitters[definition]) : -1;
        if (emitter >= 0) {
            slot = AddDrawSlot(frame, static_cast<std::int16_t>(emitter));
            if (slot < 0) {
                StopEmitter(emitter);
            } else {
                g_DrawSlots[slot].draw = &DrawEmitter;
                g_DrawSlots[slot].update = &UpdateEmitter;
            }
        }
    } else if (m < kSceneryModelCount) {
        SceneryModelUse& use = g_SceneryModels[m];
        std::int16_t first = 0, count = 0;
        // The model is requested at its first use, and again if an earlier request left no node;
        // later objects reuse the node.
        if ((use.uses == 0 || use.node < 0) && deck.SceneryModel(m, first, count)) {
            use.node = static_cast<std::int16_t>(
                RequestModel(DeckMachineFile(g_CurrentDeck), first, count, g_DeckTextureBank));
            use.uses = 0;
        }
        if (use.node >= 0) {
            // The use is counted before the slot is asked for and taken back if there is none. If
            // it was the only use, the model goes as well.
            ++use.uses;
            slot = AddDrawSlot(frame, use.node);
            if (slot < 0 && --use.uses == 0) {
                ReleaseModel(use.node);
                use.node = -1;
            }
        }
    }
    // Each way of failing above has already given back its emitter or model use, so just the frame
    // is left.
    if (slot < 0) {
        FreeFrame(frame);
        return;
    }
    g_DrawSlots[slot].sortBias = static_cast<std::uint8_t>(deck.U8(at + 3) + kSortBiasBase);
    // An animation replaces the slot's update, including UpdateEmitter on an emitter; the draw
    // callback stays, so the slot is still released as an emitter.
    if (const SceneryCallback animation = SceneryAnimation(deck.U8(at + 2)))
        g_DrawSlots[slot].update = animation;
    // The group is made when the first object has its slot, so a cell whose objects all failed
    // holds no empty group. If no group is free, ReleaseScenerySlot takes back the slot, its
    // emitter or model use and the frame.
    if (!(cell.flags & flag)) {
        const std::int32_t group = NewDrawGroup();
        if (group < 0) {
            ReleaseScenerySlot(slot);
            return;
        }
        cell.groups[entry] = static_cast<std::int16_t>(group);
        cell.flags = static_cast<std::uint8_t>(cell.flags | flag);
    }
    AddToDrawGroup(cell.groups[entry], slot);
}

// The cell comes into the scene.
void StreamIn(const DeckReader& deck, std::int32_t c) {
    Cell& cell = g_Cells[c];
    for (std::int16_t& group : cell.groups)
        group = -1;
    std::uint16_t first = 0, count = 0;
    if (cell.modelSlot < 0 && RoomModel(c, first, count)) {
        const std::int32_t node =
            RequestModel(DeckPackFile(g_CurrentDeck), first, count, g_DeckTextureBank);
        if (node >= 0) {
            // The deck's moving cell gets a frame of its own, which DropHiddenCells carries along
            // with the camera. The other room models hang on the root frame, which must not be
            // moved or freed.
            const bool moving = kMovingCell[g_CurrentDeck] == c;
            CoordFrame* frame = moving ? NewFrame(RootFrame()) : RootFrame();
            const std::int32_t slot =
                frame != nullptr ? AddDrawSlot(frame, static_cast<std::int16_t>(node)) : -1;
            if (slot >= 0) {
                cell.modelSlot = static_cast<std::int16_t>(slot);
            } else {
                ReleaseModel(node);
                if (moving && frame != nullptr) FreeFrame(frame);
            }
        }
    }
    cell.flags = static_cast<std::uint8_t>(cell.flags | CellFlag::kStreamed);
    // The appended groups start after the fixed entries, so this must be set before AddCellGroup
    // adds one to the cell.
    cell.used = kFixedCellGroups;
    const DeckList objects = deck.Objects(c);
    for (std::uint32_t i = 0; i < objects.count; ++i)
        StreamObject(deck, objects.at + std::uint64_t{kDeckObjectSize} * i, cell);
    StreamCellItems(c);
}

// The HUD mode from the panel codes of the visible cells: the first in list order decides.
void ChooseHudMode() {
    const std::int32_t deck = g_CurrentDeck;
    if (deck < 0 || deck >= kDeckCount) return;
    const std::int32_t begin = kPanelCodeStart[deck];
    const std::int32_t end = kPanelCodeStart[deck + 1];
    // The order of the visible cells comes first and the order of the code table second: a code of
    // the first visible cell beats those of later cells.
    for (std::int32_t i = 0; i < g_VisibleCellCount; ++i) {
        for (std::int32_t p = begin; p < end; ++p) {
            if (kCellPanelCodes[p].cell != g_VisibleCells[i]) continue;
            const std::int16_t code = kCellPanelCodes[p].code;
            if (code <= 3) {
                g_TransDeckPanelStation = code;
                SetHudMode(HUD_TRANSDECK);
            } else if (code == kPanelFrame) {
                SetHudMode(HUD_FRAME);
            } else if (code == kPanelFrame2) {
                SetHudMode(HUD_FRAME2);
            } else if (code == kPanelStatus) {
                SetHudMode(HUD_STATUS);
            } else {
                g_OverloadMachine = code - 5;
                SetHudMode(HUD_OVERLOAD);
            }
            return;
        }
    }
    SetHudMode(HUD_NONE);
}

// The door of a visible cell: its slot made when it has none, its timer and open amount, and
// the sample when its state changed.
void StepVisibleDoor(std::int32_t d) {
    Door& door = g_Doors[d];
    if (door.slot < 0) {
        CoordFrame* frame = NewFrame(RootFrame());
        if (frame == nullptr) return;
        RotateFrameY(frame, (door.heading & DoorBits::kHeading) * 8);
        const std::int16_t node = door.model < kMaxDeckModels ? g_DeckModelNodes[door.model] : -1;
        const std::int32_t slot = node >= 0 ? AddDrawSlot(frame, node) : -1;
        if (slot < 0) {
            FreeFrame(frame);
            return;
        }
        door.slot = static_cast<std::int16_t>(slot);
        // The frame is kept as its index in the pool, with -1 for none, and FrameAt turns it back
        // into an address.
        door.frame = static_cast<std::int32_t>(frame - FrameAt(0));
        door.state = 0;
        PositionDoorModel(door);
        // The door's collision edge joins the visible doors here once collision exists.
        if (g_VisibleDoorCount < kMaxDoors)
            g_VisibleDoors[g_VisibleDoorCount++] = static_cast<std::int16_t>(d);
    } else {
        const std::uint8_t before = door.state;
        // Doors of these kinds are held open without the timer.
        if (door.kind >= 1 && door.kind <= DoorBits::kLastShaftKind) {
            door.state |= DoorBits::kOpenWanted;
        } else {
            DoorTimerStep(d);
        }
        // Compared before the amount moves, so the sample answers a change of the wanted state and
        // not each step of the sliding door.
        if (door.state != before)
            PlaySampleAtFrame(kWorldSampleBank, kSampleDoor, kSceneSampleVolume,
                              FrameAt(door.frame), 0, 0);
        const std::int32_t amount = door.state & DoorBits::kAmount;
        const std::int32_t target = (door.state & DoorBits::kOpenWanted) ? DoorBits::kFullyOpen : 0;
        if (amount != target) {
            // The step is clamped to the target, so the amount lands on it exactly and the
            // movement ends instead of swinging around it.
            const std::int32_t next = amount < target ? std::min(amount + DoorBits::kStep, target)
                                                      : std::max(amount - DoorBits::kStep, target);
            door.state = static_cast<std::uint8_t>((door.state & DoorBits::kOpenWanted) | next);
            PositionDoorModel(door);
        }
    }
    // Marks the door as still in view; DropHiddenCells retires a listed door without this mark.
    door.processed = 1;
}

void ShowCellAndDoor(std::int32_t c, std::int32_t i) {
    Cell& cell = g_Cells[c];
    const std::int32_t d = cell.door;
    const bool hasDoor = d >= 0 && d < g_DoorCount;
    // The door is stepped even when its cell is not seen, so that it goes on moving and is not
    // retired while the cell is visible.
    if (hasDoor) StepVisibleDoor(d);
    if (cell.flags & CellFlag::kSeen) {
        // The place where this cell's entries begin: the sort below must leave the entries of
        // earlier cells alone. The room model is appended after the sort and so always follows the
        // sorted slots.
        const std::int32_t start = g_VisibleList.count;
        if (cell.flags & CellFlag::kGroup2) ShowDrawGroup(cell.groups[2]);
        if (cell.flags & CellFlag::kGroup4) ShowDrawGroup(cell.groups[4]);
        for (std::int32_t e = kFixedCellGroups; e < cell.used && e < kCellGroupCount; ++e)
            ShowDrawGroup(cell.groups[e]);
        SortDrawSlots(g_VisibleList.entries + start, g_VisibleList.count - start);
        AppendVisible(cell.modelSlot);
    }
    if (hasDoor && g_Doors[d].slot >= 0) {
        const std::int16_t* key =
            std::find(g_VisibleCells, g_VisibleCells + g_VisibleCellCount, g_Doors[d].keyCell);
        // The door is appended while this cell stands no later in the list than the door's key
        // cell. With the key cell at place 2, places 0 to 2 may show it and place 3 does not. A
        // key cell that is not visible gives the list's count, which passes.
        if (key - g_VisibleCells >= i) {
            AppendVisible(g_Doors[d].slot);
            AppendVisible(g_Doors[d].secondSlot);
        }
    }
    if (cell.flags & CellFlag::kGroup1) ShowDrawGroup(cell.groups[1]);
}

// Gives back the slots and the frame but no model, since the node came from g_DeckModelNodes and
// was not requested for this door. With the slot at -1, StepVisibleDoor builds the door anew when
// it is next in view.
void RetireDoor(std::int32_t d) {
    Door& door = g_Doors[d];
    g_DoorTimers[d] = 0;
    if (door.slot >= 0) FreeDrawSlot(door.slot);
    if (door.secondSlot >= 0) FreeDrawSlot(door.secondSlot);
    if (door.frame >= 0 && door.frame < kFramePoolSize) FreeFrame(FrameAt(door.frame));
    door.slot = door.secondSlot = -1;
    door.frame = -1;
}

} // namespace

CellContents GetCellContents(std::int32_t cell) {
    if (cell < 0) return {};
    const DeckReader deck = LoadedDeck();
    const DeckList list = deck.Contents(cell);
    // Offset 0 stands for no list. Otherwise the answer points into the loaded deck's own data and
    // must not be used once that data is gone.
    if (list.at == 0) return {};
    return {list.count, deck.Data() + list.at};
}

void ForgetStreamedCell() {
    // Not -1: with the player's cell set to -1 for an unload, the next streaming must still run
    // and take every cell out.
    g_stream.lastCell = kForgottenCell;
    g_stream.words[0] = g_stream.words[1] = 0;
}

std::int32_t LastStreamedCell() {
    return g_stream.lastCell;
}

void ResetVisibleDoors() {
    g_VisibleDoorCount = 0;
}

void StreamCells() {
    // Done on every call, even when the cell has not changed, because DropHiddenCells needs fresh
    // marks each time.
    for (std::int32_t d = 0; d < g_DoorCount; ++d)
        g_Doors[d].processed = 0;
    if (g_CurrentCell == g_stream.lastCell) return;
    for (std::int32_t i = 0; i < g_VisibleCellCount; ++i)
        g_Cells[g_VisibleCells[i]].flags &= static_cast<std::uint8_t>(~CellFlag::kVisible);
    if (g_CurrentCell >= 0)
        g_PlayerCharacter->position.cell = static_cast<std::uint16_t>(g_CurrentCell);
    // The player's Location is found and kept for the HUD here.
    UpdateTransDeckStation();

    const DeckReader deck = LoadedDeck();
    const std::int32_t cells = DeckCells();
    // Without a current cell the list is empty, so the passes below take out all streamed cells
    // and bring in none.
    const DeckList list = g_CurrentCell >= 0 ? deck.Contents(g_CurrentCell) : DeckList{};
    const std::int32_t previous = g_stream.current;
    const std::int32_t next = 1 - previous;
    std::int16_t* fresh = g_stream.lists[next];
    std::int32_t& freshCount = g_stream.counts[next];
    freshCount = 0;
    for (std::uint32_t i = 0; i < list.count && freshCount < kMaxStreamedCells; ++i) {
        const std::int32_t c = deck.ContentEntry(list, i) & 0xFFF;
        // A cell may be named more than once; a second entry here would stream it in twice and
        // take its resources twice.
        if (c >= cells || InList(fresh, freshCount, c)) continue;
        fresh[freshCount++] = static_cast<std::int16_t>(c);
    }
    // The cells that leave go first, so that the frames, slots and groups they free serve the
    // cells that come: a jump to a far cell never holds both views at once.
    for (std::int32_t i = 0; i < g_stream.counts[previous]; ++i) {
        const std::int32_t c = g_stream.lists[previous][i];
        if (!InList(fresh, freshCount, c)) DropCell(c);
    }
    // Cells in both lists are left untouched and keep their models, groups and items.
    for (std::int32_t i = 0; i < freshCount; ++i)
        if (!InList(g_stream.lists[previous], g_stream.counts[previous], fresh[i]))
            StreamIn(deck, fresh[i]);
    g_stream.current = next;
    g_stream.lastCell = g_CurrentCell;

    // With the portals off every visible cell counts as seen; with them on the portals decide.
    g_VisibleCellCount = 0;
    for (std::uint32_t i = 0; i < list.count && g_VisibleCellCount < kMaxStreamedCells; ++i) {
        const std::uint16_t entry = deck.ContentEntry(list, i);
        const std::int32_t c = entry & 0xFFF;
        // This second pass over the same contents picks the visible cells. The entry is compared
        // with its upper bits, which the cell number has already lost.
        if (entry >= kVisibleEntryLimit || c >= cells) continue;
        if (InList(g_VisibleCells, g_VisibleCellCount, c)) continue;
        g_VisibleCells[g_VisibleCellCount++] = static_cast<std::int16_t>(c);
        g_Cells[c].flags |= CellFlag::kVisible;
        if (!g_PortalsVisible) g_Cells[c].flags |= CellFlag::kSeen;
    }
    ChooseHudMode();
    if (g_PortalsVisible) {
        // The cells are judged in the view of the last drawn frame, not in whatever the
        // geometry unit held from the last model drawn; the tick's portal pass judges them again
        // once the view has moved.
        LoadViewIntoGeometry();
        RebuildPortalCells();
    }
}

void DropHiddenCells() {
    g_VisibleList.count = 0;
    for (std::int32_t i = 0; i < g_VisibleCellCount; ++i)
        ShowCellAndDoor(g_VisibleCells[i], i);
    // Runs from the end because a removed door closes the gap behind it. A door number at or past
    // the present door count is just taken off the list, as there is no such door to retire.
    for (std::int32_t v = g_VisibleDoorCount - 1; v >= 0; --v) {
        const std::int32_t d = g_VisibleDoors[v];
        if (d < g_DoorCount && g_Doors[d].processed) continue;
        if (d < g_DoorCount) RetireDoor(d);
        std::copy(g_VisibleDoors + v + 1, g_VisibleDoors + g_VisibleDoorCount, g_VisibleDoors + v);
        --g_VisibleDoorCount;
    }
    const std::int32_t moving =
        g_CurrentDeck >= 0 && g_CurrentDeck < kDeckCount ? kMovingCell[g_CurrentDeck] : -1;
    // The moving cell's model follows the camera over the ground and keeps its height; g_CameraY
    // is the frame's third coordinate.
    if (moving >= 0 && g_Cells[moving].modelSlot >= 0) {
        CoordFrame* frame = g_DrawSlots[g_Cells[moving].modelSlot].frame;
        if (frame != nullptr && frame != RootFrame())
            SetFramePosition(frame, g_CameraX, frame->local.translation.y, g_CameraY);
    }
}

void AddCellGroup(std::int32_t group, std::int32_t cell) {
    if (cell < 0 || cell >= kMaxDeckCells) return;
    Cell& c = g_Cells[cell];
    // A full cell ignores the group without telling the caller, who still owns it.
    if (c.used >= kCellGroupCount) return;
    c.groups[c.used++] = static_cast<std::int16_t>(group);
}

void RemoveCellGroup(std::int32_t group, std::int32_t cell) {
    if (cell < 0 || cell >= kMaxDeckCells) return;
    Cell& c = g_Cells[cell];
    for (std::int32_t e = kFixedCellGroups; e < c.used && e < kCellGroupCount; ++e) {
        if (c.groups[e] != group) continue;
        // Closing the gap keeps the order of the other groups and leaves the entries in use
        // without holes.
        std::copy(c.groups + e + 1, c.groups + c.used, c.groups + e);
        --c.used;
        return;
    }
}

// Answers the emitter's index, or -1 when the character is not in a visible cell of this deck or
// something runs out. DropCell ends the arrival with its cell through the record made here.
std::int32_t AddArrivalEmitter(const Character& character) {
    const Position& p = character.position;
    if (p.deck != g_CurrentDeck || p.cell >= static_cast<std::uint32_t>(DeckCells()) ||
        !(g_Cells[p.cell].flags & CellFlag::kVisible))
        return -1;
    if (g_arrivalCount >= kMaxArrivalEmitters) return -1;
    CoordFrame* frame = NewFrame(RootFrame());
    if (frame == nullptr) return -1;
    SetFramePosition(frame, p.x, kArrivalHeight, p.y);
    const std::int32_t emitter = StartEmitter(g_SceneEmitters[kArrivalEmitterDefinition]);
    const std::int32_t slot =
        emitter >= 0 ? AddDrawSlot(frame, static_cast<std::int16_t>(emitter)) : -1;
    const std::int32_t group = slot >= 0 ? NewDrawGroup() : -1;
    // Each step is tried only if the one before it succeeded, so a missing group stands for any
    // earlier failure, and what was obtained is given back in reverse order.
    if (group < 0) {
        if (slot >= 0) FreeDrawSlot(slot);
        if (emitter >= 0) StopEmitter(emitter);
        FreeFrame(frame);
        return -1;
    }
    // Set before the slot can be shown, and also the mark by which RemoveArrival finds the slot
    // again.
    g_DrawSlots[slot].draw = &DrawEmitter;
    g_DrawSlots[slot].update = &UpdateEmitter;
    AddToDrawGroup(group, slot);
    AddCellGroup(group, p.cell);
    g_arrivals[g_arrivalCount++] = {static_cast<std::int8_t>(emitter),
                                    static_cast<std::uint8_t>(p.cell)};
    // One frame and one flag serve all arrivals: a second arrival before the sound has played
    // takes the first one's place, and one sample is heard.
    g_arrivalFrame = frame;
    g_arrivalSoundDue = 1;
    return emitter;
}

void PlayArrivalSound() {
    if (!g_arrivalSoundDue || g_arrivalFrame == nullptr) return;
    // Cleared first, so each request plays once however often this is called.
    g_arrivalSoundDue = 0;
    PlaySampleAtFrame(kWorldSampleBank, kSampleArrival, kSceneSampleVolume, g_arrivalFrame, 0, 0);
}

std::int32_t ArrivalEmitterCount() {
    return g_arrivalCount;
}

// The first ArrivalEmitterCount() entries are valid; a removal shifts them, so an index does not
// stay with its arrival.
const ArrivalEmitter* ArrivalEmitters() {
    return g_arrivals;
}
