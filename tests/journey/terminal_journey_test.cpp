// Geodome 2's database terminal as a person uses it on the demo CD: started in the terminal room
// before the terminal, Access Screen (Space) opens the station database's index on the screen
// behind it; OK (Enter) on its first link opens the station schematic and Cancel (Escape) goes
// back to the index; Down to the Dock's map and OK unfolds the map over the room, and Cancel
// folds it and leaves the terminal, the player free to walk. Five times round, with the heap
// coming back to where it was.
//
// Renewing the golden pictures: see game_journey_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "journey_paths.h"
#include "support/journey.h"

namespace terminal_journey {
namespace {

using namespace journey_paths;
using plat::testing::Picture;

// In Geodome 2's terminal room (cell 58), before the terminal, facing its screen (a start faces
// north): the terminal's place is within reach of the point ahead. Without the sound, as the
// lift's journey: the sound's own journeys pin what it keeps.
const std::vector<std::string> kTerminalRoom = {"/-intro", "/-frontend", "/+nosync", "/deck=5",
                                                "/room=59", "/x=-333",   "/y=10500", "/-sound"};
// A key of the terminal held for a few frames; a single frame's hold for a step along the links.
constexpr unsigned kKey = 150;
constexpr unsigned kOneFrame = 40;
// A page read from the database and typed; the map's 28 frames of unfolding and 24 of growing,
// or of folding away, with room for a busy machine.
constexpr unsigned kPage = 2500;
constexpr unsigned kUnfold = 6000;
// Up held this long passes every link of the index back to the first; the Dock's map is the
// third.
constexpr unsigned kToFirstLink = 1500;
constexpr int kDockMapLink = 2;
// The first two rounds settle what the terminal keeps loaded; the heap holds from then on.
constexpr int kRounds = 5;

void PressKey(JourneyProgram& game, const kalv::test::JourneyKey& key) {
    game.Hold(key, kKey);
    game.Run(kSettle);
}

// The coloured pixels in the middle of the view, where the screen ahead shows the page's text in
// its link and text colours (the room around it is grey, the idle screen black).
int PageText(const Picture& picture) {
    int coloured = 0;
    const int w = picture.width, h = picture.height;
    for (int y = h * 3 / 10; y < h * 3 / 4; ++y) {
        for (int x = w / 5; x < w * 4 / 5; ++x) {
            const std::uint32_t p = picture.pixels[static_cast<std::size_t>(y * w + x)];
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (std::max({r, g, b}) - std::min({r, g, b}) > 80) ++coloured;
        }
    }
    return coloured;
}

TEST(TerminalJourney, TheIndexTheSchematicAndTheMapAtGeodomeTwosTerminal) {
    Journey journey(kalv::test::JourneySettings("terminal"));
    JourneyProgram& game = journey.Start(WINKALV_PATH, kTerminalRoom, journey.PrepareRunFromCd());
    game.Run(kGameStart);
    const kalv::test::JourneyPlace start = game.Place();
    ASSERT_TRUE(start.valid);
    EXPECT_EQ(start.deck, 5);
    EXPECT_EQ(start.cell, 58);
    journey.Step(game, "terminal_room");
    EXPECT_EQ(PageText(game.Shot()), 0) << "the terminal's screen is idle";
    kalv::test::HeapState before;
    for (int round = 1; round <= kRounds && !game.Ended(); ++round) {
        const bool first = round == 1;
        PressKey(game, keys::kSpace);
        game.Run(kPage);
        if (first) journey.Step(game, "index");
        EXPECT_GT(PageText(game.Shot()), 100) << "the index's text on the screen";
        PressKey(game, keys::kEnter);
        game.Run(kPage);
        if (first) journey.Step(game, "schematic");
        PressKey(game, keys::kEscape);
        game.Run(kPage);
        if (first) journey.Step(game, "index_again");
        // Down held runs through the links (scrolling where one lies below the window) to the
        // last; one step up is the Dock's map.
        // Up held goes to the first link; each short press of Down steps one link on.
        game.Hold(keys::kUp, kToFirstLink);
        game.Run(kSettle);
        for (int link = 0; link < kDockMapLink; ++link) {
            game.Hold(keys::kDown, kOneFrame);
            game.Run(kSettle);
        }
        if (first) journey.Step(game, "map_link");
        PressKey(game, keys::kEnter);
        game.Run(kUnfold);
        if (first) journey.Step(game, "map");
        PressKey(game, keys::kEscape);
        game.Run(kUnfold);
        // The screen shows the frame's line pattern again.
        if (first) journey.Step(game, "closed");
        const kalv::test::JourneyPlace at = game.Place();
        ASSERT_TRUE(at.valid);
        EXPECT_EQ(at.cell, 58) << "still in the terminal room";
        const kalv::test::HeapState now = game.Heap();
        if (round > 2) journey.ExpectHeapAsBefore(before, now, "round " + std::to_string(round));
        before = now;
    }
    game.Close();
    EXPECT_EQ(game.WaitForExit(), 0);
    journey.Finish();
}

} // namespace
} // namespace terminal_journey
