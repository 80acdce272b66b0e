// The few words that say what mode the world is in: what the player is doing, what holds the
// world, and the ending that the story asked for.
#pragma once

#include <cstdint>

#include "world/position.h"

// What the player is doing; saved with the world.
using WorldState = std::int32_t;
constexpr WorldState WS_WALK = 0;
constexpr WorldState WS_BUSY = 1;
constexpr WorldState WS_MAP = 2;
constexpr WorldState WS_TALK = 3;
constexpr WorldState WS_TRANSDECK = 4;
constexpr WorldState WS_SCREEN = 5;
constexpr WorldState WS_INVENTORY = 6;
constexpr WorldState WS_READ = 7;
constexpr WorldState WS_POINTER = 8;
constexpr WorldState WS_GROUPTALK = 9;
constexpr WorldState WS_MACHINE = 10;
constexpr WorldState WS_PRIORITY = 11;

// What holds the world: nothing, the in-game menu, or a speech balloon waiting for its
// confirmation.
using WorldHold = std::int32_t;
constexpr WorldHold kWorldRuns = 0;
constexpr WorldHold kWorldHeldByMenu = 1;
constexpr WorldHold kWorldHeldBySpeech = 2;

extern WorldState g_WorldState;
extern WorldHold g_WorldHold;
// 0 none; 1..13 an ending the story reached; -1 asks the game to go back to the front end.
extern std::int32_t g_EndingNumber;

// Where a new game starts instead of its own start, when the options gave all of it.
struct StartPositionOverride {
    std::int32_t active = 0;
    std::int32_t deck = 0;
    std::int32_t room = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
};
extern StartPositionOverride g_StartOverride;
// Whether the scene shows its portals.
extern std::int32_t g_PortalsVisible;
// Set when the game was loaded from a saved game.
extern std::int32_t g_GameLoaded;

// The world's story state, reset at a new game and saved with the world: the position a deck
// transfer moves the player to, the station points that scripts set, the 256 story flags, the
// script world value (255 at a new game) and the story counter.
extern Position PlayerDestination;
extern std::int32_t g_StationPoints;
constexpr std::int32_t kWorldFlagCount = 256;
extern std::uint8_t g_WorldFlags[kWorldFlagCount / 8];
constexpr std::int32_t kNewGameScriptWorldValue = 255;
extern std::int32_t g_ScriptWorldValue;
extern std::int32_t g_StoryCounter;
// Cleared at the start of each tick; set while something under the pointer is highlighted.
extern std::int32_t g_PickHighlight;
