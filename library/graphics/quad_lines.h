// The port layer's small helpers around rectangles: the draw surface's clip rectangle, and a
// rectangle's outline as four line records, coloured and drawn through the flat-line
// interface.
#pragma once

#include <cstdint>

#include "core/point_rect.h"
#include "graphics/raster_commands.h"

// The four lines of a quad outline.
constexpr std::int32_t kQuadLines = 4;

// Sets the current draw surface's clip rectangle; the record's word holds the clip flags.
void SetDrawClipRect(const RectRecord& rect);

// The outline of rectangle {w, h, x, y} clockwise from its top-left pixel: top, right, bottom
// and left edge, each ending where the next begins.
void RectToQuad(LineRecord* lines, const RectRecord& rect);
// The same outline from two opposite corners.
void RectToQuadFromCorners(LineRecord* lines, CPoint p, CPoint q);
// An 8-bit colour index into the first colour byte of each line.
void SetQuadVertexByte(LineRecord* lines, std::uint8_t value);
// A 15-bit colour (red in bits 10 to 14) as colour 0 of each line, each component in the upper
// five bits of its byte.
void SetQuadColour15(LineRecord* lines, std::uint16_t colour);
// A colour word (red in the low byte, as it lies in memory) as colour 0 and colour 1 of each
// line.
void SetQuadColour32(LineRecord* lines, std::uint32_t colour);
// Draws the four lines in order through the flat-line interface.
void DrawQuadOutline(const LineRecord* lines);
