// The game's application main: one copy at a time, the CD check, start-up, the main loop and
// shutdown in a fixed order.
#pragma once

#include <cstdint>
#include <string>

#include "core/options.h"
#include "plat/types.h"

// Runs the whole game and returns 0 when it ends (or when start-up was refused).
int GameMain(COptionStore& options);

// The first top-level window of the class whose title begins with the prefix, brought to the
// front when asked; null when there is none.
plat::HWND FindTopLevelWindow(const char* titlePrefix, const char* className,
                              std::int32_t bringToFront);
// 1 when another game window exists (it was brought to the front); else 0, after telling an
// autorun window, if one is open, to close.
std::int32_t CheckOtherInstances();

// The console-style modules' start-up and shutdown.
void StartGameModules();
void StopGameModules();

// The window title for a release-state name: "Kalvenor" for "Master", the long form else.
std::string GameTitle(const char* releaseState);

// Whether a sound driver could be made, and whether sound is on (the menus switch it).
extern std::int32_t g_SoundAvailable;
extern std::int32_t g_SoundOn;
// The device's pixel-mode code, stored at start-up and on a bit-depth change for the front
// end's option screens.
extern std::int32_t g_PixelModeCode;

// The brightness level (option "gamma", 1..255), the remembered driver type, the voice count.
extern std::int32_t g_GameBrightness;
extern std::int32_t g_RememberedDriverType;
extern std::int32_t g_VoiceCount;
