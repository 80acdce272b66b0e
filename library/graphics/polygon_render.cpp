// The polygon renderers' draw of one record: the test against the clip rectangle, the work copy
// of the corners moved by the drawing origin, the texture, the choice between the clipped and
// the direct road, and the report of the changed area.
#include <algorithm>
#include <cstring>

#include "core/memory_handle.h"
#include "core/resource_manager.h"
#include "core/resource_table.h"
#include "graphics/polygon_rasteriser.h"
#include "graphics/screen_surface.h"
#include "graphics/span_buffer.h"

namespace {

// Orientation of c against the line through a and b.
std::int64_t Side(const WorkVertex& a, const WorkVertex& b, const WorkVertex& c) {
    return std::int64_t{b.x - a.x} * (c.y - a.y) - std::int64_t{b.y - a.y} * (c.x - a.x);
}

bool StrictlySameSide(std::int64_t p, std::int64_t q) {
    return (p > 0 && q > 0) || (p < 0 && q < 0);
}

// Whether the segment 1-2 and the segment 0-3 cross or touch.
bool DiagonalsCross(const WorkVertex* v) {
    if (StrictlySameSide(Side(v[1], v[2], v[0]), Side(v[1], v[2], v[3]))) return false;
    if (StrictlySameSide(Side(v[0], v[3], v[1]), Side(v[0], v[3], v[2]))) return false;
    return true;
}

// The texel rows a polygon's spans can reach: the coordinates between the corners' are all a
// span reads, so corners whose v lie in 0..255 reach no row past the largest of them.
std::size_t RowsReached(const RasterPolygon& record, std::int32_t count) {
    std::int32_t most = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t v = record.vertices[i].v;
        if (v < 0 || v > 255) return kTextureRows;
        most = std::max(most, v);
    }
    return static_cast<std::size_t>(most) + 1;
}

} // namespace

CSoftFlatPoly::CSoftFlatPoly(std::uint32_t attributes, std::uint16_t kind)
    : m_attributes(attributes) {
    defaultKind = kind;
}

std::uint32_t CSoftFlatPoly::KindFor(const RasterPolygon& record) const {
    std::uint32_t kind = record.kind & kSpanKindMask;
    if (kind == 0) kind = defaultKind;
    // A member without a texture has none to give its spans, and one that does not shade
    // sets up no colour steps along its edges: a span asked to shade would read steps that
    // were never written.
    if (!(m_attributes & kAttrTextured)) kind &= ~static_cast<std::uint32_t>(kSpanTextured);
    if (!(m_attributes & kAttrShaded)) kind &= ~static_cast<std::uint32_t>(kSpanShaded);
    // Lit texels need the shade table of the shaded textured renderers.
    if ((kind & (kSpanTextured | kSpanShaded)) == (kSpanTextured | kSpanShaded) &&
        ShadeTable16 == nullptr) {
        kind &= ~static_cast<std::uint32_t>(kSpanShaded);
    }
    return kind;
}

bool CSoftFlatPoly::TakeTexture(const RasterPolygon& record, bool whole) {
    const std::size_t texelBytes =
        g_pDrawSurface && g_pDrawSurface->lines.bytesPerPixel == 1 ? 1 : sizeof(std::uint16_t);
    m_texture = m_hold.TakeReaching(record.textureId, record.textureHandle, texelBytes, m_buffer,
                                    [&] { return whole ? kTextureRows : RowsReached(record, m_count); });
    return m_texture != nullptr;
}

void CSoftFlatPoly::DropTexture() {
    m_hold.Drop();
}

void CSoftFlatPoly::KeepTexture() {
    if (RasterUseFormerSpans)
        m_hold.Drop();
    else
        m_hold.Keep();
}

void CSoftFlatPoly::Draw(RasterPolygon* record) {
    current = record;
    CSoftFlatPoly::Render();
}

void CSoftFlatPoly::Render() {
    const RasterPolygon* record = current;
    CRawSurface* surface = g_pDrawSurface;
    if (record == nullptr || surface == nullptr) return;
    // Three or four corners; no other count is drawn, and no corner past the fourth is read.
    const std::int32_t count = record->count;
    if (count != 3 && count != 4) return;
    CSpanBuffer* buffer = surface->SpanBuffer();
    if (buffer == nullptr || !buffer->InFrame()) return;
    // The buffer is this render's only: the rasterising operations draw nothing outside one.
    struct BufferScope {
        CSpanBuffer*& held;
        ~BufferScope() { held = nullptr; }
    } scope{m_buffer};
    m_buffer = buffer;
    m_count = count;
    m_clip = surface->clip;
    // The work copy, moved by the drawing origin, and in the same pass its box: the box is
    // taken from the corners themselves, so that a record whose box is stale cannot lead the
    // renderer past the clip rectangle.
    const std::int32_t ox = surface->drawOffset.x;
    const std::int32_t oy = surface->drawOffset.y;
    std::int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    auto copy = [&](std::int32_t i) {
        const RasterVertex& from = record->vertices[i];
        WorkVertex& to = m_work[i];
        const std::int32_t x = from.x + ox, y = from.y + oy;
        to.x = x;
        to.y = y;
        to.red = from.red;
        to.green = from.green;
        to.blue = from.blue;
        to.u = from.u;
        to.v = from.v;
        if (i == 0) {
            minX = maxX = x;
            minY = maxY = y;
            return;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };
    copy(0);
    copy(1);
    copy(2);
    if (count == 4) copy(3);
    const std::int32_t clipLeft = m_clip.x, clipRight = m_clip.x + m_clip.width - 1;
    const std::int32_t clipTop = m_clip.y, clipBottom = m_clip.y + m_clip.height - 1;
    if (maxX < clipLeft || minX > clipRight || maxY < clipTop || minY > clipBottom) return;

    const bool textured = (m_attributes & kAttrTextured) != 0;
    m_kind = KindFor(*record);
    m_flatColour = textured ? std::uint16_t{0x7C00} : VertexColour15(record->vertices[0]);
    if (textured && !TakeTexture(*record)) {
        DropTexture();
        return;
    }
    const bool crosses = minX < clipLeft || maxX > clipRight || minY < clipTop || maxY > clipBottom;
    if (crosses) {
        // The clipper walks the corners as an outline, so a quad in console order is put in
        // outline order for it by every member.
        if (count == 4 && DiagonalsCross(m_work)) std::swap(m_work[0], m_work[1]);
        DrawClipped();
    } else if (count == 3) {
        DrawTriangle(m_work);
    } else {
        // Console order becomes outline order (the textured members work in any order).
        if (!textured && DiagonalsCross(m_work)) std::swap(m_work[0], m_work[1]);
        DrawQuad(m_work);
    }
    if (textured) {
        KeepTexture();
        // Drawing is the main thread's alone, so the count is stepped without a locked
        // read-modify-write; readers on other threads still see whole values.
        g_DrawCounter.store(g_DrawCounter.load(std::memory_order_relaxed) + 1,
                            std::memory_order_relaxed);
    }
    const std::int32_t x0 = std::max(minX, clipLeft), x1 = std::min(maxX, clipRight);
    const std::int32_t y0 = std::max(minY, clipTop), y1 = std::min(maxY, clipBottom);
    surface->UpdateRect(CRect(static_cast<std::int16_t>(x1 - x0 + 1),
                              static_cast<std::int16_t>(y1 - y0 + 1), static_cast<std::int16_t>(x0),
                              static_cast<std::int16_t>(y0)));
}
