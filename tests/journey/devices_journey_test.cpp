// The hand-held devices as a person uses them on the demo's start in the Docking Bay: the
// pointer picks up the night vision goggles and the note that lie on the floor ahead; then, round
// after round, the clock from the inventory shows its picture with the time, the goggles tint
// the view and the note shows its text, each stopped with Cancel. The first round's pictures are
// golden layouts; the heap must come back to where it was from the second round to the last.
#include <gtest/gtest.h>

#include <string>

#include "journey_paths.h"
#include "support/journey.h"

namespace devices_journey {
namespace {

using namespace journey_paths;
using kalv::test::HeapState;

constexpr kalv::test::JourneyKey kInventoryKey{'I', 0x17, false, 'i'};
constexpr kalv::test::JourneyKey kCursorKey{'C', 0x2E, false, 'c'};
// A menu's key is held for a few frames, shorter than the menus' key repeat, and its effect is
// let settle; a device's picture or document is given time to be read in.
constexpr unsigned kMenuKeyHold = 150;
constexpr unsigned kDeviceShown = 3000;
constexpr int kRounds = 3;
// A minute or so into the game the world reads in a few more blocks whatever the player does:
// the rounds begin after that, so that the heap compared is the devices' own.
constexpr unsigned kWorldSettled = 90000;
// Where the goggles (a small dark box) and the note (a white sheet) lie in the start's view.
constexpr int kGogglesX = 203, kGogglesY = 224;
constexpr int kNoteX = 16, kNoteY = 224;

void MenuKey(JourneyProgram& game, const kalv::test::JourneyKey& key) {
    game.Hold(key, kMenuKeyHold);
    game.Run(kSettle);
}

// The pointer onto an item on the floor, its menu, and Pick up (the menu's second row).
void PickUp(JourneyProgram& game, int x, int y) {
    MenuKey(game, kCursorKey);
    game.Move(x, y);
    game.Run(kSettle);
    MenuKey(game, keys::kEnter);
    MenuKey(game, keys::kDown);
    MenuKey(game, keys::kEnter);
}

// The held item `row` rows down the inventory, its menu, and its second row (Use or Read).
void UseHeld(JourneyProgram& game, int row) {
    MenuKey(game, kInventoryKey);
    for (int r = 0; r < row; ++r)
        MenuKey(game, keys::kDown);
    MenuKey(game, keys::kEnter);
    MenuKey(game, keys::kDown);
    MenuKey(game, keys::kEnter);
    game.Run(kDeviceShown);
}

// One round of the three devices; the pictures are steps when the round has a name.
void UseEachDevice(Journey& journey, JourneyProgram& game, const std::string& round) {
    auto step = [&](const std::string& name) {
        if (!round.empty()) journey.Step(game, round + "_" + name);
    };
    // The inventory holds the clock, then the goggles, then the note, in the order taken.
    const char* const devices[] = {"clock", "goggles", "note"};
    for (int row = 0; row < 3; ++row) {
        UseHeld(game, row);
        step(devices[row]);
        MenuKey(game, keys::kEscape);
        game.Run(kDeviceShown);
        step(std::string(devices[row]) + "_stopped");
    }
}

// The game runs with "nosync", drawing every pass, so that a picture shows the keys' effect, and
// with the blank scripts, so that no welcome holds the player or turns him from the items.
TEST(DevicesJourney, TheClockTheGogglesAndTheNoteFromTheInventory) {
    Journey journey(kalv::test::JourneySettings("devices"));
    JourneyProgram& game = journey.Start(
        WINKALV_PATH, {"/-intro", "/-frontend", "/+nosync", "/+blank"}, journey.PrepareRunFromCd());
    game.Run(kGameStart);
    PickUp(game, kGogglesX, kGogglesY);
    PickUp(game, kNoteX, kNoteY);
    journey.Step(game, "picked_up");
    game.Run(kWorldSettled);
    HeapState start;
    for (int round = 1; round <= kRounds && !game.Ended(); ++round) {
        UseEachDevice(journey, game, round == 1 ? "round1" : "");
        if (round == 2) start = game.Heap();
    }
    journey.ExpectHeapAsBefore(start, game.Heap(), "from the second round to the last");
    game.Close();
    EXPECT_EQ(game.WaitForExit(), 0);
    journey.Finish();
}

} // namespace
} // namespace devices_journey
