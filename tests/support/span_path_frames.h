// Frames drawn on the former and on the fast span path over the same pixels, compared after
// each: the check every fast path of the span buffer answers to.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/raw_surface.h"
#include "graphics/span_dispatch.h"
#include "support/random15.h"

namespace raster_test {

// Draws frames 0 to frames - 1 of the surface over its rows filled with random bytes (from
// seed), once on each path: the rows locked and the frame begun, then draw(random) with random
// seeded for the frame, then the frame ended. Expects the same pixels after every frame.
template <class Draw>
void ExpectPathsDrawAlike(CRawSurface& surface, std::uint32_t seed, int frames, const Draw& draw) {
    const std::size_t rowBytes =
        static_cast<std::size_t>(surface.lines.Width()) * surface.lines.bytesPerPixel;
    const int rows = surface.lines.Height();
    auto drawFrame = [&](bool former, std::uint32_t frameSeed, std::vector<std::uint8_t>& pixels) {
        kalv::test::Random15 random{frameSeed};
        surface.LockPixels(0);
        for (int y = 0; y < rows; ++y)
            std::memcpy(surface.lines.Row(y), pixels.data() + y * rowBytes, rowBytes);
        RasterUseFormerSpans = former;
        surface.BeginFrame();
        draw(random);
        surface.EndFrame();
        RasterUseFormerSpans = false;
        for (int y = 0; y < rows; ++y)
            std::memcpy(pixels.data() + y * rowBytes, surface.lines.Row(y), rowBytes);
        surface.UnlockPixels(0);
    };
    kalv::test::Random15 start{seed};
    std::vector<std::uint8_t> former(rowBytes * static_cast<std::size_t>(rows));
    for (std::uint8_t& byte : former)
        byte = static_cast<std::uint8_t>(start.Next());
    std::vector<std::uint8_t> fast = former;
    for (int frame = 0; frame < frames; ++frame) {
        const std::uint32_t frameSeed = seed + static_cast<std::uint32_t>(frame) * 7919u;
        drawFrame(true, frameSeed, former);
        drawFrame(false, frameSeed, fast);
        const auto at = std::mismatch(fast.begin(), fast.end(), former.begin());
        ASSERT_TRUE(at.first == fast.end())
            << "frame " << frame << ", byte " << (at.first - fast.begin()) << ": " << int(*at.first)
            << " against " << int(*at.second);
    }
}

} // namespace raster_test
