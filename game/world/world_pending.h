// World calls and flags that the shell uses before the world's own modules exist.
#pragma once

#include <cstdint>

#include "port/prim_records.h"

// Stops the ambient sound of the deck.
void StopAmbience();
// Starts it again, and whether it plays.
void StartAmbience();
extern std::int32_t g_AmbiencePlaying;

// The end of a deck's load once its resources are in: the deck is finished by the deck loader.
// The loading and arrival state around it is the screen effects'.
void FinishDeckLoad();

// The screen effects: their table, tints, switches, the deck's loading state and the films.
#include "world/screen_effects.h"
// The saved game's section of the hand-held device, a capability not yet built: empty (its
// marker follows at once); a read takes nothing and succeeds.
void SaveDeviceState();
bool LoadDeviceState();

// Plays a sample of the world's bank once at the volume and pitch.
void PlaySamplePitched(std::int32_t sample, std::int32_t volume, std::int32_t pitch);

// Sounds that scripts reach, until the game sound exists: sound effects and emitters.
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

// A machine's job item put out when it goes down and taken back when it comes up (job j is
// machine j + 1's), and the textured quad over a sprite sheet's picture (null when the sheet is
// not resident), until the job output and the overlay sprites exist.
void PlaceJobItem(std::int32_t job);
void RemoveJobItem(std::int32_t job);
PrimPolyFT4* SpriteQuad(std::uint16_t sheet);
