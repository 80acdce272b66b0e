// Screen text: the font file read into its section through bounds-checked reads, damaged font
// files refused, and the sixteen text colours as remap tables of the text palette.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "graphics/remap_table.h"
#include "port/prim_records.h"
#include "port/screen_text.h"
#include "screen_text_fixture.h"
#include "testkit/font_file.h"

namespace port_test {
namespace {

using kalv::testkit::FontFileBytes;
using kalv::testkit::FontFileSpec;
using kalv::testkit::Rgb;
using kalv::testkit::UniformFont;

// The text tables and the glyph sprites share one section of 28672 bytes, so each further font
// costs 896 bytes of sprite room. One font leaves 28672 - 3628 = 25044 bytes, which is 695 whole
// slots of 36; 28 fonts leave 852 bytes, which is 23. With 29 the tables alone need 28716 bytes,
// and the answer must be 0 rather than a negative quotient.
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
    // The index is stored low byte first, so bytes 6 and 7 are put together by hand.
    EXPECT_EQ(head[6] | head[7] << 8, TextFontSection()) << "the section index is written at 6";

    // Characters 32 to 127 have a size. The space has a width of its own but the height of its
    // font, and 127 is the last character that answers anything but zero.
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
        // The filler shows that GetGlyphSize writes both bytes even when it refuses: a refused
        // pair must come back as 0, not as 0xEE.
        std::uint8_t out[2] = {0xEE, 0xEE};
        GetGlyphSize(s.character, s.font, out);
        EXPECT_EQ(out[0], s.width) << s.character << " in font " << s.font;
        EXPECT_EQ(out[1], s.height) << s.character << " in font " << s.font;
    }
    // Glyphs are counted from character 33, so 'B' (66) is glyph 33, and 33 glyphs of width 3 put
    // it at 99.
    EXPECT_EQ(sheet.Glyph(1, 'B'), (GlyphMetrics{99, 0, 3, 6}));
}

// A colour word holds red in its lowest byte, then green, then blue, with the code 0x08 on top.
// Colour 0 is {200, 40, 0, 0x77}, so C8, 28 and 00 stay and the 0x77 is replaced. Index 16 is past
// the last colour and answers a plain 0, without the code.
TEST_F(ScreenText, ColourWordsCarryTheGlyphCode) {
    ASSERT_EQ(Start(FontFileBytes(TwoFonts())), 1) << files.Errors();
    EXPECT_EQ(TextFontSheet().ColourWord(0), 0x080028C8u) << "the fourth byte becomes the code";
    EXPECT_EQ(TextFontSheet().ColourWord(1), 0x08FFFF00u);
    EXPECT_EQ(TextFontSheet().ColourWord(16), 0u);
}

TEST(ScreenTextFont, DamagedFontFilesAreRefused) {
    // Only the stated count changes here; the two fonts of the spec stay as they are, so the
    // refusal rests on the count alone.
    FontFileSpec tooMany = TwoFonts();
    tooMany.fontCount = 29;
    FontFileSpec none = TwoFonts();
    none.fontCount = 0;
    FontFileSpec negative = TwoFonts();
    negative.fontCount = -3;
    // One byte more than the section can hold, the smallest file that is too long.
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
        // Each case gets a world of its own, whose destructor closes the text system before the
        // next one starts.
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

// The extra rows begin at palette row 11, so colour 0 finds its body at 11 and its shade at 12,
// and colour 1 at 13 and 14. A glyph image holds just the two fixed rows, body and shade, and the
// table is what turns them into the rows of the chosen colour.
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
    // Colours the font file leaves unset get a table too, so all sixteen slots are filled after a
    // start.
    for (std::int32_t c = 0; c < kTextColours; ++c)
        EXPECT_NE(GlyphImageState().remap[c], nullptr) << "colour " << c;
}

// Values are given as blue, green, red from the top byte down, without the code. 0x0028C8 is
// therefore the red of 200 and green of 40 that colour 0 already has, while 0xF0783C is red 60,
// green 120, blue 240, the fifth extra row: 11 + 4 = 15 for the body and 16 for the shade.
TEST_F(ScreenText, SetTextColourValueRebuildsOnlyAChangedColour) {
    ASSERT_EQ(Start(FontFileBytes(TwoFonts()), kExtraRows), 1) << files.Errors();
    const CRemapTable* before = TextColourTable(0);

    SetTextColourValue(0, 0x0028C8); // the same colour: the table stays
    EXPECT_EQ(TextColourTable(0), before);

    SetTextColourValue(0, 0xF0783C);
    // The new table is judged by its content, because a rebuilt table could lie at the old
    // address.
    ASSERT_NE(TextColourTable(0), nullptr);
    EXPECT_EQ(TextFontSheet().ColourWord(0), 0x08F0783Cu) << "the fourth byte stays";
    EXPECT_EQ(TextColourTable(0)->Table()[kalv::testkit::kGlyphBodyRow], 15);
    EXPECT_EQ(TextColourTable(0)->Table()[kalv::testkit::kGlyphShadeRow], 16);

    // Colour 15 is the neighbour that an unchecked index of 16 would come closest to. It was never
    // set, so its word is black with the code on top.
    const CRemapTable* last = TextColourTable(15);
    SetTextColourValue(16, 0xF0783C); // no such colour
    SetTextColourValue(-1, 0xF0783C);
    EXPECT_EQ(TextColourTable(15), last);
    EXPECT_EQ(TextFontSheet().ColourWord(15), 0x08000000u);
}

// The tables are known in two places, the text system's list and the glyph drawer's remap slots.
// Both must be cleared together, or the drawer would keep handles of freed tables.
TEST_F(ScreenText, FreeTextColoursClearsEverySlot) {
    ASSERT_EQ(Start(FontFileBytes(TwoFonts())), 1) << files.Errors();
    FreeTextColours();
    for (std::int32_t c = 0; c < kTextColours; ++c) {
        EXPECT_EQ(TextColourTable(c), nullptr);
        EXPECT_EQ(GlyphImageState().remap[c], nullptr);
    }
}

// In the first case A and B advance the pen by 5 + 1 each, to x 22. Font 1 is 6 high against 8, so
// C sits 2 lower, at y 22, to share the bottom row. The line feed returns to x 10 and goes down
// one and a half times the current font's height: 22 + 9 = 31. A space adds its width without the
// extra pixel, as in the case where 16 + 2 gives 18.
TEST_F(TextLayout, ControlCodesMoveThePenAndChangeFontAndColour) {
    const struct {
        const char* name;
        const char* text;
        std::int32_t font;
        std::vector<Glyph> glyphs; // from a pen at (10, 20) in colour 0
        // Where the pen stood at the end of the text, not where the text was placed.
        std::int16_t itemY;
        // The pen's advance on the last line, with the pixel after the last glyph counted: D and E
        // of font 1 give 4 + 4 = 8, although the line above is wider.
        std::uint8_t width;
        // The widest line without the pixel after its last glyph, and the height down to the last
        // row. In the first case the first line gives 6 + 6 + 3 = 15, and the height is the 11
        // rows the pen went down plus 8, the height of font 0 and not of font 1.
        TextSize measured;
    } cases[] = {
        {"font change and colour change over two lines",
         "AB\x1f\x01"
         "C\nD\x1e\x01"
         "E",
         0,
         {{10, 20, 0, 32, 0},
          {16, 20, 0, 33, 0},
          {22, 22, 1, 34, 0},
          {10, 31, 1, 35, 0},
          {14, 31, 1, 36, 1}},
         31,
         8,
         {15, 19}},
        {"font 2 adds no pixel between glyphs",
         "AB",
         2,
         {{10, 20, 2, 32, 0}, {14, 20, 2, 33, 0}},
         20,
         8,
         {8, 10}},
        {"13 then 10 is one line",
         "A\r\nB",
         0,
         {{10, 20, 0, 32, 0}, {10, 32, 0, 33, 0}},
         32,
         6,
         {5, 20}},
        {"10 after 10 is two lines",
         "A\n\nB",
         0,
         {{10, 20, 0, 32, 0}, {10, 44, 0, 33, 0}},
         44,
         6,
         {5, 32}},
        {"11 is half a line",
         "A\x0b"
         "B",
         0,
         {{10, 20, 0, 32, 0}, {16, 24, 0, 33, 0}},
         24,
         12,
         {11, 12}},
        {"space and 2 back to the item's font",
         "A\x1f\x01 B\x02"
         "C",
         0,
         {{10, 20, 0, 32, 0}, {18, 22, 1, 33, 0}, {22, 20, 0, 34, 0}},
         20,
         18,
         {17, 10}},
        {"bytes above 127 take a sprite and one pixel",
         "A\x80"
         "B",
         0,
         {{10, 20, 0, 32, 0}, {16, 20, 0, 95, 0}, {17, 20, 0, 33, 0}},
         20,
         13,
         {12, 8}},
        // A code needing a parameter as the last byte ends the text; colour 16 and font 3 keep
        // the current ones; a parameter above 32 is not a glyph.
        {"parameter missing", "A\x1e", 0, {{10, 20, 0, 32, 0}}, 20, 6, {5, 8}},
        {"colour 16 and font 3 are kept",
         "\x1e\x10\x1f\x03"
         "A",
         0,
         {{10, 20, 0, 32, 0}},
         20,
         6,
         {5, 8}},
        {"a parameter is no glyph",
         "\x14"
         "AB",
         0,
         {{10, 20, 0, 33, 0}},
         20,
         6,
         {5, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, so that the sprites used and given back are counted per text.
        const std::int32_t free = FreeGlyphSprites();
        const std::int32_t item = CreateText(c.text, 1, 10, 20, c.font, 0);
        ASSERT_GE(item, 0);
        EXPECT_EQ(Chain(item), c.glyphs);
        EXPECT_EQ(FreeGlyphSprites(), free - static_cast<std::int32_t>(c.glyphs.size()));
        EXPECT_EQ(TextItemAt(item)->y, c.itemY);
        EXPECT_EQ(TextItemAt(item)->width, c.width);
        TextSize size;
        MeasureText(c.text, c.font, size);
        EXPECT_EQ(size.width, c.measured.width);
        EXPECT_EQ(size.height, c.measured.height);
        DeleteText(item);
        EXPECT_EQ(FreeGlyphSprites(), free) << "the glyphs are back";
    }
}

// A text that would show nothing is refused just like one with a bad number or too many glyphs.
// The free count is compared after each call, so a refusal halfway through a text must not leave
// sprites taken.
TEST_F(TextLayout, RefusedTextsTakeNothing) {
    // One glyph more than there are sprites. The string has to outlive the table below, which
    // keeps only its c_str pointer.
    const std::string tooLong(static_cast<std::size_t>(FreeGlyphSprites() + 1), 'A');
    const struct {
        const char* name;
        const char* text;
        std::int32_t box, font, colour;
    } cases[] = {
        {"only spaces and codes", " \x01\x1e\x02 \n", 1, 0, 0},
        {"longer than the free sprites", tooLong.c_str(), 1, 0, 0},
        {"colour 16", "A", 1, 0, 16},
        {"font 3 of 3", "A", 1, 3, 0},
        {"negative font", "A", 1, -1, 0},
        {"box 11", "A", 11, 0, 0},
        {"a box not defined", "A", 2, 0, 0},
    };
    const std::int32_t free = FreeGlyphSprites();
    for (const auto& c : cases) {
        EXPECT_EQ(CreateText(c.text, c.box, 0, 0, c.font, c.colour), -1) << c.name;
        EXPECT_EQ(FreeGlyphSprites(), free) << c.name;
    }
    EXPECT_EQ(TextBoxAt(1)->first, kNoTextItem) << "no item was linked";
}

// The items of a box form a list linked both ways, in order of creation. A reused item goes to the
// end of that list, so after a deletion the order in the box no longer follows the item numbers.
TEST_F(TextLayout, TheSixtyFifthItemIsRefusedUntilOneIsDeleted) {
    std::vector<std::int32_t> items;
    for (int i = 0; i < kTextItemCount; ++i)
        items.push_back(CreateText("A", 1, i, 0, 0, 0));
    EXPECT_EQ(std::count(items.begin(), items.end(), -1), 0);
    EXPECT_EQ(CreateText("A", 1, 0, 0, 0, 0), -1);
    EXPECT_EQ(TextBoxAt(1)->first, items.front());
    EXPECT_EQ(TextBoxAt(1)->last, items.back());

    // An item from the middle, so that both neighbours have to be joined to each other.
    DeleteText(items[5]);
    EXPECT_EQ(TextItemAt(items[4])->next, items[6]) << "unlinked from its box";
    EXPECT_EQ(TextItemAt(items[6])->previous, items[4]);
    EXPECT_EQ(CreateText("A", 1, 0, 0, 0, 0), items[5]) << "the freed item is reused";
    EXPECT_EQ(TextBoxAt(1)->last, items[5]) << "appended at the end of the box";
}

// The change bits come in two equal halves, one for each buffer, because each buffer has its own
// glyph chain and must take up the change when it is next built. The move leaves 0x33, and the
// colour change adds 0x44 to make 0x77.
TEST_F(TextLayout, MoveAndColourChangesArePendingForBothBuffers) {
    const std::int32_t item = CreateText("AB", 1, 0, 0, 0, 0);
    MoveText(item, 7, 9);
    EXPECT_EQ(TextItemAt(item)->changes, 0x33);
    EXPECT_EQ(TextItemAt(item)->x, 7);
    EXPECT_EQ(TextItemAt(item)->y, 9);
    SetTextColour(item, 1);
    EXPECT_EQ(TextItemAt(item)->changes, 0x77);
    EXPECT_EQ(TextItemAt(item)->colour, 1);
    EXPECT_EQ(Chain(item)[0].x, 0) << "the glyphs move when their buffer is built";

    // A colour out of range leaves the item's colour as it was.
    SetTextColour(item, 16);
    EXPECT_EQ(TextItemAt(item)->colour, 1);
    MoveText(-1, 1, 1); // ignored
    SetTextColour(-1, 1);
    EXPECT_EQ(DeleteText(-1), 0);
}

// The second call gives the box a size of 0 by 0. The width follows it, but the saved size and the
// tile keep the 30 by 40 of the first call, so the last real size is not lost.
TEST_F(TextLayout, DefineTextBoxKeepsTheSavedSizeOfAHiddenBox) {
    DefineTextBox(3, 0, {1, 2, 30, 40});
    DefineTextBox(3, 1, {5, 6, 0, 0});
    const TextBox* box = TextBoxAt(3);
    EXPECT_EQ(box->state, 1);
    EXPECT_EQ(box->rebuild, kTextBoxRebuild);
    EXPECT_EQ(box->width, 0);
    EXPECT_EQ(box->savedWidth, 30);
    EXPECT_EQ(box->savedHeight, 40);
    EXPECT_EQ(box->tile[1].w, 30);
    DefineTextBox(11, 1, {0, 0, 1, 1}); // no such box
    DefineTextBox(-1, 1, {0, 0, 1, 1});
}

CResource* Loaded(FontWorld& world, ResourceId id) {
    return ResourceOf(world.files.world.manager->Find(id));
}
// Answers 0 both for a resource that is not there and for one that nobody holds, so a count of 0
// alone does not tell the two apart.
std::uint32_t References(FontWorld& world, ResourceId id) {
    CResource* r = Loaded(world, id);
    return r ? r->ReferenceCount() : 0;
}

// The same LoadFontGlyphs call serves both kinds of image, and the type of the loaded resource
// shows which kind was found. The run-length images lie behind the palette in the second file; the
// textures come from a third file with three entries.
TEST(FontGlyphImages, AreLoadedAsRunLengthImagesOrElseAsTextures) {
    FontWorld world;
    const kalv::testkit::GlyphTable font = UniformFont(5, 8, 4);
    ASSERT_EQ(world.Start(FontFileBytes(TwoFonts()), {}, &font), 1) << world.files.Errors();
    kalv::testkit::CtrWriter textures;
    for (int e = 0; e < 3; ++e)
        textures.Add("T", ResourceType::kTexture,
                     kalv::testkit::TextureData(4, 4,
                                                [](int, int) {
                                                    return Rgb{1, 2, 3};
                                                }),
                     kalv::testkit::TextureHeader(4, 4, 0, 0));
    // Saved after the text system has started but before the first load that needs it.
    world.files.world.Save(textures, "C2.CTR");
    const ResourceId firstTexture = MakeResourceId(3, 1);

    const struct {
        const char* name;
        ResourceId first, last;
        std::uint32_t type;
    } cases[] = {
        {"run-length images", kFirstGlyphImage, kLastGlyphImage, ResourceType::kZrle},
        {"textures", firstTexture, firstTexture + 2, ResourceType::kTexture},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadFontGlyphs(c.first, c.last);
        EXPECT_EQ(GlyphImageState().first, c.first) << "the glyph drawer's base";
        EXPECT_EQ(GlyphImageState().last, c.last);
        for (ResourceId id : {c.first, c.first + 1, c.last}) {
            ASSERT_NE(Loaded(world, id), nullptr) << id;
            EXPECT_EQ(Loaded(world, id)->Type(), c.type);
            EXPECT_EQ(References(world, id), 1u) << "one reference each";
        }
        // The range includes its last image and must stop there.
        EXPECT_EQ(References(world, c.last + 1), 0u);
        UnloadFontGlyphs(c.first, c.last);
        EXPECT_EQ(References(world, c.first), 0u);
        EXPECT_EQ(References(world, c.last), 0u);
        EXPECT_EQ(GlyphImageState().first, 0u) << "the range is forgotten";
    }
    // First lies above last, so the range must not be recorded either.
    LoadFontGlyphs(kLastGlyphImage, kFirstGlyphImage); // an empty range loads nothing
    EXPECT_EQ(GlyphImageState().first, 0u);
}

// Starting the text system leaves one reference on the font's resource, and unloading by file
// number drops it. Further calls must not take the count below zero, and -1 and kNumberedFileCount
// are the nearest numbers outside the valid range.
TEST(FontGlyphImages, TheFontFileIsUnloadedByItsNumber) {
    FontWorld world;
    ASSERT_EQ(world.Start(FontFileBytes(TwoFonts())), 1) << world.files.Errors();
    const ResourceId fontId = MakeResourceId(1, 1);
    EXPECT_EQ(References(world, fontId), 1u);
    Qeb_RSRC::UnloadResource(kFontFile);
    EXPECT_EQ(References(world, fontId), 0u);
    Qeb_RSRC::UnloadResource(kFontFile); // nothing left to release
    Qeb_RSRC::UnloadResource(-1);
    Qeb_RSRC::UnloadResource(kNumberedFileCount);
    EXPECT_EQ(Qeb_RSRC::FileSize(kFontFile),
              static_cast<std::int64_t>(FontFileBytes(TwoFonts()).size()))
        << "the next use makes the file's resource again";
}

} // namespace
} // namespace port_test
