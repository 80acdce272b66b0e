// The CD's autorun as a person meets it on the demo CD: its window idles until the film plays
// in the central area, its buttons light up under the mouse, and for each install type the
// installer is walked through every screen, the installed game is played from the autorun's
// Play and the uninstaller of the uninstall entry removes the installation again.
#include <gtest/gtest.h>

#include <string>

#include "journey_paths.h"
#include "shell/game_menu_ids.h"
#include "support/journey.h"

namespace {

using kalv::test::HeapState;
using kalv::test::JourneySettings;
using namespace journey_paths;

// On the autorun's clock: the copy of the largest install type to its end.
constexpr unsigned kCopy = 30000;
// A screen of the installer, whose scene reads its models before its camera moves.
constexpr unsigned kInstallerScreen = 12000;
// Longer than Play's cue, after which an enabled Play ends the autorun.
constexpr unsigned kPlayCue = 5000;

// IDOK, as a message box answers it.
constexpr int kOk = 1;

// The autorun idles: the greeting, then the central area opens and its film plays, closes, and
// the cycle begins again. The pictures through two cycles are steps; the buttons light up under
// the mouse, and Quit ends the autorun.
TEST(AutorunJourney, IdlesUntilItsFilmPlays) {
    Journey journey(JourneySettings("autorun_idle"));
    JourneyProgram& autorun = journey.Start(CdProgram("AUTORUN.EXE"), {}, Journey::DemoCd());
    autorun.Run(kAutorunStart);
    journey.Step(autorun, "window");
    for (int second = 4; second <= 40 && !autorun.Ended(); second += 4) {
        autorun.Run(4000);
        journey.Step(autorun, "idle_" + std::to_string(second) + "s");
    }
    HoverEachButtonAndQuit(journey, autorun);
    journey.Finish();
}

// The installer from the autorun's Install: its main screen, OK to the options with the source
// and destination fields, the install type cube turned to the type, OK, the copy, Copying
// Completed, OK back to the main screen and Back out of the installer.
void Install(Journey& journey, JourneyProgram& autorun, int type) {
    autorun.Click(kInstall.x, kInstall.y);
    autorun.Run(kInstallerScreen);
    journey.Step(autorun, "installer_main");
    autorun.Press(keys::kEnter);
    autorun.Run(kInstallerScreen);
    journey.Step(autorun, "installer_options");
    for (const auto& key : {keys::kUp, keys::kUp, keys::kUp}) { // the type, destination, source
        autorun.Press(key);
        autorun.Run(kSettle);
    }
    journey.Step(autorun, "installer_source");
    autorun.Press(keys::kDown);
    autorun.Run(kSettle);
    journey.Step(autorun, "installer_destination");
    autorun.Press(keys::kDown);
    autorun.Run(kSettle);
    for (int turn = 0; turn < type; ++turn) {
        autorun.Press(keys::kEnter);
        autorun.Run(kSettle * 4);
    }
    journey.Step(autorun, "installer_type");
    autorun.Press(keys::kDown); // OK
    autorun.Run(kSettle);
    autorun.Press(keys::kEnter);
    autorun.Run(kInstallerScreen);
    journey.Step(autorun, "installer_copying");
    autorun.Run(kCopy);
    journey.Step(autorun, "installer_completed");
    // While the installer is open Play does nothing: no game starts and the autorun, which
    // Play would end, runs on.
    autorun.Click(kPlay.x, kPlay.y);
    autorun.Run(kPlayCue);
    EXPECT_FALSE(autorun.Ended()) << "Play started the game while the installer was open";
    autorun.Move(kInstall.x, kInstall.y); // where the pointer was, as the pictures show it
    autorun.Press(keys::kEnter);
    autorun.Run(kInstallerScreen);
    journey.Step(autorun, "installer_main_again");
    autorun.Press(keys::kEscape);
    autorun.Run(kInstallerScreen);
    journey.Step(autorun, "installer_left");
}

// The installer walked through once more, without installing: its main screen and Back.
void OpenAndLeaveInstaller(JourneyProgram& autorun) {
    autorun.Click(kInstall.x, kInstall.y);
    autorun.Run(kInstallerScreen);
    autorun.Press(keys::kEscape);
    autorun.Run(kInstallerScreen);
}

// The heap of the idling autorun after a walk: the least it holds over one cycle of its central
// area (the film's buffers are taken while it plays), sampled every two seconds.
HeapState IdleHeap(JourneyProgram& autorun) {
    HeapState least = autorun.Heap();
    for (int sample = 0; sample < 9 && !autorun.Ended(); ++sample) {
        autorun.Run(2000);
        HeapState now = autorun.Heap();
        if (now.handlesInUse >= 0 && now.handlesInUse < least.handlesInUse) least = now;
    }
    return least;
}

// The OK button of the uninstaller's window, in its picture.
constexpr int kUninstallOkX = 140;
constexpr int kUninstallOkY = 238;

class InstallJourney : public ::testing::TestWithParam<int> {};

TEST_P(InstallJourney, InstallsPlaysAndRemovesTheGame) {
    const char* const types[] = {"minimum", "medium", "maximum"};
    const int type = GetParam();
    Journey journey(JourneySettings(std::string("install_") + types[type]));
    JourneyProgram& autorun = journey.Start(CdProgram("AUTORUN.EXE"), {}, Journey::DemoCd());
    autorun.Run(kAutorunStart);
    Install(journey, autorun, type);

    // The installer walked through twice more leaves the autorun's heap as the first walk
    // left it.
    OpenAndLeaveInstaller(autorun);
    const HeapState walked = IdleHeap(autorun);
    OpenAndLeaveInstaller(autorun);
    journey.ExpectHeapAsBefore(walked, IdleHeap(autorun), "after the installer's next walk");

    // Play starts the installed game, which ends the autorun; the game's File > Exit asks,
    // and Yes (the first answer) ends it.
    autorun.Click(kPlay.x, kPlay.y);
    EXPECT_EQ(autorun.WaitForExit(), 0);
    JourneyProgram& game = journey.NextProgram();
    game.Run(kIntro); // the intro films play to their end
    journey.Step(game, "installed_game");
    game.ChooseMenu(MenuId::kExit);
    game.Run(kFlight);
    game.Press(keys::kEnter);
    EXPECT_EQ(game.WaitForExit(), 0);

    // The uninstaller as the uninstall entry starts it: it asks, removes, and a click on OK
    // ends it.
    const std::string entry = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kalvenor";
    const std::string command = journey.RegistryValue(entry, "UninstallString");
    const std::size_t space = command.find(' ');
    const std::string remover = journey.HostPathOnC(command.substr(0, space));
    if (remover.empty()) {
        ADD_FAILURE() << "the uninstall entry names \"" << command << "\"";
        journey.Finish();
        return;
    }
    journey.ExpectBox("Confirm File Deletion", "Are you sure");
    JourneyProgram& uninstaller =
        journey.Start(remover, {command.substr(space + 1)}, remover.substr(0, remover.rfind('/')));
    uninstaller.AnswerNextBox(kOk);
    uninstaller.Run(kFlight);
    journey.Step(uninstaller, "uninstaller");
    uninstaller.Click(kUninstallOkX, kUninstallOkY);
    EXPECT_EQ(uninstaller.WaitForExit(), 0);
    EXPECT_EQ(journey.RegistryValue(entry, "UninstallString"), "");
    EXPECT_EQ(journey.HostPathOnC("C:\\GAMES\\KALVENOR"), "");
    journey.Finish();
}

std::string TypeName(const ::testing::TestParamInfo<int>& info) {
    const char* const names[] = {"Minimum", "Medium", "Maximum"};
    return names[info.param];
}

// Each install type is a journey of its own, so that they run side by side.
INSTANTIATE_TEST_SUITE_P(EachType, InstallJourney, ::testing::Values(0, 1, 2), TypeName);

} // namespace
