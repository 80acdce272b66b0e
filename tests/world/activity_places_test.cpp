// Activities that take a character somewhere and keep it there, stepped with its walker on the
// walkers' decks: going to a Location, to a route place, holding a pose, working a machine
// between job points, giving up in a crowd, a script placing a character, and where a
// character's duty lies.
#include <gtest/gtest.h>

#include "activity_world.h"
#include "cleared_records.h"
#include "crew/character.h"
#include "crew/crew_records.h"
#include "crew/deck_lists.h"
#include "crew/shift.h"
#include "port/geometry_unit.h"
#include "port/graphics_glue.h"
#include "port/prim_records.h"
#include "shell/game_config.h"
#include "world/items.h"
#include "world/station_systems.h"
#include "world/world_pending.h"
#include "world/world_state.h"

namespace world_test {
namespace {

using Activities = ActivityWorld;

// Steps while the walker walks; the steps taken.
std::int32_t StepWhileWalking(Character& ch, std::int32_t steps) {
    std::int32_t n = 0;
    for (; n < steps && (ch.walker.flags & WalkerFlag::kWalking); ++n)
        ActivityWorld::Step(ch);
    return n;
}

TEST_F(Activities, GoingToALocationWalksThereAndWaits) {
    Character& ch = Stand(3, kDock, 0, 1);
    Order(ActivityKind::kGoTo, 3, 22, kCell3);
    Step(ch);
    EXPECT_EQ(ch.conversation.doingKind, 4);
    EXPECT_EQ(ch.conversation.doingTopic[0], 0x8000 | 22);
    EXPECT_EQ(ch.walker.target, 2) << "the Location's place";
    EXPECT_GT(StepWhileWalking(ch, 400), 0);
    // 150 frames of waiting, 8 a step: the step that saw the arrival was the first.
    EXPECT_EQ(StepUntilDone(ch, 100), 18);
    EXPECT_EQ(ch.position.cell, 3);
    EXPECT_EQ(ch.conversation.doingKind, 15);
}

TEST_F(Activities, GoingToARoutePlaceStaysItsSteps) {
    Character& ch = Stand(3, kDock, 0, 1);
    Order(ActivityKind::kGoToPlace, 3, 20, kDock << 8 | 7, 2);
    Step(ch);
    EXPECT_EQ(ch.conversation.doingTopic[0], 0x8000 | 20);
    StepWhileWalking(ch, 400);
    EXPECT_EQ(ch.walker.place, 7);
    EXPECT_EQ(ch.figure.wantedAnimation, 3) << "the place's own animation";
    // Two steps of staying, and the one that ends it.
    EXPECT_EQ(StepUntilDone(ch, 100), 3);
}

// A pose holds its animation, halted, until its units of the actor's own time have passed,
// counted round the day; with no duration it lasts until it is removed.
TEST_F(Activities, APoseEndsWhenItsUnitsHavePassedRoundTheDay) {
    const struct Case {
        const char* name;
        std::int32_t start;
        std::int32_t duration;
        std::int32_t now;
        bool done;
    } cases[] = {
        {"no duration", 100, 0, 30000, false},
        {"not yet", 100, 200, 300, false},
        {"passed", 100, 200, 301, true},
        {"begun before midnight, not yet", 34500, 200, 140, false},
        {"begun before midnight, passed", 34500, 200, 141, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InitActivityPool();
        Character& ch = Stand(3, kDock, 0, 1);
        ch.shift.dayOffset = 1000;
        g_GameClock.unitOfDay = (c.now - 1000 + kDayUnits) % kDayUnits;
        Order(ActivityKind::kPose, 3, FigureAnimation::kLying, c.duration, c.start & 0xFF,
              c.start >> 8);
        Step(ch);
        EXPECT_NE(ch.walker.flags & WalkerFlag::kHalted, 0);
        EXPECT_EQ(ch.figure.wantedAnimation, FigureAnimation::kLying);
        EXPECT_EQ(ch.activityHead == kNoActivity, c.done);
        ReleasePlace(kDock, ch.walker.place);
        ClearCharacter(ch, 3);
    }
}

// Job 0's points: place 2 (value 3, so 96 frames of work) and place 7 (value 5, 160 frames).
TEST_F(Activities, MachineWorkGoesFromJobPointToJobPoint) {
    Character& ch = Stand(3, kDock, 0, 1);
    const std::uint16_t at = Order(ActivityKind::kWorkMachine, 3, 0);
    Activity& work = Record(at);
    g_OperatorSkill[1] = 200;
    Step(ch);
    EXPECT_EQ(ch.conversation.doingKind, 10);
    EXPECT_EQ(ch.walker.target, 2);
    EXPECT_EQ(ch.shift.countdown, 96);
    StepWhileWalking(ch, 400);
    Step(ch);
    EXPECT_EQ(work.State(), 30u) << "working at the first point";
    EXPECT_EQ(ch.shift.operatingFlag, 1);
    EXPECT_NE(g_OperatorSkill[1], 200) << "the worker operates job 0's machine 1";
    std::int32_t n = 0;
    for (; n < 40 && work.State() == 30u; ++n)
        Step(ch);
    EXPECT_EQ(n, 11);
    EXPECT_EQ(work.State(), 31u) << "on to the next point";
    EXPECT_EQ(ch.walker.target, 7);
    EXPECT_EQ(ch.shift.countdown, 160);
    EXPECT_EQ(ch.shift.operatingFlag, 0);
    EXPECT_EQ(g_OperatorSkill[1], g_MachineSkillBase);

    // Someone stands on place 7: the worker waits aside for 80 frames, then goes on round.
    TakePlace(kDock, 7);
    StepWhileWalking(ch, 400);
    Step(ch);
    EXPECT_EQ(work.State(), 32u);
    EXPECT_NE(ch.walker.flags & WalkerFlag::kHalted, 0);
    for (n = 0; n < 40 && work.State() == 32u; ++n)
        Step(ch);
    EXPECT_EQ(n, 10);
    EXPECT_EQ(ch.walker.target, 2);
    EXPECT_NE(ch.activityHead, kNoActivity) << "work without a limit goes on";
}

TEST_F(Activities, MachineWorkEndsAfterItsTimeOrOffDuty) {
    // A limited time: 16 frames of work once there.
    Character& ch = Stand(3, kDock, 0, 1);
    Order(ActivityKind::kWorkMachine, 3, 0, 0, 16, 1);
    g_OperatorSkill[1] = 200;
    Step(ch);
    StepWhileWalking(ch, 400);
    Step(ch);
    EXPECT_EQ(ch.shift.operatingFlag, 1);
    EXPECT_EQ(StepUntilDone(ch, 10), 1);
    EXPECT_EQ(ch.shift.operatingFlag, 0);
    EXPECT_EQ(g_OperatorSkill[1], g_MachineSkillBase);

    // Without a limit, past the working half of the own day: done at once, without walking.
    g_GameClock.unitOfDay = kHalfDayUnits + 1;
    Order(ActivityKind::kWorkMachine, 3, 0);
    Step(ch);
    EXPECT_EQ(ch.activityHead, kNoActivity);
    EXPECT_EQ(ch.walker.flags & WalkerFlag::kWalking, 0);
}

// A routine's walk in the actor's leisure hours gives up where a crowd is: a deck that lists
// more than 14 characters, or more than 4 others in the cell it arrives in.
TEST_F(Activities, RoutineWalksInLeisureHoursAvoidCrowds) {
    const struct Case {
        const char* name;
        std::int32_t routine;
        std::int32_t ownTime;
        std::int32_t units;
        std::int32_t listed; // on the dock's list, the walker among them
        std::int32_t inCell; // others standing in the arrival cell
        bool givesUpOnTheWay;
        bool givesUpThere;
    } cases[] = {
        {"a crowded deck", 1, 20000, 20000, 15, 0, true, false},
        {"fourteen listed", 1, 20000, 20000, 14, 0, false, false},
        {"an order, not the routine", 0, 20000, 20000, 15, 5, false, false},
        {"on duty", 1, 10000, 20000, 15, 5, false, false},
        {"at night", 1, 28800, 20000, 15, 5, false, false},
        {"the game's first units", 1, 20000, 30, 15, 5, false, false},
        {"a crowded cell", 1, 20000, 20000, 6, 5, false, true},
        {"four others in the cell", 1, 20000, 20000, 5, 4, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InitActivityPool();
        ClearDeckLists();
        Character& ch = Stand(3, kDock, 0, 1);
        for (std::int32_t i = 1; i < c.listed; ++i) {
            Character& other = Ch(10 + i);
            other.position.Set(0, 0, i <= c.inCell ? 3 : 9, kDock);
            AddToDeckList(other, kDock);
        }
        g_GameClock.units = c.units;
        g_GameClock.unitOfDay = c.ownTime;
        Order(ActivityKind::kGoTo, 3, 22, kCell3, 0, 0, c.routine);
        Step(ch);
        Step(ch);
        EXPECT_EQ(ch.activityHead == kNoActivity, c.givesUpOnTheWay);
        if (!c.givesUpOnTheWay) {
            StepWhileWalking(ch, 400);
            Step(ch);
            Step(ch);
            EXPECT_EQ(ch.activityHead == kNoActivity, c.givesUpThere);
        }
        ReleasePlace(kDock, ch.walker.place);
        ClearCharacter(ch, 3);
        for (std::int32_t i = 1; i < c.listed; ++i) {
            ClearCharacter(Ch(10 + i), 10 + i);
        }
    }
}

// A script puts a character at a Location or at a deck and cell at once; one in a talk is asked
// to finish it first; a routine Activity at the head of the queue starts again from there.
TEST_F(Activities, AScriptPlacesACharacterAtOnce) {
    const struct Case {
        const char* args;
        std::int32_t cell;
        std::int32_t place;
        std::int32_t x;
        std::int32_t y;
    } cases[] = {
        {"loc 22", 3, 2, 1000, 1000},
        {"3, 9, 500, 3000", 9, 8, 0, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        InitActivityPool();
        Character& ch = Stand(3, kDock, 0, 1);
        Stand(4, kDock, 1, 1);
        LoadScripts(std::string("script s 1 on global when EV_SECOND runs 9 armed\n  cond always\n"
                                "  place char 3, ") +
                    c.args + "\nend\n");
        const std::uint16_t talk = Order(ActivityKind::kTalk, 3, 0, 0, 0, 0, 0, 4);
        const std::uint16_t routine = Order(ActivityKind::kGoTo, 3, 22, kCell3, 0, 0, 1);
        Record(routine).SetStarted(true);
        FireScriptWords(26, nullptr);
        StepScripts();
        EXPECT_EQ(ch.position.cell, 1) << "waits for the talk's end";
        EXPECT_EQ(ch.conversation.closing, 1);
        RemoveActivity(talk, ch);
        Record(routine).SetStarted(true);
        StepScripts();
        EXPECT_EQ(ch.position.deck, kDock);
        EXPECT_EQ(ch.position.cell, c.cell);
        EXPECT_EQ(ch.walker.place, c.place);
        EXPECT_EQ(ch.position.x, c.x);
        EXPECT_EQ(ch.position.y, c.y);
        EXPECT_FALSE(Record(routine).Started());
        ReleasePlace(kDock, ch.walker.place);
        ReleasePlace(kDock, Ch(4).walker.place);
        ClearDeckLists();
        for (const std::int32_t i : {3, 4}) {
            ClearCharacter(Ch(i), i);
        }
    }
}

// Placed by a script, the player leaves a talk, the inventory and the pointer first, and its
// talk with the partner ends; a map or a screen stays up.
TEST_F(Activities, AScriptPlacingThePlayerLeavesItsTalkMenus) {
    const struct Case {
        WorldState state;
        WorldState after;
        bool talkEnds;
    } cases[] = {
        {WS_TALK, WS_WALK, true},
        {WS_INVENTORY, WS_WALK, false},
        {WS_POINTER, WS_WALK, false},
        {WS_MAP, WS_MAP, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        InitActivityPool();
        // On the deck shown, so that the player is placed without a deck to load.
        g_CurrentDeck = kDock;
        const Character kept = Ch(kPlayerCharacter);
        Character& player = Stand(kPlayerCharacter, kDock, 0, 1);
        LoadScripts("script s 1 on global when EV_SECOND runs 9 armed\n  cond always\n"
                    "  place char 0, loc 22\nend\n");
        player.conversation.inTalk = 1;
        player.conversation.closing = 0;
        g_WorldState = c.state;
        FireScriptWords(26, nullptr);
        StepScripts();
        EXPECT_EQ(g_WorldState, c.after);
        EXPECT_EQ(player.conversation.closing, c.talkEnds ? 1 : 0);
        EXPECT_EQ(player.position.cell, 3);
        EXPECT_EQ(player.position.x, 1000);
        EXPECT_EQ(player.position.y, 1000);
        g_WorldState = WS_WALK;
        ReleasePlace(kDock, player.walker.place);
        ClearDeckLists();
        player = kept;
        // The frame begun for the player's new place lives in this test's memory.
        FreeOTag(g_OrderingTable, kOrderingTableSize);
        FreePrimitiveBuffers();
        FreeZTable();
    }
}

TEST_F(Activities, TheDutyPlaceIsTheWorkLocationInTheWorkingHalfElseHome) {
    g_Locations[kTeamWorkLocation[4]].deck = 5;
    g_Locations[kTeamWorkLocation[4]].cell = 12;
    g_Locations[30].deck = 2;
    g_Locations[30].cell = 7;
    const struct Case {
        const char* name;
        std::uint8_t active;
        std::uint8_t workTeam;
        std::uint16_t dayOffset;
        std::uint16_t place;
    } cases[] = {
        {"at work", 1, 4, 0, 5 << 8 | 12},
        {"at work with half a day's offset", 1, 4, kHalfDayUnits, 5 << 8 | 12},
        {"an offset past half a day", 1, 4, kHalfDayUnits + 1, 2 << 8 | 7},
        {"no work team", 1, kNoWorkTeam, 0, 2 << 8 | 7},
        {"an on-duty routine beyond the work teams", 1, 40, 0, 2 << 8 | 7},
        {"the highest work team byte", 1, 255, 0, 2 << 8 | 7},
        {"inactive", 0, 4, 0, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Character& ch = Ch(5);
        ch.active = c.active;
        ch.home = 30;
        ch.shift.workTeam = c.workTeam;
        ch.shift.dayOffset = c.dayOffset;
        EXPECT_EQ(GetDutyPlace(5), c.place);
    }
}

} // namespace
} // namespace world_test
