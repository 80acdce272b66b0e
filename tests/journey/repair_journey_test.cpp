// A repair ordered by the player, as a person orders it on the demo CD: started in Geodome 2's
// terminal room before the terminal, the player opens the database's page of the comms relay,
// which is down, and reads its status panel (no efficiency, the damage bar high); leaves the
// terminal, steps aside to Engineer Rhodey, who lives and works in the room and at the start still
// lies there at the end of his night, and orders him in the talk's menus: Give a command, "Fix
// ___", and from the machines the player knows (the page taught the relay's name) the Comms
// category and the Geodome Comms Relay in it. He answers, gets up, walks to the relay's place in
// the room and works it until it is whole; the page, opened again, shows the relay back at work
// (the efficiency bar full, no damage). The page is then opened and left a few times more, with
// the heap coming back to where it was.
//
// Renewing the golden pictures: see game_journey_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "journey_paths.h"
#include "support/journey.h"

namespace repair_journey {
namespace {

using namespace journey_paths;
using plat::testing::Picture;

// In the terminal room (cell 58), before the terminal, facing its screen.
const std::vector<std::string> kTerminalRoom = GeodomeStart(59, -333, 10500);
constexpr int kTerminalRoomCell = 58;
// The engineer stands at the room's middle, ahead and to the left of the start; the player steps
// aside ("<", Step Left) until he stands ahead, a short step before him, and back (">").
constexpr int kBeforeEngineerX = 430;
const kalv::test::JourneyKey kStepRight{0xBE, 0x34, false, 0x002E};
const kalv::test::JourneyKey kStepLeft{0xBC, 0x33, false, 0x002C};
constexpr unsigned kStep = 200;
constexpr int kSteps = 60;
// Turning back to the screen: a tap turns by a little, a longer hold by more; within the aim the
// screen is ahead.
constexpr unsigned kTap = 66;
constexpr unsigned kTurn = 330;
constexpr int kAim = 30;
// The relay's page is the index's fourth link.
constexpr int kRelayLink = 3;
// Talk's wait for the menus and the wait for a balloon, looked at in steps, and a short step on
// when Talk opened no menus.
constexpr unsigned kLineStep = 250;
constexpr int kLineSteps = 40;
constexpr int kTalkTries = 8;
constexpr unsigned kCloser = 250;
// A balloon's outline at least as long as the smallest balloon's (80 x 36), once round; the few
// frames that type his short answer out.
constexpr int kBalloonOutline = 2 * (80 + 36);
constexpr unsigned kTyped = 2500;
// The repair, looked at on the page in steps: the walk to the relay's place and the work.
constexpr unsigned kRepairStep = 1000;
constexpr int kRepairSteps = 90;
// The first two rounds settle what the screens keep loaded; the heap holds from then on.
constexpr int kRounds = 4;

// How many pixels of the rectangle differ from the picture before by more than a little in a
// colour.
struct Area {
    int left, top, right, bottom;
};
int Changed(const Picture& before, const Picture& now, const Area& a) {
    int changed = 0;
    for (int y = a.top; y < a.bottom; ++y)
        for (int x = a.left; x < a.right; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * now.width + x);
            const std::uint32_t p = before.pixels[i], q = now.pixels[i];
            for (int shift : {0, 8, 16})
                if (std::abs(static_cast<int>((p >> shift) & 0xFF) -
                             static_cast<int>((q >> shift) & 0xFF)) > 24) {
                    ++changed;
                    break;
                }
        }
    return changed;
}
// The first menu's box at the view's top left: its half-clear ground changes most pixels there.
constexpr Area kFirstMenu = {20, 45, 125, 100};
constexpr int kMenuShows = 2000;
// The screen ahead, whose line pattern gives way to the database's page.
constexpr Area kScreenAhead = {80, 80, 240, 180};
constexpr int kPageShows = 800;

// The status panel's bars where the screen ahead shows them: the efficiency bar, and right of
// it the damage bar, each in tiles that shade from green at the bottom (the labels below them
// left out). A bar shows in more than a few of its bright green pixels.
constexpr Area kEfficiencyBar = {180, 110, 216, 153};
constexpr Area kDamageBar = {224, 110, 262, 153};
constexpr int kBarShows = 100;
constexpr int kNoBar = 20;
int BarPixels(const Picture& picture, const Area& a) {
    int n = 0;
    for (int y = a.top; y < a.bottom; ++y)
        for (int x = a.left; x < a.right; ++x) {
            const std::uint32_t p = picture.pixels[static_cast<std::size_t>(y * picture.width + x)];
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            n += g > 160 && r < 90 && b < 90 ? 1 : 0;
        }
    return n;
}
// Down: no efficiency, the damage bar high. Whole: working, no damage.
bool ShowsDown(const Picture& picture) {
    return BarPixels(picture, kEfficiencyBar) < kNoBar &&
           BarPixels(picture, kDamageBar) > kBarShows;
}
bool ShowsWhole(const Picture& picture) {
    return BarPixels(picture, kEfficiencyBar) > kBarShows &&
           BarPixels(picture, kDamageBar) < kNoBar;
}
std::string Bars(const Picture& picture) {
    return "efficiency " + std::to_string(BarPixels(picture, kEfficiencyBar)) + ", damage " +
           std::to_string(BarPixels(picture, kDamageBar));
}

// From the terminal: Access Screen opens the index; the relay's link, and OK opens its page.
// False when the screen showed no page.
bool OpenRelayPage(JourneyProgram& game) {
    const Picture before = game.Shot();
    PressKey(game, keys::kSpace);
    game.Run(kPage);
    if (Changed(before, game.Shot(), kScreenAhead) < kPageShows) return false;
    GoToLink(game, kRelayLink);
    PressKey(game, keys::kEnter);
    game.Run(kPage);
    return true;
}

std::string Where(JourneyProgram& game) {
    const kalv::test::JourneyPlace at = game.Place();
    return "deck " + std::to_string(at.deck) + " cell " + std::to_string(at.cell) + " at " +
           std::to_string(at.x) + ", " + std::to_string(at.y);
}

// Steps aside until the player's x has passed the mark. Facing north, x grows to the player's
// left.
bool StepAsideTo(JourneyProgram& game, int x) {
    const kalv::test::JourneyPlace from = game.Place();
    if (!from.valid) return false;
    const bool leftwards = from.x < x;
    for (int step = 0; step < kSteps && !game.Ended(); ++step) {
        const kalv::test::JourneyPlace at = game.Place();
        if (!at.valid) return false;
        if (leftwards ? at.x >= x : at.x <= x) return true;
        game.Hold(leftwards ? kStepLeft : kStepRight, kStep);
        game.Run(kSettle);
    }
    return false;
}

// The outline of a speaker's balloon: white around a speaker's balloon, yellow around one whose
// speaker is nowhere on the screen (the engineer lying on the floor below the view).
int BalloonOutline(const Picture& picture) {
    int n = 0;
    for (const std::uint32_t p : picture.pixels)
        n += p == plat::testing::Rgb(255, 255, 255) || p == plat::testing::Rgb(255, 255, 0) ? 1 : 0;
    return n;
}

// Runs in steps until a balloon shows (or, with `shown` false, until none shows); false when it
// never did.
bool RunUntilBalloon(JourneyProgram& game, bool shown) {
    for (int step = 0; step < kLineSteps && !game.Ended(); ++step) {
        if ((BalloonOutline(game.Shot()) >= kBalloonOutline) == shown) return true;
        game.Run(kLineStep);
    }
    return false;
}

// The heading from north, in -2048..2047 (4096 to the turn); Left turns towards positive.
int FromNorth(const kalv::test::JourneyPlace& at) {
    return ((at.heading % 4096) + 4096 + 2048) % 4096 - 2048;
}

// Turns back to face north (the terminal's screen), a short tap at a time.
bool FaceNorth(JourneyProgram& game) {
    for (int step = 0; step < kSteps && !game.Ended(); ++step) {
        const kalv::test::JourneyPlace at = game.Place();
        if (!at.valid) return false;
        const int off = FromNorth(at);
        if (std::abs(off) <= kAim) return true;
        game.Hold(off > 0 ? keys::kRight : keys::kLeft, std::abs(off) > 400 ? kTurn : kTap);
        game.Run(kSettle);
    }
    return false;
}

// Talk with the person ahead: a short step on after each Talk that opened no menus.
bool OpenTalk(JourneyProgram& game) {
    for (int step = 0; step < kTalkTries && !game.Ended(); ++step) {
        const Picture before = game.Shot();
        PressKey(game, keys::kEnter);
        for (int wait = 0; wait < kLineSteps; ++wait) {
            game.Run(kLineStep);
            if (Changed(before, game.Shot(), kFirstMenu) >= kMenuShows) return true;
        }
        game.Hold(keys::kUp, kCloser);
    }
    return false;
}

TEST(RepairJourney, AnEngineerOrderedToFixTheCommsRelayBringsItBackOnItsPage) {
    Journey journey{kalv::test::JourneySettings("repair")};
    JourneyProgram& game = journey.Start(WINKALV_PATH, kTerminalRoom, journey.PrepareRunFromCd());
    ASSERT_TRUE(StartsOnGeodome(game, kTerminalRoomCell));
    const kalv::test::JourneyPlace start = game.Place();

    // The relay's page: down, its damage bar high and no efficiency.
    ASSERT_TRUE(OpenRelayPage(game)) << Where(game);
    journey.Step(game, "relay_down");
    EXPECT_TRUE(ShowsDown(game.Shot())) << Bars(game.Shot());
    PressKey(game, keys::kEscape);

    // To the engineer, and the order. "Give a command" is the third of the first menu, "Fix ___"
    // the third command; the machine comes from the list, whose one known category, Comms,
    // shows its one known machine beside it.
    ASSERT_TRUE(StepAsideTo(game, kBeforeEngineerX)) << Where(game);
    ASSERT_TRUE(OpenTalk(game)) << "no talk with the engineer opened; " << Where(game);
    for (const auto& key : {keys::kDown, keys::kDown, keys::kEnter, keys::kDown, keys::kDown,
                            keys::kEnter, keys::kEnter})
        PressKey(game, key);
    journey.Step(game, "relay_in_list");
    PressKey(game, keys::kEnter);
    // His answer in his balloon, and the talk's end.
    ASSERT_TRUE(RunUntilBalloon(game, true)) << "no answer from the engineer";
    game.Run(kTyped);
    journey.Step(game, "answered");
    ASSERT_TRUE(RunUntilBalloon(game, false)) << "the answer never closed";

    // Back before the terminal; the page open while the engineer works shows the relay come
    // back: the efficiency bar full left of where the damage bar stood, no damage.
    ASSERT_TRUE(FaceNorth(game)) << Where(game);
    ASSERT_TRUE(StepAsideTo(game, start.x)) << Where(game);
    ASSERT_TRUE(FaceNorth(game)) << Where(game);
    ASSERT_TRUE(OpenRelayPage(game)) << Where(game);
    for (int step = 0; step < kRepairSteps && !ShowsWhole(game.Shot()) && !game.Ended(); ++step)
        game.Run(kRepairStep);
    EXPECT_TRUE(ShowsWhole(game.Shot())) << "the relay never came back: " << Bars(game.Shot());
    game.Run(kSettle);
    journey.Step(game, "relay_whole");
    PressKey(game, keys::kEscape);

    // The page opened and left again: the heap holds from the third time on.
    PlayRoundsAndClose(journey, game, kRounds, [&](int r) {
        EXPECT_TRUE(OpenRelayPage(game)) << "round " << r;
        EXPECT_TRUE(ShowsWhole(game.Shot())) << "round " << r << ": " << Bars(game.Shot());
        PressKey(game, keys::kEscape);
    });
}

} // namespace
} // namespace repair_journey
