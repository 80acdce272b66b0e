// The 2D pieces the world's screens share: a loaded sprite sheet drawn at a screen place, a
// textured quad of a sheet for callers that place its corners, the short list of overlay sprites
// drawn every frame, the marker sprite, and the green box around what the pointer picks.
#pragma once

#include <cstdint>

#include "port/prim_records.h"

// The draw-mode record that goes before a sprite: its header and the sheet's texture page.
struct PrimDrawMode {
    PrimHeader head;
    std::uint32_t texturePage;
};

// Draws the sheet's whole picture with its top left at (x, y) into the table's entry: nothing
// when the sheet is not resident or the frame's primitive buffer is full. A size byte of 0 means
// 256.
void DrawSprite(std::uint16_t sheet, std::int32_t x, std::int32_t y, OTagCell* entry);
// A new textured quad over the sheet's whole picture, its corners left for the caller to place
// before adding it; null when the sheet is not resident or the buffer is full.
PrimPolyFT4* SpriteQuad(std::uint16_t sheet);

// The overlay sprites drawn each frame, in the order they were added.
struct OverlaySprite {
    std::uint16_t sheet = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
};
constexpr std::int32_t kOverlaySpriteLimit = 4;
struct OverlaySprites {
    OverlaySprite entries[kOverlaySpriteLimit];
    std::int32_t count = 0;
};
extern OverlaySprites g_OverlaySprites;

// Adds a sprite at the end of the list; with four listed it is refused with a line on cerr.
void AddOverlaySprite(std::uint16_t sheet, std::int32_t x, std::int32_t y);
// Takes away the first sprite of the sheet, the later ones moving down.
void RemoveOverlaySprite(std::uint16_t sheet);
// Draws the listed sprites into the table's entry.
void DrawSprites(OTagCell* entry);
// Draws the marker sheet that a new game loads.
void DrawMarkerSprite(std::int32_t x, std::int32_t y, OTagCell* entry);

// While the pointer picks something: a green square about the picked place, whose half side is
// the projection distance x 64 / its depth. Nothing for a depth of 0 or less.
void DrawPickBox(OTagCell* entry);
