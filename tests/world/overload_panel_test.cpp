// The machine overload panel: the setting that Left and Right move at the node's machine panel,
// one step every second frame with the node item's condition and one script event a step, and
// the caution text that blinks only while the node's level is above 8.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "crew/character.h"
#include "crew/script_events.h"
#include "panel_world.h"
#include "world/hud.h"
#include "world/items.h"
#include "world/player_motion.h"
#include "world/station_systems.h"
#include "world/world_state.h"

namespace world_test {
namespace {

// Grid entry 3's panel up: the Medical Node, item instance and kind 111.
constexpr std::int32_t kNode = 3;
constexpr std::int32_t kNodeItem = 111;

class OverloadWorld : public PanelWorld {
public:
    OverloadWorld() {
        g_OverloadMachine = kNode;
        SetHudMode(HUD_OVERLOAD);
    }
    static std::int32_t Setting() { return GridByte(kNode) & 15; }
    static std::int32_t Level() { return GridByte(kNode) >> 4; }
};

TEST(OverloadPanel, HoldingRightOrLeftAtThePanelStepsTheSettingEverySecondFrame) {
    OverloadWorld w;
    g_WorldState = WS_MACHINE;
    const std::uint32_t right = PanelWorld::Word(kRightWord);
    const std::uint32_t left = PanelWorld::Word(kLeftWord);
    std::size_t events = 0;
    for (std::int32_t frame = 1; frame <= 40; ++frame) {
        SCOPED_TRACE(frame);
        PanelWorld::Frame(right);
        const std::int32_t b = std::min(15, (frame + 1) / 2);
        ASSERT_EQ(OverloadWorld::Setting(), b);
        EXPECT_EQ(OverloadWorld::Level(), 4) << "the level is kept";
        EXPECT_EQ(Instance(kNodeItem)->Quantity(), b * 100 / 15);
        const auto fired = PanelWorld::Events(kEventItemUsed);
        // A step on every odd frame up to 15, and one event with it.
        EXPECT_EQ(fired.size(), static_cast<std::size_t>(b));
        if (fired.size() > events) {
            const crew_pending::FiredEvent& e = fired.back();
            ASSERT_EQ(e.count, 4);
            EXPECT_EQ(
                (std::vector<int>{e.values[0].kind, e.values[0].value, e.values[1].kind,
                                  e.values[1].value, e.values[2].kind, e.values[2].value,
                                  e.values[3].kind, e.values[3].value}),
                (std::vector<int>{TaggedKind::kItem, kNodeItem, TaggedKind::kLocation, 0,
                                  TaggedKind::kCharacter, kPlayerCharacter, TaggedKind::kItem, 0}));
        }
        events = fired.size();
    }
    EXPECT_EQ(Instance(kNodeItem)->Quantity(), 100);

    // Left brings it down the same way, to 0 and no further.
    for (std::int32_t frame = 1; frame <= 40; ++frame)
        PanelWorld::Frame(left);
    EXPECT_EQ(OverloadWorld::Setting(), 0);
    EXPECT_EQ(Instance(kNodeItem)->Quantity(), 0);
    EXPECT_EQ(PanelWorld::Events(kEventItemUsed).size(), 30u);

    // Away from the machine panel the keys move nothing.
    g_WorldState = WS_WALK;
    for (std::int32_t frame = 1; frame <= 6; ++frame)
        PanelWorld::Frame(right);
    EXPECT_EQ(OverloadWorld::Setting(), 0);
    EXPECT_EQ(PanelWorld::Events(kEventItemUsed).size(), 30u);
}

TEST(OverloadPanel, TheCautionBlinksWithBitThreeOnlyAboveLevelEight) {
    for (const std::int32_t level : {0, 4, 8, 9, 12, 15}) {
        SCOPED_TRACE(level);
        OverloadWorld w;
        std::vector<bool> shown, expected;
        for (std::int32_t frame = 1; frame <= 40; ++frame) {
            SetGridByte(kNode, static_cast<std::uint8_t>(level << 4 | 5));
            const PanelFrame seen = PanelWorld::Frame();
            shown.push_back(seen.Shows(53, 12));
            expected.push_back(level > 8 && (frame & 8) == 0);
            // The bar: one segment of sheet 238 a level, under the node's picture.
            std::int32_t segments = 0;
            for (const DrawnPrim& q : seen.Of(PrimCode::kPolyFT4))
                segments += q.y0 == 20 ? 1 : 0;
            EXPECT_EQ(segments, level);
            ASSERT_EQ(seen.At(54, 10).size(), 1u);
            EXPECT_EQ(seen.At(54, 10)[0].glyphs, Glyphs("Medical Node"));
        }
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(OverloadWorld::Setting(), 5) << "nothing moves it while walking";
    }
}

} // namespace
} // namespace world_test
