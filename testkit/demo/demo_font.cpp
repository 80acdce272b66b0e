// The demo's screen font: one run-length glyph image per character 33..127, drawn from the
// demo's bitmap font with a drop shade, and the font file with three fonts and the 16 text
// colours. The installer's screen text uses the same font (demo_autorun.cpp).
#include <string>

#include "core/resource_id.h"
#include "testkit/demo/canvas.h"
#include "testkit/demo/demo_set.h"
#include "testkit/font_file.h"
#include "testkit/resource_data.h"

namespace kalv::testkit::demo {

namespace {

constexpr std::uint8_t kGlyphHeight = 8; // seven rows and the shade below them

std::uint8_t GlyphWidth(char c) {
    const GlyphSpan span = DemoGlyphSpan(c);
    return static_cast<std::uint8_t>(span.count + 1);
}

// A glyph image: the body in the text body row, its shade one dot down and right in the shade
// row, 0 elsewhere (transparent).
Bytes GlyphImage(char c) {
    const std::uint8_t w = GlyphWidth(c);
    const GlyphSpan span = DemoGlyphSpan(c);
    const GlyphRows& rows = DemoGlyph(c);
    Bytes pixels(std::size_t{w} * kGlyphHeight, 0);
    const auto dot = [&](int x, int y) {
        const int col = x + span.first;
        return y >= 0 && y < 7 && x >= 0 && x < span.count &&
               (rows[static_cast<std::size_t>(y)] & (0x10 >> col)) != 0;
    };
    for (int y = 0; y < kGlyphHeight; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t& p = pixels[static_cast<std::size_t>(y * w + x)];
            if (dot(x, y))
                p = kGlyphBodyRow;
            else if (dot(x - 1, y - 1))
                p = kGlyphShadeRow;
        }
    return pixels;
}

// A font's glyph table: the glyph images (each a letter and its shade column) placed along
// rows of a 256-texel page; the space entry gives the space width and the line height. An
// entry's width is its letter's width, the body's columns plus bodyExtra: the text system moves
// the pen by the width and one column more (none more in font 2), and the shade falls into
// that column, so letters stand one column apart.
GlyphTable FontTable(std::uint8_t bodyExtra, std::uint8_t spaceWidth, std::uint8_t lineHeight) {
    GlyphTable table{};
    table[0] = {0, 0, spaceWidth, lineHeight};
    int u = 0, v = 0;
    for (int c = 33; c < 128; ++c) {
        const std::uint8_t w = GlyphWidth(static_cast<char>(c));
        if (u + w > 256) {
            u = 0;
            v += kGlyphHeight;
        }
        const int body = DemoGlyphSpan(static_cast<char>(c)).count;
        table[static_cast<std::size_t>(c - 32)] = {
            static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(v),
            static_cast<std::uint8_t>(body + bodyExtra), kGlyphHeight};
        u += w;
    }
    return table;
}

// The 16 text colours; 1, 2 and 7 (endings, panel rows, front-end labels, lit menu rows) are
// light, and 5 (the menu rows) a paler blue beside 7, so they
// read on black and on the backdrop, and 15 is the terminal's green.
constexpr TextColourSpec kColours[16] = {
    {230, 230, 230, 0}, {255, 214, 110, 0}, {170, 205, 255, 0}, {255, 120, 110, 0},
    {120, 250, 140, 0}, {150, 185, 225, 0}, {205, 165, 255, 0}, {255, 255, 255, 0},
    {140, 140, 140, 0}, {90, 180, 255, 0},  {255, 170, 60, 0},  {160, 255, 255, 0},
    {255, 140, 220, 0}, {205, 205, 120, 0}, {150, 150, 210, 0}, {100, 250, 80, 0},
};

} // namespace

CtrEntry GlyphEntry(char c) {
    const std::uint8_t w = GlyphWidth(c);
    return {"GLYPH" + std::to_string(static_cast<int>(c)), ResourceType::kZrle,
            EncodeRle(w, kGlyphHeight, GlyphImage(c)), ZrleHeader(0, 0, w, kGlyphHeight)};
}

Bytes FontFileData() {
    FontFileSpec spec;
    spec.boxTemplate = 0;
    spec.textureId = 1;
    for (std::size_t i = 0; i < spec.colours.size(); ++i)
        spec.colours[i] = kColours[i];
    // Font 0 for most text, font 1 with more room between lines, font 2 spaced wider: a letter
    // takes its body and one column in fonts 0 and 1, its body and two columns in font 2.
    spec.fonts = {FontTable(0, 4, 9), FontTable(0, 4, 11), FontTable(2, 5, 9)};
    return FontFileBytes(spec);
}

void AddFont(DemoSet& set) {
    for (int c = 33; c < 128; ++c)
        set.Put(demo_id::kFirstGlyph + static_cast<std::uint32_t>(c - 33),
                GlyphEntry(static_cast<char>(c)));
    set.Put(demo_id::kFontFile, {"FONT", ResourceType::kBinary, FontFileData(), {}});
}

} // namespace kalv::testkit::demo
