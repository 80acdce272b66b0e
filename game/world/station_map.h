// The 3D station maps a database page can show: a model of the deck that unfolds above the
// room, turns to each marked place and lets the player choose one to read its page.
#pragma once

#include <cstdint>

#include "port/prim_records.h"

constexpr std::int32_t kStationMaps = 11;
constexpr std::int32_t kMapDataFile = 143;
constexpr std::int32_t kFirstMapModelFile = 132;

// The map the terminal's page names (0..10), and whether the HUD has loaded it.
extern std::int32_t g_MapNumber;
extern std::int32_t g_MapLoaded;

// Frees the map's model, frame, draw slot and group.
void FreeMap();
