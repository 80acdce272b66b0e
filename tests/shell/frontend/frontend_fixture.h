// The front end over the demo data set: the resource list on the demo CD, the sections and the
// shell world, with a trace of the port calls.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "demo_world.h"
#include "menu/menu_items.h"
#include "menu/menu_scene.h"
#include "port/coord_frame.h"
#include "port/models.h"
#include "port/numbered_data.h"
#include "port/pad_words.h"
#include "port/port_calls.h"
#include "port/scratch_area.h"
#include "port/screen_text.h"
#include "port/sections.h"
#include "port_fixture.h"
#include "shell/frontend/frontend.h"
#include "shell/frontend/frontend_processor.h"
#include "shell/game_config.h"
#include "shell/game_main.h"
#include "shell/game_window.h"
#include "shell/key_pad.h"
#include "shell/main_loop.h"
#include "shell_fixture.h"
#include "world/world_setup.h"

namespace frontend_test {

inline std::vector<std::string> g_trace;

class Frontend : public ::testing::Test {
protected:
    Frontend() {
        g_SaveBufferSection = -1;
        g_ScratchWords[kWayBackWord] = 0;
        g_ConfigLoaded = 0;
        std::copy(std::begin(kInitialKeyBindings), std::end(kInitialKeyBindings), g_KeyBindings);
        g_Pad = {};
        g_trace.clear();
    }
    void SetUp() override {
        ASSERT_TRUE(cd.Open(*world.vezRes)) << world.streams.error.Text();
        Qeb_RSRC::InstallResourceList(nullptr);
        ASSERT_EQ(Qeb_RSRC::InitialiseResourceList(), 183);
        g_pPortTraceHook = [](int, const char* name, int) { g_trace.emplace_back(name); };
    }
    ~Frontend() override {
        g_pPortTraceHook = nullptr;
        if (processor) {
            if (processor->active) processor->Stop();
            delete processor;
        }
        ResetModelCache();
        port_test::ReleaseNumberedData();
        g_SaveBufferSection = -1;
        g_ScratchWords[kWayBackWord] = 0;
    }

    void StartProcessor() {
        processor = new CFrontendProcessor();
        processor->Start();
    }
    bool Traced(const char* name) const {
        return std::find(g_trace.begin(), g_trace.end(), name) != g_trace.end();
    }
    static int FramesInUse() {
        int n = 0;
        for (int i = 0; i < kFramePoolSize; ++i)
            n += FrameAt(i)->inUse ? 1 : 0;
        return n;
    }
    static int SectionsInUse() {
        int n = 0;
        for (int i = 0; i < kSectionCount; ++i)
            n += (GetSectionFlags(i) & SectionFlag::kAllocated) ? 1 : 0;
        return n;
    }

    shell_test::ShellWorld world;
    port_test::AsyncSwitch async{false};
    port_test::SectionsMemory sections{0x400000};
    demo_test::DemoCd cd{world.drive.drives};
    CFrontendProcessor* processor = nullptr;
};

// The front end started over the demo set with the screen font, as the game starts it: every
// screen can be built and run frame by frame.
class StartedFrontend : public Frontend {
protected:
    static constexpr std::int32_t kScreenFontFile = 95;

    void SetUp() override {
        Frontend::SetUp();
        g_QuitRequested = 0;
        g_DisplayModeIndex = 0;
        g_ZoomShift = 0;
        g_FilmsEnabled = 1;
        g_KeyLayout = 0;
        LoadGameFont(kScreenFontFile);
        FrontendStart();
    }
    void TearDown() override {
        g_MenuWaitingForKey = 0;
        std::copy(std::begin(kInitialKeyBindings), std::end(kInitialKeyBindings), g_KeyBindings);
        FrontendStop();
        FreeTextColours();
        Qeb_RSRC::UnloadResource(kScreenFontFile);
        g_QuitRequested = 0;
        g_SoundAvailable = 1;
        g_DisplayModeIndex = 0;
    }

    // Runs frames until the screen's move has ended and it stands still; each frame counts as
    // drawn, as the view would draw it.
    static void Settle() {
        for (int frame = 0; frame < 4 * kTransitionDone; ++frame) {
            FrontendFrame();
            g_MenuScene.hotAreasPending = 0;
            if (g_MenuScene.transition == kTransitionDone &&
                g_MenuScene.backdropStep >= kBackdropSteps)
                break;
        }
        FrontendFrame();
    }
};

} // namespace frontend_test
