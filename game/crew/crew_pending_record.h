// What the crew's stand-ins recorded, for tests.
#pragma once

#include <cstdint>

namespace crew_pending {
extern std::int32_t g_OpenGameMenuCalls;
extern std::int32_t g_TalkMenuBackCalls;
// The arguments of the last ShowModeUnavailable, and how often it was called.
extern std::int32_t g_ModeUnavailableCalls;
extern std::int32_t g_ModeUnavailableWanted;
extern std::int32_t g_ModeUnavailableEffective;
} // namespace crew_pending
