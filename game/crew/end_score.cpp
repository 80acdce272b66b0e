// The player's score at the end of the game: the station points, the time left before the
// ship falls below its last safe altitude, and the story topics the player found out.
#include "crew/end_score.h"

#include <algorithm>

#include "crew/knowledge.h"
#include "world/game_clock.h"
#include "world/station_systems.h"
#include "world/world_state.h"

namespace {

constexpr std::uint32_t kSafeAltitude = 50000;
constexpr std::int32_t kFirstStoryTopic = 12;
constexpr std::int32_t kLastStoryTopic = 26;

// 0..20 by how early the game ended: 20 at once, less the further the clock ran towards the
// fall. At or above the safe altitude (no fall to count against) it is 20.
std::uint32_t TimePart() {
    const auto altitude = static_cast<std::uint32_t>(ShipAltitude());
    if (ShipAltitude() >= static_cast<std::int32_t>(kSafeAltitude)) return 20;
    const std::uint32_t span = kSafeAltitude - altitude;
    const std::uint32_t used = 8u * static_cast<std::uint32_t>(g_GameClock.units);
    const std::uint32_t t = 20u - (span - used) * 20u / span;
    return t > 20 ? 20 : t;
}

} // namespace

std::int32_t EndScore() {
    // Points a script took below nothing count as none.
    const std::uint32_t s = static_cast<std::uint32_t>(std::max(g_StationPoints, 0)) * 100u / 290u;
    std::uint32_t known = 0;
    for (std::int32_t topic = kFirstStoryTopic; topic <= kLastStoryTopic; ++topic)
        known += static_cast<std::uint32_t>(TestTopicBit(0, topic) != 0);
    const std::uint32_t k2 = std::min(2 * known, 15u);
    const std::uint32_t score = (k2 + s + TimePart()) * 100u / 135u;
    return score > 99 ? 100 : static_cast<std::int32_t>(score);
}
