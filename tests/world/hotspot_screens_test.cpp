// The screens that the hotspots start, through the world's tick on decks written by the test
// kit: the terminal, a machine panel and the deck-transport panel each let the player walk again,
// and the deck-transport panel moves the player to the deck it chose.
#include <gtest/gtest.h>

#include <vector>

#include "deck_world.h"
#include "port/pad_words.h"
#include "world/hud.h"
#include "world/player_actions.h"
#include "world/player_motion.h"
#include "world/transdeck.h"
#include "world/transdeck_panel.h"
#include "world/transdeck_panel_texts.h"

namespace world_test {
namespace {

// A new game with the player standing at (x, y) in the cell, facing along the y axis, on
// decks 3, 2 and 5 written for it.
class ScreensWorld {
public:
    ScreensWorld(std::int32_t deck, std::int32_t cell, std::int16_t x, std::int16_t y)
        : dock(3), launch(2), geodome(5) {
        w.Put(dock);
        w.Put(launch);
        w.Put(geodome);
        w.Start({x, y, static_cast<std::uint16_t>(cell), static_cast<std::uint8_t>(deck), 0});
        EXPECT_EQ(g_DeckLoaded, 1) << w.files.Errors();
        w.Tick();
    }
    ~ScreensWorld() {
        g_Pad = PadWords();
        g_TransDeckStation = -1;
        g_InTransDeckStation = 0;
        g_TransDeckAccess[2] = 0;
    }
    ScreensWorld(const ScreensWorld&) = delete;
    ScreensWorld& operator=(const ScreensWorld&) = delete;

    // The control word's key goes down for a frame and up again; the world reads it in these two
    // ticks, whichever step of the tick reads it.
    void Press(std::int32_t word) {
        g_Pad.raw = g_ControlWords.words[word];
        w.Tick();
        g_Pad.raw = 0;
        w.Tick();
    }
    // Whether holding Forwards for a few frames moves the player.
    bool Walks() {
        const std::int32_t x = g_CameraX, y = g_CameraY;
        g_Pad.raw = g_ControlWords.words[6];
        w.Tick(4);
        g_Pad.raw = 0;
        w.Tick();
        return g_CameraX != x || g_CameraY != y;
    }

    TestDeck dock;
    TestDeck launch;
    TestDeck geodome;
    DeckWorld w;
};

TEST(HotspotScreens, CancelLeavesTheTerminalAndAMachinePanel) {
    const struct Case {
        const char* name;
        std::int16_t x, y;
        std::int32_t cell;
        WorldState state;
        std::int32_t mode; // the HUD's mode at the screen (-1: the mode it had)
    } cases[] = {
        {"the terminal at (-333, 10962)", 100, 10500, 100, WS_SCREEN, HUD_TERMINAL},
        {"the machine panel at (0, 8600)", 100, 8100, 80, WS_MACHINE, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreensWorld s(5, c.cell, c.x, c.y);
        const std::int32_t mode = CurrentHudMode();
        s.Press(kAccessScreenWord);
        ASSERT_EQ(g_WorldState, c.state);
        EXPECT_EQ(CurrentHudMode(), c.mode < 0 ? mode : c.mode);
        EXPECT_FALSE(s.Walks()) << "held at the screen";
        s.w.Tick(30);
        EXPECT_EQ(g_WorldState, c.state) << "until Cancel";
        s.Press(kCancelWord);
        EXPECT_EQ(g_WorldState, WS_WALK);
        if (c.state == WS_SCREEN) {
            EXPECT_EQ(CurrentHudMode(), HUD_FRAME);
        }
        EXPECT_TRUE(s.Walks());
    }
}

// The player stands in deck 3's station cell of shaft 1 (cell 10); its panel at (0, 1200).
// Launch Control (deck 2) may be chosen.
TEST(HotspotScreens, TheDeckTransportPanelIsLeftOrMovesThePlayerToTheChosenDeck) {
    const struct Case {
        const char* name;
        bool inStation;                  // after the panel opened
        std::vector<std::int32_t> words; // pressed at the panel
        std::int32_t deck, cell;
        std::int16_t x, y;
        std::int32_t heading;
    } cases[] = {
        {"out of the station cell", false, {}, 3, 10, 100, 1100, 16},
        {"cancelled", true, {kCancelWord}, 3, 10, 100, 1100, 16},
        {"this deck confirmed", true, {kOkWord}, 3, 10, 100, 1100, 16},
        {"deck 2 confirmed: its station of shaft 1, at the shaft",
         true,
         {kForwardsWord, kOkWord},
         2,
         38,
         2000,
         0,
         1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreensWorld s(3, 10, 100, 1100);
        g_TransDeckAccess[2] = 1;
        ASSERT_EQ(g_InTransDeckStation, 1) << "the station cell of shaft 1";
        ASSERT_EQ(g_TransDeckStation, 1);
        s.Press(kAccessScreenWord);
        ASSERT_EQ(g_WorldState, WS_TRANSDECK);
        EXPECT_EQ(g_TransDeckChosen, 3) << "the panel starts at the current deck";
        EXPECT_EQ(g_TransDeckPanel.statusIndex, kTransDeckGranted);
        s.w.Tick(5);
        EXPECT_EQ(g_WorldState, WS_TRANSDECK) << "the panel is up";
        g_InTransDeckStation = c.inStation ? 1 : 0;
        for (const std::int32_t word : c.words)
            s.Press(word);
        s.w.Tick(2);
        EXPECT_EQ(g_DeckArrival, c.deck != 3 ? 1 : 0) << "a ride goes through the deck's loading";
        s.w.Tick();
        EXPECT_EQ(g_WorldState, WS_WALK);
        EXPECT_EQ(g_CurrentDeck, c.deck);
        EXPECT_EQ(g_CurrentCell, c.cell);
        EXPECT_EQ(g_CameraX, c.x);
        EXPECT_EQ(g_CameraY, c.y);
        EXPECT_EQ(g_PlayerHeading, c.heading);
        EXPECT_EQ(g_DeckLoaded, 1);
        if (c.deck != 3) {
            EXPECT_EQ(PlayerDestination.deck, c.deck);
            EXPECT_EQ(PlayerDestination.cell, c.cell);
            EXPECT_EQ(PlayerDestination.x, c.x);
            EXPECT_EQ(PlayerDestination.y, c.y);
        }
        EXPECT_TRUE(s.Walks());
    }
}

} // namespace
} // namespace world_test
