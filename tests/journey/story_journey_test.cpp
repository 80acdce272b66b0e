// The demo story as a person plays it on the demo CD, with keys and the mouse only: the chief's
// welcome, the cargo door opened and walked through, Engineer Gunny found on the floor of Quarters
// D and his request for the First Aid kit in his balloon as the talk opens, the talk left with
// Escape; the walk to the Sickbay, the kit picked up with the pointer, the walk back, the kit
// given, the first ending, its closing film and the main menu; and a medic who does nothing, whose
// clock runs out into the second ending, whose key plays the closing film and goes back to the
// main menu.
//
// A walk keeps to what the view shows and to where the game says the player stands: a held key
// walks on until the view stops changing (the player has come to rest against a door), the player
// steps on towards Gunny, trying Talk after each step, until the talk opens; and from there on it
// turns until its heading points at the next waypoint and walks until it is within reach. So the
// walk ends at the same places however fast the rooms' files arrived.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
// After the welcome the chief walks off past the player's place (and may stop to greet).
constexpr unsigned kChiefPasses = 20000;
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

// The pixels of the talk's menus' ground, and how many of them show a menu.
std::size_t MenuPixels(const Picture& picture) {
    return static_cast<std::size_t>(
        std::count(picture.pixels.begin(), picture.pixels.end(), plat::testing::Rgb(24, 49, 74)));
}
constexpr std::size_t kMenuArea = 2000;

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

// A point of the deck in world units, and how near the player must come to it.
struct Waypoint {
    int x, y;
    int reach;
};
// The keys that turn and walk, and how long each is held between two looks at the player.
const kalv::test::JourneyKey kPointerKey{0x43, 0x2E, false, 0x0063}; // C
// A turn key held for two frames turns the player by about a fiftieth of the aim's width; held
// longer it turns faster and faster, so a wide turn holds it longer.
unsigned TurnHold(int angle) {
    return angle > 1000 ? 600 : angle > 400 ? 330 : angle > 150 ? 132 : 66;
}
constexpr unsigned kWalkTap = 200;
constexpr unsigned kCoast = 200; // turning and walking run on a moment after the key
constexpr int kSteerSteps = 400;
// Within this angle (4096 to the turn) the player walks on instead of turning; the finer one
// for facing a door, the kit or a person.
constexpr int kAim = 90;
constexpr int kFineAim = 30;
// How near the player comes to a door's waypoint and to where a talk opened before.
constexpr int kDoorReach = 150;
constexpr int kSpotReach = 80;
// The bay's north wall, in which the cargo door lies straight ahead of the player's place.
constexpr int kBayNorthWall = 12800;
constexpr int kTalkTries = 6;
constexpr double kPi = 3.14159265358979323846;
// From Gunny's kit to the first ending's panel: his thanks, the computer's line, the picture.
constexpr unsigned kToFirstEnding = 40000;

// The ending's picture once its panel asks for a key; the key plays the closing film and the
// main menu comes back; then the game is closed and the journey finished.
void SeeTheEndingAndTheMainMenu(Journey& journey, JourneyProgram& game, const std::string& ending) {
    game.Run(kEndingPanel);
    journey.Step(game, ending);
    MenuKey(game, keys::kEnter);
    game.Run(kClosingFilm);
    journey.Step(game, "main_menu");
    game.Close();
    EXPECT_EQ(game.WaitForExit(), 0);
    journey.Finish();
}

int HeadingTowards(const kalv::test::JourneyPlace& from, int x, int y) {
    const double turn =
        std::atan2(static_cast<double>(x - from.x), static_cast<double>(y - from.y));
    return static_cast<int>(std::lround(turn * 4096.0 / (2.0 * kPi)));
}
// The angle from the heading to the wanted one, in -2048..2047.
int TurnBy(int heading, int wanted) {
    return ((wanted - heading) % 4096 + 4096 + 2048) % 4096 - 2048;
}

// Turns the player towards the point.
bool Face(JourneyProgram& game, int x, int y, int aim = kAim) {
    for (int step = 0; step < kSteerSteps && !game.Ended(); ++step) {
        const kalv::test::JourneyPlace at = game.Place();
        if (!at.valid) return false;
        const int turn = TurnBy(at.heading, HeadingTowards(at, x, y));
        if (std::abs(turn) <= aim) return true;
        game.Hold(turn > 0 ? keys::kLeft : keys::kRight, TurnHold(std::abs(turn)));
        game.Run(kCoast);
    }
    return false;
}

// Turns towards the waypoint and walks on until the player is within its reach.
bool WalkTo(JourneyProgram& game, const Waypoint& to) {
    for (int step = 0; step < kSteerSteps && !game.Ended(); ++step) {
        const kalv::test::JourneyPlace at = game.Place();
        if (!at.valid) return false;
        if (std::hypot(at.x - to.x, at.y - to.y) <= to.reach) return true;
        if (!Face(game, to.x, to.y)) return false;
        game.Hold(keys::kUp, kWalkTap);
        game.Run(kCoast);
    }
    return false;
}

std::string Where(JourneyProgram& game) {
    const kalv::test::JourneyPlace at = game.Place();
    return "deck " + std::to_string(at.deck) + " cell " + std::to_string(at.cell) + " at " +
           std::to_string(at.x) + ", " + std::to_string(at.y) + " heading " +
           std::to_string(at.heading);
}

// The middle of the white that a lit box top shows in the lower half of the view (the kit on
// the floor ahead); false when none shows.
bool WhiteInLowerHalf(const Picture& view, int& x, int& y) {
    long sumX = 0, sumY = 0, count = 0;
    for (int row = view.height / 2; row < view.height; ++row)
        for (int column = 0; column < view.width; ++column) {
            const std::uint32_t p =
                view.pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(view.width) +
                            static_cast<std::size_t>(column)];
            if (((p >> 16) & 255) >= 230 && ((p >> 8) & 255) >= 230 && (p & 255) >= 230) {
                sumX += column;
                sumY += row;
                ++count;
            }
        }
    if (count == 0) return false;
    x = static_cast<int>(sumX / count);
    y = static_cast<int>(sumY / count);
    return true;
}

// Opens a talk from where the first talk opened, facing as then: a small step on after each
// Enter that opened none; true once the talk's menus show.
bool TalkFrom(JourneyProgram& game, const kalv::test::JourneyPlace& spot) {
    const double ahead = spot.heading * 2.0 * kPi / 4096.0;
    const int aheadX = spot.x + static_cast<int>(2000 * std::sin(ahead));
    const int aheadY = spot.y + static_cast<int>(2000 * std::cos(ahead));
    if (!WalkTo(game, {spot.x, spot.y, kSpotReach})) return false;
    for (int step = 0; step < kTalkTries && !game.Ended(); ++step) {
        if (!Face(game, aheadX, aheadY, kFineAim)) return false;
        MenuKey(game, keys::kEnter);
        for (int wait = 0; wait < kLineSteps; ++wait) {
            game.Run(kLineStep);
            if (MenuPixels(game.Shot()) >= kMenuArea) return true;
        }
        game.Hold(keys::kUp, kWalkTap / 2);
    }
    return false;
}

TEST(StoryJourney, TheMedicBringsGunnyTheKitAndMeetsTheFirstEnding) {
    Journey journey(kalv::test::JourneySettings("story"));
    JourneyProgram& game = journey.Start(WINKALV_PATH, kStory, journey.PrepareRunFromCd());
    // The welcome holds the player until its lines have been shown, then turns it back to the
    // cargo door. The chief stood just beyond meeting distance, so as he leaves past the
    // player's place he meets the medic anew and may greet them in passing: a roll of the game's
    // random numbers, which every drawn particle and figure draws from too, so that what the view
    // draws decides it. The greeting turns the player to him again, so the player waits for him
    // to pass and turns to the door ahead.
    game.Run(kGameStart + kWelcome + kChiefPasses);
    const kalv::test::JourneyPlace welcomed = game.Place();
    ASSERT_TRUE(welcomed.valid);
    ASSERT_TRUE(Face(game, welcomed.x, kBayNorthWall, kFineAim)) << Where(game);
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
    const kalv::test::JourneyPlace atGunny = game.Place();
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
    // Back through the cargo passage; the door opens again for Space.
    ASSERT_TRUE(WalkTo(game, {2000, 13650, kDoorReach})) << Where(game);
    ASSERT_TRUE(Face(game, 2000, 12000, kFineAim)) << Where(game);
    MenuKey(game, keys::kSpace);
    game.Run(kDoorOpens);
    // Across the bay, through Quarters C into the Sickbay, and round to the kit's west, from
    // where it lies ahead in the view.
    for (const Waypoint& to :
         {Waypoint{2000, 12300, 200}, Waypoint{600, 9400, 200}, Waypoint{-800, 9000, 200},
          Waypoint{-1000, 7800, 150}, Waypoint{-2500, 7000, 150}})
        ASSERT_TRUE(WalkTo(game, to)) << Where(game);
    ASSERT_TRUE(Face(game, -1000, 7000, kFineAim)) << Where(game);
    game.Run(kSettle);
    // The pointer on the kit, its menu, and Pick up.
    MenuKey(game, kPointerKey);
    int kitX = 0, kitY = 0;
    ASSERT_TRUE(WhiteInLowerHalf(game.Shot(), kitX, kitY)) << "no kit ahead; " << Where(game);
    game.Move(kitX, kitY);
    game.Run(kSettle);
    MenuKey(game, keys::kEnter);
    MenuKey(game, keys::kDown);
    MenuKey(game, keys::kEnter);
    game.Run(kTalkAnswer);
    // The way back: Quarters C, the bay, the cargo door, and the place where
    // the talk opened.
    for (const Waypoint& to : {Waypoint{-1000, 8600, 200}, Waypoint{-300, 9400, 200},
                               Waypoint{600, 9400, 200}, Waypoint{2000, 12300, kDoorReach}})
        ASSERT_TRUE(WalkTo(game, to)) << Where(game);
    ASSERT_TRUE(Face(game, 2000, 14000, kFineAim)) << Where(game);
    MenuKey(game, keys::kSpace);
    game.Run(kDoorOpens);
    ASSERT_TRUE(WalkTo(game, {2000, 13200, kDoorReach})) << Where(game);
    ASSERT_TRUE(TalkFrom(game, atGunny)) << "no talk with Gunny opened; " << Where(game);
    // "Give an object" is the fourth of the first menu; the kit the second of the things held.
    for (int row = 0; row < 3; ++row)
        MenuKey(game, keys::kDown);
    MenuKey(game, keys::kEnter);
    MenuKey(game, keys::kDown);
    MenuKey(game, keys::kEnter);
    for (unsigned run = 0; run < kToFirstEnding / kTalkAnswer; ++run)
        game.Run(kTalkAnswer);
    SeeTheEndingAndTheMainMenu(journey, game, "first_ending");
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
    SeeTheEndingAndTheMainMenu(journey, game, "second_ending");
}

} // namespace
} // namespace story_journey
