// The front end over the demo data set: the settings record it takes behind the mailbox marker
// and hands to the game, starting a game, leaving with the hum stopped and the samples gone,
// repeated visits, and the front-end processor's keys, gamma, idle fallback and drawing order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "demo_world.h"
#include "frontend_fixture.h"
#include "menu/menu_items.h"
#include "menu/menu_scene.h"
#include "port/coord_frame.h"
#include "port/graphics_glue.h"
#include "port/models.h"
#include "port/numbered_data.h"
#include "port/pad_words.h"
#include "port/port_calls.h"
#include "port/render_list.h"
#include "port/scratch_area.h"
#include "port/sections.h"
#include "port_fixture.h"
#include "shell/frontend/frontend.h"
#include "shell/frontend/frontend_processor.h"
#include "shell/game_config.h"
#include "shell/hot_areas.h"
#include "shell/key_pad.h"
#include "shell_fixture.h"
#include "world/world_setup.h"

using frontend_test::Frontend;
using frontend_test::g_trace;

namespace {

TEST_F(Frontend, TakesTheGamesRecordOnlyBehindTheMarker) {
    for (const bool marker : {true, false}) {
        SCOPED_TRACE(marker);
        g_ConfigLoaded = 0;
        GameConfig record{};
        record.magic = kGameConfigMagic;
        record.effectsVolume = 0;     // the slider's left end
        record.ambienceVolume = 2048; // its middle
        record.filmVolume = 32767;
        WriteGameConfig(record, ScratchBytes() + kGameConfigWord * 4);
        g_ScratchWords[kWayBackWord] = marker ? kGameConfigMagic : 0;

        FrontendStart();
        EXPECT_EQ(g_ScratchWords[kWayBackWord], 0u) << "the marker is taken once";
        EXPECT_EQ(g_VolumeSFX, marker ? -900 : 900);
        EXPECT_EQ(g_VolumeEnv, marker ? 0 : 900);
        EXPECT_EQ(GetBuiltMenuItemCount(), 7) << "the main menu with sound";
        FrontendStop();
    }
}

// The game's new world and the save panel set a field of view of 750; the front end's menus are
// laid out for the view the game starts with, which the main menu takes back.
TEST_F(Frontend, TheMainMenuTakesBackTheFrontEndsOwnView) {
    SetProjectionDistance(240);
    const std::int32_t own = FrameScreenSettings().projection;
    SetFieldOfView(750); // as a game leaves it
    ASSERT_NE(FrameScreenSettings().projection, own);
    FrontendStart();
    EXPECT_EQ(FrameScreenSettings().projection, own) << "back from a game";
    // Load: there is no folder of saved games, so the panel that set its view closes at once.
    SetMenuHighlight(1);
    MenuInput(kMenuSelect);
    EXPECT_EQ(GetBuiltMenuItemCount(), 7) << "back at the main menu";
    EXPECT_EQ(FrameScreenSettings().projection, own) << "back from the save panel";
    FrontendStop();
}

TEST_F(Frontend, TheMainMenuWithoutSoundHasSixItems) {
    g_SoundAvailable = 0;
    FrontendStart();
    EXPECT_EQ(GetBuiltMenuItemCount(), 6);

    EXPECT_EQ(g_DrawSlots[GetMenuItemID(2)].node, 45) << "the display item";
    EXPECT_EQ(g_DrawSlots[GetMenuItemID(0)].node, 7) << "the first item highlighted";
    FrontendStop();
}

TEST_F(Frontend, StartingAGameHandsTheSettingsToTheGame) {
    StartProcessor();
    EXPECT_EQ(processor->Process(), 1);
    MenuInput(kMenuSelect); // the main menu's first item
    EXPECT_EQ(processor->Process(), 0);
    EXPECT_EQ(processor->next, PROC_GAME);
    g_trace.clear();
    processor->Stop();
    EXPECT_TRUE(Traced("Stop_Sample")) << "the looping hum stops";
    EXPECT_TRUE(Traced("UnInstall_Samples"));
    EXPECT_NE(TakeFrontEndSettings(), nullptr) << "the game finds the record";
    EXPECT_EQ(g_VisibleList.count, 0);
}

TEST_F(Frontend, RepeatedVisitsUseNoMoreFramesSlotsOrSections) {
    int frames = 0, slots = 0, used = 0;
    for (int visit = 0; visit < 20; ++visit) {
        FrontendStart();
        for (int f = 0; f < 3; ++f)
            FrontendFrame();
        FrontendStop();
        // The game takes the record and leaves it behind the marker on its way back.
        TakeFrontEndSettings();
        ReturnSettingsToFrontEnd();
        if (visit == 1) {
            frames = FramesInUse();
            slots = DrawSlotCount();
            used = SectionsInUse();
        }
    }
    EXPECT_EQ(FramesInUse(), frames);
    EXPECT_EQ(DrawSlotCount(), slots);
    EXPECT_EQ(SectionsInUse(), used);
    EXPECT_EQ(DrawSlotCount(), 0);
    EXPECT_EQ(world.streams.error.Text(), "") << "every image, sheet and sample was found";
}

TEST_F(Frontend, EachMainMenuItemGetsAHotAreaWhenTheMoveEnds) {
    world.OpenWindow();
    StartProcessor();
    processor->Activate();
    for (int frame = 0; frame < 70; ++frame) {
        processor->Process();
        if (frame == 30) {
            EXPECT_EQ(processor->areas->count, 0) << "none while the camera moves";
        }
        g_MenuScene.hotAreasPending = 0; // the frame was drawn
    }
    EXPECT_EQ(processor->areas->count, 7);
    EXPECT_EQ(g_pFrontendAreaCallback, &FrontendAreaCallback);
    processor->Deactivate();
}

TEST_F(Frontend, BoundKeysSetAndClearPadBitsUnboundKeysPassOn) {
    CFrontendProcessor p;
    struct Case {
        std::uint16_t type;
        std::uint32_t key;
        int consumed;
        std::uint32_t raw;
        std::int32_t lastKey;
    };
    const Case cases[] = {
        {kMsgKeyDown, 1, 1, 0x1000, 1},   // Up Arrow
        {kMsgKeyDown, 93, 1, 0x1080, 93}, // ESC
        {kMsgKeyUp, 1, 1, 0x80, 93},      // not the last key: kept
        {kMsgKeyDown, 50, 0, 0x80, 50},   // unbound
        {kMsgKeyUp, 50, 0, 0x80, 0},      // the last key comes up
        {kMsgKeyUp, 93, 1, 0, 0},         // ESC up
        {kMsgButtonDown, 1, 0, 0, 0},     // not a key
    };
    for (const Case& c : cases) {
        CMessage message;
        message.type = c.type;
        message.param = c.key;
        EXPECT_EQ(p.ProcessMsg(message), c.consumed) << c.type << " " << c.key;
        EXPECT_EQ(g_Pad.raw, c.raw) << c.type << " " << c.key;
        EXPECT_EQ(static_cast<std::int32_t>(g_LastKeyDown), c.lastKey) << c.type << " " << c.key;
    }
}

// A key pressed and released between two frames (a quick tap, both messages taken by one
// POLL) still counts as one press of its action; a key held over frames, or repeated by the
// system while held, counts once.
TEST_F(Frontend, KeysTappedBetweenTwoFramesCountOncePerPress) {
    constexpr std::uint32_t kUp = 1, kDown = 2, kEnter = 76;
    StartProcessor();
    processor->Process();
    auto key = [&](bool down, std::uint32_t code) {
        CMessage m;
        m.type = down ? kMsgKeyDown : kMsgKeyUp;
        m.param = code;
        processor->ProcessMsg(m);
    };
    struct Step {
        const char* what;
        std::vector<std::pair<bool, std::uint32_t>> keys; // before the step's frames
        int frames;
        std::int32_t highlight;
    } steps[] = {
        {"Down tapped", {{true, kDown}, {false, kDown}}, 1, 1},
        {"Down tapped again", {{true, kDown}, {false, kDown}}, 1, 2},
        {"Down held over three frames", {{true, kDown}}, 3, 3},
        {"its release", {{false, kDown}}, 1, 3},
        {"Up repeated while held", {{true, kUp}, {true, kUp}, {true, kUp}}, 1, 2},
        {"Up repeated, then released", {{true, kUp}, {false, kUp}}, 1, 2},
        {"Up tapped", {{true, kUp}, {false, kUp}}, 1, 1},
    };
    for (const Step& s : steps) {
        for (const auto& [down, code] : s.keys)
            key(down, code);
        for (int f = 0; f < s.frames; ++f)
            EXPECT_EQ(processor->Process(), 1) << s.what;
        EXPECT_EQ(GetHighlightedItem(), s.highlight) << s.what;
    }
    SetMenuHighlight(0);
    key(true, kEnter);
    key(false, kEnter);
    EXPECT_EQ(processor->Process(), 0) << "a tapped Enter starts the game";
    EXPECT_EQ(processor->next, PROC_GAME);

    // While a line of the controls waits for its key, a tapped key is still the one taken.
    g_MenuWaitingForKey = 1;
    key(true, 50);
    key(false, 50);
    EXPECT_EQ(g_LastKeyDown, 50u);
    g_MenuWaitingForKey = 0;
    g_LastKeyDown = 0;
}

TEST_F(Frontend, TheGammaSliderSetsTheBrightness) {
    StartProcessor();
    struct Case {
        std::int32_t slider, gamma, sliderAfter;
    };
    const Case cases[] = {{-900, 0, -900}, {0, 128, 0}, {900, 255, 899}, {450, 192, 450}};
    for (const Case& c : cases) {
        world.streams.debug.Clear();
        g_GammaSlider = c.slider;
        processor->Process();
        EXPECT_EQ(g_nGamma, c.gamma) << c.slider;
        EXPECT_EQ(g_GammaApplied, c.gamma) << "applied to the screen";
        EXPECT_EQ(g_GammaSlider, c.sliderAfter);
        EXPECT_EQ(world.streams.debug.Text(),
                  "Kalvenor : CFrontendProcessor::Process (ctfront) - Gamma level:  g_nGamma: " +
                      std::to_string(c.gamma) + "\n");
    }
    world.streams.debug.Clear();
    processor->Process();
    EXPECT_EQ(world.streams.debug.Text(), "") << "no change, no line";
}

void SubScreenBack() {}

TEST_F(Frontend, AMinuteIdleOnTheMainMenuWithFilmsGoesBackToTheFilms) {
    struct Case {
        const char* what;
        bool films;
        bool subScreen;
        std::int32_t result;
    };
    const Case cases[] = {{"main menu, films on", true, false, 0},
                          {"films off", false, false, 1},
                          {"a sub-screen", true, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartProcessor();
        g_FilmsEnabled = c.films ? 1 : 0;
        if (c.subScreen) g_MenuTables.current[0].back = SubScreenBack;
        world.clock.Advance(59000);
        EXPECT_EQ(processor->Process(), 1) << "not yet";
        world.clock.Advance(2000);
        EXPECT_EQ(processor->Process(), c.result);
        if (c.result == 0) {
            EXPECT_EQ(processor->next, PROC_INTRO);
        }
        processor->Stop();
        delete processor;
        processor = nullptr;
    }
}

TEST_F(Frontend, MenuActivityPutsTheIdleDeadlineOff) {
    StartProcessor();
    world.clock.Advance(50000);
    MenuInput(kMenuDown);
    processor->Process();
    world.clock.Advance(50000);
    EXPECT_EQ(processor->Process(), 1);
}

std::vector<std::string> g_steps;

TEST_F(Frontend, TheViewDrawsFillPanelTableAndScene) {
    const FrontendRenderSteps saved = g_FrontendRenderSteps;
    auto* savedShown = g_FrontendPanelShown;
    g_FrontendRenderSteps = {
        [] { g_steps.emplace_back("fill"); }, [] { g_steps.emplace_back("panel background"); },
        [] { g_steps.emplace_back("DrawOTag"); }, [] { g_steps.emplace_back("RenderScene"); }};
    CFrontendView view;
    view.Activate();
    CGameWindow* window = world.OpenWindow();
    for (const bool shown : {true, false}) {
        g_FrontendPanelShown = shown ? +[] { return true; } : +[] { return false; };
        g_steps.clear();
        g_MenuScene.hotAreasPending = 1;
        view.Render(*window, CRect());
        const std::vector<std::string> expected =
            shown ? std::vector<std::string>{"fill", "panel background", "DrawOTag", "RenderScene"}
                  : std::vector<std::string>{"fill", "DrawOTag", "RenderScene"};
        EXPECT_EQ(g_steps, expected);
        EXPECT_EQ(g_MenuScene.hotAreasPending, 0) << "a drawn frame lets the hot areas come";
    }
    g_FrontendRenderSteps = saved;
    g_FrontendPanelShown = savedShown;
}

} // namespace
