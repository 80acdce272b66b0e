// The game main's surroundings on the demo set: the display and sound devices, the CD mounted
// with the registry's layout written, the root file in the current folder, a statistics
// manager of its own; the game's switches are back at their start afterwards.
#pragma once

#include <optional>

#include "core/statistics.h"
#include "demo_world.h"
#include "plat/testing/fake_display.h"
#include "plat/testing/sound.h"
#include "port/numbered_data.h"
#include "shell/main_loop.h"
#include "shell_fixture.h"
#include "support/child_process.h"
#include "support/sound_subsystem.h"
#include "world/station_systems.h"
#include "world/world_state.h"

namespace shell_test {

class DemoGameRun {
public:
    // Without the registry's layout the game cannot find its CD.
    explicit DemoGameRun(bool layoutWritten = true) {
        cd.emplace(world.drive.drives);
        if (layoutWritten) {
            EXPECT_TRUE(kalv::testkit::WriteRunFromCdRegistry());
        }
        cd->registry.WriteProductKey(); // as the library's start-up does
        m_statistics = g_pStatisticsManager;
        g_pStatisticsManager = new CStatisticsManager;
        // Each run is a program run of its own: the station systems start afresh.
        ResetProgramRunForTest();
    }
    virtual ~DemoGameRun() {
        delete g_pStatisticsManager;
        g_pStatisticsManager = m_statistics;
        g_QuitRequested = 0;
        g_NoSync = 0;
        g_EndingNumber = 0;
        g_FilmList = ResourceIdList;
        // A run with "blank" installed the game's own list: the next run reads the demo's story.
        Qeb_RSRC::InstallResourceList(nullptr);
        g_PortalsVisible = 1;
        g_StartOverride = StartPositionOverride();
    }
    DemoGameRun(const DemoGameRun&) = delete;
    DemoGameRun& operator=(const DemoGameRun&) = delete;

    // The devices outlive the world, whose drivers give back what they hold of them.
    plat::testing::FakeDisplayDevices devices;
    plat::testing::SoundDevices sounds;
    ShellWorld world;
    std::optional<demo_test::DemoCd> cd;
    kalv::test::SoundSubsystem sound;
    kalv::test::WorkingFolder folder{demo_test::SetFolder()};

private:
    CStatisticsManager* m_statistics = nullptr;
};

} // namespace shell_test
