// What the world's stand-ins recorded, for tests.
#pragma once

#include <cstdint>

namespace world_pending {
extern std::int32_t g_StopAmbienceCalls;
extern std::int32_t g_StartAmbienceCalls;
} // namespace world_pending
