// Which host runs: the choice from KALV_HOST, the build and the display, and the headless host
// that every test runs with.
#include <gtest/gtest.h>

#include "plat/host.h"
#include "plat/testing/host.h"
#include "window_fixture.h"

namespace {

using plat::HostKind;

TEST(Host, TheChoiceFollowsTheRequestThenTheBuildAndTheDisplay) {
    struct Case {
        const char* request;
        bool sdlBuilt, display;
        HostKind chosen;
    } cases[] = {
        {nullptr, true, true, HostKind::Sdl},
        {nullptr, true, false, HostKind::Headless},
        {nullptr, false, true, HostKind::Headless},
        {"", true, true, HostKind::Sdl},
        {"headless", true, true, HostKind::Headless},
        {"sdl", true, false, HostKind::Sdl}, // asked for; falls back when it cannot start
        {"sdl", false, false, HostKind::Sdl},
        {"SDL", true, false, HostKind::Headless}, // not a value it knows: the platform chooses
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::ChooseHost(c.request, c.sdlBuilt, c.display), c.chosen)
            << (c.request ? c.request : "(none)") << " " << c.sdlBuilt << " " << c.display;
    }
}

using HeadlessHost = window_test::WindowTest;

TEST_F(HeadlessHost, TestsRunHeadlessAndReadNothingFromARealDisplay) {
    EXPECT_EQ(plat::ActiveHost(), HostKind::Headless);
    plat::HWND window = MakeShown(0, 0, 8, 8);
    Pump();
    EXPECT_FALSE(plat::testing::ReadHostWindow(window).has_value());
}

} // namespace
