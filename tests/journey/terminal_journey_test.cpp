// Geodome 2's screens as a person uses them on the demo CD.
//
// The database terminal: started in the terminal room before the terminal, Access Screen (Space)
// opens the station database's index on the screen behind it; Down and OK open the power
// priorities, where the first consumer's node picture turns beside the list (the room has no
// panel of its own, and the schematic has not been opened yet), and Cancel goes back; Up to the
// first link and OK open the station schematic and Cancel goes back to the index; Down to the
// Dock's map and OK unfolds the map over the room, and Cancel folds it and leaves the terminal,
// the player free to walk.
//
// A power-grid node's overload panel: started in the Node Room before node 5's machine panel, the
// room's screen shows the node's overload panel; Access Screen at the machine panel takes hold of
// it, Right raises the power setting and Left lowers it (the setting's marker moves along the bar
// on the screen), and Cancel lets go, the player walking again.
//
// Five times round each, with the heap coming back to where it was.
//
// Renewing the golden pictures: see game_journey_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "journey_paths.h"
#include "support/journey.h"

namespace geodome_journey {
namespace {

using namespace journey_paths;
using plat::testing::Picture;

// In the terminal room (cell 58), before the terminal, facing its screen: the terminal's place
// is within reach of the point ahead.
const std::vector<std::string> kTerminalRoom = GeodomeStart(59, -333, 10500);
// In the Node Room (cell 54), facing the screen on its north wall with the node's machine panel
// at (0, 8600) within reach of the point ahead.
const std::vector<std::string> kNodeRoom = GeodomeStart(55, 0, 8200);
// The map's 28 frames of unfolding and 24 of growing, or of folding away, with room for a busy
// machine.
constexpr unsigned kUnfold = 6000;
// The Dock's map is the index's third link.
constexpr int kDockMapLink = 2;
// The setting moves by one every second frame while Left or Right is held: half a second moves
// it by about eight of its sixteen steps.
constexpr unsigned kMove = 500;
// A few steps back and forth with the arrow key held after letting go.
constexpr unsigned kWalk = 600;
// The first two rounds settle what the screens keep loaded; the heap holds from then on.
constexpr int kRounds = 5;

// The coloured pixels in the middle of the view, where the screen ahead shows the page's text in
// its link and text colours (the room around it is grey, the idle screen black).
int PageText(const Picture& picture) {
    return CountPixels(picture, 200, 300, 800, 750, [](int r, int g, int b) {
        return std::max({r, g, b}) - std::min({r, g, b}) > 80;
    });
}

// The grey pixels of the node picture that turns beside the priority list, on the right of the
// screen ahead: a dark grey under the list's dimming quad (the names are blue, the panel black).
int NodePicture(const Picture& picture) {
    return CountPixels(picture, 650, 400, 820, 600, [](int r, int g, int b) {
        return r > 30 && std::max({r, g, b}) - std::min({r, g, b}) < 12;
    });
}

// The setting's two markers: the bright green pixels in the middle of the view, where the screen
// ahead shows the panel. Answers their mean column, -1 when none show.
int MarkerColumn(const Picture& picture) {
    long sum = 0, count = 0;
    const int w = picture.width, h = picture.height;
    for (int y = h / 6; y < h * 5 / 6; ++y) {
        for (int x = w / 8; x < w * 7 / 8; ++x) {
            const std::uint32_t p = picture.pixels[static_cast<std::size_t>(y * w + x)];
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (g > 160 && r < 90 && b < 90) {
                sum += x;
                ++count;
            }
        }
    }
    return count > 0 ? static_cast<int>(sum / count) : -1;
}

// The journey on Geodome 2 from the start: the place checked (deck 5, the cell) and its picture
// compared, then the round run kRounds times, its pictures compared in the first, and the heap
// holding from the third round on; the game closed at the end.
template <class Round>
void RoundsAtGeodome(const char* name, const std::vector<std::string>& options, int cell,
                     const char* startStep, Round round) {
    Journey journey{kalv::test::JourneySettings(name)};
    JourneyProgram& game = journey.Start(WINKALV_PATH, options, journey.PrepareRunFromCd());
    ASSERT_TRUE(StartsOnGeodome(game, cell));
    journey.Step(game, startStep);
    PlayRoundsAndClose(journey, game, kRounds, [&](int r) {
        const auto step = [&](const char* picture) {
            if (r == 1) journey.Step(game, picture);
        };
        round(game, step);
    });
}

TEST(TerminalJourney, TheIndexTheSchematicAndTheMapAtGeodomeTwosTerminal) {
    const auto round = [](JourneyProgram& game, const auto& step) {
        PressKey(game, keys::kSpace);
        game.Run(kPage);
        step("index");
        EXPECT_GT(PageText(game.Shot()), 100) << "the index's text on the screen";
        game.Hold(keys::kDown, kOneFrame);
        game.Run(kSettle);
        PressKey(game, keys::kEnter);
        game.Run(kPage);
        step("priorities");
        EXPECT_GT(NodePicture(game.Shot()), 20) << "the node picture beside the list";
        PressKey(game, keys::kEscape);
        game.Run(kPage);
        GoToLink(game, 0);
        PressKey(game, keys::kEnter);
        game.Run(kPage);
        step("schematic");
        PressKey(game, keys::kEscape);
        game.Run(kPage);
        step("index_again");
        GoToLink(game, kDockMapLink);
        step("map_link");
        PressKey(game, keys::kEnter);
        game.Run(kUnfold);
        step("map");
        PressKey(game, keys::kEscape);
        game.Run(kUnfold);
        // The screen shows the frame's line pattern again.
        step("closed");
        const kalv::test::JourneyPlace at = game.Place();
        ASSERT_TRUE(at.valid);
        EXPECT_EQ(at.cell, 58) << "still in the terminal room";
    };
    RoundsAtGeodome("terminal", kTerminalRoom, 58, "terminal_room", round);
}

TEST(OverloadJourney, LeftAndRightSetTheNodesPowerAtItsMachinePanel) {
    const auto round = [](JourneyProgram& game, const auto& step) {
        PressKey(game, keys::kSpace);
        game.Hold(keys::kRight, kMove);
        game.Run(kSettle);
        step("raised");
        const int raised = MarkerColumn(game.Shot());
        game.Hold(keys::kLeft, kMove);
        game.Run(kSettle);
        step("lowered");
        const int lowered = MarkerColumn(game.Shot());
        EXPECT_GE(raised, 0) << "the setting's marker shows";
        EXPECT_GE(lowered, 0) << "the setting's marker shows";
        EXPECT_NE(raised, lowered) << "the setting's marker moved";
        // Let go of the panel, and walk a few steps back from the screen and on again.
        PressKey(game, keys::kEscape);
        const kalv::test::JourneyPlace held = game.Place();
        game.Hold(keys::kDown, kWalk);
        game.Run(kSettle);
        const kalv::test::JourneyPlace walked = game.Place();
        ASSERT_TRUE(held.valid && walked.valid);
        EXPECT_LT(walked.y, held.y) << "the player walks again";
        game.Hold(keys::kUp, kWalk);
        game.Run(kSettle);
        step("walking");
    };
    RoundsAtGeodome("overload", kNodeRoom, 54, "node_room", round);
}

} // namespace
} // namespace geodome_journey
