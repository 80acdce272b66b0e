// World calls and flags that the shell uses before the world's own modules exist.
#pragma once

// The end of a deck's load once its resources are in: the deck is finished by the deck loader.
// The loading and arrival state around it is the screen effects'.
void FinishDeckLoad();

// The screen effects: their table, tints, switches, the deck's loading state and the films.
#include "world/screen_effects.h"
// The hand-held devices, their saved section and their sounds.
#include "world/devices.h"
