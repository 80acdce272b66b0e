// The game clock: days, hours, minutes and seconds of game time, and the clock units by which
// the crew keep their day, advanced once per world tick at 30 ticks a game second.
#pragma once

#include <cstdint>

// One clock unit every 75 frames; 34560 units make a game day.
constexpr std::uint32_t kFramesPerClockUnit = 75;
constexpr std::uint32_t kFramesPerSecond = 30;
constexpr std::int32_t kClockUnitsPerDay = 34560;

// The seven words in the order the saved game's world section stores them.
struct GameClock {
    std::int32_t days = 0;
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
    std::int32_t units = 0;
    std::int32_t dayParity = 0;
    std::int32_t unitOfDay = 0;
};

extern GameClock g_GameClock;
// The world ticks since the new game; not saved.
extern std::uint32_t g_GameFrameCounter;

// One world tick of game time.
void GameClockTick();
