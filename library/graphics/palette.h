// The library's colour state and the algorithms over it: the system palette with its static
// colours, the brightness level applied to it, the pixel tables that turn a 15-bit colour into
// a device pixel, and the inverse, average and modulate tables that turn colours and pairs of
// palette entries into palette indices.
#pragma once

#include <cstdint>

#include "graphics/graphics_driver.h"

constexpr std::uint32_t kPaletteEntries = 256;
constexpr std::uint32_t kColourKeys = 32768;        // every 15-bit colour
constexpr std::uint32_t kInverseTableBytes = 32768; // a palette index per 15-bit colour
constexpr std::uint32_t kPairTableBytes = 65536;    // a palette index per pair of entries
constexpr std::int32_t kNormalBrightness = 128;

// The 15-bit key of a colour: the upper five bits of each component.
constexpr std::uint32_t ColourKey(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3);
}

// One set for the library: every surface shows the same palette.
struct ColourState {
    PaletteEntry basePalette[kPaletteEntries];    // as last given
    PaletteEntry workingPalette[kPaletteEntries]; // with the brightness applied
    std::uint16_t basePixels[kColourKeys];
    std::uint16_t workingPixels[kColourKeys]; // what the 16-bit renderers read
    std::uint16_t paletteKeys[kPaletteEntries];
    std::uint16_t palettePixels[kPaletteEntries];
};
extern ColourState g_Colours;

// The colour rows of a palette resource (PAL or CLUT), read from its data.
struct PaletteRows {
    const std::uint8_t* rows = nullptr; // four bytes a row: red, green, blue, spare
    std::uint32_t count = 0;
    const std::uint8_t* inverse = nullptr;  // 32768 bytes, or null
    const std::uint8_t* modulate = nullptr; // 65536 bytes (colour tables only)
    const std::uint8_t* average = nullptr;  // 65536 bytes (colour tables only)
};

// The 256 entries of a palette: the 20 static colours at 0 to 9 and 246 to 255, white at 10
// and black at 11, and from 12 on the colour table's rows, the given palette's entries, or a
// grey ramp.
void BuildSystemPalette(PaletteEntry* out, const PaletteRows* clut, const PaletteEntry* rgbx);
// The factor one brightness level scales every component by (4096 at level 128).
std::int32_t BrightnessFactor(std::int32_t level);
// The working palette from the base palette: (F x component) >> 12, limited to 255.
void ScalePalette(std::int32_t factor);
// Both pixel tables of a format.
void BuildPixelTables(const PixelFormat& format);
// Every working pixel from its base pixel, each component scaled as the palette is.
void ScalePixelTable(const PixelFormat& format, std::int32_t factor);
// The nearest palette entry of every 15-bit colour, the lower index winning a tie.
void ComputeInverseTable(const PaletteEntry* palette, std::uint8_t* inverse);
// The entries nearest the mean and the product of every pair of entries.
void ComputeBlendTables(const PaletteEntry* palette, const std::uint8_t* inverse,
                        std::uint8_t* modulate, std::uint8_t* average);
