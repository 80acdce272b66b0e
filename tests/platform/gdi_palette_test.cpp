// Logical palettes on the system palette: the 20 static colours, realisation in the
// foreground and the background, what 8-bit copies show through a palette, palette changes
// showing at once, and desktops without a palette.
#include "gdi_fixture.h"

namespace gdi_test {
namespace {

// A colour of the game's range for index i (12 to 245), never black and never static.
RGBQUAD GameQuad(int i) {
    // RGBQUAD lists blue first, then green, red and the reserved byte, so index 12 gives red 12,
    // green 243 and blue 6. GameColour holds the same formula as a single number, and the two must
    // change together.
    return {static_cast<BYTE>(i / 2), static_cast<BYTE>(255 - i), static_cast<BYTE>(i), 0};
}
std::uint32_t GameColour(int i) {
    return Rgb(i, 255 - i, i / 2);
}

class GdiPalette : public GdiTest {
protected:
    // The base SetUp comes first because it makes the fresh desktop, whose depth is then set to 8
    // bits. A test that needs another depth calls SetDesktop again itself.
    void SetUp() override {
        GdiTest::SetUp();
        plat::testing::SetDesktop(1024, 768, 8);
    }

    // The palette a windowed driver builds: the static colours at both ends from the system
    // palette, 12 to 231 its own colours as reserved entries, black elsewhere.
    static HPALETTE MakeGamePalette(HDC screen) {
        // The vector starts zeroed, which is what makes entries 10, 11 and 232 to 245 black with
        // no flags. Those match the system's static black and need no free entry, which leaves the
        // 220 entries from 12 to 231 that do. LOGPALETTE already contains one entry, so the buffer
        // has one to spare.
        std::vector<BYTE> memory(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
        auto* palette = reinterpret_cast<LOGPALETTE*>(memory.data());
        palette->palVersion = 0x300;
        palette->palNumEntries = 256;
        PALETTEENTRY* entries = palette->palPalEntry;
        EXPECT_EQ(GetSystemPaletteEntries(screen, 0, 10, entries), 10u);
        EXPECT_EQ(GetSystemPaletteEntries(screen, 246, 10, entries + 246), 10u);
        for (int i = 12; i < 232; ++i) {
            RGBQUAD q = GameQuad(i);
            // PALETTEENTRY starts with red where RGBQUAD starts with blue, so the components are
            // passed by name and not copied as a block.
            entries[i] = {q.rgbRed, q.rgbGreen, q.rgbBlue, PC_RESERVED};
        }
        return CreatePalette(palette);
    }

    // Entries keep their order and flags, because the tests predict which system entry each one
    // lands on. The caller owns the handle and deletes it.
    static HPALETTE MakePaletteOf(const std::vector<PALETTEENTRY>& colours) {
        std::vector<BYTE> memory(sizeof(LOGPALETTE) + colours.size() * sizeof(PALETTEENTRY));
        auto* palette = reinterpret_cast<LOGPALETTE*>(memory.data());
        palette->palVersion = 0x300;
        palette->palNumEntries = static_cast<WORD>(colours.size());
        std::copy(colours.begin(), colours.end(), palette->palPalEntry);
        return CreatePalette(palette);
    }

    // A 16 x 16 bitmap showing every index once, with the game's colour table: the system's
    // static colours, white at 10, black at 11, the game's colours from 12 to 245.
    static MemoryBitmap MakeEveryIndex() {
        std::vector<RGBQUAD> table(256);
        auto system = plat::testing::SystemPalette();
        for (int i = 0; i < 256; ++i) {
            const PALETTEENTRY& e = system[static_cast<std::size_t>(i)];
            table[static_cast<std::size_t>(i)] =
                i >= 12 && i < 246 ? GameQuad(i) : Quad(e.peRed, e.peGreen, e.peBlue);
        }
        // Entries 10 and 11 are not static, so what the loop read for them depends on the moment:
        // black before a realisation, the game's colours 12 and 13 after one. Fixed values give
        // the same table in both cases.
        table[10] = Quad(255, 255, 255);
        table[11] = Quad(0, 0, 0);
        MemoryBitmap bitmap = MakeBitmap(16, 16, 8, BI_RGB, table);
        // Index i lands at x = i % 16, y = i / 16, so 45 is at 13, 2 and 240 at 0, 15. The tests
        // use the same sums to find a pixel again. The caller must call Release on the result.
        for (int i = 0; i < 256; ++i)
            bitmap.Set8(i % 16, i / 16, static_cast<BYTE>(i));
        return bitmap;
    }

    // The flags are dropped, so a comparison looks at the colour alone.
    static std::uint32_t ColourOf(const PALETTEENTRY& e) {
        return Rgb(e.peRed, e.peGreen, e.peBlue);
    }
};

TEST_F(GdiPalette, TheSystemPaletteStartsWithTheTwentyStaticColours) {
    for (int bits : {8, 16}) {
        plat::testing::SetDesktop(1024, 768, bits);
        HDC screen = GetDC(nullptr);
        PALETTEENTRY entries[256];
        ASSERT_EQ(GetSystemPaletteEntries(screen, 0, 256, entries), 256u) << bits;
        EXPECT_EQ(ColourOf(entries[0]), Rgb(0, 0, 0));
        EXPECT_EQ(ColourOf(entries[7]), Rgb(192, 192, 192));
        EXPECT_EQ(ColourOf(entries[8]), Rgb(192, 220, 192));
        EXPECT_EQ(ColourOf(entries[9]), Rgb(166, 202, 240));
        EXPECT_EQ(ColourOf(entries[246]), Rgb(255, 251, 240));
        EXPECT_EQ(ColourOf(entries[247]), Rgb(160, 160, 164));
        EXPECT_EQ(ColourOf(entries[249]), Rgb(255, 0, 0));
        EXPECT_EQ(ColourOf(entries[255]), Rgb(255, 255, 255));
        for (int i = 10; i < 246; ++i)
            ASSERT_EQ(ColourOf(entries[i]), 0u) << i;
        // From 250 the palette has only entries 250 to 255 left, so 6 of the 10 asked for are
        // copied and the return value says so.
        EXPECT_EQ(GetSystemPaletteEntries(screen, 250, 10, entries), 6u) << "cut at the end";
        ReleaseDC(nullptr, screen);
    }
}

TEST_F(GdiPalette, RealisingInTheForegroundTakesTheFreeEntriesAndTellsEveryWindow) {
    // The order matters: the window made last is the active one, and its palette is realised as
    // the foreground's.
    HWND other = MakeCanvas(4, 4);
    HWND window = MakeCanvas(16, 16);
    ASSERT_EQ(GetActiveWindow(), window);
    HDC screen = GetDC(nullptr);
    HPALETTE palette = MakeGamePalette(screen);
    ASSERT_NE(palette, nullptr);
    HDC dc = GetDC(window);
    ASSERT_NE(SelectPalette(dc, palette, 0), nullptr);
    // The journal is emptied here so that the messages found below can come only from the
    // realisation that follows.
    window_test::Journal().clear();
    // The 220 reserved entries fill the free system entries in order from 10, so the game's index
    // i ends at system entry i - 2: 12 at 10 and 231 at 229. The static and black entries find
    // equal colours already there and add nothing to the count.
    EXPECT_EQ(RealizePalette(dc), 220u) << "entries 10 to 229 change";
    auto system = plat::testing::SystemPalette();
    EXPECT_EQ(ColourOf(system[9]), Rgb(166, 202, 240)) << "statics stay";
    EXPECT_EQ(ColourOf(system[246]), Rgb(255, 251, 240));
    EXPECT_EQ(ColourOf(system[10]), GameColour(12)) << "the first free entry";
    EXPECT_EQ(ColourOf(system[229]), GameColour(231));
    EXPECT_EQ(ColourOf(system[230]), 0u);
    for (HWND top : {window, other}) {
        // The message's wParam names the window that realised its palette, so a window can tell
        // its own change from another's.
        auto seen = Last(top, WM_PALETTECHANGED);
        EXPECT_EQ(seen.wParam, reinterpret_cast<WPARAM>(window));
    }
    window_test::Journal().clear();
    EXPECT_EQ(RealizePalette(dc), 0u) << "nothing changes the second time";
    EXPECT_TRUE(MessagesOf(other, {WM_PALETTECHANGED}).empty());

    // An 8-bit copy goes through the palette: its colours and the statics exactly, the colours
    // the palette lacks (232 to 245) as the nearest of its entries.
    MemoryBitmap every = MakeEveryIndex();
    EXPECT_TRUE(BitBlt(dc, 0, 0, 16, 16, every.dc, 0, 0, SRCCOPY));
    Picture shown = plat::testing::ReadClientPicture(window);
    for (int i = 12; i < 232; ++i)
        ASSERT_EQ(shown.At(i % 16, i / 16), GameColour(i)) << i;
    EXPECT_EQ(shown.At(8, 0), Rgb(192, 220, 192));
    EXPECT_EQ(shown.At(10, 0), Rgb(255, 255, 255));
    // Index 240 is red 240, green 15, blue 120 in the bitmap's table. The palette's own entries
    // end at 231, which is 231, 24, 115 and differs by just 9, 9 and 5.
    EXPECT_EQ(shown.At(240 % 16, 240 / 16), GameColour(231));
    ReleaseDC(window, dc);
    ReleaseDC(nullptr, screen);
    every.Release();
    DeleteObject(palette);
    ExpectNothingLeft();
}

TEST_F(GdiPalette, WithoutARealisedPaletteOnlyTheStaticColoursShow) {
    HWND window = MakeCanvas(16, 16);
    MemoryBitmap every = MakeEveryIndex();
    BlitToWindow(window, every);
    Picture shown = plat::testing::ReadClientPicture(window);
    // The window's context still has the default palette, so the static colours are all there is
    // to match. Index 12 is 12, 243, 6, which lies 12, 12 and 6 away from pure green.
    EXPECT_EQ(shown.At(12, 0), Rgb(0, 255, 0)) << "the game's 12 is nearest to green";
    EXPECT_EQ(shown.At(7, 0), Rgb(192, 192, 192));
    every.Release();
}

TEST_F(GdiPalette, APaletteChangeShowsAtOnceOnWhatIsDrawn) {
    HWND window = MakeCanvas(16, 16);
    HDC screen = GetDC(nullptr);
    HPALETTE palette = MakeGamePalette(screen);
    HDC dc = GetDC(window);
    SelectPalette(dc, palette, 0);
    RealizePalette(dc);
    MemoryBitmap every = MakeEveryIndex();
    BitBlt(dc, 0, 0, 16, 16, every.dc, 0, 0, SRCCOPY);

    // Another program takes the free entries for greys: the game's pixels turn grey.
    std::vector<PALETTEENTRY> greys;
    // There are 236 greys because that is the number of entries between the statics, 10 to 245.
    // Grey i goes to system entry 10 + i, and the game's pixel 12, drawn as system entry 10,
    // therefore takes grey 0.
    for (int i = 0; i < 236; ++i)
        greys.push_back({static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0});
    plat::testing::OtherProgramRealizesPalette(greys);
    Picture shown = plat::testing::ReadClientPicture(window);
    EXPECT_EQ(shown.At(12, 0), Rgb(0, 0, 0)) << "system entry 10 holds the first grey";
    EXPECT_EQ(shown.At(13, 0), Rgb(1, 1, 1));
    EXPECT_EQ(shown.At(7, 0), Rgb(192, 192, 192)) << "statics stay";
    // Clearing the journal and then pumping shows that the other program's change reaches this
    // window through its message queue, after the colours on the screen have already changed.
    window_test::Journal().clear();
    Pump();
    EXPECT_EQ(Last(window, WM_PALETTECHANGED).wParam,
              reinterpret_cast<WPARAM>(plat::testing::OtherProgramWindow()));

    // Realising again brings the colours back.
    EXPECT_EQ(RealizePalette(dc), 220u);
    // Nothing is drawn again before this read. The pixel still refers to system entry 10, so
    // refilling that entry is enough to restore its colour.
    EXPECT_EQ(plat::testing::ReadClientPicture(window).At(12, 0), GameColour(12));
    ReleaseDC(window, dc);
    ReleaseDC(nullptr, screen);
    every.Release();
    DeleteObject(palette);
}

TEST_F(GdiPalette, TheBackgroundGetsOnlyWhatTheForegroundLeft) {
    HWND behind = MakeCanvas(4, 4);
    HWND front = MakeCanvas(4, 4);
    // PC_NOCOLLAPSE asks for an unused system entry instead of a match with an equal colour, so
    // the counts below show how many entries were free.
    std::vector<PALETTEENTRY> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back({static_cast<BYTE>(100 + i), 7, 7, PC_NOCOLLAPSE});
    std::vector<PALETTEENTRY> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back({7, static_cast<BYTE>(100 + i), 7, PC_NOCOLLAPSE});
    HPALETTE small = MakePaletteOf(ten);
    HPALETTE larger = MakePaletteOf(twenty);
    HDC screen = GetDC(nullptr);
    HPALETTE game = MakeGamePalette(screen);
    HDC behindDc = GetDC(behind);
    HDC frontDc = GetDC(front);

    SelectPalette(behindDc, small, 0);
    EXPECT_EQ(RealizePalette(behindDc), 10u) << "everything is free at first";
    SelectPalette(frontDc, game, 0);
    // The foreground's 220 colours go to entries 10 to 229 and overwrite the ten that the small
    // palette had just placed there. Entries 230 to 245 are the 16 that remain.
    EXPECT_EQ(RealizePalette(frontDc), 220u) << "the foreground takes what it needs";
    EXPECT_EQ(RealizePalette(behindDc), 10u) << "the background takes from the 16 left";
    EXPECT_EQ(ColourOf(plat::testing::SystemPalette()[230]), Rgb(100, 7, 7));
    SelectPalette(behindDc, larger, 0);
    // The small palette keeps 230 to 239 although it is no longer selected here, so the twenty
    // colours compete for 240 to 245.
    EXPECT_EQ(RealizePalette(behindDc), 6u) << "only the 6 that no palette holds";

    // A context forced into the background keeps to what is free: the small palette finds
    // its own entries again and takes none of the foreground's.
    SelectPalette(frontDc, small, 1);
    // The last argument of SelectPalette was 1, so even the active window's context is treated as
    // background. Its ten colours are still at 230 to 239, and nothing has to change.
    EXPECT_EQ(RealizePalette(frontDc), 0u);
    EXPECT_EQ(ColourOf(plat::testing::SystemPalette()[10]), GameColour(12));

    ReleaseDC(behind, behindDc);
    ReleaseDC(front, frontDc);
    ReleaseDC(nullptr, screen);
    for (HPALETTE p : {small, larger, game})
        DeleteObject(p);
    ExpectNothingLeft();
}

TEST_F(GdiPalette, OnlyAWindowOnAPaletteDesktopChangesTheSystemPalette) {
    HWND window = MakeCanvas(4, 4);
    HDC screen = GetDC(nullptr);
    HPALETTE palette = MakeGamePalette(screen);
    // This part runs while the desktop still has 8 bits, so the zero below is due to the memory
    // context and not to the depth.
    HDC memory = CreateCompatibleDC(nullptr);
    SelectPalette(memory, palette, 0);
    EXPECT_EQ(RealizePalette(memory), 0u) << "a memory context";

    plat::testing::SetDesktop(1024, 768, 16);
    HDC dc = GetDC(window);
    SelectPalette(dc, palette, 0);
    window_test::Journal().clear();
    EXPECT_EQ(RealizePalette(dc), 0u) << "a desktop without a palette";
    EXPECT_EQ(ColourOf(plat::testing::SystemPalette()[10]), 0u);
    EXPECT_TRUE(MessagesOf(window, {WM_PALETTECHANGED}).empty());
    EXPECT_EQ(GetSystemPaletteUse(dc), SYSPAL_ERROR);
    EXPECT_EQ(SetSystemPaletteUse(dc, SYSPAL_NOSTATIC), SYSPAL_ERROR);
    // A handle that names no context gives the error value, which is distinct from the 0 of a
    // realisation that changed nothing.
    EXPECT_EQ(RealizePalette(reinterpret_cast<HDC>(0x77)), 0xFFFFFFFFu);
    ReleaseDC(window, dc);
    ReleaseDC(nullptr, screen);
    DeleteDC(memory);
    DeleteObject(palette);
}

TEST_F(GdiPalette, WithoutStaticColoursOnlyBlackAndWhiteStay) {
    HWND window = MakeCanvas(4, 4);
    HDC dc = GetDC(window);
    std::vector<PALETTEENTRY> colours;
    for (int i = 0; i < 254; ++i)
        colours.push_back({static_cast<BYTE>(i + 1), 50, 50, PC_NOCOLLAPSE});
    HPALETTE palette = MakePaletteOf(colours);
    EXPECT_EQ(GetSystemPaletteUse(dc), SYSPAL_STATIC);
    // This has to come before the realisation. With the statics in place only 236 entries would be
    // free, while now 1 to 254 are, one for each of the 254 colours. Colour i has red i + 1 and
    // lands at entry i + 1, so an entry's red equals its index.
    EXPECT_EQ(SetSystemPaletteUse(dc, SYSPAL_NOSTATIC), SYSPAL_STATIC);
    SelectPalette(dc, palette, 0);
    EXPECT_EQ(RealizePalette(dc), 254u);
    auto system = plat::testing::SystemPalette();
    EXPECT_EQ(ColourOf(system[1]), Rgb(1, 50, 50));
    EXPECT_EQ(ColourOf(system[0]), 0u);
    EXPECT_EQ(ColourOf(system[255]), Rgb(255, 255, 255));

    EXPECT_EQ(SetSystemPaletteUse(dc, SYSPAL_STATIC), SYSPAL_NOSTATIC);
    system = plat::testing::SystemPalette();
    EXPECT_EQ(ColourOf(system[1]), Rgb(128, 0, 0)) << "the statics come back";
    EXPECT_EQ(ColourOf(system[10]), Rgb(10, 50, 50)) << "the rest stays";
    ReleaseDC(window, dc);
    DeleteObject(palette);
}

TEST_F(GdiPalette, BadPalettesAreRefusedAndADeletedOneLeavesItsContexts) {
    struct Case {
        WORD version;
        int entries;
        bool made;
    } cases[] = {{0x300, 1, true},
                 {0x300, 1024, true},
                 {0x200, 16, false},
                 {0x300, 0, false},
                 {0x300, 1025, false}};
    for (const Case& c : cases) {
        // The buffer is sized for the largest case, 1025 entries, so even a call that read all the
        // entries claimed would stay inside it.
        std::vector<BYTE> memory(sizeof(LOGPALETTE) + 1025 * sizeof(PALETTEENTRY));
        auto* palette = reinterpret_cast<LOGPALETTE*>(memory.data());
        palette->palVersion = c.version;
        palette->palNumEntries = static_cast<WORD>(c.entries);
        HPALETTE made = CreatePalette(palette);
        EXPECT_EQ(made != nullptr, c.made) << c.version << " " << c.entries;
        if (made) DeleteObject(made);
    }
    EXPECT_EQ(CreatePalette(nullptr), nullptr);

    HWND window = MakeCanvas(4, 4);
    HDC dc = GetDC(window);
    HPALETTE palette = MakePaletteOf({{1, 2, 3, PC_NOCOLLAPSE}});
    HPALETTE stock = SelectPalette(dc, palette, 0);
    ASSERT_NE(stock, nullptr);
    // The palette is still selected into the context at this point. Deleting it succeeds all the
    // same, and the next SelectPalette reports the default palette as the previous one.
    EXPECT_TRUE(DeleteObject(palette));
    HPALETTE other = MakePaletteOf({{4, 5, 6, 0}});
    EXPECT_EQ(SelectPalette(dc, other, 0), stock) << "the default palette took its place";
    EXPECT_EQ(SelectPalette(dc, palette, 0), nullptr) << "it is gone";
    ReleaseDC(window, dc);
    DeleteObject(other);
    ExpectNothingLeft();
}

} // namespace
} // namespace gdi_test
