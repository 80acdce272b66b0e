// World calls and flags that the shell uses before the world's own modules exist.
#pragma once

#include <cstdint>

#include "port/prim_records.h"

// Stops the ambient sound of the deck.
void StopAmbience();
// Starts it again, and whether it plays.
void StartAmbience();
extern std::int32_t g_AmbiencePlaying;

// The deck loader's state that the game view reads: a deck is loading (with the frames it has
// taken so far), and the arrival effect that follows a load (with its countdown).
extern std::int32_t g_DeckLoading;
extern std::int32_t g_DeckLoadingFrames;
extern std::int32_t g_DeckArrival;
extern std::int32_t g_ArrivalCountdown;
// A load's start: the loading flag on with no frames counted, the display's per-frame clear
// off. The end of a load once its resources are in: the loading stops (the clear on again), the
// deck is finished (by the deck loader) and the arrival effect starts; the effect's end.
void BeginDeckLoading();
void EndDeckLoading();
void FinishDeckLoad();
void StartDeckArrival();
void EndDeckArrival();

// The screen effects' white screen and full black switches, saved with the world; neither is
// set until the screen effects exist.
extern std::int32_t g_WhiteScreen;
extern std::int32_t g_FullBlack;
// The saved game's sections of capabilities not yet built: the screen effects and the hand-held
// device. Each is empty (its marker follows at once); a read takes nothing and succeeds.
void SaveScreenEffects();
bool LoadScreenEffects();
void SaveDeviceState();
bool LoadDeviceState();

// The deck-transport panel's keys, read each tick while the player stands at it: 1 when the
// panel is left, with the deck it chose (the current deck when none other).
std::int32_t TransDeckInput();
extern std::int32_t g_TransDeckChosen;

// Plays a sample of the world's bank once at the volume and pitch.
void PlaySamplePitched(std::int32_t sample, std::int32_t volume, std::int32_t pitch);

// Effects and sounds that scripts reach, until those capabilities exist: effects and films,
// sound effects and emitters.
void StartEffect(std::int32_t effect);
std::int32_t IsEffectIdle(std::int32_t effect);
void RequestFilm(std::int32_t film);
void PlaySoundEffect(std::int32_t sample, std::int32_t volume);
void AddSoundEmitter(std::int32_t sample, std::int32_t x, std::int32_t y);
void RemoveSoundEmitter(std::int32_t sample, std::int32_t x, std::int32_t y);

// The hand-held devices, until they exist.
struct ItemInstance;
// Starts the device that the request (shaped like an item instance) asks for: 1 started.
std::int32_t UseDevice(const ItemInstance& request);
// Stops the device in use, and the instance in use as a device (-1 none).
void StopDevice();
std::int32_t DeviceInUse();

// The deck-transport panel, until it exists: drawn each frame of its mode, and ended when the
// mode is left.
void DrawTransDeckPanel(OTagCell* entry);
void CloseTransDeckPanel();

// Shakes the camera for the frames at the strength: 0 on the maze decks, else 1.
std::int32_t ShakeCamera(std::int32_t duration, std::int32_t strength);

// A machine's job item put out when it goes down and taken back when it comes up (job j is
// machine j + 1's), and the textured quad over a sprite sheet's picture (null when the sheet is
// not resident), until the job output and the overlay sprites exist.
void PlaceJobItem(std::int32_t job);
void RemoveJobItem(std::int32_t job);
PrimPolyFT4* SpriteQuad(std::uint16_t sheet);
