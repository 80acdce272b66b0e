// CTextureHold: the texture of one textured draw, found, checked for readiness, stamped and
// locked for the draw and let go after it, or kept for a run of draws of the same texture.
// Every texel the draw can address lies in memory of the texture's own: a texture too short for
// the rows the draw reaches is read from a copy padded with 0 to the full 256 x 256 block.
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
    // A texture kept by Keep is taken again at no cost (a resource is still stamped) when it is
    // the same and its own memory holds the rows; any other is let go first.
    const void* Take(ResourceId id, CMEM* handle, std::size_t rows, std::size_t texelBytes,
                     CSpanBuffer* buffer);
    // Take for a draw that may reach every row: the rows are only worked out (by rows()) when
    // the texture kept from the last draw is not the same or its memory does not hold all 256,
    // and that texture, read in place, is taken again without a call.
    template <class Rows>
    const void* TakeReaching(ResourceId id, CMEM* handle, std::size_t texelBytes,
                             CSpanBuffer* buffer, Rows rows) {
        if (s_kept == this && m_resource == nullptr && id == m_id &&
            (id != 0 || handle == m_handle) && texelBytes == m_texelBytes &&
            m_available >= kTextureRows * kTextureRowTexels * texelBytes) {
            s_kept = nullptr;
            return m_base;
        }
        return Take(id, handle, rows(), texelBytes, buffer);
    }
    void Drop();
    // Ends a draw but keeps the texture held for a run of draws of the same texture by this
    // hold. One texture is kept at a time: it is let go by the next Take of any hold, by
    // ReleaseKeptTexture and when the span buffer's frame begins or ends, so that between runs
    // nothing finds it locked that would not find it so otherwise.
    void Keep() {
        if (m_base != nullptr && (s_kept == nullptr || s_kept == this))
            s_kept = this;
        else
            KeepAnother();
    }

private:
    friend void ReleaseKeptTexture();
    // Keep when another hold's texture is kept, or when this one holds nothing to keep.
    void KeepAnother();

    // The hold whose texture is kept between draws (main thread only).
    static inline CTextureHold* s_kept = nullptr;

    CDriverResource* m_resource = nullptr;
    CMEM* m_data = nullptr;
    CRawSurface* m_surface = nullptr;
    // What the draw holds: the texture asked for, and its own memory where the draw reads it
    // in place (null when it reads the padded copy).
    ResourceId m_id = 0;
    CMEM* m_handle = nullptr;
    std::size_t m_texelBytes = 0;
    const std::uint8_t* m_base = nullptr;
    std::size_t m_available = 0;
};

// Lets go of the texture a hold keeps between draws, if any. Code that takes resource locks or
// memory on the main thread during a frame calls it first.
void ReleaseKeptTexture();
