// Tiles, sprites, the scaled sprite and pixels: the shared prologue (lock, drawing origin, clip
// to the surface), one span node per row for tiles and sprites, the moved source window of a
// clipped sprite, and the direct writes of pixels and scaled sprites.
#include "graphics/soft_sprites.h"

#include <algorithm>
#include <cstring>

#include "core/resource_table.h"
#include "graphics/palette.h"
#include "graphics/rect_clip.h"
#include "graphics/screen_surface.h"
#include "graphics/span_buffer.h"
#include "graphics/span_standalone.h"

namespace {

std::int16_t S16(std::int32_t value) {
    return static_cast<std::int16_t>(value);
}

// A whole pixel as a 16.16 span end.
std::int32_t Fixed16(std::int32_t x) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(x) << 16);
}

// An 8.8 texel coordinate; only its low byte addresses the texture.
std::uint16_t Fixed8(std::int32_t value) {
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) << 8);
}

// The palette index of a command: its own, or the nearest to its 15-bit colour.
std::uint8_t PaletteIndex(std::uint8_t index, std::uint16_t colour15, std::uint32_t use15) {
    if (use15 == 0) return index;
    return InverseColourTable ? InverseColourTable[colour15 & kColour15Mask] : 0;
}

// The current draw surface held for one rectangle: locked for the draw, the rectangle moved by
// the drawing origin and cut to the clip rectangle.
class RectangleDraw {
public:
    RectangleDraw(std::int16_t width, std::int16_t height, std::int16_t x, std::int16_t y)
        : m_surface(g_pDrawSurface) {
        if (m_surface == nullptr) return;
        m_surface->Lock();
        rect = CRect(width, height, S16(x + m_surface->drawOffset.x),
                     S16(y + m_surface->drawOffset.y));
        clipped = ClipRectToSurface(*m_surface, rect, cut);
    }
    ~RectangleDraw() {
        if (m_surface) m_surface->Unlock();
    }
    RectangleDraw(const RectangleDraw&) = delete;
    RectangleDraw& operator=(const RectangleDraw&) = delete;

    bool Empty() const { return m_surface == nullptr || rect.width <= 0 || rect.height <= 0; }
    CRawSurface& Surface() const { return *m_surface; }

    // The open frame's span buffer, or null when no frame of the surface is open.
    CSpanBuffer* Buffer() const {
        CSpanBuffer* buffer = m_surface->SpanBuffer();
        return buffer && buffer->InFrame() ? buffer : nullptr;
    }
    // One node per row, linked in order, or null when the pool cannot give them.
    static SpanNode* TakeRows(CSpanBuffer& buffer, std::int32_t rows) {
        SpanNode *first, *marked, *last;
        if (!buffer.TakeChain(first, marked, last, static_cast<std::uint32_t>(rows), 0))
            return nullptr;
        return first;
    }
    void Report() const { m_surface->UpdateRect(rect); }

    CRect rect;
    ClipCut cut;
    std::int32_t clipped = 0;

private:
    CRawSurface* m_surface;
};

// A sprite's source window: moved in proportion to what the clip cut off the destination,
// from the command's unclipped sizes.
struct SourceWindow {
    std::int32_t u, v, width, height;

    SourceWindow(const SpriteCommand& command, const RectangleDraw& draw)
        : u(command.u), v(command.v), width(command.sourceWidth), height(command.sourceHeight) {
        if (!draw.clipped) return;
        const std::int32_t w = command.width, h = command.height;
        u += width * draw.cut.left / w;
        v += height * draw.cut.top / h;
        width -= width * draw.cut.columns / w;
        height -= height * draw.cut.rows / h;
    }
    // The texel rows the draw reaches from row 0: every v a row takes lies between the
    // window's first and last row.
    std::size_t Rows() const {
        if (v < 0 || height <= 0 || v + height > static_cast<std::int32_t>(kTextureRows))
            return kTextureRows;
        return static_cast<std::size_t>(v + height);
    }
};

} // namespace

// ---- pixels -------------------------------------------------------------------------------

void CSoftPixel::DrawPixel(const PixelCommand& command) {
    CRawSurface* surface = g_pDrawSurface;
    if (surface == nullptr) return;
    const std::int32_t x = command.x + surface->drawOffset.x;
    const std::int32_t y = command.y + surface->drawOffset.y;
    const CRect& clip = surface->clip;
    if (x < clip.x || x >= clip.x + clip.width - 1 || y < clip.y || y >= clip.y + clip.height - 1)
        return;
    std::uint8_t* row = surface->lines.Row(y);
    if (row == nullptr || x < 0 || x >= surface->lines.Width()) return;
    const std::uint8_t index = PaletteIndex(command.index, command.colour15, command.use15);
    const std::uint8_t bytes = surface->lines.bytesPerPixel;
    if (surface->pixelMode == PixelMode::k16Bit && bytes == 2) {
        const std::uint16_t pixel = g_Colours.palettePixels[index];
        std::memcpy(row + 2 * x, &pixel, sizeof pixel);
    } else if (surface->pixelMode == PixelMode::k8Bit && bytes == 1) {
        row[x] = index;
    } else {
        return;
    }
    surface->UpdateRect(CRect(1, 1, S16(x), S16(y)));
}

void CSoftPixel::DrawOwnPixel() {
    DrawPixel(own);
}

// ---- tiles --------------------------------------------------------------------------------

void CSoftTile::DrawTile(const TileCommand& command) {
    defaultKind = command.kind;
    RectangleDraw draw(command.width, command.height, command.x, command.y);
    if (draw.Empty()) return;
    CSpanBuffer* buffer = draw.Buffer();
    if (buffer == nullptr) return;
    // A 15-bit colour is first brought to the nearest palette colour.
    const std::uint8_t index = PaletteIndex(command.index, command.colour15, command.use15);
    const PaletteEntry& entry = g_Colours.workingPalette[index];
    const auto colour = static_cast<std::uint16_t>(((entry.red & 0xF8) << 7) |
                                                   ((entry.green & 0xF8) << 2) | (entry.blue >> 3));
    // A tile has no texture to give a textured kind's spans.
    const std::uint32_t kind = command.kind & ~static_cast<std::uint32_t>(kSpanTextured);
    // Semi-transparent spans leave their right-most pixel: one more keeps the tile's width.
    // Kinds 6 and 7 are drawn by the opaque routines, which would draw that one more pixel
    // past the tile (and past the clip rectangle), so they are not widened.
    const bool leavesLast = (kind & (kSpanSemiTransparent | kSpanKeyed)) == kSpanSemiTransparent;
    const std::int32_t widen = leavesLast ? Fixed16(1) : 0;
    const CRect& r = draw.rect;
    SpanNode* first = RectangleDraw::TakeRows(*buffer, r.height);
    if (first == nullptr) return;
    for (SpanNode* node = first; node != nullptr; node = node->next) {
        node->left = SpanEnd{};
        node->left.x = Fixed16(r.x);
        node->right = SpanEnd{};
        node->right.x = Fixed16(r.x + r.width - 1) + widen;
        node->texture = nullptr;
        node->colour = colour;
        node->kind = static_cast<std::uint16_t>(kind);
    }
    buffer->InsertChain(r.y, first, kind);
    draw.Report();
}

// ---- sprites ------------------------------------------------------------------------------

namespace {

// The span node of a sprite's row (from 0): the texels of its source window (in texture) spread
// over its rectangle.
void SpriteRow(SpanNode& node, const CRect& r, const SourceWindow& source, std::int32_t vStep,
               std::int32_t row, const void* texture, std::uint16_t kind) {
    node.left = SpanEnd{};
    node.right = SpanEnd{};
    node.left.x = Fixed16(r.x);
    node.right.x = Fixed16(r.x + r.width - 1);
    // The first and last texel columns land exactly on the first and last pixel.
    node.left.u = Fixed8(source.u);
    node.right.u = Fixed8(source.u + source.width - 1);
    node.left.v = node.right.v = static_cast<std::uint16_t>(Fixed8(source.v) + row * vStep);
    node.texture = texture;
    node.colour = 0x7C00;
    node.kind = kind;
}

// With the span buffer off every span is drawn as it comes: on the fast path a sprite's rows are
// drawn straight from one node on the stack, the pixels the buffer's insertion of its chain draws.
// The pool must still have a node a row (the deferred spans drawn early when it has not), as for
// the chain; false when even then it has not.
bool DrawSpriteRowsAtOnce(const CRect& r, CSpanBuffer& buffer, const SourceWindow& source,
                          std::int32_t vStep, const void* texture, std::uint16_t kind) {
    if (!buffer.ReserveOpaque(static_cast<std::uint32_t>(r.height))) return false;
    // Placed as the insertion places a span: moved by the drawing origin, cut to the frame.
    const std::int32_t top = r.y + RasterOrigin.line;
    const auto moved = [](std::int32_t x) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(Fixed16(x)) +
                                         static_cast<std::uint32_t>(RasterOrigin.x)) >>
               16;
    };
    const std::int32_t xl = std::max(moved(r.x), 0);
    const std::int32_t xr = std::min(moved(r.x + r.width - 1), buffer.Width() - 1);
    if (xr < xl) return true;
    const FillSpanRoutine fill = RasterFillers.fill[kind & kSpanKindMask];
    const std::int32_t first = std::max(top, 0), last = std::min(top + r.height, buffer.Lines());
    SpanNode node{};
    for (std::int32_t line = first; line < last; ++line) {
        SpriteRow(node, r, source, vStep, line - top, texture, kind);
        fill(buffer.PixelRow(line), node, xl, xr);
    }
    return true;
}

// A sprite's rows as span nodes of the kind; false when the pool cannot give the nodes.
bool DrawSpriteRows(const RectangleDraw& draw, CSpanBuffer& buffer, const SourceWindow& source,
                    const void* texture, std::uint16_t kind) {
    const CRect& r = draw.rect;
    const std::int32_t vStep = source.height * 256 / r.height;
    if (!RasterUseFormerSpans && !SpanBufferActive)
        return DrawSpriteRowsAtOnce(r, buffer, source, vStep, texture, kind);
    SpanNode* first = RectangleDraw::TakeRows(buffer, r.height);
    if (first == nullptr) return false;
    std::int32_t row = 0;
    for (SpanNode* node = first; node != nullptr; node = node->next, ++row)
        SpriteRow(*node, r, source, vStep, row, texture, kind);
    buffer.InsertChain(r.y, first, kind);
    return true;
}

} // namespace

void CSoftSprite::DrawSpriteCommand(const SpriteCommand& command) {
    RectangleDraw draw(command.width, command.height, command.x, command.y);
    if (draw.Empty()) return;
    CSpanBuffer* buffer = draw.Buffer();
    if (buffer == nullptr) return;
    const SourceWindow source(command, draw);
    const std::size_t texelBytes = draw.Surface().lines.bytesPerPixel == 1 ? 1 : 2;
    const void* texture = m_hold.Take(command.texture, nullptr, source.Rows(), texelBytes, buffer);
    // Every sprite drawn or waiting for its image counts toward the frame.
    g_DrawCounter.fetch_add(1);
    if (texture == nullptr) return;
    const bool drawn = DrawSpriteRows(draw, *buffer, source, texture, defaultKind);
    m_hold.Drop();
    if (drawn) draw.Report();
}

void DrawSpriteTexels(const SpriteCommand& command, std::uint16_t kind, const void* texels) {
    RectangleDraw draw(command.width, command.height, command.x, command.y);
    if (draw.Empty()) return;
    CSpanBuffer* buffer = draw.Buffer();
    if (buffer == nullptr) return;
    if (DrawSpriteRows(draw, *buffer, SourceWindow(command, draw), texels, kind)) draw.Report();
}

void CSoftSprite::DrawScaledSprite(const SpriteCommand& command) {
    RectangleDraw draw(command.width, command.height, command.x, command.y);
    if (draw.Empty()) return;
    CRawSurface& surface = draw.Surface();
    // Bytes are written: only 8-bit surfaces are drawn.
    if (surface.pixelMode != PixelMode::k8Bit || surface.lines.bytesPerPixel != 1) return;
    const SourceWindow source(command, draw);
    const CRect& r = draw.rect;
    const auto* texture = static_cast<const std::uint32_t*>(
        m_hold.Take(command.texture, nullptr, source.Rows(), sizeof(std::uint32_t), draw.Buffer()));
    if (texture == nullptr) return;
    const std::int32_t uStep =
        (source.width / r.width) * 256 + (source.width % r.width) * 256 / r.width;
    const std::int32_t vStep =
        (source.height / r.height) * 256 + (source.height % r.height) * 256 / r.height;
    // The centre of the first texel.
    const auto uStart = static_cast<std::uint16_t>(Fixed8(source.u) + 0x80);
    const auto vStart = static_cast<std::uint16_t>(Fixed8(source.v) + 0x80);
    const std::uint8_t* inverse = InverseColourTable;
    if (inverse != nullptr) {
        // Row by row through the line table, whose rows need not follow one another in memory;
        // each row starts where the running v would have reached.
        for (std::int32_t row = 0; row < r.height; ++row) {
            std::uint8_t* pixels = surface.lines.Row(r.y + row);
            if (pixels == nullptr || r.x < 0 || r.x + r.width > surface.lines.Width()) continue;
            ScaledSpriteBlit(r.width, 1, pixels + r.x, uStart, 0, inverse,
                             static_cast<std::uint16_t>(vStart + row * vStep),
                             static_cast<std::uint16_t>(uStep), static_cast<std::uint16_t>(vStep),
                             texture);
        }
        draw.Report();
    }
    m_hold.Drop();
}
