// Type headers and data of the resource classes, so that each test writes exactly the entries
// it needs into a CtrWriter: images with their offset tables, run-length images, bitmaps,
// textures, palettes and colour tables, samples (PCM or IMA ADPCM), films (opaque data with
// their header) and the elements of frame lists and fonts.
//
//     kalv::testkit::CtrWriter w;
//     w.Add("RED", ResourceType::kPalette, PaletteData({{255, 0, 0}}));
//     const auto font = FontElements({{'A', 0, 0, 5, 7}});
//     w.Add("FONT", ResourceType::kFont, ListData(font), ListHeader(font));
//
// All multi-byte values are little-endian.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "testkit/ctr_writer.h"

namespace kalv::testkit {

// IMAG: width u16 at 0, height u16 at 4, bits per pixel at 8, flags at 9, u16 at 10, count of
// the data's offset table at 12.
TypeHeader ImageHeader(std::uint16_t width, std::uint16_t height, std::uint8_t bitsPerPixel,
                       std::uint8_t flags, std::uint32_t tableCount, std::uint16_t word10 = 0);
// An image's data: its table of 32-bit offsets, then the pixels.
Bytes ImageData(const std::vector<std::uint32_t>& table, const Bytes& pixels);

// ZRLE: x offset i16 at 0, y offset i16 at 2, width u16 at 4, height u16 at 6.
TypeHeader ZrleHeader(std::int16_t x, std::int16_t y, std::uint16_t width, std::uint16_t height,
                      std::uint16_t word8 = 0, std::uint16_t word10 = 0);
// Run-length coded rows of 8-bit pixels (width x height, row by row), 0 transparent: per row,
// skip codes 0x01..0x7F, literal runs 0x81..0xFF followed by their pixels, and 0x80 at its end
// (trailing transparent pixels are left out).
Bytes EncodeRle(std::uint16_t width, std::uint16_t height, const Bytes& pixels);

// BTMP: width u16 at 0, height u16 at 4, bits per pixel at 8, flags at 9.
TypeHeader BitmapHeader(std::uint16_t width, std::uint16_t height, std::uint8_t bitsPerPixel,
                        std::uint8_t flags = 0, std::uint16_t word10 = 0);

// TXTR: width u16 at 0, height u16 at 4, flags u16 at 8 (bit 1 compressed), the colour-table
// entry u32 at 12 (0: none; c: the CLUT at entry number c + 1 of the same file).
TypeHeader TextureHeader(std::uint16_t width, std::uint16_t height, std::uint16_t flags,
                         std::uint32_t clutEntry, std::uint16_t word10 = 0);
// CLUT: the u32 at 0.
TypeHeader ClutHeader(std::uint32_t word0);

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
};
// A texture's data: width x height texels of three bytes (red, green, blue), row by row, each
// the colour the function gives for (x, y).
Bytes TextureData(std::uint16_t width, std::uint16_t height, Rgb (*texel)(int x, int y));
// PAL: colour rows {red, green, blue, 0}, then the 32768-byte inverse table (15-bit colour key
// to the nearest row).
Bytes PaletteData(const std::vector<Rgb>& rows);
// CLUT: colour rows, the inverse table, then the modulate and average tables (65536 bytes
// each, indexed by first row x 256 + second row: the row nearest to the product and to the
// mean of the two colours; pairs of rows past the palette give row 0).
Bytes ClutData(const std::vector<Rgb>& rows);

// EFF: rate u32 at 0, 16-bit flag at 4, stereo flag at 5, IMA ADPCM flag at 6.
struct SampleSpec {
    std::uint32_t rate = 22050;
    bool is16Bit = true;
    bool stereo = false;
    bool adpcm = false;
};
TypeHeader SampleHeader(const SampleSpec& spec);
// 16-bit signed samples, little-endian (interleaved left, right when stereo).
Bytes Pcm16(const std::vector<std::int16_t>& samples);
// 16-bit samples packed as IMA ADPCM from a fresh state (four times smaller).
Bytes AdpcmData(const std::vector<std::int16_t>& samples, bool stereo);

// MOVI: has audio, has video, stereo, 16-bit, compressed audio, key-frame interval (bytes 0 to
// 5), a u16 not read at 6, width, height, sample rate and audio chunk size (u16 at 8 to 14).
struct MovieSpec {
    std::uint8_t hasAudio = 0, hasVideo = 1, stereo = 0, is16Bit = 0, compressed = 0;
    std::uint8_t keyInterval = 0;
    std::uint16_t word6 = 0, width = 0, height = 0, rate = 0, chunkSize = 0;
};
TypeHeader MovieHeader(const MovieSpec& spec);

// List elements. A glyph is an "INT " element (its character code) and a "ZRLE" element; a
// frame a "ZRLE" element.
struct GlyphSpec {
    GlyphSpec(std::uint32_t c, std::int16_t px, std::int16_t py, std::uint16_t w, std::uint16_t h,
              Bytes coded = {})
        : character(c), x(px), y(py), width(w), height(h), rle(std::move(coded)) {}
    std::uint32_t character = 0;
    std::int16_t x = 0, y = 0;
    std::uint16_t width = 0, height = 0;
    Bytes rle; // empty: every row empty
};
std::vector<ListElement> FontElements(const std::vector<GlyphSpec>& glyphs);
std::vector<ListElement> FrameElements(const std::vector<GlyphSpec>& frames);

} // namespace kalv::testkit
