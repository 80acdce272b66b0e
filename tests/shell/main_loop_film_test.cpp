// Films in the game window: played to their end at the film's own pace, ended when the window
// closes, and the ambience stopped around them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/film_fixture.h"
#include "graphics/movie_player.h"
#include "plat/testing/clock.h"
#include "port/numbered_data.h"
#include "shell/main_loop.h"
#include "shell_fixture.h"
#include "shell_sound.h"
#include "world/world_setup.h"

namespace shell_test {
namespace {

constexpr std::int32_t kFilm = 7;
// A film of eight frames on one clock (the other is eight films of a frame each).
constexpr std::int32_t kLongFilm = 8;

class FilmInWindow : public ::testing::Test {
protected:
    FilmInWindow() {
        kalv::testkit::MovieSpec spec;
        spec.width = 32;
        spec.height = 32;
        graphics_test::FilmWriter film(spec);
        for (int i = 0; i < 8; ++i)
            film.Movie().Frame(graphics_test::FlatFrame(32, 32, 32, 32, 32));
        film.End();
        graphics_test::FilmWriter longFilm(spec);
        longFilm.Movie();
        for (int i = 0; i < 8; ++i)
            longFilm.Frame(graphics_test::FlatFrame(32, 32, 32, 32, 32));
        longFilm.End();
        kalv::testkit::CtrWriter ctr;
        ctr.Add("FILM1", ResourceType::kMovie, film.Build(), film.Header());
        ctr.Add("FILM2", ResourceType::kMovie, longFilm.Build(), longFilm.Header());
        // The root reaches the world's sample bank, for the ambience around a film.
        for (std::uint32_t c = 0; c <= kalv::testkit::kSoundBankChild; ++c)
            ctr.AddChild("C:\\C" + std::to_string(c) + ".CTR");
        kalv::test::SaveSoundBankIn(world.drive.folder, kalv::testkit::TestSoundBank());
        EXPECT_TRUE(world.OpenResources(ctr));
        window = world.OpenWindow();
        list[kFilm] = MakeResourceId(0, 1);
        list[kLongFilm] = MakeResourceId(0, 2);
        g_FilmList = list;
        world.clock.SetStepPerPoll(10);
    }
    ~FilmInWindow() override {
        world.clock.SetStepPerPoll(0);
        plat::testing::SetPollHook({});
        g_FilmList = ResourceIdList;
    }

    ShellWorld world;
    RecordingMakers makers;
    CGameWindow* window = nullptr;
    ResourceId list[kFilmCount + 1] = {};
};

TEST_F(FilmInWindow, PlaysToItsEndAndGivesTheWindowBack) {
    g_FrameTimer.drawNext = 0;
    PlayFilmInWindow(kFilm, 1, 0, 0);
    EXPECT_EQ(window->IsPlaying(), 0);
    EXPECT_EQ(window->movieType, MovieType::kNone);
    EXPECT_EQ(g_FrameTimer.drawNext, 1);
    EXPECT_TRUE(window->IsOpen());
}

// Time passes only while the film's loop waits: it waits for each frame's time in one turn,
// and the frames still come 66 ms apart, as the film's own clock says.
TEST_F(FilmInWindow, EachFrameIsWaitedForInOneTurnAndTheFilmKeepsItsClock) {
    world.clock.SetStepPerPoll(0);
    world.clock.SetWaitsTakeTime(true);
    std::vector<plat::DWORD> seen; // when each new frame was first seen, at a POLL
    std::uint32_t frames = 0;
    int polls = 0;
    plat::testing::SetPollHook([&] {
        ++polls;
        CMoviePlayer* player = window->Player();
        if (player == nullptr || player->Decoder() == nullptr) return;
        if (player->Decoder()->FrameCount() == frames) return;
        frames = player->Decoder()->FrameCount();
        seen.push_back(world.clock.Now());
    });
    PlayFilmInWindow(kLongFilm, 1, 0, 0);
    plat::testing::SetPollHook({});
    ASSERT_EQ(seen.size(), 8u);
    // The last frame is seen when the film ends, which may come at once.
    for (std::size_t i = 1; i + 1 < seen.size(); ++i)
        EXPECT_EQ(seen[i] - seen[i - 1], 66u) << i;
    EXPECT_LT(polls, 40) << "a turn a frame, and a few while the film opens and ends";
}

TEST_F(FilmInWindow, EndsWhenTheWindowIsClosedMidFilm) {
    int polls = 0;
    plat::testing::SetPollHook([&] {
        if (++polls == 3 && window->IsOpen()) window->Close();
    });
    PlayFilmInWindow(kFilm, 1, 0, 0);
    EXPECT_FALSE(window->IsOpen());
    EXPECT_LT(polls, 10);
}

TEST_F(FilmInWindow, TheAmbienceStopsForTheFilmAndStartsAgain) {
    kalv::test::WorldSoundDevice<port_test::RecordingDriver> sound;
    g_CurrentDeck = kStartDeck;
    InstallSampleBank();
    ASSERT_NE(WorldSoundBank().first, 0u);
    const std::vector<ResourceId> beds = {kSampleBankFirst + 1, kSampleBankFirst + 2};
    for (const std::int32_t playing : {0, 1}) {
        SCOPED_TRACE(playing);
        if (playing) StartAmbience();
        sound.driver().plays.clear();
        sound.driver().stops.clear();
        PlayFilm(kFilm, 1, 0, 0);
        std::vector<ResourceId> started;
        for (const SoundRequest& r : sound.driver().plays)
            started.push_back(r.sample);
        EXPECT_EQ(sound.driver().stops, playing ? beds : std::vector<ResourceId>{});
        EXPECT_EQ(started, playing ? beds : std::vector<ResourceId>{});
        EXPECT_EQ(g_AmbiencePlaying, playing);
    }
}

} // namespace
} // namespace shell_test
