// The makers of the game's processors in the processor switch's table.
#pragma once

// Registers the intro, game and ending processors.
void InstallProcessorMakers();
