// Display windows on the windowed GDI driver: what is drawn into the surface reaches the
// window's client area (one to one, zoomed, through a palette, across the circular wrap),
// excluded and unchanged areas are not copied, the back buffer restores the background, a
// child draws into its parent, and the window follows paints, palette changes, driver
// switches and desktop changes.
#include <gtest/gtest.h>

#include <string>

#include "display_fixture.h"

namespace graphics_test {
namespace {

using plat::testing::ReadClientPicture;

// Red follows the column, green the row and blue their sum, so a shift by one pixel changes the
// colour. Pattern(33, 2) is (1, 2, 3), the same as Pattern(1, 2): a shift by a multiple of 32 goes
// unnoticed.
std::uint16_t Pattern(int x, int y) {
    return Pixel555(x % 32, y % 32, (x + y) % 32);
}

// Two bytes are written for each pixel, so the surface has to be in a 16-bit mode.
void PaintPattern(CRawSurface& s) {
    Paint(s, CRect(s.effective.width, s.effective.height, 0, 0),
          [](int x, int y, std::uint8_t* p) { Put16(p, Pattern(x, y)); });
}

// Shows the window until its list of rectangles is empty: a list is shown again as it is until
// something is marked, and a marked cell is listed at two builds.
void Settle(CDisplayWindow& w) {
    // The empty rectangle marks no cell but makes the list stale, so that Flush builds it anew
    // instead of showing the old one again. A freshly marked cell falls to 1 at the first pass and
    // to 0 at the second.
    for (int i = 0; i < 2; ++i) {
        w.Surface()->UpdateRect(CRect());
        w.Flush(nullptr);
    }
}

// The loops run over the picture's own size, so a picture that is too small would pass; a caller
// that cares checks the size first. A failed ASSERT leaves this helper but not the test that
// called it.
void ExpectPattern(const Picture& picture, int zoom, const char* what) {
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // Each surface pixel covers zoom x zoom screen pixels: at zoom 2, screen pixel (5, 3)
            // comes from (2, 1). The shifts below take the three 5-bit parts out again, so 1091
            // gives 1, 2 and 3.
            const std::uint16_t p = Pattern(x / zoom, y / zoom);
            ASSERT_EQ(picture.At(x, y), Shown555(p >> 10, (p >> 5) & 31, p & 31))
                << what << " at " << x << "," << y;
        }
}

TEST(DisplayWindow, WhatIsDrawnReachesTheClientArea) {
    DisplayWorld world;
    auto* w = world.Open(CRect(320, 240, 100, 100));
    CRawSurface& s = *w->Surface();
    EXPECT_EQ(s.effective, CRect(320, 240, 0, 0));
    PaintPattern(s);
    w->Flush(nullptr);
    ExpectPattern(ReadClientPicture(w->hwnd), 1, "zoom 1");

    w->SetZoom(2);
    EXPECT_EQ(w->width, 640) << "the window doubles";
    EXPECT_EQ(s.effective.width, 320) << "the surface keeps its size";
    EXPECT_EQ(s.zoom, 2);
    // The rectangle is in surface pixels, so 320 x 240 stands for the whole client area of 640 x
    // 480.
    s.UpdateRect(CRect(320, 240, 0, 0));
    w->Flush(nullptr);
    const Picture zoomed = ReadClientPicture(w->hwnd);
    ASSERT_EQ(zoomed.width, 640);
    ExpectPattern(zoomed, 2, "zoom 2");
}

TEST(DisplayWindow, OnlyTheChangedCellsAreCopied) {
    DisplayWorld world;
    auto* w = world.Open(CRect(64, 64, 0, 0));
    CRawSurface& s = *w->Surface();
    // Cells still listed from the opening of the window would carry the unreported drawing to the
    // screen, so they are used up first.
    Settle(*w);
    const std::uint64_t black = plat::testing::Checksum(ReadClientPicture(w->hwnd));
    // Drawn without being reported: the screen keeps the old picture.
    s.LockPixels(0);
    // Writing through the row table reports nothing to the dirty map, unlike a change announced
    // with UpdateRect.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            Put16(s.lines.Row(y) + 2 * x, Pixel555(31, 0, 0));
    s.UnlockPixels(0);
    Settle(*w);
    EXPECT_EQ(plat::testing::Checksum(ReadClientPicture(w->hwnd)), black);
    // One pixel at (20, 9) marks its whole cell: 20 / 8 = 2 and 9 / 8 = 1 give columns 16 to 23
    // and rows 8 to 15. The points read below are two corners of that cell and the nearest pixels
    // to its left and right.
    s.UpdateRect(CRect(1, 1, 20, 9)); // the cell at (16, 8)
    w->Flush(nullptr);
    const Picture p = ReadClientPicture(w->hwnd);
    EXPECT_EQ(p.At(16, 8), Shown555(31, 0, 0));
    EXPECT_EQ(p.At(23, 15), Shown555(31, 0, 0));
    EXPECT_EQ(p.At(24, 8), Rgb(0, 0, 0));
    EXPECT_EQ(p.At(15, 8), Rgb(0, 0, 0));

    // The screen exclusion is never copied, though drawn into and reported.
    w->SetScreenExclusion(CRect(32, 32, 32, 32));
    // The report covers the excluded square as well. Point (40, 40) lies inside it and was not in
    // the cell copied before, so it must still be black.
    s.UpdateRect(CRect(64, 64, 0, 0));
    w->Flush(nullptr);
    const Picture q = ReadClientPicture(w->hwnd);
    EXPECT_EQ(q.At(0, 0), Shown555(31, 0, 0));
    EXPECT_EQ(q.At(40, 40), Rgb(0, 0, 0));
}

TEST(DisplayWindow, ScrolledRowsAreShownInTheirNewPlaces) {
    DisplayWorld world;
    auto* w = world.Open(CRect(32, 64, 0, 0));
    CRawSurface& s = *w->Surface();
    PaintPattern(s);
    w->Flush(nullptr);
    // Rows renumbered: the table's row 0 now shows memory row 54, row 10 memory row 0.
    s.ScrollLines(CRect(32, 54, 0, 10), CPoint(0, 0));
    // With the start at 10, row y shows memory row (y + 54) % 64. Rows 0 to 9 come from the end of
    // the memory and row 10 from its beginning, so a copy of the whole window has to cross the
    // wrap.
    ASSERT_EQ(s.lines.Start(), 10);
    s.UpdateRect(CRect(32, 64, 0, 0));
    w->Flush(nullptr);
    const Picture p = ReadClientPicture(w->hwnd);
    for (int y = 0; y < 64; ++y) {
        // Scrolling renumbers whole rows, so one column is enough to tell them apart.
        const std::uint16_t q = Pattern(5, (y + 54) % 64);
        ASSERT_EQ(p.At(5, y), Shown555(q >> 10, (q >> 5) & 31, q & 31)) << "row " << y;
    }
}

TEST(DisplayWindow, TheBackBufferBringsTheBackgroundBackAtTheNextShowing) {
    DisplayWorld world;
    auto* w = world.Open(CRect(64, 32, 0, 0));
    w->UseBackBuffer(1);
    w->UseBackBuffer16(1);
    CRawSurface& s = *w->Surface();
    ASSERT_EQ(s.HasBackBuffer(), 1);
    const std::uint16_t blue = Pixel555(0, 0, 31);
    // The window is read without a Flush after this call, so Fill has to show its colour by
    // itself.
    w->Fill(blue);
    EXPECT_EQ(ReadClientPicture(w->hwnd).At(40, 20), Shown555(0, 0, 31));
    s.LockPixels(0);
    std::uint16_t depth;
    std::memcpy(&depth, s.deep.lines.Row(5) + 2 * 5, 2);
    s.UnlockPixels(0);
    EXPECT_EQ(depth, blue) << "the 16-bit buffer is filled too";

    Paint(s, CRect(8, 8, 8, 8), [](int, int, std::uint8_t* p) { Put16(p, Pixel555(31, 31, 0)); });
    w->Flush(nullptr);
    EXPECT_EQ(ReadClientPicture(w->hwnd).At(10, 10), Shown555(31, 31, 0)) << "drawn once";
    // Nothing is drawn or reported between the two flushes. The changed cell must still be copied
    // at the second one, or the yellow square would stay on the screen after the surface got its
    // background back.
    w->Flush(nullptr);
    EXPECT_EQ(ReadClientPicture(w->hwnd).At(10, 10), Shown555(0, 0, 31))
        << "the saved background, without drawing again";
}

TEST(DisplayWindow, AChildDrawsIntoItsParentsPicture) {
    DisplayWorld world;
    auto* parent = world.Open(CRect(128, 64, 0, 0));
    auto* child = world.Open(CRect(32, 16, 16, 8), parent->Handle());
    ASSERT_EQ(child->hwnd, nullptr) << "a child inside its parent";
    CRawSurface& c = *child->Surface();
    EXPECT_EQ(c.effective, CRect(32, 16, 16, 8));
    // The parent is shown once before the child draws, so the next flush has to pick up the
    // child's change. The child has no window of its own and appears through its parent's.
    parent->Flush(nullptr);
    // The child draws in its own coordinates. Its pixel (3, 0) lands at (19, 8) of the parent and
    // its last one, (31, 15), at (47, 23).
    Paint(c, CRect(32, 16, 0, 0),
          [](int x, int, std::uint8_t* p) { Put16(p, Pixel555(x, 31, 0)); });
    parent->Flush(nullptr);
    const Picture p = ReadClientPicture(parent->hwnd);
    EXPECT_EQ(p.At(16 + 3, 8), Shown555(3, 31, 0));
    EXPECT_EQ(p.At(16 + 31, 8 + 15), Shown555(31, 31, 0));
    EXPECT_EQ(p.At(15, 8), Rgb(0, 0, 0));
}

TEST(DisplayWindow, APaintAndAPaletteChangeCopyTheirAreasAgain) {
    DisplayWorld world;
    auto* w = world.Open(CRect(320, 240, 0, 0));
    world.Poll(); // the first paint of the new window
    Settle(*w);
    const plat::RECT area{100, 50, 200, 150};
    plat::InvalidateRect(w->hwnd, &area, 0);
    plat::UpdateWindow(w->hwnd);
    // The painted area is 100 x 100 at (100, 50). Joined with an empty rectangle at the origin it
    // grows to everything from (0, 0) to (200, 150).
    EXPECT_EQ(w->dirtyRect, CRect(200, 150, 0, 0))
        << "an empty dirty rectangle counts as one at 0, 0";
    Settle(*w);
    EXPECT_EQ(w->dirtyRect, CRect());
    plat::SendMessageA(w->hwnd, plat::WM_PALETTECHANGED, 0, 0);
    EXPECT_EQ(w->dirtyRect, CRect(320, 240, 0, 0));

    // Drawn without being reported, then copied because the whole window was to be.
    CRawSurface& s = *w->Surface();
    // The palette message has just put the whole window here. Left in place, it would copy the
    // unreported pixel at the next showing and spoil the check that the screen stays black.
    w->dirtyRect = CRect();
    s.LockPixels(0);
    Put16(s.lines.Row(200) + 2 * 300, Pixel555(0, 31, 0));
    s.UnlockPixels(0);
    Settle(*w);
    EXPECT_EQ(ReadClientPicture(w->hwnd).At(300, 200), Rgb(0, 0, 0));
    plat::SendMessageA(w->hwnd, plat::WM_PALETTECHANGED, 0, 0);
    w->Flush(nullptr);
    EXPECT_EQ(ReadClientPicture(w->hwnd).At(300, 200), Shown555(0, 31, 0));
}

class PaletteDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        // Nearly all entries are the same dark grey, so the three colours set below can be told
        // apart and none of the grey ones is close to them.
        std::vector<kalv::testkit::Rgb> rows(256, {1, 1, 1});
        rows[20] = {200, 40, 8};
        rows[100] = {8, 160, 240};
        rows[240] = {16, 250, 16}; // outside the entries the driver's palette takes
        kalv::testkit::CtrWriter w;
        w.Add("PALETTE", ResourceType::kPalette, kalv::testkit::PaletteData(rows));
        // The resources are opened before a test makes its window, because the window is given its
        // palette by resource id.
        ASSERT_TRUE(world.OpenResources(w));
    }
    DisplayWorld world{WorldOptions(8)};
};

TEST_F(PaletteDesktop, IndicesShowThePalettesColoursThroughTheSystemPalette) {
    auto* w = world.Open(CRect(64, 16, 0, 0), nullptr, MakeResourceId(0, 1));
    EXPECT_EQ(w->palette, MakeResourceId(0, 1));
    CRawSurface& s = *w->Surface();
    ASSERT_EQ(s.pixelMode, PixelMode::k8Bit);
    Paint(s, CRect(64, 16, 0, 0), [](int x, int, std::uint8_t* p) {
        *p = x < 16 ? 20 : x < 32 ? 100 : 240;
    });
    w->Flush(nullptr);
    const Picture p = ReadClientPicture(w->hwnd);
    EXPECT_EQ(p.At(0, 0), Rgb(200, 40, 8));
    EXPECT_EQ(p.At(20, 0), Rgb(8, 160, 240));
    // The wanted colour is (16, 250, 16). Entry 240 is not taken over, so the static green (0,
    // 255, 0) is the nearest one left.
    EXPECT_EQ(p.At(40, 0), Rgb(0, 255, 0))
        << "entry 240 is not the driver's to take: the nearest colour it has is shown";

    // The driver's palette holds the static colours and only entries 12 to 231 of the
    // palette, each in a system entry of its own.
    const auto system = plat::testing::SystemPalette();
    // The whole system palette is searched because the test does not fix which system entry a
    // colour gets.
    auto has = [&](int r, int g, int b) {
        for (const auto& e : system)
            if (e.peRed == r && e.peGreen == g && e.peBlue == b) return true;
        return false;
    };
    EXPECT_TRUE(has(200, 40, 8));
    EXPECT_FALSE(has(16, 250, 16));
    EXPECT_EQ(system[0].peRed, 0);
    EXPECT_EQ(system[255].peRed, 255);

    // Another program takes the system palette; the window's next showing takes it back.
    plat::testing::OtherProgramRealizesPalette(std::vector<plat::PALETTEENTRY>(236, {9, 9, 9, 0}));
    world.Poll();
    // Losing the palette marks the full client rectangle, so the Flush below copies everything
    // although nothing was drawn.
    EXPECT_EQ(w->dirtyRect, CRect(64, 16, 0, 0));
    w->Flush(nullptr);
    EXPECT_EQ(ReadClientPicture(w->hwnd).At(0, 0), Rgb(200, 40, 8));
}

TEST_F(PaletteDesktop, ADeeperDesktopAndADriverSwitchReachTheWindowsSurface) {
    auto* movie = world.Open<CMovieWindow>(CRect(32, 32, 0, 0));
    movie->SetMovieType(MovieType::kFilm);
    // The pointer is taken once and used through all the changes below, so these have to alter the
    // window's surface in place and not replace it.
    CRawSurface* s = movie->Surface();
    ASSERT_EQ(s->pixelMode, PixelMode::k8Bit);
    plat::testing::ChangeDisplay(1024, 768, 32);
    world.Poll();
    EXPECT_EQ(world.Device().desktopMode, PixelMode::k32Bit);
    EXPECT_EQ(s->pixelMode, PixelMode::k8Bit) << "a deeper desktop does not change the drawing";
    EXPECT_EQ(world.streams.error.Text(), "Bit depth change :1\n");
    // The log is emptied so that the next comparison sees the driver change alone.
    world.streams.error.Clear();

    ASSERT_EQ(world.Device().SwitchDriver(DriverType::kCds, PixelMode::k16Bit), 1);
    EXPECT_EQ(s->pixelMode, PixelMode::k16Bit);
    EXPECT_EQ(world.streams.error.Text(), "Driver change :3\n");
    EXPECT_TRUE(movie->IsOpen());
    Paint(*s, CRect(32, 32, 0, 0), [](int, int, std::uint8_t* p) { Put16(p, Pixel555(4, 8, 12)); });
    movie->Flush(nullptr);
    EXPECT_EQ(ReadClientPicture(movie->hwnd).At(31, 31), Shown555(4, 8, 12));

    // The surface now draws in 16 bits and the desktop offers 8, so the drawing mode must come
    // down. Going from 8 to 32 above left it as it was.
    plat::testing::ChangeDisplay(1024, 768, 8);
    world.Poll();
    EXPECT_EQ(s->pixelMode, PixelMode::k8Bit) << "a shallower desktop is followed";
    EXPECT_EQ(world.Device().GetPixelMode(), PixelMode::k8Bit);
}

TEST(MovieWindow, AnUnknownTypeLeavesNoPlayer) {
    DisplayWorld world;
    auto* movie = world.Open<CMovieWindow>(CRect(40, 24, 0, 0));
    EXPECT_EQ(movie->maskWidth, 40);
    EXPECT_EQ(movie->maskHeight, 24);
    EXPECT_NE(movie->map, nullptr);
    movie->SetMovieType(1);
    EXPECT_EQ(world.streams.error.Text(), "Invalid movie type specified\n");
    EXPECT_EQ(movie->movieType, MovieType::kNone);
    EXPECT_EQ(movie->IsPlaying(), 0);
    movie->SetMovieType(MovieType::kFilm);
    movie->PlayMovie(MakeResourceId(0, 1));
    EXPECT_EQ(movie->IsPlaying(), 0) << "no film player in this build";
    // Close drops the surface but not the object, which the world owns until it ends, so movie can
    // still be asked for its surface.
    movie->Close();
    EXPECT_EQ(movie->Surface(), nullptr);
}

} // namespace
} // namespace graphics_test
