// The 3D station maps a database page can show: a model of the deck that unfolds above the
// room, turns to each marked place and lets the player choose one to read its page.
#pragma once

#include <cstdint>

#include "port/prim_records.h"

struct CoordFrame;

constexpr std::int32_t kStationMaps = 11;
constexpr std::int32_t kMapDataFile = 143;
constexpr std::int32_t kFirstMapModelFile = 132;
// MAPDATA.FUK: word 0, then per map a record of 163 words: the point count, then 27 each of x,
// z, Location, yaw offset, angle about X and angle about Z.
constexpr std::int32_t kMapPoints = 27;
constexpr std::int32_t kMapRecordWords = 1 + 6 * kMapPoints;
constexpr std::uint32_t kMapDataBytes = 4 + kStationMaps * kMapRecordWords * 4;
// The map floats this high above the room, and pushes the player back while nearer than this.
constexpr std::int32_t kMapHeight = 500;
constexpr std::int32_t kMapPushBack = 300;
// The scale of each axis at full size, and the intro's length.
constexpr std::int32_t kMapFullScale = 26;
constexpr std::int32_t kMapIntroFrames = 28;
// The map's sounds: its hum once it is full size, and the unfolding at intro frame 19.
constexpr std::int32_t kMapHumSample = 41;
constexpr std::int32_t kMapHumVolume = 600;
constexpr std::int32_t kMapUnfoldSample = 9;
constexpr std::int32_t kMapUnfoldVolume = 3100;
constexpr std::int32_t kMapUnfoldFrame = 19;

// The map the terminal's page names (0..10), whether the HUD has loaded it, and the Location the
// player chose on it (-1 none), which the HUD reads and clears.
extern std::int32_t g_MapNumber;
extern std::int32_t g_MapLoaded;
extern std::int32_t g_MapChosenLocation;

namespace MapPhase {
constexpr std::int32_t kNone = 0;
constexpr std::int32_t kOpening = 1;
constexpr std::int32_t kClosing = -1;
} // namespace MapPhase

// What the map keeps while it is up; nothing of it is saved.
struct StationMap {
    std::int32_t node = -1; // the model, from this numbered file
    std::int32_t modelFile = -1;
    CoordFrame* frame = nullptr;
    std::int32_t slot = -1;
    std::int32_t group = -1;
    std::int32_t cell = -1; // the cell whose group list holds the group
    std::int32_t x = 0, z = 0;
    std::int32_t section = -1; // MAPDATA.FUK, -1 not loaded
    std::uint32_t sectionGeneration = 0;
    std::int32_t selected = 1;
    std::int32_t facing = 0;
    std::int32_t angleY = 0, angleZ = 0, angleX = 0;
    std::int32_t turning = 0;
    std::int32_t angleStep = 5;
    std::int32_t scaleX = 0, scaleY = 0, scaleZ = 0;
    std::int32_t phase = MapPhase::kNone;
    std::int32_t intro = 0; // 0: stopped
    bool closeCancel = false;
    bool closed = false; // the fold's end was handled
    std::int32_t soundChannel = -1;
    bool soundOn = false;
    bool pushedBack = false;
    // MAPDATA.FUK could not be had or was refused: told once, and the keys still fold the map.
    bool dataReported = false;
    bool dataRefused = false;
};
extern StationMap g_StationMap;

// On the first frame of the map's mode: its model, frame, draw slot and group in the current
// cell, placed above the room.
void LoadMap();
// Once a frame while the map is up.
void DrawMap(OTagCell* entry);
// Frees the map's model, frame, draw slot and group, and stops its hum; how many times it was
// freed.
void FreeMap();
extern std::int32_t g_MapFrees;
// Releases the MAPDATA.FUK section (the next opening reads it again).
void ReleaseMapData();
// Moves a 12-bit angle by 15 towards the target the shorter way round, landing on it when within
// 15; sets the turn flag while it moves.
std::int32_t TurnTowards(std::int32_t current, std::int32_t target, std::int32_t& turning);
// The selected point's count on the loaded map (0 while no data is there).
std::int32_t MapPointCount();
