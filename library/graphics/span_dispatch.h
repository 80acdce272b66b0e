// Span dispatch: selecting the bank for the screen's pixel format, drawing a span whole or
// through a coverage mask, replaying a deferred span, and walking a polygon's node chain
// into the span buffer.
#pragma once

#include <cstdint>

#include "graphics/raster_state.h"
#include "graphics/span_banks.h"

// Mode 0 loads the 8-bit bank; mode 2 keeps mask as BlendMask and loads the table-driven
// 16-bit bank; any other mode loads the 5:5:5 bank. The bank's fillers are loaded with it.
void RasterSelectBank(std::int32_t mode, std::uint16_t mask);
// The bank RasterSelectBank loaded last (the 8-bit bank until then): RasterFillers holds its
// fillers, which code drawing spans of a known bank inline must match.
extern RasterBank RasterBankInUse;

// Set, the span buffer draws as it first did: the node pool linked node by node when a frame
// begins, every span inserted through the CSpanInserter interface and drawn by the run
// routines below. Clear (as it starts), it draws through the fillers of the bank in use
// (RasterFillers), chosen once a polygon. Both write the same pixels; the former path stays
// as the reference the fast one is checked and timed against.
extern bool RasterUseFormerSpans;

// Set (as it starts), the fast path paints the spans of small opaque triangles through the
// coverage with the vector operations where the processor has them; clear, it paints them by
// the portable routines, which then stay checked on such processors too. Same pixels either way.
extern bool RasterUseSpanVectors;

// The spans below are drawn with the current bank's run routines of the given kind (low four
// bits) from pixel xl to pixel xr of the line whose first pixel is at row. A span whose
// right end lies left of its left end has no pixels and is not drawn.

// Every pixel of the span.
void RasterDrawSpan(void* row, const SpanNode& node, std::int32_t xl, std::int32_t xr,
                    std::uint32_t kind);

// Only the pixels whose coverage bit is clear. mask points at the coverage word that holds
// pixel xl; pixel x is bit 31 - (x mod 32) of its word, and only the words up to the one
// that holds xr are read.
void RasterDrawMaskedSpan(void* row, const SpanNode& node, std::int32_t xl, std::int32_t xr,
                          std::uint32_t kind, const std::uint32_t* mask);

// A span the span buffer held back: its kind word (the kind times 4), its ends (origin
// included) and its coverage snapshot say what to draw.
void RasterDrawDeferredSpan(void* row, const SpanNode& node);

// Colour 0, kind 0, left x 0: what fills the pixels no span covered.
extern const SpanNode RasterBackgroundNode;

// What the span buffer offers the edge walker: the opaque and the deferred insertion of one
// node on one frame line. Either takes the node: it goes back to the node pool or onto a
// deferred list, so its next pointer is not valid afterwards.
class CSpanInserter {
public:
    virtual void InsertSpan(std::int32_t line, SpanNode* node, std::uint32_t kind) = 0;
    virtual void InsertDeferredSpan(std::int32_t line, SpanNode* node, std::uint32_t kind) = 0;

protected:
    ~CSpanInserter() = default;
};

// Hands a polygon's chain (one node a line, ended by a null next) to the span buffer from
// topLine down, topLine being relative to the drawing origin. The kind's low byte is used;
// kinds with bit 1 or bit 2 go through the deferred insertion.
void RasterWalkEdges(CSpanInserter& inserter, std::int32_t topLine, SpanNode* first,
                     std::uint32_t kind);
