// The back buffer and the 16-bit buffer of a surface.
#include "graphics/pixel_buffer.h"

#include <cstring>

#include "graphics/graphics_memory.h"

// Manages the memory behind a surface's off-screen rows, either its own block or one shared from a
// parent. Allocate sizes the line table first, then keeps or replaces the block and points the
// rows at it. The ownership flag decides whether Free gives the block back or just forgets it.
CPixelBuffer::~CPixelBuffer() {
    Free();
}

void CPixelBuffer::SetActive(std::int32_t flag, const BufferShape& shape) {
    if (flag) {
        Allocate(shape);
        active = memory != nullptr ? 1 : 0;
    } else {
        Free();
        active = 0;
    }
}

void CPixelBuffer::Allocate(const BufferShape& shape) {
    const std::int32_t b = bytesPerPixel;
    const CSize need = lines.SetSize(
        CSize{static_cast<std::int16_t>(b * shape.width), static_cast<std::int16_t>(shape.height)},
        b * shape.lineLength);
    const std::int64_t rowBytes = need.width;
    const std::int64_t rows = need.height;
    // Capacity is compared in bytes, not side by side: a block made for 320 x 200 pixels also
    // holds 400 x 160, and is kept.
    const std::int64_t held = std::int64_t{allocatedWidth} * allocatedHeight * b;
    if (memory && held < rowBytes * rows) Free();
    if (rowBytes * rows <= 0) return;
    if (memory == nullptr) {
        memory = NewGraphicsBlock(static_cast<std::uint32_t>(rowBytes * rows));
        if (memory == nullptr) {
            active = 0;
            return;
        }
        m_owned = true;
        offset = 0;
        allocatedWidth = static_cast<std::int16_t>(rowBytes / b);
        allocatedHeight = static_cast<std::int16_t>(rows);
    }
    lines.SetMemory(memory, offset, static_cast<std::int32_t>(rowBytes));
}

void CPixelBuffer::Free() {
    if (m_owned) FreeGraphicsBlock(memory);
    m_owned = false;
    memory = nullptr;
    allocatedWidth = 0;
    allocatedHeight = 0;
    lines.Free();
}

void CPixelBuffer::Share(const CPixelBuffer& parent) {
    if (m_owned) Free();
    active = parent.active;
    // An inactive parent lends nothing, so the child's pointer is null then.
    memory = parent.active ? parent.memory : nullptr;
}

void CPixelBuffer8::RestoreRect(const CRect& rect, const CLineTable& target, std::int32_t bytes) {
    // A rectangle that starts left of or above the buffer is refused outright, while one that runs
    // over the right or bottom edge is cut: x 300 and width 40 in a buffer 320 wide copies 20
    // pixels.
    if (rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0) return;
    std::int32_t width = rect.width;
    std::int32_t height = rect.height;
    if (rect.x + width > allocatedWidth) width = allocatedWidth - rect.x;
    if (rect.y + height > allocatedHeight) height = allocatedHeight - rect.y;
    if (width <= 0 || height <= 0) return;
    lines.Lock();
    for (std::int32_t y = rect.y; y < rect.y + height; ++y) {
        const std::uint8_t* from = lines.Row(y);
        std::uint8_t* to = target.Row(y);
        if (from == nullptr || to == nullptr) continue;
        // The same offset and pixel size serve both sides, so the buffer must hold the target's
        // pixel format.
        std::memcpy(to + rect.x * bytes, from + rect.x * bytes, std::size_t(width) * bytes);
    }
    lines.Unlock();
}
