// A fixture for the drawing tests: a fresh window system and desktop, a shown window to draw
// on, and DIB sections in memory contexts built from small descriptions.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plat/gdi.h"
#include "plat/testing/gdi.h"
#include "window_fixture.h"

namespace gdi_test {

using namespace plat;
using plat::testing::Picture;
using plat::testing::Rgb;

// A description with room for a full colour table (or the three masks).
struct DibInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};

// A DIB section selected into its own memory context, written pixel by pixel.
struct MemoryBitmap {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    BYTE* bits = nullptr;
    int width = 0;
    int height = 0;
    int bitCount = 0;
    int stride = 0;
    bool bottomUp = false;

    BYTE* Row(int y) const {
        return bits + static_cast<std::ptrdiff_t>(bottomUp ? height - 1 - y : y) * stride;
    }
    void Set8(int x, int y, BYTE index) const { Row(y)[x] = index; }
    void Set16(int x, int y, std::uint16_t pixel) const { std::memcpy(Row(y) + 2 * x, &pixel, 2); }

    // Gives back what it made; the test checks that nothing is left.
    void Release() {
        if (!dc) return;
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
        dc = nullptr;
    }
};

// 16-bit 5:5:5 pixel of 5-bit components.
constexpr std::uint16_t Pixel555(int r5, int g5, int b5) {
    return static_cast<std::uint16_t>((r5 << 10) | (g5 << 5) | b5);
}

class GdiTest : public window_test::WindowTest {
public:
    // A shown, active borderless window whose client area is width x height at 100, 100.
    HWND MakeCanvas(int width, int height) { return MakeShown(100, 100, width, height); }

    static MemoryBitmap MakeBitmap(int width, int height, int bitCount, DWORD compression,
                                   const std::vector<RGBQUAD>& colours = {},
                                   const std::uint32_t* masks = nullptr, bool bottomUp = false) {
        DibInfo info{};
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = width;
        info.header.biHeight = bottomUp ? height : -height;
        info.header.biPlanes = 1;
        info.header.biBitCount = static_cast<WORD>(bitCount);
        info.header.biCompression = compression;
        info.header.biClrUsed = static_cast<DWORD>(colours.size());
        std::copy(colours.begin(), colours.end(), info.colours);
        if (masks) std::memcpy(static_cast<void*>(info.colours), masks, 12);
        MemoryBitmap made;
        made.width = width;
        made.height = height;
        made.bitCount = bitCount;
        made.bottomUp = bottomUp;
        made.stride = (width * bitCount + 31) / 32 * 4;
        void* bits = nullptr;
        made.dc = CreateCompatibleDC(nullptr);
        made.bitmap = CreateDIBSection(made.dc, reinterpret_cast<BITMAPINFO*>(&info),
                                       DIB_RGB_COLORS, &bits, nullptr, 0);
        EXPECT_NE(made.bitmap, nullptr);
        made.bits = static_cast<BYTE*>(bits);
        made.previous = SelectObject(made.dc, made.bitmap);
        EXPECT_NE(made.previous, nullptr);
        return made;
    }

    // A 16-bit bitmap with the 5:5:5 masks that the library's drivers ask for.
    static MemoryBitmap MakeBitmap16(int width, int height) {
        static const std::uint32_t masks[] = {0x7C00, 0x03E0, 0x001F};
        return MakeBitmap(width, height, 16, BI_BITFIELDS, {}, masks);
    }

    static RGBQUAD Quad(int red, int green, int blue) {
        return {static_cast<BYTE>(blue), static_cast<BYTE>(green), static_cast<BYTE>(red), 0};
    }

    // Copies the whole bitmap to the window's client area at x, y.
    static void BlitToWindow(HWND window, const MemoryBitmap& bitmap, int x = 0, int y = 0) {
        HDC dc = GetDC(window);
        EXPECT_TRUE(BitBlt(dc, x, y, bitmap.width, bitmap.height, bitmap.dc, 0, 0, SRCCOPY));
        ReleaseDC(window, dc);
    }

    static void ExpectNothingLeft() {
        auto live = plat::testing::LiveGdiObjects();
        EXPECT_EQ(live.contexts, 0);
        EXPECT_EQ(live.bitmaps, 0);
        EXPECT_EQ(live.palettes, 0);
    }

protected:
    plat::testing::GdiScope gdi_;
};

} // namespace gdi_test
