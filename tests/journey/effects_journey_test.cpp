// The screen effects of the demo story as a person sees them: half a minute of game time in, the
// station's power dips: the screen fades to black and back while the deck shakes. Only the
// program's clock runs; nothing but the start options is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "journey_paths.h"
#include "support/journey.h"

namespace effects_journey {
namespace {

using namespace journey_paths;
using plat::testing::Picture;

const std::vector<std::string> kStory = {"/-intro", "/-frontend", "/+nosync"};
// Twenty game seconds take some 90 seconds of the program's clock; the dip comes at the 30th
// game second, so it is looked for from well before until well after it, a frame at a time.
constexpr unsigned kBeforeDip = 110000;
constexpr unsigned kLookStep = 150;
constexpr int kLooks = 400;
constexpr unsigned kAfterDip = 10000;

// The share of the picture's pixels that are black, in hundredths.
int BlackShare(const Picture& picture) {
    if (picture.pixels.empty()) return 0;
    const auto black =
        std::count(picture.pixels.begin(), picture.pixels.end(), plat::testing::Rgb(0, 0, 0));
    return static_cast<int>(100 * black / static_cast<std::ptrdiff_t>(picture.pixels.size()));
}

TEST(EffectsJourney, ThePowerDipFadesToBlackAndBack) {
    Journey journey(kalv::test::JourneySettings("effects"));
    JourneyProgram& game = journey.Start(WINKALV_PATH, kStory, journey.PrepareRunFromCd());
    game.Run(kGameStart);
    EXPECT_LT(BlackShare(game.Shot()), 50) << "the Dock shows";
    journey.Step(game, "start");
    game.Run(kBeforeDip);
    EXPECT_LT(BlackShare(game.Shot()), 50) << "no dip yet";
    bool black = false;
    for (int look = 0; look < kLooks && !black && !game.Ended(); ++look) {
        game.Run(kLookStep);
        black = BlackShare(game.Shot()) >= 90;
    }
    ASSERT_TRUE(black) << "the screen never went black";
    journey.Step(game, "black");
    game.Run(kAfterDip);
    EXPECT_LT(BlackShare(game.Shot()), 50) << "the Dock came back";
    journey.Step(game, "after_dip");
    game.Close();
    EXPECT_EQ(game.WaitForExit(), 0);
    journey.Finish();
}

} // namespace
} // namespace effects_journey
