// Flat and shaded lines: the outcode clip, the node chain of one line (16.16 x stepped by a
// truncating division, fractions cleared; 8.8 colours stepped the same way) and the two
// renderers' draws.
#include "graphics/soft_lines.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "graphics/screen_surface.h"
#include "graphics/span_buffer.h"
#include "graphics/span_kind.h"

namespace {

std::int16_t S16(std::int64_t value) {
    return static_cast<std::int16_t>(value);
}

std::int32_t Fixed16(std::int32_t x) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(x) << 16);
}

constexpr std::int32_t kWholePixels = ~0xFFFF;

// A point is moved at most this often (once per side of the rectangle) before its line is
// rejected, so that truncation can never keep the clip going.
constexpr std::int32_t kMaxMoves = 4;

// The scan lines of a line from its top point to its bottom point: rows + 1 nodes, node k
// (0 < k < rows) reaching from k to k + 1 x steps below the top (from k + 1 to k when the
// bottom lies left), the first node from the top point one step on, the last node the bottom
// point alone.
struct LineSteps {
    std::int32_t rows;
    std::int32_t a;    // top x, 16.16
    std::int32_t b;    // bottom x, 16.16
    std::int32_t step; // x per line, 16.16, truncated
    bool leftward;

    LineSteps(CPoint top, CPoint bottom)
        : rows(bottom.y - top.y), a(Fixed16(top.x)), b(Fixed16(bottom.x)), step(0),
          leftward(bottom.x < top.x) {
        if (rows > 0)
            step = static_cast<std::int32_t>((std::int64_t{bottom.x - top.x} << 16) / rows);
    }
    // The steps from the top to the left and the right end of node k < rows.
    std::pair<std::int32_t, std::int32_t> Counts(std::int32_t k) const {
        return leftward ? std::pair{k + 1, k} : std::pair{k, k + 1};
    }
    // x after count steps, the fraction cleared.
    std::int32_t X(std::int32_t count) const {
        return static_cast<std::int32_t>((a + std::int64_t{count} * step) & kWholePixels);
    }
};

// A line's points after the drawing origin, in the draw surface's frame.
struct PlacedLine {
    CRawSurface* surface = nullptr;
    CSpanBuffer* buffer = nullptr;
    CPoint p0, p1; // the record's points
    CPoint a, b;   // clipped, a the left one
};

// Copies the clip rectangle, places and orders the points and clips them; false when nothing
// is to be drawn.
bool PlaceLine(const LineRecord& line, CRect& clip, PlacedLine& out) {
    out.surface = g_pDrawSurface;
    if (out.surface == nullptr) return false;
    out.buffer = out.surface->SpanBuffer();
    if (out.buffer == nullptr || !out.buffer->InFrame()) return false;
    clip = out.surface->clip;
    const CPoint offset = out.surface->drawOffset;
    out.p0 = CPoint(S16(line.x0 + offset.x), S16(line.y0 + offset.y));
    out.p1 = CPoint(S16(line.x1 + offset.x), S16(line.y1 + offset.y));
    out.a = out.p0;
    out.b = out.p1;
    if (line.x1 < line.x0) std::swap(out.a, out.b);
    return ClipLineOutcodes(clip, out.a, out.b) == 0;
}

void ReportLine(const PlacedLine& line) {
    line.surface->UpdateRect(CRect(S16(line.b.x - line.a.x + 1),
                                   S16(std::abs(line.b.y - line.a.y) + 1), line.a.x,
                                   std::min(line.a.y, line.b.y)));
}

// A channel of a clipped end: the line's colour at the point, from the record's end points.
// along x, or along y for a vertical line, whose x gives nothing to interpolate over.
std::uint8_t ChannelAt(CPoint point, CPoint from, CPoint p0, CPoint p1, std::int32_t base,
                       std::int32_t c0, std::int32_t c1) {
    std::int32_t along = point.x - from.x, span = p1.x - p0.x;
    if (span == 0) {
        along = point.y - from.y;
        span = p1.y - p0.y;
    }
    if (span == 0) return static_cast<std::uint8_t>(base);
    return static_cast<std::uint8_t>(base + (c1 - c0) * along / span);
}

LineColour ColourAt(CPoint point, CPoint from, CPoint p0, CPoint p1, const LineColour& base,
                    const LineColour& c0, const LineColour& c1) {
    LineColour c;
    c.red = ChannelAt(point, from, p0, p1, base.red, c0.red, c1.red);
    c.green = ChannelAt(point, from, p0, p1, base.green, c0.green, c1.green);
    c.blue = ChannelAt(point, from, p0, p1, base.blue, c0.blue, c1.blue);
    return c;
}

// Red, green and blue as 8.8 values.
struct Shade {
    std::int32_t red, green, blue;
    explicit Shade(const LineColour& c) : red(c.red << 8), green(c.green << 8), blue(c.blue << 8) {}
    Shade(std::int32_t r, std::int32_t g, std::int32_t b) : red(r), green(g), blue(b) {}
};

void SetShade(SpanEnd& end, const Shade& s) {
    end.red = static_cast<std::uint16_t>(s.red);
    end.green = static_cast<std::uint16_t>(s.green);
    end.blue = static_cast<std::uint16_t>(s.blue);
}

} // namespace

std::int32_t LineOutcode(const CRect& clip, std::int32_t x, std::int32_t y) {
    std::int32_t code = 0;
    if (x < clip.x) code |= kOutLeft;
    if (x > clip.x + clip.width - 1) code |= kOutRight;
    if (y < clip.y) code |= kOutTop;
    if (y > clip.y + clip.height - 1) code |= kOutBottom;
    return code;
}

std::int32_t ClipLineOutcodes(const CRect& clip, CPoint& a, CPoint& b) {
    if (clip.width <= 0 || clip.height <= 0) return 1;
    std::int32_t codeA = LineOutcode(clip, a.x, a.y);
    std::int32_t codeB = LineOutcode(clip, b.x, b.y);
    std::int32_t movesA = 0, movesB = 0;
    while (codeA != 0 || codeB != 0) {
        if (codeA & codeB) return 1;
        const bool moveA = codeA != 0;
        CPoint& p = moveA ? a : b;
        std::int32_t& code = moveA ? codeA : codeB;
        if (++(moveA ? movesA : movesB) > kMaxMoves) return 1;
        // Two 16-bit coordinates can lie 65535 apart: the products are formed in 64 bits.
        const std::int64_t dx = b.x - a.x, dy = b.y - a.y;
        const std::int32_t bit = code & -code;
        if (bit == kOutLeft || bit == kOutRight) {
            const std::int32_t edge = bit == kOutLeft ? clip.x : clip.x + clip.width - 1;
            p.y = S16(p.y + dy * (edge - p.x) / dx);
            p.x = S16(edge);
        } else {
            const std::int32_t edge = bit == kOutTop ? clip.y : clip.y + clip.height - 1;
            p.x = S16(p.x + dx * (edge - p.y) / dy);
            p.y = S16(edge);
        }
        code = LineOutcode(clip, p.x, p.y);
    }
    return 0;
}

std::int32_t SetLineNodes(SpanNode* first, CPoint a, CPoint b, std::uint16_t colour,
                          std::uint32_t kind) {
    if (b.y < a.y) std::swap(a, b);
    const LineSteps steps(a, b);
    std::int32_t k = 0;
    for (SpanNode* node = first; node != nullptr; node = node->next, ++k) {
        node->left = SpanEnd{};
        node->right = SpanEnd{};
        if (steps.rows == 0) {
            node->left.x = std::min(steps.a, steps.b);
            node->right.x = std::max(steps.a, steps.b);
        } else if (k == steps.rows) {
            node->left.x = node->right.x = steps.b;
        } else {
            const auto [left, right] = steps.Counts(k);
            node->left.x = steps.X(left);
            node->right.x = steps.X(right);
        }
        node->texture = nullptr;
        node->colour = colour;
        node->kind = static_cast<std::uint16_t>(kind);
    }
    return a.y;
}

std::int32_t SetGouraudLineNodes(SpanNode* first, CPoint a, CPoint b, const LineColour& colourA,
                                 const LineColour& colourB) {
    Shade top(colourA), bottom(colourB);
    if (b.y < a.y) {
        std::swap(a, b);
        std::swap(top, bottom);
    }
    const LineSteps steps(a, b);
    const std::int32_t rows = std::max(steps.rows, 1);
    const Shade step((bottom.red - top.red) / rows, (bottom.green - top.green) / rows,
                     (bottom.blue - top.blue) / rows);
    // The colour count steps from the top, kept to whole units.
    const auto shadeAt = [&](std::int32_t count) {
        return Shade((top.red + count * step.red) & 0xFF00,
                     (top.green + count * step.green) & 0xFF00,
                     (top.blue + count * step.blue) & 0xFF00);
    };
    std::int32_t k = 0;
    for (SpanNode* node = first; node != nullptr; node = node->next, ++k) {
        node->left = SpanEnd{};
        node->right = SpanEnd{};
        if (steps.rows == 0) {
            // One span from the left point to the right one, each end in its point's colour.
            const bool topLeft = a.x <= b.x;
            node->left.x = topLeft ? steps.a : steps.b;
            node->right.x = topLeft ? steps.b : steps.a;
            SetShade(node->left, topLeft ? top : bottom);
            SetShade(node->right, topLeft ? bottom : top);
        } else if (k == steps.rows) {
            node->left.x = node->right.x = steps.b;
            SetShade(node->left, bottom);
            SetShade(node->right, bottom);
        } else {
            const auto [left, right] = steps.Counts(k);
            node->left.x = steps.X(left);
            node->right.x = steps.X(right);
            SetShade(node->left, shadeAt(left));
            SetShade(node->right, shadeAt(right));
        }
        node->texture = nullptr;
        node->colour = 0;
        node->kind = kSpanShaded;
    }
    return a.y;
}

void LineToSpans(CSpanBuffer& buffer, CPoint a, CPoint b, std::uint16_t colour,
                 std::uint32_t kind) {
    SpanNode *first, *marked, *last;
    const auto n = static_cast<std::uint32_t>(std::abs(b.y - a.y)) + 1;
    if (!buffer.TakeChain(first, marked, last, n, 0)) return;
    RasterWalkEdges(buffer, SetLineNodes(first, a, b, colour, kind), first, kind);
}

bool GouraudLineToSpans(CSpanBuffer& buffer, CPoint a, CPoint b, const LineColour& colourA,
                        const LineColour& colourB) {
    if (a == b) return false;
    SpanNode *first, *marked, *last;
    const auto n = static_cast<std::uint32_t>(std::abs(b.y - a.y)) + 1;
    if (!buffer.TakeChain(first, marked, last, n, 0)) return false;
    RasterWalkEdges(buffer, SetGouraudLineNodes(first, a, b, colourA, colourB), first, kSpanShaded);
    return true;
}

void CSoftLine::Draw(const LineRecord& line) {
    PlacedLine placed;
    if (!PlaceLine(line, m_clip, placed)) return;
    const LineColour& c = line.colour0;
    const auto colour =
        static_cast<std::uint16_t>(((c.red >> 3) << 10) | ((c.green >> 3) << 5) | (c.blue >> 3));
    LineToSpans(*placed.buffer, placed.a, placed.b, colour, defaultKind);
    ReportLine(placed);
}

void CSoftGouraudLine::Draw(const LineRecord& line) {
    PlacedLine placed;
    if (!PlaceLine(line, m_clip, placed)) return;
    // The record's colours stay with its points; an end the clip moved (or the other point,
    // when the line runs right to left) takes the line's colour where it lies.
    const LineColour& c0 = line.colour0;
    const LineColour& c1 = line.colour1;
    LineColour first = c0, second = c1;
    if (!(placed.a == placed.p0))
        first = ColourAt(placed.a, placed.p0, placed.p0, placed.p1, c0, c0, c1);
    if (!(placed.b == placed.p1))
        second = ColourAt(placed.b, placed.p1, placed.p0, placed.p1, c1, c0, c1);
    if (GouraudLineToSpans(*placed.buffer, placed.a, placed.b, first, second)) ReportLine(placed);
}
