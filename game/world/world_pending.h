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
// The hand-held devices, their saved section and their sounds.
#include "world/devices.h"

// Plays a sample of the world's bank once at the volume and pitch.
void PlaySamplePitched(std::int32_t sample, std::int32_t volume, std::int32_t pitch);

// Sounds that scripts reach, until the game sound exists: sound effects (answering their
// channel), stopping one, and emitters.
std::int32_t PlaySoundEffect(std::int32_t sample, std::int32_t volume);
void StopSoundEffect(std::int32_t sample, std::int32_t channel);
void AddSoundEmitter(std::int32_t sample, std::int32_t x, std::int32_t y);
void RemoveSoundEmitter(std::int32_t sample, std::int32_t x, std::int32_t y);

// A machine's job item put out when it goes down and taken back when it comes up (job j is
// machine j + 1's), and the textured quad over a sprite sheet's picture (null when the sheet is
// not resident), until the job output and the overlay sprites exist.
void PlaceJobItem(std::int32_t job);
void RemoveJobItem(std::int32_t job);
PrimPolyFT4* SpriteQuad(std::uint16_t sheet);
// The sheet's whole picture with its top left at (x, y) into the entry, until the overlay
// sprites exist.
void DrawSprite(std::uint16_t sheet, std::int32_t x, std::int32_t y, OTagCell* entry);
