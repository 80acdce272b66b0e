// Block copies into windows' pictures and between bitmaps, compared pixel for pixel: colour
// conversion by desktop depth, clipping, scaling, paint areas, resizing and child windows.
#include "gdi_fixture.h"

namespace gdi_test {
namespace {

using GdiBlit = GdiTest;

// A 5:5:5 pattern whose every pixel differs from its neighbours.
std::uint16_t PatternPixel(int x, int y) {
    // A step right adds 7, 1 and 3 to the components and a step down adds 1, 5 and 11, modulo 32.
    // Pixel 1, 0 is therefore 7, 1, 3 and pixel 0, 1 is 1, 5, 11, so a shifted or transposed copy
    // shows up.
    return Pixel555((x * 7 + y) % 32, (x + y * 5) % 32, (x * 3 + y * 11) % 32);
}

// What the 5:5:5 pattern shows on a desktop of 24 or 32 bits: each component widened by
// repeating its top bits.
std::uint32_t PatternColour(int x, int y) {
    // Repeating the top bits makes the range reach both ends: 31 becomes 248 | 7 = 255, 16 becomes
    // 128 | 4 = 132, and 0 stays 0.
    auto widen = [](int v) { return (v << 3) | (v >> 2); };
    // The three formulas must stay the same as in PatternPixel, or every comparison against the
    // pattern fails.
    return Rgb(widen((x * 7 + y) % 32), widen((x + y * 5) % 32), widen((x * 3 + y * 11) % 32));
}

// The bitmap comes with its own memory context, ready to be a copy's source; the caller has to
// release it.
MemoryBitmap MakePattern(int width, int height) {
    MemoryBitmap bitmap = GdiTest::MakeBitmap16(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.Set16(x, y, PatternPixel(x, y));
    return bitmap;
}

TEST_F(GdiBlit, ASixteenBitBitmapArrivesPixelForPixel) {
    HWND window = MakeCanvas(16, 8);
    MemoryBitmap pattern = MakePattern(16, 8);
    BlitToWindow(window, pattern);
    Picture shown = plat::testing::ReadClientPicture(window);
    // The size is asserted first because the loop reads every pixel of this area.
    ASSERT_EQ(shown.width, 16);
    ASSERT_EQ(shown.height, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(shown.At(x, y), PatternColour(x, y)) << x << "," << y;
    // The pattern has to go before the leak check, which would otherwise find it.
    pattern.Release();
    ExpectNothingLeft();
}

// The expected picture is worked out pixel by pixel from the request, so one formula covers
// clipping at the target and at the source.
TEST_F(GdiBlit, CopiesAreClippedToBothBitmaps) {
    struct Case {
        const char* what;
        int x, y, width, height, sx, sy;
    } cases[] = {
        {"target past the right and bottom edges", 6, 2, 8, 8, 0, 0},
        {"target left of and above the window", -3, -2, 8, 8, 0, 0},
        {"source past its bitmap's edges", 0, 0, 8, 8, 5, 3},
        {"source before its bitmap's start", 2, 2, 8, 8, -2, -1},
    };
    for (const Case& c : cases) {
        // Every case starts with a black canvas, so a pixel the copy did not reach is known to be
        // 0.
        plat::testing::ResetGdi();
        HWND window = MakeCanvas(10, 6);
        MemoryBitmap pattern = MakePattern(8, 8);
        HDC dc = GetDC(window);
        // Clipping is no failure: the call answers true although part of the request falls away.
        ASSERT_TRUE(BitBlt(dc, c.x, c.y, c.width, c.height, pattern.dc, c.sx, c.sy, SRCCOPY))
            << c.what;
        ReleaseDC(window, dc);
        Picture shown = plat::testing::ReadClientPicture(window);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 10; ++x) {
                // The source pixel that belongs at this target pixel. With target x -3 and source
                // x 0, window column 0 shows source column 3. With source x -2 and target x 2,
                // columns 2 and 3 map to -2 and -1 and stay black, and column 4 shows source
                // column 0.
                int px = c.sx + x - c.x;
                int py = c.sy + y - c.y;
                // A pixel is drawn only if it lies in the requested target rectangle and its
                // source lies in the 8 by 8 pattern.
                bool inside = x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height &&
                              px >= 0 && px < 8 && py >= 0 && py < 8;
                ASSERT_EQ(shown.At(x, y), inside ? PatternColour(px, py) : 0u)
                    << c.what << " at " << x << "," << y;
            }
        }
        pattern.Release();
        DestroyWindow(window);
    }
}

TEST_F(GdiBlit, BadCopiesFailAndEmptyOnesDoNothing) {
    HWND window = MakeCanvas(4, 4);
    MemoryBitmap pattern = MakePattern(4, 4);
    HDC dc = GetDC(window);
    EXPECT_FALSE(BitBlt(dc, 0, 0, -4, 4, pattern.dc, 0, 0, SRCCOPY)) << "a negative size";
    EXPECT_FALSE(StretchBlt(dc, 0, 0, 4, 4, pattern.dc, 0, 0, 4, -4, SRCCOPY));
    EXPECT_FALSE(BitBlt(dc, 0, 0, 4, 4, pattern.dc, 0, 0, 0x00EE0086)) << "only SRCCOPY";
    // A value that no call gave out as a context.
    EXPECT_FALSE(BitBlt(dc, 0, 0, 4, 4, reinterpret_cast<HDC>(0x99), 0, 0, SRCCOPY));
    EXPECT_TRUE(BitBlt(dc, 0, 0, 0, 4, pattern.dc, 0, 0, SRCCOPY)) << "a zero size";
    // Neither the refused copies nor the empty one may have touched the canvas, so it must equal
    // sixteen black pixels.
    EXPECT_EQ(plat::testing::Checksum(plat::testing::ReadClientPicture(window)),
              plat::testing::Checksum({4, 4, std::vector<std::uint32_t>(16, 0)}));
    HDC screen = GetDC(nullptr);
    EXPECT_TRUE(BitBlt(screen, 0, 0, 4, 4, pattern.dc, 0, 0, SRCCOPY)) << "taken and lost";
    ReleaseDC(nullptr, screen);
    ReleaseDC(window, dc);
    pattern.Release();
    ExpectNothingLeft();
}

TEST_F(GdiBlit, StretchingByAWholeFactorRepeatsEveryPixel) {
    for (int zoom : {2, 3}) {
        plat::testing::ResetGdi();
        // One pixel larger each way than the stretched pattern, which starts at 1, 1. Row 0 and
        // column 0 must therefore stay black, and the last row and column are just filled.
        HWND window = MakeCanvas(5 * zoom + 1, 4 * zoom + 1);
        MemoryBitmap pattern = MakePattern(5, 4);
        HDC dc = GetDC(window);
        ASSERT_TRUE(StretchBlt(dc, 1, 1, 5 * zoom, 4 * zoom, pattern.dc, 0, 0, 5, 4, SRCCOPY));
        ReleaseDC(window, dc);
        Picture shown = plat::testing::ReadClientPicture(window);
        for (int y = 0; y < shown.height; ++y) {
            for (int x = 0; x < shown.width; ++x) {
                std::uint32_t expected =
                    x == 0 || y == 0 ? 0u : PatternColour((x - 1) / zoom, (y - 1) / zoom);
                // Integer division gives each source pixel a block of zoom by zoom. At zoom 3,
                // columns 1 to 3 show source column 0 and columns 4 to 6 show source column 1.
                ASSERT_EQ(shown.At(x, y), expected) << "zoom " << zoom << " at " << x << "," << y;
            }
        }
        pattern.Release();
        DestroyWindow(window);
    }
}

// A 24-bit source is copied at each depth, so that the desktop alone decides what is lost.
TEST_F(GdiBlit, TheDesktopDepthDecidesTheColoursShown) {
    // One colour, 0x87 0x45 0xC3, with bits below each depth's precision.
    struct Case {
        int bits;
        std::uint32_t shown;
    } cases[] = {
        {32, Rgb(0x87, 0x45, 0xC3)}, {24, Rgb(0x87, 0x45, 0xC3)},
        {16, Rgb(0x84, 0x45, 0xC6)}, // 5:6:5, widened again
        {15, Rgb(0x84, 0x42, 0xC6)}, // 5:5:5
        {4, Rgb(0x80, 0x80, 0x80)},  // the nearest of the sixteen VGA colours
        {12, Rgb(0x87, 0x45, 0xC3)}, // a depth of no known form shows colours as they are
    };
    // At five bits 0x87 keeps 16 and widens to 0x84, and 0xC3 keeps 24 and widens to 0xC6. Green
    // 0x45 keeps 17 in six bits, which widens back to 0x45, but 8 in five bits, which gives 0x42.
    // Among the VGA colours, grey is nearest by squared distance: 8019 against 9299 for 0x80, 0,
    // 0x80.
    for (const Case& c : cases) {
        plat::testing::ResetGdi();
        // The depth is set before the window is made and drawn, so the copy itself meets the
        // reduced depth.
        plat::testing::SetDesktop(1024, 768, c.bits);
        HWND window = MakeCanvas(2, 1);
        MemoryBitmap bitmap = MakeBitmap(2, 1, 24, BI_RGB);
        // 24-bit rows store blue first, then green, then red. Only the first pixel is set and
        // checked.
        bitmap.bits[0] = 0xC3;
        bitmap.bits[1] = 0x45;
        bitmap.bits[2] = 0x87;
        BlitToWindow(window, bitmap);
        EXPECT_EQ(plat::testing::ReadClientPicture(window).At(0, 0), c.shown) << c.bits;
        bitmap.Release();
        DestroyWindow(window);
    }
}

// A round trip from 16 bits to a colour table and back: the table's limits must remain visible
// after the return.
TEST_F(GdiBlit, CopiesBetweenBitmapsConvertToTheTargetsForm) {
    HWND window = MakeCanvas(3, 1);
    MemoryBitmap deep = MakeBitmap16(3, 1);
    deep.Set16(0, 0, Pixel555(31, 0, 0));
    deep.Set16(1, 0, Pixel555(0, 30, 1)); // nearest to the table's green
    deep.Set16(2, 0, Pixel555(31, 31, 31));
    // The order of the table fixes the indices expected below: red is 1, green 2 and white 3.
    MemoryBitmap indexed = MakeBitmap(
        3, 1, 8, BI_RGB, {Quad(0, 0, 0), Quad(255, 0, 0), Quad(0, 255, 0), Quad(255, 255, 255)});
    ASSERT_TRUE(BitBlt(indexed.dc, 0, 0, 3, 1, deep.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(indexed.Row(0)[0], 1);
    EXPECT_EQ(indexed.Row(0)[1], 2);
    EXPECT_EQ(indexed.Row(0)[2], 3);

    // Back into 16 bits and onto the window: the table's colours.
    ASSERT_TRUE(BitBlt(deep.dc, 0, 0, 3, 1, indexed.dc, 0, 0, SRCCOPY));
    std::uint16_t green;
    // The second pixel starts two bytes into the row; memcpy assembles it from raw bytes without
    // relying on their alignment.
    std::memcpy(&green, deep.Row(0) + 2, 2);
    // The index kept only the table's green, so the original 0, 30, 1 does not come back.
    EXPECT_EQ(green, Pixel555(0, 31, 0));
    BlitToWindow(window, deep);
    EXPECT_EQ(plat::testing::ReadClientPicture(window).At(1, 0), Rgb(0, 255, 0));
    deep.Release();
    indexed.Release();
    ExpectNothingLeft();
}

TEST_F(GdiBlit, ACopyWithinOneBitmapReadsWhatWasThereBefore) {
    MemoryBitmap bitmap = MakeBitmap(4, 1, 8, BI_RGB);
    for (int x = 0; x < 4; ++x)
        bitmap.Set8(x, 0, static_cast<BYTE>(x + 1));
    // Columns 0 to 2 go to columns 1 to 3 of the same row. Copying 1, 2, 3, 4 in place from left
    // to right would spread the first value and give 1, 1, 1, 1; the source has to be read as it
    // was before the copy.
    ASSERT_TRUE(BitBlt(bitmap.dc, 1, 0, 3, 1, bitmap.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(std::vector<BYTE>(bitmap.Row(0), bitmap.Row(0) + 4), (std::vector<BYTE>{1, 1, 2, 3}));
    bitmap.Release();
}

TEST_F(GdiBlit, APaintContextDrawsOnlyWhatWasToPaint) {
    HWND window = MakeCanvas(8, 8);
    // Clears whatever was already waiting to be painted, so that the rectangle below is the whole
    // update area.
    ValidateRect(window, nullptr);
    // Right and bottom are exclusive: columns 2 to 4 and rows 3 to 5 are to be painted.
    RECT part{2, 3, 5, 6};
    InvalidateRect(window, &part, 0);
    MemoryBitmap pattern = MakePattern(8, 8);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(paint.hdc, dc);
    EXPECT_EQ(paint.rcPaint.left, 2);
    EXPECT_EQ(paint.rcPaint.bottom, 6);
    RECT left;
    // BeginPaint has already taken the area over, before anything is drawn.
    EXPECT_FALSE(GetUpdateRect(window, &left, 0)) << "nothing left to paint";
    // The copy asks for the whole window, so the context must do the cutting.
    EXPECT_TRUE(BitBlt(dc, 0, 0, 8, 8, pattern.dc, 0, 0, SRCCOPY));
    EXPECT_TRUE(EndPaint(window, &paint));
    Picture shown = plat::testing::ReadClientPicture(window);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            bool inside = x >= 2 && x < 5 && y >= 3 && y < 6;
            ASSERT_EQ(shown.At(x, y), inside ? PatternColour(x, y) : 0u) << x << "," << y;
        }
    }
    // A paint with nothing to paint has an empty area.
    dc = BeginPaint(window, &paint);
    EXPECT_EQ(paint.rcPaint.right - paint.rcPaint.left, 0);
    EndPaint(window, &paint);
    pattern.Release();
    ExpectNothingLeft();
}

TEST_F(GdiBlit, AResizedWindowKeepsItsTopLeftAndGrowsBlack) {
    HWND window = MakeCanvas(4, 4);
    MemoryBitmap pattern = MakePattern(4, 4);
    BlitToWindow(window, pattern);
    // The zeros for the position are ignored because of SWP_NOMOVE. The width grows and the height
    // shrinks, so one call tests both.
    SetWindowPos(window, nullptr, 0, 0, 6, 3, SWP_NOMOVE | SWP_NOZORDER);
    Picture shown = plat::testing::ReadClientPicture(window);
    ASSERT_EQ(shown.width, 6);
    ASSERT_EQ(shown.height, 3);
    // The corner of the area common to both sizes; the next check reads the first new column.
    EXPECT_EQ(shown.At(3, 2), PatternColour(3, 2));
    EXPECT_EQ(shown.At(4, 0), 0u);
    pattern.Release();
}

TEST_F(GdiBlit, AShownChildLiesOverItsParentsPicture) {
    HWND parent = MakeCanvas(8, 8);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 2, 3, 4, 2, parent);
    // Covers the entire parent, so if a hidden child were shown by mistake, every pixel would turn
    // white.
    HWND hidden = Make(WS_CHILD, 0, 0, 8, 8, parent);
    MemoryBitmap pattern = MakePattern(8, 8);
    // Bits start as zero, so every pixel already uses entry 0 of the table, which is white.
    MemoryBitmap white = MakeBitmap(8, 8, 8, BI_RGB, {Quad(255, 255, 255)});
    BlitToWindow(parent, pattern);
    BlitToWindow(child, white);
    BlitToWindow(hidden, white);
    // The parent's own picture keeps the pattern beneath the child; only the shown picture puts
    // the child on top.
    Picture alone = plat::testing::ReadClientPicture(parent);
    Picture seen = plat::testing::ReadShownPicture(parent);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The child is 4 by 2 at 2, 3 and covers columns 2 to 5 and rows 3 and 4.
            bool inChild = x >= 2 && x < 6 && y >= 3 && y < 5;
            ASSERT_EQ(alone.At(x, y), PatternColour(x, y));
            ASSERT_EQ(seen.At(x, y), inChild ? Rgb(255, 255, 255) : PatternColour(x, y))
                << x << "," << y;
        }
    }
    pattern.Release();
    white.Release();
}

} // namespace
} // namespace gdi_test
