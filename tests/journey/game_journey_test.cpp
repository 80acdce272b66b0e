// The game as a person plays with it on the demo CD: the intro films to the main menu, every
// screen of the front end in and out, Start Game, each item of the game window's Options menu
// with both zooms, the about box at both zooms and Quit To Frontend, twenty times round, then
// the display drivers the command line names. The heap report and the handle count must come
// back to where they were, the resident memory must settle after the first rounds, and every
// step's picture must match its golden one.
//
// Renewing the journeys' golden pictures is one command, in the build folder (build/asan):
//   KALV_UPDATE_GOLDEN=1 xvfb-run -a -s "-screen 0 1280x1024x24" ctest -j2 -L journey
// and then a look at every picture it wrote, tests/golden-out/journey_*.png of the build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "journey_paths.h"
#include "shell/game_menu_ids.h"
#include "support/journey.h"

namespace {

using kalv::test::HeapState;
using namespace journey_paths;

// The Options menu's switches, each chosen once a round (an even number of rounds leaves them
// as they were).
struct OptionItem {
    const char* step;
    unsigned id;
};
constexpr OptionItem kOptionItems[] = {
    {"pause_in_background_switch", MenuId::kPauseInBackground},
    {"movies_switch", MenuId::kMovies},
    {"inertia_switch", MenuId::kInertia},
    {"rotation_switch", MenuId::kRotation},
    {"sound_switch", MenuId::kSound},
};

constexpr int kRounds = 20;

// A start in the Dock's Airlock Passage, 550 from the airlock door; more than 20 game seconds
// on the program's clock; a held turn key's quarter turn.
const std::vector<std::string> kAirlockPassage = {"/-intro",  "/-frontend", "/deck=3",
                                                  "/room=19", "/x=4250",    "/y=10900"};
constexpr unsigned kTwentyGameSeconds = 90000;
// The story's clock: ten game minutes without the kit given end the game.
constexpr unsigned kTenGameMinutes = 30 * kTwentyGameSeconds;
// A start in the Dock's Quarters D, 1000 before the place where the crew member who lives there
// stands at a new game.
const std::vector<std::string> kQuartersD = {"/-intro",  "/-frontend", "/deck=3",
                                             "/room=25", "/x=2000",    "/y=13700"};
constexpr unsigned kQuarterTurn = 1500;
// Where the food lies in the view at the start: the mouse takes the pointer there.
constexpr int kFoodX = 106, kFoodY = 222;
// How long a key of the menus is held: a few frames, less than their key repeat's first delay.
constexpr unsigned kMenuKeyHold = 150;

// The program's resident memory in kilobytes (VmRSS of its status); -1 when it is not known.
long ResidentKilobytes(const JourneyProgram& program) {
    std::ifstream status("/proc/" + std::to_string(program.Pid()) + "/status");
    for (std::string line; std::getline(status, line);) {
        long kilobytes = -1;
        if (std::sscanf(line.c_str(), "VmRSS: %ld", &kilobytes) == 1) return kilobytes;
    }
    return -1;
}

// Resident memory fills within the first rounds (the game's heap and caches, and under
// AddressSanitizer its quarantine of freed blocks, which holds a fixed amount) and then stays:
// the last seven rounds hold no more on average than the seven before them, give or take what
// one round's blocks fall into. Under AddressSanitizer on a busy machine one round's figure
// moves by up to 15 MB from the next (measured: 365 to 386 MB between rounds 6 and 20), so the
// two means differ by a few megabytes with nothing kept; a round that kept 2 MB more would add
// 14 MB to the later mean. The heap's own count, which the rounds compare exactly, finds
// smaller leaks.
void ExpectResidentSettled(const std::vector<long>& kilobytes) {
    constexpr std::size_t kWindow = 7;
    constexpr long kSlackKilobytes = 10240;
    if (kilobytes.size() < 2 * kWindow ||
        std::find(kilobytes.begin(), kilobytes.end(), -1) != kilobytes.end()) {
        ADD_FAILURE() << "the resident memory of " << kilobytes.size() << " rounds was not read";
        return;
    }
    auto mean = [](auto first, auto last) {
        long sum = 0;
        for (auto it = first; it != last; ++it)
            sum += *it;
        return sum / static_cast<long>(kWindow);
    };
    const long before = mean(kilobytes.end() - 2 * kWindow, kilobytes.end() - kWindow);
    const long last = mean(kilobytes.end() - kWindow, kilobytes.end());
    std::string rounds;
    for (long k : kilobytes)
        rounds += " " + std::to_string(k);
    EXPECT_LE(last, before + kSlackKilobytes)
        << "resident memory grew from round to round (kB, rounds 2 to 20):" << rounds;
}

// From the main menu into the game and back: each Options item, both zooms with the about box
// at each, Mode X and Zoom x1 in it, Quit To Frontend. The pictures are steps of the
// journey when the round has a name.
void PlayGame(Journey& journey, JourneyProgram& game, const std::string& round) {
    // The station systems keep their cycle from game to game of one program run, so a later
    // round's game draws another random sequence than the first's, one that follows how many
    // frames the rounds before it ran; and that number follows how fast the files arrived on
    // the test's clock. Only the first round's game is the same on every run: a later round
    // shows the front end it comes back to.
    const bool worldAsFirst = round == "round1";
    auto step = [&](const std::string& name) {
        if (!round.empty() && (worldAsFirst || name == "front_end_again"))
            journey.Step(game, round + "_" + name);
    };
    game.Press(keys::kEnter); // Start Game
    game.Run(kGameStart);
    // The rounds with pictures let Chief Jurell's welcome end, whose lines would show in them at
    // a point that follows how fast the files arrive; the others leave the game while he talks.
    if (!round.empty()) game.Run(kWelcome);
    step("game");
    for (const OptionItem& item : kOptionItems) {
        game.ChooseMenu(item.id);
        game.Run(kSettle);
        step(item.step);
    }
    for (const auto& [zoom, name] :
         {std::pair{MenuId::kZoom2, "zoom2"}, std::pair{MenuId::kZoom1, "zoom1"}}) {
        game.ChooseMenu(zoom);
        game.Run(kDisplayChange);
        step(name);
        game.ChooseMenu(MenuId::kAbout);
        game.Run(kSettle);
        step(std::string("about_at_") + name);
        game.Press(keys::kEnter);
        game.Run(kSettle);
    }
    // Mode X is a full screen of 256 colours that keeps the menu bar; Zoom x1 sets the zoom and
    // leaves the driver as it is (only the front end's display screen chooses another).
    game.ChooseMenu(MenuId::kModeX);
    game.Run(kDisplayChange);
    step("mode_x");
    game.ChooseMenu(MenuId::kZoom1);
    game.Run(kDisplayChange);
    step("mode_x_zoom1");
    // A display change takes the focus from the window for a moment: with "pause in
    // background" on, the game menu is up then, and the window's Quit To Frontend waits for it
    // to close. Escape closes it (and does nothing while the player walks).
    game.Press(keys::kEscape);
    game.Run(kSettle);
    game.ChooseMenu(MenuId::kQuitToFrontend);
    game.Run(kBackToFrontEnd);
    step("front_end_again");
}

// The first round walks every screen of the front end with a picture of each; every later
// round walks one of them, in turn, and the game.
TEST(GameJourney, TwentyRoundsOfTheFrontEndAndTheGame) {
    Journey journey(kalv::test::JourneySettings("game"));
    JourneyProgram& game = journey.Start(WINKALV_PATH, {}, journey.PrepareRunFromCd());
    game.Run(kIntro);
    journey.Step(game, "main_menu");
    for (const FrontEndScreen& screen : kScreens)
        VisitScreen(journey, game, screen, "round1");
    PlayGame(journey, game, "round1");

    // The rounds after the first come back to where the second ended. The heap is compared
    // between rounds that take no pictures (the second and the one before the last): a round
    // that takes pictures holds what the pictures' shots keep besides, and the first and the
    // last take different pictures.
    std::optional<HeapState> start;
    HeapState last;
    std::vector<long> resident;
    for (int round = 2; round <= kRounds && !game.Ended(); ++round) {
        const std::string name = round == kRounds ? "round" + std::to_string(round) : "";
        VisitScreen(journey, game, kScreens[(round - 2) % std::size(kScreens)], name);
        PlayGame(journey, game, name);
        resident.push_back(ResidentKilobytes(game));
        if (!name.empty()) continue;
        (start ? last : start.emplace()) = game.Heap();
    }
    if (start)
        journey.ExpectHeapAsBefore(*start, last, "from the second round to the last but one");
    ExpectResidentSettled(resident);

    // Direct Draw shows the front end on the full screen without the menu bar; the close
    // request (Alt+F4) ends the game from there.
    game.ChooseMenu(MenuId::kDirectDraw);
    game.Run(kDisplayChange);
    journey.Step(game, "direct_draw");
    game.Close();
    EXPECT_EQ(game.WaitForExit(), 0);
    journey.Finish();
}

// The player walks from the start of the Dock to the cargo door, which stops them, opens it
// with "Open Door" and walks through into the passage beyond while its rooms stream in. How far
// a held key takes the player on the test's clock follows how fast the rooms' files arrive, so
// only the pictures up to the door are golden ones; beyond it the view must have changed. The
// game runs the blank scripts: the story's welcome would leave the player turned to the chief,
// and a held key turns it back only roughly.
TEST(GameJourney, WalkThroughTheCargoDoor) {
    Journey journey(kalv::test::JourneySettings("walk"));
    JourneyProgram& game = journey.Start(WINKALV_PATH, {"/-intro", "/-frontend", "/+blank"},
                                         journey.PrepareRunFromCd());
    game.Run(kGameStart);
    journey.Step(game, "start");
    // The test's clock moves on at every wait of a frame as well as at its POLL, so a frame takes
    // several of its steps: the keys are held for longer than a person would hold them. On a busy
    // machine the rooms' files arrive later on that clock and the walk is slower, so Up is held
    // until the view stops changing: the player has slid along the door into the corner of its
    // frame, where every run comes to rest at the same place.
    game.Hold(keys::kUp, 12000);
    for (int more = 0; more < 10 && !game.Ended(); ++more) {
        const plat::testing::Picture before = game.Shot();
        game.Hold(keys::kUp, 2000);
        if (game.Shot().pixels == before.pixels) break;
    }
    journey.Step(game, "at_the_door");
    game.Hold(keys::kSpace, 300);
    game.Run(4000);
    journey.Step(game, "door_open");
    const plat::testing::Picture atTheDoor = game.Shot();
    game.Hold(keys::kUp, 6000);
    const plat::testing::Picture beyond = game.Shot();
    ASSERT_EQ(beyond.pixels.size(), atTheDoor.pixels.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < beyond.pixels.size(); ++i)
        changed += beyond.pixels[i] != atTheDoor.pixels[i] ? 1 : 0;
    EXPECT_GT(changed, beyond.pixels.size() / 2) << "the player did not walk through the doorway";
    game.Close();
    EXPECT_EQ(game.WaitForExit(), 0);
    journey.Finish();
}

// Started in the Airlock Passage (the story turns the player to the airlock door): Open Door
// only buzzes at first; once the story's clock has counted 20 game seconds the door opens.
TEST(GameJourney, TheAirlockOpensOnceTwentyGameSecondsHavePassed) {
    Journey journey(kalv::test::JourneySettings("airlock"));
    JourneyProgram& game = journey.Start(WINKALV_PATH, kAirlockPassage, journey.PrepareRunFromCd());
    game.Run(kGameStart);
    game.Hold(keys::kSpace, 300);
    game.Run(4000);
    journey.Step(game, "shut");
    game.Run(kTwentyGameSeconds);
    game.Hold(keys::kSpace, 300);
    game.Run(4000);
    journey.Step(game, "open");
    game.Close();
    EXPECT_EQ(game.WaitForExit(), 0);
    journey.Finish();
}

// With the blank scripts nothing unlocks the Airlock: turned to its door by hand, the player
// sees it stay shut however long it waits.
TEST(GameJourney, WithTheBlankScriptsTheAirlockStaysShut) {
    Journey journey(kalv::test::JourneySettings("airlock_blank"));
    std::vector<std::string> options = kAirlockPassage;
    options.push_back("/+blank");
    JourneyProgram& game = journey.Start(WINKALV_PATH, options, journey.PrepareRunFromCd());
    game.Run(kGameStart);
    game.Hold(keys::kLeft, kQuarterTurn);
    game.Hold(keys::kSpace, 300);
    game.Run(4000);
    const plat::testing::Picture before = game.Shot();
    game.Run(kTwentyGameSeconds);
    game.Hold(keys::kSpace, 300);
    game.Run(4000);
    EXPECT_TRUE(game.Shot().pixels == before.pixels) << "the airlock door moved";
    game.Close();
    EXPECT_EQ(game.WaitForExit(), 0);
    journey.Finish();
}

// A new game with the crew aboard: the demo's character table loads without a word in the log,
// and the crew step runs under the player's turns and steps round after round
// with the heap coming back to where it was. (No crew member is in sight here: no picture.)
TEST(GameJourney, TheCrewStepsThroughRoundsOfPlay) {
    Journey journey(kalv::test::JourneySettings("crew"));
    JourneyProgram& game = journey.Start(WINKALV_PATH, {"/-intro", "/-frontend", "/+debugconsole"},
                                         journey.PrepareRunFromCd());
    game.Run(kGameStart);
    game.Run(kWelcome);
    HeapState start;
    for (int round = 1; round <= 4 && !game.Ended(); ++round) {
        game.Hold(keys::kLeft, 1500);
        game.Run(2000);
        game.Hold(keys::kRight, 1500);
        game.Run(2000);
        if (round == 2) start = game.Heap();
    }
    journey.ExpectHeapAsBefore(start, game.Heap(), "from the second round to the last");
    // The log on standard output holds the library's lines and none about the character table.
    const std::string log = journey.Output();
    EXPECT_NE(log.find("INIT : OK : Kalvenor"), std::string::npos);
    EXPECT_EQ(log.find("Characters:"), std::string::npos) << log;
    game.Close();
    EXPECT_EQ(game.WaitForExit(), 0);
    journey.Finish();
}

// Six rounds of a quarter turn away and back: the heap must come back to where it was from the
// third round to the last. It is taken after the third, as the crew walking in the rooms seen
// through the doorways beyond come into the view in the first rounds and their figures load.
void ExpectHeapHoldsThroughTurns(Journey& journey, JourneyProgram& game) {
    HeapState start;
    for (int round = 1; round <= 6 && !game.Ended(); ++round) {
        game.Hold(keys::kRight, kQuarterTurn);
        game.Run(2000);
        game.Hold(keys::kLeft, kQuarterTurn);
        game.Run(2000);
        if (round == 3) start = game.Heap();
    }
    journey.ExpectHeapAsBefore(start, game.Heap(), "from the third round to the last");
}

// A crew member at home: the player, started in Quarters D before the place where the one who
// lives there stands, turns away and back towards it; its figure stands there in its costume.
// Turning away and back again round after round, the heap comes back to where it was.
TEST(GameJourney, ACrewMemberStandsInItsQuarters) {
    Journey journey(kalv::test::JourneySettings("crew_member"));
    JourneyProgram& game = journey.Start(WINKALV_PATH, kQuartersD, journey.PrepareRunFromCd());
    game.Run(kGameStart);
    journey.Step(game, "standing");
    ExpectHeapHoldsThroughTurns(journey, game);
    game.Close();
    EXPECT_EQ(game.WaitForExit(), 0);
    journey.Finish();
}

// A new game started in Quarters A beside the crew member who lives there: the crew meet,
// greet and talk while the player turns about, round after round, with the heap coming back to
// where it was. (Lines show with the speech display: no picture.)
TEST(GameJourney, TheCrewTalkWhileThePlayerTurnsAbout) {
    Journey journey(kalv::test::JourneySettings("crew_talk"));
    JourneyProgram& game = journey.Start(
        WINKALV_PATH, {"/-intro", "/-frontend", "/deck=3", "/room=8", "/x=-5000", "/y=1400"},
        journey.PrepareRunFromCd());
    game.Run(kGameStart);
    HeapState start;
    for (int round = 1; round <= 3 && !game.Ended(); ++round) {
        game.Hold(keys::kLeft, 1500);
        game.Run(2500);
        game.Hold(keys::kRight, 1500);
        game.Run(2500);
        if (round == 2) start = game.Heap();
    }
    journey.ExpectHeapAsBefore(start, game.Heap(), "from the second round to the last");
    game.Close();
    EXPECT_EQ(game.WaitForExit(), 0);
    journey.Finish();
}

// The player's menus on the demo's start, round after round: the Inventory key lists the clock
// the player holds, whose Examine closes the menus; the Cursor key starts the pointer, taken
// down to the food, whose menu it opens. The first round's pictures are steps; the heap must come
// back to where it was. Then Pause opens the game menu over the held world, and its Quit with
// Yes leaves for the front end's main menu.
constexpr kalv::test::JourneyKey kInventoryKey{'I', 0x17, false, 'i'};
constexpr kalv::test::JourneyKey kCursorKey{'C', 0x2E, false, 'c'};
constexpr kalv::test::JourneyKey kPauseKey{'P', 0x19, false, 'p'};
// A point on the save panel's fourth slot row (the rows end at x 312, 16 apart from y 40).
constexpr int kSlotX = 290, kFourthSlotY = 92;

// The game reads its keys once a frame: a menu's key is held for a few frames, shorter than the
// menus' key repeat, and its effect is let settle.
void MenuKey(JourneyProgram& game, const kalv::test::JourneyKey& key) {
    game.Hold(key, kMenuKeyHold);
    game.Run(kSettle);
}

// One round of the inventory and the pointer; the pictures are steps when the round has a name.
void InventoryAndPointer(Journey& journey, JourneyProgram& game, const std::string& round) {
    auto step = [&](const std::string& name) {
        if (!round.empty()) journey.Step(game, round + "_" + name);
    };
    MenuKey(game, kInventoryKey);
    step("inventory");
    MenuKey(game, keys::kEnter); // the clock's menu
    step("clock_menu");
    MenuKey(game, keys::kEnter); // Examine
    MenuKey(game, kCursorKey);
    game.Move(kFoodX, kFoodY);
    game.Run(kSettle);
    step("pointer_on_food");
    MenuKey(game, keys::kEnter);
    step("food_menu");
    MenuKey(game, keys::kEscape);
}

// The game runs with "nosync", drawing every pass: on the test's clock a pass of the running
// world takes two of its steps (the clock also moves when the game reads it four times between
// two POLLs), so the main loop falls behind and, without the switch, draws only when its lag
// account starts again, every two seconds or so; a picture would then show a frame from before
// the keys' effect. It runs the blank scripts, so that the food lies in the start's view: the
// story's welcome would leave the player turned to the chief.
TEST(GameJourney, TheInventoryThePointerAndTheGameMenu) {
    Journey journey(kalv::test::JourneySettings("menus"));
    JourneyProgram& game = journey.Start(
        WINKALV_PATH, {"/-intro", "/-frontend", "/+nosync", "/+blank"}, journey.PrepareRunFromCd());
    game.Run(kGameStart);
    HeapState start;
    for (int round = 1; round <= 3 && !game.Ended(); ++round) {
        InventoryAndPointer(journey, game, round == 1 ? "round1" : "");
        if (round == 2) start = game.Heap();
    }
    journey.ExpectHeapAsBefore(start, game.Heap(), "from the second round to the last");
    // The game menu's Save Game (its third row) shows the save panel: the buttons down the left
    // beside the ten rows. A click chooses the fourth row; Enter presses Save, which writes the
    // game as the first saved game of the game's folder and takes the player back to the game.
    MenuKey(game, kPauseKey);
    MenuKey(game, keys::kEnter);
    MenuKey(game, keys::kDown);
    MenuKey(game, keys::kDown);
    MenuKey(game, keys::kEnter);
    journey.Step(game, "save_panel");
    game.Click(kSlotX, kFourthSlotY);
    game.Run(kSettle);
    journey.Step(game, "save_panel_fourth_row");
    MenuKey(game, keys::kEnter);
    game.Run(kSettle);
    EXPECT_FALSE(journey.HostPathOnC("C:\\KALVENOR\\CTSG0001.SAV").empty());
    journey.Step(game, "after_save");
    // Pause shows the game's title over the held world; OK opens the game menu, whose last row
    // (Up from the first) is Quit, and Yes is the confirmation's second row.
    MenuKey(game, kPauseKey);
    journey.Step(game, "paused");
    MenuKey(game, keys::kEnter);
    journey.Step(game, "game_menu");
    MenuKey(game, keys::kUp);
    MenuKey(game, keys::kEnter);
    journey.Step(game, "quit");
    MenuKey(game, keys::kDown);
    MenuKey(game, keys::kEnter);
    game.Run(kBackToFrontEnd);
    journey.Step(game, "main_menu_again");
    game.Close();
    EXPECT_EQ(game.WaitForExit(), 0);
    journey.Finish();
}

// The clock's Examine in the inventory: the demo story's script on it makes the station's
// computer say a line, typed out in its box (outlined in its red), which closes once it has
// lingered. The picture of the line on its way is a golden one. (The headless host's picture
// of the running world is renewed only every few seconds of the journey's clock: the line is
// pinned as the picture shows it then, part typed.)
TEST(GameJourney, ExaminingTheClockShowsTheComputersLine) {
    constexpr kalv::test::JourneyKey kInventory{'I', 0x17, false, 'i'};
    // The line types out a character a frame and lingers 50 frames once whole; how many frames
    // a second of the journey's clock holds follows what the game has to do (the crew walking
    // about, their rooms streaming in), so the box is waited for in steps.
    constexpr unsigned kLineShown = 5000;
    constexpr unsigned kLineClosedStep = 2000;
    constexpr int kLineClosedSteps = 15;
    const auto outline = [](const plat::testing::Picture& picture) {
        return std::count(picture.pixels.begin(), picture.pixels.end(),
                          plat::testing::Rgb(255, 0, 0));
    };
    Journey journey(kalv::test::JourneySettings("clock_line"));
    JourneyProgram& game =
        journey.Start(WINKALV_PATH, {"/-intro", "/-frontend"}, journey.PrepareRunFromCd());
    game.Run(kGameStart);
    game.Run(kWelcome);
    for (const kalv::test::JourneyKey& key : {kInventory, keys::kEnter, keys::kEnter}) {
        game.Hold(key, kMenuKeyHold);
        game.Run(kSettle);
    }
    game.Run(kLineShown);
    journey.Step(game, "balloon");
    EXPECT_GT(outline(game.Shot()), 0) << "no box of the computer's line";
    for (int step = 0; step < kLineClosedSteps && outline(game.Shot()) > 0; ++step)
        game.Run(kLineClosedStep);
    EXPECT_EQ(outline(game.Shot()), 0) << "the box did not close";
    game.Close();
    EXPECT_EQ(game.WaitForExit(), 0);
    journey.Finish();
}

// The display drivers that the command line chooses, each for twenty seconds of the main menu:
// the heap must not creep from the tenth second to the last. (The main menu's camera ends its
// flight after some six seconds and only then adds the items' hot areas, two handles each.)
TEST(GameJourney, EachDisplayDriverForTwentySeconds) {
    for (const char* driver : {"d3d", "ddf640", "vgax"}) {
        SCOPED_TRACE(driver);
        Journey journey(kalv::test::JourneySettings(std::string("driver_") + driver));
        JourneyProgram& game =
            journey.Start(WINKALV_PATH, {"/-intro", std::string("/driver=") + driver},
                          journey.PrepareRunFromCd());
        HeapState early;
        for (int second = 5; second <= 20 && !game.Ended(); second += 5) {
            game.Run(5000);
            // The first seconds show the loading pictures and the menu's flight, whose frames
            // follow how fast the files arrive: the pictures are compared once it has settled.
            if (second >= 15) journey.Step(game, std::to_string(second) + "s");
            if (second == 10) early = game.Heap();
        }
        journey.ExpectHeapAsBefore(early, game.Heap(), "from ten seconds to twenty");
        // No menu bar on the full screen: the close request (Alt+F4) ends the game.
        game.Close();
        EXPECT_EQ(game.WaitForExit(), 0);
        journey.Finish();
    }
}

// The share of the pixels, in hundredths, that differ between two pictures of one size.
int ChangedPercent(const plat::testing::Picture& a, const plat::testing::Picture& b) {
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 100;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        changed += a.pixels[i] != b.pixels[i] ? 1 : 0;
    return static_cast<int>(changed * 100 / a.pixels.size());
}

// With the routines alone (no story), Sergeant Jigrette, who lives in Launch Control, sets out at
// the start of her shift for Dock Control by the lift: the player, started in Launch Room 1A
// facing the way from her quarters, sees her come through the doorway ahead, and sees her walk on
// out of sight towards the lift. Then, turning away and back round after round, the heap comes
// back to where it was.
TEST(GameJourney, TheCrewMemberFromLaunchControlWalksThroughTheView) {
    Journey journey(kalv::test::JourneySettings("crew_walk"));
    JourneyProgram& game = journey.Start(
        WINKALV_PATH,
        {"/-intro", "/-frontend", "/+blank", "/deck=2", "/room=1", "/x=4200", "/y=-900"},
        journey.PrepareRunFromCd());
    game.Run(kGameStart);
    const plat::testing::Picture empty = game.Shot();
    // Runs until the view differs from the empty one in at least (or, gone, at most) the share.
    const auto runUntil = [&](bool inSight, int percent) {
        for (int step = 0; step < 300 && !game.Ended(); ++step) {
            game.Run(100);
            const int changed = ChangedPercent(game.Shot(), empty);
            if (inSight ? changed >= percent : changed <= percent) return true;
        }
        return false;
    };
    ASSERT_TRUE(runUntil(true, 3)) << "no crew member came into sight";
    journey.Step(game, "in_sight");
    ASSERT_TRUE(runUntil(false, 0)) << "the crew member stayed in sight";
    ExpectHeapHoldsThroughTurns(journey, game);
    game.Close();
    EXPECT_EQ(game.WaitForExit(), 0);
    journey.Finish();
}

// A medic who does nothing: after the welcome the story's clock runs out and the game ends into
// the second ending, whose picture shows with the end score and, five seconds on, its panel.
TEST(GameJourney, AnIdleMedicMeetsTheSecondEndingAndItsScore) {
    Journey journey(kalv::test::JourneySettings("ending"));
    JourneyProgram& game =
        journey.Start(WINKALV_PATH, {"/-intro", "/-frontend"}, journey.PrepareRunFromCd());
    game.Run(kGameStart + kTenGameMinutes + 2 * kTwentyGameSeconds);
    journey.Step(game, "second");
    game.Close();
    EXPECT_EQ(game.WaitForExit(), 0);
    journey.Finish();
}

// The pointer's pick box: in the demo's start room the Cursor key starts the pointer and the
// mouse takes it onto the food, around which the green box stands; Escape leaves the pointer and
// the box goes. Three rounds, the heap as it was from the second to the last.
TEST(GameJourney, ThePointersGreenBoxStandsAroundTheFood) {
    // The box's green, as the window shows it in either pixel mode.
    const auto boxGreen = [](const plat::testing::Picture& picture) {
        return std::count_if(picture.pixels.begin(), picture.pixels.end(), [](std::uint32_t p) {
            const std::uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
            return g >= 120 && r < 70 && b < 70;
        });
    };
    Journey journey(kalv::test::JourneySettings("pick_box"));
    JourneyProgram& game = journey.Start(
        WINKALV_PATH, {"/-intro", "/-frontend", "/+nosync", "/+blank"}, journey.PrepareRunFromCd());
    game.Run(kGameStart);
    const auto before = boxGreen(game.Shot());
    HeapState start;
    for (int round = 1; round <= 3 && !game.Ended(); ++round) {
        MenuKey(game, kCursorKey);
        game.Move(kFoodX, kFoodY);
        game.Run(kSettle);
        if (round == 1) journey.Step(game, "on_food");
        EXPECT_GT(boxGreen(game.Shot()), before + 40) << "no green box around the food";
        MenuKey(game, keys::kEscape);
        EXPECT_LE(boxGreen(game.Shot()), before + 10) << "the box stayed";
        if (round == 2) start = game.Heap();
    }
    journey.ExpectHeapAsBefore(start, game.Heap(), "from the second round to the last");
    game.Close();
    EXPECT_EQ(game.WaitForExit(), 0);
    journey.Finish();
}

} // namespace
