// World calls and flags that the shell uses before the world's own modules exist.
#pragma once

#include <cstdint>

// Stops the ambient sound of the deck.
void StopAmbience();
// Whether the player's forward and backward movement, and the turning, run on with inertia.
extern std::int32_t g_ForwardInertia;
extern std::int32_t g_RotationInertia;
