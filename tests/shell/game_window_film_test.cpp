// The game window while a film plays: the film keys stop it, Exit closes the window at once,
// and drawing shows the film's frame instead of the view.
#include <gtest/gtest.h>

#include "graphics/film_fixture.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

class WithFilm : public ::testing::Test {
protected:
    WithFilm() {
        kalv::testkit::MovieSpec spec;
        spec.width = 32;
        spec.height = 32;
        graphics_test::FilmWriter film(spec);
        auto& movie = film.Movie();
        for (int i = 0; i < 8; ++i)
            movie.Frame(graphics_test::FlatFrame(32, 32, 32, 32, 32));
        film.End();
        kalv::testkit::CtrWriter ctr;
        ctr.Add("FILM1", ResourceType::kMovie, film.Build(), film.Header());
        // A constructor cannot hold a fatal assertion, so a failure here is reported and the setup
        // goes on.
        EXPECT_TRUE(world.OpenResources(ctr));
        window = world.OpenWindow();
        window->SetMovieType(MovieType::kFilm);
    }
    void Play() {
        // The id names entry 1 of file 0, the root file, which is where FILM1 was added.
        window->PlayMovie(MakeResourceId(0, 1));
        ASSERT_EQ(window->IsPlaying(), 1);
    }

    ShellWorld world;
    RecordingMakers makers;
    CGameWindow* window = nullptr;
};

TEST_F(WithFilm, TheFilmKeysStopItOnlyWhileItPlays) {
    struct Case {
        const char* what;
        ProcessorId processor;
        std::uint32_t key;
        bool stops;
    } cases[] = {
        {"cancel in the front end", PROC_FRONTEND, 93, true},
        {"access in the front end", PROC_FRONTEND, 106, true},
        {"cancel in the intro is left to the intro", PROC_INTRO, 93, false},
        {"access in the intro", PROC_INTRO, 106, true},
        {"another key", PROC_FRONTEND, 1, false},
    };
    for (const Case& c : cases) {
        g_ProcessorSwitch.Switch(c.processor);
        Play();
        // Send gives 1 when the window used the key to stop the film and 0 when it did not. Key 93
        // differs by processor: it stops the film in the front end but not in the intro.
        EXPECT_EQ(world.Send(kMsgKeyDown, c.key), c.stops ? 1 : 0) << c.what;
        EXPECT_EQ(window->IsPlaying(), c.stops ? 0 : 1) << c.what;
        // Some cases leave the film running, so it is stopped here and the next Play starts
        // afresh.
        window->StopMovie();
    }
    // The action moves from key 93 to key 20. The old key is sent first, while the film plays, and
    // must leave it running so that the new key has something to stop. The binding is global, so
    // it is put back at the end.
    g_KeyBindings[kActionCancelConfirmSpeech] = 20;
    g_ProcessorSwitch.Switch(PROC_FRONTEND);
    Play();
    EXPECT_EQ(world.Send(kMsgKeyDown, 93), 0) << "the binding, not the key, counts";
    EXPECT_EQ(world.Send(kMsgKeyDown, 20), 1);
    g_KeyBindings[kActionCancelConfirmSpeech] = 93;
}

TEST_F(WithFilm, ExitDuringAFilmClosesTheWindowAtOnce) {
    g_ProcessorSwitch.Switch(PROC_FRONTEND);
    Play();
    EXPECT_EQ(world.Send(kMsgMenuCommand, 1), 1);
    EXPECT_FALSE(window->IsOpen());
    EXPECT_EQ(g_ExitAllowed, 1) << "no quit confirmation";
}

TEST_F(WithFilm, DrawingShowsTheFilmInsteadOfTheView) {
    g_ProcessorSwitch.Switch(PROC_GAME);
    Play();
    // Emptied after the switch and the start of the film, so that only the drawing can add to it.
    CallLog().clear();
    window->Flush(nullptr);
    EXPECT_TRUE(CallLog().empty()) << "the view is not drawn";
    window->StopMovie();
    window->Flush(nullptr);
    // The whole log is compared, so after the film one Flush must render the view exactly once and
    // record nothing else.
    EXPECT_EQ(CallLog(), std::vector<std::string>{"2:view Render"});
}

} // namespace
} // namespace shell_test
