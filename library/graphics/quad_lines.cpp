// Rectangle outlines as line records, and the draw surface's clip rectangle.
#include "graphics/quad_lines.h"

#include "graphics/primitives.h"
#include "graphics/raw_surface.h"
#include "graphics/screen_surface.h"

namespace {

std::int16_t S16(std::int32_t value) {
    return static_cast<std::int16_t>(value);
}

void SetEnds(LineRecord& line, std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1) {
    line.x0 = x0;
    line.y0 = y0;
    line.x1 = x1;
    line.y1 = y1;
}

} // namespace

void SetDrawClipRect(const RectRecord& rect) {
    // With no draw surface the call does nothing and the rectangle is lost, not kept for a later
    // surface.
    if (g_pDrawSurface == nullptr) return;
    g_pDrawSurface->SetClipRect(ClipRecord{rect.width, rect.height, rect.x, rect.y, rect.word});
}

void RectToQuad(LineRecord* lines, const RectRecord& rect) {
    // The far corner is the last pixel inside the rectangle, hence the - 1: x 5 with width 10
    // gives edges at x 5 and x 14.
    RectToQuadFromCorners(lines, CPoint(rect.x, rect.y),
                          CPoint(S16(rect.x + rect.width - 1), S16(rect.y + rect.height - 1)));
}

void RectToQuadFromCorners(LineRecord* lines, CPoint p, CPoint q) {
    SetEnds(lines[0], p.x, p.y, q.x, p.y);
    SetEnds(lines[1], q.x, p.y, q.x, q.y);
    SetEnds(lines[2], q.x, q.y, p.x, q.y);
    SetEnds(lines[3], p.x, q.y, p.x, p.y);
}

void SetQuadVertexByte(LineRecord* lines, std::uint8_t value) {
    // Only the first byte changes; green, blue, spare and colour1 keep what the caller put there.
    for (std::int32_t i = 0; i < kQuadLines; ++i)
        lines[i].colour0.red = value;
}

void SetQuadColour15(LineRecord* lines, std::uint16_t colour) {
    for (std::int32_t i = 0; i < kQuadLines; ++i) {
        // Each shift brings a five-bit field to bits 3 to 7 and the mask drops its neighbours'
        // bits. Full red, 0x7C00, gives 0xF8 and not 0xFF, since the low three bits stay 0.
        lines[i].colour0.red = static_cast<std::uint8_t>((colour >> 7) & 0xF8);
        lines[i].colour0.green = static_cast<std::uint8_t>((colour >> 2) & 0xF8);
        lines[i].colour0.blue = static_cast<std::uint8_t>((colour << 3) & 0xF8);
    }
}

void SetQuadColour32(LineRecord* lines, std::uint32_t colour) {
    // The word is taken apart from its low byte up: 0x00332211 gives red 0x11, green 0x22, blue
    // 0x33 and spare 0.
    const LineColour c{static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                       static_cast<std::uint8_t>(colour >> 16),
                       static_cast<std::uint8_t>(colour >> 24)};
    for (std::int32_t i = 0; i < kQuadLines; ++i) {
        lines[i].colour0 = c;
        lines[i].colour1 = c;
    }
}

void DrawQuadOutline(const LineRecord* lines) {
    if (g_pFlatLine == nullptr) return;
    for (std::int32_t i = 0; i < kQuadLines; ++i)
        g_pFlatLine->Draw(lines[i]);
}
