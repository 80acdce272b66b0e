// World calls and flags that the shell uses before the world's own modules exist.
#pragma once

#include <cstdint>

// Stops the ambient sound of the deck.
void StopAmbience();
// Starts it again, and whether it plays.
void StartAmbience();
extern std::int32_t g_AmbiencePlaying;
// Whether the player's forward and backward movement, and the turning, run on with inertia.
extern std::int32_t g_ForwardInertia;
extern std::int32_t g_RotationInertia;
// Writes the game through the open save panel's slot: 1 written. Reads the panel's slot into
// the game: 1 restored.
std::int32_t WriteSavedGame();
std::int32_t ReadSavedGame();
