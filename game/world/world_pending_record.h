// What the world's stand-ins recorded, for tests.
#pragma once

#include <cstdint>
#include <vector>

namespace world_pending {
extern std::int32_t g_StopAmbienceCalls;
extern std::int32_t g_StartAmbienceCalls;
} // namespace world_pending

#include "crew/character.h"
#include "world/world_pending.h"

namespace world_pending {
// The pitched samples played: how many, and the last one's sample, volume and pitch.
extern std::int32_t g_PitchedSampleCalls;
extern std::int32_t g_LastPitchedSample;
extern std::int32_t g_LastPitchedVolume;
extern std::int32_t g_LastPitchedPitch;
} // namespace world_pending

namespace world_pending {
// The last call the scripts made to a stand-in above: its name and arguments, and how many.
struct ScriptWorldCall {
    const char* what = nullptr;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
};
extern ScriptWorldCall g_LastScriptWorldCall;
extern std::int32_t g_ScriptWorldCalls;
} // namespace world_pending

#include "world/items.h"

namespace world_pending {
// The sound effects played (with the channel answered) and stopped, in order, and the last
// channel answered.
struct SoundCall {
    bool play = false;
    std::int32_t sample = 0;
    std::int32_t channel = 0;
    bool operator==(const SoundCall&) const = default;
};
extern std::vector<SoundCall> g_SoundCalls;
extern std::int32_t g_LastSoundChannel;
} // namespace world_pending

namespace world_pending {
// The jobs whose items were put out and taken back, in order.
extern std::vector<std::int32_t> g_PlacedJobs;
extern std::vector<std::int32_t> g_RemovedJobs;
} // namespace world_pending
