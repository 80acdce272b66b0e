// The front end over the demo data set: the resource list on the demo CD, the sections and the
// shell world, with a trace of the port calls.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "demo_world.h"
#include "port/coord_frame.h"
#include "port/models.h"
#include "port/numbered_data.h"
#include "port/pad_words.h"
#include "port/port_calls.h"
#include "port/scratch_area.h"
#include "port/sections.h"
#include "port_fixture.h"
#include "shell/frontend/frontend_processor.h"
#include "shell/game_config.h"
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

} // namespace frontend_test
