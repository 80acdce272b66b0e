// The demo story as a person plays it on the demo CD, with keys only: the chief's welcome, the
// cargo door opened and walked through, Engineer Gunny found on the floor of Quarters D and his
// request for the First Aid kit in his balloon as the talk opens, the talk left with Escape; and a
// medic who does nothing, whose clock runs out into the second ending, whose key plays the closing
// film and goes back to the main menu.
//
// A walk keeps to what the view shows: a held key walks on until the view stops changing (the
// player has come to rest against a door), and the player steps on towards Gunny, trying Talk after
// each step, until the talk opens; so the walk ends at the same place however fast the rooms'
// files arrived.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "journey_paths.h"
#include "support/journey.h"

namespace story_journey {
namespace {

using namespace journey_paths;
using plat::testing::Picture;

// The game runs with "nosync", drawing every pass, so that a picture shows the keys' effect.
const std::vector<std::string> kStory = {"/-intro", "/-frontend", "/+nosync"};
// How long a menu's key is held: a few frames, less than the menus' key repeat's first delay.
constexpr unsigned kMenuKeyHold = 150;
// A walk's step, and how many steps a walk may take.
constexpr unsigned kWalkStep = 1000;
constexpr unsigned kApproachStep = 500;
constexpr int kWalkSteps = 40;
// A line types out a character a frame and lingers once whole: it is waited for in steps.
constexpr unsigned kLineStep = 250;
constexpr int kLineSteps = 60;
// The door's opening, and Talk's wait for the line that opens the talk.
constexpr unsigned kDoorOpens = 4000;
constexpr unsigned kTalkAnswer = 3000;
// The story's clock: 20 game seconds, and the ten game minutes after which the second ending
// comes; the ending's panel asks for a key five seconds after its picture.
constexpr unsigned kTwentyGameSeconds = 90000;
constexpr unsigned kTenGameMinutes = 30 * kTwentyGameSeconds;
constexpr unsigned kEndingPanel = 10000;
// The closing film and the way back to the main menu.
constexpr unsigned kClosingFilm = 40000;

// The pixels of a balloon's outline: white around a speaker's balloon, yellow around one whose
// speaker is nowhere on the screen.
std::size_t OutlinePixels(const Picture& picture) {
    return static_cast<std::size_t>(
        std::count_if(picture.pixels.begin(), picture.pixels.end(), [](std::uint32_t p) {
            return p == plat::testing::Rgb(255, 255, 255) || p == plat::testing::Rgb(255, 255, 0);
        }));
}
// An outline at least as long as the smallest balloon's (80 x 36), once round.
constexpr std::size_t kBalloonOutline = 2 * (80 + 36);

void MenuKey(JourneyProgram& game, const kalv::test::JourneyKey& key) {
    game.Hold(key, kMenuKeyHold);
    game.Run(kSettle);
}

// Holds the key a step at a time until the view stops changing; false when it never did.
bool HoldUntilStill(JourneyProgram& game, const kalv::test::JourneyKey& key) {
    for (int step = 0; step < kWalkSteps && !game.Ended(); ++step) {
        const Picture before = game.Shot();
        game.Hold(key, kWalkStep);
        if (game.Shot().pixels == before.pixels) return true;
    }
    return false;
}

// Runs until the picture stops changing (a line typed out whole); false when it never did.
bool RunUntilStill(JourneyProgram& game) {
    for (int step = 0; step < kLineSteps && !game.Ended(); ++step) {
        const Picture before = game.Shot();
        game.Run(kLineStep);
        if (game.Shot().pixels == before.pixels) return true;
    }
    return false;
}

TEST(StoryJourney, TheMedicWalksToGunnyAndHearsHisRequest) {
    Journey journey(kalv::test::JourneySettings("story"));
    JourneyProgram& game = journey.Start(WINKALV_PATH, kStory, journey.PrepareRunFromCd());
    // The welcome holds the player until its lines have been shown, then turns it back to the
    // cargo door.
    game.Run(kGameStart + kWelcome);
    ASSERT_TRUE(HoldUntilStill(game, keys::kUp)) << "the player never came to the cargo door";
    MenuKey(game, keys::kSpace);
    game.Run(kDoorOpens);
    // Through the passage into Quarters D, where Gunny lies ahead: a step, and Talk, until the
    // talk opens with his line.
    bool talking = false;
    for (int step = 0; step < kWalkSteps && !talking && !game.Ended(); ++step) {
        game.Hold(keys::kUp, kApproachStep);
        const std::size_t before = OutlinePixels(game.Shot());
        MenuKey(game, keys::kEnter);
        game.Run(kTalkAnswer);
        talking = OutlinePixels(game.Shot()) >= before + kBalloonOutline;
    }
    ASSERT_TRUE(talking) << "no talk with Gunny opened on the way through Quarters D";
    ASSERT_TRUE(RunUntilStill(game)) << "his line never came to rest";
    journey.Step(game, "request");
    // The line lingers and closes, the sentence menus come up, and Escape leaves the talk.
    for (int step = 0; step < kLineSteps && OutlinePixels(game.Shot()) > 0; ++step)
        game.Run(kLineStep);
    game.Run(kTalkAnswer);
    const Picture menus = game.Shot();
    MenuKey(game, keys::kEscape);
    game.Run(kSettle);
    EXPECT_NE(game.Shot().pixels, menus.pixels) << "Escape did not leave the talk";
    game.Close();
    EXPECT_EQ(game.WaitForExit(), 0);
    journey.Finish();
}

// Left idle after the welcome, the medic meets the second ending once the story's ten game
// minutes have run out; its panel asks for a key, which plays the closing film and goes back to
// the main menu.
TEST(StoryJourney, AnIdleMedicMeetsTheSecondEndingAndComesBackToTheMainMenu) {
    Journey journey(kalv::test::JourneySettings("story_idle"));
    JourneyProgram& game = journey.Start(WINKALV_PATH, kStory, journey.PrepareRunFromCd());
    // In runs of twenty game seconds, each answered well within the control's limit however
    // busy the machine.
    game.Run(kGameStart);
    for (unsigned run = 0; run < kTenGameMinutes / kTwentyGameSeconds + 2 && !game.Ended(); ++run)
        game.Run(kTwentyGameSeconds);
    game.Run(kEndingPanel);
    journey.Step(game, "second_ending");
    MenuKey(game, keys::kEnter);
    game.Run(kClosingFilm);
    journey.Step(game, "main_menu");
    game.Close();
    EXPECT_EQ(game.WaitForExit(), 0);
    journey.Finish();
}

} // namespace
} // namespace story_journey
