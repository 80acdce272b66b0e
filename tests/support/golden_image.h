// Golden pictures: a surface's pixels compared with a committed golden file under tests/golden/,
// either the whole image or a checksum of it, or a window's shown picture by its checksum. On a
// mismatch the comparison fails and writes the picture as a PNG into the build's golden-out folder
// for review; with KALV_UPDATE_GOLDEN=1 set it writes the new golden file (and, for an image, its
// PNG beside it) instead of failing.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/graphics_driver.h"
#include "plat/testing/gdi.h"

class CRawSurface;

namespace kalv::test {

// A surface's pixels as the golden files keep them: palette indices with the palette (8 bits)
// or the device's 16-bit words, row after row from the top.
struct SurfacePixels {
    int width = 0;
    int height = 0;
    int bits = 8; // 8 or 16
    std::vector<std::uint16_t> values;
    std::array<PaletteEntry, 256> palette{}; // 8 bits only
    PixelFormat format{};                    // 16 bits only: how a word shows as a colour

    std::uint16_t At(int x, int y) const {
        return values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// The surface's visible rectangle, with the library's working palette (8 bits) or the graphics
// device's pixel format (16 bits; 5:5:5 without a device).
SurfacePixels ReadSurfacePixels(CRawSurface& surface);
// The colours a person sees.
plat::testing::Picture ToPicture(const SurfacePixels& pixels);
// Changes with any pixel, the size, the depth or (8 bits) the palette.
std::uint64_t PixelChecksum(const SurfacePixels& pixels);

struct GoldenSettings {
    std::filesystem::path goldenFolder; // the committed golden files
    std::filesystem::path outputFolder; // PNGs of mismatching pictures
    bool update = false;                // write golden files instead of comparing
};
// The source tree's tests/golden, the build's golden-out, and the update switch
// KALV_UPDATE_GOLDEN=1 from the environment.
GoldenSettings DefaultGoldenSettings();

// Compares the pixels with the golden image <name>.golden.
::testing::AssertionResult
MatchesGoldenImage(const SurfacePixels& pixels, const std::string& name,
                   const GoldenSettings& settings = DefaultGoldenSettings());
// Compares the pixels' checksum and size with the golden checksum <name>.sum.
::testing::AssertionResult
MatchesGoldenChecksum(const SurfacePixels& pixels, const std::string& name,
                      const GoldenSettings& settings = DefaultGoldenSettings());

// Compares the checksum and size of a picture as a window shows it (the colours a person sees)
// with the golden checksum <name>.sum.
::testing::AssertionResult
MatchesGoldenChecksum(const plat::testing::Picture& picture, const std::string& name,
                      const GoldenSettings& settings = DefaultGoldenSettings());

// Compares the picture's layout with the golden layout <name>.layout: the picture in 16 x 12
// cells, each cell's mean red, green and blue in sixteen steps. A cell matches when no colour
// is more than two steps off, and the picture when no more than a sixteenth of its cells differ,
// so that what moves on its own (a turning model, a film's frame) does not fail it while a
// screen that differs in what it shows does. For the pictures of programs whose animations
// depend on the machine's timing, where a checksum would differ from run to run.
::testing::AssertionResult
MatchesGoldenLayout(const plat::testing::Picture& picture, const std::string& name,
                    const GoldenSettings& settings = DefaultGoldenSettings());

// Compares the text with the committed text file, line by line, naming the first line that
// differs; with the update switch the file is written instead. For transcripts and lists of
// checksums that are reviewed as text.
::testing::AssertionResult
MatchesGoldenText(const std::string& text, const std::filesystem::path& file,
                  const GoldenSettings& settings = DefaultGoldenSettings());

} // namespace kalv::test
