// Films in the game window: played to their end, ended when the window closes, and the
// ambience stopped around them.
#include <gtest/gtest.h>

#include "graphics/film_fixture.h"
#include "plat/testing/clock.h"
#include "port/numbered_data.h"
#include "shell/main_loop.h"
#include "shell_fixture.h"
#include "world/world_setup.h"

namespace shell_test {
namespace {

constexpr std::int32_t kFilm = 7;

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
        kalv::testkit::CtrWriter ctr;
        ctr.Add("FILM1", ResourceType::kMovie, film.Build(), film.Header());
        EXPECT_TRUE(world.OpenResources(ctr));
        window = world.OpenWindow();
        list[kFilm] = MakeResourceId(0, 1);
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
    for (const std::int32_t playing : {0, 1}) {
        world_pending::g_StopAmbienceCalls = 0;
        world_pending::g_StartAmbienceCalls = 0;
        g_AmbiencePlaying = playing;
        PlayFilm(kFilm, 1, 0, 0);
        EXPECT_EQ(world_pending::g_StopAmbienceCalls, playing);
        EXPECT_EQ(world_pending::g_StartAmbienceCalls, playing);
        EXPECT_EQ(g_AmbiencePlaying, playing);
    }
}

} // namespace
} // namespace shell_test
