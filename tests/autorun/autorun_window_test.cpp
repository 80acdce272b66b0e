// The autorun window on the desktop: its place, its flags and its background by the desktop,
// the button faces as the user sees them, and waits that end when a resource is missing.
#include <gtest/gtest.h>

#include <string>

#include "autorun_fixture.h"
#include "graphics/graphics_driver.h"
#include "plat/testing/gdi.h"
#include "testkit/autorun_data.h"

namespace autorun_test {
namespace {

// Checks the autorun window against a simulated desktop and CD. Placement and flags are tested by
// direct calls, with no autorun running. The other tests start a whole run through AutorunRun,
// whose Run hands the current window, or null, to a lambda again and again until the lambda calls
// RequestAutorunQuit. The lambdas gather what they see in captured locals, which are compared once
// Run has returned 0.
TEST(CenterOnDesktop, CentresAndKeepsTheWindowOnTheScreen) {
    struct Case {
        int desktopWidth, desktopHeight;
        std::int16_t width, height;
        std::int16_t x, y;
    } const cases[] = {
        {1024, 768, 640, 480, 192, 144},
        {640, 480, 640, 480, 0, 0},
        {801, 601, 640, 480, 80, 60}, // halves round down
        {1024, 768, 100, 51, 462, 358},
        // Larger than the screen: the top-left corner stays on it.
        {600, 400, 640, 480, 0, 0},
    };
    for (const Case& c : cases) {
        plat::testing::GdiScope gdi;
        plat::testing::SetDesktop(c.desktopWidth, c.desktopHeight, 32);
        // The starting position 7, 7 matches no expected result, so a coordinate left unwritten
        // fails even where 0, 0 is expected.
        CRect rect(c.width, c.height, 7, 7);
        // Each offset is half the spare room: 1024 - 640 leaves 384, so x is 192, and 801 - 640
        // leaves 161, so x is 80. For 600 - 640 the difference is negative and the result is held
        // at 0.
        CenterOnDesktop(rect);
        EXPECT_EQ(rect.x, c.x) << c.desktopWidth << "x" << c.desktopHeight;
        EXPECT_EQ(rect.y, c.y) << c.desktopWidth << "x" << c.desktopHeight;
        EXPECT_EQ(rect.width, c.width);
    }
}

// The switch lies between 640 and 641 with the height fixed at 480, so width alone decides. The
// wider desktop's flags have the bits 0x182 in addition.
TEST(AutorunWindow, FlagsFollowTheDesktopsWidth) {
    struct Case {
        int width;
        std::uint32_t flags;
    } const cases[] = {{1024, 0x80002B83}, {641, 0x80002B83}, {640, 0x80002A01}};
    for (const Case& c : cases) {
        graphics_test::GraphicsWorld world(graphics_test::WorldOptions(32));
        plat::testing::SetDesktop(c.width, 480, 32);
        auto* window = new CAutorunWindow;
        EXPECT_EQ(window->GetFlags(), c.flags) << c.width;
        std::uint32_t menu = 0;
        CMenuCommand** tables = nullptr;
        EXPECT_EQ(window->GetMenu(menu, tables), 0);
        // Deleted here so that the window goes while the world it was made in still exists; the
        // world ends with the iteration.
        delete window;
    }
}

TEST(AutorunWindow, TheBackgroundFollowsTheDesktopsDepth) {
    const struct {
        std::int32_t mode;
        ResourceId picture;
    } table[] = {{PixelMode::k32Bit, 12},
                 {PixelMode::k24Bit, 12},
                 {PixelMode::k16Bit, 12},
                 {PixelMode::k8Bit, 13},
                 {PixelMode::k4BitDesktop, 13}};
    for (const auto& t : table)
        EXPECT_EQ(CAutorunWindow::BackgroundFor(t.mode), t.picture) << t.mode;

    // The table above covers the choice by itself; these runs check that a started window really
    // takes the picture for its desktop, 13 at 8 bits and 12 at 32.
    for (const int bits : {8, 32}) {
        AutorunRun run({}, graphics_test::WorldOptions(bits));
        ResourceId shown = 0;
        ASSERT_EQ(run.Run([&](CAutorunWindow* w) {
            // The background is read only once set-up has finished; earlier calls may come with no
            // window at all.
            if (w == nullptr || !w->setupFinished) return;
            shown = w->background;
            RequestAutorunQuit();
        }),
                  0);
        EXPECT_EQ(shown, bits == 8 ? 13u : 12u) << bits;
        EXPECT_NE(run.Errors().find("Drawing background\n"), std::string::npos);
    }
}

TEST(AutorunWaits, MissingResourcesEndTheWaitsInsteadOfHanging) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> missing;
        int frames;
        const char* line; // a line of the log
    } const cases[] = {
        {"first cue", {kalv::testkit::autorun_id::kFirstCue}, 4, "Sound is not loaded\n"},
        {"background", {kalv::testkit::autorun_id::kBackground16}, 4, "Sound is loaded\n"},
        {"animation", {kalv::testkit::autorun_id::kAnimation}, 4, "Sound is loaded\n"},
        {"no frames", {}, 0, "Sound is loaded\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kalv::testkit::FakeCd cd;
        cd.data.missing = c.missing;
        cd.data.animationFrames = c.frames;
        AutorunRun run(cd);
        // The whole cycle still runs: the area opens and closes at once.
        std::string states;
        ASSERT_EQ(run.Run([&](CAutorunWindow* w) {
            if (w == nullptr) return;
            const char state = static_cast<char>('0' + static_cast<int>(w->state));
            // A state lasts over many calls, so a digit is added only on a change; five digits
            // make one full cycle.
            if (states.empty() || states.back() != state) states += state;
            if (states.size() >= 5) RequestAutorunQuit();
        }),
                  0);
        EXPECT_FALSE(run.timedOut) << states;
        EXPECT_EQ(states, "01320");
        EXPECT_NE(run.Debug().find(c.line), std::string::npos) << run.Debug();
    }
}

// The lambda first stops the film, then times the idle period that follows, from entering idle to
// the next opening.
TEST(AutorunCycle, AFilmStoppedByAButtonMakesTheNextIdlePeriodEndAtOnce) {
    AutorunRun run;
    bool stopped = false;
    plat::DWORD idleAgain = 0, openedAgain = 0;
    AutorunState last = AutorunState::kIdle;
    ASSERT_EQ(run.Run([&](CAutorunWindow* w) {
        if (w == nullptr) return;
        if (!stopped && w->state == AutorunState::kFilm) {
            stopped = true;
            w->StopFilm();
        }
        if (stopped && last != w->state) {
            if (w->state == AutorunState::kIdle) idleAgain = run.Now();
            // A nonzero idleAgain doubles as the mark that idle was reached after the stop, so an
            // opening before that is not counted.
            if (w->state == AutorunState::kOpening && idleAgain) {
                openedAgain = run.Now();
                RequestAutorunQuit();
            }
        }
        // Kept up to date before the stop as well, so that the first change after it is measured
        // against the real previous state.
        last = w->state;
    }),
              0);
    ASSERT_NE(openedAgain, 0u);
    // Times are seen only at the lambda's calls, hence the allowance of two steps rather than
    // none.
    EXPECT_LE(openedAgain - idleAgain, 2 * AutorunRun::kStep);
}

} // namespace
} // namespace autorun_test
