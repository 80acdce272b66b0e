// A character too tired to go on, stepped as the crew step does it with its routine and its
// walker: the sleeping routine, started again at every activity step while the tiredness lasts,
// still takes it home to lie down, and once an hour's rest brings the tiredness back to the
// limit the routine holds.
#include <gtest/gtest.h>

#include <string>

#include "activity_world.h"
#include "crew/crew_step.h"
#include "crew/routines.h"

namespace world_test {
namespace {

using TiredCrew = ActivityWorld;

TEST_F(TiredCrew, GoHomeToSleepAndStayThereOnceRested) {
    // Leisure routines 0..8 halt; routine 9 goes home (Location 22, the dock's cell 3) unless
    // there, and lies down (animation 5) for 1440 units.
    std::string source;
    for (std::int32_t p = 0; p < 9; ++p)
        source += "routine leisure " + std::to_string(p) + " l" + std::to_string(p) +
                  "\n  halt\nend\n";
    LoadScripts(source + "routine leisure 9 sleep\n"
                         "  if where(owner) != asloc(prop(owner, 5))\n"
                         "    order 1, owner, 10, asloc(prop(owner, 5)), 0, 0\n  end\n"
                         "  order 1, owner, 19, 5, 1440\nend\n");
    Character& ch = Stand(3, kDock, 0, 1);
    ch.home = 22;
    ch.vitality = 100;
    ch.tiredness = 230;
    ch.shift.dayOffset = 20000; // at leisure
    SetRoutine(3, 1, 0);
    // A frame of the crew: the scripts, every eighth frame the activity step, the walker.
    std::int32_t frame = 0;
    auto frames = [&](std::int32_t n) {
        for (std::int32_t f = 0; f < n; ++f, ++frame) {
            StepScripts();
            if (frame % 8 == 0) ActivityStep(ch);
            if (ch.walker.flags & WalkerFlag::kWalking) StepWalker(ch);
        }
    };
    frames(400);
    EXPECT_EQ(ch.ownScript.header, GetScript(assembled.numbers.at("sleep")));
    EXPECT_EQ(ch.position.cell, 3) << "at home";
    EXPECT_EQ(ch.figure.wantedAnimation, FigureAnimation::kLying);

    HourlyNeeds();
    EXPECT_EQ(ch.tiredness, 190);
    frames(400);
    EXPECT_EQ(ActivityType(ch.activityHead), ActivityKind::kPose) << "now the pose is held";
    EXPECT_EQ(ch.figure.wantedAnimation, FigureAnimation::kLying);
    EXPECT_EQ(ch.position.cell, 3);
}

} // namespace
} // namespace world_test
