// The ship status screen as a person sees it: the game starts in the Dock's Status Room facing
// the screen on its north wall, where the status page types out the orbit's values and the
// clock and types them again every ten seconds; the player looks at it for a while, turns away
// and back, and the heap holds across the rounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "journey_paths.h"
#include "support/journey.h"

namespace status_room_journey {
namespace {

using namespace journey_paths;
using plat::testing::Picture;

const std::vector<std::string> kStatusRoom = {"/-intro", "/-frontend", "/+nosync", "/deck=3",
                                              "/room=6", "/x=-2300",   "/y=-4400"};
// The status page takes under three seconds to type; it starts again every ten.
constexpr unsigned kTyped = 4000;
constexpr unsigned kRetype = 10000;
// Turning half round with an arrow key held.
constexpr unsigned kHalfTurn = 2200;
// The first two rounds settle what the room keeps loaded; the heap holds from then on.
constexpr int kRounds = 5;

// The bright pixels of the right half of the screen on the wall ahead, where the page's text is
// typed (the brightest things there).
int BrightText(const Picture& picture) {
    return CountPixels(picture, 500, 300, 900, 700,
                       [](int r, int g, int b) { return r + g + b > 400; });
}

TEST(StatusRoomJourney, TheStatusPageTypesOnTheRoomsScreen) {
    Journey journey(kalv::test::JourneySettings("status_room"));
    JourneyProgram& game = journey.Start(WINKALV_PATH, kStatusRoom, journey.PrepareRunFromCd());
    game.Run(kGameStart + kTyped);
    journey.Step(game, "typed");
    const int typed = BrightText(game.Shot());
    EXPECT_GT(typed, 0) << "the screen shows its page";
    // Over the next ten seconds the page is typed again: less of it shows, then all of it.
    int least = typed, most = typed;
    for (int look = 0; look < 110; ++look) {
        game.Run(100);
        const int bright = BrightText(game.Shot());
        least = std::min(least, bright);
        most = std::max(most, bright);
    }
    EXPECT_LT(least, most * 3 / 4) << "the page types again";

    kalv::test::HeapState before = game.Heap();
    for (int round = 1; round <= kRounds; ++round) {
        game.Hold(keys::kLeft, kHalfTurn);
        game.Run(kSettle);
        game.Hold(keys::kRight, kHalfTurn);
        game.Run(kRetype);
        const kalv::test::HeapState now = game.Heap();
        if (round > 2) journey.ExpectHeapAsBefore(before, now, "round " + std::to_string(round));
        before = now;
    }
    EXPECT_GT(BrightText(game.Shot()), 0) << "the screen still shows its page";
    game.Close();
    EXPECT_EQ(game.WaitForExit(), 0);
    journey.Finish();
}

} // namespace
} // namespace status_room_journey
