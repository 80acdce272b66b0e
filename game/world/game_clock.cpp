// The game clock and its tick.
#include "world/game_clock.h"

#include "crew/character.h"
#include "crew/routines.h"
#include "crew/script_events.h"

GameClock g_GameClock;
std::uint32_t g_GameFrameCounter = 0;

namespace {

void AddSecond() {
    GameClock& c = g_GameClock;
    if (++c.seconds < 60) return;
    c.seconds = 0;
    if (++c.minutes < 60) return;
    c.minutes = 0;
    // The crew's hourly needs run here, before the hour changes.
    HourlyNeeds();
    if (++c.hours < 24) return;
    c.hours = 0;
    ++c.days;
}

} // namespace

void GameClockTick() {
    GameClock& c = g_GameClock;
    // The unit counts on the frame before the increment, so a new game's first tick is its
    // first unit.
    if (g_GameFrameCounter % kFramesPerClockUnit == 0) {
        ++c.units;
        c.dayParity = (c.units / kClockUnitsPerDay) % 2;
        c.unitOfDay = c.units % kClockUnitsPerDay;
    }
    ++g_GameFrameCounter;
    if (g_GameFrameCounter % kFramesPerSecond != 0) return;
    FireScriptEvent(g_CrewState, kEventSecond, nullptr, 0);
    AddSecond();
}
