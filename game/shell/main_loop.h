// The main loop: one pass is one frame of 1/30 second. It polls the library, keeps the pace,
// switches processors with the fades, updates every frame, draws the frames that are on time,
// gathers frame statistics, hides an idle pointer and plays the film a frame queued.
#pragma once

#include <cstdint>

#include "core/resource_id.h"

// One frame at 30 frames a second, and the lag above which the account starts again.
constexpr double kFrameMilliseconds = 33.333333333333336;
constexpr double kLagResetMilliseconds = 2000.0000000000002;
// The pointer hides after this long without movement.
constexpr std::uint32_t kPointerIdleMilliseconds = 3000;
// The films the resource-id list names: 0..182.
constexpr std::int32_t kFilmCount = 183;

struct FrameTimer {
    // Sum of (pass time - one frame); negative while the loop is ahead of time.
    double lag = 0.0;
    std::uint32_t passStart = 0;
    std::uint32_t lastPassEnd = 0;
    std::uint32_t passTime = 0;
    // The next pass draws whatever the lag.
    std::int32_t drawNext = 0;
    // The processor's Process answered 0: the next pass switches.
    std::int32_t switchPending = 0;
};
extern FrameTimer g_FrameTimer;

// The draw-time windows of the frame statistics, one per driver type 1, 3, 4 and 8.
enum DrawTimeSlot : int {
    kDrawTimeWindowed = 0,
    kDrawTimeModeX = 1,
    kDrawTimeDirectDraw = 2,
    kDrawTimeDirect3D = 3,
};

// The frame statistics, for the about box.
struct FrameStatistics {
    std::uint32_t frameCounter = 0;
    std::uint32_t start = 0;
    std::uint32_t framesPerSecond = 0;
    // One draw-time window per driver type (by DrawTimeSlot): total milliseconds and average.
    std::uint32_t drawTotal[4] = {};
    std::uint32_t drawAverage[4] = {};
    std::uint32_t sampleCount = 1;
    std::uint32_t windowStart = 0;
    std::uint32_t pointerIdleStart = 0;
    std::int32_t pointerMoved = 0;
    std::int32_t firstFrameDrawn = 0;
};
extern FrameStatistics g_FrameStatistics;

// Every pass draws and never waits (switch "nosync").
extern std::int32_t g_NoSync;
// Set by the front end's quit confirmation: the game main's loop ends after the pass.
extern std::int32_t g_QuitRequested;
// The film a frame asked for (0 none) and its mode word.
extern std::int32_t g_QueuedFilm;
extern std::int32_t g_QueuedFilmMode;

// The resource-id list films are played from: the game's list, or the one with the "blank"
// films in place.
extern const ResourceId* g_FilmList;

// One pass: 1 when the loop must end, else 0.
std::int32_t RunMainLoopPass();
// Clears the lag account; the next pass draws.
void ResetFrameTimer();
// Plays one film of the resource-id list in the game window until it ends or the window
// closes; the three further values are not used.
void PlayFilmInWindow(std::int32_t film, std::int32_t a, std::int32_t b, std::int32_t c);
// Shows or hides the pointer's image.
void SetPointerVisible(std::int32_t visible);
// One POLL, for long loads.
void PumpGameMessages();
