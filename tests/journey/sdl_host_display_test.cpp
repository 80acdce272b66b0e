// The programs on a real display with the SDL host (a virtual X server in CI): keys and the
// mouse go through the X server and the pictures are taken from the screen, so that the host's
// own input, windows and drawing are on the path. The game's front end and its start, and the
// autorun's buttons under the mouse.
#include <gtest/gtest.h>

#include <string>

#include "journey_paths.h"
#include "support/journey.h"
#include "support/journey_screen.h"

namespace {

using kalv::test::HeapState;
using kalv::test::JourneySettings;
using namespace journey_paths;

JourneySettings OnScreen(const std::string& name) {
    JourneySettings settings(name);
    settings.screen = kalv::test::OpenJourneyScreen();
    return settings;
}

// From the main menu a screen in and out twice (the heap comes back), then Start Game, and the
// close box ends the game. Each key goes through the X server and is waited for until the game
// has taken it, so that it lands in the run meant for it.
TEST(DisplayJourney, GameFrontEndAndStart) {
    JourneySettings settings = OnScreen("sdl_game");
    ASSERT_TRUE(settings.screen);
    Journey journey(settings);
    JourneyProgram& game = journey.Start(WINKALV_PATH, {"/-intro"}, journey.PrepareRunFromCd());
    game.Run(kScreenChange);
    journey.Step(game, "main_menu");
    VisitScreen(journey, game, kScreens[1], "first");
    const HeapState visited = game.Heap();
    VisitScreen(journey, game, kScreens[1], "");
    journey.ExpectHeapAsBefore(visited, game.Heap(), "after the screen's second visit");
    game.Press(keys::kEnter); // Start Game
    game.Run(kGameStart);
    journey.Step(game, "game");
    game.Close();
    EXPECT_EQ(game.WaitForExit(), 0);
    journey.Finish();
}

// The autorun's window, each button lit under the mouse, and a click on Quit ends it.
TEST(DisplayJourney, AutorunButtonsUnderTheMouse) {
    JourneySettings settings = OnScreen("sdl_autorun");
    ASSERT_TRUE(settings.screen);
    Journey journey(settings);
    JourneyProgram& autorun = journey.Start(CdProgram("AUTORUN.EXE"), {}, Journey::DemoCd());
    autorun.Run(kAutorunStart);
    journey.Step(autorun, "window");
    HoverEachButtonAndQuit(journey, autorun);
    journey.Finish();
}

} // namespace
