// Small 8-bit pictures for the shell's drawing tests: 4 x 2 pixels numbered on from a first
// palette index, so a picture read back from a surface shows where it was drawn.
#pragma once

#include <cstdint>
#include <cstring>

#include "shell/game_window.h"
#include "testkit/ctr_writer.h"

namespace shell_test {

constexpr int kPictureWidth = 4, kPictureHeight = 2;

inline kalv::testkit::Bytes PicturePixels(std::uint8_t first) {
    kalv::testkit::Bytes pixels;
    for (int i = 0; i < kPictureWidth * kPictureHeight; ++i)
        pixels.push_back(static_cast<std::uint8_t>(first + i));
    return pixels;
}

// Writes the index into the whole view of the window's surface without reporting the change.
inline void Scribble(CGameWindow& window, std::uint8_t index) {
    CRawSurface* s = window.Surface();
    s->LockPixels(0);
    for (int y = 0; y < kGameViewHeight; ++y)
        std::memset(s->lines.Row(y), index, kGameViewWidth);
    s->UnlockPixels(0);
}

// The palette index at a pixel of the window's surface.
inline std::uint8_t SurfaceAt(CGameWindow& window, int x, int y) {
    CRawSurface* s = window.Surface();
    s->LockPixels(0);
    const std::uint8_t value = s->lines.Row(y)[x];
    s->UnlockPixels(0);
    return value;
}

// Whether the picture numbered from first lies in the surface with its top left at the point.
inline bool ShowsPicture(CGameWindow& window, std::uint8_t first, CPoint at = CPoint(0, 0)) {
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            if (SurfaceAt(window, at.x + x, at.y + y) != first + x + kPictureWidth * y)
                return false;
    return true;
}

} // namespace shell_test
