// What the desktop reports of itself at each depth, display changes and what they tell the
// windows, and the user's mouse, screen-saver and cursor-clip settings.
#include "gdi_fixture.h"

namespace gdi_test {
namespace {

using GdiDesktop = GdiTest;

// The screen's context and a memory context made from it must give the same answers at every
// depth.
TEST_F(GdiDesktop, EveryContextReportsTheDesktop) {
    // The first number is the depth set; the others are what the contexts must report for it. Only
    // 8 bits has a palette, with 256 entries of which 20 are reserved.
    struct Case {
        int bits;
        int bitsPixel, planes;
        bool palette;
    } cases[] = {
        {8, 8, 1, true},    {16, 16, 1, false}, {15, 15, 1, false}, {24, 24, 1, false},
        {32, 32, 1, false}, {4, 1, 4, false}, // the 16-colour VGA reports 1 bit in 4 planes
        {12, 12, 1, false},
    };
    for (const Case& c : cases) {
        plat::testing::SetDesktop(800, 600, c.bits);
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        for (HDC dc : {screen, memory}) {
            EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 800) << c.bits;
            EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 600) << c.bits;
            EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), c.bitsPixel) << c.bits;
            EXPECT_EQ(GetDeviceCaps(dc, PLANES), c.planes) << c.bits;
            EXPECT_EQ((GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0, c.palette) << c.bits;
            EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), c.palette ? 256 : 0) << c.bits;
            EXPECT_EQ(GetDeviceCaps(dc, NUMRESERVED), c.palette ? 20 : 0) << c.bits;
        }
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
    }
    // An unknown context answers 0 for the capability.
    EXPECT_EQ(GetDeviceCaps(reinterpret_cast<HDC>(0x55), BITSPIXEL), 0);
}

TEST_F(GdiDesktop, ADisplayChangeIsPostedToEveryTopLevelWindow) {
    HWND first = MakeCanvas(4, 4);
    HWND second = MakeCanvas(4, 4);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 2, 2, first);
    // SetDesktop changes the desktop silently, whereas ChangeDisplay below also posts the message.
    plat::testing::SetDesktop(640, 480, 16);
    Pump();
    EXPECT_TRUE(MessagesOf(first, {WM_DISPLAYCHANGE}).empty()) << "set-up tells nobody";

    plat::testing::ChangeDisplay(1280, 1024, 8);
    // The message is still waiting at this point, so a window that handles it later already finds
    // the new depth in force.
    EXPECT_EQ(GetDeviceCaps(GetDC(nullptr), BITSPIXEL), 8) << "in force before the message";
    Pump();
    for (HWND top : {first, second}) {
        // wParam holds the new depth; lParam holds the width in its low word and the height in its
        // high word.
        auto seen = Last(top, WM_DISPLAYCHANGE);
        EXPECT_EQ(seen.wParam, 8u);
        EXPECT_EQ(seen.lParam, MAKELPARAM(1280, 1024));
    }
    EXPECT_TRUE(MessagesOf(child, {WM_DISPLAYCHANGE}).empty());
}

// The window is drawn once and never again, so each later reading shows what the depth changes did
// to the picture it already had.
TEST_F(GdiDesktop, PicturesFollowTheDesktopThroughDepthChanges) {
    HWND window = MakeCanvas(2, 1);
    MemoryBitmap bitmap = MakeBitmap(2, 1, 8, BI_RGB, {Quad(192, 192, 192), Quad(200, 30, 40)});
    // The second pixel takes the table's second colour, which is not a static one; the first pixel
    // stays at entry 0.
    bitmap.Set8(1, 0, 1);
    BlitToWindow(window, bitmap);
    plat::testing::ChangeDisplay(1024, 768, 8);
    Picture shown = plat::testing::ReadClientPicture(window);
    EXPECT_EQ(shown.At(0, 0), Rgb(192, 192, 192)) << "a static colour stays";
    EXPECT_EQ(shown.At(1, 0), Rgb(255, 0, 0)) << "any other becomes the nearest system colour";
    // More depth does not bring lost colours back: the second pixel stays pure red. For the grey,
    // 192 keeps 24 in five bits, which widens to 198, and 48 in six bits, which widens to 195.
    plat::testing::ChangeDisplay(1024, 768, 16);
    shown = plat::testing::ReadClientPicture(window);
    EXPECT_EQ(shown.At(0, 0), Rgb(198, 195, 198)) << "5:6:5 of light grey";
    EXPECT_EQ(shown.At(1, 0), Rgb(255, 0, 0));
    bitmap.Release();
}

TEST_F(GdiDesktop, TheMouseAndScreenSaverSettingsAreKept) {
    // The three values are the two thresholds followed by the acceleration, in reading and in
    // setting alike.
    int mouse[3] = {};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETMOUSE, 0, mouse, 0));
    EXPECT_EQ(mouse[0], 6);
    EXPECT_EQ(mouse[1], 10);
    EXPECT_EQ(mouse[2], 1);
    int faster[3] = {4, 8, 2};
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETMOUSE, 0, faster, 0));
    auto kept = plat::testing::ReadMouseSettings();
    EXPECT_EQ(kept.threshold1, 4);
    EXPECT_EQ(kept.acceleration, 2);

    plat::testing::SetScreenSaverActive(false);
    // Starts at the opposite of the expected answer, so the 0 must have been written by the call.
    BOOL active = 1;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    EXPECT_EQ(active, 0);
    // Setting passes the new state in the second argument, not through the pointer.
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, 1, nullptr, 0));
    EXPECT_TRUE(plat::testing::ScreenSaverActive());

    // Without a place for the answer the call fails.
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETMOUSE, 0, nullptr, 0));
    EXPECT_FALSE(SystemParametersInfoA(0x2000, 0, mouse, 0)) << "an action not offered";
}

TEST_F(GdiDesktop, AClippedCursorStaysInsideItsRectangle) {
    // Puts the cursor outside the coming rectangle, so that ClipCursor has to move it.
    plat::testing::MoveCursor(700, 500);
    Pump();
    // Right and bottom are exclusive, so the cursor may reach 419 and 289 at most.
    RECT clip{100, 50, 420, 290};
    ASSERT_TRUE(ClipCursor(&clip));
    POINT at;
    GetCursorPos(&at);
    EXPECT_EQ(at.x, 419) << "moved inside at once";
    EXPECT_EQ(at.y, 289);
    plat::testing::MoveCursor(10, 10);
    GetCursorPos(&at);
    EXPECT_EQ(at.x, 100);
    EXPECT_EQ(at.y, 50);
    // The program's own moves are held as well: 200 lies inside and is kept, while 1000 is cut to
    // 289.
    SetCursorPos(200, 1000);
    GetCursorPos(&at);
    EXPECT_EQ(at.y, 289);
    ASSERT_TRUE(plat::testing::CursorClip().has_value());
    EXPECT_EQ(plat::testing::CursorClip()->right, 420);

    // Reaches past the 1024 by 768 screen, whose last column then sets the limit instead of the
    // rectangle.
    RECT beyond{900, 700, 5000, 5000};
    ClipCursor(&beyond);
    plat::testing::MoveCursor(2000, 2000);
    GetCursorPos(&at);
    EXPECT_EQ(at.x, 1023) << "cut to the screen";

    ClipCursor(nullptr);
    EXPECT_FALSE(plat::testing::CursorClip().has_value());
    // This point lay outside both rectangles and can be reached again once the clip is gone.
    plat::testing::MoveCursor(5, 5);
    GetCursorPos(&at);
    EXPECT_EQ(at.x, 5);
}

} // namespace
} // namespace gdi_test
