// Screen text drawn by the software renderers into a 320 x 240 surface in both pixel modes: two
// boxes of text in two colours, their glyph images remapped to each colour's body and shade.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/palette.h"
#include "graphics/remap_table.h"
#include "port/numbered_data.h"
#include "port/prim_records.h"
#include "port/screen_text.h"
#include "port_fixture.h"
#include "support/golden_image.h"
#include "support/raster_world.h"
#include "support/text_pictures.h"
#include "testkit/ctr_writer.h"
#include "testkit/font_file.h"

namespace {

using graphics_test::Frame;
using graphics_test::RasterModeTest;
namespace tk = kalv::testkit;

constexpr std::int32_t kCells = 16;

// One font of 5 x 8 glyphs (4 columns of body, a column of shade) with spaces of 4; colour 0 a
// red and colour 1 a green, each with its body and shade rows in the palette.
tk::FontFileSpec PictureFont() {
    tk::FontFileSpec spec;
    spec.fonts = {tk::UniformFont(5, 8, 4)};
    spec.colours[0] = {240, 40, 40, 0};
    spec.colours[1] = {40, 220, 60, 0};
    return spec;
}

class TextPixels : public RasterModeTest {
protected:
    TextPixels() : RasterModeTest({320, 240}) {}
    ~TextPixels() override { FreeOTag(m_table, kCells); }

    // Adds the text of this buffer to the table and draws it.
    void DrawText() {
        ClearOTag(m_table, kCells);
        AddTextToOTag(m_context, m_table, 0, nullptr, 0);
        Frame frame(surface);
        DrawOTag(m_table);
    }
    // The pixel a palette row of the text colour becomes.
    std::uint32_t Row(std::int32_t colour, std::uint8_t row) const {
        const std::uint8_t index = TextColourTable(colour)->Table()[row];
        return Is8Bit() ? index : g_Colours.palettePixels[index];
    }
    std::vector<std::uint32_t> Line(int x, int y, int count) {
        return graphics_test::Line(surface, x, y, count);
    }

    const std::vector<tk::Rgb> m_rows =
        tk::TextPaletteRows({{240, 40, 40}, {122, 20, 20}, {40, 220, 60}, {20, 112, 30}});
    kalv::test::TextPictureFont m_font{world, PictureFont(), m_rows};
    FrameDrawContext m_context;
    OTagCell m_table[kCells] = {};
};

TEST_P(TextPixels, TwoBoxesOfTextInTwoColours) {
    DefineTextBox(0, 0, {0, 0, 320, 240});
    DefineTextBox(3, 1, {200, 150, 100, 60});
    ASSERT_GE(CreateText("AB", 0, 40, 50, 0, 0), 0);
    ASSERT_GE(CreateText("C\nD", 3, 2, 3, 0, 1), 0);
    DrawText();

    const std::uint32_t redBody = Row(0, tk::kGlyphBodyRow);
    const std::uint32_t redShade = Row(0, tk::kGlyphShadeRow);
    const std::uint32_t greenBody = Row(1, tk::kGlyphBodyRow);
    const std::uint32_t greenShade = Row(1, tk::kGlyphShadeRow);
    ASSERT_NE(redBody, greenBody);
    ASSERT_NE(redBody, redShade);
    const std::uint32_t b = Back();
    const struct {
        const char* name;
        int x, y;
        std::vector<std::uint32_t> pixels;
    } lines[] = {
        {"A and B, one pixel apart",
         39,
         50,
         {b, redBody, redBody, redBody, redBody, redShade, b, redBody, redBody, redBody, redBody,
          redShade, b}},
        {"their last row", 39, 57, {b, redBody, redBody, redBody, redBody, redShade, b}},
        {"below them", 39, 58, {b, b, b, b, b, b, b}},
        {"C at the box's position",
         201,
         153,
         {b, greenBody, greenBody, greenBody, greenBody, greenShade, b}},
        {"between the lines", 201, 161, {b, b, b, b, b, b, b}},
        {"D a line and a half lower",
         201,
         165,
         {b, greenBody, greenBody, greenBody, greenBody, greenShade, b}},
    };
    for (const auto& l : lines)
        EXPECT_EQ(Line(l.x, l.y, static_cast<int>(l.pixels.size())), l.pixels) << l.name;
    EXPECT_EQ(Line(201, 173, 3), (std::vector<std::uint32_t>{b, b, b})) << "D is 8 rows high";
    EXPECT_TRUE(kalv::test::MatchesGoldenImage(kalv::test::ReadSurfacePixels(surface),
                                               std::string("screen_text_two_boxes_") +
                                                   (Is8Bit() ? "8bit" : "16bit")));
}

INSTANTIATE_TEST_SUITE_P(BothModes, TextPixels, ::testing::ValuesIn(graphics_test::kModes),
                         graphics_test::ModeName);

} // namespace
