// The terminal's screens as a room's screen shows them, in both pixel modes, over the demo
// station's network, schematic layout and screen pictures and a database of a few pages,
// lettered in the demo's font: a water pump's page with its status panel beside the text, the
// schematic whole and zoomed in on the pump with its caption typed, the status panels of the
// pump, a power node and the Energy Grid, and the power priority list with a move under way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cleared_records.h"
#include "crew/character.h"
#include "crew/speech_display.h"
#include "port/graphics_glue.h"
#include "port/pad_words.h"
#include "port/prim_records.h"
#include "port/screen_text.h"
#include "support/demo_pictures.h"
#include "support/golden_image.h"
#include "support/hud_pictures.h"
#include "testkit/demo/demo_set.h"
#include "testkit/hypertext.h"
#include "testkit/station_systems.h"
#include "world/hud.h"
#include "world/item_kind_names.h"
#include "world/items.h"
#include "world/player_motion.h"
#include "world/schematic.h"
#include "world/station_systems.h"
#include "world/terminal.h"

namespace world_test {
namespace {

namespace tk = kalv::testkit;

constexpr std::int32_t kPumpPage = 3;
constexpr std::int32_t kPump = 84;   // fills tank 0
constexpr std::int32_t kNode = 3;    // grid entry 3, the Medical Node
constexpr std::int32_t kGrid = 1;    // the Energy Grid

// Text and links of a page, the links' colour codes found where they are written.
void Write(tk::HypertextPage& page, const std::string& text) {
    page.text += text;
}
void Link(tk::HypertextPage& page, const std::string& words, std::uint16_t target) {
    // The parameter byte follows the colour code's first byte.
    page.links.push_back({static_cast<std::uint32_t>(page.text.size() + 1),
                          {target, target, target, target}});
    page.text += tk::LinkText(words);
}

// The index leads to the pump's page, whose status panel shows beside its text, to the
// schematic and to the priority list.
tk::HypertextFile Database() {
    tk::HypertextDescription d;
    tk::HypertextPage& index = d.pages[0];
    Write(index, "STATION DATABASE\n\n");
    Link(index, "Water pump", kPumpPage);
    Write(index, "\n");
    Link(index, "Station schematic", kSchematicPage);
    Write(index, "\n");
    Link(index, "Power priorities", kPriorityPage);
    Write(index, "\n");
    d.pages[kSchematicPage] = {};
    d.pages[kPriorityPage] = {};
    tk::HypertextPage& pump = d.pages[kPumpPage];
    Write(pump, "GEODOME WATER PUMP\n\nFills the station's first water tank. Its panel shows "
                "the tank's fill level, the pump's efficiency and its damage.\n\n");
    Link(pump, "Index", 0);
    pump.machine = kPump;
    return tk::WriteHypertextFile(d);
}

class TerminalPictures : public kalv::test::HudPictures {
protected:
    TerminalPictures()
        : HudPictures({kalv::test::DemoLettering(),
                       {{kDatabaseFile, Database().bytes},
                        {kSystemsFile, tk::WriteSystemsFile(Network()).bytes},
                        {kSchematicFile, tk::demo::DemoSchematicLayout()}},
                       kalv::test::DemoSheets({tk::demo::AddTerminal})}) {
        for (std::int32_t c = 0; c < kCharacterCount; ++c)
            ClearCharacter(g_CrewState.characters[c], c);
        g_PlayerCharacter = &g_CrewState.characters[0];
        // Machine m is item instance m - 1 of kind m - 1; a node's kind is 108 + its entry.
        for (std::int32_t i = 0; i < kItemInstanceCount; ++i) {
            g_ItemInstances[i] = ItemInstance();
            g_ItemInstances[i].SetKind(static_cast<std::uint16_t>(i < 221 ? i : 0));
            g_ItemInstances[i].SetQuantity(100);
            g_ItemInstances[i].SetWorking(i <= kLastMachineInstance);
        }
        g_ItemInstances[kPump - 1].SetQuantity(45);
        // The kinds' own names, whatever a test before changed.
        for (std::int32_t k = 0; k < kItemKindCount; ++k)
            g_ItemKinds[k].name = kItemKindNames[k];
        g_ShipState.tanks[0] = 73;
        ResetTerminal();
        ResetSchematic();
        g_PriorityList = PriorityList();
        InitSpeech();
        SetHudMode(HUD_FRAME);
    }
    ~TerminalPictures() override {
        SetHudMode(HUD_NONE);
        ResetTerminal();
        ReleaseSpeech();
        g_SchematicActive = 0;
        ResetSchematic();
        g_PriorityList = PriorityList();
        for (ItemInstance& item : g_ItemInstances)
            item = ItemInstance();
    }

    // The demo network with its grid entry 3 at level 9, setting 6.
    static tk::SystemsDescription Network() {
        tk::SystemsDescription d = tk::DemoStationNetwork();
        d.gridBytes[kNode] = 0x96;
        return d;
    }
    // Frames of the world's tick: the HUD's screen, then the speech display's texts, with the
    // keys of these control words held (and pressed when they were not held the frame before).
    void Ticks(std::int32_t n, std::initializer_list<std::int32_t> held = {}) {
        std::uint32_t keys = 0;
        for (const std::int32_t word : held)
            keys |= g_ControlWords.words[word];
        Frames(n, [keys](OTagCell* entry) {
            g_Pad.pressed = keys & ~g_Pad.held;
            g_Pad.held = keys;
            UpdateHud(entry);
            UpdateSpeech(g_OrderingTable + kTextEntry);
        });
    }

    // The primitives of the kind that the last frame put into the table's entry.
    template <typename Record> static std::vector<const Record*> Drawn(std::int32_t entry,
                                                                       std::uint8_t type) {
        std::vector<const Record*> out;
        for (PrimHeader* p = g_OrderingTable[entry]; p != nullptr; p = p->next) {
            if ((p->code & PrimCode::kTypeMask) == PrimCode::kLink) break;
            if ((p->code & PrimCode::kTypeMask) == type)
                out.push_back(reinterpret_cast<const Record*>(p));
        }
        return out;
    }
};

TEST_P(TerminalPictures, APumpsPageWithItsStatusPanelBesideTheText) {
    SetHudMode(HUD_TERMINAL);
    Ticks(3);
    FollowPageLink(0);
    Ticks(40);
    ASSERT_EQ(g_PageWindows[g_TerminalWindow].statusMachine, kPump);
    EXPECT_TRUE(Matches("terminal_pump_page"));
}

// A game that ends with the terminal up (the story's ending) goes through the world's shutdown,
// which forgets the page's speech slot without deleting its lines, and the off-screen page keeps
// its pixels. The next game, started in a room without a panel (mode 0), shows an empty screen:
// the terminal closed, the HUD's text box empty and the HUD area cleared; the terminal then opens
// on its page alone.
TEST_P(TerminalPictures, ANewGameShowsNothingOfThePageTheLastGameEndedOn) {
    const auto blank = [this] {
        const kalv::test::SurfacePixels shown = kalv::test::ReadSurfacePixels(surface);
        std::set<std::uint16_t> values;
        for (int y = 56; y < 184; ++y)
            for (int x = 32; x < 288; ++x)
                values.insert(shown.values[static_cast<std::size_t>(y * shown.width + x)]);
        return values.size() == 1;
    };
    SetHudMode(HUD_TERMINAL);
    Ticks(10);
    ASSERT_NE(g_TerminalWindow, -1);
    ASSERT_FALSE(blank());
    // The world shuts down; a new game starts as NewGame starts one.
    ReleaseSpeech();
    InitHud();
    InitSpeech();
    SetHudMode(HUD_FRAME);
    SetHudMode(HUD_NONE);
    EXPECT_EQ(g_TerminalWindow, -1);
    EXPECT_EQ(g_TerminalOpenPending, 1);
    for (int frame = 1; frame <= 3; ++frame) {
        Ticks(1);
        EXPECT_TRUE(blank()) << frame;
    }
    // The page's lines went with the frames that still drew them.
    EXPECT_EQ(TextBoxAt(1)->first, kNoTextItem);
    SetHudMode(HUD_TERMINAL);
    Ticks(10);
    ASSERT_NE(g_TerminalWindow, -1);
    EXPECT_NE(g_PageWindows[g_TerminalWindow].Slot(), kNoPageSlot);
    EXPECT_FALSE(blank());
}

// The page's four scroll arrows lie at the HUD area's edges: they are drawn with the terminal's
// screen, inside the HUD area, and nothing of them with the page's text on the screen.
TEST_P(TerminalPictures, ThePagesScrollArrowsAreDrawnOnTheTerminalsScreen) {
    SetHudMode(HUD_TERMINAL);
    Ticks(3);
    FollowPageLink(0);
    Ticks(10);
    std::vector<std::pair<int, int>> corners;
    for (const PrimPolyF3* arrow : Drawn<PrimPolyF3>(kHudEntry, PrimCode::kPolyF3))
        corners.emplace_back(arrow->x0, arrow->y2);
    std::sort(corners.begin(), corners.end());
    EXPECT_EQ(corners, (std::vector<std::pair<int, int>>{{0, 12}, {0, 121}, {246, 12}, {246, 121}}));
    for (std::int32_t box = 0; box < kTextBoxCount; ++box)
        EXPECT_TRUE(Drawn<PrimPolyF3>(kTextEntry + box, PrimCode::kPolyF3).empty()) << box;
}

// A machine's picture is shaded by the machine's colour; a picture tinted as its own (the node's
// turning picture) stays plain.
TEST_P(TerminalPictures, TheStatusPanelsPicturesTakeTheirTint) {
    LoadScreenSprites();
    const struct {
        std::int32_t machine;
        bool plain;
    } cases[] = {{kPump, false}, {kGrid, false}, {108 + kNode, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        Frames(1, [&c](OTagCell* entry) { DrawMachineStatus(entry, c.machine); });
        const auto pictures = Drawn<PrimPolyFT4>(kHudEntry, PrimCode::kPolyFT4);
        ASSERT_FALSE(pictures.empty());
        const Rgb colour = MachineColour(c.machine, MachineStateByte(c.machine),
                                         MachineOutput(c.machine));
        for (const PrimPolyFT4* q : pictures) {
            EXPECT_EQ((q->head.code & PrimCode::kPlainTexture) != 0, c.plain);
            if (!c.plain) {
                EXPECT_EQ((Rgb{q->head.r, q->head.g, q->head.b}), colour);
            }
        }
    }
    FreeScreenSprites();
}

TEST_P(TerminalPictures, TheSchematicWholeAndZoomedInOnAMachineWithItsCaption) {
    SetHudMode(HUD_TERMINAL);
    Ticks(3);
    FollowPageLink(1);
    Ticks(40);
    ASSERT_EQ(CurrentHudMode(), HUD_SCHEMATIC);
    ASSERT_EQ(g_Schematic.scale, 170);
    EXPECT_TRUE(Matches("schematic_170"));
    // Scale 60 with the pump at the panel's centre: its caption types out.
    g_Schematic.scale = 60;
    g_Schematic.originX = 128 + 13600 / 60;
    g_Schematic.originY = 64 - 1000 / 60;
    Ticks(40);
    ASSERT_EQ(g_Schematic.kind, 1);
    EXPECT_EQ(std::string(g_Schematic.caption).rfind("Geodome Water Pump", 0), 0u) << g_Schematic.caption;
    EXPECT_TRUE(Matches("schematic_60_pump"));
}

// The panels on their own, as the terminal draws them beside a page, between the HUD area's
// environments.
TEST_P(TerminalPictures, TheStatusPanelsOfAPumpANodeAndTheEnergyGrid) {
    LoadScreenSprites();
    for (const auto& [machine, name] :
         {std::pair{kPump, "machine_status_84"}, std::pair{108 + kNode, "machine_status_node3"},
          std::pair{kGrid, "machine_status_grid"}}) {
        SCOPED_TRACE(name);
        Frames(2, [machine](OTagCell* entry) {
            HudBuffer& b = g_HudBuffers[HudBufferIndex()];
            AddPrim(entry, &b.restoreEnv);
            DrawMachineStatus(entry, machine);
            AddPrim(entry, &b.clearEnv);
        });
        EXPECT_TRUE(Matches(name));
    }
    FreeScreenSprites();
}

TEST_P(TerminalPictures, ThePriorityListWithAMoveUnderWay) {
    SetHudMode(HUD_TERMINAL);
    Ticks(3);
    FollowPageLink(2);
    Ticks(4);
    ASSERT_EQ(CurrentHudMode(), HUD_PRIORITY);
    Ticks(1, {kBackwardsWord});
    Ticks(1);
    Ticks(1, {10});
    // Early in the move: the two lines have slid towards each other, not yet over each other.
    Ticks(1, {10, kBackwardsWord});
    ASSERT_EQ(g_PriorityList.cursor, 1);
    ASSERT_GT(g_PriorityList.moveFrames, 0);
    EXPECT_TRUE(Matches("priority_list_moving"));
}

INSTANTIATE_TEST_SUITE_P(BothModes, TerminalPictures, ::testing::ValuesIn(graphics_test::kModes),
                         graphics_test::ModeName);

} // namespace
} // namespace world_test
