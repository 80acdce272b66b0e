// The installer's screens run inside the autorun: the camera's flight between screens, the items
// taken only once it has arrived, the roads through the screens, the autorun's return to its
// idle area when the installer closes, and sessions that give back all they took.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "autorun_fixture.h"
#include "core/key_translator.h"
#include "core/statistics.h"
#include "install/installer.h"
#include "support/library_heap.h"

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
            if (opened && w.state == AutorunState::kIdle) {
                closed = true;
                if (quitWhenClosed) RequestAutorunQuit();
            }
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
    bool closed = false;
    bool quitWhenClosed = true;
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

// The blocks of the heap's long report, one line each without its address, sorted.
std::multiset<std::string> HeapBlocks(CMemoryManager& heap) {
    kalv::test::ReportCapture report;
    heap.LongReport(report.stream);
    std::multiset<std::string> blocks;
    std::istringstream lines(report.Text());
    for (std::string line; std::getline(lines, line);) {
        // "<address> <size> <<state>> <description>"
        const bool block = line.size() > 9 && line[8] == ' ' &&
                           std::all_of(line.begin(), line.begin() + 8, [](char c) {
                               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                           });
        if (block) blocks.insert(line.substr(line.find_first_not_of(' ', 8)));
    }
    return blocks;
}

// The blocks one report holds and the other does not.
std::string Extra(const std::multiset<std::string>& more, const std::multiset<std::string>& less) {
    std::vector<std::string> extra;
    std::set_difference(more.begin(), more.end(), less.begin(), less.end(),
                        std::back_inserter(extra));
    std::string text;
    for (const std::string& block : extra)
        text += block + "\n";
    return text;
}

// Installer sessions through the options and back out. The first fills what the autorun keeps
// for later ones (its cues' samples made ready for the sound device, the installer's resource
// files opened); the program's statistics manager starts after it, so that the renderer's
// timers are first made in a session that is measured. Then two sessions leave the heap's used
// bytes, its blocks and the handles in use where they were before them.
TEST(InstallerFlow, SessionsGiveBackTheHeapAndHandlesTheyTook) {
    AutorunRun run;
    CStatisticsManager statistics;
    CStatisticsManager* previous = g_pStatisticsManager;
    CMemoryManager& heap = run.world.heap.Manager();
    CHandlePool& pool = run.world.heap.Pool();
    struct Figures {
        std::uint32_t used, handles;
        std::multiset<std::string> blocks;
    };
    const auto figures = [&] {
        return Figures{heap.GetUsed(), pool.GetCapacity() - pool.GetFreeCount(), HeapBlocks(heap)};
    };
    const std::vector<Act> road = {{0, kOk}, {5, kBack}, {0, -1, kKeyEscape}};
    std::vector<Figures> taken;
    std::optional<Driver> driver;
    int sessions = 0;
    bool clicked = false;
    ASSERT_EQ(run.Run([&](CAutorunWindow* w) {
        if (!AutorunRun::InstallClicked(w, clicked)) return;
        if (!driver) {
            driver.emplace(road);
            driver->quitWhenClosed = false;
        }
        driver->Look(*w);
        if (!driver->closed) return;
        EXPECT_EQ(driver->screens, "050");
        driver.reset();
        ++sessions;
        g_pStatisticsManager = &statistics;
        taken.push_back(figures());
        if (sessions == 3) {
            RequestAutorunQuit();
            return;
        }
        AutorunRun::Click(*w, autorun::kInstallButton);
    }),
              0);
    g_pStatisticsManager = previous;
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(taken.size(), 3u);
    for (std::size_t session = 1; session < taken.size(); ++session) {
        SCOPED_TRACE("after measured session " + std::to_string(session));
        EXPECT_EQ(taken[session].used, taken[0].used);
        EXPECT_EQ(taken[session].handles, taken[0].handles);
        EXPECT_EQ(Extra(taken[session].blocks, taken[0].blocks), "") << "blocks left";
        EXPECT_EQ(Extra(taken[0].blocks, taken[session].blocks), "") << "blocks gone";
    }
}

} // namespace
} // namespace autorun_test
