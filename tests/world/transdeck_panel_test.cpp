// The deck transport's panel and the player's station: the up and down keys over the decks with
// a station on the player's shaft, OK and Cancel, the texts in the HUD's text box, and the
// station held while the player stands in it and for a use's time after.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "deck_world.h"
#include "port/pad_words.h"
#include "port/screen_text.h"
#include "screen_text_fixture.h"
#include "world/deck_tables.h"
#include "world/player_actions.h"
#include "world/player_motion.h"
#include "world/transdeck.h"
#include "world/transdeck_panel.h"
#include "world/transdeck_panel_texts.h"

namespace world_test {
namespace {

// Writes the deck transport's globals by hand, calls the panel's functions and reads the outcome
// back from the same globals. Input and selection turn a key or a deck number into the chosen
// deck, a status and a destination stored by deck and shaft; drawing turns these into two text
// items; ticking a deck world runs a station's hold down and clears its destination. As this state
// outlives a test, a PanelReset is built ahead of any font or deck world and destroyed after it.
struct PanelReset {
    PanelReset() {
        ResetTransDeck();
        ResetTransDeckPanel();
    }
    ~PanelReset() {
        g_Pad = PadWords();
        g_ControlWords = kDefaultControlWords;
        ResetTransDeck();
        ResetTransDeckPanel();
        g_TransDeckStation = -1;
        g_CurrentDeck = kStartDeck;
    }
};

// A step searches on from the chosen deck, not from the player's. Up lowers the deck number and
// passes over decks without a station: on shaft 3 it goes from 3 past 2 to 1, and on shaft 0 down
// goes from 7 past 8 and 9 to 10. With no further station the choice, status and destination stay
// as they were.
TEST(TransDeckPanel, UpAndDownChooseTheDecksOfTheShaftAndOkAndCancelLeave) {
    const struct Case {
        const char* name;
        std::int32_t deck, shaft, chosen;
        std::vector<std::int32_t> access; // decks that may be chosen besides the Dock
        std::int32_t word;
        bool shift;
        // left is what TransDeckInput() returns: 1 once OK is accepted or Cancel pressed. In
        // status, 0 is granted, 1 denied, 2 confirmed and 3 the idle value the reset leaves. A
        // denied deck is still chosen and shown, as deck 2 is in the first case.
        std::int32_t left, nowChosen, status;
        std::int32_t shown;       // the destination of the player's station afterwards
        std::int32_t chosenPanel; // the destination of the chosen deck's station afterwards
    } cases[] = {
        {"up from the Dock on shaft 1: deck 2", 3, 1, 3, {}, kForwardsWord, false, 0, 2, 1, 2, -1},
        {"up from deck 1 on shaft 1: deck 0 has none",
         3,
         1,
         1,
         {},
         kForwardsWord,
         false,
         0,
         1,
         3,
         -1,
         -1},
        {"up on shaft 3 skips deck 2", 3, 3, 3, {1}, kForwardsWord, false, 0, 1, 0, 1, -1},
        {"down from the Dock on shaft 1: deck 4",
         3,
         1,
         3,
         {4},
         kBackwardsWord,
         false,
         0,
         4,
         0,
         4,
         -1},
        {"down on shaft 0 skips decks 8 and 9",
         7,
         0,
         7,
         {},
         kBackwardsWord,
         false,
         0,
         10,
         1,
         10,
         -1},
        {"down from deck 10 on shaft 0: none above",
         10,
         0,
         10,
         {},
         kBackwardsWord,
         false,
         0,
         10,
         3,
         -1,
         -1},
        {"down from deck 11 on shaft 1: deck 12",
         11,
         1,
         11,
         {},
         kBackwardsWord,
         false,
         0,
         12,
         1,
         12,
         -1},
        {"down from deck 12: nothing beyond",
         12,
         1,
         12,
         {},
         kBackwardsWord,
         false,
         0,
         12,
         3,
         -1,
         -1},
        {"up while Shift is held", 3, 1, 3, {}, kForwardsWord, true, 0, 3, 3, -1, -1},
        {"OK without access", 3, 1, 2, {}, kOkWord, false, 0, 2, 3, -1, -1},
        {"OK with access", 3, 1, 2, {2}, kOkWord, false, 1, 2, 2, -1, 2},
        {"OK on the Dock itself", 3, 1, 3, {}, kOkWord, false, 1, 3, 2, 3, 3},
        {"Cancel", 3, 1, 2, {2}, kCancelWord, false, 1, 3, 3, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be made anew for each case: the first leaves destination 2 on station [3][1],
        // where the second expects -1.
        PanelReset reset;
        for (const std::int32_t d : c.access)
            g_TransDeckAccess[d] = 1;
        g_CurrentDeck = c.deck;
        g_TransDeckStation = c.shaft;
        g_InTransDeckStation = 1;
        g_TransDeckChosen = c.chosen;
        // A Shift key for the test: by default the control has none.
        g_ControlWords.words[kShiftWord] = 0x4;
        const std::uint16_t key = g_ControlWords.words[c.word];
        g_Pad.held = g_Pad.pressed = key | (c.shift ? 0x4u : 0u);
        EXPECT_EQ(TransDeckInput(), c.left);
        EXPECT_EQ(g_TransDeckChosen, c.nowChosen);
        EXPECT_EQ(g_TransDeckPanel.statusIndex, c.status);
        EXPECT_EQ(g_StationDestinations[c.deck][c.shaft], c.shown);
        // When the choice is the player's own deck, both columns name the entry just checked.
        // Otherwise they differ: OK for deck 2 from the Dock leaves [3][1] at -1 and sets [2][1]
        // to 2.
        if (c.nowChosen != c.deck) {
            EXPECT_EQ(g_StationDestinations[c.nowChosen][c.shaft], c.chosenPanel);
        }
        if (c.word == kOkWord || c.word == kCancelWord) {
            EXPECT_EQ(g_Pad.pressed & key, 0u) << "the key is taken";
        }
    }
}

TEST(TransDeckPanel, ADeckOutsideTheStationDecksIsRefused) {
    PanelReset reset;
    g_CurrentDeck = 3;
    g_TransDeckStation = 1;
    g_TransDeckChosen = 3;
    // Deck 12 is the last that the down key reaches, so 13 is the first number past the end. A
    // refusal must leave the choice, the destination and the status untouched.
    for (const std::int32_t deck : {-1, 13, 16}) {
        EXPECT_EQ(SelectTransDeckDestination(deck), 0) << deck;
        EXPECT_EQ(g_TransDeckChosen, 3);
        EXPECT_EQ(g_StationDestinations[3][1], -1);
        EXPECT_EQ(g_TransDeckPanel.statusIndex, kTransDeckIdle);
    }
    EXPECT_EQ(SelectTransDeckDestination(3), 1);
    EXPECT_EQ(g_TransDeckPanel.statusIndex, kTransDeckGranted);
    // Returns 0 just as an impossible deck does, so the return value cannot tell the two apart.
    // The status can: denied here, idle there.
    EXPECT_EQ(SelectTransDeckDestination(2), 0);
    EXPECT_EQ(g_TransDeckPanel.statusIndex, kTransDeckDenied);
}

// The texts of the panel in text box 1 of a font of 5-pixel glyphs.
class PanelTexts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(fonts.Start(kalv::testkit::FontFileBytes(port_test::TwoFonts())), 1)
            << fonts.files.Errors();
        DefineTextBox(1, 1, {0, 0, 128, 64});
        g_CurrentDeck = 3;
        g_TransDeckStation = 1;
    }
    // Runs before the fixture's members are destroyed, so the panel's texts are closed while the
    // font world still exists.
    void TearDown() override { CloseTransDeckPanel(); }

    // Whether the item shows the text centred at the height in the colour.
    static void Shows(std::int32_t item, const char* text, std::int32_t y, std::int32_t colour) {
        SCOPED_TRACE(text);
        const TextItem* t = TextItemAt(item);
        ASSERT_NE(t, nullptr);
        TextSize size;
        MeasureText(text, 0, size);
        std::int32_t glyphs = 0;
        for (const char* p = text; *p; ++p)
            glyphs += *p != ' ' ? 1 : 0;
        EXPECT_EQ(t->box, 1);
        EXPECT_EQ(t->font, 0);
        // Half the measured width, rounded down, to the left of 63: a text 20 wide would start at
        // 53.
        EXPECT_EQ(t->x, 63 - size.width / 2);
        EXPECT_EQ(t->y, y);
        EXPECT_EQ(t->colour, colour);
        EXPECT_EQ(t->glyphCount, glyphs);
    }

    PanelReset reset;
    port_test::FontWorld fonts;
};

// The steps build on each other with no reset in between, so their order matters. A status
// outlasts the change from one destination to another, but a destination of -1 brings back idle,
// and one that arrives while idle counts as confirmed.
TEST_F(PanelTexts, TheTitleAndStatusFollowTheDestinationOfThePlayersStation) {
    const struct Step {
        const char* name;
        std::int32_t destination; // set on the player's station (-3: left as it is)
        std::int32_t status;      // set before drawing (-1: left as it is)
        const char* title;
        const char* text;
        std::int32_t colour;
    } steps[] = {
        {"idle", -3, -1, "T r a n s D e c k", "5 0 0 0", 3},
        {"the Dock chosen with access", 3, kTransDeckGranted, "Dock", "Access Granted", 4},
        {"Launch Control without access", 2, kTransDeckDenied, "Launch Control", "Access Denied",
         2},
        {"denied stays denied as the deck changes", 5, -1, "Geodome 2", "Access Denied", 2},
        {"confirmed", 2, kTransDeckConfirmed, "Launch Control", "Transfer O.K.", 4},
        {"the hold ran out: idle again", -1, -1, "T r a n s D e c k", "5 0 0 0", 3},
        {"a destination given while idle: confirmed", 4, -1, "Geodome 1", "Transfer O.K.", 4},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // -3 marks no change because -1 is itself a value to write: it stands for a station
        // without a destination.
        if (s.destination > -3)
            g_StationDestinations[3][1] = static_cast<std::int16_t>(s.destination);
        if (s.status >= 0) g_TransDeckPanel.statusIndex = s.status;
        DrawTransDeckPanel(nullptr);
        Shows(g_TransDeckPanel.title, s.title, 20, 3);
        Shows(g_TransDeckPanel.status, s.text, 40, s.colour);
        // Drawn again without a change, the same texts stay.
        const std::int32_t title = g_TransDeckPanel.title;
        DrawTransDeckPanel(nullptr);
        EXPECT_EQ(g_TransDeckPanel.title, title);
    }
    CloseTransDeckPanel();
    EXPECT_EQ(g_TransDeckPanel.title, -1);
    EXPECT_EQ(g_TransDeckPanel.status, -1);
}

// The Dock's grid: the station cell of shaft 1 is cell 10, its neighbour 11.
TEST(TransDeckStation, StandingInAStationHoldsItAndLeavingHoldsItAUsesTime) {
    PanelReset reset;
    DeckWorld w;
    TestDeck dock(3);
    w.Put(dock);
    w.Start(TestDeck::Centre(3, 11));
    w.Tick();
    EXPECT_EQ(g_InTransDeckStation, 0);
    EXPECT_EQ(g_StationHolds[3][1], 0);
    MovePlayer(TestDeck::Centre(3, 10));
    w.Tick();
    EXPECT_EQ(g_InTransDeckStation, 1);
    EXPECT_EQ(g_TransDeckStation, 1);
    // The sign tells the state of a hold: negative holds without running down, positive counts the
    // ticks left, and 0 is free.
    EXPECT_LT(g_StationHolds[3][1], 0) << "held while the player stands there";
    EXPECT_EQ(StationsHeld(1, 3, 3), 1);
    w.Tick(300);
    EXPECT_LT(g_StationHolds[3][1], 0);
    g_StationDestinations[3][1] = 2;
    MovePlayer(TestDeck::Centre(3, 11));
    // No tick has run since the move, so MovePlayer() itself has to notice the leaving and start
    // the hold, still at its full 180 here.
    EXPECT_EQ(g_InTransDeckStation, 0);
    EXPECT_EQ(g_StationHolds[3][1], 180);
    // 179 ticks leave 1 of the 180; the next one frees the station and clears the destination
    // written above.
    w.Tick(179);
    EXPECT_EQ(StationsHeld(1, 3, 3), 1);
    EXPECT_EQ(g_StationDestinations[3][1], 2);
    w.Tick();
    EXPECT_EQ(StationsHeld(1, 3, 3), 0) << "free 180 ticks after the player left";
    EXPECT_EQ(g_StationDestinations[3][1], -1) << "and its panel shows nothing";
    w.Tick(5);
    EXPECT_EQ(g_StationHolds[3][1], 0) << "leaving once holds once";
}

} // namespace
} // namespace world_test
