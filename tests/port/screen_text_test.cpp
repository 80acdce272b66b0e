// Screen text: the font file read into its section through bounds-checked reads, damaged font
// files refused, and the sixteen text colours as remap tables of the text palette.
#include <gtest/gtest.h>

#include <string>

#include "graphics/remap_table.h"
#include "port/prim_records.h"
#include "port/screen_text.h"
#include "port_fixture.h"
#include "testkit/font_file.h"

namespace port_test {
namespace {

using kalv::testkit::FontFileBytes;
using kalv::testkit::FontFileSpec;
using kalv::testkit::Rgb;
using kalv::testkit::UniformFont;

constexpr std::int32_t kFontFile = 0;

// A font file as numbered file 0 and the text palette in a second file, the palette's rows
// 11 and up being the extra rows given; the text colours are freed at the end.
struct FontWorld {
    FontWorld() : files(2) {}
    ~FontWorld() { FreeTextColours(); }

    // Writes the files and starts the text system; answers what InitTextSystem answered.
    std::int32_t Start(const Bytes& font, const std::vector<Rgb>& extraRows = {}) {
        files.Child(0, {font});
        kalv::testkit::CtrWriter palettes;
        palettes.Add("TEXT", ResourceType::kPalette, kalv::testkit::TextPaletteData(extraRows));
        files.world.Save(palettes, "C1.CTR");
        files.Open({MakeResourceId(1, 1)});
        Qeb_RSRC::InitialiseResourceList();
        return InitTextSystem(kFontFile, MakeResourceId(2, 1));
    }

    AsyncSwitch sync{false};
    NumberedFiles files;
    SectionsMemory memory;
};

FontFileSpec TwoFonts() {
    FontFileSpec spec;
    spec.textureId = 0x1234;
    spec.boxTemplate = 3;
    spec.fonts = {UniformFont(5, 8, 4), UniformFont(3, 6, 2)};
    spec.colours[0] = {200, 40, 0, 0x77};
    spec.colours[1] = {0, 255, 255, 0};
    return spec;
}

class ScreenText : public ::testing::Test {
protected:
    std::int32_t Start(const Bytes& font, const std::vector<Rgb>& extraRows = {}) {
        return w.Start(font, extraRows);
    }
    FontWorld w;
    NumberedFiles& files = w.files;
};

TEST(GlyphSprites, CapacityIsTheWholeSlotsBehindTheTextTables) {
    const struct {
        std::int32_t fonts, sprites;
    } cases[] = {
        {1, (28672 - (80 + 896 + 11 * 148 + 64 * 16)) / 36},       // 695
        {28, (28672 - (80 + 896 * 28 + 11 * 148 + 64 * 16)) / 36}, // 23
        {29, 0}, // the tables would end past the section
        {-1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GlyphSpriteCapacity(c.fonts), c.sprites) << c.fonts << " fonts";
}

TEST_F(ScreenText, ReadsTheHeaderAndGlyphTablesOfEachFont) {
    ASSERT_EQ(Start(FontFileBytes(TwoFonts())), 1) << files.Errors();
    ASSERT_TRUE(TextSystemOn());
    const FontSheet& sheet = TextFontSheet();
    EXPECT_EQ(sheet.FontCount(), 2);
    EXPECT_EQ(sheet.BoxTemplate(), 3);
    EXPECT_EQ(sheet.TextureId(), 0x1234);
    EXPECT_EQ(TextGlyphCapacity(), GlyphSpriteCapacity(2));

    const Bytes head = NumberedFiles::SectionBytes(TextFontSection(), 8);
    EXPECT_EQ(head[6] | head[7] << 8, TextFontSection()) << "the section index is written at 6";

    const struct {
        std::int32_t character, font;
        std::uint8_t width, height;
    } sizes[] = {
        {'A', 0, 5, 8},
        {' ', 0, 4, 8},
        {'A', 1, 3, 6},
        {' ', 1, 2, 6},
        {127, 1, 3, 6},
        // Outside the table or the fonts: nothing is read.
        {31, 0, 0, 0},
        {128, 0, 0, 0},
        {'A', 2, 0, 0},
        {'A', -1, 0, 0},
    };
    for (const auto& s : sizes) {
        std::uint8_t out[2] = {0xEE, 0xEE};
        GetGlyphSize(s.character, s.font, out);
        EXPECT_EQ(out[0], s.width) << s.character << " in font " << s.font;
        EXPECT_EQ(out[1], s.height) << s.character << " in font " << s.font;
    }
    EXPECT_EQ(sheet.Glyph(1, 'B'), (GlyphMetrics{99, 0, 3, 6}));
}

TEST_F(ScreenText, ColourWordsCarryTheGlyphCode) {
    ASSERT_EQ(Start(FontFileBytes(TwoFonts())), 1) << files.Errors();
    EXPECT_EQ(TextFontSheet().ColourWord(0), 0x080028C8u) << "the fourth byte becomes the code";
    EXPECT_EQ(TextFontSheet().ColourWord(1), 0x08FFFF00u);
    EXPECT_EQ(TextFontSheet().ColourWord(16), 0u);
}

TEST(ScreenTextFont, DamagedFontFilesAreRefused) {
    FontFileSpec tooMany = TwoFonts();
    tooMany.fontCount = 29;
    FontFileSpec none = TwoFonts();
    none.fontCount = 0;
    FontFileSpec negative = TwoFonts();
    negative.fontCount = -3;
    Bytes tooLong = FontFileBytes(TwoFonts());
    tooLong.resize(kFontSectionBytes + 1);
    const struct {
        const char* name;
        Bytes file;
        const char* error;
    } cases[] = {
        {"29 fonts", FontFileBytes(tooMany), "has 29 fonts"},
        {"no font", FontFileBytes(none), "has 0 fonts"},
        {"a negative count", FontFileBytes(negative), "has -3 fonts"},
        {"longer than the section", tooLong, "cannot be read whole"},
        {"empty", Bytes{}, "has 0 fonts"}, // reads past the file answer zero
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FontWorld fresh;
        EXPECT_EQ(fresh.Start(c.file), 0);
        EXPECT_FALSE(TextSystemOn());
        EXPECT_EQ(TextFontSection(), -1) << "the section is given back";
        EXPECT_EQ(TextGlyphCapacity(), 0);
        std::uint8_t out[2] = {0xEE, 0xEE};
        GetGlyphSize('A', 0, out);
        EXPECT_EQ(out[0], 0);
        const std::string errors = fresh.files.Errors();
        EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
        SetTextColourValue(0, 0x123456); // does nothing while off
    }
}

// The palette's extra rows: colour 0's body and shade, colour 1's body and shade, and a
// replacement colour with its shade.
const std::vector<Rgb> kExtraRows = {
    {200, 40, 0}, {101, 20, 0}, {0, 255, 255}, {0, 130, 130}, {60, 120, 240}, {30, 61, 122},
};

TEST_F(ScreenText, EachColourRemapsTheBodyRowToItselfAndTheShadeRowToItsShade) {
    ASSERT_EQ(Start(FontFileBytes(TwoFonts()), kExtraRows), 1) << files.Errors();
    const struct {
        std::int32_t colour;
        std::uint8_t body, shade; // the palette rows the remap lands on
    } cases[] = {{0, 11, 12}, {1, 13, 14}};
    for (const auto& c : cases) {
        const CRemapTable* table = TextColourTable(c.colour);
        ASSERT_NE(table, nullptr);
        ASSERT_NE(table->Table(), nullptr);
        EXPECT_EQ(table->Table()[kalv::testkit::kGlyphBodyRow], c.body) << c.colour;
        EXPECT_EQ(table->Table()[kalv::testkit::kGlyphShadeRow], c.shade) << c.colour;
        EXPECT_EQ(GlyphImageState().remap[c.colour], table->Handle())
            << "the glyph drawer indexes the same table";
    }
    for (std::int32_t c = 0; c < kTextColours; ++c)
        EXPECT_NE(GlyphImageState().remap[c], nullptr) << "colour " << c;
}

TEST_F(ScreenText, SetTextColourValueRebuildsOnlyAChangedColour) {
    ASSERT_EQ(Start(FontFileBytes(TwoFonts()), kExtraRows), 1) << files.Errors();
    const CRemapTable* before = TextColourTable(0);

    SetTextColourValue(0, 0x0028C8); // the same colour: the table stays
    EXPECT_EQ(TextColourTable(0), before);

    SetTextColourValue(0, 0xF0783C);
    ASSERT_NE(TextColourTable(0), nullptr);
    EXPECT_EQ(TextFontSheet().ColourWord(0), 0x08F0783Cu) << "the fourth byte stays";
    EXPECT_EQ(TextColourTable(0)->Table()[kalv::testkit::kGlyphBodyRow], 15);
    EXPECT_EQ(TextColourTable(0)->Table()[kalv::testkit::kGlyphShadeRow], 16);

    const CRemapTable* last = TextColourTable(15);
    SetTextColourValue(16, 0xF0783C); // no such colour
    SetTextColourValue(-1, 0xF0783C);
    EXPECT_EQ(TextColourTable(15), last);
    EXPECT_EQ(TextFontSheet().ColourWord(15), 0x08000000u);
}

TEST_F(ScreenText, FreeTextColoursClearsEverySlot) {
    ASSERT_EQ(Start(FontFileBytes(TwoFonts())), 1) << files.Errors();
    FreeTextColours();
    for (std::int32_t c = 0; c < kTextColours; ++c) {
        EXPECT_EQ(TextColourTable(c), nullptr);
        EXPECT_EQ(GlyphImageState().remap[c], nullptr);
    }
}

} // namespace
} // namespace port_test
