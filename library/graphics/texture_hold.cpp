// The texture of one textured draw: a texture resource's converted image or a drawing surface,
// held for the draw, with the padded copy for textures shorter than the rows a draw reaches.
#include "graphics/texture_hold.h"

#include <algorithm>
#include <cstring>

#include "core/memory_handle.h"
#include "core/resource_manager.h"
#include "core/resource_table.h"
#include "graphics/raw_surface.h"
#include "graphics/span_buffer.h"

namespace {

// Where a texture that does not fill a whole 256 x 256 block is copied, so that every texel a
// draw can address lies inside memory of the texture's own (32-bit texels at most).
alignas(16) std::uint8_t g_paddedTexture[kTextureRowTexels * kTextureRows * sizeof(std::uint32_t)];

} // namespace

void ReleaseKeptTexture() {
    if (CTextureHold::s_kept) CTextureHold::s_kept->Drop();
}

void CTextureHold::KeepAnother() {
    if (m_base == nullptr) {
        Drop();
        return;
    }
    if (s_kept != this) ReleaseKeptTexture();
    s_kept = this;
}

const void* CTextureHold::Take(ResourceId id, CMEM* handle, std::size_t rows,
                               std::size_t texelBytes, CSpanBuffer* buffer) {
    const std::size_t rowBytes = kTextureRowTexels * texelBytes;
    const std::size_t needed = std::min(rows, kTextureRows) * rowBytes;
    if (s_kept == this) {
        s_kept = nullptr;
        if (id == m_id && (id != 0 || handle == m_handle) && texelBytes == m_texelBytes &&
            needed <= m_available) {
            // The same texture, still held since the last draw, read in place as then.
            if (m_resource) m_resource->SetLastUsed(g_ImageUseCounter.fetch_add(1));
            return m_base;
        }
    }
    ReleaseKeptTexture();
    if (m_resource || m_data || m_surface) Drop();
    m_id = id;
    m_handle = handle;
    m_texelBytes = texelBytes;
    const std::uint8_t* base = nullptr;
    std::size_t available = 0;
    if (id != 0) {
        CMEM* found = g_pVezRes ? g_pVezRes->Find(id) : nullptr;
        auto* resource = found ? dynamic_cast<CDriverResource*>(ResourceOf(found)) : nullptr;
        if (resource == nullptr || !resource->IsReadyGraphics()) return nullptr;
        resource->SetLastUsed(g_ImageUseCounter.fetch_add(1));
        resource->Lock();
        if (!resource->IsResident()) resource->Load();
        resource->AddReference();
        m_resource = resource;
        const ResourceData* data = resource->GetData();
        if (data == nullptr || data->handle == nullptr) {
            Drop();
            return nullptr;
        }
        m_data = data->handle;
        base = static_cast<const std::uint8_t*>(m_data->Lock()) + data->offset;
        // The block's size counts its header, which lies before the address.
        const std::uint64_t end = m_data->GetSize();
        const std::uint64_t start = std::uint64_t{m_data->GetOffset()} + data->offset;
        available = end > start ? static_cast<std::size_t>(end - start) : 0;
    } else {
        CRawSurface* surface = CRawSurface::FromHandle(handle);
        if (surface == nullptr || surface->bitmap == nullptr) return nullptr;
        surface->LockBitmapLines();
        m_surface = surface;
        const CLineTable& lines = surface->lines;
        const std::int32_t height = lines.Height();
        base = lines.Row(0);
        if (base == nullptr) {
            Drop();
            return nullptr;
        }
        // Rows lying one after the other from the first are used where they are.
        const bool contiguous = lines.Pitch() == static_cast<std::int32_t>(rowBytes) &&
                                lines.Row(height - 1) == base + std::size_t(height - 1) * rowBytes;
        if (!contiguous) {
            // Copied row by row into the padded block.
            if (buffer) buffer->Flush();
            std::memset(g_paddedTexture, 0, sizeof g_paddedTexture);
            const std::size_t width = std::min<std::size_t>(
                rowBytes,
                std::size_t(std::max<std::int32_t>(lines.Width(), 0)) * lines.bytesPerPixel);
            for (std::int32_t y = 0; y < height && std::size_t(y) < kTextureRows; ++y)
                std::memcpy(g_paddedTexture + std::size_t(y) * rowBytes, lines.Row(y), width);
            return g_paddedTexture;
        }
        available = std::size_t(height) * rowBytes;
    }
    if (available >= needed) {
        m_base = base;
        m_available = available;
        return base;
    }
    // The draw reaches texels past the texture's memory: they are read as 0 from a padded
    // copy. Deferred spans may still be reading the block, so they are drawn first.
    if (buffer) buffer->Flush();
    std::memset(g_paddedTexture, 0, sizeof g_paddedTexture);
    std::memcpy(g_paddedTexture, base, std::min(available, sizeof g_paddedTexture));
    return g_paddedTexture;
}

void CTextureHold::Drop() {
    if (s_kept == this) s_kept = nullptr;
    m_base = nullptr;
    m_available = 0;
    if (m_data) {
        m_data->Unlock();
        m_data = nullptr;
    }
    if (m_resource) {
        CDriverResource* resource = m_resource;
        m_resource = nullptr;
        resource->Unlock();
        // The manager's Release form: one lock count on the handle goes with the reference.
        if (CMEM* handle = resource->Handle()) handle->Lock();
        resource->Release();
    }
    if (m_surface) {
        m_surface->UnlockBitmapLines();
        m_surface = nullptr;
    }
}
