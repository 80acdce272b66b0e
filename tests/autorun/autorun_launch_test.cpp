// Play, Quit and the game's message: the program Play starts by the install type, the Play
// and Quit cues heard to their end before the autorun ends (a cue whose sample is still being
// read too), a game that cannot start, and the WM_USER the game posts.
#include <gtest/gtest.h>

#include <strings.h>

#include <filesystem>
#include <string>
#include <vector>

#include "autorun_fixture.h"
#include "core/file_requests.h"
#include "core/file_system.h"
#include "core/resource.h"
#include "core/resource_manager.h"
#include "installer_copy_run.h"
#include "plat/kernel.h"
#include "plat/testing/processes.h"
#include "plat/window.h"
#include "sound/sound_selector.h"
#include "testkit/autorun_data.h"

namespace autorun_test {
namespace {

using autorun::kPlayButton;
using autorun::kQuitButton;

// A cue played by a button: when it started and whether it still played when the autorun
// asked to end.
struct CueWatch {
    explicit CueWatch(ResourceId watched) : cue(watched) {}
    void Look(plat::DWORD now) {
        const bool playing = SoundIsPlaying(cue) != 0;
        if (playing && start == 0) start = now;
        if (AutorunQuitRequested() && quitAt == 0) {
            quitAt = now;
            playingAtQuit = playing;
        }
    }
    plat::DWORD Length() const { return kalv::testkit::AutorunCueSamples(cue) * 1000 / 22050; }

    ResourceId cue;
    plat::DWORD start = 0;
    plat::DWORD quitAt = 0;
    bool playingAtQuit = false;
};

TEST(AutorunPlay, StartsTheGameOfTheInstallTypeAndEndsAfterThePlayCue) {
    struct Case {
        const char* installType; // null: no value
        const char* root;
        const char* started; // the path started, null when nothing could start
    } const cases[] = {
        {"NONE", "D:", "D:\\winkalv.exe"},
        {"none", "D:", "D:\\winkalv.exe"},
        {"Maximum", "C:\\KALVENOR", "C:\\KALVENOR\\kalvenor.exe"},
        // The expansion of a missing value is not "NONE": the installed copy.
        {nullptr, "C:\\KALVENOR", "C:\\KALVENOR\\kalvenor.exe"},
        // Nothing at that place: nothing starts, and the autorun still ends.
        {"Maximum", "C:\\NOWHERE", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.installType ? c.installType : "(none)") + " " + c.root);
        kalv::testkit::FakeCd cd;
        cd.game = KALV_ARGUMENTS_PROGRAM_PATH;
        AutorunRun run(cd);
        // The registry as the test leaves it: the autorun's run-from-CD set-up stays away.
        const std::filesystem::path installed =
            std::filesystem::path(run.world.drive.folder.Path()) / "KALVENOR";
        std::filesystem::create_directories(installed);
        std::filesystem::copy_file(KALV_ARGUMENTS_PROGRAM_PATH, installed / "kalvenor.exe");
        if (c.installType) run.registry.SetSubString(nullptr, "InstallType", c.installType);
        run.registry.SetSubString(nullptr, "Root", c.root);
        plat::testing::ClearStartedProcesses();

        CueWatch play(autorun::kCuePlay);
        bool clicked = false;
        ASSERT_EQ(run.Run(
                      [&](CAutorunWindow* w) {
                          play.Look(run.Now());
                          if (w == nullptr || !w->setupFinished || clicked) return;
                          clicked = true;
                          AutorunRun::Click(*w, kPlayButton);
                      },
                      {"/+nochange"}),
                  0);
        ASSERT_FALSE(run.timedOut);
        EXPECT_TRUE(plat::testing::WaitForStartedProcesses());
        const auto started = plat::testing::StartedProcesses();
        if (c.started == nullptr) {
            EXPECT_TRUE(started.empty());
        } else {
            ASSERT_EQ(started.size(), 1u);
            EXPECT_TRUE(strcasecmp(started[0].windowsPath.c_str(), c.started) == 0)
                << started[0].windowsPath;
            // The expanded path is the command line as well.
            ASSERT_EQ(started[0].arguments.size(), 1u);
            EXPECT_TRUE(strcasecmp(started[0].arguments[0].c_str(), c.started) == 0)
                << started[0].arguments[0];
        }
        // The Play cue is heard to its end before the autorun asks to end.
        ASSERT_NE(play.start, 0u);
        EXPECT_FALSE(play.playingAtQuit);
        EXPECT_GE(play.quitAt - play.start, play.Length());
    }
}

TEST(AutorunQuit, TheQuitCueIsHeardToItsEndAndEveryButtonIsDisabled) {
    AutorunRun run;
    CueWatch quit(autorun::kCueQuit);
    plat::DWORD clickedAt = 0; // the click is dispatched, and the cue started, at this POLL
    plat::DWORD endedAt = 0;   // the first POLL that finds the cue no longer playing
    std::string buttonsAtEnd;
    ASSERT_EQ(run.Run([&](CAutorunWindow* w) {
        quit.Look(run.Now());
        if (quit.start != 0 && endedAt == 0 && !SoundIsPlaying(autorun::kCueQuit))
            endedAt = run.Now();
        if (w == nullptr || !w->setupFinished) return;
        if (clickedAt == 0) {
            clickedAt = run.Now();
            AutorunRun::Click(*w, kQuitButton);
        }
        if (AutorunQuitRequested()) {
            buttonsAtEnd.clear();
            for (int i = 0; i < 4; ++i)
                buttonsAtEnd += w->Button(i)->IsEnabled() ? '1' : '0';
        }
    }),
              0);
    ASSERT_FALSE(run.timedOut);
    ASSERT_NE(quit.start, 0u);
    // Quit asks at once, and the autorun ends only after the whole cue has played.
    EXPECT_TRUE(quit.playingAtQuit);
    ASSERT_NE(endedAt, 0u) << "the autorun ended while the Quit cue still played";
    const std::string heard = "clicked at " + std::to_string(clickedAt) + ", heard from " +
                              std::to_string(quit.start) + " to " + std::to_string(endedAt);
    EXPECT_GE(endedAt - clickedAt, quit.Length()) << heard;
    // ... and not much later: the sound plays in step with the clock, and the autorun looks
    // again within a frame (a POLL's step and the idle wait of 50 ms).
    constexpr plat::DWORD kFrame = AutorunRun::kStep + 50;
    EXPECT_LE(endedAt - clickedAt, quit.Length() + 2 * kFrame) << heard;
    EXPECT_EQ(buttonsAtEnd, "0000");
}

// Whether the cue's sample is in, or never will be (no such resource, or its read failed).
bool SampleArrivedOrLost(ResourceId cue) {
    CResource* resource = ResourceOf(g_pVezRes->Find(cue));
    return resource == nullptr || resource->IsReady() || resource->LoadFailed();
}

// Waits on the file thread's event for each finished request until the cue's sample has
// arrived or is lost.
void WaitForSample(ResourceId cue) {
    while (!SampleArrivedOrLost(cue))
        plat::WaitForSingleObject(g_pFileSystem->Requests().DoneEvent(), plat::INFINITE);
}

TEST(AutorunCues, ACueRefusedWhileItsSampleIsReadPlaysOnceItIsInOrSaysWhyNot) {
    struct Case {
        const char* name;
        bool sampleMissing;
    } const cases[] = {{"read held", false}, {"sample missing", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kalv::testkit::FakeCd cd = CopyCd();
        if (c.sampleMissing) cd.data.missing = {autorun::kCueQuit};
        // With the library's file thread, whose reads the test holds.
        InstallRun run(cd);
        FileThreadHold hold;
        CueWatch quit(autorun::kCueQuit);
        plat::DWORD clickedAt = 0, releasedAt = 0, endedAt = 0;
        bool readWhenReleased = false;
        ASSERT_EQ(run.Run([&](CAutorunWindow* w) {
            quit.Look(run.Now());
            if (quit.start != 0 && endedAt == 0 && !SoundIsPlaying(autorun::kCueQuit))
                endedAt = run.Now();
            if (clickedAt != 0) {
                if (hold.Held() && run.Now() - clickedAt >= 300) {
                    releasedAt = run.Now();
                    readWhenReleased = !SampleArrivedOrLost(autorun::kCueQuit);
                    hold.Release();
                    // The file thread reads in real time while the autorun's clock moves on at
                    // every POLL: the autorun's patience with the read is on its clock, so the
                    // read is waited for here, whatever the machine's load.
                    WaitForSample(autorun::kCueQuit);
                }
                return;
            }
            if (w == nullptr || !w->setupFinished || w->speechActive) return;
            // The Quit cue as the resource manager leaves it when it has let its sample go:
            // attached, read again on the file thread at its first use.
            clickedAt = run.Now();
            if (CResource* cue = ResourceOf(g_pVezRes->Find(autorun::kCueQuit))) cue->Unload();
            g_pVezRes->SetAsync(1);
            hold.Hold();
            AutorunRun::Click(*w, kQuitButton);
        }),
                  0);
        g_pVezRes->SetAsync(0);
        ASSERT_FALSE(run.timedOut) << run.Debug();
        EXPECT_EQ(readWhenReleased, !c.sampleMissing) << "the sample was being read";
        const bool dropped = run.Debug().find("Cue [0007:0005] is not played: its sample cannot "
                                              "be read\n") != std::string::npos;
        if (c.sampleMissing) {
            EXPECT_TRUE(dropped) << run.Debug();
            EXPECT_EQ(quit.start, 0u);
            continue;
        }
        EXPECT_FALSE(dropped) << run.Debug();
        // Refused while its sample was held back, the cue played once it was in, and the
        // autorun waited for its end.
        ASSERT_NE(quit.start, 0u) << run.Debug();
        EXPECT_GE(quit.start, releasedAt);
        ASSERT_NE(endedAt, 0u) << "the autorun ended while the Quit cue still played";
        // The autorun looks once a frame: a POLL's step and the idle wait of 50 ms.
        constexpr plat::DWORD kFrame = AutorunRun::kStep + 50;
        EXPECT_GE(endedAt - quit.start + kFrame, quit.Length());
    }
}

TEST(AutorunShutdown, TheGamesMessageEndsTheAutorun) {
    AutorunRun run;
    bool posted = false;
    ASSERT_EQ(run.Run([&](CAutorunWindow* w) {
        if (w == nullptr || !w->setupFinished || posted) return;
        posted = true;
        plat::PostMessageA(w->hwnd, plat::WM_USER, 0, 0);
    }),
              0);
    EXPECT_FALSE(run.timedOut);
    EXPECT_NE(run.Debug().find("Shutdown Requested.\n"), std::string::npos) << run.Debug();
}

} // namespace
} // namespace autorun_test
