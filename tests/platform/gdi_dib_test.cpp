// Memory contexts and DIB sections: which descriptions are taken, how rows lie in memory,
// selection and deletion, and colour tables.
#include "gdi_fixture.h"

namespace gdi_test {
namespace {

using GdiDib = GdiTest;

// Each description is tried on its own, and a refused one must give neither a bitmap nor bits.
TEST_F(GdiDib, OnlyTheOfferedDescriptionsMakeASection) {
    // Usable masks are unbroken runs of bits that share none and fit in 16 bits. These take bits
    // 10 to 14, 5 to 9 and 0 to 4.
    static const std::uint32_t good[] = {0x7C00, 0x03E0, 0x001F};
    static const std::uint32_t wide565[] = {0xF800, 0x07E0, 0x001F};
    // The second mask includes bit 10, which the first one also claims.
    static const std::uint32_t overlapping[] = {0x7C00, 0x07E0, 0x001F};
    // The last mask is 10101 in binary, so its bits do not form one run.
    static const std::uint32_t broken[] = {0x7C00, 0x03E0, 0x0015};
    static const std::uint32_t tooHigh[] = {0x7C0000, 0x03E0, 0x001F};
    struct Case {
        const char* what;
        int width, height, bitCount;
        DWORD compression;
        const std::uint32_t* masks;
        UINT usage;
        bool made;
    } cases[] = {
        {"8 bits with a colour table", 8, 4, 8, BI_RGB, nullptr, DIB_RGB_COLORS, true},
        {"16 bits 5:5:5", 8, 4, 16, BI_RGB, nullptr, DIB_RGB_COLORS, true},
        {"16 bits with 5:5:5 masks", 8, 4, 16, BI_BITFIELDS, good, DIB_RGB_COLORS, true},
        {"16 bits with 5:6:5 masks", 8, 4, 16, BI_BITFIELDS, wide565, DIB_RGB_COLORS, true},
        {"24 bits", 8, 4, 24, BI_RGB, nullptr, DIB_RGB_COLORS, true},
        {"32 bits", 8, 4, 32, BI_RGB, nullptr, DIB_RGB_COLORS, true},
        {"bottom-up (positive height)", 8, -4, 8, BI_RGB, nullptr, DIB_RGB_COLORS, true},
        {"masks that overlap", 8, 4, 16, BI_BITFIELDS, overlapping, DIB_RGB_COLORS, false},
        {"a mask with a gap", 8, 4, 16, BI_BITFIELDS, broken, DIB_RGB_COLORS, false},
        {"a mask past 16 bits", 8, 4, 16, BI_BITFIELDS, tooHigh, DIB_RGB_COLORS, false},
        {"8 bits with masks", 8, 4, 8, BI_BITFIELDS, good, DIB_RGB_COLORS, false},
        {"4 bits", 8, 4, 4, BI_RGB, nullptr, DIB_RGB_COLORS, false},
        {"width 0", 0, 4, 8, BI_RGB, nullptr, DIB_RGB_COLORS, false},
        {"height 0", 8, 0, 8, BI_RGB, nullptr, DIB_RGB_COLORS, false},
        {"palette indices instead of colours", 8, 4, 8, BI_RGB, nullptr, 1, false},
        {"more than the largest section", 40000, 40000, 32, BI_RGB, nullptr, DIB_RGB_COLORS, false},
    };
    // The largest case would need 160000 bytes a row and 6.4 billion in all, more than 32 bits can
    // count.
    for (const Case& c : cases) {
        DibInfo info{};
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = c.width;
        // The table gives heights the other way round: a plain 4 becomes -4, which means top-down,
        // and -4 becomes a bottom-up section.
        info.header.biHeight = -c.height;
        info.header.biPlanes = 1;
        info.header.biBitCount = static_cast<WORD>(c.bitCount);
        info.header.biCompression = c.compression;
        // Three masks of four bytes each lie where a colour table would otherwise begin.
        if (c.masks) std::memcpy(static_cast<void*>(info.colours), c.masks, 12);
        // Starts as something other than null, so a failed call has to clear it itself to pass the
        // check below.
        void* bits = reinterpret_cast<void*>(1);
        HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), c.usage,
                                          &bits, nullptr, 0);
        EXPECT_EQ(bitmap != nullptr, c.made) << c.what;
        EXPECT_EQ(bits != nullptr, c.made) << c.what;
        if (bitmap) {
            // The bits start zero, all of them, padding included.
            int stride = (c.width * c.bitCount + 31) / 32 * 4;
            int rows = c.height < 0 ? -c.height : c.height;
            // Rows are rounded up to whole groups of four bytes: 8 pixels of 24 bits are 192 bits
            // or 24 bytes, and four rows make 96. Only sections that were made get here, so the
            // huge case is never multiplied out.
            std::vector<BYTE> zero(static_cast<std::size_t>(stride * rows));
            EXPECT_EQ(std::memcmp(bits, zero.data(), zero.size()), 0) << c.what;
            EXPECT_TRUE(DeleteObject(bitmap));
        }
    }
    ExpectNothingLeft();
}

// Writes the same stored bytes into a top-down and a bottom-up bitmap and expects the two rows to
// change places.
TEST_F(GdiDib, RowsArePaddedToFourBytesAndBottomUpStoresTheLastRowFirst) {
    HWND window = MakeCanvas(3, 2);
    std::vector<RGBQUAD> colours{Quad(0, 0, 0), Quad(255, 0, 0), Quad(0, 0, 255)};
    for (bool bottomUp : {false, true}) {
        MemoryBitmap bitmap = MakeBitmap(3, 2, 8, BI_RGB, colours, nullptr, bottomUp);
        // The second stored row starts 4 bytes in, not 3.
        bitmap.bits[0] = 1;
        // Third pixel of the second stored row: 4 bytes for the padded first row, then 2.
        bitmap.bits[4 + 2] = 2;
        BlitToWindow(window, bitmap);
        Picture shown = plat::testing::ReadClientPicture(window);
        // The row of the window in which the first stored row appears: 0 for top-down, 1 for
        // bottom-up.
        int first = bottomUp ? 1 : 0;
        EXPECT_EQ(shown.At(0, first), Rgb(255, 0, 0)) << bottomUp;
        EXPECT_EQ(shown.At(2, 1 - first), Rgb(0, 0, 255)) << bottomUp;
        EXPECT_EQ(shown.At(1, 0), Rgb(0, 0, 0)) << bottomUp;
        bitmap.Release();
    }
    ExpectNothingLeft();
}

TEST_F(GdiDib, ABitmapLivesInOneContextAtATimeAndGoesOnlyWhenFree) {
    MemoryBitmap bitmap = MakeBitmap16(8, 8);
    HDC other = CreateCompatibleDC(bitmap.dc);
    ASSERT_NE(other, nullptr);
    // The refusal must leave the first selection as it was; the checks that follow rely on it.
    EXPECT_EQ(SelectObject(other, bitmap.bitmap), nullptr) << "already selected elsewhere";
    EXPECT_FALSE(DeleteObject(bitmap.bitmap)) << "still selected";

    // Selecting it again where it is answers it; the first selection answered the stock
    // bitmap, which goes back in.
    EXPECT_EQ(SelectObject(bitmap.dc, bitmap.bitmap), bitmap.bitmap);
    // Putting the earlier bitmap back is what frees this one, and the answer is the bitmap that
    // came out.
    HGDIOBJ stock = SelectObject(bitmap.dc, bitmap.previous);
    EXPECT_EQ(stock, bitmap.bitmap);
    EXPECT_NE(SelectObject(other, bitmap.bitmap), nullptr) << "free to go elsewhere";

    // Deleting the context leaves the bitmap, free again.
    EXPECT_TRUE(DeleteDC(other));
    // Had the deleted context kept its hold, this selection would be refused. It also returns the
    // bitmap to its first context before the release.
    EXPECT_NE(SelectObject(bitmap.dc, bitmap.bitmap), nullptr);
    bitmap.Release();
    ExpectNothingLeft();
}

// Each wrong use must fail and leave the context usable, since the proper ReleaseDC below still
// has to answer 1.
TEST_F(GdiDib, WindowContextsAreNotMemoryContexts) {
    HWND window = MakeCanvas(8, 8);
    MemoryBitmap bitmap = MakeBitmap16(8, 8);
    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(SelectObject(dc, bitmap.bitmap), nullptr) << "a bitmap goes into memory only";
    EXPECT_FALSE(DeleteDC(dc)) << "a window's context is given back, not deleted";
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0) << "to its own window";
    EXPECT_EQ(ReleaseDC(window, dc), 1);
    EXPECT_EQ(ReleaseDC(window, dc), 0) << "only once";
    // A window that does not exist has no context to give.
    EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x1234)), nullptr);
    bitmap.Release();
    ExpectNothingLeft();
}

// Pixels store indices only, so changing the table after they are written changes their colours
// without touching the bits.
TEST_F(GdiDib, TheColourTableChangesWhatTheNextCopyShows) {
    HWND window = MakeCanvas(4, 1);
    MemoryBitmap bitmap = MakeBitmap(4, 1, 8, BI_RGB);
    for (int x = 0; x < 4; ++x)
        bitmap.Set8(x, 0, static_cast<BYTE>(254 + x % 2)); // 254, 255, 254, 255
    RGBQUAD colours[] = {Quad(10, 20, 30), Quad(40, 50, 60), Quad(70, 80, 90)};
    // Three colours are offered from entry 254, but only 254 and 255 exist. Two are taken, the
    // third is dropped, and the answer counts those taken.
    EXPECT_EQ(SetDIBColorTable(bitmap.dc, 254, 3, colours), 2u) << "the table ends at 255";
    BlitToWindow(window, bitmap);
    Picture shown = plat::testing::ReadClientPicture(window);
    // The first pixel is index 254 and shows the first colour; the second is index 255 and shows
    // the second.
    EXPECT_EQ(shown.At(0, 0), Rgb(10, 20, 30));
    EXPECT_EQ(shown.At(1, 0), Rgb(40, 50, 60));

    // The start already lies past the last entry, so nothing is set.
    EXPECT_EQ(SetDIBColorTable(bitmap.dc, 256, 1, colours), 0u);
    MemoryBitmap deep = MakeBitmap16(4, 1);
    EXPECT_EQ(SetDIBColorTable(deep.dc, 0, 1, colours), 0u) << "no table in 16 bits";
    // No section is ever selected into this context, so it holds just the bitmap it was created
    // with.
    HDC empty = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SetDIBColorTable(empty, 0, 1, colours), 0u) << "the stock bitmap is no section";
    DeleteDC(empty);
    deep.Release();
    bitmap.Release();
    ExpectNothingLeft();
}

} // namespace
} // namespace gdi_test
