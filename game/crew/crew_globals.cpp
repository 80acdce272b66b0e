// Crew settings that the hidden key sequences switch.
#include "crew/crew_globals.h"

std::int32_t g_ReplyOverride = 0;
