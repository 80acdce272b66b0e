// The screen effects of the demo story as a person sees them: five minutes of game time in, the
// station's power dips: the screen fades to black and back while the deck shakes. The game starts
// in the Dock's Airlock Passage, where no one talks to the player; then only the program's clock
// runs.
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

const std::vector<std::string> kAirlockPassage = {"/-intro",  "/-frontend", "/+nosync", "/deck=3",
                                                  "/room=19", "/x=4250",    "/y=10900"};
// Five game minutes take well over 400 seconds of the program's clock; from there the dip is
// looked for a few frames at a time (its darkest frames last longer than a look).
constexpr unsigned kBeforeDip = 400000;
constexpr unsigned kLookStep = 250;
constexpr int kLooks = 4000;
constexpr unsigned kAfterDip = 10000;

// The share of the picture's pixels that are black or nearly, in hundredths.
int DarkShare(const Picture& picture) {
    if (picture.pixels.empty()) return 0;
    const auto dark = std::count_if(picture.pixels.begin(), picture.pixels.end(), [](auto p) {
        return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 60;
    });
    return static_cast<int>(100 * dark / static_cast<std::ptrdiff_t>(picture.pixels.size()));
}

TEST(EffectsJourney, ThePowerDipFadesToBlackAndBack) {
    Journey journey(kalv::test::JourneySettings("effects"));
    JourneyProgram& game = journey.Start(WINKALV_PATH, kAirlockPassage, journey.PrepareRunFromCd());
    game.Run(kGameStart);
    EXPECT_LT(DarkShare(game.Shot()), 50) << "the passage shows";
    journey.Step(game, "start");
    game.Run(kBeforeDip);
    EXPECT_LT(DarkShare(game.Shot()), 50) << "no dip yet";
    bool dark = false;
    int darkest = 0, looks = 0;
    for (; looks < kLooks && !dark && !game.Ended(); ++looks) {
        game.Run(kLookStep);
        darkest = std::max(darkest, DarkShare(game.Shot()));
        dark = darkest >= 80;
    }
    ASSERT_TRUE(dark) << "the screen never went dark: at most " << darkest << "% in " << looks
                      << " looks";
    game.Run(kAfterDip);
    EXPECT_LT(DarkShare(game.Shot()), 50) << "the passage came back";
    game.Close();
    EXPECT_EQ(game.WaitForExit(), 0);
    journey.Finish();
}

} // namespace
} // namespace effects_journey
