// The power priority list and the machine status panel over the terminal's test world: the
// cursor, the moves that reorder the live priority table and so the power sharing, leaving the
// list, and the tanks that the status panels read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/screen_text.h"
#include "terminal_world.h"
#include "world/items.h"
#include "world/player_motion.h"

namespace world_test {
namespace {

constexpr const char* kNames[13] = {"",      "Node1", "Node2", "Node3",  "Node4",  "Node5", "Node6",
                                    "Node7", "Node8", "Node9", "Node10", "Node11", "Node12"};

class PriorityListTest : public ::testing::Test {
protected:
    PriorityListTest() : w(tk::WriteHypertextFile(IndexPages())) {
        for (std::int32_t e = 1; e <= 12; ++e)
            g_ItemKinds[108 + e].name = kNames[e];
        g_PriorityList = PriorityList();
    }
    ~PriorityListTest() override {
        for (std::int32_t e = 1; e <= 12; ++e)
            g_ItemKinds[108 + e].name = nullptr;
        g_PriorityList = PriorityList();
    }
    // A frame of the list with these keys held (and pressed when they were not held before).
    void Frame(std::uint32_t held = 0) {
        g_Pad.pressed = held & ~g_Pad.held;
        g_Pad.held = held;
        DrawPriorityList(nullptr, 0);
    }
    static std::uint32_t Key(std::int32_t word) { return g_ControlWords.words[word]; }
    static std::vector<std::int32_t> Order() {
        std::vector<std::int32_t> order;
        for (std::int32_t c = 1; c <= 12; ++c)
            order.push_back(PowerPriority(c));
        return order;
    }
    // The list's texts as they stand: name and line per shown position.
    static std::string Texts() {
        std::string out;
        for (std::int32_t i = 0; i < kPriorityShown; ++i) {
            const TextItem* item =
                g_PriorityList.texts[i] >= 0 ? TextItemAt(g_PriorityList.texts[i]) : nullptr;
            out += item == nullptr ? "-" : std::to_string(item->y);
            out += ' ';
        }
        return out;
    }

    TerminalWorld w;
    const std::uint32_t down = Key(kBackwardsWord);
    const std::uint32_t up = Key(kForwardsWord);
    const std::uint32_t ok = Key(10);
};

TEST_F(PriorityListTest, TheCursorWrapsOverTheFirstTenConsumers) {
    Frame();
    EXPECT_TRUE(g_PriorityList.active);
    EXPECT_EQ(g_WorldState, WS_PRIORITY);
    EXPECT_EQ(g_PriorityList.texts[0], -1) << "the cursor's line is printed each frame";
    for (std::int32_t i = 1; i < kPriorityShown; ++i)
        EXPECT_GE(g_PriorityList.texts[i], 0) << i;
    Frame(up);
    EXPECT_EQ(g_PriorityList.cursor, 9);
    Frame();
    Frame(down);
    EXPECT_EQ(g_PriorityList.cursor, 0);
    Frame();
    EXPECT_GE(g_PriorityList.texts[9], 0);
    EXPECT_EQ(g_PriorityList.texts[0], -1);
}

TEST_F(PriorityListTest, AMoveLastsTwelveFramesThenSwapsTheEntries) {
    Frame();
    Frame(down);
    Frame();
    ASSERT_EQ(g_PriorityList.cursor, 1);
    Frame(ok);
    Frame(ok | down); // the move starts
    for (std::int32_t f = 1; f < kPriorityMoveFrames - 1; ++f) {
        Frame(ok);
        ASSERT_EQ(Order()[1], 2) << f;
    }
    EXPECT_EQ(Order(), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    Frame(ok);
    EXPECT_EQ(Order(), (std::vector<std::int32_t>{1, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(g_PriorityList.cursor, 2) << "the cursor follows its consumer";
    EXPECT_EQ(Texts(), "1 13 - 37 49 61 73 85 97 109 ") << "the texts made again in place";
    // The last shown position moves no further down: 11 and 12 keep their places.
    g_PriorityList.cursor = 9;
    for (std::int32_t f = 0; f < 30; ++f)
        Frame(ok | down);
    EXPECT_EQ(Order()[9], 10);
    EXPECT_EQ(Order()[10], 11);
    EXPECT_EQ(Order()[11], 12);
}

TEST_F(PriorityListTest, AHeldKeyGoesOnAndTheOppositeKeyTurnsAMoveBack) {
    Frame();
    Frame(ok);
    // Held down for two moves and a frame: the first consumer is third.
    for (std::int32_t f = 0; f < 2 * kPriorityMoveFrames + 1; ++f)
        Frame(ok | down);
    EXPECT_EQ(Order()[2], 1);
    EXPECT_EQ(g_PriorityList.cursor, 2);
    EXPECT_EQ(g_PriorityList.moveFrames, kPriorityMoveFrames - 1) << "a third move under way";
    // Up for 4 frames: the move turns back and takes as many frames as it had made.
    for (std::int32_t f = 0; f < 3; ++f)
        Frame(ok | down);
    EXPECT_EQ(g_PriorityList.moveFrames, kPriorityMoveFrames - 4);
    Frame(ok | up);
    EXPECT_TRUE(g_PriorityList.reversed);
    EXPECT_EQ(g_PriorityList.moveFrames, 3);
    Frame(ok);
    Frame(ok);
    Frame(ok);
    EXPECT_EQ(g_PriorityList.direction, 0);
    EXPECT_EQ(Order()[2], 1) << "turned back: no swap";
    EXPECT_EQ(Order()[3], 4);
    EXPECT_EQ(g_PriorityList.cursor, 2);
}

TEST_F(PriorityListTest, ThePowerIsSharedInTheNewOrder) {
    for (std::int32_t e = 1; e <= 12; ++e)
        SetGridByte(e, 15);
    g_SystemsRun.powerAvailable = 20;
    AllocatePower();
    EXPECT_EQ(GridByte(1) >> 4, 15);
    EXPECT_EQ(GridByte(2) >> 4, 5);
    Frame();
    Frame(down);
    Frame(ok);
    for (std::int32_t f = 0; f < kPriorityMoveFrames; ++f)
        Frame(ok | up);
    Frame();
    ASSERT_EQ(Order()[0], 2);
    AllocatePower();
    EXPECT_EQ(GridByte(2) >> 4, 15);
    EXPECT_EQ(GridByte(1) >> 4, 5);
    EXPECT_EQ(GridByte(3) >> 4, 0);
}

TEST_F(PriorityListTest, LeavingDeletesTheTextsAndLetsThePlayerWalk) {
    Frame();
    const std::int32_t item = g_PriorityList.texts[3];
    ASSERT_GE(item, 0);
    DrawPriorityList(nullptr, 1);
    EXPECT_FALSE(g_PriorityList.active);
    EXPECT_EQ(g_WorldState, WS_WALK);
    for (std::int32_t t : g_PriorityList.texts)
        EXPECT_EQ(t, -1);
    // Through the HUD: Cancel leaves the list for the terminal's page before.
    TerminalWorld::Open();
    FollowPageLink(1);
    TerminalWorld::Frames(4);
    ASSERT_EQ(CurrentHudMode(), HUD_PRIORITY);
    EXPECT_TRUE(g_PriorityList.active);
    TerminalWorld::Press(kCancelWord);
    EXPECT_FALSE(g_PriorityList.active);
    EXPECT_EQ(CurrentHudMode(), HUD_TERMINAL);
    EXPECT_EQ(g_WorldState, WS_SCREEN);
}

TEST(MachineStatus, TheFillLevelIsTheTankTheMachineFills) {
    const struct {
        std::int32_t machine, tank;
    } cases[] = {{84, 0}, {85, 1}, {89, 2}, {83, -1}, {1, -1}, {108, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(StatusPanelTank(c.machine), c.tank) << c.machine;
}

} // namespace
} // namespace world_test
