// The world's mode words.
#include "world/world_state.h"

// Defines the variables that hold the world's mode and story state, starting with the player
// walking, nothing holding the world and no ending chosen.
WorldState g_WorldState = WS_WALK;
WorldHold g_WorldHold = kWorldRuns;
std::int32_t g_EndingNumber = 0;
StartPositionOverride g_StartOverride;
std::int32_t g_PortalsVisible = 1;
std::int32_t g_GameLoaded = 0;

Position PlayerDestination;
std::int32_t g_StationPoints = 0;
std::uint8_t g_WorldFlags[kWorldFlagCount / 8] = {};
std::int32_t g_ScriptWorldValue = kNewGameScriptWorldValue;
std::int32_t g_StoryCounter = 0;
std::int32_t g_PickHighlight = 0;
