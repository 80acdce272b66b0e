// The world's start, tick and shutdown, and the control words. The steps of other world and
// crew modules are named where they run, so each module adds its call at its place.
#include "world/world_driver.h"

#include <cstddef>
#include <cstdio>

#include "crew/character.h"
#include "crew/conversation.h"
#include "crew/crew_step.h"
#include "crew/deck_lists.h"
#include "crew/reply_text.h"
#include "crew/script_events.h"
#include "crew/script_machine.h"
#include "crew/speech_display.h"
#include "crew/talk_menu.h"
#include "plat/test_control.h"
#include "port/game_random.h"
#include "port/graphics_glue.h"
#include "port/models.h"
#include "port/pad_state.h"
#include "port/port_calls.h"
#include "port/prim_records.h"
#include "port/render_list.h"
#include "port/sections.h"
#include "shell/game_config.h"
#include "shell/key_sequences.h"
#include "shell/pointer_ops.h"
#include "shell/save_panel.h"
#include "world/camera.h"
#include "world/collision.h"
#include "world/deck.h"
#include "world/figure.h"
#include "world/figure_data.h"
#include "world/game_clock.h"
#include "world/hud.h"
#include "world/items.h"
#include "world/jobs.h"
#include "world/locations.h"
#include "world/new_game_tables.h"
#include "world/overlay_sprites.h"
#include "world/player_actions.h"
#include "world/player_motion.h"
#include "world/portals.h"
#include "world/route_data.h"
#include "world/saved_game.h"
#include "world/scene_cells.h"
#include "world/screen_effects.h"
#include "world/station_systems.h"
#include "world/transdeck.h"
#include "world/transdeck_panel.h"
#include "world/walking.h"
#include "world/world_pending.h"
#include "world/world_setup.h"
#include "world/world_sound.h"
#include "world/world_state.h"

const ControlWords kDefaultControlWords = {{
    0x8,    0x40,   0x8, 0x20, 0x10, 0x10, 0x1000, 0x4000, 0x8000, 0x2000, 0x40, 0x80,  0x800,
    0x1000, 0x4000, 0,   0x4,  0x1,  0x4,  0x1,    0x200,  0x400,  0x100,  0x2,  0x100,
}};
const std::int32_t kControlCodeWords[kControlCodeCount] = {
    0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 15, 13, 14, 16, 17, 20, 21, 22, 23};
ControlWords g_ControlWords = kDefaultControlWords;

bool ControlPressed(std::int32_t word) {
    return PadPressed(g_ControlWords.words[word]) != 0;
}

bool ControlHeld(std::int32_t word) {
    return PadHeld(g_ControlWords.words[word]) != 0;
}

std::int32_t g_HudCapture = 0;
std::int32_t g_PlayerLock = 0;
std::int32_t g_CurrentDeck = kStartDeck;
std::int32_t g_CurrentCell = kStartCell;
std::int32_t g_CameraX = kStartCameraX;
std::int32_t g_CameraY = kStartCameraY;
std::int32_t g_PlayerHeading = kStartHeading;
std::int32_t g_TransDeckStation = -1;
std::int32_t g_LimbTextureBank = 0;
FrameDrawContext g_WorldTextContext;
std::int32_t g_SavePanelRunning = 0;
std::int32_t g_SavePanelMenuWord = 0;
std::int32_t g_SavePanelResult = 0;
std::uint16_t g_PickHighlightSheet = 0;

namespace {

constexpr std::int32_t kLimbTextureFile = 89;
constexpr std::int32_t kStartVariant = 5;
constexpr std::int32_t kFieldOfView = 750;
constexpr std::int32_t kTextEntry = 13;
constexpr std::int32_t kHudEntry = 3;
constexpr std::int32_t kEffectEntry = 10;
constexpr std::int32_t kDeviceEntry = 6;
constexpr std::int32_t kSpriteEntry = 6;
constexpr std::int32_t kPickBoxEntry = 3;
constexpr std::int32_t kPickHighlightSheet = 164;

// The scene's scratch section of one sector, made anew at each new game.
void MakeSceneScratch() {
    if (g_SceneScratchSection >= 0) DeAllocate(g_SceneScratchSection);
    g_SceneScratchSection = Allocate(kSceneScratchSectors);
}

void PlaceNewPlayer() {
    g_CurrentCell = kStartCell;
    g_PlayerCharacter = &g_CrewState.characters[kPlayerCharacter];
    g_TransDeckStation = -1;
    ResetTransDeckPanel();
    g_CurrentDeck = kStartDeck;
    g_CameraX = kStartCameraX;
    g_CameraY = kStartCameraY;
    g_PlayerHeading = kStartHeading;
    // A game started again in the same run looks ahead level, as the first did.
    g_PlayerPitch = 0;
    if (g_StartOverride.active == 1) {
        g_CurrentDeck = g_StartOverride.deck;
        g_CurrentCell = g_StartOverride.room - 1;
        g_CameraX = g_StartOverride.x;
        g_CameraY = g_StartOverride.y;
    }
}

// The save buffer's section is given back when there is one.
void ReleaseSaveBuffer() {
    if (g_SaveBufferSection < 0) return;
    DeAllocate(g_SaveBufferSection);
    g_SaveBufferSection = -1;
}

} // namespace

// A code of 0 names no key: the front end writes no codes into the record, and a word of 0
// never fires, so such a code leaves the control on its default key instead of taking it away
// (with every code 0 no key would work in the game, nor in the load panel after it).
void TakeControlCodes(const std::uint16_t* codes) {
    for (int i = 0; i < kControlCodeCount; ++i) {
        std::uint16_t& word = g_ControlWords.words[kControlCodeWords[i]];
        word = codes[i] != 0 ? codes[i] : kDefaultControlWords.words[kControlCodeWords[i]];
    }
}

// The journey tests' line of where the player stands: deck, cell, x, y and heading.
static void WritePlaceReport(char* text, std::size_t size) {
    std::snprintf(text, size, "deck %d cell %d x %d y %d heading %d\n", g_CurrentDeck,
                  g_CurrentCell, g_CameraX, g_CameraY, g_PlayerHeading);
}

void StartWorld() {
    plat::SetTestPlaceReport(&WritePlaceReport);
    const std::uint8_t* record = TakeFrontEndSettings();
    if (record) {
        SetFilmVolume(record);
        TakeControlCodes(ReadGameConfig(record).controlCodes);
        InitPad();
    }
    // Without a record (no front end ran) the player's sound settings give the volumes.
    SetWorldVolumes(record);
    ResetGameView();
    ResetTextureBanks();
    InstallSampleBank();
    g_LimbTextureBank = OpenTextureBank(kLimbTextureFile, -1);
    NewGame();
}

void NewGame() {
    g_EndingNumber = 0;
    g_HudCapture = 0;
    g_PlayerLock = 0;
    g_WorldState = WS_WALK;
    ResetFigureDefaults();
    LoadLocationTable();
    LoadCharacterTable();
    ClearDeckLists();
    LoadItemKindTable();
    ResetGameClock();
    SetupGameMode(0);
    InitHud();
    for (std::int32_t slot = 0; slot < kSubTextureSlots; ++slot)
        SetSubTextureVariant(g_LimbTextureBank, slot, kStartVariant);
    // SetupGameMode seeded 123456789; the world's own sequence starts from the root counter.
    SeedGameRand(static_cast<std::uint32_t>(ReadRootCounter(0)));
    SetFieldOfView(kFieldOfView);
    LoadFigureSequences();
    LoadJobs();
    LoadLimbModels();
    LoadRouting();
    ResolveLocationPlaces();
    BeginFrame();
    EndFrame();
    StartCrew(g_CrewState, kCharacterCount, kCharacterTypeCount);
    InitSpeech();
    InitTalkMenus();
    ResetSceneEmitters();
    InitEffects();
    ResetCollision();
    CreateCameraFrame();
    ResetTransDeck();
    InitWalkers();
    MakeSceneScratch();
    g_PickHighlightSheet = LoadSpriteSheet(kPickHighlightSheet, 0);
    FireScriptEvent(g_CrewState, kEventGameStart, nullptr, 0);
    SetHudMode(HUD_FRAME);
    PlaceNewPlayer();
    const bool restored = g_GameLoaded && RestoreHandedOverGame();
    g_GameLoaded = 0;
    Position& start = g_PlayerCharacter->position;
    start.deck = static_cast<std::uint8_t>(g_CurrentDeck);
    start.cell = static_cast<std::uint16_t>(g_CurrentCell);
    start.x = static_cast<std::int16_t>(g_CameraX);
    start.y = static_cast<std::int16_t>(g_CameraY);
    // The player's Location events count from the start cell.
    g_PlayerCharacter->walker.cell = static_cast<std::uint8_t>(g_CurrentCell);
    // A restored game goes on from its moment: no one steps, and every figure from its frame.
    g_SceneReload = restored ? 1 : 0;
    LoadDeck();
    g_SceneReload = 0;
    SelectCollisionCell(g_CurrentCell);
}

namespace {

// One frame of the open save panel in place of the world's; the frame after it gave a result
// closes it. Answers whether the panel is still open.
bool SavePanelTick() {
    // A failed save or load keeps the panel up, saying so, until the player has seen it.
    if (g_SavePanelResult != 0 && !SavePanelShowsFailure()) {
        CloseSavePanel();
        g_SavePanelRunning = 0;
        g_SavePanelMenuWord = 0;
        ClearTextBox(0);
        g_SavePanelResult = 0;
    } else {
        g_SavePanelResult = UpdateSavePanel();
        BeginFrame();
        g_VisibleList.count = 0;
        DrawSavePanel();
        SortDrawSlots(g_VisibleList.entries, g_VisibleList.count);
        AddTextToOTag(g_WorldTextContext, g_OrderingTable, kTextEntry, nullptr, 0);
        UpdateVisibleSlots();
        EndFrame();
    }
    return g_SavePanelRunning != 0;
}

// The player at a deck-transport panel: out of the station cell the panel is left at once;
// otherwise the panel's keys may leave it, and a deck other than this one moves the player
// through the shaft to that deck's station.
void TransDeckPanelStep() {
    if (g_WorldState != WS_TRANSDECK) return;
    if (!g_InTransDeckStation) {
        g_WorldState = WS_WALK;
        return;
    }
    if (!TransDeckInput()) return;
    g_WorldState = WS_WALK;
    const std::int32_t deck = g_TransDeckChosen;
    const std::int32_t shaft = g_TransDeckStation;
    const std::int32_t cell = StationCell(deck, shaft);
    // A deck without a station on this shaft has nowhere to arrive.
    if (deck == g_CurrentDeck || cell < 0) return;
    const ShaftPoint& at = kShaftPoints[shaft];
    PlayerDestination.Set(at.x, at.y, static_cast<std::uint16_t>(cell),
                          static_cast<std::uint8_t>(deck));
    g_PlayerCharacter->position.x = at.x;
    g_PlayerCharacter->position.y = at.y;
    g_PlayerHeading = kStationHeadings[shaft];
    g_ViewSnapRequest = 1;
    MovePlayer(PlayerDestination);
}

} // namespace

std::int32_t WorldTick() {
    if (g_SavePanelRunning && SavePanelTick()) return 1;
    g_PickHighlight = 0;
    RefreshFigureData();
    if (g_WorldHold != kWorldRuns) {
        DropHiddenCells();
        BeginFrame();
        CheckKeySequences();
        if (g_WorldHold == kWorldHeldByMenu)
            UpdateTalkMenus();
        else
            ConfirmSpeech();
    } else {
        PlayerInput();
        GameClockTick();
        TransDeckPanelStep();
        UpdateTransDeckHolds();
        StepCrew(g_CrewState);
        MovePlayerTick();
        StreamCells();
        if (g_PortalsVisible && !g_HudCapture) PortalPass();
        StepCharacters();
        UpdateDoors();
        DropHiddenCells();
        BeginFrame();
        CheckKeySequences();
        UpdateVisibleSlots();
        if (const std::int32_t speaker = SpeakerToFace(); speaker >= 0)
            TurnPlayerToSpeaker(g_CrewState.characters[speaker]);
        if (g_WorldState == WS_TALK || g_WorldState == WS_INVENTORY || g_WorldState == WS_POINTER) {
            SetPointerEnabled(1);
            UpdateTalkMenus();
        }
        UpdateHud(g_OrderingTable + kHudEntry);
        UpdateEffects();
        if (PadPressed(g_ControlWords.words[kPauseWord])) OpenGameMenu();
        KeepViewTransform();
    }
    DrawSprites(g_OrderingTable + kSpriteEntry);
    UpdateSpeech(g_OrderingTable + kTextEntry);
    UpdateDevice(g_OrderingTable + kDeviceEntry);
    DrawEffectPrims(g_OrderingTable + kEffectEntry);
    UpdateAmbience();
    if (g_PickHighlight) DrawPickBox(g_OrderingTable + kPickBoxEntry);
    AddTextToOTag(g_WorldTextContext, g_OrderingTable, kTextEntry, nullptr, 0);
    QueueWhiteScreen();
    EndFrame();
    return 1;
}

void ShutdownWorld() {
    SetCursorShape(2);
    CloseMenuBoxes();
    ReleaseSpeech();
    UnloadDeck();
    FreeRouting();
    FreeJobs();
    FreeSystemsData();
    ReleaseScriptFile();
    ReleaseReplyReads();
    StopAmbience();
    ClearTextBox(0);
    FreeFigureData();
    ReleaseAllModels();
    UnloadSpriteSet(-1);
    MMDefragment();
    // The scene's scratch section goes with the world, so that no game leaves one behind.
    if (g_SceneScratchSection >= 0) DeAllocate(g_SceneScratchSection);
    g_SceneScratchSection = -1;
    ReleaseSaveBuffer();
}

void StopWorld() {
    ShutdownWorld();
    FreeOTag(g_OrderingTable, kOrderingTableSize);
    RemoveSampleBank();
}
