// The standalone 8-bit span routines: the polygon renderers' line fillers call them directly
// with the left and right edge values of one line and a destination already at the left x.
// Steps per pixel are (right - left) / (right x - left x), truncated toward zero.
#pragma once

#include <cstdint>

// A polygon edge at one line: x 16.16 (its integer part is the high half), red, green and
// blue 8.8. Green comes before red, so the two read as one word hold red in the high half.
struct EdgeRecord {
    std::int32_t x;
    std::uint16_t green;
    std::uint16_t red;
    std::uint16_t blue;
};

// Texture coordinates at one end of a line: the integer bytes first, then the fractions.
struct TexCoordRecord {
    std::uint8_t uInteger;
    std::uint8_t vInteger;
    std::uint8_t uFraction;
    std::uint8_t vFraction;
};

// Sizes of the component tables of the two routines for 32-bit texels.
inline constexpr std::uint32_t kComponentTableEntries = 64 * 64; // t * 64 + shade / 4
inline constexpr std::uint32_t kComponentSumTableEntries = 128;  // t + shade / 4

// Routines with a left and a right x draw right x - left x + 1 pixels, the semi-transparent
// ones (Trans) right x - left x; with equal ends every one draws the single pixel from the
// left values. A right x left of the left x draws nothing. Texels are addressed
// v integer * 256 + u integer. 32-bit texels hold 6-bit components in the low bits of bytes
// 0 (blue), 1 (green) and 2 (red).

void SpanGouraud8(const EdgeRecord& left, const EdgeRecord& right, const std::uint8_t* inverse,
                  std::uint8_t* dest);
void SpanTexIndexed8(std::int16_t leftX, std::int16_t rightX, const TexCoordRecord& leftTex,
                     const TexCoordRecord& rightTex, const std::uint8_t* texture,
                     std::uint8_t* dest);
void SpanTexRGB8(std::int16_t leftX, std::int16_t rightX, const TexCoordRecord& leftTex,
                 const TexCoordRecord& rightTex, const std::uint32_t* texture,
                 const std::uint8_t* inverse, std::uint8_t* dest);
void SpanGouraudTexIndexed8(const EdgeRecord& left, const EdgeRecord& right,
                            const TexCoordRecord& leftTex, const TexCoordRecord& rightTex,
                            const std::uint8_t* texture, const std::uint8_t* inverse,
                            const std::uint8_t* modulate, std::uint8_t* dest);
// components: kComponentTableEntries entries, min(t * q / 8, 255) at t * 64 + q.
void SpanGouraudTexRGB8(const EdgeRecord& left, const EdgeRecord& right,
                        const TexCoordRecord& leftTex, const TexCoordRecord& rightTex,
                        const std::uint8_t* inverse, const std::uint32_t* texture,
                        std::uint8_t* dest, const std::uint8_t* components);

// Keyed routines: count + 1 pixels from the packed u:v (u 8.8 in the high half, v 8.8 in
// the low half), stepped by the packed step.
void SpanTexIndexedKeyed8(const std::uint8_t* texture, std::uint32_t uv, std::uint16_t count,
                          std::uint32_t uvStep, std::uint8_t* dest);
void SpanTexRGBKeyed8(const std::uint32_t* texture, std::uint32_t uv, std::uint16_t count,
                      std::uint32_t uvStep, std::uint8_t* dest, const std::uint8_t* inverse);

void SpanGouraudTrans8(const EdgeRecord& left, const EdgeRecord& right, const std::uint8_t* average,
                       std::uint8_t* dest, const std::uint8_t* inverse);
void SpanTexIndexedTrans8(std::int16_t leftX, std::int16_t rightX, const TexCoordRecord& leftTex,
                          const TexCoordRecord& rightTex, const std::uint8_t* texture,
                          std::uint8_t* dest, const std::uint8_t* average);
void SpanTexRGBTrans8(std::int16_t leftX, std::int16_t rightX, const TexCoordRecord& leftTex,
                      const TexCoordRecord& rightTex, const std::uint32_t* texture,
                      std::uint8_t* dest, const std::uint8_t* average, const std::uint8_t* inverse);
void SpanGouraudTexIndexedTrans8(const EdgeRecord& left, const EdgeRecord& right,
                                 const TexCoordRecord& leftTex, const TexCoordRecord& rightTex,
                                 const std::uint8_t* inverse, const std::uint8_t* modulate,
                                 const std::uint8_t* texture, std::uint8_t* dest,
                                 const std::uint8_t* average);
// components: kComponentSumTableEntries 5-bit fields at t + shade / 4.
void SpanGouraudTexRGBTrans8(const EdgeRecord& left, const EdgeRecord& right,
                             const TexCoordRecord& leftTex, const TexCoordRecord& rightTex,
                             const std::uint8_t* inverse, const std::uint32_t* texture,
                             std::uint8_t* dest, const std::uint8_t* components,
                             const std::uint8_t* average);

// Fill records 2 to count of an edge: each is the one before plus the steps; the first
// record is the caller's and is not written. The red/green words hold red in the high half,
// the blue words blue in the high half.
void StepEdgeRecords(std::uint32_t redGreenStart, std::uint32_t blueStart,
                     std::uint32_t redGreenStep, std::uint32_t blueStep, std::int32_t count,
                     std::int32_t xStep, std::int32_t xStart, EdgeRecord* first);
// The same for texture coordinates, packed u:v as the keyed routines take them.
void StepTexCoords(std::uint32_t uvStart, std::int32_t count, std::uint32_t uvStep,
                   TexCoordRecord* first);

// Stands in the renderers' span-filler table for every kind without a routine of its own.
void SpanDoNothing();

// The scaled sprite's loop: height rows of width pixels from a 256 x 256 texture of 32-bit
// texels, u and v 8.8 (both wrapping at 256 texels), u stepped per pixel and v per row. A
// texel whose nearest palette index is 0 leaves its pixel; after each row the destination
// moves on by rowAdvance bytes and u starts again.
void ScaledSpriteBlit(std::int32_t width, std::int32_t height, std::uint8_t* dest,
                      std::uint16_t uStart, std::int32_t rowAdvance, const std::uint8_t* inverse,
                      std::uint16_t vStart, std::uint16_t uStep, std::uint16_t vStep,
                      const std::uint32_t* texture);
// The same loop for a texture of palette indices, written as they are (index 0 left out).
void ScaledSpriteBlit8(std::int32_t width, std::int32_t height, std::uint8_t* dest,
                       std::uint16_t uStart, std::int32_t rowAdvance, std::uint16_t vStart,
                       std::uint16_t uStep, std::uint16_t vStep, const std::uint8_t* texture);
