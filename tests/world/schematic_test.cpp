// The station schematic over SCEMATIC.PSX layouts written by the test kit: zoom and pan limits,
// the selection, the typed caption and its sounds, OK opening pages, the machines' colours, the
// pipes' flow, the turning nodes, the labels, the caption font's widths and damaged layouts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "terminal_world.h"
#include "world/items.h"
#include "world/player_actions.h"
#include "world/player_motion.h"

namespace world_test {
namespace {

using tk::SchematicItem;
using tk::SchematicLayout;

// Each Start builds a whole new terminal world, so a test can go through many layouts in one body.
// The view, the pad and the item names are globals, which the helpers set and the destructor
// clears.
class SchematicTest : public ::testing::Test {
protected:
    // A layout is written to file bytes and then opened as the game would open it. OpenSchematic
    // sets the view, so a test that wants another one calls CentreOnOrigin after Start.
    void Start(const SchematicLayout& layout,
               const tk::HypertextDescription& pages = IndexPages()) {
        // The old world is destroyed first. The assignment alone would build the new one while the
        // old one still existed.
        w.reset();
        w = std::make_unique<TerminalWorld>(tk::WriteHypertextFile(pages), false,
                                            tk::WriteSchematicLayout(layout));
        // Machine m is named by item kind m - 1, so machine 3 is the Pump and machine 1 the Grid.
        // Grid entry 3 is named by kind 108 + 3.
        g_ItemKinds[2].name = "Pump";
        g_ItemKinds[0].name = "Grid";
        g_ItemKinds[108 + 3].name = "Node three";
        OpenSchematic();
    }
    ~SchematicTest() override {
        g_ItemKinds[2].name = nullptr;
        g_ItemKinds[0].name = nullptr;
        g_ItemKinds[108 + 3].name = nullptr;
        g_Pad = PadWords();
    }
    // A frame of the schematic with the keys of these control words held.
    static void Frame(std::initializer_list<std::int32_t> held = {}) {
        std::uint32_t keys = 0;
        for (std::int32_t word : held)
            keys |= g_ControlWords.words[word];
        // Only keys that were up in the last frame count as pressed, so held must be read before
        // the next line replaces it. The same key in two frames running is pressed once and held
        // twice.
        g_Pad.pressed = keys & ~g_Pad.held;
        g_Pad.held = keys;
        DrawSchematic(nullptr);
    }
    // The view at scale s with world point (0, 0) at the panel's centre.
    static void CentreOnOrigin(std::int32_t s) {
        // The scale is world units for each panel pixel, so a larger scale shows more of the
        // station. The panel's centre is pixel (128, 64), and an origin there puts world point 0
        // in the middle at any scale.
        g_Schematic.scale = s;
        g_Schematic.originX = 128;
        g_Schematic.originY = 64;
    }
    // The world x under the panel's centre. With originX 100 and scale 170 it is 28 * 170 = 4760.
    static std::int32_t CentreX() { return (128 - g_Schematic.originX) * g_Schematic.scale; }
    static std::int32_t CentreY() { return (64 - g_Schematic.originY) * g_Schematic.scale; }

    std::unique_ptr<TerminalWorld> w;
};

TEST_F(SchematicTest, ZoomStopsAt18And168WithTheCentreKept) {
    Start({});
    g_Schematic.originX = 100;
    g_Schematic.originY = 50;
    // Each step keeps the centre's world point to within the new scale's rounding.
    std::int32_t steps = 0;
    // The zoom is done in the loop's condition, so x and y still hold the centre from before the
    // step when the body compares them. They are read again only after the body.
    for (std::int32_t x = CentreX(), y = CentreY(); ZoomSchematic(-2) == 1;
         x = CentreX(), y = CentreY(), ++steps) {
        // The origin is kept in whole pixels, and one pixel is worth the scale in world units, so
        // the centre cannot be kept more exactly than that.
        EXPECT_LT(std::abs(CentreX() - x), g_Schematic.scale);
        EXPECT_LT(std::abs(CentreY() - y), g_Schematic.scale);
    }
    EXPECT_EQ(g_Schematic.scale, 18);
    // The schematic opens at 170, so it takes 76 steps of 2 to reach 18.
    EXPECT_EQ(steps, (170 - 18) / 2);
    for (std::int32_t x = CentreX(), y = CentreY(); ZoomSchematic(2) == 1;
         x = CentreX(), y = CentreY()) {
        EXPECT_LT(std::abs(CentreX() - x), g_Schematic.scale);
        EXPECT_LT(std::abs(CentreY() - y), g_Schematic.scale);
    }
    // The way out stops at 168, not at the 170 the schematic opened with, so that first view
    // cannot be reached again by zooming.
    EXPECT_EQ(g_Schematic.scale, 168);
    // The keys: Inventory in, Cursor out.
    Frame({kInventoryWord});
    EXPECT_EQ(g_Schematic.scale, 166);
    Frame({kCursorWord});
    EXPECT_EQ(g_Schematic.scale, 168);
}

// A limit is tested against the centre and not against the panel's edge. The centre may pass it by
// part of one step, and after that the key no longer moves it.
TEST_F(SchematicTest, PanningStopsPastEachLimit) {
    const struct {
        std::int32_t word;
        bool horizontal;
        std::int32_t limit; // the centre stops just past it
    } cases[] = {{kLeftWord, true, -33099},
                 {kRightWord, true, 33099},
                 {kBackwardsWord, false, 16399},
                 {kForwardsWord, false, -25999}};
    Start({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        CentreOnOrigin(170);
        // Far more frames than the way to any limit takes, so the view has certainly stopped when
        // it is measured.
        for (std::int32_t f = 0; f < 400; ++f)
            Frame({c.word});
        const std::int32_t at = c.horizontal ? CentreX() : CentreY();
        if (c.limit < 0) {
            EXPECT_LT(at, c.limit);
            // The overshoot may be ten pixels at most, 10 * 170 = 1700 world units. To the right
            // the centre therefore stops somewhere from 33100 to 34799.
            EXPECT_GE(at + 10 * 170, c.limit);
        } else {
            EXPECT_GT(at, c.limit);
            EXPECT_LE(at - 10 * 170, c.limit);
        }
        EXPECT_EQ(c.horizontal ? CentreY() : CentreX(), 0) << "the other axis stays";
    }
    // Step Right held: no panning.
    CentreOnOrigin(170);
    Frame({kLeftWord, kStepRightWord});
    EXPECT_EQ(CentreX(), 0);
}

// Kinds 1, 2 and 3 are boxes, markers and nodes, and 0 is nothing selected; the record counts
// within its kind. An item must reach the middle of the panel to count at all, and of those that
// do the nearest wins.
TEST_F(SchematicTest, TheSelectionIsTheNearestItemThatReachesTheCentre) {
    // At scale 10 with (0, 0) at the centre, a box at (-430 + 10 d, -300) lies d from it.
    const auto box = [](std::int32_t d, std::int32_t machine = 5) {
        return SchematicItem{static_cast<std::int16_t>(-430 + 10 * d), -300, machine};
    };
    const auto node = [](std::int32_t d, std::int32_t entry = 3) {
        return SchematicItem{static_cast<std::int16_t>(-730 + 10 * d), -600, entry};
    };
    // The Energy Grid is machine 1, and its distance is divided by three: at 27 it counts as 9 and
    // beats the box at 10. At 120 a box no longer reaches the centre, but a node still does, as
    // its own box is larger.
    const struct {
        const char* name;
        std::vector<SchematicItem> boxes, markers, nodes;
        std::int32_t kind, record;
    } cases[] = {
        {"the nearest box", {box(10), box(-5), box(7)}, {}, {}, 1, 1},
        {"the Energy Grid at a third", {box(10), box(27, 1)}, {}, {}, 1, 1},
        {"the first found on a tie", {box(10), box(-10)}, {}, {}, 1, 0},
        {"a marker nearer than a box", {box(10)}, {box(-4)}, {}, 2, 0},
        {"a box that misses the central square", {box(120)}, {}, {}, 0, kNoSelection},
        {"a node picture nearer than a box", {box(10)}, {}, {node(5)}, 3, 0},
        {"a node's own box reaches the centre", {}, {}, {node(120)}, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchematicLayout l;
        l.boxes = c.boxes;
        l.markers = c.markers;
        l.nodes = c.nodes;
        Start(l);
        // This has to follow Start, which opens the schematic with a view of its own. The
        // distances in the table hold only at scale 10.
        CentreOnOrigin(10);
        const SchematicSelection s = SelectNearest();
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.record, c.record);
    }
}

// One character is typed in each frame with an underscore after it, and each one clicks. The
// selection's blip sounds once for each new item, not for each frame it stays selected.
TEST_F(SchematicTest, TheCaptionIsTypedAfterEachNewSelection) {
    SchematicLayout l;
    l.boxes = {{-430, -300, 3}, {4000, -300, 1}};
    Start(l);
    CentreOnOrigin(10);
    // A reference to the driver's own list, so sounds played by later frames appear in it without
    // fetching it again.
    std::vector<SoundRequest>& plays = w->sound.driver().plays;
    const auto playsOf = [&](std::int32_t sample) {
        std::vector<SoundRequest> of;
        for (const SoundRequest& r : plays)
            if (r.sample == kSampleBankFirst + static_cast<ResourceId>(sample)) of.push_back(r);
        return of;
    };
    // Drops whatever was played while the world was starting, so the counts below belong to the
    // caption alone.
    plays.clear();
    Frame();
    // The selection's blip (sample 5) at 790: the effect volume 2048 keeps it, and the driver's
    // volume is 15 times the sample's.
    ASSERT_EQ(playsOf(5).size(), 1u);
    EXPECT_EQ(playsOf(5)[0].left, 790 * 15);
    EXPECT_STREQ(g_Schematic.caption, "P_");
    Frame();
    Frame();
    EXPECT_STREQ(g_Schematic.caption, "Pum_");
    Frame();
    EXPECT_STREQ(g_Schematic.caption, "Pump_") << "whole after as many frames as characters";
    // A key click (sample 4) at 1220 for each character typed.
    ASSERT_EQ(playsOf(4).size(), 4u);
    EXPECT_EQ(playsOf(4)[3].left, 1220 * 15);
    EXPECT_EQ(playsOf(4)[3].loop, 0);
    // Then the underscore shows in 5 frames of every 9.
    std::string blink;
    // Eighteen frames are two full rounds of nine. The frame that typed the last character was
    // already the first of the five with the underscore, so only four more follow before the first
    // gap.
    for (std::int32_t f = 0; f < 18; ++f) {
        Frame();
        blink += g_Schematic.caption[4] == '_' ? '_' : '.';
    }
    EXPECT_EQ(blink, "____...._____...._");
    EXPECT_EQ(playsOf(4).size(), 4u);
    // Another item: the caption starts again.
    g_Schematic.originX = 128 - 443;
    Frame();
    EXPECT_STREQ(g_Schematic.caption, "G_");
    // The list was not cleared in between: one blip belongs to the Pump and one to the Grid.
    EXPECT_EQ(playsOf(5).size(), 2u);
}

// The selected item gives a number, and link number - 1 of page 1 gives the page to open. A box
// uses its machine number, 3 to page 203; a node uses 108 plus its entry, 111 to page 311.
TEST_F(SchematicTest, OkOpensTheSelectedMachinesPage) {
    tk::HypertextDescription pages = IndexPages();
    // Page 1's link m - 1 leads to page 200 + m.
    std::string text;
    // All 112 links are made, not only the two the cases use, because a link is found by its place
    // in the list.
    for (std::uint16_t m = 1; m <= 112; ++m) {
        pages.pages[1].links.push_back({static_cast<std::uint32_t>(text.size() + 1),
                                        {static_cast<std::uint16_t>(200 + m), 0, 0, 0}});
        text += tk::LinkText("m") + " ";
    }
    pages.pages[1].text = text;
    pages.pages[203].text = "Pump page";
    pages.pages[311].text = "Node page";
    const struct {
        std::vector<SchematicItem> boxes, nodes;
        std::int32_t chosen;
        const char* shown;
    } cases[] = {{{{-430, -300, 3}}, {}, 3, "Pump page"},
                 {{}, {{-730, -600, 3}}, 111, "Node page"}};
    for (const auto& c : cases) {
        SchematicLayout l;
        l.boxes = c.boxes;
        l.nodes = c.nodes;
        Start(l, pages);
        // The schematic is entered from the terminal, through the first page's link, so that there
        // is a page for Back to return through.
        TerminalWorld::Open();
        FollowPageLink(0);
        TerminalWorld::Frames(3);
        ASSERT_EQ(CurrentHudMode(), HUD_SCHEMATIC);
        CentreOnOrigin(10);
        // OK acts on the selection, and the selection is made while a frame is drawn, so one frame
        // must pass after the view has moved.
        TerminalWorld::Frame();
        std::vector<SoundRequest>& plays = w->sound.driver().plays;
        // Cleared just before the key, so that the first sound in the list is the one OK caused.
        plays.clear();
        TerminalWorld::Press(10);
        // The confirm tone (sample 7) at 2500.
        ASSERT_FALSE(plays.empty());
        EXPECT_EQ(plays.front().sample, kSampleBankFirst + 7);
        EXPECT_EQ(plays.front().left, 2500 * 15);
        EXPECT_EQ(g_Schematic.chosen, c.chosen);
        EXPECT_EQ(CurrentHudMode(), HUD_TERMINAL);
        TerminalWorld::Frames(3);
        EXPECT_EQ(TerminalWorld::Shown(), c.shown);
        // Back: the schematic again, as it was left.
        TerminalBack();
        TerminalWorld::Frames(3);
        EXPECT_EQ(CurrentHudMode(), HUD_SCHEMATIC);
        // Opening afresh would give scale 170, so 10 shows that the view was kept while the page
        // was open.
        EXPECT_EQ(g_Schematic.scale, 10);
    }
}

// The state is looked at before the output: missing, unpowered and failed each have a fixed
// colour, even for machines 42 to 45.
TEST(Schematic, MachineColoursFollowTheStateAndOutput) {
    // Below 128 red falls as 255 - 2 o while blue rises as 2 o: output 40 gives 175 and 80.
    // Machines 42 to 45 have a fixed blue of 128. At 255 the green sum is 269, which 8 bits cut to
    // 13.
    const struct {
        std::int32_t machine;
        std::uint8_t state, output;
        Rgb colour;
    } cases[] = {
        {5, 0x14, 200, {255, 0, 0}},    // missing
        {5, 0x08, 200, {50, 10, 0}},    // unpowered
        {5, 0x01, 200, {150, 50, 0}},   // failed
        {5, 0x00, 0, {150, 50, 0}},     // no output
        {5, 0x00, 40, {175, 15, 80}},   // below 128
        {5, 0x02, 127, {1, 15, 254}},   // grid-fed counts for nothing here
        {5, 0x00, 128, {0, 15, 255}},   // from 128
        {5, 0x00, 255, {0, 13, 64}},    // 2 o - 241 and o / 2 - 2 o + 447, in 8 bits
        {42, 0x00, 40, {175, 15, 128}}, // machines 42 to 45
        {45, 0x00, 200, {128, 128, 128}}, {43, 0x08, 200, {50, 10, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MachineColour(c.machine, c.state, c.output), c.colour)
            << c.machine << " " << int{c.state} << " " << int{c.output};
}

// Eight frames are enough to tell the speeds apart: 2, 4, 6 and 8 steps are one every fourth
// frame, one every second, three in four and one each frame. The outputs 25 and 26, 48 and 49, 180
// and 181 stand on either side of a change.
TEST(Schematic, PipesFlowFasterWithMoreOutput) {
    const struct {
        std::uint8_t output;
        std::uint8_t phase; // after 8 frames
    } cases[] = {{25, 0}, {26, 2}, {48, 2}, {49, 4}, {96, 6}, {180, 6}, {181, 8}};
    for (const auto& c : cases) {
        // The phase adds up from call to call, so each case needs a view whose phases are 0. The
        // last case is not cleared: its 8 and the 8 frames after the loop make 16, which wraps to
        // 0.
        g_Schematic = SchematicView();
        for (std::int32_t f = 0; f < 8; ++f)
            AdvancePipeFlow(3, c.output);
        EXPECT_EQ(g_Schematic.flowPhase[3], c.phase) << int{c.output};
    }
    // The phase wraps after 15.
    for (std::int32_t f = 0; f < 8; ++f)
        AdvancePipeFlow(3, 181);
    EXPECT_EQ(g_Schematic.flowPhase[3], 0);
    g_Schematic = SchematicView();
}

// Entries 3 and 4 get different grid bytes at the same place, so any difference in their angles
// comes from the byte.
TEST_F(SchematicTest, NodesTurnWithTheirLevelAndLabelsShowCloseUp) {
    SchematicLayout l;
    l.nodes = {{0, 0, 3}, {0, 0, 4}};
    l.labels[0] = {0, 0, 3};
    Start(l);
    SetGridByte(3, 0x00);
    SetGridByte(4, 0xF0);
    CentreOnOrigin(170);
    Frame();
    Frame();
    EXPECT_EQ(g_Schematic.nodeAngles[3], 0);
    // Two frames turn this node back by 60 each. The angle is kept from 0 to 4095, so it reads
    // 3976 and not -120.
    EXPECT_EQ(g_Schematic.nodeAngles[4], (4096 - 120) & 4095);
    EXPECT_EQ(g_Schematic.labelsShown, 0) << "at scale 170";
    CentreOnOrigin(100);
    Frame();
    EXPECT_EQ(g_Schematic.labelsShown, 0) << "at scale 100";
    CentreOnOrigin(98);
    Frame();
    // Only the first label is set above, but all 20 labels of the layout are counted. The limit is
    // strict: 100 shows none, and 98 is the next scale a zoom step reaches.
    EXPECT_EQ(g_Schematic.labelsShown, 20) << "below 100, every label near the view";
}

TEST(Schematic, TextWidthsComeFromTheCaptionFont) {
    // The last row holds two bytes that are not printable ASCII and still take up width. Where
    // char is signed, \x80 is negative, so it cannot serve as a table index without being
    // converted.
    const struct {
        const char* text;
        std::int32_t width;
    } cases[] = {{"", 0},
                 {"(", 3},
                 {"z", 4},
                 {"@", 11},
                 {"W", 12},
                 {"Mi", 11},
                 {"Pump 7", 42},
                 {"#1", 10},
                 {"Hi, there.", 52},
                 {"Food & Recreation Node", 137},
                 {"a~b", 18},
                 {"\x7f\x80", 9}};
    for (const auto& c : cases)
        EXPECT_EQ(SchematicTextWidth(c.text), c.width) << c.text;
}

// Each case changes one word of a layout that is otherwise good, so the refusal can only come from
// that word.
TEST_F(SchematicTest, ADamagedLayoutIsRefusedOnce) {
    SchematicLayout good;
    good.boxes = {{0, 0, 3}};
    good.pipes = {{{0, 100}, {0, 0}, 3}};
    good.nodes = {{0, 0, 3}};
    const tk::Bytes base = tk::WriteSchematicLayout(good);
    // The header is made of 4-byte words, and PutSchematicWord takes a byte position.
    const auto word = [&](std::uint32_t k) { return 4 * k; };
    // The header word holds the position of the first pipe, and its point count lies 20 bytes
    // further on. Both 1 and 6 are refused there.
    const auto pipeCount = tk::SchematicHeaderWord(base, tk::kPipesWord) + 20;
    // The machine number follows the box's two 16-bit coordinates, hence 4 bytes in; a node's grid
    // entry lies at the same distance.
    const auto boxMachine = tk::SchematicHeaderWord(base, tk::kBoxesWord) + 4;
    const auto nodeEntry = tk::SchematicHeaderWord(base, tk::kNodesWord) + 4;
    const struct {
        const char* name;
        std::uint32_t at, value;
    } cases[] = {
        {"the boxes past the end", word(tk::kBoxCountWord), 100000},
        {"the labels past the end", word(tk::kLabelsWord),
         static_cast<std::uint32_t>(base.size() - 100)},
        {"a pipe of one point", pipeCount, 1},
        {"a pipe of six points", pipeCount, 6},
        {"a machine of 128", boxMachine, 128},
        {"a grid entry of 37", nodeEntry, 37},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, so the damage of one case does not reach the next and base is still whole for
        // the last check.
        tk::Bytes file = base;
        tk::PutSchematicWord(file, c.at, c.value);
        w.reset();
        w = std::make_unique<TerminalWorld>(tk::WriteHypertextFile(IndexPages()), false, file);
        OpenSchematic();
        CentreOnOrigin(10);
        Frame();
        Frame();
        EXPECT_FALSE(g_Schematic.valid);
        // A box and a node lie at the origin, where the view is centred, yet nothing may be
        // selected from a refused layout.
        EXPECT_EQ(g_Schematic.record, kNoSelection);
        const std::string errors = w->Errors();
        EXPECT_NE(errors.find("SCEMATIC.PSX refused"), std::string::npos) << errors;
        // Two frames were drawn, but the first and the last "refused" are the same one, so the
        // second frame did not report it again.
        EXPECT_EQ(errors.find("refused"), errors.rfind("refused")) << "once";
    }
    w.reset();
    w = std::make_unique<TerminalWorld>(tk::WriteHypertextFile(IndexPages()), false, base);
    CentreOnOrigin(10);
    Frame();
    // The last damaged case left this false, so the good file has to be taken anew after a refusal
    // for it to be true.
    EXPECT_TRUE(g_Schematic.valid);
}

} // namespace
} // namespace world_test
