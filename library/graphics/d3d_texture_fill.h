// Filling a locked 16-bit texture surface from a texture resource's texels: TXTR rows of
// red, green and blue bytes, or ZRLE rows of runs of transparent texels and palette indices.
// Both read only within the data given and write only within the image's width and height;
// texels the data does not reach are left as they were.
#pragma once

#include <cstddef>
#include <cstdint>

struct TextureTarget {
    std::uint8_t* pixels = nullptr; // the locked surface
    std::int32_t pitch = 0;         // bytes from one row to the next
    std::int32_t width = 0;         // the image's size, within the surface's
    std::int32_t height = 0;
    // Texels of one row of the data, when more than width: the rest of each row is skipped,
    // so an image wider than its texture is cut at the texture's edge.
    std::int32_t dataWidth = 0;
};

// Each component's top five bits (c AND 0xF8) moved by its channel's shift: left for a shift
// of 0 or more, right by minus the shift otherwise; red, green and blue are ORed together.
std::uint16_t PackTexel(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                        const std::int32_t shifts[3]);

// Height rows of width (or dataWidth) texels of three bytes each.
void FillTxtr(const TextureTarget& target, const std::uint8_t* data, std::size_t size,
              const std::int32_t shifts[3]);

// Height rows of control bytes: n below 0x80 writes n transparent texels (0); 0x80 + n is
// followed by n palette indices, each written as its pixel; 0x80 ends the row.
void FillZrle(const TextureTarget& target, const std::uint8_t* data, std::size_t size,
              const std::uint16_t pixels[256]);
