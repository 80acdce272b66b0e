// The Install button: the request from each state of the central area, the buttons around the
// installer, and the DirectX question with its answers and the DirectX set-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "autorun_fixture.h"
#include "core/key_translator.h"
#include "install/installer.h"
#include "plat/testing/dialogs.h"
#include "plat/testing/dsetup.h"

namespace autorun_test {
namespace {

using autorun::kDirectXButton;
using autorun::kInstallButton;

// The buttons' enabled flags, Play, Install, DirectX, Quit: "1101" and so on.
std::string Enabled(const CAutorunWindow& window) {
    std::string flags;
    for (int i = 0; i < 4; ++i)
        flags += window.Button(i) && window.Button(i)->IsEnabled() ? '1' : '0';
    return flags;
}

// Leaves the installer as the user does: Escape once its first screen has arrived.
void LeaveInstaller(const CAutorunWindow& window, bool& left) {
    if (left || window.state != AutorunState::kInstaller || window.installer == nullptr) return;
    if (!static_cast<CInstaller*>(window.installer)->CameraArrived()) return;
    left = true;
    CMessage m;
    m.type = kMsgKeyDown;
    m.param = kKeyEscape;
    g_pMasterInputQueue->Post(m);
}

// The states the window went through, one digit each, and the buttons at each change.
struct Road {
    void Look(const CAutorunWindow& window) {
        const char state = static_cast<char>('0' + static_cast<int>(window.state));
        if (states.empty() || states.back() != state) {
            states += state;
            buttons.push_back(Enabled(window));
        }
    }
    std::string states;
    std::vector<std::string> buttons;
};

TEST(AutorunInstall, TheRequestGoesToTheInstallerFromEachStateOfTheArea) {
    struct Case {
        const char* name;
        AutorunState clickIn; // the state in which Install is clicked
        const char* road;     // the states from the click on
    } const cases[] = {
        // From the film straight to the installer, without an opening animation.
        {"film", AutorunState::kFilm, "3420"},
        // The closing animation turns and opens again.
        {"closing", AutorunState::kClosing, "21420"},
        {"opening", AutorunState::kOpening, "1420"},
        {"idle", AutorunState::kIdle, "01420"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutorunRun run;
        Road road;
        bool clicked = false;
        bool left = false;
        int animations = 0;
        ASSERT_EQ(run.Run([&](CAutorunWindow* w) {
            if (w == nullptr || !w->setupFinished) return;
            if (!clicked && w->state == c.clickIn && !w->speechActive &&
                (c.clickIn != AutorunState::kIdle || w->idleCountdown < 5000)) {
                clicked = true;
                g_directXUpToDate = 1; // no question here
                AutorunRun::Click(*w, kInstallButton);
            }
            if (!clicked) return;
            LeaveInstaller(*w, left);
            road.Look(*w);
            if (w->state == AutorunState::kOpening) ++animations;
            if (road.states.size() > 1 && w->state == AutorunState::kIdle) RequestAutorunQuit();
        }),
                  0);
        ASSERT_FALSE(run.timedOut) << road.states;
        EXPECT_EQ(road.states, c.road);
        if (c.clickIn == AutorunState::kFilm) {
            EXPECT_EQ(animations, 0);
        }
        // Play, Install and DirectX wait while the request lives; all come back when the
        // installer has closed.
        for (std::size_t i = 0; i + 1 < road.states.size(); ++i) {
            if (road.states[i] == '4') {
                EXPECT_EQ(road.buttons[i], "0001") << i;
            }
        }
        EXPECT_EQ(road.buttons.back(), "1111");
    }
}

TEST(AutorunInstall, AfterACompletedInstallationInstallStaysDisabled) {
    AutorunRun run;
    std::string after;
    bool clicked = false;
    bool left = false;
    ASSERT_EQ(run.Run([&](CAutorunWindow* w) {
        if (w == nullptr || !w->setupFinished || w->speechActive) return;
        if (!clicked) {
            clicked = true;
            g_installationCompleted = true;
            g_directXUpToDate = 1; // no question here
            AutorunRun::Click(*w, kInstallButton);
        }
        LeaveInstaller(*w, left);
        if (w->state == AutorunState::kClosing) {
            after = Enabled(*w);
            RequestAutorunQuit();
        }
    }),
              0);
    g_installationCompleted = false;
    EXPECT_EQ(after, "1011");
}

// What the DirectX question showed and when.
struct Asked {
    bool dialogSeen = false;
    AutorunState state = AutorunState::kIdle;
};

// Clicks Install with DirectX out of date, answers the question with the button given, and
// runs until the installer has closed.
Asked AnswerDirectXQuestion(AutorunRun& run, int button) {
    Asked asked;
    bool clicked = false, answered = false, left = false;
    EXPECT_EQ(run.Run([&](CAutorunWindow* w) {
        if (w == nullptr || !w->setupFinished || w->speechActive) return;
        if (!clicked) {
            clicked = true;
            g_directXUpToDate = 0;
            AutorunRun::Click(*w, kInstallButton);
            return;
        }
        if (w->dialog && w->dialog->window && !answered) {
            asked.dialogSeen = plat::testing::FindDialog(autorun::kDirectXDialog).has_value();
            asked.state = w->state;
            answered = plat::testing::PressDialogControl(w->dialog->window, button);
        }
        LeaveInstaller(*w, left);
        if (answered && w->state == AutorunState::kIdle) RequestAutorunQuit();
    }),
              0);
    EXPECT_FALSE(run.timedOut) << run.Debug();
    return asked;
}

TEST(DirectXQuestion, YesRunsTheSetUpAndNoGoesOnWithoutIt) {
    struct Case {
        int button;
        std::size_t setups;
    } const cases[] = {{1, 1}, {2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        AutorunRun run;
        plat::testing::DirectXSetupModule module;
        const Asked asked = AnswerDirectXQuestion(run, c.button);
        EXPECT_TRUE(asked.dialogSeen);
        EXPECT_EQ(asked.state, AutorunState::kInstallWaits);
        const auto calls = module.Calls();
        ASSERT_EQ(calls.size(), c.setups);
        if (c.setups) {
            EXPECT_EQ(calls[0].flags, 0xA3Fu);
            EXPECT_EQ(calls[0].window, nullptr);
            EXPECT_NE(run.Errors().find("DSETUP returned 0\n"), std::string::npos);
        }
        // Answered either way: the question is not asked again.
        EXPECT_EQ(g_directXUpToDate, 1);
        EXPECT_EQ(plat::testing::FindDialog(autorun::kDirectXDialog).has_value(), false);
    }
}

TEST(DirectXSetUp, AMissingLibraryOrEntryKeepsDirectXOutOfDateAndAFailureStillCounts) {
    struct Case {
        plat::testing::DirectXSetupOffer offer;
        int result;
        const char* line;
        std::int32_t upToDate;
    } const cases[] = {
        {plat::testing::DirectXSetupOffer::Absent, 0, "Unable to Load library DSETUP.DLL\n", 0},
        {plat::testing::DirectXSetupOffer::WithoutEntryPoint, 0, "Unable to find proc address\n",
         0},
        {plat::testing::DirectXSetupOffer::Present, -9, "DSETUP returned -9\n", 1},
    };
    for (const Case& c : cases) {
        AutorunRun run;
        plat::testing::DirectXSetupModule module(c.offer, c.result);
        bool clicked = false;
        std::int32_t upToDate = -1;
        ASSERT_EQ(run.Run([&](CAutorunWindow* w) {
            if (w == nullptr || !w->setupFinished || w->speechActive) return;
            if (!clicked) {
                clicked = true;
                g_directXUpToDate = 0;
                AutorunRun::Click(*w, kDirectXButton);
                return;
            }
            upToDate = g_directXUpToDate;
            RequestAutorunQuit();
        }),
                  0);
        EXPECT_NE(run.Errors().find(c.line), std::string::npos) << c.line << run.Errors();
        EXPECT_EQ(upToDate, c.upToDate) << c.line;
    }
}

} // namespace
} // namespace autorun_test
