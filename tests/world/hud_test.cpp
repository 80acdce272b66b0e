// The HUD's modes: what leaving and entering each mode loads, releases and closes, the line
// pattern's start from its fixed seed, the capture flag each mode leaves, Cancel at a machine
// panel, the systems running in every mode, and the deck markers' reach.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "port/game_random.h"
#include "port/graphics_glue.h"
#include "port/pad_words.h"
#include "port_fixture.h"
#include "support/resource_test_support.h"
#include "systems_world.h"
#include "testkit/resource_data.h"
#include "world/player_motion.h"
#include "world/station_map.h"
#include "world/terminal.h"
#include "world/transdeck_panel.h"
#include "world/world_driver.h"
#include "world/world_state.h"

namespace world_test {
namespace {

namespace tk = kalv::testkit;

// Sprite sheets 0..279 of set 0 as small textures, and the HUD built as a new game builds it.
class HudWorld {
public:
    // The 280 entries S1 to S280 stand for sheets 0 to 279, so any sheet number a test asks about
    // can be loaded. The texture driver is put in place before InitHud runs, and Reset comes last
    // so that a test starts from mode 0 whatever InitHud left.
    HudWorld() : files(0x31) {
        tk::CtrWriter sheets;
        for (int e = 1; e <= 280; ++e)
            sheets.Add("S" + std::to_string(e), ResourceType::kTexture, tk::TextureData(8, 8, Grey),
                       tk::TextureHeader(8, 8, 0, 0));
        files.world.Save(sheets, "C48.CTR");
        files.Child(0, {tk::EmptySchematicFile()});
        std::vector<ResourceId> ids(kNumberedFileCount, 0);
        files.Open(ids);
        Qeb_RSRC::InitialiseResourceList();
        graphics = std::make_unique<kalv::test::CurrentDriver<kalv::test::FakeImageDriver>>(
            g_hPrimaryDriver);
        ResetProgramRunForTest();
        InitHud();
        Reset();
    }
    // Mode 0 comes first because leaving a mode still acts on the terminal, the map and the
    // sheets; closing the terminal sets its open pending, which ResetTerminal then clears. The
    // driver goes last, after the sheets have been given back.
    ~HudWorld() {
        SetHudMode(HUD_NONE);
        FreeScreenSprites();
        FreeOverloadSprites();
        g_Pad = PadWords();
        g_WorldState = WS_WALK;
        ResetTerminal();
        g_MapLoaded = 0;
        g_HudCapture = 0;
        g_OverloadMachine = 0;
        g_OverloadPanel = OverloadPanel();
        ResetProgramRunForTest();
        graphics.reset();
    }
    HudWorld(const HudWorld&) = delete;
    HudWorld& operator=(const HudWorld&) = delete;

    static tk::Rgb Grey(int, int) { return {90, 90, 90}; }
    // Mode 0 with nothing loaded, the terminal closed and its map flag clear.
    static void Reset() {
        // The mode change runs before the flags are cleared, since leaving a mode may itself free
        // the map or close the terminal. Whatever that leaves in the flags is then overwritten.
        SetHudMode(HUD_NONE);
        FreeOverloadSprites();
        g_TerminalMapFlag = 0;
        g_MapLoaded = 0;
        g_WorldState = WS_WALK;
    }
    // A sheet that is not loaded counts as 0, so a test can compare the count without asking first
    // whether the sheet is there. A result of 1 means loaded with a single holder.
    std::uint32_t References(std::int32_t sheet) {
        CResource* r = files.world.Loaded(SpriteSheetResource(static_cast<std::uint16_t>(sheet)));
        return r ? r->ReferenceCount() : 0;
    }
    // One HUD update with the control word's key gone down this frame (-1 none).
    static void Update(std::int32_t word = -1) {
        // The key is down for this one update and cleared after it, so two calls with the same
        // word are two separate presses. The word is an index into the control words, not a pad
        // bit.
        g_Pad.pressed = word < 0 ? 0u : g_ControlWords.words[word];
        OTagCell entry = nullptr;
        UpdateHud(&entry);
        g_Pad.pressed = 0;
    }

    port_test::AsyncSwitch sync{false};
    port_test::NumberedFiles files;
    std::unique_ptr<kalv::test::CurrentDriver<kalv::test::FakeImageDriver>> graphics;
};

// What the stand-ins and the flags show after the last change of mode.
struct Seen {
    // The defaults let a row of the case table stop at its last field of interest: {0, 0, 0, true}
    // expects the screen sprites and nothing else. atMap is not written in the rows; the test
    // fills it in from the mode entered.
    std::int32_t closes = 0, mapFrees = 0, transDeckEnds = 0;
    bool screenSprites = false, statusSheet = false, mapLoaded = false, atMap = false;
};

// Each case walks through its earlier modes, clears the traces they left, makes one change and
// reads what that change did. Clearing between the walk and the change matters: a walk of 1, 2, 3
// has already opened the terminal and been at the map.
TEST(HudModes, LeavingAndEnteringAModeLoadsReleasesAndClosesWhatItShould) {
    HudWorld w;
    const struct Case {
        const char* name;
        std::vector<std::int32_t> before; // the modes gone through from 0
        bool mapFlag;
        std::int32_t mode;
        Seen seen;
    } cases[] = {
        {"frame to terminal: the screen sprites", {1}, false, 2, {0, 0, 0, true}},
        // A terminal in a room without a panel, or beside a status screen, shows its pictures.
        {"none to terminal: the screen sprites", {0}, false, 2, {0, 0, 0, true}},
        {"status to terminal: its sheet for the screen sprites",
         {8},
         false,
         2,
         {0, 0, 0, true, false}},
        {"terminal to frame: closed, sprites freed", {1, 2}, false, 1, {1, 0, 0, false}},
        {"terminal to schematic: kept open", {1, 2}, false, 4, {0, 0, 0, true}},
        {"terminal to priority list: kept open", {1, 2}, false, 9, {0, 0, 0, true}},
        {"terminal to map", {1, 2}, false, 3, {0, 0, 0, true}},
        {"terminal to none: closed, sprites freed", {1, 2}, false, 0, {1, 0, 0, false}},
        {"map to terminal with the map flag: the map stays",
         {1, 2, 3},
         true,
         2,
         {0, 0, 0, true, false, true}},
        {"map to terminal without it: the map freed", {1, 2, 3}, false, 2, {0, 1, 0, true}},
        {"map to frame: freed and closed", {1, 2, 3}, false, 1, {1, 1, 0, false}},
        {"schematic to terminal: kept open", {1, 2, 4}, false, 2, {0, 0, 0, true}},
        {"schematic to frame: closed", {1, 2, 4}, false, 1, {1, 0, 0, false}},
        {"deck transport ended", {5}, false, 1, {0, 0, 1, false}},
        {"status: its sheet", {1}, false, 8, {0, 0, 0, false, true}},
        {"status left: its sheet released", {8}, false, 6, {0, 0, 0, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HudWorld::Reset();
        for (const std::int32_t mode : c.before)
            SetHudMode(mode);
        // The map loads on its first frame.
        if (c.before.back() == HUD_MAP) HudWorld::Update();
        g_TerminalMapFlag = c.mapFlag ? 1 : 0;
        // A walk through the map leaves its own world state behind; without this, going from the
        // map to the terminal would still look like being at the map.
        g_WorldState = WS_WALK;
        // An open terminal: closing it sets its open pending again.
        g_TerminalOpenPending = 0;
        // The count of map frees runs on through all the cases, so only the difference across the
        // change is compared.
        const std::int32_t frees = g_MapFrees;
        // The deck transport's panel holds two texts (unused items here): leaving its mode takes
        // them down.
        g_TransDeckPanel.title = g_TransDeckPanel.status = 7;
        SetHudMode(c.mode);
        EXPECT_EQ(CurrentHudMode(), c.mode);
        Seen seen;
        seen.closes = g_TerminalOpenPending;
        seen.mapFrees = g_MapFrees - frees;
        // Both texts must have gone negative for the deck transport to count as ended. The panel
        // is read before it is reset, and the reset keeps the made-up 7s from reaching the next
        // case.
        seen.transDeckEnds = g_TransDeckPanel.title < 0 && g_TransDeckPanel.status < 0 ? 1 : 0;
        ResetTransDeckPanel();
        // The loaded flag and the sheet's own count must agree: a flag set without a load, or a
        // sheet loaded twice, both read as false here.
        seen.screenSprites = ScreenSpritesLoaded() && w.References(217) == 1;
        seen.statusSheet = w.References(232) == 1;
        seen.mapLoaded = g_MapLoaded != 0;
        seen.atMap = g_WorldState == WS_MAP;
        Seen expected = c.seen;
        expected.atMap = c.mode == HUD_MAP;
        EXPECT_EQ(seen.closes, expected.closes);
        EXPECT_EQ(seen.mapFrees, expected.mapFrees);
        EXPECT_EQ(seen.transDeckEnds, expected.transDeckEnds);
        EXPECT_EQ(seen.screenSprites, expected.screenSprites);
        EXPECT_EQ(seen.statusSheet, expected.statusSheet);
        EXPECT_EQ(seen.mapLoaded, expected.mapLoaded);
        EXPECT_EQ(seen.atMap, expected.atMap);
    }
}

TEST(HudModes, TheCurrentModeAgainAndRepeatedLoadsDoNothing) {
    HudWorld w;
    SetHudMode(HUD_FRAME);
    SetHudMode(HUD_TERMINAL);
    // Closing the terminal would set this back to 1, so a 0 after the repeated change shows that
    // nothing was closed.
    g_TerminalOpenPending = 0;
    SetHudMode(HUD_TERMINAL);
    EXPECT_EQ(g_TerminalOpenPending, 0) << "not closed";
    EXPECT_TRUE(ScreenSpritesLoaded());
    LoadScreenSprites();
    LoadScreenSprites();
    // Entering the terminal and the two direct calls ask for the sprites three times, yet the
    // count is 1, so the single free below takes it to 0.
    EXPECT_EQ(w.References(217), 1u);
    EXPECT_EQ(w.References(233), 1u) << "the last of the 23";
    FreeScreenSprites();
    EXPECT_EQ(w.References(217), 0u);
    FreeScreenSprites();
    EXPECT_EQ(w.References(217), 0u);
    // The mode is still the terminal here, because the sprites were freed directly. Leaving it
    // must cope with sprites that are already out.
    SetHudMode(HUD_STATUS);
    SetHudMode(HUD_STATUS);
    EXPECT_EQ(w.References(232), 1u);
    EXPECT_EQ(w.References(221), 1u);
}

// The overload panel loads its node's picture and the bar only while the screen sprites are
// out, and gives them back when the mode is left; with the screen sprites in, it draws from
// theirs and releases nothing of them.
TEST(HudModes, TheOverloadPanelsSheetsNeverReleaseTheScreenSprites) {
    HudWorld w;
    // The machine is chosen before the mode is entered, because the picture loaded depends on it.
    // The counts are read after one update.
    g_OverloadMachine = 3;
    SetHudMode(HUD_OVERLOAD);
    HudWorld::Update();
    EXPECT_EQ(w.References(224), 1u) << "node 3's picture";
    EXPECT_EQ(w.References(238), 1u) << "the bar";
    SetHudMode(HUD_FRAME);
    EXPECT_EQ(w.References(224), 0u);
    EXPECT_EQ(w.References(238), 0u);

    // Now the same two sheets are already held by the screen sprites. Had the panel given back a
    // reference that was not its own, the counts after leaving it would be 0.
    LoadScreenSprites();
    SetHudMode(HUD_OVERLOAD);
    HudWorld::Update();
    SetHudMode(HUD_STATUS);
    EXPECT_EQ(w.References(224), 1u) << "still the screen sprites'";
    EXPECT_EQ(w.References(238), 1u);
    EXPECT_TRUE(ScreenSpritesLoaded());
}

TEST(HudModes, TheLinePatternStartsFromItsFixedSeed) {
    HudWorld w;
    // The expected pattern is made by drawing from the same seed in the order InitHud draws: the
    // two rising masks, then x and y in turn for each point, then three colour bytes for each
    // line. Every draw moves the sequence on, so a changed order changes all that follows.
    SeedGameRand(123456789);
    const auto xMask = static_cast<std::uint32_t>(GameRand());
    const auto yMask = static_cast<std::uint32_t>(GameRand());
    std::vector<std::int16_t> xs, ys;
    for (int n = 0; n < kHudPoints; ++n) {
        xs.push_back(static_cast<std::int16_t>(GameRand() & 0xFF));
        ys.push_back(static_cast<std::int16_t>(GameRand() & 0x7F));
    }
    std::vector<std::uint8_t> colours;
    for (int k = 0; k < 3 * kHudLines; ++k)
        colours.push_back(static_cast<std::uint8_t>(GameRand() & 0xFF));

    // Another seed is set first, so the values can match only if InitHud seeds the generator
    // itself.
    SeedGameRand(5);
    InitHud();
    EXPECT_EQ(g_HudPoints.xRising, xMask);
    EXPECT_EQ(g_HudPoints.yRising, yMask);
    for (int n = 0; n < kHudPoints; ++n) {
        EXPECT_EQ(g_HudPoints.x[n], xs[static_cast<std::size_t>(n)]) << n;
        EXPECT_EQ(g_HudPoints.y[n], ys[static_cast<std::size_t>(n)]) << n;
    }
    const PrimLineG2* lines = g_HudBuffers[0].lines;
    for (int k = 1; k <= kHudLines; ++k) {
        SCOPED_TRACE(k);
        const std::uint8_t* c = &colours[static_cast<std::size_t>(3 * (k - 1))];
        const PrimLineG2& starts = lines[k % kHudLines];
        EXPECT_EQ((std::vector<int>{starts.head.r, starts.head.g, starts.head.b}),
                  (std::vector<int>{c[0], c[1], c[2]}));
        const PrimLineG2& ends = lines[k - 1];
        EXPECT_EQ((std::vector<int>{ends.c1.r, ends.c1.g, ends.c1.b}),
                  (std::vector<int>{c[0], c[1], c[2]}));
    }
    EXPECT_EQ(lines[19].c1.r, lines[0].head.r) << "line 19 ends in line 0's start colour";
    EXPECT_EQ(lines[19].c1.b, lines[0].head.b);
    for (int k = 0; k < kHudLines; ++k) {
        const PrimLineG2& copy = g_HudBuffers[1].lines[k];
        EXPECT_EQ((std::vector<int>{copy.head.r, copy.head.g, copy.head.b, copy.c1.r, copy.c1.g,
                                    copy.c1.b}),
                  (std::vector<int>{lines[k].head.r, lines[k].head.g, lines[k].head.b,
                                    lines[k].c1.r, lines[k].c1.g, lines[k].c1.b}))
            << "buffer 1's line " << k;
    }
}

TEST(HudModes, OnlyTheMapSetsTheCaptureFlag) {
    HudWorld w;
    const struct {
        std::int32_t mode;
        bool mapFlag;
        std::int32_t capture;
    } cases[] = {
        {HUD_FRAME, false, 0},    {HUD_TERMINAL, false, 0},  {HUD_TERMINAL, true, 1},
        {HUD_MAP, false, 1},      {HUD_SCHEMATIC, false, 0}, {HUD_TRANSDECK, false, 0},
        {HUD_FRAME2, false, 0},   {HUD_OVERLOAD, false, 0},  {HUD_STATUS, false, 0},
        {HUD_PRIORITY, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.mapFlag ? " with the map" : ""));
        HudWorld::Reset();
        SetHudMode(c.mode);
        g_TerminalMapFlag = c.mapFlag ? 1 : 0;
        // The flag starts at the opposite of what is expected, so the update has to write it: the
        // frame must turn a 1 into 0, and the map a 0 into 1.
        g_HudCapture = 1 - c.capture;
        HudWorld::Update();
        EXPECT_EQ(g_HudCapture, c.capture);
    }
    HudWorld::Reset();
    g_HudCapture = 1;
    HudWorld::Update();
    EXPECT_EQ(g_HudCapture, 1) << "mode 0 leaves it";
    g_HudCapture = 0;
}

TEST(HudModes, CancelAtAMachinePanelLeavesTheOverloadPanelUp) {
    HudWorld w;
    g_OverloadMachine = 2;
    SetHudMode(HUD_OVERLOAD);
    g_WorldState = WS_MACHINE;
    // An update without the key leaves the machine state alone, which shows that the change below
    // comes from Cancel.
    HudWorld::Update();
    EXPECT_EQ(g_WorldState, WS_MACHINE);
    HudWorld::Update(kCancelWord);
    EXPECT_EQ(g_WorldState, WS_WALK);
    EXPECT_EQ(CurrentHudMode(), HUD_OVERLOAD);

    // Cancel steps back from the schematic and the priority list to the terminal, and from the
    // terminal to the frame.
    for (const std::int32_t mode : {HUD_SCHEMATIC, HUD_PRIORITY}) {
        HudWorld::Reset();
        SetHudMode(HUD_FRAME);
        SetHudMode(HUD_TERMINAL);
        SetHudMode(mode);
        HudWorld::Update(kCancelWord);
        EXPECT_EQ(CurrentHudMode(), HUD_TERMINAL) << mode;
    }
    // The last pass of the loop ended at the terminal, so one more press tests the remaining step.
    // A press moves back a single mode.
    HudWorld::Update(kCancelWord);
    EXPECT_EQ(CurrentHudMode(), HUD_FRAME);
}

TEST(HudModes, TheSystemsAdvanceInEveryModeEvenNone) {
    SystemsWorld w(PlainNetwork());
    SetHudMode(HUD_NONE);
    OTagCell entry = nullptr;
    for (int frame = 0; frame < 5; ++frame)
        UpdateHud(&entry);
    EXPECT_EQ(g_SystemsRun.frame, 5);
    EXPECT_EQ(entry, nullptr) << "nothing drawn";
}

TEST(HudModes, TheDeckMarkerIsNearWithin600) {
    // The rows fit a result that is the sum of the x and y distances when under 600, and 0
    // otherwise. On deck 4 they fit a marker at 3000, 0: the point 2700, -299 gives 300 + 299 =
    // 599, while 3600, 0 gives 600 and so 0.
    const struct {
        std::int32_t deck, x, y, near;
    } cases[] = {
        {4, 3599, 0, 599},       {4, 3600, 0, 0},       {4, 2700, -299, 599},
        {5, -332, 10962, 1},     {5, -333, 11562, 0},   {5, -933, 10962, 0},
        {16, 14906, 17783, 599}, {16, 14906, 17784, 0}, {16, 15205, 16884, 599},
        {3, 100, -50, 150},      {3, 600, 0, 0},
    };
    // No world object restores these globals here, so the test keeps them and puts them back. The
    // EXPECT checks do not leave the function, so the restoring is reached after a mismatch too.
    const PlayerMotion kept = g_PlayerMotion;
    const std::int32_t deck = g_CurrentDeck;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "deck " << c.deck << " at " << c.x << ", " << c.y);
        g_CurrentDeck = c.deck;
        g_PlayerMotion.aheadX = c.x;
        g_PlayerMotion.aheadY = c.y;
        EXPECT_EQ(DeckMarkerNear(), c.near);
    }
    g_PlayerMotion = kept;
    g_CurrentDeck = deck;
}

} // namespace
} // namespace world_test
