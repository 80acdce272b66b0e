// The game's application main.
#pragma once

#include "core/options.h"

// Runs the whole game and returns when it ends.
int GameMain(COptionStore& options);
