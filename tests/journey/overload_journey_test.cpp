// A power-grid node's overload panel as a person works it on the demo CD: started in Geodome 2's
// Node Room before node 5's machine panel, the room's screen shows the node's
// overload panel; Access Screen (Space) at the machine panel takes hold of it, Right raises the
// power setting and Left lowers it (the setting's marker moves along the bar on the screen), and
// Cancel (Escape) lets go, the player walking again. Five times round, with the heap coming back
// to where it was.
//
// Renewing the golden pictures: see game_journey_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "journey_paths.h"
#include "support/journey.h"

namespace overload_journey {
namespace {

using namespace journey_paths;
using plat::testing::Picture;

// In the Node Room (cell 54), facing the screen on its north wall (a start faces
// north) with the node's machine panel at (0, 8600) within reach of the point ahead. Without the
// sound, as the lift's journey.
const std::vector<std::string> kNodeRoom = {"/-intro", "/-frontend", "/+nosync", "/deck=5",
                                            "/room=55", "/x=0",      "/y=8200",  "/-sound"};
constexpr unsigned kKey = 150;
// The setting moves by one every second frame while Left or Right is held: half a second moves
// it by about eight of its sixteen steps.
constexpr unsigned kMove = 500;
// A few steps back and forth with the arrow key held after letting go.
constexpr unsigned kWalk = 600;
constexpr int kRounds = 5;

void PressKey(JourneyProgram& game, const kalv::test::JourneyKey& key) {
    game.Hold(key, kKey);
    game.Run(kSettle);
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

TEST(OverloadJourney, LeftAndRightSetTheNodesPowerAtItsMachinePanel) {
    Journey journey(kalv::test::JourneySettings("overload"));
    JourneyProgram& game = journey.Start(WINKALV_PATH, kNodeRoom, journey.PrepareRunFromCd());
    game.Run(kGameStart);
    const kalv::test::JourneyPlace start = game.Place();
    ASSERT_TRUE(start.valid);
    EXPECT_EQ(start.deck, 5);
    EXPECT_EQ(start.cell, 54);
    journey.Step(game, "node_room");
    kalv::test::HeapState before;
    for (int round = 1; round <= kRounds && !game.Ended(); ++round) {
        const bool first = round == 1;
        PressKey(game, keys::kSpace);
        game.Hold(keys::kRight, kMove);
        game.Run(kSettle);
        if (first) journey.Step(game, "raised");
        const int raised = MarkerColumn(game.Shot());
        game.Hold(keys::kLeft, kMove);
        game.Run(kSettle);
        if (first) journey.Step(game, "lowered");
        const int lowered = MarkerColumn(game.Shot());
        EXPECT_GE(raised, 0) << "the setting's marker shows";
        EXPECT_GE(lowered, 0) << "the setting's marker shows";
        EXPECT_NE(raised, lowered) << "the setting's marker moved";
        // Let go of the panel, and walk a few steps towards the screen and back.
        PressKey(game, keys::kEscape);
        const kalv::test::JourneyPlace held = game.Place();
        game.Hold(keys::kDown, kWalk);
        game.Run(kSettle);
        const kalv::test::JourneyPlace walked = game.Place();
        ASSERT_TRUE(held.valid && walked.valid);
        EXPECT_LT(walked.y, held.y) << "the player walks again";
        game.Hold(keys::kUp, kWalk);
        game.Run(kSettle);
        if (first) journey.Step(game, "walking");
        const kalv::test::HeapState now = game.Heap();
        if (round > 2) journey.ExpectHeapAsBefore(before, now, "round " + std::to_string(round));
        before = now;
    }
    game.Close();
    EXPECT_EQ(game.WaitForExit(), 0);
    journey.Finish();
}

} // namespace
} // namespace overload_journey
