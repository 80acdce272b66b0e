// Primitives the terminal's screens draw into the HUD area: flat tiles, flat triangles, lines,
// sprite-sheet quads and turning node pictures, each taken from the frame's primitive buffer
// (nothing is drawn when it is full or the sheet is not resident).
#pragma once

#include <cstdint>

#include "port/prim_records.h"

struct ScreenColour {
    std::uint8_t r = 0, g = 0, b = 0;
};

void AddScreenTile(OTagCell* entry, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                   ScreenColour c, bool semiTransparent);
void AddScreenTriangle(OTagCell* entry, const std::int16_t (&xy)[6], ScreenColour c);
void AddScreenLine(OTagCell* entry, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                   std::int32_t y1, ScreenColour c0, ScreenColour c1);
// The picture of screen-sprite slot `slot` on the rectangle, tinted (128 is the picture's own).
PrimPolyFT4* AddScreenPicture(OTagCell* entry, std::int32_t slot, std::int32_t x0, std::int32_t y0,
                              std::int32_t x1, std::int32_t y1, ScreenColour tint);
// The picture turned by the 12-bit angle about (cx, cy), `half` pixels from the centre to a side.
PrimPolyFT4* AddTurningPicture(OTagCell* entry, std::int32_t slot, std::int32_t cx, std::int32_t cy,
                               std::int32_t half, std::int32_t angle, ScreenColour tint);
// A node's picture slot among the screen sprites (grid entry 1..10; others the first node's).
std::int32_t NodeSlot(std::int32_t entry);
// Text colour values in BGR order.
constexpr std::uint32_t ScreenBgr(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return b << 16 | g << 8 | r;
}
