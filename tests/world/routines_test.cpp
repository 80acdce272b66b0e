// Routines and needs: which script a routine number runs, the first routines by own time, a
// routine switched from its own script, the hourly needs and the needs that stop a character.
#include <string>

#include "crew/activities.h"
#include "crew/deck_lists.h"
#include "crew/routines.h"
#include "crew/shift.h"
#include "script_world.h"
#include "shell/game_config.h"
#include "support/file_test_support.h"
#include "world/game_clock.h"
#include "world/world_driver.h"

namespace script_test {
namespace {

// Fixture whose loaded routines report themselves through global 0: 100 and up is a duty routine,
// below 10 a leisure one, so a test can tell which script ran as well as which header was set.
class Routines : public ScriptWorld {
protected:
    // Duty routines at positions 0..21 and leisure routines at 0..9, each setting global 0 to
    // its position (duty + 100) and halting.
    void LoadRoutines() {
        std::string source;
        // The names "d0" to "d21" and "l0" to "l9" are what the tests pass to H() and N() to find
        // a script. Twenty-two duty scripts are needed because routine numbers 28 and 29 land on
        // positions 20 and 21.
        for (std::int32_t p = 0; p < 22; ++p)
            source += "routine duty " + std::to_string(p) + " d" + std::to_string(p) +
                      "\n  setglobal 0, " + std::to_string(100 + p) + "\n  halt\nend\n";
        for (std::int32_t p = 0; p < 10; ++p)
            source += "routine leisure " + std::to_string(p) + " l" + std::to_string(p) +
                      "\n  setglobal 0, " + std::to_string(p) + "\n  halt\nend\n";
        // The test's own scripts come last, so they take the next free positions, 22 for duty and
        // 10 for leisure. `extra` has to be set before this call; later changes have no effect on
        // the loaded file.
        Load(source + extra);
    }
    static Character& Ch(std::int32_t i) { return g_CrewState.characters[i]; }
    std::string extra;
};

TEST_F(Routines, ARoutineNumberRunsTheScriptAtItsListPosition) {
    LoadRoutines();
    Ch(3).active = 1;
    struct Case {
        std::int32_t routine, onDuty;
        const char* script;
    };
    // Duty numbers up to 19 are list positions as they stand, 20 to 27 share position 19, and from
    // 28 on the position is the number less 8: 28 gives d20, 29 gives d21. Leisure numbers are
    // positions directly.
    for (const Case& k :
         {Case{0, 1, "d0"}, Case{5, 1, "d5"}, Case{19, 1, "d19"}, Case{20, 1, "d19"},
          Case{23, 1, "d19"}, Case{27, 1, "d19"}, Case{28, 1, "d20"}, Case{29, 1, "d21"},
          Case{8, 0, "l8"}, Case{9, 0, "l9"}}) {
        SCOPED_TRACE(k.routine);
        SetRoutine(3, k.routine, k.onDuty);
        const ScriptInfo& own = Ch(3).ownScript;
        EXPECT_EQ(own.header, H(k.script));
        EXPECT_EQ(own.cursor, H(k.script) + kRoutineBodyOffset);
        EXPECT_EQ(own.owner, 3);
        if (k.onDuty) {
            // The team keeps the routine number and not the list position: routine 23 runs d19 but
            // leaves 23 here.
            EXPECT_EQ(Ch(3).shift.workTeam, k.routine);
        }
        EXPECT_TRUE(Ch(3).flags & CharacterFlag::kRoutineRunning);
        // No frame runs between the cases, so the former routine has not halted by itself; the
        // switch has to take it off the running scripts.
        EXPECT_EQ(Running(), std::vector<std::int32_t>{N(k.script)});
    }
    // Beyond the list's end: no script, said once, and the routine no longer runs.
    kalv::test::LibraryStreams streams;
    // The leisure list holds positions 0 to 9, so 10 is the first number with no script.
    SetRoutine(3, 10, 0);
    EXPECT_EQ(Ch(3).ownScript.header, kNoScriptHeader);
    EXPECT_FALSE(Ch(3).flags & CharacterFlag::kRoutineRunning);
    EXPECT_EQ(Running(), std::vector<std::int32_t>{});
    EXPECT_EQ(streams.error.Text(), "SetRoutine : character 3 has no routine 10\n");
    // With no script header there is nothing to start, even though the character is idle and
    // active.
    StartRoutineIfIdle(Ch(3));
    EXPECT_EQ(Running(), std::vector<std::int32_t>{});
    SetRoutine(3, 1, 0);
    EXPECT_EQ(Running(), std::vector<std::int32_t>{N("l1")}) << "a later routine starts again";
}

// The rows sit on both sides of each limit of the own time: duty lasts through 17280, a drawn
// leisure routine is given from 17281 through 28800, and l8 from 28801. A character without a work
// team gets a draw even at time 100, where the others are on duty.
TEST_F(Routines, TheFirstRoutinesFollowEachOwnTime) {
    LoadRoutines();
    struct Case {
        std::int32_t character, team, ownTime;
        const char* script; // null: one of the leisure draws
        std::int32_t workTeam;
    } cases[] = {
        {2, 4, 100, "d4", 4},
        {3, 4, 17280, "d4", 4},
        {4, 4, 17281, nullptr, 4},
        {5, 4, 28800, nullptr, 4},
        {6, 4, 28801, "l8", 4},
        {7, kNoWorkTeam, 100, nullptr, kNoWorkTeam},
        {8, kNoWorkTeam, 30000, "l8", kNoWorkTeam},
    };
    // With the clock at zero the own time is the day offset alone, so the offsets below are the
    // exact limits under test.
    g_GameClock.unitOfDay = 0;
    for (const Case& k : cases) {
        Ch(k.character).active = 1;
        Ch(k.character).shift.workTeam = static_cast<std::uint8_t>(k.team);
        Ch(k.character).shift.dayOffset = static_cast<std::uint16_t>(k.ownTime);
    }
    StartRoutines();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.character);
        const std::uint32_t header = Ch(k.character).ownScript.header;
        if (k.script != nullptr) {
            EXPECT_EQ(header, H(k.script));
        } else {
            bool drawn = false;
            // The draw may give any entry of the table, so the test accepts each of them and pins
            // no single one.
            for (const std::uint8_t choice : kLeisureChoice)
                drawn = drawn || header == H("l" + std::to_string(choice));
            EXPECT_TRUE(drawn);
        }
        // The given routine must not overwrite the team: characters 4 to 6 start at leisure and
        // still keep team 4 for their next duty.
        EXPECT_EQ(Ch(k.character).shift.workTeam, k.workTeam);
    }
    EXPECT_EQ(Running(), std::vector<std::int32_t>{}) << "none runs until all are given";
}

TEST_F(Routines, ARoutineSwitchedFromItsOwnScriptGoesOnInTheNewOne) {
    // Global 1 is the marker: it would become 5 only if the old script ran on past its own duty
    // command.
    extra = "routine duty 22 switch\n  duty char 3, 1\n  setglobal 1, 5\n  halt\nend\n";
    LoadRoutines();
    Ch(3).active = 1;
    SetRoutine(3, 30, 1); // list position 22
    ASSERT_EQ(Ch(3).ownScript.header, H("switch"));
    Frames(3);
    EXPECT_EQ(Global(0), Int(101)) << "the new routine ran";
    EXPECT_EQ(Global(1), 0u) << "the old one did not go on";
    EXPECT_EQ(Ch(3).shift.workTeam, 1);
    EXPECT_EQ(Running(), std::vector<std::int32_t>{N("d1")});
}

// A routine whose bytecode goes wrong is taken off the running scripts with one line, and the
// character's next routine starts as any other.
TEST_F(Routines, ARoutineThatGoesWrongStopsAndTheNextRoutineStarts) {
    extra = "routine duty 22 broken\n  bytes 2\nend\n";
    LoadRoutines();
    Ch(3).active = 1;
    kalv::test::LibraryStreams streams;
    SetRoutine(3, 30, 1);
    // SetRoutine takes the script without running its bytecode, so the bad body shows only when
    // the first frame executes it.
    ASSERT_EQ(Running(), std::vector<std::int32_t>{N("broken")});
    Frames(1);
    EXPECT_EQ(Running(), std::vector<std::int32_t>{});
    EXPECT_FALSE(Ch(3).flags & CharacterFlag::kRoutineRunning);
    EXPECT_NE(streams.error.Text().find("ends at offset"), std::string::npos);
    SetRoutine(3, 1, 0);
    EXPECT_EQ(Running(), std::vector<std::int32_t>{N("l1")});
    Frames(1);
    EXPECT_EQ(Global(0), Int(1)) << "the next routine ran";
}

// A routine that runs to its end falls back to leisure routine 0 and goes on there, from its
// body, whatever script follows the ended one in the file.
TEST_F(Routines, ARoutineThatEndsGoesOnInLeisureRoutineZero) {
    // The first script has no halt and so runs off its end. The second follows it in the file and
    // would turn global 1 from 5 to 6 if execution simply carried on into the next bytes.
    extra = "routine duty 22 ends\n  setglobal 1, 5\nend\n"
            "routine leisure 10 after\n  setglobal 1, 6\n  halt\nend\n";
    LoadRoutines();
    Ch(3).active = 1;
    SetRoutine(3, 30, 1);
    ASSERT_EQ(Ch(3).ownScript.header, H("ends"));
    Frames(3);
    EXPECT_EQ(Global(1), Int(5));
    EXPECT_EQ(Global(0), Int(0)) << "leisure routine 0 ran";
    EXPECT_EQ(Ch(3).ownScript.header, H("l0"));
    EXPECT_EQ(Global(1), Int(5)) << "and nothing after the ended routine ran";
}

// A switch finds the character's routine talk at the head of its queue. When the routine waits
// at the talk's end, at a line or at a meeting, the talk is finished first, and when it was all
// the character had the routine stays; at any other command the switch goes through.
TEST_F(Routines, ARoutineTalkItsScriptWaitsOnIsFinishedFirst) {
    const struct Case {
        const char* waitsAt;
        bool finished;
    } cases[] = {
        {"waittalk", true},
        {"sayline char 3, int 0", true},
        {"meet char 3, char 4, int 1, int 12, int 0, int 0, int 5", true},
        {"setglobal 2, 1", false},
    };
    Ch(3).active = 1;
    Ch(4).active = 1;
    for (const Case& c : cases) {
        extra = std::string("routine leisure 10 talker\n  ") + c.waitsAt + "\n  halt\nend\n";
        LoadRoutines();
        InitActivityPool();
        for (const bool alone : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.waitsAt << (alone ? ", alone" : ", then a walk"));
            // No frame is run after this, so the talker's cursor still stands at its first
            // command, the one under test, when the second SetRoutine looks at it.
            SetRoutine(3, 10, 0);
            ActivitySpec talk;
            talk.type = ActivityKind::kTalk;
            talk.actor = 3;
            talk.other = 4;
            ASSERT_NE(CreateActivity(talk, 1, 1), kActivityRefused);
            if (!alone) {
                ActivitySpec walk;
                walk.type = ActivityKind::kGoTo;
                walk.actor = 3;
                walk.targetA = 5;
                ASSERT_NE(CreateActivity(walk, 4, 1), kActivityRefused);
            }
            ASSERT_EQ(ActivityType(Ch(3).activityHead), ActivityKind::kTalk);
            // Set by hand, as no frame runs to begin the conversation. Finding it cleared
            // afterwards shows that the talk was finished and not merely removed.
            Ch(3).conversation.inTalk = 1;
            SetRoutine(3, 1, 0);
            EXPECT_EQ(Ch(3).activityHead, kNoIndex) << "the talk finished, the routine walk removed";
            // For "waittalk" alone the header stays "talker"; with a walk queued behind the talk
            // it becomes l1. For "setglobal" it is l1 both times.
            EXPECT_EQ(Ch(3).ownScript.header, H(c.finished && alone ? "talker" : "l1"))
                << "the switch stops once a finished talk was all there was";
            if (c.finished) {
                EXPECT_EQ(Ch(3).conversation.inTalk, 0);
            }
            // Both partners are emptied, since the talk names character 4 too and leftovers would
            // change the queue of the next round.
            RemoveAllActivities(Ch(3));
            RemoveAllActivities(Ch(4));
        }
        ReleaseScriptFile();
    }
}

// Duty adds 20 to tiredness and waking leisure 5, but only below 220: 220 stays, while 219 still
// goes to 224. Lying takes off 40 and stops at zero, so 60 becomes 20 and 30 becomes 0. Mood falls
// by 10 except when lying.
TEST_F(Routines, NeedsChangeEveryHourBeforeTheHourChanges) {
    struct Case {
        const char* name;
        std::int32_t ownTime, lying, tiredness, mood;
        std::int32_t wantTiredness, wantMood;
    } cases[] = {
        {"on duty", 100, 0, 30, 0, 50, -10},
        {"on duty at the limit", 17280, 0, 220, -105, 220, -115},
        {"lying at leisure", 20000, 1, 30, -110, 0, -110},
        {"lying, rested", 30000, 1, 60, -111, 20, -111},
        {"awake at leisure", 20000, 0, 219, 100, 224, 90},
    };
    g_GameClock = GameClock();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Character& ch = Ch(2 + static_cast<std::int32_t>(i));
        ch.active = 1;
        ch.shift.dayOffset = static_cast<std::uint16_t>(cases[i].ownTime);
        // Wanted animation 5 is what makes a character count as lying.
        ch.figure.wantedAnimation = cases[i].lying ? 5 : 0;
        ch.tiredness = static_cast<std::uint8_t>(cases[i].tiredness);
        ch.mood = static_cast<std::int8_t>(cases[i].mood);
    }
    Ch(9).tiredness = 30; // inactive: unchanged
    g_GameClock.minutes = 59;
    g_GameClock.seconds = 58;
    // A game second is 30 frames, so this tick moves the clock from 59:58 to 59:59. Setting the
    // counter to 59 afterwards skips the frames between, and the next tick ends the hour.
    g_GameFrameCounter = 29; // each tick below ends a game second
    GameClockTick();         // a second short of the hour: nothing
    EXPECT_EQ(Ch(2).tiredness, 30);
    g_GameFrameCounter = 59;
    GameClockTick();
    EXPECT_EQ(g_GameClock.hours, 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Character& ch = Ch(2 + static_cast<std::int32_t>(i));
        EXPECT_EQ(ch.tiredness, cases[i].wantTiredness) << cases[i].name;
        EXPECT_EQ(ch.mood, cases[i].wantMood) << cases[i].name;
    }
    EXPECT_EQ(Ch(9).tiredness, 30);
    g_GameClock = GameClock();
    g_GameFrameCounter = 0;
}

TEST_F(Routines, TirednessForcesSleepAndNoVitalityTakesACharacterOut) {
    LoadRoutines();
    Character& ch = Ch(4);
    ch.active = 1;
    ch.vitality = 10;
    // 220 is the last tiredness that is tolerated; 221 switches the character to leisure routine
    // 9.
    ch.tiredness = 220;
    EXPECT_EQ(CheckNeeds(ch), 0);
    ch.tiredness = 221;
    EXPECT_EQ(CheckNeeds(ch), 1);
    EXPECT_EQ(ch.ownScript.header, H("l9"));

    // Out of play on the shown deck it stays listed; on another deck it leaves the list.
    const std::int32_t shown = g_CurrentDeck;
    ClearDeckLists();
    for (const std::int32_t deck : {3, 4}) {
        SCOPED_TRACE(deck);
        g_CurrentDeck = 3;
        ch.active = 1;
        // Tiredness is still 221 from above, yet the running scripts end up empty: having no
        // vitality wins over the forced sleep. `active` is set again in each round because
        // CheckNeeds clears it.
        ch.vitality = 0;
        ch.position.deck = static_cast<std::uint8_t>(deck);
        AddToDeckList(ch, deck);
        SetRoutine(4, 1, 0);
        ASSERT_TRUE(ch.flags & CharacterFlag::kRoutineRunning);
        EXPECT_EQ(CheckNeeds(ch), 1);
        EXPECT_EQ(ch.active, 0);
        EXPECT_FALSE(ch.flags & CharacterFlag::kRoutineRunning);
        EXPECT_EQ(Running(), std::vector<std::int32_t>{});
        EXPECT_EQ(DeckListOf(deck)->count, deck == 3 ? 1 : 0);
    }
    g_CurrentDeck = shown;
    ClearDeckLists();
}

// An illness of strength u takes u from vitality, adds 2u to tiredness and takes u / 2 from
// resistance. With u = 6 that gives 100 to 94, 30 to 42 and 55 to 52. Weakness applies the same
// three changes with its own u.
TEST_F(Routines, IllnessAndTheOtherNeedKinds) {
    Character& ch = Ch(4);
    const std::int32_t spread = g_DiseaseSpread;
    struct Case {
        const char* name;
        std::int32_t kind, argument, delta, spread;
        std::int32_t vitality, tiredness, condition, resistance;
    } cases[] = {
        // u = (255 - 55) >> 5 = 6.
        {"illness", 1, 0, 0, 0, 94, 42, 0, 52},
        {"illness into weakness", 1, 0, 0, -3, 50, 130, 1, 30}, // u = 50
        {"illness past the shift's width", 1, 0, 0, 128, 100, 30, 0, 55},
        // u = (0x80 >> 7) + (55 >> 5) = 2.
        {"weakness", 2, 0, 0, 0, 98, 34, 0, 54},
        {"hurt", 4, 30, 0, 0, 70, 30, 0, 55},
        {"hurt past nothing", 4, 130, 0, 0, 0, 30, 0, 55},
    };
    // The spread is added to the shift of 5: -3 gives 200 >> 2 = 50, and 128 gives a shift of 133,
    // which must yield 0. A shift count cut to its low five bits would be 5 again and yield 6.
    for (const Case& k : cases) {
        // UpdateNeed changes these fields in place, so each row starts from the same values again.
        ch.vitality = 100;
        ch.tiredness = 30;
        ch.condition = 0;
        ch.resistance = 55;
        PersonalBlock(ch)[103] = 0x80;
        g_DiseaseSpread = k.spread;
        UpdateNeed(ch, k.kind, k.argument, k.delta);
        EXPECT_EQ(ch.vitality, k.vitality) << k.name;
        EXPECT_EQ(ch.tiredness, k.tiredness) << k.name;
        EXPECT_EQ(ch.condition, k.condition) << k.name;
        EXPECT_EQ(ch.resistance, k.resistance) << k.name;
    }
    g_DiseaseSpread = spread;
    ch.skills[4] = 10;
    // Kind 3 adds the delta to a skill; argument 3 reaches skills[4], so 10 - 4 leaves 6.
    UpdateNeed(ch, 3, 3, -4);
    EXPECT_EQ(ch.skills[4], 6);
    ch.relations[kPlayerCharacter] = 3;
    // Each call of kind 9 lowers the relation to the player by one, so two calls take 3 to 1.
    UpdateNeed(ch, 9);
    UpdateNeed(ch, 9);
    EXPECT_EQ(ch.relations[kPlayerCharacter], 1);
}

} // namespace
} // namespace script_test
