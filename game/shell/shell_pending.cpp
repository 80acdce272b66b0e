// Stand-ins for the game main's, the main loop's and the front end's flags and calls that the
// game window already uses. Each call records itself and does nothing else.
#include "shell/shell_pending.h"

// Stand-ins until the game main chooses the sound driver.
std::int32_t g_SoundAvailable = 1;
std::int32_t g_SoundOn = 1;
// Stand-ins until the front end's option screens exist.
std::int32_t g_DisplayChanged = 0;
std::int32_t g_ExitAllowed = 1;
std::int32_t g_GammaSlider = 0;
// Stand-in until the save panel exists.
std::int32_t g_SavePanelOpen = 0;
// Stand-in until the game main stores the device's pixel mode.
std::int32_t g_PixelModeCode = 0;
