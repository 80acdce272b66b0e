// The saved game's body: the reserved start, the twelve sections in their order between markers,
// the checked read that puts the world back when a saved game is refused, and the world
// suspended and resumed around a save or a load.
#include "world/saved_game.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/output_stream.h"
#include "crew/activities.h"
#include "crew/character.h"
#include "crew/crew_save.h"
#include "crew/knowledge.h"
#include "crew/script_machine.h"
#include "crew/speech_boxes.h"
#include "crew/speech_display.h"
#include "port/coord_frame.h"
#include "port/graphics_glue.h"
#include "port/prim_records.h"
#include "port/render_list.h"
#include "port/sections.h"
#include "shell/game_config.h"
#include "shell/save_panel.h"
#include "world/camera.h"
#include "world/deck.h"
#include "world/figure.h"
#include "world/game_clock.h"
#include "world/items.h"
#include "world/player_motion.h"
#include "world/route_data.h"
#include "world/save_stream.h"
#include "world/station_systems.h"
#include "world/transdeck.h"
#include "world/walking.h"
#include "world/world_driver.h"
#include "world/world_pending.h"
#include "world/world_setup.h"

namespace {

// Where the view waits while the deck is away: under the root, before the panel's buttons.
constexpr std::int32_t kParkedViewDepth = -500;
constexpr std::int32_t kParkedViewTurn = 2048;
// Room for the world as it stands while a saved game is read: twice the save buffer, more than
// the fullest world writes.
constexpr std::uint32_t kKeptWorldBytes = 2 * 35 * kSectorSize;

struct SavedSection {
    const char* name;
    void (*save)();
    bool (*load)();
};

void SaveItemsSection() {
    SaveItems();
}
bool LoadItemsSection() {
    return LoadItems() == 1;
}
bool LoadActivitiesSection() {
    LoadActivities();
    return true;
}
// The lift queues are counted again from the walkers once the crew is in.
bool LoadTransDeckSection() {
    const bool taken = LoadTransDeck();
    ClearLiftQueues();
    return taken;
}
void SaveCrewSection() {
    SaveCrew(g_CrewState);
}
// The player's position names the deck and cell the world goes on in: it must be one.
bool LoadCrewSection() {
    if (LoadCrew(g_CrewState) != 1) return false;
    RebuildLiftQueues();
    const Position& at = g_CrewState.characters[kPlayerCharacter].position;
    return at.deck < kDeckCount && at.cell < static_cast<std::uint32_t>(kDeckInfo[at.deck].cells);
}
bool LoadFactsSection() {
    LoadFacts();
    return true;
}
bool LoadScriptsSection() {
    LoadScripts();
    return true;
}

const SavedSection kSections[kSaveSections] = {
    {"settings", SaveSettingsBlock, LoadSettingsBlock},
    {"items", SaveItemsSection, LoadItemsSection},
    {"Activities", SaveActivities, LoadActivitiesSection},
    {"deck transport", SaveTransDeck, LoadTransDeckSection},
    {"crew", SaveCrewSection, LoadCrewSection},
    {"screen effects", SaveScreenEffects, LoadScreenEffects},
    {"world", SaveWorldBlock, LoadWorldBlock},
    {"facts", SaveFacts, LoadFactsSection},
    {"scripts", SaveScripts, LoadScriptsSection},
    {"hand-held device", SaveDeviceState, LoadDeviceState},
    {"machines and ship", SaveStationSystems, LoadStationSystems},
    {"door states", SaveDoorStates, LoadDoorStates},
};

// Reads the marker after the reserved bytes and every section after it: -1 when all were read,
// else the section that failed (0: the first marker).
std::int32_t ReadSections() {
    SaveStream& s = g_SaveStream;
    s.Seek(kSaveReservedBytes);
    if (s.ReadU32() != kSaveMarker || s.Failed()) return 0;
    for (std::int32_t n = 0; n < kSaveSections; ++n) {
        const bool taken = kSections[n].load();
        if (!taken || s.Failed() || s.ReadU32() != kSaveMarker || s.Failed()) return n + 1;
    }
    return -1;
}

// Every place's occupancy on every station deck: the crew's reader gives up the places of the
// walkers it replaces, which a refused read must not leave given up.
std::vector<std::uint8_t> KeepOccupancy() {
    std::vector<std::uint8_t> kept;
    for (std::int32_t deck = 0; deck <= kLastStationDeck; ++deck)
        for (std::int32_t p = 0; p < GetPlaceCount(deck); ++p)
            kept.push_back(static_cast<std::uint8_t>(GetPlaceOccupancy(deck, p)));
    return kept;
}

void PutOccupancyBack(const std::vector<std::uint8_t>& kept) {
    std::size_t i = 0;
    for (std::int32_t deck = 0; deck <= kLastStationDeck; ++deck)
        for (std::int32_t p = 0; p < GetPlaceCount(deck) && i < kept.size(); ++p, ++i) {
            while (GetPlaceOccupancy(deck, p) < kept[i])
                TakePlace(deck, p);
            while (GetPlaceOccupancy(deck, p) > kept[i])
                ReleasePlace(deck, p);
        }
}

// The save buffer's section as bytes: its address and the bytes a saved game may use there (no
// more than the panel can read back).
std::uint8_t* SaveBufferBase(std::uint32_t& length) {
    length = 0;
    if (g_SaveBufferSection < 0) return nullptr;
    auto* base = static_cast<std::uint8_t*>(SectionAddress(g_SaveBufferSection));
    if (base == nullptr) return nullptr;
    const std::int32_t sectors = g_SectionRecords[g_SaveBufferSection].sectors;
    length = sectors > 0
                 ? std::min(static_cast<std::uint32_t>(sectors) * kSectorSize, kSaveBufferSize)
                 : 0;
    return base;
}

VisibilityCallback g_keptVisibility = nullptr;

} // namespace

void FormatSaveDescription(char (&out)[kSaveDescriptionLength + 1], std::int32_t hours,
                           std::int32_t minutes, std::int32_t seconds, const char* deckName) {
    std::snprintf(out, sizeof out, "(%3d:%2d:%2d) %s", static_cast<int>(hours),
                  static_cast<int>(minutes), static_cast<int>(seconds), deckName);
}

void DescribeSavedGame(char (&out)[kSaveDescriptionLength + 1]) {
    const char* deck =
        g_CurrentDeck >= 0 && g_CurrentDeck < kDeckCount ? kDeckInfo[g_CurrentDeck].name : "";
    FormatSaveDescription(out, g_GameClock.hours, g_GameClock.minutes, g_GameClock.seconds, deck);
}

std::uint32_t WriteSaveSections() {
    SaveStream& s = g_SaveStream;
    // The reserved bytes carry nothing: zeros, so that no saved game holds stale memory.
    for (std::uint32_t i = 0; i < kSaveReservedBytes; ++i)
        s.WriteU8(0);
    s.WriteU32(kSaveMarker);
    for (std::int32_t n = 0; n < kSaveSections && !s.Failed(); ++n) {
        kSections[n].save();
        s.WriteU32(kSaveMarker);
        if (s.Failed() && cerr)
            *cerr << "Saved game: section " << n + 1 << " (" << kSections[n].name
                  << ") does not fit the " << s.Length() << " bytes of the save buffer\n";
    }
    return s.Failed() ? 0 : s.Cursor();
}

bool ReadSaveSections(std::uint8_t* base, std::uint32_t length) {
    SaveStream& s = g_SaveStream;
    // The sections go into the live tables one after another: the world as it stands is kept
    // first, written as a save writes it, to be read back if a later section is refused.
    std::vector<std::uint8_t> kept(kKeptWorldBytes);
    s.Open(kept.data(), kKeptWorldBytes);
    const std::uint32_t keptLength = WriteSaveSections();
    if (keptLength == 0) {
        if (cerr) *cerr << "Saved game: the world could not be kept; nothing is restored\n";
        return false;
    }
    const std::vector<std::uint8_t> occupancy = KeepOccupancy();
    const std::int32_t useSettings = g_UseSavedSettings;
    const std::int32_t doorRestore = g_DoorRestore;

    s.Open(base, length);
    const std::int32_t failed = ReadSections();
    if (failed < 0) {
        // How a figure may step and turn is not saved: a loaded figure starts without either
        // until its sequence says, as one newly attached does.
        for (Character& ch : g_CrewState.characters)
            ch.figure.flags = static_cast<std::uint8_t>(
                ch.figure.flags & (FigureFlag::kShown | FigureFlag::kLimbModelsLoaded));
        // The player stands still where the game was saved: the speed, turn and look of the
        // moment before the load are not carried into it (the forced turn rate is saved).
        const std::int32_t forcedTurnRate = g_PlayerMotion.forcedTurnRate;
        ResetPlayerMotion();
        g_PlayerMotion.forcedTurnRate = forcedTurnRate;
        const Position& at = g_CrewState.characters[kPlayerCharacter].position;
        g_CurrentDeck = at.deck;
        g_CurrentCell = at.cell;
        g_CameraX = at.x;
        g_CameraY = at.y;
        return true;
    }
    if (cerr) {
        if (failed == 0)
            *cerr << "Saved game: no saved game begins here; nothing is restored\n";
        else
            *cerr << "Saved game: section " << failed << " (" << kSections[failed - 1].name
                  << ") cannot be read; the game goes on as it was\n";
    }
    if (failed == 0) return false;
    // The settings are taken back as they were before the read.
    g_UseSavedSettings = useSettings;
    s.Open(kept.data(), keptLength);
    ReadSections();
    g_UseSavedSettings = useSettings;
    g_DoorRestore = doorRestore;
    PutOccupancyBack(occupancy);
    return false;
}

void SuspendWorldForSave() {
    KeepDoorStates();
    UnloadDeck();
    g_keptVisibility = CurrentVisibilityCallback();
    SetVisibilityCallback(nullptr);
    WaitDrawDone();
    // The view waits under the root, turned half a turn about its depth as under the camera.
    CoordFrame* view = CameraFrame();
    AttachFrame(view, RootFrame());
    SetFramePosition(view, 0, 0, kParkedViewDepth);
    RotateFrameZ(view, kParkedViewTurn);
}

void ResumeWorldAfterSave() {
    AttachWorldToCamera();
    SetVisibilityCallback(g_keptVisibility);
    g_keptVisibility = nullptr;
    // The screen effects' tints are made afresh each frame, so none is left to clear. The deck
    // comes back for the same moment of the game: no one steps, and every figure goes on from
    // its frame.
    g_SceneReload = 1;
    LoadDeck();
    g_SceneReload = 0;
}

std::int32_t WriteSavedGame() {
    char description[kSaveDescriptionLength + 1];
    DescribeSavedGame(description);
    ClearOTag(g_OrderingTable, kOrderingTableSize);
    SuspendWorldForSave();
    HideSpeechBoxes();
    std::uint32_t room = 0;
    std::uint8_t* base = SaveBufferBase(room);
    g_SaveStream.Open(base, room);
    const std::uint32_t length = WriteSaveSections();
    if (base == nullptr && cerr) *cerr << "Saved game: there is no save buffer to write into\n";
    SetScreenSize(320, 240, 1, 1);
    // A stream that did not fit is not written: the panel says that the game was not saved.
    const std::int32_t result = length != 0 ? WriteSaveSlot(description, base, length) : 0;
    for (int frame = 0; frame < 2; ++frame) {
        BeginFrame();
        EndFrame();
    }
    ShowSpeechBoxes();
    ResumeWorldAfterSave();
    return result;
}

std::int32_t ReadSavedGame() {
    SuspendWorldForSave();
    HideSpeechBoxes();
    SetScreenSize(320, 240, 1, 1);
    std::uint32_t room = 0;
    std::uint8_t* base = SaveBufferBase(room);
    std::uint32_t length = 0;
    // The panel reads up to the bytes a saved game may hold: the section must have them.
    const std::int32_t read =
        base != nullptr && room == kSaveBufferSize ? ReadSaveSlot(base, length) : 0;
    for (int frame = 0; frame < 2; ++frame) {
        BeginFrame();
        EndFrame();
    }
    // The slot's length counts two bytes past the data; the section holds them.
    const bool restored = read == 1 && ReadSaveSections(base, std::min(length, room));
    if (restored)
        CloseAllSpeech();
    else
        ShowSpeechBoxes();
    ResumeWorldAfterSave();
    return restored ? 1 : 0;
}

bool RestoreHandedOverGame() {
    auto* base = static_cast<std::uint8_t*>(LockSaveBuffer());
    bool restored = false;
    if (base != nullptr)
        restored = ReadSaveSections(base, std::min(SavedGameLength(), SaveBufferSize()));
    else if (cerr)
        *cerr << "Saved game: no saved game was handed over\n";
    UnlockSaveBuffer();
    FreeSaveBuffer();
    return restored;
}
