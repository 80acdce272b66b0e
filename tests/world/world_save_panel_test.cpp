// The world tick while the game menu has the save panel open: the panel alone runs, not even
// the clock, and the tick after the panel gave a result closes it and runs the world.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "crew/talk_menu.h"
#include "crew/talk_menus.h"
#include "plat/crt.h"
#include "plat/testing/message_boxes.h"
#include "plat/user.h"
#include "port/coord_frame.h"
#include "port/pad_words.h"
#include "port/render_list.h"
#include "port/screen_text.h"
#include "port/sections.h"
#include "shell/hot_areas.h"
#include "shell/save_panel.h"
#include "support/save_panel_world.h"
#include "world/game_clock.h"
#include "world/new_game_tables.h"
#include "world/world_driver.h"
#include "world/world_setup.h"
#include "world/world_state.h"

namespace {

class WorldSavePanel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(w.Start()) << w.files.Errors();
        ResetGameClock();
        g_WorldHold = kWorldRuns;
        g_ControlWords = kDefaultControlWords;
    }
    void TearDown() override {
        g_SavePanelRunning = 0;
        g_SavePanelMenuWord = 0;
        g_SavePanelResult = 0;
        ResetGameClock();
    }

    // What the game menu's Save Game does.
    void OpenFromGameMenu() {
        ASSERT_EQ(OpenSavePanel(0, 1, 0, w.parent, 0, 0), 1);
        g_SavePanelRunning = 1;
        g_SavePanelMenuWord = 17;
    }

    // The world's save buffer for one test.
    struct SaveBuffer {
        SaveBuffer() { g_SaveBufferSection = Allocate(35); }
        ~SaveBuffer() {
            DeAllocate(g_SaveBufferSection);
            g_SaveBufferSection = -1;
        }
    };

    kalv::test::SavePanelWorld w;
};

TEST_F(WorldSavePanel, OnlyThePanelRunsUntilTheTickAfterItsResult) {
    OpenFromGameMenu();
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(WorldTick(), 1);
        ASSERT_EQ(g_GameFrameCounter, 0u) << "the clock stands while the panel is open";
    }
    EXPECT_EQ(g_VisibleList.count, kPanelButtons) << "the panel's buttons are drawn";
    DrawSavePanelOverlay();
    EXPECT_NE(TextBoxAt(0)->first, kNoTextItem) << "the rows are in box 0";

    // The cancel key goes down; the tick after the one that latched it gives the result.
    g_Pad.raw = g_ControlWords.words[11];
    WorldTick();
    EXPECT_EQ(g_SavePanelResult, 0);
    g_Pad.raw = 0;
    WorldTick();
    EXPECT_EQ(g_SavePanelResult, SavePanelResult::kCancelled);
    EXPECT_NE(SavePanel(), nullptr) << "still open in the frame of its result";
    EXPECT_EQ(g_GameFrameCounter, 0u);

    WorldTick();
    EXPECT_EQ(SavePanel(), nullptr);
    EXPECT_EQ(g_SavePanelOpen, 0);
    EXPECT_EQ(g_SavePanelRunning, 0);
    EXPECT_EQ(g_SavePanelMenuWord, 0);
    EXPECT_EQ(g_SavePanelResult, 0);
    EXPECT_EQ(g_GameFrameCounter, 1u) << "the world ran in the tick that closed the panel";
    WorldTick();
    EXPECT_EQ(g_GameFrameCounter, 2u);
    // Deleted text goes once both primitive buffers were built without it.
    EXPECT_EQ(TextBoxAt(0)->first, kNoTextItem) << "the rows are gone";
}

// The texts of box 0 above the rows (y below the first row's 40): the panel's words.
std::int32_t TextsAboveTheRows() {
    std::int32_t count = 0;
    for (std::uint8_t i = TextBoxAt(0)->first; i != kNoTextItem; i = TextItemAt(i)->next)
        count += TextItemAt(i)->y < 40 ? 1 : 0;
    return count;
}

// A failed save does not close the panel as if it had saved: it keeps the failure result and
// says so above the rows until a key, then the world runs again. Here the folder of the saved
// games refuses the file, and the player gives up at the box that says so.
TEST_F(WorldSavePanel, AFailedInGameSaveSaysSoUntilAKey) {
    w.files.world.c.drives.Map('F', w.saves.Path(), plat::DRIVE_FIXED, "", false);
    ASSERT_EQ(plat::_chdir("F:\\"), 0);
    plat::testing::MessageBoxScript boxes;
    boxes.Answer(plat::IDCANCEL);
    SaveBuffer buffer;
    OpenFromGameMenu();
    g_Pad.raw = g_ControlWords.words[10];
    WorldTick(); // latches OK
    g_Pad.raw = 0;
    WorldTick(); // presses Save: the action waits for the waiting image
    EXPECT_EQ(SavePanel()->PendingAction(), 1);
    WorldTick();
    EXPECT_EQ(g_SavePanelResult, 0) << "nothing was drawn yet";
    DrawSavePanelOverlay();
    WorldTick();
    EXPECT_EQ(g_SavePanelResult, SavePanelResult::kWriteFailed) << "the folder refused it";
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Unable to write to local device");
    for (int i = 0; i < 10; ++i)
        WorldTick();
    ASSERT_NE(SavePanel(), nullptr) << "the panel stays to say the game was not saved";
    EXPECT_EQ(SavePanel()->ShowsFailure(), 1);
    EXPECT_EQ(g_SavePanelResult, SavePanelResult::kWriteFailed);
    EXPECT_EQ(g_GameFrameCounter, 0u);
    DrawSavePanelOverlay();
    EXPECT_EQ(TextsAboveTheRows(), 2) << "what failed, and the key that goes back";

    g_Pad.raw = g_ControlWords.words[6]; // any key
    WorldTick();
    g_Pad.raw = 0;
    WorldTick(); // the key is seen
    WorldTick(); // and the panel closes
    EXPECT_EQ(SavePanel(), nullptr);
    EXPECT_EQ(g_GameFrameCounter, 1u);
}

// The game menu's Save Game shows the panel as the front end's load screen does: the four
// buttons down the left of the screen, Load at the top, beside the rows on the right, each plate
// upright with its label reading from left to right (the plate's own x runs to the screen's
// right, its y up the screen, its front towards the eye), wherever the player stands and looks.
TEST_F(WorldSavePanel, TheGameMenusPanelStandsBesideTheRowsFacingThePlayer) {
    // The view hangs under the player's frame, turned half a turn about its depth, as in the game.
    CoordFrame* player = NewFrame(RootFrame());
    ASSERT_NE(player, nullptr);
    SetFramePosition(player, 2000, 576, 3000);
    RotateFrameY(player, 700);
    CoordFrame* view = CameraFrame();
    ASSERT_TRUE(AttachFrame(view, player));
    view->local.rotation.m[0][0] = static_cast<std::int16_t>(-4096);
    view->local.rotation.m[1][1] = static_cast<std::int16_t>(-4096);
    SetFramePosition(view, 0, 64, 0);

    ResetMenuTables();
    OpenGameMenu();
    ApplyMenuChoice(0);
    std::int32_t row = 0;
    while (std::string(MenuRowText(TalkMenuId::kGameMenu, row)) != "Save Game")
        ++row;
    ApplyMenuChoice(row);
    const CSavePanel* panel = SavePanel();
    ASSERT_NE(panel, nullptr);
    ResolveFrameTree();

    std::int32_t rowsLeft = 320;
    for (std::int32_t r = 0; r < kSavePanelRows; ++r)
        rowsLeft = std::min(rowsLeft, panel->Row(r).x);
    std::int32_t above = -1;
    for (std::int32_t b = 0; b < kPanelButtons; ++b) {
        SCOPED_TRACE(b);
        const CoordFrame* frame = panel->DrawRecord(panel->Button(b).current).frame;
        ASSERT_NE(frame, nullptr);
        ScreenPlace at;
        ProjectFrameOrigin(at, frame);
        EXPECT_EQ(at.code, 1) << "on the screen";
        EXPECT_LT(at.x, rowsLeft) << "left of the rows";
        EXPECT_GT(at.y, above) << "below the button before";
        above = at.y;
        const auto& m = frame->world.rotation.m;
        EXPECT_GT(m[0][0], 0) << "reads from left to right";
        EXPECT_LT(m[1][1], 0) << "upright";
        EXPECT_LT(m[2][2], 0) << "its front towards the eye";
    }
    CloseSavePanel();
    g_SavePanelRunning = 0;
    g_SavePanelMenuWord = 0;
    AttachFrame(view, RootFrame());
}

// The pointer works the in-game panel as the front end's: once the panel was drawn its buttons
// and rows report to it (passing over a button focuses it, a left press presses it or chooses
// the row, a right press cancels), and closing it gives the pointer back to the talk menus.
TEST_F(WorldSavePanel, ThePointerChoosesARowAndPressesTheButtons) {
    const GameAreaCallbackFn menus = g_pGameAreaCallback;
    OpenFromGameMenu();
    WorldTick();
    EXPECT_EQ(g_pGameAreaCallback, menus) << "nothing reports before the panel was drawn";
    DrawSavePanelOverlay();
    WorldTick();
    ASSERT_NE(g_pGameAreaCallback, menus);
    ASSERT_NE(g_pGameAreaCallback, nullptr);
    EXPECT_EQ(SavePanel()->AreasAdded(), 1);

    g_pGameAreaCallback(kAreaLeftDown, kPanelButtons + 3, 0);
    EXPECT_EQ(SavePanel()->SelectedRow(), 3) << "a click on a row chooses it";
    g_pGameAreaCallback(kAreaEnter, kDownButton, 0);
    EXPECT_EQ(SavePanel()->Focused(), kDownButton);
    g_pGameAreaCallback(kAreaLeftDown, kDownButton, 0);
    EXPECT_EQ(SavePanel()->SelectedRow(), 4) << "Down pressed";
    g_pGameAreaCallback(kAreaRightDown, kSaveButton, 0);
    WorldTick();
    EXPECT_EQ(g_SavePanelResult, SavePanelResult::kCancelled);
    WorldTick();
    EXPECT_EQ(SavePanel(), nullptr);
    EXPECT_EQ(g_pGameAreaCallback, menus);
}

// The game menu's Load Game and Save Game open the panel, each in its own mode, and close the
// game menu; the tick then runs the panel alone.
TEST_F(WorldSavePanel, TheGameMenusLoadAndSaveOpenThePanelInTheirModes) {
    struct Case {
        const char* row;
        std::int32_t word;
        std::int32_t focused;
        std::int32_t disabled;
    } cases[] = {{"Load Game", 16, kLoadButton, kSaveButton},
                 {"Save Game", 17, kSaveButton, kLoadButton}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ResetMenuTables();
        OpenGameMenu();
        ApplyMenuChoice(0); // the title opens the game menu
        ASSERT_EQ(g_TalkState.menu, TalkMenuId::kGameMenu);
        std::int32_t row = 0;
        while (row < g_TalkMenus[TalkMenuId::kGameMenu].count &&
               std::string(MenuRowText(TalkMenuId::kGameMenu, row)) != c.row)
            ++row;
        ApplyMenuChoice(row);
        ASSERT_NE(SavePanel(), nullptr);
        EXPECT_EQ(g_SavePanelRunning, 1);
        EXPECT_EQ(g_SavePanelMenuWord, c.word);
        EXPECT_EQ(g_GameMenuUp, 0);
        EXPECT_EQ(SavePanel()->Focused(), c.focused);
        EXPECT_EQ(SavePanel()->Button(c.disabled).enabled, 0);
        CloseSavePanel();
        g_SavePanelRunning = 0;
        g_SavePanelMenuWord = 0;
    }
}

} // namespace
