// Small 8-bit pictures for the shell's drawing tests: 4 x 2 pixels numbered on from a first
// palette index, so a picture read back from a surface shows where it was drawn.
#pragma once

#include <cstdint>

#include "testkit/ctr_writer.h"

namespace shell_test {

constexpr int kPictureWidth = 4, kPictureHeight = 2;

inline kalv::testkit::Bytes PicturePixels(std::uint8_t first) {
    kalv::testkit::Bytes pixels;
    for (int i = 0; i < kPictureWidth * kPictureHeight; ++i)
        pixels.push_back(static_cast<std::uint8_t>(first + i));
    return pixels;
}

} // namespace shell_test
