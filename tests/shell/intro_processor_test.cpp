// The intro: its five films in order inside one Process, Escape skipping the rest, the window's
// film keys stopping only the film that plays, films switched off, a window closed mid-film,
// and the view blanking the screen behind the films.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/film_fixture.h"
#include "graphics/movie_player.h"
#include "graphics/movie_stream.h"
#include "graphics/primitives.h"
#include "plat/testing/clock.h"
#include "port/graphics_glue.h"
#include "port/numbered_data.h"
#include "port/pad_words.h"
#include "shell/intro_processor.h"
#include "shell/key_pad.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

// The intro's films as the film list names them, each its own resource.
constexpr std::int32_t kFilms[] = {179, 180, 181, 182, 146};

// Runs the intro processor against five tiny generated films and checks which of them start, what
// Process answers and which processor comes next. The constructor builds the films, points the
// global film list at the fixture's own table and installs a poll hook. While a film plays, each
// poll of the clock reaches OnPoll, which records the film and can fire a test's action in the
// middle of it. RunIntro has to come after the fixture is set up, because the Switch inside it
// uses the maker registered there.
class Intro : public ::testing::Test {
protected:
    Intro() {
        kalv::testkit::CtrWriter ctr;
        for (int i = 0; i < 5; ++i) {
            kalv::testkit::MovieSpec spec;
            spec.width = 32;
            spec.height = 32;
            graphics_test::FilmWriter film(spec);
            for (int f = 0; f < 6; ++f)
                film.Movie().Frame(graphics_test::FlatFrame(32, 32, 32, 32, 32));
            film.End();
            ctr.Add("FILM" + std::to_string(i), ResourceType::kMovie, film.Build(), film.Header());
            // Resource numbers run 1 to 5 in playing order, whatever the film's own number: film
            // 179 gets 1 and film 146 gets 5. The tests compare against these small numbers.
            list[kFilms[i]] = MakeResourceId(0, static_cast<std::uint16_t>(i + 1));
        }
        EXPECT_TRUE(world.OpenResources(ctr));
        window = world.OpenWindow();
        g_FilmList = list;
        // Each poll moves the virtual clock on by 10 ms, so film time passes without real waiting.
        world.clock.SetStepPerPoll(10);
        SetProcessorMaker(PROC_INTRO, &MakeIntroProcessor);
        plat::testing::SetPollHook([this] { OnPoll(); });
    }
    ~Intro() override {
        // The hook captures this fixture and the film list points into it, so both globals are put
        // back before the members are destroyed.
        plat::testing::SetPollHook({});
        world.clock.SetStepPerPoll(0);
        g_FilmList = ResourceIdList;
        g_ProcessorSwitch.Switch(PROC_NONE);
        // The ordering table's link nodes live in the test's library heap.
        FreeOTag(g_OrderingTable, kOrderingTableSize);
    }

    // Notes each film as it starts and runs the test's action at the chosen poll of a film.
    void OnPoll() {
        if (!window->IsOpen() || !window->IsPlaying()) return;
        const ResourceId film = window->Player()->Ring()->Film();
        // A film counts as new when its resource differs from the last one noted, so polls within
        // one film add no further entry.
        if (played.empty() || played.back() != film) {
            played.push_back(film);
            pollOfFilm = 0;
        }
        // The count rises past 3 only once per film, so the action fires at most once in each.
        // With actAtFilm 2 it runs at the third poll of the second film.
        if (++pollOfFilm == 3 && static_cast<int>(played.size()) == actAtFilm && action) action();
    }

    // Runs the intro's one Process; answers its result.
    std::int32_t RunIntro() {
        g_ProcessorSwitch.Switch(PROC_INTRO);
        return ProcessCurrent(next);
    }

    static std::vector<ResourceId> Films(const std::vector<int>& numbers) {
        std::vector<ResourceId> ids;
        for (int n : numbers)
            ids.push_back(MakeResourceId(0, static_cast<std::uint16_t>(n)));
        return ids;
    }

    ShellWorld world;
    RecordingMakers makers;
    CGameWindow* window = nullptr;
    ResourceId list[kFilmCount + 1] = {};
    std::vector<ResourceId> played;
    int pollOfFilm = 0;
    // Counted from 1; at 0 no film matches, because played already holds an entry when the
    // comparison is made.
    int actAtFilm = 0;
    std::function<void()> action;
    ProcessorId next = PROC_NONE;
};

TEST_F(Intro, PlaysTheFiveFilmsInOrderThenHandsOverToTheFrontEnd) {
    EXPECT_EQ(RunIntro(), 0);
    EXPECT_EQ(played, Films({1, 2, 3, 4, 5}));
    EXPECT_EQ(next, PROC_FRONTEND);
}

TEST_F(Intro, WhatHappensDuringTheSecondFilm) {
    struct Case {
        const char* what;
        std::function<void(ShellWorld&, CGameWindow&)> act;
        // Resource numbers of the films expected to start, including the one during which the
        // action ran.
        std::vector<int> films;
        bool open;
    } cases[] = {
        {"Escape skips the rest",
         [](ShellWorld& w, CGameWindow&) { w.Send(kMsgKeyUp, 93); },
         {1, 2},
         true},
        {"the access key stops only this film",
         [](ShellWorld& w, CGameWindow&) { w.Send(kMsgKeyDown, 106); },
         {1, 2, 3, 4, 5},
         true},
        {"another key changes nothing",
         [](ShellWorld& w, CGameWindow&) { w.Send(kMsgKeyUp, 1); },
         {1, 2, 3, 4, 5},
         true},
        {"closing the window ends the loop",
         [](ShellWorld&, CGameWindow& w) { w.Close(); },
         {1, 2},
         false},
    };
    for (const Case& c : cases) {
        if (!window->IsOpen()) window = world.OpenWindow();
        // An empty list makes OnPoll treat the next film as new, which also restarts its poll
        // count.
        played.clear();
        actAtFilm = 2;
        action = [&] { c.act(world, *window); };
        EXPECT_EQ(RunIntro(), 0) << c.what;
        EXPECT_EQ(played, Films(c.films)) << c.what;
        EXPECT_EQ(window->IsOpen(), c.open) << c.what;
        EXPECT_EQ(next, PROC_FRONTEND) << c.what;
        // Ends this case's processor, so the next RunIntro switches from none, and does so before
        // a closed window is deleted.
        g_ProcessorSwitch.Switch(PROC_NONE);
        if (!c.open) {
            delete world.window;
            world.window = nullptr;
        }
    }
}

TEST_F(Intro, WithFilmsSwitchedOffItPassesStraightThrough) {
    g_FilmsEnabled = 0;
    EXPECT_EQ(RunIntro(), 0);
    EXPECT_TRUE(played.empty());
    EXPECT_EQ(next, PROC_FRONTEND);
}

TEST_F(Intro, KeysWithoutAFilm) {
    g_ProcessorSwitch.Switch(PROC_INTRO);
    g_Pad = PadWords();
    struct Case {
        std::uint16_t type;
        std::uint32_t key;
        int consumed;
        // The pad word after this message, carried over from row to row: 0x1000 survives the
        // unbound key 200 and clears when key 1 goes up.
        std::uint32_t raw;
    } cases[] = {
        {kMsgKeyUp, 93, 1, 0},         // Escape is consumed, with nothing to skip
        {kMsgKeyDown, 1, 1, 0x1000},   // Up is bound: its pad bit
        {kMsgKeyDown, 200, 0, 0x1000}, // an unbound key is not consumed
        {kMsgKeyUp, 1, 1, 0},          // Up goes up
        {kMsgKeyUp, 200, 0, 0},        {kMsgPointerMove, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(world.Send(c.type, c.key), c.consumed) << c.type << " " << c.key;
        EXPECT_EQ(g_Pad.raw, c.raw) << c.type << " " << c.key;
    }
    g_ProcessorSwitch.WithProcessor([](CProcessor& p) {
        EXPECT_EQ(static_cast<CIntroProcessor&>(p).skip, 0);
        // The three consumed are 93 up, 1 down and 1 up, out of six messages sent.
        EXPECT_EQ(p.consumedCount, 3u);
        EXPECT_EQ(p.messageCount, 3u);
    });
    EXPECT_EQ(g_LastKeyDown, 0u) << "200 went up after it went down";
}

TEST_F(Intro, TheViewBlanksTheScreen) {
    CPrimitivesInit primitives;
    primitives.Initialise(*cerr, world.manager->Options());
    world.Driver().BindPrimitives();
    g_ProcessorSwitch.Switch(PROC_INTRO);
    CRawSurface* s = window->Surface();
    // Starts from a non-black picture, so a black pixel afterwards must come from the flush
    // drawing the view.
    window->Fill(0x7FFF);
    window->Flush(nullptr);
    s->LockPixels(0);
    // Pixel 50 of row 100, at four bytes a pixel: byte offset 200 in the row.
    const std::uint32_t pixel = *reinterpret_cast<const std::uint32_t*>(s->lines.Row(100) + 4 * 50);
    s->UnlockPixels(0);
    // The mask leaves out the top byte and compares only the three colour bytes.
    EXPECT_EQ(pixel & 0xFFFFFF, 0u);
    g_ProcessorSwitch.Switch(PROC_NONE);
    primitives.Quit(*cerr);
    // The primitives object is local to this test, so the manager must let go of it before it goes
    // out of scope; the software primitives are then bound again for later tests.
    world.manager->Remove(&primitives);
    BindSoftwarePrimitives();
}

} // namespace
} // namespace shell_test
