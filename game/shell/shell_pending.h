// Shell flags and calls that stand in for capabilities not built yet.
#pragma once

#include <cstdint>

// The display's per-frame screen clear: while set the display clears the screen before each
// frame. The ending and the maze deck's view clear it; the end of a deck load sets it again.
// Kept here until the display keeps it.
extern std::int32_t g_ScreenClearFlag;
