// The in-game options menu: its lines with and without sound, and what each action code does.
#include <gtest/gtest.h>

#include <string>

#include "graphics/screen_surface.h"
#include "shell_fixture.h"
#include "shell_sound.h"

namespace shell_test {
namespace {

// Copies the texts of the first count lines, so entries left beyond the count by a longer menu do
// not show up.
std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (int i = 0; i < g_GameOptionsMenu.count; ++i)
        lines.emplace_back(g_GameOptionsMenu.lines[i].text);
    return lines;
}

// The line of an action code in the built menu.
std::int32_t LineOf(std::int32_t action) {
    for (int i = 0; i < g_GameOptionsMenu.count; ++i)
        if (g_GameOptionsMenu.lines[i].action == action) return i;
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded and
    // -1 returned, a line that DoGameOption ignores.
    ADD_FAILURE() << "no line for action " << action;
    return -1;
}

class GameOptions : public ::testing::Test {
protected:
    GameOptions() { world.OpenWindow(); }
    ShellWorld world;
};

TEST_F(GameOptions, TenLinesWithSoundAndNineWithout) {
    BuildGameOptionsMenu();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Normal Window", "Mode X - 256 Colour",
                                                 "Direct Draw - 16 Bit", "Increase brightness",
                                                 "Decrease brightness", "Turn off sound",
                                                 "Turn off movies", "Turn off forward inertia",
                                                 "Turn off rotation inertia", "Continue"}));
    const std::int32_t actions[] = {1, 2, 3, 10, 11, 5, 6, 7, 8, 9};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(g_GameOptionsMenu.lines[i].action, actions[i]) << i;
    g_SoundAvailable = 0;
    // The menu is a built table, so the change of g_SoundAvailable shows after a rebuild.
    BuildGameOptionsMenu();
    EXPECT_EQ(g_GameOptionsMenu.count, 9);
    EXPECT_EQ(g_GameOptionsMenu.lines[5].action, 6);
}

TEST_F(GameOptions, TogglesSwapTheirTextsAndTheMenuMarks) {
    ShellSoundBank bank(world);
    // The texts name what a choice would do, not the present state: with the flag at 0 the line
    // reads the "Turn on" text held in the field on.
    struct Case {
        std::int32_t action;
        std::int32_t* flag;
        const char* off;
        const char* on;
        std::uint32_t menuId;
    } cases[] = {
        {5, &g_SoundOn, "Turn off sound", "Turn on sound", 40024},
        {6, &g_FilmsEnabled, "Turn off movies", "Turn on movies", 40010},
        {7, &g_ForwardInertia, "Turn off forward inertia", "Turn on forward inertia", 40020},
        {8, &g_RotationInertia, "Turn off rotation inertia", "Turn on rotation inertia", 40022},
    };
    BuildGameOptionsMenu();
    for (const Case& c : cases) {
        // Looked up once for both calls, since a toggle changes the line's text and leaves its
        // place.
        const std::int32_t line = LineOf(c.action);
        DoGameOption(line);
        EXPECT_EQ(*c.flag, 0) << c.action;
        EXPECT_STREQ(g_GameOptionsMenu.lines[line].text, c.on);
        EXPECT_EQ(GameMenuRecord(c.menuId)->checked, 0) << "the menu follows";
        DoGameOption(line);
        EXPECT_EQ(*c.flag, 1);
        EXPECT_STREQ(g_GameOptionsMenu.lines[line].text, c.off);
        EXPECT_EQ(GameMenuRecord(c.menuId)->checked, 1);
    }
    EXPECT_TRUE(bank.Stops().empty()) << "the option leaves the ambience alone";
    EXPECT_EQ(g_AmbiencePlaying, 1);
}

TEST_F(GameOptions, ContinueGoesBackAndCloseTheSubmenu) {
    BuildGameOptionsMenu();
    ResetMenuTables();
    OpenGameMenu();
    // Choice 0 goes from the menu's title to its lines, and choice 3 there opens the options.
    // Without this path Continue would have no menu to go back to.
    ApplyMenuChoice(0);
    ApplyMenuChoice(3);
    ASSERT_EQ(g_GameOptionsOpen, 1);
    DoGameOption(LineOf(9));
    EXPECT_EQ(g_GameOptionsOpen, 0);
    EXPECT_EQ(g_TalkState.menu, 23) << "back in the game menu";
    CloseGameMenu();
}

// A step that would pass a limit is refused, but a value already beyond it is not pulled back: 252
// stays 252 and 3 stays 3. The slider values fit (gamma - 128) * 900 / 128 cut toward zero, so 250
// gives 857 and 5 gives -864.
TEST_F(GameOptions, BrightnessStepsByFiveAndStopsAt250And5) {
    BuildGameOptionsMenu();
    struct Case {
        std::int32_t gamma, action, after, slider;
    } cases[] = {
        {128, 10, 133, 35},  {245, 10, 250, 857}, {250, 10, 250, 857}, {252, 10, 252, 871},
        {128, 11, 123, -35}, {10, 11, 5, -864},   {5, 11, 5, -864},    {3, 11, 3, -878},
    };
    for (const Case& c : cases) {
        // The setting, the applied value and the surface start out equal, so a copy that the
        // option fails to update is noticed.
        g_nGamma = c.gamma;
        g_GammaApplied = c.gamma;
        g_pScreenSurface->SetBrightness(c.gamma, 1);
        DoGameOption(LineOf(c.action));
        EXPECT_EQ(g_nGamma, c.after) << c.gamma << " " << c.action;
        EXPECT_EQ(g_GammaApplied, c.after);
        EXPECT_EQ(g_pScreenSurface->brightness, c.after);
        EXPECT_EQ(g_GammaSlider, c.slider) << c.gamma << " " << c.action;
    }
}

TEST_F(GameOptions, ADisplayModeThatIsRefusedIsReported) {
    BuildGameOptionsMenu();
    // Without the fake DirectDraw module the full-screen drivers cannot be made.
    DoGameOption(LineOf(3));
    ASSERT_EQ(g_TalkState.wordCount, 1);
    EXPECT_STREQ(g_TalkState.words[0].text, "Direct Draw is not available");
    DoGameOption(LineOf(1));
    EXPECT_EQ(g_TalkState.wordCount, 1) << "the window is always there";
}

// With ten lines, 10 is the first number past the end. Since 10 and 11 are also the brightness
// action codes, the unchanged gamma shows that the argument is taken as a line and not as an
// action.
TEST_F(GameOptions, LinesOutsideTheMenuDoNothing) {
    BuildGameOptionsMenu();
    for (std::int32_t line : {-1, 10, 11, 1000}) {
        DoGameOption(line);
        EXPECT_EQ(g_TalkState.wordCount, 0) << line;
        EXPECT_EQ(g_nGamma, 128);
    }
}

} // namespace
} // namespace shell_test
