// The world's mode words.
#include "world/world_state.h"

WorldState g_WorldState = WS_WALK;
WorldHold g_WorldHold = kWorldRuns;
std::int32_t g_EndingNumber = 0;
StartPositionOverride g_StartOverride;
std::int32_t g_PortalsVisible = 1;
std::int32_t g_GameLoaded = 0;
