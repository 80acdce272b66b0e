// The autorun run in-process: the graphics tests' world (desktop, windows, resource manager,
// a drive C:), the fake CD as drive D: labelled KALV14M and the current folder, a registry
// store of the test's own, the "Sound" subsystem over the test's sound devices, and the
// virtual clock stepped at every POLL. Run drives AutorunMain; the test's script runs at
// every POLL and ends the run when it has seen what it looks for.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "autorun/autorun_window.h"
#include "core/message.h"
#include "core/message_queue.h"
#include "core/registry.h"
#include "install/installer.h"
#include "plat/testing/clock.h"
#include "plat/testing/registry.h"
#include "plat/testing/sound.h"
#include "support/child_process.h"
#include "support/raster_world.h"
#include "support/sound_subsystem.h"
#include "testkit/fake_cd.h"

namespace autorun_test {

class AutorunRun {
public:
    // Milliseconds the clock moves at every POLL, and the POLLs after which a run is ended
    // as one that never reached what its script waits for.
    static constexpr plat::DWORD kStep = 10;
    static constexpr int kPollLimit = 20000;

    explicit AutorunRun(const kalv::testkit::FakeCd& cd = {},
                        const graphics_test::WorldOptions& options = {})
        : world(options), m_product(CRegistry::GetProductName()),
          m_rootKey(CRegistry::GetRootKey()), m_savedRegistry(g_pRegistry) {
        EXPECT_TRUE(kalv::testkit::WriteFakeCd(cdFolder.Path(), cd));
        world.drive.drives.Map('D', cdFolder.Path(), plat::DRIVE_CDROM, "KALV14M", false);
        CRegistry::SetProductName("Kalvenor");
        CRegistry::SetVersion(6, 4, 1);
        CRegistry::SetRootKey("SOFTWARE\\Aldermoor\\Corbel Tinworks\\");
        g_pRegistry = &registry;
        registry.WriteProductKey(); // as the library's start-up does
        world.clock.SetStepPerPoll(kStep);
        // The devices take their time from the platform clock when they are made: made before
        // the world's virtual clock, they would read the real clock, which may be ahead of it
        // (a slow start, earlier tests in the process), and stand still until it caught up.
        sounds.emplace();
    }

    // The library runs in the set-up programs' form, as the autorun sets it before INIT.
    struct SetupForm {
        SetupForm() { g_LibFormSetting.form = LibForm::kSetup; }
        ~SetupForm() { g_LibFormSetting.form = LibForm::kGame; }
    };
    ~AutorunRun() {
        world.clock.SetStepPerPoll(0);
        plat::testing::SetPollHook({});
        g_pRegistry = m_savedRegistry;
        CRegistry::SetProductName(m_product);
        CRegistry::SetRootKey(m_rootKey);
        g_directXUpToDate = 1;
        g_installedVersionChecked = 0;
    }
    AutorunRun(const AutorunRun&) = delete;
    AutorunRun& operator=(const AutorunRun&) = delete;

    // Runs AutorunMain with the options ("/+name") and the script, which sees the window (null
    // before it is made) at every POLL; answers AutorunMain's result.
    int Run(const std::function<void(CAutorunWindow*)>& script,
            const std::vector<const char*>& arguments = {}) {
        COptionStore options;
        options.AddArgs(static_cast<std::int32_t>(arguments.size()), arguments.data(), 128);
        polls = 0;
        timedOut = false;
        plat::testing::SetPollHook([&] {
            sounds->Step();
            if (++polls > kPollLimit && !timedOut) {
                timedOut = true;
                RequestAutorunQuit();
            }
            // A wait that never ends would hold the suite until its time runs out.
            if (polls > 2 * kPollLimit) {
                ADD_FAILURE() << "the autorun does not end\n" << Debug();
                std::abort();
            }
            if (!timedOut) script(AutorunWindow());
        });
        const int result = AutorunMain(options);
        plat::testing::SetPollHook({});
        return result;
    }

    std::string Debug() { return world.streams.debug.Text(); }
    std::string Errors() { return world.streams.error.Text(); }
    plat::DWORD Now() const { return world.clock.Now(); }

    // A pointer message at a point of the window's client area, dispatched at the next POLL.
    static void PostPointer(CAutorunWindow& window, std::uint16_t type, int x, int y) {
        CMessage m;
        m.type = type;
        m.channel = type == kMsgPointerMove ? 0 : kChannelLeft;
        m.param = PackPoint(static_cast<std::int16_t>(window.position.x + x),
                            static_cast<std::int16_t>(window.position.y + y));
        g_pMasterInputQueue->Post(m);
    }

    SetupForm form;
    // Once the greeting has ended, clicks Install on the first call, with DirectX taken as up
    // to date so that no question comes; true once that click has been posted on an earlier call.
    static bool InstallClicked(CAutorunWindow* w, bool& clicked) {
        if (w == nullptr || !w->setupFinished || w->speechActive) return false;
        if (clicked) return true;
        clicked = true;
        g_directXUpToDate = 1;
        Click(*w, autorun::kInstallButton);
        return false;
    }
    // Moves the pointer onto the button and clicks it (dispatched at the next POLL).
    static void Click(CAutorunWindow& window, int button) {
        const CAutorunButton* b = window.Button(button);
        ASSERT_NE(b, nullptr);
        const int x = b->x + 10, y = b->y + 10;
        PostPointer(window, kMsgPointerMove, x, y);
        PostPointer(window, kMsgButtonDown, x, y);
        PostPointer(window, kMsgButtonUp, x, y);
    }

    // The devices outlive the world, whose drivers give back what they hold of them; they are
    // made once the world's virtual clock runs.
    std::optional<plat::testing::SoundDevices> sounds;
    // With the renderers the program draws through: its own "Primitives" subsystem would start
    // only after the world's driver had bound them, and every picture would reach the renderer
    // that draws nothing.
    graphics_test::RasterWorld world;
    kalv::test::TempFolder cdFolder;
    kalv::test::TempFolder data;
    plat::testing::DataFolder dataFolder{data.Path()};
    CWin32Registry registry;
    kalv::test::SoundSubsystem sound;
    kalv::test::WorkingFolder folder{cdFolder.Path()};
    int polls = 0;
    bool timedOut = false;

private:
    const char* m_product;
    const char* m_rootKey;
    CRegistry* m_savedRegistry;
};

// The installer while it occupies the autorun's area, else null.
inline CInstaller* InstallerOf(const CAutorunWindow* w) {
    if (w == nullptr || w->state != AutorunState::kInstaller) return nullptr;
    return static_cast<CInstaller*>(w->installer);
}

} // namespace autorun_test
