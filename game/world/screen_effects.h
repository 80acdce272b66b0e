// The numbered screen and camera effects, the frame's tints, the white screen, the deck's loading
// and arrival state with the loading card, and the films asked for between frames.
#pragma once

#include <cstdint>

#include "port/prim_records.h"

constexpr std::int32_t kEffectCount = 26;

// The effect numbers other modules start by name.
namespace ScreenEffect {
constexpr std::int32_t kSpinOut = 0;
constexpr std::int32_t kSpinIn = 1;
constexpr std::int32_t kFadeOut = 2;
constexpr std::int32_t kFadeIn = 3;
constexpr std::int32_t kLongTimer = 4;
constexpr std::int32_t kShortTimer = 5;
constexpr std::int32_t kShake = 10;
constexpr std::int32_t kJitter = 14;
constexpr std::int32_t kSway = 15;
constexpr std::int32_t kCollapse = 16;
constexpr std::int32_t kForcedStep = 24;
constexpr std::int32_t kHeadTilt = 25;
} // namespace ScreenEffect

// Everything the effects keep from frame to frame. The state words are 0 for an idle effect,
// otherwise what its last function returned.
struct ScreenEffectState {
    std::uint32_t state[kEffectCount] = {};
    std::int32_t blackScreen = 0;
    std::int32_t wipeFrames = 0;
    // The wipe of effects 0, 1, 4 and 5: only a timed state that the saved game keeps.
    std::int32_t wipeActive = 0;
    std::int32_t wipeMode = 0;
    std::int32_t wipeSize = 0;
    std::int32_t spareWord = 0;
    std::int32_t spinCounter = 0;
    std::int32_t fadeLevel = 0;
    std::int32_t whiteLevel = 0;
    std::int32_t flashLevel = 0;
    std::int32_t brightenLevel = 0;
    std::int32_t redLevel = 0;
    std::int32_t timer = 0;
    // The camera shake: its length in frames, the frames run and its strength.
    std::int32_t shakeDuration = 0;
    std::int32_t shakeElapsed = 0;
    std::int32_t shakeStrength = 0;
    // The sway and the collapse after it.
    std::int32_t swayAngle = 0;
    std::int32_t swayBaseX = 0;
    std::int32_t swayBaseY = 0;
    std::int32_t fallX = 0;
    std::int32_t fallHeight = 0;
    std::int32_t fallY = 0;
    std::int32_t tiltRate = 0;
    std::int32_t fallPhase = 0;
    std::int32_t forcedCounter = 0;
    std::int32_t sceneLighting = 0;
    // The extra rotation of the camera: an axis (x and z in 4.12) and its angle.
    std::int32_t tiltAxisX = 0;
    std::int32_t tiltAxisZ = 0;
    std::int32_t tiltAngle = 0;
    // The loading card's angle.
    std::int32_t spinnerAngle = 0;
};
extern ScreenEffectState g_Effects;

// The frame's colour offsets, cleared by each effect update and raised (to at most 255) by the
// effects and devices.
struct TintColour {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};
extern TintColour g_BrightenColour;
extern TintColour g_DarkenColour;
void BrightenRGB(std::int32_t r, std::int32_t g, std::int32_t b);
void Brighten(std::int32_t value);
void DarkenRGB(std::int32_t r, std::int32_t g, std::int32_t b);
void Darken(std::int32_t value);

// An opaque white screen is drawn while set; set by the tint drawing when every channel was
// darkened fully.
extern std::int32_t g_WhiteScreen;
extern std::int32_t g_FullBlack;

// Calls the effect's start when it is idle and keeps what the start answers; answers the state
// either way, so starting a running effect changes nothing.
std::uint32_t StartEffect(std::int32_t effect);
// 1 while the effect is idle.
std::int32_t IsEffectIdle(std::int32_t effect);
// Ends the effect at once; none of its end actions runs.
void StopEffect(std::int32_t effect);
// Once a frame from the world tick: each running effect's frame, the loading and arrival
// counts, and the black screen.
void UpdateEffects();
// Turns the frame's colour offsets into full-screen tints at the entry.
void DrawEffectPrims(OTagCell* entry);
// Shakes the camera for the frames with the strength; refused (0) on the maze decks.
std::int32_t ShakeCamera(std::int32_t duration, std::int32_t strength);
// A random offset that grows with the amplitude (0 below 8).
std::int32_t ShakeOffset(std::int32_t amplitude);
// At a new game: the loading card's sheets, and no black screen.
void InitEffects();
// At a new game: every effect idle, and the full black set (no arrival timer for the first
// deck).
void ResetEffectStates();
// The opaque white screen at entry 11 of the ordering table.
void DrawWhiteScreen();
// At the end of the world tick: the white screen while it is set.
void QueueWhiteScreen();
// The loading card that turns about its upright axis.
void DrawLoadingSpinner(OTagCell* entry);

// The deck's loading (with the frames it has taken) and the arrival that follows (with its
// countdown), which the game view shows as white flashes.
extern std::int32_t g_DeckLoading;
extern std::int32_t g_DeckLoadingFrames;
extern std::int32_t g_DeckArrival;
extern std::int32_t g_ArrivalCountdown;
void BeginDeckLoading();
void EndDeckLoading();
void StartDeckArrival();
void EndDeckArrival();

// Queues the film of the row (0..15) for the main loop to play after its pass.
void RequestFilm(std::int32_t row);

// The saved game's section of the effects: 64 bytes.
void SaveScreenEffects();
bool LoadScreenEffects();
