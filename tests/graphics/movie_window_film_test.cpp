// Films in movie windows: the frames reach the window's client area in 16-bit and 8-bit
// modes and across a driver switch, the ring's debug bars, and films stopped, closed and
// dropped while they play. Reads complete at once here (no file thread).
#include <gtest/gtest.h>

#include "film_fixture.h"
#include "graphics/film_frame_command.h"
#include "graphics/movie_window.h"

namespace graphics_test {
namespace {

using plat::testing::ReadClientPicture;

// The audio fields keep their defaults, which make a film without sound, so its frames are paced
// by the clock that the tests advance.
MovieSpec Video(std::uint16_t w, std::uint16_t h) {
    MovieSpec s;
    s.hasVideo = 1;
    s.width = w;
    s.height = h;
    return s;
}

// Left half grey (luma 32, no colour difference), right half luma 63 with U 63 and V 0.
FilmFrame Halves() {
    // Plane 0 is luma at full width and the other two are colour at half width, so the middle lies
    // at column 16 in the first and at column 8 in the others. In the colour planes 32 is the
    // neutral value.
    return MakeFrame(32, 32, 0, [](int p, std::uint32_t x, std::uint32_t) {
        const bool right = x >= (p == 0 ? 16u : 8u);
        return p == 0 ? (right ? 63 : 32) : p == 1 ? (right ? 63 : 32) : (right ? 0 : 32);
    });
}

// The writer is returned still open: each caller builds its own writer from it and calls End for
// the finished film.
FilmWriter TwoFrames() {
    FilmWriter film(Video(32, 32));
    // The second frame brightens the grey half by 20.
    film.Movie().Frame(Halves()).Frame(
        MakeFrame(32, 32, FilmFrameFlag::kDelta, [](int p, std::uint32_t x, std::uint32_t) {
            // A delta frame stores differences. Luma in the left half goes from 32 to 52, and the
            // zeros leave the right half and both colour planes as the first frame set them.
            return kalv::testkit::DeltaValue(p == 0 && x < 16 ? 20 : 0);
        }));
    return film;
}

class MovieWindowFilm : public ::testing::Test {
protected:
    // Setting the film type is what gives the window its player; a window opened without this step
    // has none, and its film calls do nothing.
    CMovieWindow* Window(const CRect& rect) {
        auto* movie = world.Open<CMovieWindow>(rect);
        movie->SetMovieType(MovieType::kFilm);
        return movie;
    }
    // The clock moves before the flush, because the flush steps the film and brings the due frame
    // to the client area. With the default of 0 it shows what is due at the present moment.
    void Show(CMovieWindow* movie, std::uint32_t ms = 0) {
        world.clock.Advance(ms);
        movie->Flush(nullptr);
    }

    FilmWorld world;
};

TEST_F(MovieWindowFilm, EachFrameReachesTheClientArea) {
    world.Films({FilmWriter(TwoFrames()).End()});
    CMovieWindow* movie = Window(CRect(32, 32, 0, 0));
    ASSERT_EQ(movie->Surface()->pixelMode, PixelMode::k16Bit);
    movie->PlayMovie(world.Id());
    EXPECT_EQ(movie->IsPlaying(), 1);
    Show(movie);
    Picture shown = ReadClientPicture(movie->hwnd);
    // Luma has 6 bits and a shown channel 5, so grey luma 32 comes out as 16. In the right half V
    // 0 pulls red down to 9, while green and blue run over the top and are held at 31.
    EXPECT_EQ(shown.At(0, 0), Shown555(16, 16, 16));
    EXPECT_EQ(shown.At(15, 31), Shown555(16, 16, 16));
    EXPECT_EQ(shown.At(16, 0), Shown555(9, 31, 31));
    EXPECT_EQ(shown.At(31, 31), Shown555(9, 31, 31));

    // The second frame falls due between 30 and 66 ms after the first: this step stops short of
    // it, and the 36 ms of the next one bring the total to 66.
    Show(movie, 30);
    EXPECT_EQ(ReadClientPicture(movie->hwnd).At(0, 0), Shown555(16, 16, 16)) << "not due yet";
    Show(movie, 36);
    shown = ReadClientPicture(movie->hwnd);
    // Luma 32 + 20 = 52, shown as 26.
    EXPECT_EQ(shown.At(0, 0), Shown555(26, 26, 26));
    EXPECT_EQ(shown.At(31, 0), Shown555(9, 31, 31));

    // The next frame time finds the end marker instead of a picture. The film stops there, but
    // nothing may clear the window.
    Show(movie, 66);
    EXPECT_EQ(movie->IsPlaying(), 0) << "the end marker ends it";
    EXPECT_EQ(ReadClientPicture(movie->hwnd).At(0, 0), Shown555(26, 26, 26))
        << "the last frame stays";
    EXPECT_EQ(g_pFilmFrame, g_pFilmFrameCommand);
    EXPECT_EQ(g_pFilmFrameCommand->armed, 0) << "a drawn command disarms itself";
}

TEST_F(MovieWindowFilm, AFrameLargerThanTheWindowIsCutToIt) {
    world.Films({FilmWriter(TwoFrames()).End()});
    CMovieWindow* movie = Window(CRect(20, 12, 0, 0));
    movie->PlayMovie(world.Id());
    Show(movie);
    const Picture shown = ReadClientPicture(movie->hwnd);
    // The frame is cut and not scaled: columns 15 and 19 still lie on either side of the edge at
    // column 16. Scaled from 32 to 20 columns, the edge would fall at column 10 and this pixel
    // would be coloured.
    EXPECT_EQ(shown.At(15, 11), Shown555(16, 16, 16));
    EXPECT_EQ(shown.At(19, 11), Shown555(9, 31, 31));
}

TEST(MovieWindowFilmBars, TheRingsDebugBarsShowItsBlocks) {
    // An 8-bit surface lets the bars be compared directly as palette indices.
    FilmWorld world{WorldOptions(8)};
    // The switch is there while the window and its player are made and is removed before the film
    // plays, so its value has to be taken by then.
    COptionRecord* option = SubSystemManager().Options().AddSwitch("moviedebug", 1, 128);
    world.Films({FilmWriter(TwoFrames()).End()});
    auto* movie = world.Open<CMovieWindow>(CRect(320, 48, 0, 0));
    movie->SetMovieType(MovieType::kFilm);
    SubSystemManager().Options().Remove(option);
    movie->PlayMovie(world.Id());
    movie->Flush(nullptr);
    // One block of film: its bar shows filled, the other 19 idle; bars 13 wide, 16 apart, 16
    // high from row 20.
    CRawSurface& s = *movie->Surface();
    ASSERT_EQ(s.pixelMode, PixelMode::k8Bit);
    // The rows are read straight from the surface's memory, so it stays locked until the last bar
    // has been checked.
    s.LockPixels(0);
    const auto pixel = [&](int x, int y) { return s.lines.Row(y)[x]; };
    EXPECT_EQ(pixel(0, 20), MovieBarColour::kFilled);
    EXPECT_EQ(pixel(12, 35), MovieBarColour::kFilled);
    EXPECT_NE(pixel(13, 20), MovieBarColour::kFilled) << "the gap";
    EXPECT_NE(pixel(0, 19), MovieBarColour::kFilled);
    EXPECT_NE(pixel(0, 36), MovieBarColour::kFilled);
    // Bar 19 starts at column 304 and ends at 316, so the last gap checked, column 317, is still
    // inside the 320 columns of the window.
    for (int bar = 1; bar < 20; ++bar) {
        EXPECT_EQ(pixel(16 * bar, 20), MovieBarColour::kIdle) << bar;
        EXPECT_EQ(pixel(16 * bar + 12, 35), MovieBarColour::kIdle) << bar;
        EXPECT_NE(pixel(16 * bar + 13, 35), MovieBarColour::kIdle) << bar;
    }
    s.UnlockPixels(0);
}

TEST_F(MovieWindowFilm, APalettesRowsBecomeTheDecodersPalette) {
    kalv::testkit::CtrWriter ctr;
    ctr.Add("PAL", ResourceType::kPalette, kalv::testkit::PaletteData({{1, 2, 3}, {4, 5, 6}}));
    ctr.Add("CLUT", ResourceType::kClut, kalv::testkit::ClutData({{7, 8, 9}}));
    ASSERT_TRUE(world.OpenResources(ctr));
    CMoviePlayer& player = world.Player();
    EXPECT_EQ(player.GetPalette(), nullptr);
    // Resource ids follow the order in which the resources were added: 1 is the palette, 2 the
    // colour table.
    struct Case {
        ResourceId id;
        std::uint32_t type;
        std::vector<PaletteEntry> rows;
    } cases[] = {{FilmWorld::Id(1), ResourceType::kPalette, {{1, 2, 3, 0}, {4, 5, 6, 0}}},
                 {FilmWorld::Id(2), ResourceType::kClut, {{7, 8, 9, 0}}}};
    for (const Case& c : cases) {
        // The second case has one row where the first had two. Its entry 1 must come from the
        // working palette again and not keep 4, 5, 6 from the case before.
        player.SetPaletteFromResource(ResourceOf(world.vezRes->Get(c.id, c.type, 1)));
        ASSERT_NE(player.GetPalette(), nullptr);
        const auto* palette =
            reinterpret_cast<const PaletteEntry*>(BlockBytes(player.GetPalette()));
        for (std::size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(palette[i], c.rows[i]) << i;
        // The tables after the rows are not taken for colours: the rest is the working palette.
        EXPECT_EQ(palette[c.rows.size()], g_Colours.workingPalette[c.rows.size()]);
        EXPECT_EQ(palette[255], g_Colours.workingPalette[255]);
    }
}

TEST_F(MovieWindowFilm, StoppingClosingOrDroppingThePlayerEndsTheFilm) {
    FilmWriter film(Video(32, 32));
    film.Movie();
    // Fifty frames outlast the two steps below, so each ending meets a film in mid-play and not
    // one that has run out.
    for (int i = 0; i < 50; ++i)
        film.Frame(Halves());
    world.Films({film.End()});
    struct Ending {
        const char* what;
        std::function<void(CMovieWindow*)> end;
    } endings[] = {
        {"StopMovie", [](CMovieWindow* m) { m->StopMovie(); }},
        {"closing the window", [](CMovieWindow* m) { m->Close(); }},
        {"another movie type", [](CMovieWindow* m) { m->SetMovieType(MovieType::kNone); }},
        {"a new player", [](CMovieWindow* m) { m->SetMovieType(MovieType::kFilm); }},
    };
    // The endings share one world and one film resource, so a reference or read setting left
    // behind by one would also spoil the next.
    for (const Ending& e : endings) {
        CMovieWindow* movie = Window(CRect(32, 32, 0, 0));
        movie->PlayMovie(world.Id());
        Show(movie);
        Show(movie, 66);
        ASSERT_EQ(movie->IsPlaying(), 1) << e.what;
        CMovieStream* ring = movie->Player()->Ring();
        // The ring is looked at before the ending and not after it, since an ending that drops the
        // player can take the ring with it.
        ASSERT_TRUE(ring->IsActive());
        e.end(movie);
        EXPECT_EQ(movie->IsPlaying(), 0) << e.what;
        EXPECT_EQ(world.vezRes->GetAsync(), 0) << e.what << ": the read setting comes back";
        CResource* resource = ResourceOf(world.vezRes->Find(world.Id()));
        ASSERT_NE(resource, nullptr);
        EXPECT_EQ(resource->ReferenceCount(), 0u) << e.what << ": the film is given back";
    }
    // Without a player the window's film calls do nothing.
    CMovieWindow* plain = world.Open<CMovieWindow>(CRect(8, 8, 0, 0));
    // This window was never given a movie type, so Player is null and both calls have to cope with
    // that.
    plain->PlayMovie(world.Id());
    plain->StopMovie();
    EXPECT_EQ(plain->IsPlaying(), 0);
    EXPECT_EQ(plain->Player(), nullptr);
}

TEST(MovieWindowFilmModes, ADriverSwitchTakesTheFramesIntoTheNewPixelMode) {
    FilmWorld eightBit{WorldOptions(8)};
    eightBit.Films({FilmWriter(TwoFrames()).End()});
    auto* movie = eightBit.Open<CMovieWindow>(CRect(32, 32, 0, 0));
    movie->SetMovieType(MovieType::kFilm);
    ASSERT_EQ(movie->Surface()->pixelMode, PixelMode::k8Bit);
    movie->PlayMovie(eightBit.Id());
    movie->Flush(nullptr);
    // Grey 128 is in the grey ramp of the system palette.
    EXPECT_EQ(ReadClientPicture(movie->hwnd).At(0, 0), Rgb(128, 128, 128));

    // A deeper desktop is passed on as mode 1; the surface still takes palette indices.
    plat::testing::ChangeDisplay(1024, 768, 32);
    // The display change reaches the device when messages are polled.
    eightBit.Poll();
    // The clock stands still in this test, so no new frame falls due. Marking the whole surface
    // makes the flush bring the first frame to the window again.
    movie->Surface()->UpdateRect(CRect(32, 32, 0, 0));
    movie->Flush(nullptr);
    EXPECT_EQ(ReadClientPicture(movie->hwnd).At(0, 0), Rgb(128, 128, 128));

    ASSERT_EQ(eightBit.Device().SwitchDriver(DriverType::kCds, PixelMode::k16Bit), 1);
    // The messages were not read earlier in the test, so both are expected here, the depth change
    // ahead of the driver change.
    EXPECT_EQ(eightBit.Errors(), "Bit depth change :1\nDriver change :3\n");
    movie->Surface()->UpdateRect(CRect(32, 32, 0, 0));
    movie->Flush(nullptr);
    // The same first frame now arrives as 5:5:5 pixels, so the coloured half can be checked
    // exactly too, without a nearest palette entry in between.
    EXPECT_EQ(ReadClientPicture(movie->hwnd).At(0, 0), Shown555(16, 16, 16));
    EXPECT_EQ(ReadClientPicture(movie->hwnd).At(31, 0), Shown555(9, 31, 31));
}

} // namespace
} // namespace graphics_test
