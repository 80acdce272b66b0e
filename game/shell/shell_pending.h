// Shell flags and calls that the game window uses before the game main, the main loop and the
// front end exist.
#pragma once

#include <cstdint>

// Whether a sound driver could be made, and whether sound is on.
extern std::int32_t g_SoundAvailable;
extern std::int32_t g_SoundOn;
// Set when a menu command changed the display or an option, for the front end's screens.
extern std::int32_t g_DisplayChanged;
// Whether the front end lets the player leave the program.
extern std::int32_t g_ExitAllowed;
// The front end's gamma slider, -900..900.
extern std::int32_t g_GammaSlider;
// Whether the save panel is open.
extern std::int32_t g_SavePanelOpen;
// The device's pixel-mode code, for the front end's option screens.
extern std::int32_t g_PixelModeCode;

// The front end asks whether the player really wants to leave: its quit confirmation.
void OpenQuitConfirmation();
