// The 3D station maps a database page can show: a model of the deck that unfolds above the
// room, turns to each marked place and lets the player choose one to read its page.
#pragma once

#include <cstdint>

#include "port/prim_records.h"

constexpr std::int32_t kStationMaps = 11;
constexpr std::int32_t kMapDataFile = 143;
constexpr std::int32_t kFirstMapModelFile = 132;

// The map the terminal's page names (0..10), whether the HUD has loaded it, and the Location the
// player chose on it (-1 none), which the HUD reads and clears.
extern std::int32_t g_MapNumber;
extern std::int32_t g_MapLoaded;
extern std::int32_t g_MapChosenLocation;

// Once a frame while the map is up: for now only its keys, which fold it at once: Inventory
// back to the terminal's page before, Cancel to the standard frame with the terminal closed.
void DrawMap(OTagCell* entry);
// Frees the map's model, frame, draw slot and group; how many times it was freed.
void FreeMap();
extern std::int32_t g_MapFrees;
