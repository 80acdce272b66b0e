// What the world's stand-ins recorded, for tests.
#pragma once

#include <cstdint>

namespace world_pending {
extern std::int32_t g_StopAmbienceCalls;
extern std::int32_t g_StartAmbienceCalls;
extern std::int32_t g_WriteSavedGameCalls;
extern std::int32_t g_ReadSavedGameCalls;
// What the saved-game stand-ins answer (0: failed).
extern std::int32_t g_SavedGameAnswer;
// The modes the HUD stand-in was asked for, the last one, and the route data stand-ins' calls.
extern std::int32_t g_HudModeCalls;
extern std::int32_t g_LastHudMode;
extern std::int32_t g_LoadRoutingCalls;
extern std::int32_t g_FreeRoutingCalls;
} // namespace world_pending
