// The software renderers of flat and shaded lines. A line is clipped to the current draw
// surface's clip rectangle by Cohen-Sutherland outcodes and becomes a chain of span nodes, one
// per scan line it crosses, handed to the span buffer like a polygon's edges, so that lines
// hide and are hidden like polygons during the 3D scene.
#pragma once

#include <cstdint>

#include "core/point_rect.h"
#include "graphics/raster_commands.h"

class CSpanBuffer;
struct SpanNode;

// Outcode bits of a point against a clip rectangle, whose last column and row are inside.
enum LineOutcodeBit : std::int32_t {
    kOutLeft = 1,
    kOutRight = 2,
    kOutTop = 4,
    kOutBottom = 8,
};
std::int32_t LineOutcode(const CRect& clip, std::int32_t x, std::int32_t y);

// Clips the segment a-b to the rectangle in place. Answers 0 when something is left, non-zero
// when the line is rejected (wholly outside, or a rectangle of no size).
std::int32_t ClipLineOutcodes(const CRect& clip, CPoint& a, CPoint& b);

// The node chain of a flat line in the 15-bit colour, handed to the buffer with the kind; each
// scan line covers the pixels the line passes through on its way to the next, the bottom line
// the end point only.
void LineToSpans(CSpanBuffer& buffer, CPoint a, CPoint b, std::uint16_t colour, std::uint32_t kind);
// The same for a shaded line (kind 1), each end of a span carrying the line's colour at that
// end's x. Points that coincide draw nothing; answers whether anything was drawn.
bool GouraudLineToSpans(CSpanBuffer& buffer, CPoint a, CPoint b, const LineColour& colourA,
                        const LineColour& colourB);

// Fill the chain of |b.y - a.y| + 1 nodes that the two above hand over, from the top line
// down; both answer the top line.
std::int32_t SetLineNodes(SpanNode* first, CPoint a, CPoint b, std::uint16_t colour,
                          std::uint32_t kind);
std::int32_t SetGouraudLineNodes(SpanNode* first, CPoint a, CPoint b, const LineColour& colourA,
                                 const LineColour& colourB);

// Flat lines in colour 0 of the record.
class CSoftLine : public CLineRenderer {
public:
    CSoftLine() = default;
    void Draw(const LineRecord& line) override;

protected:
    // The draw surface's clip rectangle, copied by every draw.
    CRect m_clip;
};

// Shaded lines from colour 0 at the record's first point to colour 1 at its second.
class CSoftGouraudLine final : public CSoftLine {
public:
    CSoftGouraudLine() { defaultKind = 1; }
    void Draw(const LineRecord& line) override;
};
