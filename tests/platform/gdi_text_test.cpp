// Fonts and text: the face's glyphs, metrics by the size asked, colours and the opaque
// rectangle, scaling, text in windows on a palette desktop, and the fonts' own lives.
#include <set>
#include <string>

#include "gdi_fixture.h"
#include "plat/testing/resource_faults.h"
#include "plat/testing/text.h"
#include "plat/text.h"

namespace gdi_test {
namespace {

using GdiText = GdiTest;

// None of the text or background colours used on these bitmaps equals this value, so a pixel that
// still has it was not drawn on.
constexpr std::uint32_t kMarker = 0x123456;

// The top byte of a 32-bit BI_RGB pixel carries no colour and is masked off. The result reads
// 0xRRGGBB, the reverse of a COLORREF: text drawn in RGB(255, 0, 0) comes back as 0xFF0000.
std::uint32_t Pixel32(const MemoryBitmap& bitmap, int x, int y) {
    std::uint32_t pixel;
    std::memcpy(&pixel, bitmap.Row(y) + 4 * x, 4);
    return pixel & 0xFFFFFF;
}

// A 32-bit bitmap filled with the marker colour.
MemoryBitmap MakeMarked(int width, int height) {
    // The rows are filled through Row, and the bitmap passes to the caller, who must call Release.
    MemoryBitmap bitmap = GdiTest::MakeBitmap(width, height, 32, BI_RGB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(bitmap.Row(y) + 4 * x, &kMarker, 4);
    return bitmap;
}

// Only the size varies between tests. The caller deletes the font, after selecting it out of any
// context that holds it.
HFONT MakeFont(int height, int width) {
    return CreateFontA(height, width, 0, 0, FW_THIN, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Courier");
}

TEST_F(GdiText, EveryPrintableGlyphIsItsOwnAndStaysInItsCell) {
    // The bitmap is three cells of 6 pixels wide and the glyph goes into the middle one, so a
    // stroke that strays to either side overwrites the marker.
    MemoryBitmap bitmap = MakeMarked(18, 8);
    SetTextColor(bitmap.dc, RGB(255, 255, 255));
    SetBkColor(bitmap.dc, RGB(0, 0, 0));
    std::set<std::string> seen;
    for (int c = 0x20; c <= 0x7E; ++c) {
        const char text = static_cast<char>(c);
        ASSERT_TRUE(ExtTextOutA(bitmap.dc, 6, 0, 0, nullptr, &text, 1, nullptr));
        // The cell becomes a string of 48 characters, row by row, which lets the set find two
        // glyphs with the same pixels.
        std::string shape;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 18; ++x) {
                const std::uint32_t pixel = Pixel32(bitmap, x, y);
                if (x < 6 || x >= 12) {
                    ASSERT_EQ(pixel, kMarker) << "'" << text << "' left its cell at " << x;
                } else {
                    ASSERT_TRUE(pixel == 0xFFFFFF || pixel == 0) << text;
                    shape += pixel ? '#' : '.';
                }
            }
            // The cell's last column keeps neighbouring characters apart.
            EXPECT_EQ(Pixel32(bitmap, 11, y), 0u) << "'" << text << "' row " << y;
        }
        const bool blank = shape.find('#') == std::string::npos;
        EXPECT_EQ(blank, c == ' ') << "'" << text << "'";
        EXPECT_TRUE(seen.insert(shape).second) << "'" << text << "' looks like another glyph";
    }
    // Characters the face has not show an empty cell.
    const char others[] = {'\t', '\x7F', '\xE9'};
    // The first of these is drawn over the "~" left by the loop above, so the zeros show that the
    // cell's background is painted and not merely left alone.
    for (char other : others) {
        ExtTextOutA(bitmap.dc, 6, 0, 0, nullptr, &other, 1, nullptr);
        for (int y = 0; y < 8; ++y)
            for (int x = 6; x < 12; ++x)
                ASSERT_EQ(Pixel32(bitmap, x, y), 0u) << static_cast<int>(other);
    }
    bitmap.Release();
    ExpectNothingLeft();
}

TEST_F(GdiText, MetricsFollowTheSizeAsked) {
    // Height 0 means the face's own 8 x 6, a negative height counts by its size, and 255 is the
    // largest cell. Width 0 follows the height: 16 * 6 / 8 = 12. The ascent is 7/8 of the height
    // rounded down, so 12 gives 10 and 255 gives 223, and the external leading equals what
    // remains, 2 and 32.
    struct Case {
        int height, width;
        LONG cellHeight, cellWidth, ascent, externalLeading;
    } cases[] = {
        {8, 6, 8, 6, 7, 1},     {0, 0, 8, 6, 7, 1},         {16, 0, 16, 12, 14, 2},
        {-12, 5, 12, 5, 10, 2}, {2000, 3, 255, 3, 223, 32},
    };
    HDC dc = CreateCompatibleDC(nullptr);
    TEXTMETRICA metrics;
    ASSERT_TRUE(GetTextMetricsA(dc, &metrics));
    EXPECT_EQ(metrics.tmHeight, 8); // a context starts with the face at its own size
    EXPECT_EQ(metrics.tmAveCharWidth, 6);
    for (const Case& c : cases) {
        HFONT font = MakeFont(c.height, c.width);
        ASSERT_NE(font, nullptr);
        HGDIOBJ previous = SelectObject(dc, font);
        ASSERT_TRUE(GetTextMetricsA(dc, &metrics));
        EXPECT_EQ(metrics.tmHeight, c.cellHeight) << c.height;
        EXPECT_EQ(metrics.tmAveCharWidth, c.cellWidth) << c.height;
        EXPECT_EQ(metrics.tmAscent + metrics.tmDescent, c.cellHeight) << c.height;
        EXPECT_EQ(metrics.tmAscent, c.ascent) << c.height;
        EXPECT_EQ(metrics.tmExternalLeading, c.externalLeading) << c.height;
        EXPECT_EQ(metrics.tmWeight, FW_THIN);
        // The old font goes back first, so the one about to be deleted is no longer in use by the
        // context.
        SelectObject(dc, previous);
        DeleteObject(font);
    }
    DeleteDC(dc);
    EXPECT_FALSE(GetTextMetricsA(dc, &metrics));
}

TEST_F(GdiText, TextTakesTheContextsColoursOverTheOpaqueRectangle) {
    MemoryBitmap bitmap = MakeMarked(40, 12);
    // Each setter returns the colour it replaces, which shows that a new context starts with black
    // text on white.
    EXPECT_EQ(SetTextColor(bitmap.dc, RGB(255, 0, 0)), RGB(0, 0, 0));
    EXPECT_EQ(SetBkColor(bitmap.dc, RGB(0, 0, 255)), RGB(255, 255, 255));
    const RECT rect{0, 0, 30, 10};
    // The cell starts at 2, 1, so column 1 of the glyph is x = 3 and its seven rows are y = 1 to
    // 7. The rectangle's right and bottom edges are exclusive: x = 30 and y = 10 keep the marker.
    ASSERT_TRUE(ExtTextOutA(bitmap.dc, 2, 1, ETO_OPAQUE, &rect, "I", 1, nullptr));
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool inRect = x < 30 && y < 10;
            // The glyph of "I": its top row is lit in columns 1 to 3 of the cell.
            const bool lit = (y == 1 && x >= 3 && x <= 5) || (y > 1 && y < 7 && x == 4) ||
                             (y == 7 && x >= 3 && x <= 5);
            const std::uint32_t expected = lit ? 0xFF0000u : inRect ? 0x0000FFu : kMarker;
            ASSERT_EQ(Pixel32(bitmap, x, y), expected) << x << "," << y;
        }
    }
    // Without ETO_OPAQUE only the cells are drawn, and text past the edges is cut.
    MemoryBitmap plain = MakeMarked(10, 8);
    // The cells start at -3, 3 and 9 on a bitmap 10 wide, which leaves the last three columns of
    // "A", all of "B" and the first column of "C". The rectangle is passed without a flag and has
    // no effect.
    ASSERT_TRUE(ExtTextOutA(plain.dc, -3, 0, 0, &rect, "ABC", 3, nullptr));
    EXPECT_EQ(Pixel32(plain, 2, 0), 0xFFFFFFu); // the last column of "A"'s cell
    EXPECT_EQ(Pixel32(plain, 3, 0), 0u);        // "B"'s cell starts at 3 with its stroke
    EXPECT_EQ(Pixel32(plain, 9, 0), 0xFFFFFFu); // "C" is round at its top-left
    EXPECT_EQ(Pixel32(plain, 0, 7), 0xFFFFFFu); // the cells are drawn whole below the glyphs
    const INT advances[] = {6};
    // An array of advances is refused, even one that equals the cell width.
    EXPECT_FALSE(ExtTextOutA(plain.dc, 0, 0, 0, nullptr, "A", 1, advances));
    EXPECT_FALSE(ExtTextOutA(nullptr, 0, 0, 0, nullptr, "A", 1, nullptr));
    EXPECT_EQ(SetTextColor(nullptr, 0), CLR_INVALID);
    bitmap.Release();
    plain.Release();
    ExpectNothingLeft();
}

TEST_F(GdiText, ALargerCellScalesEveryGlyphPixel) {
    MemoryBitmap small = MakeMarked(24, 8);
    MemoryBitmap large = MakeMarked(48, 16);
    HFONT font = MakeFont(16, 12);
    HGDIOBJ previous = SelectObject(large.dc, font);
    ASSERT_TRUE(ExtTextOutA(small.dc, 0, 0, 0, nullptr, "Ag#}", 4, nullptr));
    ASSERT_TRUE(ExtTextOutA(large.dc, 0, 0, 0, nullptr, "Ag#}", 4, nullptr));
    // Doubling both sides turns each small pixel into a 2 x 2 block, so 47, 15 in the large bitmap
    // must equal 23, 7 in the small one.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 48; ++x)
            ASSERT_EQ(Pixel32(large, x, y), Pixel32(small, x / 2, y / 2)) << x << "," << y;
    SelectObject(large.dc, previous);
    DeleteObject(font);
    small.Release();
    large.Release();
    ExpectNothingLeft();
}

TEST_F(GdiText, ChannelColoursShowExactlyOnAPaletteDesktop) {
    plat::testing::SetDesktop(1024, 768, 8);
    HWND window = MakeCanvas(30, 8);
    const COLORREF colours[] = {RGB(0, 128, 0), RGB(0, 0, 255), RGB(255, 0, 0), RGB(0, 0, 0)};
    HDC dc = GetDC(window);
    for (COLORREF colour : colours) {
        SetTextColor(dc, colour);
        // The opaque rectangle covers the whole client area, so each pass wipes out the previous
        // letter before the next colour is checked.
        const RECT row{0, 0, 30, 8};
        ASSERT_TRUE(ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &row, "H", 1, nullptr));
        Picture shown = plat::testing::ReadClientPicture(window);
        // A COLORREF keeps red in its lowest byte and blue in its third, so the parts are taken
        // out one by one for Rgb.
        const std::uint32_t expected =
            Rgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
        EXPECT_EQ(shown.At(0, 0), expected) << std::hex << colour; // "H" lights its corner
        EXPECT_EQ(shown.At(20, 4), Rgb(255, 255, 255));
    }
    ReleaseDC(window, dc);
}

TEST_F(GdiText, FontsAreSelectedAndDeletedLikeOtherObjects) {
    EXPECT_EQ(plat::testing::LiveFonts(), 0);
    HFONT font = MakeFont(8, 6);
    EXPECT_EQ(plat::testing::LiveFonts(), 1);
    HWND window = MakeCanvas(10, 10);
    HDC dc = GetDC(window);
    HGDIOBJ stock = SelectObject(dc, font);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(SelectObject(dc, stock), font);
    EXPECT_EQ(SelectObject(dc, stock), stock);
    ReleaseDC(window, dc);
    EXPECT_TRUE(DeleteObject(font));
    // Deleting a stock object reports success without removing it, and the live count leaves it
    // out both before and after.
    EXPECT_TRUE(DeleteObject(stock)); // the stock font stays
    EXPECT_EQ(plat::testing::LiveFonts(), 0);
    EXPECT_NE(GetStockObject(WHITE_BRUSH), nullptr);
    {
        // The failure lasts as long as this object does, so the block's end lets the next MakeFont
        // succeed.
        plat::testing::FontCreationFailure failure;
        EXPECT_EQ(MakeFont(8, 6), nullptr);
    }
    font = MakeFont(8, 6);
    EXPECT_NE(font, nullptr);
    // The last font is left undeleted on purpose, to show that a reset drops fonts that are still
    // alive.
    plat::testing::ResetGdi();
    EXPECT_EQ(plat::testing::LiveFonts(), 0);
}

} // namespace
} // namespace gdi_test
