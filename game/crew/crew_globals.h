// Crew settings that the hidden key sequences switch.
#pragma once

#include <cstdint>

// While set, crew members take their own replies from the one shared override table instead
// of their own reply tables.
extern std::int32_t g_ReplyOverride;
