// The ship status screen: its timer and the page typed again every 300 frames, the typewriter's
// cuts through the five lines, the damage warnings that hold the timer and grow their diagrams,
// and the hidden greeting page behind its four keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "panel_world.h"
#include "port/screen_text.h"
#include "world/game_clock.h"
#include "world/hud.h"
#include "world/station_systems.h"

namespace world_test {
namespace {

// A printed text is picked out of a drawn frame by its x and colour index, so these pairs tell the
// label column from the value column. They have to match where the page prints.
constexpr std::int32_t kLabelsX = 95;
constexpr std::int32_t kValuesX = 193;
constexpr std::int32_t kLabelColour = 10;
constexpr std::int32_t kValueColour = 11;

// The status screen up from a fresh program run, with fixed values to type.
class StatusWorld : public PanelWorld {
public:
    // The three orbit values and the zeroed clock are the ones spelled out in kValues. They are
    // set before the status mode comes up, so the page has them from its first frame.
    StatusWorld() {
        g_ShipState.orbitalVelocity = 7;
        g_ShipState.altitude = 58277;
        g_ShipState.hullTemperature = 200;
        g_GameClock = GameClock();
        SetHudMode(HUD_STATUS);
    }
    // The clock is global and moves on while frames run, so it is zeroed again here. Otherwise the
    // next test would start with this one's time.
    ~StatusWorld() { g_GameClock = GameClock(); }
    StatusWorld(const StatusWorld&) = delete;
    StatusWorld& operator=(const StatusWorld&) = delete;
};

// Offsets matter to the typewriter cases below. With their line breaks the five lines end at 6,
// 12, 20, 24 and 32, so a cut of 23 stops right after "200" and 24 takes in its line break.
const char kValues[] = "Xexor\n7 kms\n58277km\n200\n0:00:00\n";

// The values as the page formats them now (the systems move the orbit's values as they run).
std::string ValuesNow() {
    // Minutes and seconds are split into tens and units to keep a leading zero, while hours are
    // not padded: 1 hour, 2 minutes and 9 seconds give "1:02:09". The text must agree with the
    // page's own format, since it is compared with what was drawn.
    const GameClock& c = g_GameClock;
    char text[128] = {};
    std::snprintf(text, sizeof(text), "Xexor\n%d kms\n%dkm\n%d\n%d:%d%d:%d%d\n",
                  g_ShipState.orbitalVelocity, g_ShipState.altitude, g_ShipState.hullTemperature,
                  c.hours, c.minutes / 10, c.minutes % 10, c.seconds / 10, c.seconds % 10);
    return text;
}

// The timer gains one per frame, so from 199 it reaches 300 on frame 101. It then runs to 599 and
// drops back to 300, which gives re-typings 300 frames apart: 101, 401 and 701. The 1 at the head
// of the expected list is the first typing, when the screen comes up.
TEST(ShipStatus, TheTimerStartsAt199AndThePageRetypesAtEachReturnTo300) {
    StatusWorld w;
    EXPECT_EQ(g_ShipStatus.timer, 199);
    std::vector<std::int32_t> retyped;
    for (std::int32_t frame = 1; frame <= 1000; ++frame) {
        const PanelFrame seen = PanelWorld::Frame();
        // The typing counter stands at 1 only on the frame where a typing begins, so this catches
        // every start once.
        if (g_ShipStatus.typed == 1) retyped.push_back(frame);
        if (frame == 100) {
            EXPECT_EQ(g_ShipStatus.timer, 299);
        }
        if (frame == 400) {
            EXPECT_EQ(g_ShipStatus.timer, 599);
        }
        if (frame == 401) {
            EXPECT_EQ(g_ShipStatus.timer, 300) << "after 599 comes 300";
        }
        // The page types from the first frame and shows whole from the 86th; just after a
        // re-typing it is cut again.
        if (frame == 100 || frame == 400) {
            ASSERT_EQ(seen.At(kLabelsX, kLabelColour).size(), 1u) << frame;
            EXPECT_EQ(seen.At(kLabelsX, kLabelColour)[0].glyphs, Glyphs(kStatusLabels));
            // The expected text is built after the frame has run, because the orbit values and the
            // clock may have moved since the constructor set them.
            EXPECT_EQ(seen.At(kValuesX, kValueColour)[0].glyphs, Glyphs(ValuesNow()));
            EXPECT_TRUE(seen.Shows(140, 12)) << "the title";
        }
        if (frame == 402) {
            // Frame 402 is the second of the new typing, so two label characters are out. Values
            // wait until the first label's 12 characters are done.
            EXPECT_EQ(seen.At(kLabelsX, kLabelColour)[0].glyphs, Glyphs("St"));
            EXPECT_FALSE(seen.Shows(kValuesX, kValueColour)) << "no value typed yet";
        }
    }
    EXPECT_EQ(retyped, (std::vector<std::int32_t>{1, 101, 401, 701}));
    // After four typings the count is still one, so typing the page again must not take a further
    // reference.
    EXPECT_EQ(w.References(232), 1u);
}

// The labels' cut runs through the label string with its line breaks, so a line whose label
// takes more frames than it has characters shows the start of the next label early.
TEST(ShipStatus, TheTypewriterCutsBothTextsLineByLine) {
    // The cut is computed from the counter and the value text alone, so this test needs no
    // StatusWorld. Each line types its label first, then its value, one character a frame: line
    // one takes 12 + 5 = 17 frames, and line two starts at 18. "Altitude:" has 9 characters but is
    // given 14 frames (40 to 53), so the cut runs 5 further, over the line break and "Hull". At 61
    // the next line starts from its own first character, and the label text shortens to "H".
    const std::string labels = kStatusLabels;
    const std::string values = kValues;
    const struct {
        std::int32_t counter;
        std::string labels, values;
        bool complete;
    } cases[] = {
        {0, "", "", false},
        {5, "Star ", "", false},
        {12, "Star system:", "", false},
        {14, "Star system:", "Xe", false},
        {17, "Star system:", "Xexor", false},
        {18, "Star system:\nO", "Xexor\n", false},
        {34, "Star system:\nOrbital velocity:", "Xexor\n", false},
        {36, "Star system:\nOrbital velocity:", "Xexor\n7 ", false},
        {39, "Star system:\nOrbital velocity:", "Xexor\n7 kms", false},
        {40, "Star system:\nOrbital velocity:\nA", "Xexor\n7 kms\n", false},
        {53, "Star system:\nOrbital velocity:\nAltitude:\nHull", "Xexor\n7 kms\n", false},
        {60, "Star system:\nOrbital velocity:\nAltitude:\nHull", "Xexor\n7 kms\n58277km", false},
        {61, "Star system:\nOrbital velocity:\nAltitude:\nH", "Xexor\n7 kms\n58277km\n", false},
        {72, "Star system:\nOrbital velocity:\nAltitude:\nHull temp", values.substr(0, 23), false},
        {77, labels.substr(0, 57), values.substr(0, 24), false},
        {84, labels.substr(0, 57), values.substr(0, 31), false},
        {85, labels, values, true},
        {400, labels, values, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counter);
        const TypedTexts cut = CutStatusTexts(c.counter, kValues);
        // The cut holds lengths counted from the start of each whole text, line breaks included,
        // so a prefix of that length is what shows.
        EXPECT_EQ(labels.substr(0, static_cast<std::size_t>(cut.labels)), c.labels);
        EXPECT_EQ(values.substr(0, static_cast<std::size_t>(cut.values)), c.values);
        EXPECT_EQ(cut.complete, c.complete);
    }
}

// After 150 frames the timer is at 349. The warning puts it at 5 and keeps it there, and on the
// 120th frame the warning ends and the timer counts again, to 6.
TEST(ShipStatus, AWarningRunsFor120FramesHoldsTheTimerAndIgnoresAnother) {
    StatusWorld w;
    PanelWorld::Frames(150);
    ShowShipWarning(0, 56);
    ShowShipWarning(0, 74);
    EXPECT_EQ(g_ShipStatus.warning, 56) << "the second is ignored";
    std::vector<std::int32_t> warningShown;
    for (std::int32_t frame = 1; frame <= 119; ++frame) {
        const PanelFrame seen = PanelWorld::Frame();
        ASSERT_EQ(g_ShipStatus.warning, 56) << frame;
        EXPECT_EQ(g_ShipStatus.timer, 5) << frame;
        EXPECT_FALSE(seen.Shows(kLabelsX, kLabelColour)) << "the page gives way: " << frame;
        if (seen.Shows(138, 9)) warningShown.push_back(frame);
        if (frame == 8) {
            EXPECT_FALSE(seen.Shows(118, 10)) << "no damage text yet";
        }
        if (frame == 9) {
            EXPECT_EQ(seen.At(118, 10)[0].glyphs, 1) << "T";
        }
        if (frame == 20) {
            EXPECT_EQ(seen.At(118, 10)[0].glyphs, Glyphs("Thruster Damage"));
        }
    }
    // "WARNING!" shows while bit 4 of the warning's frame counter is clear.
    std::vector<std::int32_t> expected;
    // That gives frames 1 to 15, 32 to 47, 64 to 79 and 96 to 111. The first run is one shorter
    // because the counter is already 1 on the first frame.
    for (std::int32_t f = 1; f <= 119; ++f)
        if ((f & 16) == 0) expected.push_back(f);
    EXPECT_EQ(warningShown, expected);
    PanelWorld::Frame();
    EXPECT_EQ(g_ShipStatus.warning, 0) << "ended 120 frames after it was raised";
    EXPECT_EQ(g_ShipStatus.timer, 6);
    ShowShipWarning(0, 74);
    EXPECT_EQ(g_ShipStatus.warning, 74) << "a new one may start now";
    // The new warning is dropped by hand, warning and countdown together, so that it does not hold
    // the timer and the count goes on from 6.
    g_ShipStatus.warning = 0;
    g_ShipStatus.countdown = 0;
    // The next re-typing comes when the timer is back at 300: 295 frames after the last frame
    // that held it at 5.
    std::int32_t retyped = 0;
    for (std::int32_t frame = 1; frame <= 300 && retyped == 0; ++frame) {
        PanelWorld::Frame();
        // The extra one stands for the frame above that took the timer from 5 to 6. From 6 the
        // timer needs 294 more frames to reach 300, and 294 + 1 = 295.
        if (g_ShipStatus.typed == 1) retyped = frame + 1;
    }
    EXPECT_EQ(retyped, 295);
}

// The diagram's lines grow from the centre over 16 frames after the sixteenth; then the points
// blink. Warnings 98 and 99 draw the same lines and markers under different texts.
TEST(ShipStatus, WarningsNinetyEightAndNinetyNineShareTheirDiagram) {
    std::vector<std::vector<DrawnPrim>> drawn[2];
    std::int32_t textGlyphs[2] = {};
    // Each warning gets a fresh world, so both runs start from the same state and can be compared
    // frame by frame.
    for (const std::int32_t k : {0, 1}) {
        StatusWorld w;
        ShowShipWarning(0, 98 + k);
        for (std::int32_t f = 1; f <= 40; ++f) {
            const PanelFrame seen = PanelWorld::Frame();
            // Lines go in ahead of markers, so entries 0 and 1 stay the two lines whether or not a
            // marker is showing. The checks by index further down rely on this order.
            std::vector<DrawnPrim> diagram = seen.Of(PrimCode::kLineF2);
            for (const DrawnPrim& marker : seen.Of(PrimCode::kPolyF4))
                diagram.push_back(marker);
            drawn[k].push_back(diagram);
            if (f == 40) textGlyphs[k] = seen.At(122, 10)[0].glyphs;
        }
    }
    EXPECT_EQ(textGlyphs[0], Glyphs("Magnetic Shielding Damage"));
    EXPECT_EQ(textGlyphs[1], Glyphs("Heat Shielding Damage"));
    for (std::size_t f = 0; f < 40; ++f) {
        SCOPED_TRACE(f + 1);
        ASSERT_EQ(drawn[0][f].size(), drawn[1][f].size());
        for (std::size_t i = 0; i < drawn[0][f].size(); ++i) {
            const DrawnPrim& a = drawn[0][f][i];
            const DrawnPrim& b = drawn[1][f][i];
            EXPECT_EQ((std::vector<int>{a.code, a.x0, a.y0, a.x1, a.y1, a.r, a.g, a.b}),
                      (std::vector<int>{b.code, b.x0, b.y0, b.x1, b.y1, b.r, b.g, b.b}));
        }
    }
    // Frame 17: growth 1, each line a sixteenth of the way from the centre (118, 71).
    EXPECT_TRUE(drawn[0][15].empty()) << "nothing before the diagram grows";
    ASSERT_EQ(drawn[0][16].size(), 2u);
    // The lines come out of the entry last point first.
    EXPECT_EQ((std::vector<int>{drawn[0][16][0].x0, drawn[0][16][0].y0, drawn[0][16][0].x1,
                                drawn[0][16][0].y1}),
              (std::vector<int>{118, 71, 118 + (47 - 118) / 16, 71 + (125 - 71) / 16}));
    EXPECT_EQ((std::vector<int>{drawn[0][16][1].x1, drawn[0][16][1].y1}),
              (std::vector<int>{118 + (47 - 118) / 16, 71 + (5 - 71) / 16}));
    // Frame 32: grown whole; frame 33 on, the markers blink where (f + point) has bit 2 set.
    for (std::size_t f = 32; f < 40; ++f) {
        std::int32_t markers = 0;
        for (const DrawnPrim& p : drawn[0][f])
            markers += p.code == PrimCode::kPolyF4 ? 1 : 0;
        const auto frame = static_cast<std::int32_t>(f + 1);
        // There are two points, numbered 0 and 1, so they blink one frame apart. Frame 35 shows
        // one marker (36 has bit 2), frame 36 shows both, and frame 40 shows none.
        EXPECT_EQ(markers, ((frame & 4) != 0 ? 1 : 0) + (((frame + 1) & 4) != 0 ? 1 : 0)) << frame;
    }
    EXPECT_EQ((std::vector<int>{drawn[0][39][1].x0, drawn[0][39][1].y0, drawn[0][39][1].x1,
                                drawn[0][39][1].y1}),
              (std::vector<int>{118, 71, 47, 5}));
}

// A key per frame, given as the control word's position in the greeting's four (-1 none).
struct GreetingCase {
    const char* name;
    std::vector<std::int32_t> keys;
    bool opens;
};

// The first key's frame counts as one of the ten. The first key also works as a switch: pressed
// while the sequence is armed it disarms it, so three presses in a row leave it armed and the
// other keys can follow.
TEST(ShipStatus, TheGreetingKeysInTurnWithinTenFramesOpenTheGreetingPage) {
    const GreetingCase cases[] = {
        {"in turn", {0, 1, 2, 3}, true},
        {"the fourth on the tenth frame", {0, 1, -1, 2, -1, -1, -1, -1, -1, 3}, true},
        {"the fourth on the eleventh frame", {0, 1, -1, 2, -1, -1, -1, -1, -1, -1, 3}, false},
        {"the first again disarms", {0, 1, 0, 2, 3}, false},
        {"the first again, then in turn", {0, 0, 0, 1, 2, 3}, true},
        {"the fourth out of turn starts over", {0, 1, 3, 2, 3}, false},
        {"the fourth out of turn, then in turn", {0, 3, 0, 1, 2, 3}, true},
        {"the third before the second", {0, 2, 1, 3}, false},
        {"without the first", {1, 2, 3}, false},
    };
    for (const GreetingCase& c : cases) {
        SCOPED_TRACE(c.name);
        StatusWorld w;
        PanelWorld::Frames(3);
        for (const std::int32_t k : c.keys)
            PanelWorld::Frame(0, k < 0 ? 0u : PanelWorld::Word(kGreetingKeys[k]));
        EXPECT_EQ(g_ShipStatus.page == kGreetingPage, c.opens);
        // The status timer is only a little over 200 by now, so a 1 can come only from the
        // greeting page opening.
        EXPECT_EQ(g_ShipStatus.timer == 1, c.opens);
    }
}

// The timer is 1 on the frame of the fourth key and gains one per frame, so the loop variable
// doubles as the expected timer. The picture goes at 299, one frame before the status page and its
// own picture return at 300.
TEST(ShipStatus, TheGreetingPageShrinksItsPictureTypesItsLinesAndGivesWayAt300) {
    StatusWorld w;
    for (const std::int32_t k : {0, 1, 2, 3})
        PanelWorld::Frame(0, PanelWorld::Word(kGreetingKeys[k]));
    ASSERT_EQ(g_ShipStatus.page, kGreetingPage);
    ASSERT_EQ(g_ShipStatus.timer, 1);
    // Red is in the low byte, then green, then blue. The top byte of the colour word is masked off
    // below before comparing.
    const std::uint32_t kGreen = 95 | 255 << 8 | 95 << 16;
    std::int32_t recoloured = 0;
    for (std::int32_t timer = 2; timer <= 300; ++timer) {
        SCOPED_TRACE(timer);
        const PanelFrame seen = PanelWorld::Frame();
        ASSERT_EQ(g_ShipStatus.timer, timer);
        const std::vector<DrawnPrim> quads = seen.Of(PrimCode::kPolyFT4);
        if (timer < 299) {
            EXPECT_EQ(w.References(201), 1u);
            ASSERT_EQ(quads.size(), 1u) << "the greeting's picture, not the status picture";
            // The half-width loses 2 a frame, from 196 at timer 2 to 58 at 71, then stays at 57
            // from 72 on. The picture keeps its centre at (128, 64).
            const std::int32_t half = std::max(57, 200 - 2 * timer);
            EXPECT_EQ((std::vector<int>{quads[0].x0, quads[0].y0, quads[0].x1, quads[0].y1}),
                      (std::vector<int>{128 - half, 64 - half, 128 + half, 64 + half}));
        } else if (timer == 299) {
            EXPECT_EQ(w.References(201), 0u) << "released";
            EXPECT_TRUE(quads.empty());
        }
        EXPECT_FALSE(seen.Shows(kLabelsX, kLabelColour) && timer < 300);
        const std::vector<PrintedText> greeting = seen.At(70, 10);
        if (timer < 101 || timer == 300) {
            EXPECT_TRUE(greeting.empty());
        } else {
            ASSERT_EQ(greeting.size(), 1u);
            EXPECT_EQ(greeting[0].glyphs,
                      Glyphs(std::string(kGreetingText)
                                 .substr(0, static_cast<std::size_t>((timer - 101) / 3 + 1))));
        }
        // This is the font sheet's entry for colour 10, the same index the status labels are
        // printed in.
        const std::uint32_t colour = TextFontSheet().ColourWord(10) & 0xFFFFFF;
        if (timer >= 101 && timer < 281) {
            EXPECT_EQ(colour, kGreen);
        }
        if (timer >= 281 && timer < 300 && colour != kGreen) ++recoloured;
        if (timer == 300) {
            EXPECT_EQ(g_ShipStatus.page, kStatusPage);
            EXPECT_EQ(g_ShipStatus.typed, 1) << "the status page types again";
            EXPECT_EQ(quads.size(), 1u) << "the status picture";
        }
    }
    // Timers 281 to 299 give 19 frames. A random colour might happen to equal the green, so the
    // check asks for more than 10 rather than all 19.
    EXPECT_GT(recoloured, 10) << "a random colour each frame from 281 on";
}

} // namespace
} // namespace world_test
