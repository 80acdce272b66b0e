// The draw-mode record's adding and subtracting blends, drawn by the port layer itself over the
// current drawing surface wherever the software drivers draw.
#pragma once

#include <cstdint>

#include "port/prim_records.h"

// A vertex of a blended triangle: screen position and colour.
struct BlendVertex {
    std::int32_t x, y;
    std::uint8_t r, g, b;
};

// Adds (kBlendAdd) or subtracts (kBlendSubtract) the colour from every pixel of the rectangle,
// per channel, saturating at 0 and 255, after the surface's draw offset and cut to its clip
// rectangle. False when the driver blends itself (Direct3D): the caller draws as before.
bool DrawBlendTile(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, std::uint8_t r,
                   std::uint8_t g, std::uint8_t b, std::uint32_t mode);
// The same for a triangle whose vertex colours are interpolated across it.
bool DrawBlendTriangle(const BlendVertex (&v)[3], std::uint32_t mode);
