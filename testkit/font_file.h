// The screen font file (the text system's font, read whole into one section) and its glyph
// images and text palette, written from a description.
//
//     kalv::testkit::FontFileSpec spec;
//     spec.fonts.push_back(kalv::testkit::UniformFont(5, 8));  // every glyph 5 x 8
//     const Bytes file = FontFileBytes(spec);
//
// All multi-byte values are little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "testkit/ctr_writer.h"
#include "testkit/resource_data.h"

namespace kalv::testkit {

// One glyph table entry: texture position and size. The entry of character 32 gives the
// font's space width (its width) and line height (its height).
struct GlyphEntry {
    std::uint8_t u = 0, v = 0, width = 0, height = 0;
};
using GlyphTable = std::array<GlyphEntry, 96>; // characters 32..127

// One text colour {red, green, blue, fourth byte}.
struct TextColourSpec {
    std::uint8_t red = 0, green = 0, blue = 0, fourth = 0;
};

struct FontFileSpec {
    // Written as the font count; none: the number of tables below.
    std::optional<std::int16_t> fontCount;
    std::int16_t boxTemplate = 0;
    std::uint16_t textureId = 0;
    std::array<TextColourSpec, 16> colours{};
    std::vector<GlyphTable> fonts;
};

// A font whose glyphs are all width x height, with the space entry giving the space width and
// the line height; u steps by the width along one row of the texture.
GlyphTable UniformFont(std::uint8_t width, std::uint8_t height, std::uint8_t spaceWidth = 4);

// The file: header (font count at 0, box-template index at 2, texture id at 8), the colours at
// 16, and font f's table at 80 + 384 x f in a font area of font count x 896 bytes.
Bytes FontFileBytes(const FontFileSpec& spec);

// Rows of the text palette the glyph images use: the glyph body and its shade.
constexpr std::uint8_t kGlyphBodyRow = 10;
constexpr std::uint8_t kGlyphShadeRow = 248;

// A glyph image of width x height: the body row with a shade column at its right edge.
Bytes GlyphPixels(std::uint16_t width, std::uint16_t height);
// Adds one ZRLE entry per character 33..127 of the font's table to the writer, in character
// order (so that the first is the glyph image base); answers the first entry number.
std::uint16_t AddGlyphImages(CtrWriter& writer, const GlyphTable& font);
// The rows of the text palette: 256 grey rows with the body and shade rows left black, so that
// a remap to a colour lands on a row of its own; the extra rows follow the body row.
std::vector<Rgb> TextPaletteRows(const std::vector<Rgb>& extraRows = {});
// The text palette resource of those rows.
Bytes TextPaletteData(const std::vector<Rgb>& extraRows = {});

} // namespace kalv::testkit
