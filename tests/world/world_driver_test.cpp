// The world's start, tick and stop as far as the world's modules exist: where a new game puts
// the player, a handed-over game that cannot be restored, what a front end's record hands
// over, the clock held with the world, and the save buffer given back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "port/geometry_unit.h"
#include "port/graphics_glue.h"
#include "port/pad_words.h"
#include "port/scratch_area.h"
#include "port/sections.h"
#include "shell/game_config.h"
#include "shell/save_panel.h"
#include "shell/shell_settings.h"
#include "support/file_test_support.h"
#include "support/graphics_fixture.h"
#include "world/game_clock.h"
#include "world/new_game_tables.h"
#include "world/world_driver.h"
#include "world/world_pending.h"
#include "world/world_setup.h"
#include "world/world_state.h"

namespace {

class WorldDriver : public ::testing::Test {
protected:
    WorldDriver() {
        SetupMM(0x400000);
        g_SaveBufferSection = -1;
        g_StartOverride = StartPositionOverride();
        g_GameLoaded = 0;
        g_WorldHold = kWorldRuns;
        g_ControlWords = kDefaultControlWords;
        g_ScratchWords[kGameConfigWord] = 0;
    }
    ~WorldDriver() override {
        StopWorld();
        // The projection's table lives in the test's library heap.
        FreeZTable();
        FreePrimitiveBuffers();
        ResetBuffer();
        g_StartOverride = StartPositionOverride();
        g_GameLoaded = 0;
        g_WorldHold = kWorldRuns;
        g_ControlWords = kDefaultControlWords;
        ResetGameClock();
    }

    graphics_test::GraphicsWorld world;
    kalv::test::LibraryStreams streams;
};

TEST_F(WorldDriver, ANewGameStartsAtItsPlaceOrWhereTheOptionsSay) {
    struct Case {
        StartPositionOverride start;
        std::int32_t deck, cell, x, y;
    } cases[] = {
        {{}, 3, 16, 2113, 10910},
        {{1, 7, 1, 500, -600}, 7, 0, 500, -600},
        {{1, 12, 5, 1, 2}, 12, 4, 1, 2},
        {{0, 12, 5, 1, 2}, 3, 16, 2113, 10910},
    };
    for (const Case& c : cases) {
        g_StartOverride = c.start;
        g_EndingNumber = 4;
        g_HudCapture = 1;
        g_PlayerLock = 1;
        g_WorldState = WS_MAP;
        StartWorld();
        SCOPED_TRACE(c.start.active);
        EXPECT_EQ(g_CurrentDeck, c.deck);
        EXPECT_EQ(g_CurrentCell, c.cell);
        EXPECT_EQ(g_CameraX, c.x);
        EXPECT_EQ(g_CameraY, c.y);
        EXPECT_EQ(g_PlayerHeading, 16);
        EXPECT_EQ(g_EndingNumber, 0);
        EXPECT_EQ(g_HudCapture, 0);
        EXPECT_EQ(g_PlayerLock, 0);
        EXPECT_EQ(g_WorldState, WS_WALK);
        EXPECT_GE(g_SaveBufferSection, 0);
        StopWorld();
        EXPECT_EQ(g_SaveBufferSection, -1);
    }
}

// A game handed over at start-up that is no saved game is dropped with a line saying so: the
// buffer that held it is given back, the flag cleared, and the new game starts at its place.
TEST_F(WorldDriver, AHandedOverGameThatCannotBeRestoredIsDroppedAndSaidSo) {
    g_GameLoaded = 1;
    ASSERT_TRUE(AllocSaveBuffer(kSaveBufferSize));
    std::memset(LockSaveBuffer(), 0x5A, 600);
    UnlockSaveBuffer();
    SetSavedGameLength(600);
    StartWorld();
    EXPECT_EQ(g_GameLoaded, 0);
    EXPECT_EQ(SaveBufferSize(), 0u) << "the buffer that held the game is given back";
    EXPECT_GE(g_SaveBufferSection, 0) << "the world's own save buffer stays";
    EXPECT_EQ(g_CurrentDeck, kStartDeck);
    EXPECT_EQ(g_CurrentCell, kStartCell);
    EXPECT_NE(streams.error.Text().find("Saved game: no saved game begins here"), std::string::npos)
        << streams.error.Text();
    streams.error.Clear();
    StopWorld();
    StartWorld();
    EXPECT_EQ(streams.error.Text().find("Saved game:"), std::string::npos)
        << "only with a saved game";
}

TEST_F(WorldDriver, TheFrontEndsRecordSetsTheControlWordsOnce) {
    GameConfig config = {};
    config.magic = kGameConfigMagic;
    for (int i = 0; i < kControlCodeCount; ++i)
        config.controlCodes[i] = static_cast<std::uint16_t>(0x100 + i);
    config.filmVolume = 1234;
    // The record sits in the scratch area from word 227 on.
    WriteGameConfig(config, ScratchBytes() + 4 * kGameConfigWord);
    StartWorld();
    EXPECT_EQ(g_ControlWords.words[0], 0x100);
    EXPECT_EQ(g_ControlWords.words[5], 0x10) << "no code sets word 5";
    EXPECT_EQ(g_ControlWords.words[6], 0x105);
    EXPECT_EQ(g_ControlWords.words[12], 0x10B) << "Pause";
    EXPECT_EQ(g_ControlWords.words[15], 0x10C) << "Shift";
    EXPECT_EQ(g_ControlWords.words[13], 0x10D);
    EXPECT_EQ(g_ControlWords.words[23], 0x114);
    EXPECT_EQ(g_ControlWords.words[24], 0x100) << "no code sets word 24";
    EXPECT_EQ(g_FilmVolume, 1234);
    StopWorld();
    g_ControlWords = kDefaultControlWords;
    StartWorld();
    EXPECT_EQ(g_ControlWords.words[0], 0x8) << "the record is taken once";
}

// The front end writes no control codes: a record whose codes are 0 leaves every control on
// its default key (Cancel stays Escape's bit), where a code of 0 would make it never fire.
TEST_F(WorldDriver, ARecordWithoutControlCodesKeepsTheDefaultKeys) {
    GameConfig config = {};
    config.magic = kGameConfigMagic;
    config.controlCodes[3] = 0x200; // one code set: the rest are 0
    g_ControlWords.words[11] = 0x1; // left over from an earlier game
    WriteGameConfig(config, ScratchBytes() + 4 * kGameConfigWord);
    StartWorld();
    ControlWords expected = kDefaultControlWords;
    expected.words[3] = 0x200;
    for (int word = 0; word < kControlWordCount; ++word)
        EXPECT_EQ(g_ControlWords.words[word], expected.words[word]) << "word " << word;
}

TEST_F(WorldDriver, TheClockRunsWithTheWorldAndStopsWhileItIsHeld) {
    StartWorld();
    EXPECT_EQ(g_GameClock.units, 0);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(WorldTick(), 1);
    EXPECT_EQ(g_GameClock.seconds, 1);
    g_WorldHold = kWorldHeldByMenu;
    for (int i = 0; i < 30; ++i)
        WorldTick();
    EXPECT_EQ(g_GameFrameCounter, 30u);
    g_WorldHold = kWorldRuns;
    WorldTick();
    EXPECT_EQ(g_GameFrameCounter, 31u);
}

TEST_F(WorldDriver, TheTickLatchesThePad) {
    StartWorld();
    g_Pad.raw = 0x1000;
    WorldTick();
    EXPECT_EQ(g_Pad.pressed, 0x1000u);
    WorldTick();
    EXPECT_EQ(g_Pad.pressed, 0u) << "held, no longer pressed";
    EXPECT_EQ(g_Pad.held, 0x1000u);
    g_Pad = PadWords();
}

} // namespace
