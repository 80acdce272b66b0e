// The software rasteriser's shared state: the span node the routines read, the colour tables
// of the current surface, the blend mask of the table-driven 16-bit bank and the drawing
// origin. One set for the process; everything here is used on the main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// One end of a span. x is 16.16 (the rasteriser only stores whole pixels); the colour
// components and texture coordinates are unsigned 8.8.
struct SpanEnd {
    std::int32_t x;
    std::uint32_t spare;
    std::uint16_t red;
    std::uint16_t green;
    std::uint16_t blue;
    std::uint16_t u;
    std::uint16_t v;
    std::uint16_t spareWord;
};

// One scan line of a polygon, as the polygon renderers fill it and the span buffer keeps it.
struct SpanNode {
    SpanNode* next;
    std::uint32_t* snapshot; // coverage words saved when the span was deferred
    const void* texture;     // 256 x 256 texels: bytes on 8-bit targets, 15-bit words on 16-bit
    std::uint16_t kind;      // the span kind; a deferred node holds the kind times 4
    std::uint16_t colour;    // flat colour, 15-bit: red bits 10-14, green 5-9, blue 0-4
    SpanEnd left;
    SpanEnd right;
};

// Sizes of the colour tables and textures the routines index.
inline constexpr std::size_t kColour15Count = 32768; // every 15-bit colour
inline constexpr std::uint32_t kColour15Mask = kColour15Count - 1;
inline constexpr std::size_t kPaletteSize = 256;
inline constexpr std::size_t kPairTableEntries = kPaletteSize * kPaletteSize;
inline constexpr std::size_t kInverseTableEntries = kColour15Count;
inline constexpr std::size_t kPixelTableEntries = kColour15Count;
inline constexpr std::size_t kTextureSide = 256;
inline constexpr std::size_t kTextureEntries = kTextureSide * kTextureSide;

// The current surface's colour tables, published by the span buffer when a frame begins.
// InverseColourTable: 15-bit colour to palette index. AverageTable and ModulateTable: palette
// index pairs (i * 256 + j) to a palette index. PixelTable: 15-bit colour to the device's
// 16-bit pixel. ShadeTable16: see shade_table.h.
extern const std::uint8_t* InverseColourTable;
extern const std::uint8_t* AverageTable;
extern const std::uint8_t* ModulateTable;
extern const std::uint16_t* PixelTable;
extern const std::uint16_t* ShadeTable16;

// The half-sum mask of the table-driven 16-bit bank: every bit set except the bit just above
// each colour field (0xF7DF for 5:6:5). The upper half stays 0.
extern std::uint32_t BlendMask;

// Where the current (child) surface lies in its frame: x shifted left 16 and a line offset.
struct RasterOriginState {
    std::int32_t x;
    std::int32_t line;
};
extern RasterOriginState RasterOrigin;
