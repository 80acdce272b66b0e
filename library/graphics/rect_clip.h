// The clip of a rectangle to the current draw surface's clip rectangle, shared by the tile,
// sprite and image renderers: the rectangle is cut in place and the cut records how many
// columns and rows went, so that a textured rectangle can move its source window to match.
#pragma once

#include <cstdint>

#include "core/point_rect.h"

class CRawSurface;

// What ClipRectToSurface cut off: columns and rows in all, and those on the left and at the top.
struct ClipCut {
    std::int16_t columns = 0;
    std::int16_t rows = 0;
    std::int16_t left = 0;
    std::int16_t top = 0;
};

// Cuts rect {w, h, x, y} to the surface's clip rectangle, whose last column and row are
// inside. Answers 0 when the rectangle lies wholly inside (nothing changed), 1 otherwise. A
// rectangle wholly outside gets width and height 0. A negative width or height leaves the
// rectangle as it is and copies it into the cut (callers draw nothing then). The cut is the
// caller's, cleared before the call.
std::int32_t ClipRectToSurface(const CRawSurface& surface, CRect& rect, ClipCut& cut);
