// The demo set's films played as the game plays them: each from the CD in a headless movie
// window, to its end, its pictures decoded and its sound blocks reaching the DirectSound
// stream (PCM and IMA ADPCM tracks alike).
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "demo_world.h"
#include "graphics/film_fixture.h"
#include "graphics/movie_window.h"
#include "plat/testing/gdi.h"
#include "plat/testing/sound.h"
#include "sound/directsound_driver.h"
#include "sound/sound_selector.h"
#include "support/sound_subsystem.h"

namespace demo_test {
namespace {

namespace id = kalv::testkit::demo_id;

class DemoFilms : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(cd.Open(*world.vezRes)) << world.Errors();
        world.Driver().SizeFromResources();
        window = world.Open<CMovieWindow>(CRect(320, 240, 0, 0));
        window->SetMovieType(MovieType::kFilm);
        devices.OfferDirectSound(4, 5);
        ASSERT_EQ(g_pSoundSelector->CreateDriver(SoundDevice::kDirectSound, window,
                                                 SoundOption::kVolumeAndPan),
                  1);
    }
    // Time passes: the devices follow it, POLL services the driver, the window shows what is
    // due.
    void Pass(std::uint32_t ms) {
        world.clock.Advance(ms);
        devices.Step();
        POLL();
        window->Flush(nullptr);
    }
    // The lit pixels of the window's client area.
    int LitPixels() {
        const plat::testing::Picture shown = plat::testing::ReadClientPicture(window->hwnd);
        int lit = 0;
        for (int y = 0; y < 240; y += 2)
            for (int x = 0; x < 320; x += 2)
                lit += shown.At(x, y) != plat::testing::Rgb(0, 0, 0) ? 1 : 0;
        return lit;
    }
    // Whether the film's stream holds any sound now.
    bool StreamHoldsSound() {
        const auto buffers = devices.DirectSound().Secondary();
        if (buffers.empty()) return false;
        const auto& data = buffers.back().data;
        return std::any_of(data.begin(), data.end(), [](std::uint8_t b) { return b != 0; });
    }

    graphics_test::FilmWorld world;
    DemoCd cd{world.drive.drives};
    plat::testing::SoundDevices devices;
    kalv::test::SoundSubsystem sound;
    CMovieWindow* window = nullptr;
};

TEST_F(DemoFilms, EachFilmPlaysToItsEndWithItsSound) {
    std::vector<std::uint32_t> films(std::begin(id::kIntroFilms), std::end(id::kIntroFilms));
    films.push_back(id::kClosingFilm);
    for (std::uint32_t film : films) {
        window->PlayMovie(film);
        ASSERT_EQ(window->IsPlaying(), 1) << std::hex << film << world.Errors();
        ASSERT_TRUE(window->Player()->Decoder()->HasAudio()) << std::hex << film;
        std::uint32_t frames = 0;
        bool heard = false;
        for (int i = 0; i < 600 && window->IsPlaying(); ++i) {
            Pass(22);
            if (window->IsPlaying())
                frames = std::max(frames, window->Player()->Decoder()->FrameCount());
            heard = heard || StreamHoldsSound();
        }
        EXPECT_EQ(window->IsPlaying(), 0) << std::hex << film << " did not end";
        EXPECT_GE(frames, 30u) << std::hex << film;
        EXPECT_TRUE(heard) << std::hex << film << ": no sound reached the stream";
        EXPECT_GT(LitPixels(), 20) << std::hex << film << ": its last frame shows";
    }
    EXPECT_EQ(world.Errors(), "");
}

} // namespace
} // namespace demo_test
