// Deck loading: the current deck's data file in its section, its doors and cells reset, its
// models registered; unloading it again; and moving the player within a deck or to another.
#include "world/deck.h"

#include <algorithm>

#include "core/output_stream.h"
#include "crew/character.h"
#include "crew/deck_lists.h"
#include "port/graphics_glue.h"
#include "port/models.h"
#include "port/numbered_data.h"
#include "port/prim_records.h"
#include "port/sections.h"
#include "shell/main_loop.h"
#include "world/camera.h"
#include "world/collision.h"
#include "world/figure.h"
#include "world/locations.h"
#include "world/portals.h"
#include "world/scene_cells.h"
#include "world/screen_effects.h"
#include "world/transdeck_panel.h"
#include "world/walking.h"
#include "world/world_driver.h"
#include "world/world_globals.h"
#include "world/world_pending.h"
#include "world/world_sound.h"
#include "world/world_state.h"

// Keeps one deck in memory at a time. LoadDeck brings the data file of g_CurrentDeck into a
// section, copies its doors into g_Doors, resets g_Cells and registers the models; FinishDeckLoad
// then gives the doors their live states. UnloadDeck undoes this and has to run while
// g_CurrentDeck still names the old deck, the order MovePlayer keeps. g_DeckSection is -1 while no
// deck file is held, and the read accessors at the end depend on it through LoadedDeck.
// KeepDoorStates must come before UnloadDeck, which sets the door count to 0.
Cell g_Cells[kMaxDeckCells];
Door g_Doors[kMaxDoors];
std::int32_t g_DoorCount = 0;
std::int32_t g_DoorTimers[kMaxDoors] = {};
std::uint8_t g_DoorCarry[kMaxDoors] = {};
std::int32_t g_DoorCarryCount = 0;
std::int32_t g_DoorRestore = 0;
std::int32_t g_DeckLoaded = 0;
std::int32_t g_DeckSection = -1;
std::int32_t g_DeckTextureBank = 0;
std::int16_t g_DeckModelNodes[kMaxDeckModels] = {-1, -1, -1, -1, -1, -1, -1, -1};
ItemModelRecord g_ItemModelRecords[kItemModelRecords];
std::int32_t g_SceneScratchSection = -1;

namespace {

// The deck file's size, taken when it was loaded.
std::uint32_t g_DeckFileSize = 0;
// Frames a refresh waits at most for the models it asked for.
constexpr std::int32_t kSettleFrameLimit = 300;
constexpr std::int32_t kVrMazeEyeHeight = 384;
constexpr std::int32_t kDeckViewEffect = 176;

// An unknown deck number gives 0 cells, so loops and range checks built on it come out empty
// instead of indexing past kDeckInfo.
std::int32_t CellCount(std::int32_t deck) {
    return deck >= 0 && deck < kDeckCount ? kDeckInfo[deck].cells : 0;
}

std::int32_t ModelCount(std::int32_t deck) {
    return deck >= 0 && deck < kDeckCount
               ? std::min<std::int32_t>(kDeckInfo[deck].models, kMaxDeckModels)
               : 0;
}

void DeckLine(const char* what, std::int32_t value) {
    if (cerr != nullptr) *cerr << "Deck " << g_CurrentDeck << ": " << what << " " << value << "\n";
}

// Waits, frame by frame, for the deck file's read; false when it can never come.
bool WaitForDeckFile(std::int32_t section) {
    for (;;) {
        // A section that is neither loaded nor waiting for its read, or that has been freed, will
        // not become loaded by waiting, so the loop gives up on it rather than spin forever.
        const std::uint16_t flags = GetSectionFlags(section);
        if (flags & SectionFlag::kLoaded) return true;
        if (!(flags & SectionFlag::kReadPending) || (flags & SectionFlag::kFree)) return false;
        SkipFrame();
    }
}

// The doors of the file into the live table, the first 69 when there are more.
void TakeDoors(const DeckReader& deck) {
    const DeckList doors = deck.Doors();
    std::uint32_t count = doors.count;
    if (count > static_cast<std::uint32_t>(kMaxDoors)) {
        DeckLine("doors beyond the first 69 ignored, doors in the file",
                 static_cast<std::int32_t>(count));
        count = kMaxDoors;
    }
    g_DoorCount = static_cast<std::int32_t>(count);
    for (std::uint32_t d = 0; d < count; ++d) {
        Door door;
        // The record is taken byte for byte, so the layout of Door must stay that of the 20-byte
        // file record. Doors() has already checked that the whole run lies inside the file.
        std::copy_n(deck.Data() + doors.at + kDeckDoorSize * d, sizeof(Door),
                    reinterpret_cast<std::uint8_t*>(&door));
        // Bytes 12 to 19 of the record are run-time fields; whatever the file holds there must not
        // pass for a draw slot or a pool frame.
        door.slot = -1;
        door.secondSlot = -1;
        door.frame = -1;
        g_Doors[d] = door;
        g_DoorTimers[d] = 0;
    }
}

// Resets all 200 entries, also those past the deck's own cells, so nothing of a larger deck stays
// behind. It needs the doors as TakeDoors left them, before FinishDeckLoad overwrites the cell
// number in byte 0. When two doors name the same cell the lower index wins: with doors 3 and 7
// both in cell 12, g_Cells[12].door is 3.
void ResetCells(std::int32_t cells) {
    for (std::int32_t c = 0; c < kMaxDeckCells; ++c) {
        g_Cells[c] = Cell();
        if (c >= cells) continue;
        for (std::int32_t d = 0; d < g_DoorCount; ++d) {
            // Byte 0 still holds the cell the door belongs to.
            if (g_Doors[d].state == c) {
                g_Cells[c].door = static_cast<std::int16_t>(d);
                break;
            }
        }
    }
}

void SetEyeHeight() {
    g_CameraHeight = g_CurrentDeck == kVrMazeDeck ? kVrMazeEyeHeight : g_DeckEyeHeight;
    PlaceCameraFrame();
}

} // namespace

DeckReader LoadedDeck() {
    if (g_DeckSection < 0) return DeckReader(nullptr, 0, g_CurrentDeck, 0);
    const auto* data = static_cast<const std::uint8_t*>(SectionAddress(g_DeckSection));
    // The reader gets the smaller of the file size and the section's size, so it reads neither
    // past the section nor into the padding behind the file's end. A negative sector count counts
    // as 0.
    const std::uint32_t sectionBytes = static_cast<std::uint32_t>(std::max<std::int16_t>(
                                           g_SectionRecords[g_DeckSection].sectors, 0)) *
                                       kSectorSize;
    return DeckReader(data, std::min(g_DeckFileSize, sectionBytes), g_CurrentDeck,
                      CellCount(g_CurrentDeck));
}

void ResetDeckView() {
    SetScreenSize(320, 240, 0, 1);
    SetDrawCallback(nullptr);
    // The screen effects' two words are reset here (176 and 0) once the effects exist.
    (void)kDeckViewEffect;
}

void RefreshScene() {
    StreamCells();
    DropHiddenCells();
    StepCharacters();
    SkipFrame();
    // The wait is bounded: after 300 frames the scene goes on even if resources are still loading.
    // Messages are pumped on each turn so the game keeps handling them meanwhile.
    for (std::int32_t i = 0; i < kSettleFrameLimit && IsLoadingResources(); ++i) {
        SkipFrame();
        PumpGameMessages();
    }
    ResetFrameTimer();
    if (g_CurrentDeck != kVrMazeDeck) SetScreenSize(320, 240, 1, 1);
    // The arrival's timer starts unless a white or black screen is up; a deck brought back for
    // the same moment of the game (after a save, or a restored game) arrives nowhere new, so a
    // save leaves the game as it was.
    if (!g_WhiteScreen && !g_FullBlack && !g_SceneReload) StartEffect(ScreenEffect::kShortTimer);
}

// Expects the previous deck to be unloaded, because the section number and model nodes are
// overwritten without being released, and g_CurrentCell to name a cell of the new deck. The answer
// 0 covers both a finished load and a failed one; IsLoadedDeck tells them apart.
std::int32_t LoadDeck() {
    const std::int32_t deck = g_CurrentDeck;
    if (g_PortalsVisible) LoadPortalList(deck);
    g_PlayerCharacter->position.deck = static_cast<std::uint8_t>(deck);
    g_DeckTextureBank =
        OpenTextureBank(DeckTextureFile(deck),
                        deck >= 0 && deck < kDeckCount ? kDeckInfo[deck].textureVariant : -1);
    ResetDeckView();
    // The loaded flag and the old contents go before the new read is asked for, so the last deck's
    // room model table cannot be taken for this deck's.
    if (g_SceneScratchSection >= 0) {
        ClearSectionFlags(g_SceneScratchSection, SectionFlag::kLoaded);
        if (auto* scratch = static_cast<std::uint8_t*>(SectionAddress(g_SceneScratchSection)))
            std::fill_n(scratch, kSectorSize, 0);
        ReadFileToSection(g_SceneScratchSection, DeckPackFile(deck), 0, 1);
    }

    const std::int32_t section =
        deck >= 0 && deck < kDeckCount ? Qeb_RSRC::LoadResource(DeckDataFile(deck)) : -1;
    if (section < 0) {
        if (cerr)
            *cerr << "Deck " << deck << ": the deck file " << DeckDataFile(deck)
                  << " cannot be loaded\n";
        // Nothing is left for the view to finish.
        EndDeckLoading();
        return 0;
    }
    if (!WaitForDeckFile(section)) {
        if (cerr)
            *cerr << "Deck " << deck << ": the deck file " << DeckDataFile(deck)
                  << " was not read\n";
        // g_DeckSection does not hold this section yet, so UnloadDeck would not find it; it has to
        // be given back here.
        DeAllocate(section);
        EndDeckLoading();
        return 0;
    }
    SetSectionFlags(section, SectionFlag::kDeckMark);
    g_DeckSection = section;
    const std::int64_t size = Qeb_RSRC::FileSize(DeckDataFile(deck));
    // Without a usable size the reader covers 0 bytes, and every table then reads as missing.
    g_DeckFileSize = size > 0 ? static_cast<std::uint32_t>(size) : 0;

    const DeckReader reader = LoadedDeck();
    reader.ReportProblems();
    // The doors come before the cells, since ResetCells looks up each cell's door in g_Doors.
    TakeDoors(reader);
    ResetVisibleDoors();
    ResetCells(CellCount(deck));
    for (ItemModelRecord& record : g_ItemModelRecords)
        record.second = 0;
    UseTextureBank();
    for (std::int32_t i = 0; i < kMaxDeckModels; ++i) {
        g_DeckModelNodes[i] = -1;
        // The loop runs over all 8 nodes so that unused ones become -1. Deck 3 has 5 models: nodes
        // 0 to 4 are tried and 5 to 7 stay -1, as does a node whose model lies outside the file.
        if (i >= ModelCount(deck)) continue;
        const std::int64_t words = reader.ModelWords(i);
        if (words >= 0)
            g_DeckModelNodes[i] = static_cast<std::int16_t>(
                AddLoadedModel(section, static_cast<std::int32_t>(words), g_DeckTextureBank));
    }
    LockDeckLocations();
    ForgetStreamedCell();
    SelectCollisionCell(g_CurrentCell);
    RefreshFigureData();
    AttachDeckFigures();
    AddToDeckList(*g_PlayerCharacter, deck);
    SetEyeHeight();
    g_WorldState = deck <= kLastStationDeck ? WS_WALK : WS_BUSY;
    g_ViewSnapRequest = 1;
    g_PlayerRoll = 0;
    // On 1 the caller still owes the call to FinishDeckLoad. Until then each door's state byte
    // holds its cell number from the file, not an open amount.
    if (g_DeckLoading) return 1;
    RefreshScene();
    FinishDeckLoad();
    return 0;
}

void FinishDeckLoad() {
    ForgetStreamedCell();
    SelectCollisionCell(g_CurrentCell);
    for (std::int32_t k = 0; k < g_DoorCount; ++k) {
        Door& door = g_Doors[k];
        // Replaces the file's cell number in every door's state, with the kept state or with 0 for
        // closed. TakeDoors left slot at -1, so a slot of 0 or more was given since and there is a
        // model to place. A kept state of 172 (0x80 + 44) is a fully open door that is wanted open
        // and gets a timer of 90; a plain 44 gets 0.
        if (g_DoorRestore && k < g_DoorCarryCount) {
            door.state = g_DoorCarry[k];
            if (door.slot >= 0) {
                PositionDoorModel(door);
                g_DoorTimers[k] = (door.state & DoorBits::kOpenWanted) ? kDoorOpenFrames : 0;
            }
        } else {
            door.state = 0;
        }
    }
    // The kept states serve one load only; the next one closes all doors unless KeepDoorStates is
    // called again.
    g_DoorRestore = 0;
    g_DeckLoaded = 1;
    StartAmbience();
}

std::int32_t UnloadDeck() {
    g_DeckLoaded = 0;
    // A list loaded while the portals were on goes with its deck even if they were turned off.
    if (g_PortalsVisible || PortalListLoaded()) FreePortalList();
    ClearOTag(g_OrderingTable, kOrderingTableSize);
    if (g_CurrentDeck < 0) return g_CurrentDeck;
    ClearTransDeckStation();
    // The old deck is passed by number because MovePlayer has already written the new deck into
    // the player's position.
    RemoveFromDeckList(*g_PlayerCharacter, g_CurrentDeck);
    StopAmbience();
    // Streaming runs with cell -1 because g_CurrentCell may already name a cell of the next deck,
    // set by MovePlayer. The number is put back afterwards, as LoadDeck needs it.
    const std::int32_t cell = g_CurrentCell;
    g_CurrentCell = -1;
    StreamCells();
    DropHiddenCells();
    g_CurrentCell = cell;
    g_PlayerCharacter->position.cell = static_cast<std::uint16_t>(cell);
    // The models were registered as places inside the deck's section, so their nodes are released
    // before the section is freed below.
    for (std::int16_t& node : g_DeckModelNodes) {
        if (node >= 0) ReleaseModel(node);
        node = -1;
    }
    DetachDeckFigures();
    UnloadSpriteSet(-1);
    SetScreenSize(320, 240, 0, 1);
    ResetDeckView();
    g_DoorCount = 0;
    if (g_DeckSection < 0) return 0;
    ClearSectionFlags(g_DeckSection, SectionFlag::kDeckMark);
    const std::int32_t result = DeAllocate(g_DeckSection);
    g_DeckSection = -1;
    g_DeckFileSize = 0;
    return result;
}

void MovePlayer(const Position& position) {
    // Checked before anything is written, so a refused position leaves no half-made move. Deck 3
    // has 25 cells: cell 24 is accepted, cell 25 is not.
    if (position.deck >= kDeckCount ||
        position.cell >= static_cast<std::uint32_t>(CellCount(position.deck))) {
        if (cerr)
            *cerr << "MovePlayer: no cell " << position.cell << " on deck "
                  << static_cast<std::int32_t>(position.deck) << ", the player stays\n";
        return;
    }
    g_PlayerCharacter->position = position;
    g_CameraX = position.x;
    g_CameraY = position.y;
    g_PlayerPitch = 0;
    g_CurrentCell = position.cell;
    PlaceCameraFrame();
    if (position.deck == g_CurrentDeck) {
        StopAmbience();
        SelectCollisionCell(g_CurrentCell);
        ResetDeckView();
        RefreshScene();
        StartAmbience();
        return;
    }
    BeginDeckLoading();
    // UnloadDeck works on g_CurrentDeck, so the number changes only after it has run.
    UnloadDeck();
    g_CurrentDeck = position.deck;
    LoadDeck();
}

// The count is kept with the states: unloading the deck forgets its doors.
void KeepDoorStates() {
    // Only meaningful after FinishDeckLoad; before it the state bytes still hold cell numbers,
    // which would come back as door states.
    for (std::int32_t k = 0; k < g_DoorCount; ++k)
        g_DoorCarry[k] = g_Doors[k].state;
    g_DoorCarryCount = g_DoorCount;
    g_DoorRestore = 1;
}

bool IsLoadedDeck(std::int32_t deck) {
    // Goes by the section, not g_DeckLoaded, so it is already true while a load waits for
    // FinishDeckLoad.
    return g_DeckSection >= 0 && deck == g_CurrentDeck;
}

std::int32_t LoadedDeckCellCount() {
    return g_DeckSection >= 0 ? CellCount(g_CurrentDeck) : 0;
}

std::int32_t CellEdgeCount(std::int32_t cell) {
    return static_cast<std::int32_t>(LoadedDeck().Edges(cell).count);
}

std::int32_t CellEdgeNeighbour(std::int32_t cell, std::int32_t edge) {
    const DeckReader deck = LoadedDeck();
    const DeckList edges = deck.Edges(cell);
    // An edge number out of range reads as a wall.
    if (edge < 0 || static_cast<std::uint32_t>(edge) >= edges.count) return -1;
    return deck.EdgeNeighbour(edges, static_cast<std::uint32_t>(edge));
}

std::int32_t CellContentCount(std::int32_t cell) {
    return static_cast<std::int32_t>(LoadedDeck().Contents(cell).count);
}

std::uint16_t CellContentEntry(std::int32_t cell, std::int32_t entry) {
    const DeckReader deck = LoadedDeck();
    const DeckList contents = deck.Contents(cell);
    // 0 is also what a real entry of kind 0 for cell 0 looks like, so callers have to bound the
    // entry by CellContentCount.
    if (entry < 0) return 0;
    return deck.ContentEntry(contents, static_cast<std::uint32_t>(entry));
}
