// Turning a decoded film frame into display pixels. Every pixel's conversion is one lookup by
// a 16-bit key that packs 6 bits of luma and 5 bits of each colour difference, so the colour
// conversion, the palette match and the match's error are worked out once, when the tables are
// built for a pixel mode: palette indices (8-bit modes, optionally with error diffusion over
// the luma) or 16-bit device pixels.
#pragma once

#include <cstdint>

#include "core/point_rect.h"
#include "graphics/film_buffer.h"
#include "graphics/film_planes.h"
#include "graphics/graphics_driver.h"

constexpr std::uint32_t kFilmKeys = 65536;

// The key of a pixel: (U >> 1) << 11 | (V >> 1) << 6 | Y, with 6-bit samples.
constexpr std::uint32_t FilmKey(std::uint32_t y, std::uint32_t u, std::uint32_t v) {
    return ((u & 63) >> 1) << 11 | ((v & 63) >> 1) << 6 | (y & 63);
}

struct FilmRgb {
    std::int32_t red = 0;
    std::int32_t green = 0;
    std::int32_t blue = 0;
};
// The colour of a key: Y = (k & 63) x 4, U = ((k >> 11) & 31) x 8 - 128, V = ((k >> 6) & 31) x 8
// - 128, through R = Y + 1.402 V, G = Y - 0.344 U - 0.714 V, B = Y + 1.772 U in 4096ths, each
// limited to 0 .. 255.
FilmRgb FilmKeyColour(std::uint32_t key);

// The planes of a frame as the conversion reads them. Samples are 6-bit; a frame whose
// samples are 8-bit (Huffman frames write multiples of 4) is read shifted right by 2.
struct FilmPlaneView {
    const std::uint8_t* planes = nullptr;
    FilmGeometry geometry;
    std::uint32_t sampleShift = 0;
};

// Where the pixels go: the rows of the drawing surface (row y of the frame is rows[y], pixel x
// at x times the pixel size) and the part of the frame to write, which lies inside the rows.
struct FilmTarget {
    std::uint8_t* const* rows = nullptr;
    CRect area;
    std::int32_t bytesPerPixel = 1;
};

class CFilmColourTables {
public:
    // Palette modes (4 and 5): the index is the inverse table at the key's 15-bit colour, and
    // the error is Y minus the chosen entry's luma (from the palette), as a signed byte divided
    // by 4. 16-bit modes (1 to 3): the pixel is the pixel table at the 15-bit colour. False when
    // memory is short or a table is missing.
    bool Build(std::int32_t pixelMode, const PaletteEntry* palette, const std::uint8_t* inverse,
               const std::uint16_t* pixels);
    void Free();
    bool IsBuilt() const { return m_mode != 0; }
    std::int32_t Mode() const { return m_mode; }
    // The bytes of one output pixel: 1 or 2 (0 before building).
    std::int32_t PixelBytes() const;
    std::uint8_t IndexOf(std::uint32_t key) const { return m_table.Data()[key & 0xFFFF]; }
    std::int8_t ErrorOf(std::uint32_t key) const;
    std::uint16_t PixelOf(std::uint32_t key) const;
    // The four parts of an error spread to the right, below-left, below and below-right
    // neighbours: 7/16, 3/16 and 5/16 of it (rounded toward zero), and what remains.
    std::int32_t Weight(std::uint32_t part, std::int8_t error) const {
        return m_weights[part & 3][static_cast<std::uint8_t>(error)];
    }

    // Converts the frame into the target, two rows at a time, 2 x 2 pixels at a time. With a
    // work buffer of (width + 1) x (height + 1) bytes in a palette mode the luma is diffused:
    // each pixel's error goes to its right neighbour and the three below it, each sum limited
    // through the clamp.
    // Each pixel's key is put together from tables of the samples' parts, and each row finds
    // its colour row once.
    void Convert(const FilmPlaneView& view, const FilmTarget& target, std::uint8_t* work) const;
    // The same with the key worked out pixel by pixel, a division for each: the reference the
    // conversion above is checked and timed against.
    void ConvertByDivision(const FilmPlaneView& view, const FilmTarget& target,
                           std::uint8_t* work) const;

private:
    CFilmBuffer m_table;
    CFilmBuffer m_errors;
    std::int32_t m_weights[4][256] = {};
    std::int32_t m_mode = 0;
};
