// World settings that the hidden key sequences switch: the figures' stretched limbs and the
// player's eye height.
#pragma once

#include <cstdint>

// While set, the figure animation doubles the matrix of the third limb of each of the first
// three limb chains (the head and the hands): big heads and hands.
extern std::int32_t g_FigureLimbDoubling;

// The standing eye height, and the lowered one that a hidden key sequence switches to.
constexpr std::int32_t kStandingEyeHeight = 576;
constexpr std::int32_t kLowEyeHeight = 100;
// The camera frame's height while the player stands.
extern std::int32_t g_CameraHeight;
// The eye height that deck loading gives the camera on every deck but 16.
extern std::int32_t g_DeckEyeHeight;
