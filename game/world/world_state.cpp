// The world's mode words.
#include "world/world_state.h"

WorldState g_WorldState = WS_WALK;
WorldHold g_WorldHold = kWorldRuns;
std::int32_t g_EndingNumber = 0;
