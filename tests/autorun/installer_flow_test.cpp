// The installer's screens run inside the autorun: the camera's flight between screens, the items
// taken only once it has arrived, the roads through the screens and the autorun's return to its
// idle area when the installer closes.
#include <gtest/gtest.h>

#include <string>

#include "autorun_fixture.h"
#include "core/key_translator.h"
#include "install/installer.h"

namespace autorun_test {
namespace {

// What the user does on arrival at a screen: a click on an item, or a key.
struct Act {
    std::uint8_t screen;
    std::int32_t item; // -1: the key instead
    std::uint32_t key = 0;
};

// Drives the installer: at each arrival on a screen the next act of the road is done. The
// screens arrived at are recorded one digit each.
struct Driver {
    explicit Driver(std::vector<Act> road) : acts(std::move(road)) {}

    void Look(CAutorunWindow& w) {
        if (w.state != AutorunState::kInstaller || w.installer == nullptr) {
            if (opened && w.state == AutorunState::kIdle) RequestAutorunQuit();
            return;
        }
        opened = true;
        auto* installer = static_cast<CInstaller*>(w.installer);
        if (!installer->CameraArrived()) {
            arrived = false;
            // While the camera flies no item is shown, so no click is taken.
            for (const CInstItem* item : installer->Screen().Items())
                if (item->shown) shownInFlight = true;
            return;
        }
        if (arrived) return;
        arrived = true;
        screens += static_cast<char>('0' + installer->CurrentScreen());
        if (installer->CurrentScreen() == kScreenError)
            if (const CInstItem* line = installer->Screen().FindItem(30, kInstText, kScreenError))
                errorLine = line->text;
        if (next >= acts.size()) return;
        const Act& act = acts[next++];
        EXPECT_EQ(act.screen, installer->CurrentScreen()) << screens;
        CMessage m;
        if (act.item >= 0) {
            m.type = kMsgInstClick;
            m.param = static_cast<std::uint32_t>(act.item);
        } else {
            m.type = kMsgKeyDown;
            m.param = act.key;
        }
        g_pMasterInputQueue->Post(m);
    }

    std::vector<Act> acts;
    std::size_t next = 0;
    bool opened = false;
    bool arrived = false;
    bool shownInFlight = false;
    std::string screens;
    std::string errorLine;
};

constexpr std::int32_t kOk = 3;
constexpr std::int32_t kBack = 4;

TEST(InstallerFlow, TheRoadsThroughTheScreens) {
    struct Case {
        const char* name;
        std::vector<Act> road;
        const char* errorLine; // the error screen's first line, when it is reached
        const char* screens;
    } const cases[] = {
        {"options and back", {{0, kOk}, {5, kBack}, {0, -1, kKeyEscape}}, "", "050"},
        {"escape on the options", {{0, kOk}, {5, -1, kKeyEscape}, {0, -1, kKeyEscape}}, "", "050"},
        // The CD here has no copy list: the size pass fails and shows the error, whose OK goes
        // back to the options.
        {"check failure",
         {{0, kOk}, {5, kOk}, {4, kOk}, {5, kBack}, {0, kBack}},
         "Unable to open File :",
         "05450"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutorunRun run;
        Driver driver(c.road);
        bool clicked = false;
        ASSERT_EQ(run.Run([&](CAutorunWindow* w) {
            if (AutorunRun::InstallClicked(w, clicked)) driver.Look(*w);
        }),
                  0);
        ASSERT_FALSE(run.timedOut) << driver.screens;
        EXPECT_EQ(driver.screens, c.screens);
        EXPECT_FALSE(driver.shownInFlight);
        const std::string debug = run.Debug();
        EXPECT_NE(debug.find("Init: Qeb\n"), std::string::npos);
        EXPECT_NE(debug.find("Init: Text system\n"), std::string::npos);
        // The port layer's shut-down lets every section go once.
        EXPECT_EQ(run.Errors().find("is not allocated"), std::string::npos) << run.Errors();
        EXPECT_EQ(driver.errorLine, c.errorLine);
    }
}

} // namespace
} // namespace autorun_test
