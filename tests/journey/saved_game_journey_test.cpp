// Saving and loading as a person does it on the demo CD: the player walks to the cargo door and
// opens it, saves through the game menu's Save Game, walks off through the doorway and loads the
// game back through Load Game, round after round, the heap as it was from round to round; once
// the game is saved with the pointer alone (a row, then the Save plate). Then the player quits to
// the front end, whose Load Game screen brings the game back, and a new run started with
// /loadgame=0 continues it from the main menu's first item. Each time the view must be the one
// saved, with the door open again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "journey_paths.h"
#include "plat/testing/gdi.h"
#include "support/journey.h"

namespace saved_game_journey {
namespace {

using namespace journey_paths;
using kalv::test::HeapState;
using plat::testing::Picture;

constexpr kalv::test::JourneyKey kPauseKey{'P', 0x19, false, 'p'};
// A key of the menus is held a few frames, shorter than their key repeat, and let settle.
constexpr unsigned kMenuKeyHold = 150;
// The save or the load: the panel's waiting image, the deck unloaded and loaded again.
constexpr unsigned kSaveOrLoad = 4000;
constexpr int kRounds = 4;
// A program started at the front end flies its camera in to the main menu once its first reads
// are done; how many polls those reads take on the program's clock varies with the machine's
// load, so a picture taken during the flight varies with it. By this time the flight is over and
// the menu shows the same in every run.
constexpr unsigned kFirstMainMenu = 15000;
// In the save panel's picture: the third row, and the Save plate beside the rows.
constexpr int kRowX = 290, kThirdRowY = 76;
constexpr int kSavePlateX = 87, kSavePlateY = 100;

void MenuKey(JourneyProgram& game, const JourneyKey& key) {
    game.Hold(key, kMenuKeyHold);
    game.Run(kSettle);
}

// The game menu (Pause, then OK on the title), and its row `row` counted from Continue.
void GameMenuRow(JourneyProgram& game, int row) {
    MenuKey(game, kPauseKey);
    MenuKey(game, keys::kEnter);
    for (int r = 0; r < row; ++r)
        MenuKey(game, keys::kDown);
    MenuKey(game, keys::kEnter);
}

// The share of the pixels that differ between two pictures of one size (1 when the sizes do).
double Differs(const Picture& a, const Picture& b) {
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 1.0;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        changed += a.pixels[i] != b.pixels[i] ? 1 : 0;
    return static_cast<double>(changed) / static_cast<double>(a.pixels.size());
}

// The view brought back by a load shows the saved place: nearly every pixel as when saved (the
// crew member ahead may have turned to the player in the seconds since).
constexpr double kSamePlace = 0.05;
// Walked through the doorway, more than half the view has changed.
constexpr double kElsewhere = 0.5;

// To the cargo door, as the walk journey goes there, and the door opened.
void WalkToTheOpenDoor(JourneyProgram& game) {
    game.Hold(keys::kUp, 12000);
    for (int more = 0; more < 10 && !game.Ended(); ++more) {
        const Picture before = game.Shot();
        game.Hold(keys::kUp, 2000);
        if (game.Shot().pixels == before.pixels) break;
    }
    game.Hold(keys::kSpace, 300);
    game.Run(4000);
}

TEST(SavedGameJourney, SaveWalkAwayAndLoadInTheGameAndFromTheFrontEnd) {
    Journey journey(kalv::test::JourneySettings("saved_game"));
    const std::string folder = journey.PrepareRunFromCd();
    JourneyProgram& game =
        journey.Start(WINKALV_PATH, {"/-intro", "/-frontend", "/+nosync", "/+blank"}, folder);
    game.Run(kGameStart);
    WalkToTheOpenDoor(game);
    journey.Step(game, "door_open");
    const Picture saved = game.Shot();

    // Save Game (the third row) on the first row of the panel: a new saved game.
    GameMenuRow(game, 2);
    journey.Step(game, "save_panel");
    MenuKey(game, keys::kEnter);
    game.Run(kSaveOrLoad);
    EXPECT_FALSE(journey.HostPathOnC("C:\\KALVENOR\\CTSG0001.SAV").empty())
        << "no saved game was written";
    EXPECT_LT(Differs(game.Shot(), saved), kSamePlace) << "the game did not go on where it was";

    HeapState start;
    for (int round = 1; round <= kRounds && !game.Ended(); ++round) {
        SCOPED_TRACE(round);
        game.Hold(keys::kUp, 6000);
        EXPECT_GT(Differs(game.Shot(), saved), kElsewhere) << "the player did not walk away";
        // Load Game (the second row): the panel lists the saved game on its first row.
        GameMenuRow(game, 1);
        if (round == 1) journey.Step(game, "load_panel");
        MenuKey(game, keys::kEnter);
        game.Run(kSaveOrLoad);
        EXPECT_LT(Differs(game.Shot(), saved), kSamePlace) << "the load did not bring it back";
        if (round == 1) journey.Step(game, "loaded");
        if (round == 2) start = game.Heap();
    }
    journey.ExpectHeapAsBefore(start, game.Heap(), "from the second load to the last");

    // Save Game with the pointer: the third row (empty), then the Save plate: a second saved game.
    GameMenuRow(game, 2);
    game.Click(kRowX, kThirdRowY);
    game.Run(kSettle);
    game.Click(kSavePlateX, kSavePlateY);
    game.Run(kSaveOrLoad);
    EXPECT_FALSE(journey.HostPathOnC("C:\\KALVENOR\\CTSG0002.SAV").empty())
        << "the pointer's save wrote no saved game";
    EXPECT_LT(Differs(game.Shot(), saved), kSamePlace) << "the game did not go on where it was";

    // Quit (the last row, Up from the first) with Yes: the front end's main menu; its Load Game
    // screen (Down, Enter) loads the saved game of its first slot.
    MenuKey(game, kPauseKey);
    MenuKey(game, keys::kEnter);
    MenuKey(game, keys::kUp);
    MenuKey(game, keys::kEnter);
    MenuKey(game, keys::kDown);
    MenuKey(game, keys::kEnter);
    game.Run(kBackToFrontEnd);
    MenuKey(game, keys::kDown);
    MenuKey(game, keys::kEnter);
    game.Run(kScreenChange);
    journey.Step(game, "front_end_load");
    MenuKey(game, keys::kEnter);
    game.Run(kScreenChange + kGameStart);
    EXPECT_LT(Differs(game.Shot(), saved), kSamePlace) << "the front end's load did not";
    game.Close();
    EXPECT_EQ(game.WaitForExit(), 0);

    // A new run told to load the first saved game: the main menu's first item continues it.
    JourneyProgram& again = journey.Start(
        WINKALV_PATH, {"/-intro", "/+nosync", "/+blank", "/loadgame=0"}, folder);
    again.Run(kFirstMainMenu);
    journey.Step(again, "main_menu_with_loaded_game");
    MenuKey(again, keys::kEnter);
    again.Run(kGameStart);
    EXPECT_LT(Differs(again.Shot(), saved), kSamePlace) << "/loadgame=0 did not continue it";
    again.Close();
    EXPECT_EQ(again.WaitForExit(), 0);
    journey.Finish();
}

} // namespace
} // namespace saved_game_journey
