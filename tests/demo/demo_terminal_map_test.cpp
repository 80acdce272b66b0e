// The demo database at Geodome 2's terminal in a game on the demo set, ticked through the world's
// tick with the keys given as the pad gives them: started before the terminal, Access Screen
// opens page 0, its link to the schematic's page and Cancel back, its link to the Dock's map page
// unfolding the map over the terminal room to full size 52 frames after the map's mode began, and
// Cancel folding it and closing the terminal.
#include <gtest/gtest.h>

#include <string>

#include "crew/character.h"
#include "crew/speech_display.h"
#include "demo_world.h"
#include "port/graphics_glue.h"
#include "port/pad_state.h"
#include "testkit/demo/demo_station_layout.h"
#include "world/game_clock.h"
#include "world/hud.h"
#include "world/new_game_tables.h"
#include "world/player_actions.h"
#include "world/screen_effects.h"
#include "world/station_map.h"
#include "world/station_systems.h"
#include "world/terminal.h"
#include "world/world_driver.h"
#include "world/world_pending.h"
#include "world/world_setup.h"
#include "world/world_state.h"

namespace demo_test {
namespace {

// The index's links, in the page's order.
constexpr std::int32_t kSchematicLink = 0;
constexpr std::int32_t kDockMapLink = 2;
// The control words that step a page's links on and back (the pad's down and up).
constexpr std::int32_t kPageDownWord = 7;
constexpr std::int32_t kPageUpWord = 6;

class DemoTerminalMap : public NumberedDemo {
protected:
    ~DemoTerminalMap() override {
        if (m_started) StopWorld();
        ResetGameClock();
        g_StartOverride = StartPositionOverride();
        g_Pad = PadWords();
    }
    // A new game in Geodome 2's terminal room, before the terminal, as the start options give it.
    void StartAtTheTerminal() {
        namespace dl = demo_layout;
        g_SaveBufferSection = -1;
        ResetProgramRunForTest();
        g_StartOverride = {1, 5, dl::kGeodomeStart.cell + 1, dl::kGeodomeStart.x,
                           dl::kGeodomeStart.y};
        StartWorld();
        m_started = true;
    }
    // The deck read and the room streamed, as the loader finishes them in a running game.
    void LoadTheDeck() {
        for (int n = 0; n < 50; ++n) {
            Tick();
            if (g_DeckLoading && !IsLoadingResources()) {
                EndDeckLoading();
                FinishDeckLoad();
                StartDeckArrival();
            }
        }
    }
    // One tick with the control word's key gone down (-1 none), as the pad reports a key.
    static void Tick(std::int32_t word = -1) {
        if (word >= 0) g_Pad.wentDown = g_ControlWords.words[word];
        WorldTick();
    }
    template <class Condition> static bool TickUntil(Condition done, int limit) {
        for (int n = 0; n < limit && !done(); ++n)
            Tick();
        return done();
    }
    // The terminal shows the page, read and with no other page pending.
    static bool PageShown(std::int32_t page) {
        if (g_TerminalWindow < 0) return false;
        const PageWindow& w = g_PageWindows[g_TerminalWindow];
        return w.requestedPage == page && w.pendingPage == -1 && w.State() == PageState::kShown;
    }
    static std::string Shown() {
        SpeechView v;
        if (g_TerminalWindow < 0 || !ViewSpeech(g_PageWindows[g_TerminalWindow].Slot(), v))
            return "";
        return v.whole;
    }

    plat::testing::VirtualClock clock;

private:
    bool m_started = false;
};

TEST_F(DemoTerminalMap, TheIndexOpensTheSchematicAndTheDocksMapWhichCancelFoldsAway) {
    StartAtTheTerminal();
    // The deck in and the room streamed: the player stands in the terminal room, free to act.
    LoadTheDeck();
    ASSERT_EQ(g_CurrentCell, demo_layout::kGeodomeTerminalRoom);
    ASSERT_EQ(g_WorldState, WS_WALK);
    EXPECT_EQ(CurrentHudMode(), HUD_NONE) << "no panel's room is in sight of the terminal's";
    // The screen key at the terminal's hotspot: the frame reads it, the next acts on it.
    Tick(kAccessScreenWord);
    Tick();
    EXPECT_EQ(CurrentHudMode(), HUD_TERMINAL);
    EXPECT_EQ(g_WorldState, WS_SCREEN);
    ASSERT_TRUE(TickUntil([] { return PageShown(0); }, 20));
    ASSERT_NE(Shown().find("STATION DATABASE"), std::string::npos)
        << "mode " << CurrentHudMode() << " window " << g_TerminalWindow << " state "
        << (g_TerminalWindow >= 0 ? g_PageWindows[g_TerminalWindow].state : -1) << " world "
        << g_WorldState << " " << w.Errors();
    EXPECT_EQ(CurrentHudMode(), HUD_TERMINAL);
    // The page's text slot reads while it is up.
    EXPECT_EQ(g_WorldState, WS_READ);
    // The schematic, and back.
    FollowPageLink(kSchematicLink);
    ASSERT_TRUE(TickUntil([] { return CurrentHudMode() == HUD_SCHEMATIC; }, 20));
    Tick(kCancelWord);
    EXPECT_EQ(CurrentHudMode(), HUD_TERMINAL);
    ASSERT_TRUE(TickUntil([] { return PageShown(0); }, 20));
    // The Dock's map: full size 52 frames after its mode began.
    FollowPageLink(kDockMapLink);
    ASSERT_TRUE(TickUntil([] { return CurrentHudMode() == HUD_MAP; }, 20)) << Shown();
    EXPECT_EQ(g_MapNumber, 10);
    std::int32_t frames = 0;
    while (g_StationMap.scaleX < kMapFullScale && frames < 100) {
        Tick();
        ++frames;
    }
    EXPECT_EQ(frames, 52);
    EXPECT_EQ(
        g_StationMap.frame->local.translation,
        (LongVector{demo_layout::kGeodomeMapPoint.x, kMapHeight, demo_layout::kGeodomeMapPoint.y}));
    EXPECT_EQ(MapPointCount(), 10);
    EXPECT_EQ(g_WorldState, WS_MAP);
    Tick(kCancelWord);
    ASSERT_TRUE(TickUntil([] { return CurrentHudMode() != HUD_MAP; }, 60));
    EXPECT_EQ(CurrentHudMode(), HUD_FRAME);
    EXPECT_EQ(g_WorldState, WS_WALK);
    EXPECT_EQ(g_TerminalWindow, -1);
    EXPECT_EQ(g_MapLoaded, 0);
    EXPECT_EQ(w.Errors(), "");
}

// Down pressed again and again at the index: a press selects the next link when its line lies
// within the page's whole lines, else scrolls the page one line on, so that every one of the
// nine links is reached; held, it steps on every third frame. Each press: the selected link and
// the top line after it.
TEST_F(DemoTerminalMap, DownReachesEveryLinkOfTheIndexScrollingToTheLinksBelow) {
    struct Case {
        int heldFrames;
        const char* walk;
    };
    const Case cases[] = {
        {1, "1@0 2@0 3@0 3@1 4@1 4@2 5@2 5@3 6@3 6@4 7@4 7@5 8@5 "},
        {3, "2@0 3@1 4@2 5@3 6@4 7@5 8@6 8@6 8@6 8@6 8@6 8@6 8@6 "},
    };
    StartAtTheTerminal();
    LoadTheDeck();
    Tick(kAccessScreenWord);
    Tick();
    ASSERT_TRUE(TickUntil([] { return PageShown(0); }, 20));
    const auto view = [] {
        SpeechView v;
        ViewSpeech(g_PageWindows[g_TerminalWindow].Slot(), v);
        return v;
    };
    ASSERT_EQ(view().linkCount, 9);
    const auto hold = [](std::int32_t word, int frames) {
        g_Pad.raw = g_ControlWords.words[word];
        for (int f = 0; f < frames; ++f)
            Tick();
        g_Pad.raw = 0;
        Tick();
    };
    for (const Case& c : cases) {
        // Up held long enough goes back to the first link at the top of the page.
        hold(kPageUpWord, 60);
        ASSERT_EQ(view().selectedLink, 0);
        ASSERT_EQ(view().topLine, 0);
        std::string walk;
        for (int press = 0; press < 13; ++press) {
            hold(kPageDownWord, c.heldFrames);
            const SpeechView v = view();
            walk += std::to_string(v.selectedLink) + "@" + std::to_string(v.topLine) + " ";
        }
        EXPECT_EQ(walk, c.walk) << "held " << c.heldFrames << " frames";
    }
}

} // namespace
} // namespace demo_test
