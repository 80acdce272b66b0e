// The off-screen buffers of a surface: CPixelBuffer8, the back buffer that keeps a saved
// background in the surface's own pixel format, and CPixelBuffer16, one 16-bit value a pixel
// that the bitmap renderers use as a depth buffer. Each has its own line table over memory
// it holds, or over its parent's buffer when it belongs to a child surface.
#pragma once

#include <cstdint>

#include "graphics/line_table.h"

// The surface size a buffer follows: its effective width and height and its line length in
// pixels (0: the width).
struct BufferShape {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t lineLength = 0;
};

class CPixelBuffer {
public:
    explicit CPixelBuffer(std::uint8_t bytes) : bytesPerPixel(bytes) {}
    virtual ~CPixelBuffer();
    CPixelBuffer(const CPixelBuffer&) = delete;
    CPixelBuffer& operator=(const CPixelBuffer&) = delete;

    // On: allocates and is active when it holds memory. Off: frees and is inactive.
    void SetActive(std::int32_t flag, const BufferShape& shape);
    // Sizes the buffer to the shape, keeping memory that is large enough.
    void Allocate(const BufferShape& shape);
    // Gives the memory back (unless it is a parent's) and frees the rows.
    void Free();
    // Uses another buffer's memory without owning it (a child surface's buffer).
    void Share(const CPixelBuffer& parent);

    std::uint8_t bytesPerPixel;
    CLineTable lines;
    std::int32_t active = 0;
    CMEM* memory = nullptr;
    std::uint32_t offset = 0;
    std::int16_t allocatedWidth = 0;
    std::int16_t allocatedHeight = 0;

private:
    bool m_owned = false;
};

class CPixelBuffer8 : public CPixelBuffer {
public:
    CPixelBuffer8() : CPixelBuffer(1) {}
    // Copies the rectangle (pixels) from the buffer into the target's rows at the same place,
    // bytes a pixel of the target; the target's rows must be locked.
    virtual void RestoreRect(const CRect& rect, const CLineTable& target, std::int32_t bytes);
};

class CPixelBuffer16 : public CPixelBuffer {
public:
    CPixelBuffer16() : CPixelBuffer(2) {}
};
