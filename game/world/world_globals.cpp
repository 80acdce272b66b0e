// World settings that the hidden key sequences switch.
#include "world/world_globals.h"

std::int32_t g_FigureLimbDoubling = 0;
std::int32_t g_CameraHeight = kStandingEyeHeight;
std::int32_t g_DeckEyeHeight = kStandingEyeHeight;
