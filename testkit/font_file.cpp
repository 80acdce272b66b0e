// The screen font file, its glyph images and the text palette.
#include "testkit/font_file.h"

#include <algorithm>
#include <string>

#include "core/resource_id.h"

namespace kalv::testkit {

namespace {

// Builds the bytes of a screen font file along with the glyph images and palette that go with it.
// A GlyphTable, for instance from UniformFont, feeds both FontFileBytes, which writes its entries,
// and AddGlyphImages, which makes one image per glyph of the same size. The images use two palette
// rows, body and shade, which TextPaletteRows sets apart from its grey ramp.
constexpr std::size_t kColoursAt = 16;
constexpr std::size_t kFontsAt = 80;
constexpr std::size_t kFontStride = 896;
constexpr std::size_t kTableStride = 384;

} // namespace

// Entry 0 is the space; the others run left to right and move down by height after every 256
// pixels. With width 8 and height 10, entry 33 starts at 32 * 8 = 256, so it lands at u 0, v 10.
GlyphTable UniformFont(std::uint8_t width, std::uint8_t height, std::uint8_t spaceWidth) {
    GlyphTable table{};
    table[0] = {0, 0, spaceWidth, height};
    for (std::size_t i = 1; i < table.size(); ++i)
        table[i] = {static_cast<std::uint8_t>((i - 1) * width % 256),
                    static_cast<std::uint8_t>((i - 1) * width / 256 * height), width, height};
    return table;
}

Bytes FontFileBytes(const FontFileSpec& spec) {
    const std::int16_t count =
        spec.fontCount.value_or(static_cast<std::int16_t>(spec.fonts.size()));
    // The area holds every table written, whatever count the header says.
    const std::size_t fonts =
        std::max<std::size_t>(spec.fonts.size(), std::max<std::int16_t>(count, 0));
    // Each font reserves 896 bytes, yet the tables below are packed 384 apart from byte 80, so two
    // fonts have tables at 80 and 464 and zeros after them.
    Bytes out(kFontsAt + fonts * kFontStride, 0);
    PutLE16(out, 0, static_cast<std::uint16_t>(count));
    PutLE16(out, 2, static_cast<std::uint16_t>(spec.boxTemplate));
    PutLE16(out, 8, spec.textureId);
    for (std::size_t c = 0; c < spec.colours.size(); ++c) {
        const TextColourSpec& colour = spec.colours[c];
        const std::size_t at = kColoursAt + 4 * c;
        out[at] = colour.red;
        out[at + 1] = colour.green;
        out[at + 2] = colour.blue;
        out[at + 3] = colour.fourth;
    }
    for (std::size_t f = 0; f < spec.fonts.size(); ++f) {
        for (std::size_t e = 0; e < spec.fonts[f].size(); ++e) {
            const GlyphEntry& g = spec.fonts[f][e];
            const std::size_t at = kFontsAt + kTableStride * f + 4 * e;
            out[at] = g.u;
            out[at + 1] = g.v;
            out[at + 2] = g.width;
            out[at + 3] = g.height;
        }
    }
    return out;
}

Bytes GlyphPixels(std::uint16_t width, std::uint16_t height) {
    Bytes pixels(std::size_t{width} * height, kGlyphBodyRow);
    // The last column of each row is shade. The width test keeps width - 1 from wrapping on an
    // empty image.
    for (std::size_t y = 0; y < height && width > 0; ++y)
        pixels[y * width + width - 1] = kGlyphShadeRow;
    return pixels;
}

std::uint16_t AddGlyphImages(CtrWriter& writer, const GlyphTable& font) {
    std::uint16_t first = 0;
    // Starts at 33 because the space has no image; the result is the entry of the first glyph,
    // G33.
    for (std::size_t c = 33; c < 128; ++c) {
        const GlyphEntry& g = font[c - 32];
        const std::uint16_t entry =
            writer.Add("G" + std::to_string(c), ResourceType::kZrle,
                       EncodeRle(g.width, g.height, GlyphPixels(g.width, g.height)),
                       ZrleHeader(0, 0, g.width, g.height));
        if (first == 0) first = entry;
    }
    return first;
}

std::vector<Rgb> TextPaletteRows(const std::vector<Rgb>& extraRows) {
    std::vector<Rgb> rows(256);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto grey = static_cast<std::uint8_t>(i);
        rows[i] = {grey, grey, grey};
    }
    rows[kGlyphBodyRow] = {};
    rows[kGlyphShadeRow] = {};
    // Rows the test wants a remap to find, placed after the body row.
    for (std::size_t i = 0; i < extraRows.size() && kGlyphBodyRow + 1 + i < kGlyphShadeRow; ++i)
        rows[kGlyphBodyRow + 1 + i] = extraRows[i];
    return rows;
}

Bytes TextPaletteData(const std::vector<Rgb>& extraRows) {
    return PaletteData(TextPaletteRows(extraRows));
}

} // namespace kalv::testkit
