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

// A full texture: 256 rows of 256 texels.
constexpr std::size_t kTextureRowTexels = 256;
constexpr std::size_t kTextureRows = 256;

// Where a texture that does not fill a whole 256 x 256 block is copied, so that every texel a
// span can address lies inside memory of the texture's own (16-bit texels at most).
alignas(16) std::uint8_t g_paddedTexture[kTextureEntries * sizeof(std::uint16_t)];

std::uint16_t Colour15(const RasterVertex& v) {
    return static_cast<std::uint16_t>(((v.red >> 3) << 10) | ((v.green >> 3) << 5) | (v.blue >> 3));
}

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
    // A member without a texture has none to give its spans.
    if (!(m_attributes & kAttrTextured)) kind &= ~static_cast<std::uint32_t>(kSpanTextured);
    // Lit texels need the shade table of the shaded textured renderers.
    if ((kind & (kSpanTextured | kSpanShaded)) == (kSpanTextured | kSpanShaded) &&
        ShadeTable16 == nullptr) {
        kind &= ~static_cast<std::uint32_t>(kSpanShaded);
    }
    return kind;
}

bool CSoftFlatPoly::TakeTexture(const RasterPolygon& record) {
    m_texture = nullptr;
    const std::size_t texelBytes =
        g_pDrawSurface && g_pDrawSurface->lines.bytesPerPixel == 1 ? 1 : sizeof(std::uint16_t);
    const std::size_t rowBytes = kTextureRowTexels * texelBytes;
    const std::size_t needed = RowsReached(record, m_count) * rowBytes;
    const std::uint8_t* base = nullptr;
    std::size_t available = 0;
    if (record.textureId != 0) {
        CMEM* handle = g_pVezRes ? g_pVezRes->Find(record.textureId) : nullptr;
        auto* resource = handle ? dynamic_cast<CDriverResource*>(ResourceOf(handle)) : nullptr;
        if (resource == nullptr || !resource->IsReadyGraphics()) return false;
        resource->SetLastUsed(g_ImageUseCounter.fetch_add(1));
        resource->Lock();
        if (!resource->IsResident()) resource->Load();
        resource->AddReference();
        m_resource = resource;
        const ResourceData* data = resource->GetData();
        if (data == nullptr || data->handle == nullptr) {
            DropTexture();
            return false;
        }
        m_textureData = data->handle;
        base = static_cast<const std::uint8_t*>(m_textureData->Lock()) + data->offset;
        // The block's size counts its header, which lies before the address.
        const std::uint64_t end = m_textureData->GetSize();
        const std::uint64_t start = std::uint64_t{m_textureData->GetOffset()} + data->offset;
        available = end > start ? static_cast<std::size_t>(end - start) : 0;
    } else {
        CRawSurface* surface = CRawSurface::FromHandle(record.textureHandle);
        if (surface == nullptr || surface->bitmap == nullptr) return false;
        surface->LockBitmapLines();
        m_textureSurface = surface;
        const CLineTable& lines = surface->lines;
        const std::int32_t height = lines.Height();
        base = lines.Row(0);
        if (base == nullptr) {
            DropTexture();
            return false;
        }
        // Rows lying one after the other from the first are used where they are.
        const bool contiguous = lines.Pitch() == static_cast<std::int32_t>(rowBytes) &&
                                lines.Row(height - 1) == base + std::size_t(height - 1) * rowBytes;
        if (contiguous) {
            available = std::size_t(height) * rowBytes;
        } else {
            // Copied row by row into the padded block below.
            if (m_buffer) m_buffer->Flush();
            std::memset(g_paddedTexture, 0, sizeof g_paddedTexture);
            const std::size_t width = std::min<std::size_t>(
                rowBytes, std::size_t(std::max<std::int32_t>(lines.Width(), 0)) *
                              surface->lines.bytesPerPixel);
            for (std::int32_t y = 0; y < height && std::size_t(y) < kTextureRows; ++y)
                std::memcpy(g_paddedTexture + std::size_t(y) * rowBytes, lines.Row(y), width);
            m_texture = g_paddedTexture;
            return true;
        }
    }
    if (available >= needed) {
        m_texture = base;
    } else {
        // The polygon reaches texels past the texture's memory: they are read as 0 from a
        // padded copy. Deferred spans may still be reading the block, so they are drawn first.
        if (m_buffer) m_buffer->Flush();
        std::memset(g_paddedTexture, 0, sizeof g_paddedTexture);
        std::memcpy(g_paddedTexture, base, std::min(available, sizeof g_paddedTexture));
        m_texture = g_paddedTexture;
    }
    return true;
}

void CSoftFlatPoly::DropTexture() {
    if (m_textureData) {
        m_textureData->Unlock();
        m_textureData = nullptr;
    }
    if (m_resource) {
        CDriverResource* resource = m_resource;
        m_resource = nullptr;
        resource->Unlock();
        // The manager's Release form: one lock count on the handle goes with the reference.
        if (CMEM* handle = resource->Handle()) handle->Lock();
        resource->Release();
    }
    if (m_textureSurface) {
        m_textureSurface->UnlockBitmapLines();
        m_textureSurface = nullptr;
    }
}

void CSoftFlatPoly::Render() {
    const RasterPolygon* record = current;
    CRawSurface* surface = g_pDrawSurface;
    if (record == nullptr || surface == nullptr) return;
    // Three or four corners; no other count is drawn, and no corner past the fourth is read.
    if (record->count != 3 && record->count != 4) return;
    CSpanBuffer* buffer = surface->SpanBuffer();
    if (buffer == nullptr || !buffer->InFrame()) return;
    // The buffer is this render's only: the rasterising operations draw nothing outside one.
    struct BufferScope {
        CSpanBuffer*& held;
        ~BufferScope() { held = nullptr; }
    } scope{m_buffer};
    m_buffer = buffer;
    m_count = record->count;
    m_clip = surface->clip;
    const std::int32_t ox = surface->drawOffset.x;
    const std::int32_t oy = surface->drawOffset.y;
    for (std::int32_t i = 0; i < m_count; ++i) {
        const RasterVertex& from = record->vertices[i];
        WorkVertex& to = m_work[i];
        to.x = from.x + ox;
        to.y = from.y + oy;
        to.red = from.red;
        to.green = from.green;
        to.blue = from.blue;
        to.u = from.u;
        to.v = from.v;
    }
    // The box is taken from the corners themselves, so that a record whose box is stale
    // cannot lead the renderer past the clip rectangle.
    std::int32_t minX = m_work[0].x, maxX = minX, minY = m_work[0].y, maxY = minY;
    for (std::int32_t i = 1; i < m_count; ++i) {
        minX = std::min(minX, m_work[i].x);
        maxX = std::max(maxX, m_work[i].x);
        minY = std::min(minY, m_work[i].y);
        maxY = std::max(maxY, m_work[i].y);
    }
    const std::int32_t clipLeft = m_clip.x, clipRight = m_clip.x + m_clip.width - 1;
    const std::int32_t clipTop = m_clip.y, clipBottom = m_clip.y + m_clip.height - 1;
    if (maxX < clipLeft || minX > clipRight || maxY < clipTop || minY > clipBottom) return;

    m_kind = KindFor(*record);
    m_flatColour = Colour15(record->vertices[0]);
    if (m_attributes & kAttrTextured) {
        m_flatColour = 0x7C00;
        if (!TakeTexture(*record)) {
            DropTexture();
            return;
        }
    }
    const bool crosses = minX < clipLeft || maxX > clipRight || minY < clipTop || maxY > clipBottom;
    if (crosses) {
        // The clipper walks the corners as an outline, so a quad in console order is put in
        // outline order for it by every member.
        if (m_count == 4 && DiagonalsCross(m_work)) std::swap(m_work[0], m_work[1]);
        DrawClipped();
    } else if (m_count == 3) {
        DrawTriangle(m_work);
    } else {
        // Console order becomes outline order (the textured members work in any order).
        if (!(m_attributes & kAttrTextured) && DiagonalsCross(m_work))
            std::swap(m_work[0], m_work[1]);
        DrawQuad(m_work);
    }
    if (m_attributes & kAttrTextured) {
        DropTexture();
        g_DrawCounter.fetch_add(1);
    }
    const std::int32_t x0 = std::max(minX, clipLeft), x1 = std::min(maxX, clipRight);
    const std::int32_t y0 = std::max(minY, clipTop), y1 = std::min(maxY, clipBottom);
    surface->UpdateRect(CRect(static_cast<std::int16_t>(x1 - x0 + 1),
                              static_cast<std::int16_t>(y1 - y0 + 1), static_cast<std::int16_t>(x0),
                              static_cast<std::int16_t>(y0)));
}
