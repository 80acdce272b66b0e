// A talk as a person opens it in the game on the demo CD: the player, started in Quarters D
// facing Engineer Gunny, who lies on its floor, presses Talk (Enter); his request for the First
// Aid kit, said as the talk opens, must reach the screen in his balloon before the sentence menus
// come up. The picture of the balloon is a golden one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "journey_paths.h"
#include "support/journey.h"

namespace talk_journey {
namespace {

using namespace journey_paths;

// A start in Quarters D, 1000 before the place where Gunny lies, facing him.
const std::vector<std::string> kQuartersD = {"/-intro",  "/-frontend", "/deck=3",
                                             "/room=25", "/x=2000",    "/y=13700"};
// The story lays Gunny down in the first seconds of the game; he stands until then.
constexpr unsigned kLiesDown = 8000;
// The line types out a character a frame and lingers 50 frames once whole; how many frames a
// second of the journey's clock holds follows what the game has to do, and the headless host
// renews its picture of the running world only every so often, so the balloon is waited for in
// steps.
constexpr unsigned kLineStep = 250;
constexpr int kLineSteps = 40;

// The pixels of a balloon's outline: white around a speaker's balloon, yellow around one whose
// speaker is nowhere on the screen.
std::size_t OutlinePixels(const plat::testing::Picture& picture) {
    return static_cast<std::size_t>(
        std::count_if(picture.pixels.begin(), picture.pixels.end(), [](std::uint32_t p) {
            return p == plat::testing::Rgb(255, 255, 255) || p == plat::testing::Rgb(255, 255, 0);
        }));
}

TEST(TalkJourney, GunnysRequestShowsInHisBalloonAsTheTalkOpens) {
    Journey journey(kalv::test::JourneySettings("talk"));
    JourneyProgram& game = journey.Start(WINKALV_PATH, kQuartersD, journey.PrepareRunFromCd());
    game.Run(kGameStart + kLiesDown);
    const std::size_t before = OutlinePixels(game.Shot());
    game.Hold(keys::kEnter, kKeyHold);
    // An outline at least as long as the smallest balloon's (80 x 36), once round.
    constexpr std::size_t kBalloonOutline = 2 * (80 + 36);
    bool shown = false;
    for (int step = 0; step < kLineSteps && !shown && !game.Ended(); ++step) {
        game.Run(kLineStep);
        shown = OutlinePixels(game.Shot()) >= before + kBalloonOutline;
    }
    EXPECT_TRUE(shown) << "no balloon of Gunny's request reached the screen";
    if (shown) journey.Step(game, "request");
    game.Close();
    EXPECT_EQ(game.WaitForExit(), 0);
    journey.Finish();
}

} // namespace
} // namespace talk_journey
