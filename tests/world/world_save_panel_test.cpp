// The world tick while the game menu has the save panel open: the panel alone runs, not even
// the clock, and the tick after the panel gave a result closes it and runs the world.
#include <gtest/gtest.h>

#include <string>

#include "crew/talk_menu.h"
#include "crew/talk_menus.h"
#include "port/pad_words.h"
#include "port/render_list.h"
#include "port/screen_text.h"
#include "shell/save_panel.h"
#include "support/save_panel_world.h"
#include "world/game_clock.h"
#include "world/world_driver.h"
#include "world/world_pending.h"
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

TEST_F(WorldSavePanel, AnInGameSaveEndsWithTheWorldsResult) {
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
    EXPECT_EQ(g_SavePanelResult, SavePanelResult::kWriteFailed)
        << "the world cannot write a game yet";
    WorldTick();
    EXPECT_EQ(SavePanel(), nullptr);
    EXPECT_EQ(g_GameFrameCounter, 1u);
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
