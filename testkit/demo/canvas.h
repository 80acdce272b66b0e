// A small drawing surface for the demo pictures, textures, pointers and film frames: filled
// rectangles, vertical ramps, discs, lines and text in the demo's own 5 x 7 bitmap font. A
// pixel is a 32-bit value: a palette row for 8-bit pictures, or 0xRRGGBB for textures.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "testkit/ctr_writer.h"
#include "testkit/resource_data.h"

namespace kalv::testkit::demo {

// The demo font: characters 33..127, each seven rows of five bits (bit 4 the leftmost column).
using GlyphRows = std::array<std::uint8_t, 7>;
const GlyphRows& DemoGlyph(char c);
// The columns a glyph uses: first and count (a blank glyph has count 0).
struct GlyphSpan {
    int first = 0;
    int count = 0;
};
GlyphSpan DemoGlyphSpan(char c);
// The advance of a character at scale 1: its used columns and one column of space; 4 for a
// space.
int DemoAdvance(char c);
int DemoTextWidth(const std::string& text, int scale);

class Canvas {
public:
    Canvas(int width, int height, std::uint32_t fill = 0);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::uint32_t At(int x, int y) const;
    void Set(int x, int y, std::uint32_t value);

    void Fill(std::uint32_t value);
    void Rect(int x, int y, int w, int h, std::uint32_t value);
    void Frame(int x, int y, int w, int h, std::uint32_t value);
    // Rows y .. y + h - 1 take values from `from` to `to` (palette rows), evenly.
    void RampRows(int y, int h, int from, int to);
    // A filled disc; the value of each pixel comes from its offset to the centre.
    template <typename F> void Disc(int cx, int cy, int r, F&& value) {
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x)
                if (x * x + y * y <= r * r) Set(cx + x, cy + y, value(x, y));
    }
    void Line(int x0, int y0, int x1, int y1, std::uint32_t value);
    // Text at (x, y) in the demo font, each dot scale x scale; a shade value other than
    // kNoShade draws a drop shadow one dot down and right.
    static constexpr std::uint32_t kNoShade = 0xFFFFFFFFu;
    void Text(int x, int y, const std::string& text, int scale, std::uint32_t value,
              std::uint32_t shade = kNoShade);
    // The same, centred on x.
    void CentredText(int cx, int y, const std::string& text, int scale, std::uint32_t value,
                     std::uint32_t shade = kNoShade);

    // Pixels as bytes (the low 8 bits of each), row by row.
    Bytes Indexed() const;
    // Pixels as texels {red, green, blue}, row by row.
    Bytes Texels() const;
    std::vector<Rgb> Colours() const;

private:
    int m_width;
    int m_height;
    std::vector<std::uint32_t> m_pixels;
};

constexpr std::uint32_t RgbValue(int r, int g, int b) {
    return static_cast<std::uint32_t>((r & 255) << 16 | (g & 255) << 8 | (b & 255));
}
// Each channel of a colour scaled by num / den and limited to 255.
std::uint32_t Scaled(std::uint32_t rgb, int num, int den);

} // namespace kalv::testkit::demo
