// The game window's menu commands and key messages from the Master Input Queue: what each one
// consumes, writes and changes; and the marks UpdateMenus sets on the menu records.
#include <gtest/gtest.h>

#include <functional>

#include "menu/menu_items.h"
#include "port/port_calls.h"
#include "shell_fixture.h"
#include "shell_sound.h"

namespace shell_test {
namespace {

// The last help request the window made; an empty one when it made none.
plat::testing::HelpRequest LastHelp(const ShellWorld& w) {
    // The list is copied and its last element is returned by value, so the result outlives the
    // list. The empty check comes first because back() on an empty container is undefined.
    const auto requests = w.help.Requests();
    return requests.empty() ? plat::testing::HelpRequest{} : requests.back();
}

// One row of the command table: a starting state, one message and the effects it must have. Rows
// are filled by position, so a new field or a changed order means editing every row.
struct CommandCase {
    const char* name;
    // May be null; the message then meets the state that OpenWindow left.
    std::function<void()> before; // the state the command meets
    std::uint16_t type;
    std::uint32_t param;
    int consumed;
    const char* error;  // what cerr gets
    // Null asks only that some text was written; an empty string asks that nothing was.
    const char* report; // what cstrm gets
    std::function<void(ShellWorld&)> check;
};

// Shared by the rows that need PROC_GAME to be current. It runs with the window already open, and
// whatever the switch writes is cleared before the message goes out.
void InGame() {
    g_ProcessorSwitch.Switch(PROC_GAME);
}

// A command can act and still not be consumed: 8 to 11 expect their help request or dialog
// together with a 0. Command 17 is consumed and writes its line in both of its rows, but
// g_EndingNumber becomes -1 only in the one without the in-game menu; with g_GameMenuUp set it
// stays 0.
const CommandCase kCommands[] = {
    {"Exit in the game closes the window", InGame, kMsgMenuCommand, 1, 1, "Exiting...\n", "",
     [](ShellWorld& w) {
         EXPECT_FALSE(w.window->IsOpen());
         EXPECT_EQ(g_ExitAllowed, 1) << "no quit confirmation";
     }},
    {"Exit in the front end asks first", [] { g_ProcessorSwitch.Switch(PROC_FRONTEND); },
     kMsgMenuCommand, 1, 1, "Exiting...\n", "",
     [](ShellWorld& w) {
         // Outside the game the same command leaves the window open, drops g_ExitAllowed to 0 and
         // puts the confirmation into the current menu table, recognised by image 56 in its first
         // record.
         EXPECT_TRUE(w.window->IsOpen());
         EXPECT_EQ(g_ExitAllowed, 0) << "the quit confirmation is shown";
         EXPECT_EQ(g_MenuTables.current[0].image, 56);
         // The confirmation leaves menu items behind; they are released here, while the world of
         // the test still exists.
         ReleaseMenuItems();
     }},
    {"Zoom x1", [] { g_ZoomShift = 1; }, kMsgMenuCommand, 3, 1, "Menu requested normal Zoom mode\n",
     "",
     [](ShellWorld& w) {
         // Shift and zoom must agree, the zoom being 1 << g_ZoomShift: 1 << 0 = 1 in this row, 1
         // << 1 = 2 in the next.
         EXPECT_EQ(g_ZoomShift, 0);
         EXPECT_EQ(w.window->zoom, 1);
         EXPECT_EQ(g_DisplayChanged, 1);
         // The test body sets drawNext to 0 just before sending, so a 1 here comes from the
         // command itself.
         EXPECT_EQ(g_FrameTimer.drawNext, 1);
     }},
    {"Zoom x2 in a window that fits", nullptr, kMsgMenuCommand, 4, 1,
     "Menu requested double Zoom mode\n", "",
     [](ShellWorld& w) {
         EXPECT_EQ(g_ZoomShift, 1);
         EXPECT_EQ(w.window->zoom, 2);
         EXPECT_EQ(g_DisplayChanged, 1);
         EXPECT_EQ(g_FrameTimer.drawNext, 1);
     }},
    {"Pause in background", nullptr, kMsgMenuCommand, 6, 1,
     "Menu requested Pause in Background enabled/Disabled\n", "",
     [](ShellWorld& w) {
         // The line in cerr names both directions at once, so only the field tells which way the
         // setting went.
         EXPECT_EQ(w.window->pauseInBackground, 0);
         EXPECT_EQ(g_DisplayChanged, 1);
         EXPECT_EQ(g_FrameTimer.drawNext, 1);
     }},
    {"Movies", nullptr, kMsgMenuCommand, 7, 1, "Menu requested Movies enabled/Disabled\n", "",
     [](ShellWorld&) {
         EXPECT_EQ(g_FilmsEnabled, 0);
         EXPECT_EQ(g_DisplayChanged, 1);
     }},
    {"Contents", nullptr, kMsgMenuCommand, 8, 0, "Couldn't help ya!\n", "",
     [](ShellWorld& w) {
         // The request has to reach the help recorder even though the row also expects the
         // "Couldn't help" line and an unconsumed message.
         EXPECT_EQ(LastHelp(w).file, "kalvenor.hlp");
         EXPECT_EQ(LastHelp(w).command, plat::HELP_KEY);
         EXPECT_EQ(LastHelp(w).keyword, "CONTENTS");
         EXPECT_EQ(g_FrameTimer.drawNext, 1);
     }},
    {"Search topic", nullptr, kMsgMenuCommand, 9, 0, "Couldn't help ya!\n", "",
     [](ShellWorld& w) {
         EXPECT_EQ(LastHelp(w).command, plat::HELP_PARTIALKEY);
         EXPECT_EQ(LastHelp(w).keyword, "");
     }},
    {"Help on help", nullptr, kMsgMenuCommand, 10, 0, "Couldn't help ya!\n", "",
     [](ShellWorld& w) { EXPECT_EQ(LastHelp(w).command, plat::HELP_HELPONHELP); }},
    {"About shows the about box", nullptr, kMsgMenuCommand, 11, 0, "", "",
     [](ShellWorld& w) {
         const auto ended = w.dialogs.Ended();
         // Guards the index below. A failed ASSERT leaves only this lambda, which is possible
         // because it returns void; the test body then carries on.
         ASSERT_EQ(ended.size(), 1u);
         EXPECT_EQ(ended[0].state.templateName, "AboutBox");
         EXPECT_EQ(ended[0].result, 1);
         EXPECT_EQ(g_FrameTimer.drawNext, 1);
     }},
    {"Sound off", nullptr, kMsgMenuCommand, 14, 1, "", "",
     [](ShellWorld& w) {
         // Command 14 flips g_SoundOn only when there is a driver. With g_SoundAvailable at 0 it
         // is still consumed, but g_SoundOn keeps its 1.
         EXPECT_EQ(g_SoundOn, 0);
         EXPECT_EQ(w.window->soundLabel, 0) << "UpdateMenus renewed the line";
     }},
    {"Sound on", [] { g_SoundOn = 0; }, kMsgMenuCommand, 14, 1, "", "",
     [](ShellWorld&) { EXPECT_EQ(g_SoundOn, 1); }},
    {"Sound without a driver", [] { g_SoundAvailable = 0; }, kMsgMenuCommand, 14, 1, "", "",
     [](ShellWorld&) { EXPECT_EQ(g_SoundOn, 1); }},
    {"Inertia off", nullptr, kMsgMenuCommand, 15, 1, "", "Movement inertia now off.\n",
     [](ShellWorld&) { EXPECT_EQ(g_ForwardInertia, 0); }},
    {"Inertia on", [] { g_ForwardInertia = 0; }, kMsgMenuCommand, 15, 1, "",
     "Movement inertia now on.\n", [](ShellWorld&) { EXPECT_EQ(g_ForwardInertia, 1); }},
    {"Rotation off", nullptr, kMsgMenuCommand, 16, 1, "", "Rotation inertia now off.\n",
     [](ShellWorld&) { EXPECT_EQ(g_RotationInertia, 0); }},
    {"Rotation on", [] { g_RotationInertia = 0; }, kMsgMenuCommand, 16, 1, "",
     "Rotation inertia now on.\n", [](ShellWorld&) { EXPECT_EQ(g_RotationInertia, 1); }},
    {"Quit to front end", InGame, kMsgMenuCommand, 17, 1, "Quitting to the frontend...\n", "",
     [](ShellWorld&) { EXPECT_EQ(g_EndingNumber, -1); }},
    {"Quit to front end while the in-game menu is up", [] { g_GameMenuUp = 1; }, kMsgMenuCommand,
     17, 1, "Quitting to the frontend...\n", "", [](ShellWorld&) { EXPECT_EQ(g_EndingNumber, 0); }},
    {"Command 5", nullptr, kMsgMenuCommand, 5, 0, "", "", nullptr},
    {"Command 12", nullptr, kMsgMenuCommand, 12, 0, "", "", nullptr},
    {"Command 99", nullptr, kMsgMenuCommand, 99, 0, "", "", nullptr},
    {"Reset closes", nullptr, 16, 92, 1, "", "",
     [](ShellWorld& w) { EXPECT_EQ(w.window->ShouldStop(), 1); }},
    {"Another type 16 is a key-down", nullptr, 16, 1, 0, "", "",
     [](ShellWorld& w) { EXPECT_EQ(w.window->ShouldStop(), 0); }},
    {"The cancel key without a film", nullptr, kMsgKeyDown, 93, 0, "", "", nullptr},
    {"The access key without a film", nullptr, kMsgKeyDown, 106, 0, "", "", nullptr},
    {"M dumps the memory", nullptr, kMsgKeyDown, 17, 1, "", nullptr, nullptr},
    {"A key-up passes", nullptr, kMsgKeyUp, 17, 0, "", "", nullptr},
    {"A pointer move passes", nullptr, kMsgPointerMove, 0, 0, "", "", nullptr},
};

// The fixture holds no state. Each row builds its own ShellWorld in the test body, so a window
// closed by one row is not met by the next.
class MenuCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(MenuCommand, ConsumesWritesAndActs) {
    const CommandCase& c = GetParam();
    ShellWorld world;
    world.OpenWindow();
    // Runs after the window is open, so the values it sets are the ones the message meets. An
    // empty std::function throws when called, hence the test here and for check below.
    if (c.before) c.before();
    // Opening the window and the row's preparation may write text of their own. Clearing both
    // streams leaves only what the message writes for the exact comparisons.
    world.streams.error.Clear();
    world.streams.stream.Clear();
    g_FrameTimer.drawNext = 0;
    EXPECT_EQ(world.Send(c.type, c.param), c.consumed);
    EXPECT_EQ(world.streams.error.Text(), c.error);
    if (c.report) {
        EXPECT_EQ(world.streams.stream.Text(), c.report);
    } else {
        // The memory dump has no fixed text to compare with, so any output will do.
        EXPECT_NE(world.streams.stream.Text(), "");
    }
    if (c.check) c.check(world);
}

INSTANTIATE_TEST_SUITE_P(Table, MenuCommand, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<CommandCase>& info) {
                             // Test names may hold only letters, digits and underscores, so "Zoom
                             // x1" becomes "Zoom_x1". They must also be unique: two rows that
                             // differ only in punctuation would clash.
                             std::string name = info.param.name;
                             // The cast keeps a negative char out of std::isalnum, for which it
                             // would be undefined.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST(MenuCommandSound, SoundOffStopsTheAmbienceAndSoundOnLeavesIt) {
    ShellWorld world;
    world.OpenWindow();
    ShellSoundBank bank(world);
    EXPECT_EQ(world.Send(kMsgMenuCommand, 14), 1);
    EXPECT_EQ(g_SoundOn, 0);
    EXPECT_EQ(bank.Stops(), ShellSoundBank::Beds());
    EXPECT_EQ(g_AmbiencePlaying, 0);
    EXPECT_EQ(world.Send(kMsgMenuCommand, 14), 1);
    EXPECT_EQ(g_SoundOn, 1);
    // The record of stops adds up over the test, so an unchanged value after the second command
    // means that switching on stopped nothing.
    EXPECT_EQ(bank.Stops(), ShellSoundBank::Beds()) << "nothing more stopped";
    EXPECT_TRUE(bank.sound.driver().plays.empty()) << "nor started";
}

// This world is exactly as large as the doubled view, 320 x 2 by 240 x 2. The refused command is
// still consumed, but it changes neither shift nor zoom, writes no line and asks for no redraw.
TEST(MenuCommandZoom, DoubleZoomIsRefusedWhenItDoesNotFitOrTheScreenIsFull) {
    graphics_test::WorldOptions small;
    small.width = 640;
    small.height = 480;
    ShellWorld world(small);
    world.OpenWindow();
    EXPECT_EQ(world.Send(kMsgMenuCommand, 4), 1);
    EXPECT_EQ(g_ZoomShift, 0);
    EXPECT_EQ(world.window->zoom, 1);
    EXPECT_EQ(world.streams.error.Text(), "");
    EXPECT_EQ(g_FrameTimer.drawNext, 0);
}

// ---- UpdateMenus ----------------------------------------------------------------------------

int g_filmVolumeCalls = 0;
// The trace hook is a plain function pointer and cannot capture anything, so the count lives in a
// global. The hook sees other port calls as well; the name picks out the one that sets the film
// volume.
void CountFilmVolume(int, const char* name, int) {
    if (std::string(name) == "SetupXAPlayer") ++g_filmVolumeCalls;
}

TEST(UpdateMenus, QuitToFrontendOnlyInTheGameAndSoundOnlyWithADriver) {
    ShellWorld world;
    RecordingMakers makers;
    CGameWindow* window = world.OpenWindow();
    CMenuCommand* quit = GameMenuRecord(40025);
    CMenuCommand* sound = GameMenuRecord(40024);
    ASSERT_TRUE(quit && sound);
    // Switching is followed by an explicit UpdateMenus, since that is the call under test. All ids
    // but PROC_GAME must leave the quit record disabled, PROC_NONE included.
    for (ProcessorId id : {PROC_INTRO, PROC_FRONTEND, PROC_GAME, PROC_ENDING, PROC_NONE}) {
        g_ProcessorSwitch.Switch(id);
        window->UpdateMenus();
        EXPECT_EQ(quit->enabled, id == PROC_GAME ? 1 : 0) << id;
    }
    g_SoundAvailable = 0;
    window->UpdateMenus();
    EXPECT_EQ(sound->enabled, 0);
    // Bringing the driver back shows that the record is worked out anew on each call and does not
    // stay disabled.
    g_SoundAvailable = 1;
    window->UpdateMenus();
    EXPECT_EQ(sound->enabled, 1);
}

TEST(UpdateMenus, MarksFollowTheSettings) {
    ShellWorld world;
    CGameWindow* window = world.OpenWindow();
    // The settings are written directly, not through menu commands, so the marks read below come
    // from the one UpdateMenus call that follows.
    g_ZoomShift = 1;
    g_FilmsEnabled = 0;
    g_ForwardInertia = 0;
    g_RotationInertia = 1;
    g_ExitAllowed = 0;
    window->pauseInBackground = 0;
    window->UpdateMenus();
    // Expected marks by record id. The zoom shift of 1 leaves 40005 unticked and ticks 40006;
    // 40001 is the one record expected to be disabled. g_SoundOn is not set here, so the tick of
    // 40024 rests on the world's starting state.
    struct Mark {
        std::uint32_t id;
        int enabled, checked;
    } marks[] = {{40005, 1, 0}, {40006, 1, 1}, {40023, 1, 0}, {40001, 0, 0}, {40002, 1, 0},
                 {40010, 1, 0}, {40020, 1, 0}, {40022, 1, 1}, {40024, 1, 1}};
    for (const Mark& m : marks) {
        const CMenuCommand* record = GameMenuRecord(m.id);
        ASSERT_NE(record, nullptr) << m.id;
        EXPECT_EQ(record->enabled, m.enabled) << record->text;
        EXPECT_EQ(record->checked, m.checked) << record->text;
    }
}

TEST(UpdateMenus, AChangeOfTheSoundTickSetsTheFilmVolumeAgain) {
    ShellWorld world;
    CGameWindow* window = world.OpenWindow();
    PortTraceHook saved = g_pPortTraceHook;
    g_pPortTraceHook = &CountFilmVolume;
    // The first call brings the sound tick in line with the current setting. Whatever it does to
    // the volume is dropped by zeroing the counter afterwards.
    window->UpdateMenus();
    g_filmVolumeCalls = 0;
    window->UpdateMenus();
    EXPECT_EQ(g_filmVolumeCalls, 0) << "the tick did not change";
    g_SoundOn = 0;
    window->UpdateMenus();
    EXPECT_EQ(g_filmVolumeCalls, 1);
    g_SoundOn = 1;
    window->UpdateMenus();
    // The count runs on: one call for the change from 1 to 0, a second for the change back.
    EXPECT_EQ(g_filmVolumeCalls, 2);
    // The hook is global and would stay in place for later tests. The checks above are all EXPECT,
    // which do not leave the function, so this line is reached even when one fails.
    g_pPortTraceHook = saved;
}

TEST(UpdateMenus, FilmVolumeOfTheSlider) {
    // The pairs fit (slider + 900) * 32767 / 1800 with the fraction dropped: 0 gives 16383.5, so
    // 16383, and -1 gives 899 * 32767 / 1800 = 16365.3, so 16365.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {-900, 0}, {0, 16383}, {900, 32767}, {-1, 16365}};
    for (const auto& [slider, volume] : cases)
        EXPECT_EQ(FilmVolumeOf(slider), volume) << slider;
}

} // namespace
} // namespace shell_test

namespace shell_test {
namespace {

TEST(UpdateMenus, RenewsTheInGameOptionLinesOfTheSwitchesTheMenuChanged) {
    ShellWorld world;
    world.OpenWindow();
    BuildGameOptionsMenu();
    // A line offers the opposite of the present state: once command 14 has switched the sound off,
    // it must read "Turn on sound". All four switches therefore have to be on at the start.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {14, "Turn on sound"},
        {7, "Turn on movies"},
        {15, "Turn on forward inertia"},
        {16, "Turn on rotation inertia"},
    };
    for (const auto& [command, text] : cases) {
        world.Send(kMsgMenuCommand, command);
        bool found = false;
        // Searches every line by its text, so the test does not depend on the order of the
        // options.
        for (int i = 0; i < g_GameOptionsMenu.count; ++i)
            found = found || std::string(g_GameOptionsMenu.lines[i].text) == text;
        EXPECT_TRUE(found) << text;
    }
    // The four flags are added up, so a single one left at 1 makes the sum differ from 0.
    EXPECT_EQ(world.window->soundLabel + world.window->filmsLabel +
                  world.window->forwardInertiaLabel + world.window->rotationInertiaLabel,
              0)
        << "every label flag is cleared once renewed";
}

} // namespace
} // namespace shell_test
