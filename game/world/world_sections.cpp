// The saved game's sections that the world itself keeps: the settings (the game's copy of the
// configuration record), the world's small state and the door states.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "shell/game_config.h"
#include "world/camera.h"
#include "world/deck.h"
#include "world/game_clock.h"
#include "world/player_motion.h"
#include "world/position.h"
#include "world/save_stream.h"
#include "world/saved_game.h"
#include "world/world_driver.h"
#include "world/world_pending.h"
#include "world/world_state.h"

static_assert(kSettingsSectionSize == kGameConfigSize);

namespace {

// The world section field by field: the game clock's seven words, the screen switches, the
// script world value, the world state, the transfer destination, the player's heading, pitch,
// forced turn rate and lock, the station points, the story counter and the 256 world flags.
struct WorldSection {
    std::int32_t clock[7] = {};
    std::int32_t whiteScreen = 0;
    std::int32_t fullBlack = 0;
    std::int32_t scriptWorldValue = 0;
    std::int32_t worldState = 0;
    Position destination;
    std::int32_t heading = 0;
    std::int32_t pitch = 0;
    std::int32_t forcedTurnRate = 0;
    std::int32_t playerLock = 0;
    std::int32_t stationPoints = 0;
    std::int32_t storyCounter = 0;
    std::uint8_t flags[kWorldFlagCount / 8] = {};
};
// The stored form: 7 clock words, 11 words around the 8-byte position, and the 32 flag bytes.
static_assert(7 * 4 + 4 * 4 + sizeof(Position) + 6 * 4 + kWorldFlagCount / 8 == kWorldSectionSize);

void WriteWorldWord(std::int32_t value) {
    g_SaveStream.WriteU32(static_cast<std::uint32_t>(value));
}

std::int32_t ReadWorldWord() {
    return static_cast<std::int32_t>(g_SaveStream.ReadU32());
}

} // namespace

void SaveSettingsBlock() {
    g_SaveStream.WriteBytes(g_GameConfigCopy, kGameConfigSize);
}

bool LoadSettingsBlock() {
    std::uint8_t record[kGameConfigSize];
    if (!g_SaveStream.ReadBytes(record, kGameConfigSize)) return false;
    if (g_UseSavedSettings) {
        std::memcpy(g_GameConfigCopy, record, kGameConfigSize);
        ApplySettings(g_GameConfigCopy);
    }
    return true;
}

void SaveWorldBlock() {
    const GameClock& c = g_GameClock;
    for (const std::int32_t word :
         {c.days, c.hours, c.minutes, c.seconds, c.units, c.dayParity, c.unitOfDay})
        WriteWorldWord(word);
    WriteWorldWord(g_WhiteScreen);
    WriteWorldWord(g_FullBlack);
    WriteWorldWord(g_ScriptWorldValue);
    WriteWorldWord(g_WorldState);
    SavePosition(PlayerDestination);
    WriteWorldWord(g_PlayerHeading);
    WriteWorldWord(g_PlayerPitch);
    WriteWorldWord(g_PlayerMotion.forcedTurnRate);
    WriteWorldWord(g_PlayerLock);
    WriteWorldWord(g_StationPoints);
    WriteWorldWord(g_StoryCounter);
    g_SaveStream.WriteBytes(g_WorldFlags, sizeof g_WorldFlags);
}

// Read whole before anything is taken: a section cut short, or a world state the world does not
// have, changes nothing.
bool LoadWorldBlock() {
    SaveStream& s = g_SaveStream;
    WorldSection w;
    for (std::int32_t& word : w.clock)
        word = ReadWorldWord();
    w.whiteScreen = ReadWorldWord();
    w.fullBlack = ReadWorldWord();
    w.scriptWorldValue = ReadWorldWord();
    w.worldState = ReadWorldWord();
    LoadPosition(w.destination);
    w.heading = ReadWorldWord();
    w.pitch = ReadWorldWord();
    w.forcedTurnRate = ReadWorldWord();
    w.playerLock = ReadWorldWord();
    w.stationPoints = ReadWorldWord();
    w.storyCounter = ReadWorldWord();
    s.ReadBytes(w.flags, sizeof w.flags);
    if (s.Failed() || w.worldState < WS_WALK || w.worldState > WS_PRIORITY) return false;
    GameClock& c = g_GameClock;
    c.days = w.clock[0];
    c.hours = w.clock[1];
    c.minutes = w.clock[2];
    c.seconds = w.clock[3];
    c.units = w.clock[4];
    c.dayParity = w.clock[5];
    c.unitOfDay = w.clock[6];
    g_WhiteScreen = w.whiteScreen;
    g_FullBlack = w.fullBlack;
    g_ScriptWorldValue = w.scriptWorldValue;
    g_WorldState = w.worldState;
    PlayerDestination = w.destination;
    g_PlayerHeading = w.heading;
    g_PlayerPitch = w.pitch;
    g_PlayerMotion.forcedTurnRate = w.forcedTurnRate;
    g_PlayerLock = w.playerLock;
    g_StationPoints = w.stationPoints;
    g_StoryCounter = w.storyCounter;
    std::memcpy(g_WorldFlags, w.flags, sizeof g_WorldFlags);
    g_ViewSnapRequest = 1;
    return true;
}

void SaveDoorStates() {
    SaveStream& s = g_SaveStream;
    s.WriteU32(static_cast<std::uint32_t>(g_DoorCarryCount));
    s.WriteBytes(g_DoorCarry, static_cast<std::uint32_t>(g_DoorCarryCount));
    s.Align4();
}

// The next deck load opens the doors that were open. A count beyond the door table changes
// nothing.
bool LoadDoorStates() {
    SaveStream& s = g_SaveStream;
    const std::uint32_t count = s.ReadU32();
    if (s.Failed() || count > static_cast<std::uint32_t>(kMaxDoors)) return false;
    std::uint8_t states[kMaxDoors] = {};
    if (!s.ReadBytes(states, count)) return false;
    s.SkipAlign4();
    if (s.Failed()) return false;
    std::memcpy(g_DoorCarry, states, sizeof g_DoorCarry);
    g_DoorCarryCount = static_cast<std::int32_t>(count);
    g_DoorRestore = 1;
    return true;
}
