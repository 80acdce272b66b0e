// The HUD's panels as a room's screen shows them, drawn by the software renderers in both pixel
// modes: the frame's ordering table into a 320 x 240 surface and the off-screen page, then the
// page's 256 x 128 HUD area on one textured quad without a texture id, 1:1 at (32, 56); the
// standard frame, the ship status page typed in part and whole, a thruster warning, the greeting
// page and the overload panel, each compared with a reviewed golden picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "port/graphics_glue.h"
#include "port/pad_words.h"
#include "support/hud_pictures.h"
#include "world/hud.h"
#include "world/station_systems.h"

namespace world_test {
namespace {

class PanelPictures : public kalv::test::HudPictures {
protected:
    ::testing::AssertionResult Matches(const std::string& name) {
        return HudPictures::Matches("panel_" + name);
    }
};

TEST_P(PanelPictures, TheStandardFrameMovesItsLinesAndDarkensOnlyInBufferOne) {
    SetHudMode(HUD_FRAME);
    Frames(1);
    EXPECT_TRUE(Matches("frame_1"));
    Frames(1);
    EXPECT_TRUE(Matches("frame_2"));
    Frames(298);
    EXPECT_TRUE(Matches("frame_300"));
}

TEST_P(PanelPictures, TheStatusPageTypedInPartAndWhole) {
    SetHudMode(HUD_STATUS);
    Frames(40);
    EXPECT_TRUE(Matches("status_typing"));
    Frames(60);
    EXPECT_TRUE(Matches("status_typed"));
}

TEST_P(PanelPictures, AThrusterWarningGrowsItsDiagramAndBlinksItsMarkers) {
    SetHudMode(HUD_STATUS);
    Frames(100);
    ShowShipWarning(0, 56);
    Frames(24);
    EXPECT_TRUE(Matches("warning56_growing"));
    Frames(14);
    EXPECT_TRUE(Matches("warning56_blinking"));
}

TEST_P(PanelPictures, TheGreetingPageHalfwayThrough) {
    SetHudMode(HUD_STATUS);
    Frames(10);
    for (const std::int32_t k : {0, 1, 2, 3}) {
        g_Pad.wentDown = g_ControlWords.words[kGreetingKeys[k]];
        Frames(1);
    }
    ASSERT_EQ(g_ShipStatus.page, kGreetingPage);
    Frames(149);
    ASSERT_EQ(g_ShipStatus.timer, 150);
    EXPECT_TRUE(Matches("greeting_150"));
}

// The systems are off here: the panel is drawn as the HUD's mode 7 draws it, between the HUD
// area's environments, at a given level and setting.
TEST_P(PanelPictures, TheOverloadPanelAtLevelFourAndAtTwelveWithItsCaution) {
    g_OverloadMachine = 3;
    SetHudMode(HUD_OVERLOAD);
    for (const auto& [level, name] : {std::pair{4, "overload_4"}, std::pair{12, "overload_12"}}) {
        Frames(1, [level](OTagCell* entry) {
            HudBuffer& b = g_HudBuffers[HudBufferIndex()];
            AddPrim(entry, &b.restoreEnv);
            DrawOverloadPanel(entry, level, level - 2);
            AddPrim(entry, &b.clearEnv);
        });
        EXPECT_TRUE(Matches(name));
    }
}

INSTANTIATE_TEST_SUITE_P(BothModes, PanelPictures, ::testing::ValuesIn(graphics_test::kModes),
                         graphics_test::ModeName);

} // namespace
} // namespace world_test
