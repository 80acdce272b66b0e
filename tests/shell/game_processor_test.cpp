// The game processor's frame: where it leaves to after the world's tick, and the order in which
// its view draws the scene, the rasteriser's remaining lines, the 2D layer and the maze deck's
// smear.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crew/script_machine.h"
#include "graphics/screen_surface.h"
#include "port/geometry_unit.h"
#include "port/graphics_glue.h"
#include "port/sections.h"
#include "shell/game_processor.h"
#include "shell/hot_areas.h"
#include "shell/shell_pending.h"
#include "shell_fixture.h"
#include "support/recording_renderer.h"
#include "testkit/script_assembler.h"
#include "world/world_driver.h"
#include "world/world_setup.h"

namespace shell_test {
namespace {

// What the view's calls were asked, in order.
std::vector<std::string>& Calls() {
    // The recording lambdas capture nothing, so they need a list they can reach from anywhere. It
    // is built on first use and lasts across tests, which therefore clear it before they compare.
    static std::vector<std::string> calls;
    return calls;
}

// Joins the name and the numbers with spaces, so a clear of a 320 by 240 view is recorded as
// "clear 320 240".
std::string Text(const std::string& call, std::initializer_list<std::int32_t> values) {
    std::string text = call;
    for (std::int32_t v : values)
        text += " " + std::to_string(v);
    return text;
}

// Stands in for the view's drawing calls and draws nothing. The scene, the ordering table and the
// flash polygon are recorded without their contents, so the tests check order and main arguments,
// not pixels.
const GameViewCalls kRecordingCalls = {
    [](CSize view) {
        Calls().push_back(Text("clear", {view.width, view.height}));
    },
    [](std::int32_t start, std::int32_t step, std::int32_t write, std::int32_t first) {
        Calls().push_back(Text("depth", {start, step, write, first}));
    },
    [](std::int32_t) { Calls().push_back("scene"); },
    [](std::int32_t w, std::int32_t h) {
        Calls().push_back(Text("flush", {w, h}));
    },
    [] { Calls().push_back("finish"); },
    [](OTagCell*) { Calls().push_back("otag"); },
    [](const TileCommand& t) {
        Calls().push_back(Text("tile", {t.x, t.y, t.width, t.height}));
    },
    [](std::int32_t semi, RasterPolygon&) { Calls().push_back(Text("flash", {semi})); },
};

class GameFrame : public ::testing::Test {
protected:
    GameFrame() {
        SetupMM(0x400000);
        g_SaveBufferSection = -1;
        window = world.OpenWindow();
        // The tests cast the current processor to CGameProcessor, so PROC_GAME has to make the
        // real one. The makers member is already constructed by now, so this setting comes after
        // its own.
        SetProcessorMaker(PROC_GAME, &MakeGameProcessor);
        g_GameViewCalls = kRecordingCalls;
        Calls().clear();
    }
    ~GameFrame() override {
        // The processor leaves first, while the view calls, tables and buffers it may use are
        // still in place.
        g_ProcessorSwitch.Switch(PROC_NONE);
        g_GameViewCalls = kGameViewCalls;
        g_CurrentDeck = kStartDeck;
        g_DeckLoading = 0;
        g_DeckArrival = 0;
        ScreenClearFlag = 1;
        // The projection's table lives in the test's library heap.
        FreeZTable();
        FreePrimitiveBuffers();
        ResetBuffer();
    }
    // Runs one frame: 1 means the game goes on, 0 that it leaves for the processor put in next.
    std::int32_t Process() { return ProcessCurrent(next); }

    ShellWorld world;
    RecordingMakers makers;
    CGameWindow* window = nullptr;
    ProcessorId next = PROC_NONE;
};

// Zero keeps the game running, the positive numbers tried lead to the ending and -1 leads to the
// front end.
TEST_F(GameFrame, TheEndingNumberDecidesWhereTheGameGoes) {
    struct Case {
        std::int32_t ending;
        std::int32_t result;
        ProcessorId next;
    } cases[] = {
        {0, 1, PROC_NONE}, {5, 0, PROC_ENDING}, {13, 0, PROC_ENDING}, {-1, 0, PROC_FRONTEND}};
    for (const Case& c : cases) {
        g_ProcessorSwitch.Switch(PROC_GAME);
        EXPECT_EQ(g_EndingNumber, 0) << "a new game has none";
        // Set after the switch, since entering the game resets the number to 0.
        g_EndingNumber = c.ending;
        EXPECT_EQ(Process(), c.result) << c.ending;
        EXPECT_EQ(next, c.next) << c.ending;
        // Leaving here makes the next round enter the game afresh, which is what clears the number
        // set in this one.
        g_ProcessorSwitch.Switch(PROC_NONE);
    }
}

TEST_F(GameFrame, AScriptThatEndsTheGameLeavesForItsEnding) {
    g_ProcessorSwitch.Switch(PROC_GAME);
    const auto scripts = kalv::testkit::AssembleScripts(R"(
script last on global when EV_GAME_START runs 1 armed
  cond always
  ending 1
end
)");
    ASSERT_EQ(scripts.error, "");
    std::vector<std::uint8_t> bytes = scripts.scriptOut;
    AttachScriptFile(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    FireScriptWords(25, nullptr);
    // The script has no way out of its own: it sets the ending number, and the frame turns that
    // into a change of processor as in the test above.
    EXPECT_EQ(Process(), 0);
    EXPECT_EQ(g_EndingNumber, 1);
    EXPECT_EQ(next, PROC_ENDING);
    // The game is left before its scripts are released, and bytes stays in scope until both are
    // done.
    g_ProcessorSwitch.Switch(PROC_NONE);
    ReleaseScriptFile();
}

// An area whose callback is running cannot be taken out of the list under that callback. Its
// removal is put off, and the count stays at 2 until a frame runs with the area no longer busy.
TEST_F(GameFrame, AnAreaRemovedFromItsOwnCallbackGoesAfterTheTick) {
    g_ProcessorSwitch.Switch(PROC_GAME);
    constexpr std::uintptr_t kOwner = 77;
    EXPECT_EQ(window->AddGameHotArea(CRect(40, 10, 0, 0), 5, 6, kOwner), 0);
    EXPECT_EQ(window->AddGameHotArea(CRect(40, 10, 0, 20), 7, 8, 78), 1);
    auto count = [] {
        // Stays -1 if there is no processor to ask, which no expected count matches. The list's
        // lock ends with the inner lambda, before the count is returned.
        std::int32_t n = -1;
        g_ProcessorSwitch.WithProcessor([&](CProcessor& p) {
            CHeldObject::Lock<CHotAreaList> list(static_cast<CGameProcessor&>(p).hotAreas);
            n = list->count;
        });
        return n;
    };
    // The area's callback is running: the removal only marks it.
    g_ProcessorSwitch.WithProcessor([&](CProcessor& p) {
        CHeldObject::Lock<CHotAreaList> list(static_cast<CGameProcessor&>(p).hotAreas);
        // Index 0 is the area of kOwner, the first one added.
        static_cast<CGameHotArea*>(HotAreaAt(*list.get(), 0))->busy = 1;
    });
    EXPECT_EQ(window->RemoveHotArea(kOwner), 1);
    EXPECT_EQ(count(), 2);
    g_ProcessorSwitch.WithProcessor([&](CProcessor& p) {
        CHeldObject::Lock<CHotAreaList> list(static_cast<CGameProcessor&>(p).hotAreas);
        static_cast<CGameHotArea*>(HotAreaAt(*list.get(), 0))->busy = 0;
    });
    EXPECT_EQ(Process(), 1);
    EXPECT_EQ(count(), 1);
}

TEST_F(GameFrame, LeavingTheGameAsksForTheOtherFadePictures) {
    // Leaving the game sets this, so an earlier test may have left it at 1.
    g_FadeSetToggleRequest = 0;
    g_ProcessorSwitch.Switch(PROC_GAME);
    EXPECT_EQ(g_FadeSetToggleRequest, 0);
    g_ProcessorSwitch.Switch(PROC_NONE);
    EXPECT_EQ(g_FadeSetToggleRequest, 1);
}

// The frames run in order on one view, and ScreenClearFlag carries over. Deck 16 replaces the
// flush with a one-pixel tile at the right edge. Its first frame also ends with a tile over the
// whole view, and its second clears the flag and drops that tile. Deck 4 then goes back to the
// flush but leaves the flag at 0.
TEST_F(GameFrame, TheViewDrawsTheSceneThenTheTwoDimensionalLayer) {
    CGameView view;
    struct Frame {
        std::int32_t deck;
        std::vector<std::string> calls;
        std::int32_t clearFlag;
    } frames[] = {
        {3,
         {"clear 320 240", "depth 1000 1 1 1", "scene", "flush 320 240", "finish",
          "depth 999 -1 0 0", "otag"},
         1},
        {16,
         {"clear 320 240", "depth 1000 1 1 1", "scene", "tile 319 0 1 240", "finish",
          "depth 999 -1 0 0", "otag", "tile 0 0 320 240"},
         1},
        {16,
         {"clear 320 240", "depth 1000 1 1 1", "scene", "tile 319 0 1 240", "finish",
          "depth 999 -1 0 0", "otag"},
         0},
        {4,
         {"clear 320 240", "depth 1000 1 1 1", "scene", "flush 320 240", "finish",
          "depth 999 -1 0 0", "otag"},
         0},
    };
    // Depth entries read start, step, write, first. The scene counts up from 1000 with writing on,
    // and the 2D layer counts down from 999 with it off.
    for (const Frame& f : frames) {
        g_CurrentDeck = f.deck;
        Calls().clear();
        view.Render(*window, CRect());
        EXPECT_EQ(Calls(), f.calls) << f.deck;
        EXPECT_EQ(ScreenClearFlag, f.clearFlag) << f.deck;
    }
}

TEST_F(GameFrame, ADeckLoadEndsOnceItsResourcesAreInThenTheArrivalFlashes) {
    CGameView view;
    BeginDeckLoading();
    EXPECT_EQ(ScreenClearFlag, 0) << "the flashes build up over the last picture";
    // The length of the load matters later, because the arrival takes its countdown from it.
    g_DeckLoadingFrames = 20;
    // The save panel keeps the load going: no scene, no 2D layer and no flash; the panel
    // stands on a cleared view.
    g_SavePanelOpen = 1;
    view.Render(*window, CRect());
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"clear 320 240", "depth 9999 -1 1 1", "tile 0 0 320 240",
                                        "depth 1000 1 1 1", "finish", "depth 999 -1 0 0"}));
    EXPECT_EQ(g_DeckLoading, 1);
    g_SavePanelOpen = 0;
    // The list only grows, so the frame with the panel has to be dropped before the next one is
    // compared.
    Calls().clear();
    view.Render(*window, CRect());
    EXPECT_EQ(g_DeckLoading, 0) << "nothing is loading any more";
    EXPECT_EQ(ScreenClearFlag, 1);
    // The arrival starts at once, counting down from the 20 frames the load took.
    EXPECT_EQ(g_DeckArrival, 1);
    EXPECT_EQ(g_ArrivalCountdown, 20);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"clear 320 240", "depth 1000 1 1 1", "scene",
                                                 "flush 320 240", "finish", "depth 999 -1 0 0",
                                                 "otag", "flash 1", "flash 1"}));
    g_DeckArrival = 1;
    // A higher count still gives two flashes, as 20 did, while at 9 the arrival ends within that
    // frame.
    g_ArrivalCountdown = 25;
    Calls().clear();
    view.Render(*window, CRect());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"clear 320 240", "depth 1000 1 1 1", "scene",
                                                 "flush 320 240", "finish", "depth 999 -1 0 0",
                                                 "otag", "flash 1", "flash 1"}));
    g_ArrivalCountdown = 9;
    view.Render(*window, CRect());
    EXPECT_EQ(g_DeckArrival, 0) << "the arrival ends";
}

// The arrival's flash whitens the view through the semi-transparent renderer and says so in its
// record: a Direct3D renderer serves both interfaces with one object and reads it from there.
TEST(GameViewFlash, TheFlashSaysInItsRecordWhetherItIsSemiTransparent) {
    // Calls the real table, not the recording one, so what is checked is the renderer chosen and
    // the record handed to it.
    struct Case {
        std::int32_t semiTransparent;
        const char* renderer;
        std::uint8_t kind;
    };
    for (const Case& c : {Case{1, "PolyFTrans", 2}, Case{0, "PolyF", 0}}) {
        // New for each case, so that exactly one call is recorded and calls[0] belongs to this
        // case.
        kalv::test::RecordingRenderers renderers;
        RasterPolygon flash;
        flash.count = 4;
        // Matches neither expected value, so the kind has to be written in both cases. Setting it
        // just for the semi-transparent flash would leave 9 where 0 is expected.
        flash.kind = 9; // what a record drawn before may have left
        kGameViewCalls.drawPolygon(c.semiTransparent, flash);
        ASSERT_EQ(renderers.calls.size(), 1u) << c.renderer;
        EXPECT_EQ(renderers.calls[0].renderer, c.renderer);
        EXPECT_EQ(renderers.calls[0].polygon.kind, c.kind) << c.renderer;
    }
}

} // namespace
} // namespace shell_test
