// The player's settings that live between runs in the registry's "Config" key, and the display
// state that decides what of them is written back. The front end's option screens, the game
// window's menu and the configuration record read and change them.
#pragma once

#include <cstdint>

// The actions that keys are bound to, in the order of the key-binding table.
constexpr int kKeyBindingCount = 16;
constexpr int kActionAccessOpen = 5;
constexpr int kActionCancelConfirmSpeech = 8;

// The library key code of each action; the table starts with kInitialKeyBindings.
extern std::int32_t g_KeyBindings[kKeyBindingCount];
extern const std::int32_t kInitialKeyBindings[kKeyBindingCount];
// The actions' names, as the controls screen shows them and the Config key stores them.
extern const char* const kKeyBindingNames[kKeyBindingCount];

// The option sliders, each from -900 to 900.
extern std::int32_t g_VolumeXA;    // film volume
extern std::int32_t g_VolumeSFX;   // effects volume
extern std::int32_t g_VolumeEnv;   // ambience volume
extern std::int32_t g_DiffSim;     // ship simulator
extern std::int32_t g_DiffDisease; // disease spread
extern std::int32_t g_DiffRespect; // respect for the player
constexpr std::int32_t kSliderMin = -900;
constexpr std::int32_t kSliderMax = 900;

// Speech bubbles wait for the player's confirmation (0 or 1).
extern std::int32_t g_SpeechConfirm;
// Films are played (0 or 1).
extern std::int32_t g_FilmsEnabled;
// The zoom of the windowed driver as a shift: 0 for zoom 1, 1 for zoom 2.
extern std::int32_t g_ZoomShift;
// The zoom shift read from Config, which the game's start applies to a windowed display.
extern std::int32_t g_ConfigZoom;
// Set when every value read at start-up was found; the configuration defaults then keep the
// three volumes instead of putting them at the maximum.
extern std::int32_t g_ConfigLoaded;
