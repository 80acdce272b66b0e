// The field of stars and the shimmering textured sun that lie behind the front-end menus: made
// at the front end's start, drawn each frame as 2-D primitives at ordering-table entry 0 after
// being turned with the camera, and freed at its end.
#pragma once

#include <cstdint>

#include "core/resource_id.h"
#include "port/fixed_math.h"

// The front end's star count.
constexpr std::int32_t kFrontEndStars = 2000;
// The sun's grid of points and its cells.
constexpr std::int32_t kSunGrid = 19;
constexpr std::int32_t kSunCells = kSunGrid - 1;
// A projected point is drawn only when its depth is above this.
constexpr std::int32_t kNearestDepth = 20;

// Set while the save panel is shown: a dark translucent panel is laid over the sun.
extern std::int32_t g_DarkPanel;

struct StarField {
    std::int32_t count = 0;
    std::int32_t buffer = 0; // the primitive buffer in use, 0 or 1
    // Sections: positions (one ShortVector a star), colour words, and the two primitive buffers.
    std::int32_t positionSection = -1;
    std::int32_t colourSection = -1;
    std::int32_t bufferSections[2] = {-1, -1};
    ShortVector* positions = nullptr;
    std::uint32_t* colours = nullptr;
};

struct Sun {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t buffer = 0;
    std::int32_t turn = 0; // the frame counter that turns the sun about its axis
    // Sections: grid points, the brightness cycle (one word a point), the two primitive buffers.
    std::int32_t pointSection = -1;
    std::int32_t cycleSection = -1;
    std::int32_t bufferSections[2] = {-1, -1};
};

// Makes `count` stars from the game's random sequence; 1, or 0 (nothing kept) when a section
// cannot be had.
std::int32_t CreateStarField(std::int32_t count, StarField& field);
void FreeStarField(StarField& field);
void DrawStarField(StarField& field);

std::int32_t CreateSun(Sun& sun);
void FreeSun(Sun& sun);
// The textures of the sun's two halves: the sprite sheets 30 and 31.
void DrawSun(Sun& sun, ResourceId leftTexture, ResourceId rightTexture);

// One step of a point's brightness: counting up (bit 8 clear) to 255, then down from 254 to 0,
// then up again from 1.
std::uint32_t NextBrightness(std::uint32_t value);
