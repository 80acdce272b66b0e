// A fresh frame pool and render list for the menu engine, its hooks recording what the engine
// asks of the program (sounds, layout changes, actions, hot areas) as lines of text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/point_rect.h"
#include "menu/menu_items.h"
#include "menu/menu_scene.h"
#include "port/coord_frame.h"
#include "port/models.h"
#include "port/pad_words.h"
#include "port/render_list.h"
#include "support/file_test_support.h"

namespace menu_test {

inline std::vector<std::string> g_events;

inline void Note(std::string line) {
    g_events.push_back(std::move(line));
}

class MenuFixture : public ::testing::Test {
protected:
    MenuFixture() {
        ResetFrames();
        ResetRenderList();
        ResetModelCache();
        ReleaseMenuItems();
        g_events.clear();
        g_MenuHooks = {};
        g_MenuHooks.playSound = [](std::int32_t sample, std::int32_t left, std::int32_t right) {
            Note("sound " + std::to_string(sample) + " " + std::to_string(left) + " " +
                 std::to_string(right));
        };
        g_MenuHooks.nextLayout = [] { Note("next layout"); };
        g_MenuHooks.previousLayout = [] { Note("previous layout"); };
        g_MenuHooks.clearHotAreas = [] { Note("clear hot areas"); };
        g_MenuHooks.addHotArea = [](const CRect&, std::int32_t item) {
            Note("hot area " + std::to_string(item));
        };
        g_MenuEffectsSlider = &effects;
        g_MenuWaitingForKey = 0;
        g_Pad = {};
        SetMenuOffset(0, 0, 0);
        // No image is waited for.
        for (std::int32_t& node : g_MenuScene.imageNodes)
            node = -1;
    }
    ~MenuFixture() override {
        TearDownMenuScene();
        ReleaseMenuItems();
        g_MenuHooks = {};
        g_MenuEffectsSlider = nullptr;
        g_Pad = {};
        g_MenuScene = MenuScene{};
    }

    // The frames of the pool in use and the draw slots taken.
    static int FramesInUse() {
        int n = 0;
        for (int i = 0; i < kFramePoolSize; ++i)
            n += FrameAt(i)->inUse ? 1 : 0;
        return n;
    }

    // The effects slider at 0 gives the menu sounds the volume 1800.
    std::int32_t effects = 0;
    kalv::test::LibraryStreams streams;
};

} // namespace menu_test
