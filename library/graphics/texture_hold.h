// CTextureHold: the texture of one textured draw, found, checked for readiness, stamped and
// locked for the draw and let go after it. Every texel the draw can address lies in memory of
// the texture's own: a texture too short for the rows the draw reaches is read from a copy
// padded with 0 to the full 256 x 256 block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/resource_id.h"

class CDriverResource;
class CMEM;
class CRawSurface;
class CSpanBuffer;

// A full texture: 256 rows of 256 texels.
inline constexpr std::size_t kTextureRowTexels = 256;
inline constexpr std::size_t kTextureRows = 256;

class CTextureHold {
public:
    CTextureHold() = default;
    ~CTextureHold() { Drop(); }
    CTextureHold(const CTextureHold&) = delete;
    CTextureHold& operator=(const CTextureHold&) = delete;

    // The texels of texture resource id, or with id 0 of the drawing surface behind handle,
    // held until Drop; null (nothing held) when there is none or its image is not ready. A
    // resource found ready is stamped with the next image use count. rows: the texel rows the
    // draw reaches from row 0; texelBytes: the size of one texel. Spans still deferred in
    // buffer (may be null) are drawn before the padded copy is rewritten, as they may read it.
    const void* Take(ResourceId id, CMEM* handle, std::size_t rows, std::size_t texelBytes,
                     CSpanBuffer* buffer);
    void Drop();

private:
    CDriverResource* m_resource = nullptr;
    CMEM* m_data = nullptr;
    CRawSurface* m_surface = nullptr;
};
