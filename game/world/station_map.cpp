// The station map: its model above the room, its places and their markers.
#include "world/station_map.h"

std::int32_t g_MapNumber = 0;
std::int32_t g_MapLoaded = 0;

void FreeMap() {}
