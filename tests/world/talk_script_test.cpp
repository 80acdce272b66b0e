// Scripted talk and orders (meetings, group talks, script lines, orders that wait, removing a
// character's Activities) and the crew's meetings on a deck.
#include <string>

#include "crew/crew_records.h"
#include "crew/crew_step.h"
#include "crew/reply_text.h"
#include "talk_world.h"

namespace world_test {
namespace {

class TalkScriptTest : public TalkWorld {
protected:
    void TearDown() override { g_Locations[5] = Location{.name = g_Locations[5].name}; }
    // Starts the story's scripts waiting for the game second and runs frames of scripts.
    static void Begin() { FireScriptEvent(g_CrewState, kEventSecond, nullptr, 0); }
    // The crew step's first two steps: the scripts, then the reads of the lines' text.
    static void Frames(std::int32_t n) {
        for (std::int32_t i = 0; i < n; ++i) {
            StepScripts();
            StepTextReads();
        }
    }
    static void Steps(std::initializer_list<std::int32_t> who) {
        for (const std::int32_t c : who)
            ActivityStep(Ch(c));
    }
    // Script m, run `runs` times on the game second, meets characters 2 and 3 and then sets
    // global 0; started and run for a frame.
    void StartMeeting(std::int32_t runs) {
        Load("script m on global when EV_SECOND runs " + std::to_string(runs) + R"( armed
  cond always
  meet char 2, char 3, int 1, int 12, int 0, int 0, int 5
  setglobal 0, int 1
end
)");
        Begin();
        Frames(1);
    }
};

TEST_F(TalkScriptTest, AMeetingSaysItsLineAndWaitsUntilBothTalksAreHeld) {
    StartMeeting(1);
    const Activity* mine = FirstActivity(Ch(2));
    const Activity* theirs = FirstActivity(Ch(3));
    ASSERT_TRUE(mine && theirs);
    EXPECT_TRUE(mine->Persistent() && theirs->Persistent());
    EXPECT_EQ(Ch(2).conversation.sentence.verb, 12);
    EXPECT_EQ(CountEvents(kEventSay), 1);
    Frames(2);
    EXPECT_EQ(g_ScriptGlobals[0], 0u) << "waits for the talk";
    Steps({2});
    Frames(1);
    EXPECT_EQ(g_ScriptGlobals[0], 0u) << "one side held is not enough";
    Steps({3});
    Frames(1);
    EXPECT_EQ(TagInt(g_ScriptGlobals[0]), 1);
    Steps({2, 3});
    EXPECT_EQ(Ch(2).activityHead, kNoActivity);
    EXPECT_EQ(Ch(3).activityHead, kNoActivity);
    // Out of reach, the meeting does not happen and the script goes on.
    Ch(4).position.Set(9000, 1000, 2, 2);
    Load(R"(
script far on global when EV_SECOND runs 1 armed
  cond always
  meet char 2, char 4, int 1, int 12, int 0, int 0, int 5
  setglobal 1, int 1
end
)");
    Begin();
    Frames(1);
    EXPECT_EQ(TagInt(g_ScriptGlobals[1]), 1);
    EXPECT_EQ(Ch(2).activityHead, kNoActivity);
}

TEST_F(TalkScriptTest, GroupTalksRunTheirLinesToTheEnd) {
    Load(R"(
script pair on global when EV_SECOND runs 5 armed
  cond always
  grouptalk away, char 2, char 3
  sayline char 2, int 0
  sayline char 3, int 1
  waittalk
  setglobal 0, int 1
  finish
  away:
  setglobal 1, int 1
end
script alone on global when EV_SECOND runs 1 armed
  cond always
  grouptalk gone, char 4
  sayline char 4, int 2
  waittalk
  setglobal 2, int 1
  finish
  gone:
  setglobal 3, int 1
end
)");
    Begin();
    Frames(1);
    EXPECT_EQ(Ch(2).conversation.inTalk, 1);
    EXPECT_EQ(Ch(2).conversation.partner, 3);
    EXPECT_EQ(Ch(4).conversation.partner, 4) << "a monologue";
    EXPECT_EQ(Ch(2).conversation.scriptLine, 1);
    for (std::int32_t frame = 0; frame < 12 && g_ScriptGlobals[0] == 0; ++frame) {
        Frames(1);
        Steps({2, 3, 4});
    }
    EXPECT_EQ(TagInt(g_ScriptGlobals[0]), 1);
    EXPECT_EQ(TagInt(g_ScriptGlobals[2]), 1);
    EXPECT_EQ(g_ScriptGlobals[1], 0u);
    EXPECT_EQ(g_ScriptGlobals[3], 0u);
    for (std::int32_t c : {2, 3, 4}) {
        EXPECT_EQ(Ch(c).conversation.inTalk, 0) << c;
        EXPECT_EQ(Ch(c).conversation.scriptLine, 0) << c;
        EXPECT_EQ(Ch(c).activityHead, kNoActivity) << c;
    }
    // A pair out of reach skips the talk.
    Ch(3).position.Set(9000, 1000, 2, 2);
    Begin();
    Frames(1);
    EXPECT_EQ(TagInt(g_ScriptGlobals[1]), 1);
}

TEST_F(TalkScriptTest, AnOrderWaitsOnlyWithItsWaitByte) {
    g_Locations[5].deck = 3;
    g_Locations[5].cell = 12;
    Load(R"(
script o on global when EV_SECOND runs 1 armed
  cond always
  order 0, char 2, int 9, loc 5
  setglobal 0, int 1
  order 1, char 3, int 9, loc 5
  setglobal 1, int 1
  order 1, char 4, int 9, loc 5
  setglobal 2, int 1
end
)");
    Begin();
    Frames(1);
    EXPECT_EQ(TagInt(g_ScriptGlobals[0]), 1) << "no wait byte: on at once";
    EXPECT_EQ(ActivityType(Ch(2).activityHead), ActivityKind::kGoTo);
    const Activity* ordered = FirstActivity(Ch(3));
    ASSERT_NE(ordered, nullptr);
    EXPECT_EQ(ordered->TargetB(), 0x30Cu);
    EXPECT_TRUE(ordered->Persistent());
    Frames(2);
    EXPECT_EQ(g_ScriptGlobals[1], 0u);
    Steps({3}); // gives up until the walking handlers exist: done, and held
    Frames(1);
    EXPECT_EQ(TagInt(g_ScriptGlobals[1]), 1) << "done";
    Steps({3});
    EXPECT_EQ(Ch(3).activityHead, kNoActivity);
    Frames(2);
    EXPECT_EQ(g_ScriptGlobals[2], 0u);
    RemoveAllActivities(Ch(4));
    Frames(1);
    EXPECT_EQ(TagInt(g_ScriptGlobals[2]), 1) << "gone";
}

TEST_F(TalkScriptTest, PosesAndErrandsAreRemovedOnTheScriptsWord) {
    ActivitySpec s;
    s.actor = 2;
    s.type = ActivityKind::kPose;
    CreateActivity(s, 4, 0);
    s.type = ActivityKind::kGoTo;
    CreateActivity(s, 4, 0);
    Open(3, 5);
    s.actor = 3;
    s.targetA = 1;
    CreateActivity(s, 4, 0);
    s.targetA = 2;
    ActivityAt(CreateActivity(s, 4, 0))->SetPersistent(true);
    Load(R"(
script p on global when EV_SECOND runs 1 armed
  cond always
  unpose char 2
  clearactivities char 3
end
)");
    Begin();
    Frames(1);
    EXPECT_EQ(CountActivities(Ch(2)), 1);
    EXPECT_EQ(ActivityType(Ch(2).activityHead), ActivityKind::kGoTo);
    EXPECT_EQ(CountActivities(Ch(3)), 2) << "the talk and the persistent errand";
    EXPECT_EQ(ActivityType(Ch(3).activityHead), ActivityKind::kTalk);
}

// A meeting whose script is disarmed while it waits still lets the two talks go when both are
// held, then ends without running on, and its context goes back to the free ones.
TEST_F(TalkScriptTest, ADisarmedMeetingLetsItsTalksGoAndEnds) {
    StartMeeting(9);
    ASSERT_EQ(ActivityType(Ch(2).activityHead), ActivityKind::kTalk);
    const std::uint32_t header = GetScript(story.numbers.at("m"));
    SetScriptFlags(header, static_cast<std::uint16_t>(ScriptFlags(header) & ~ScriptFlag::kArmed));
    Frames(1);
    EXPECT_NE(ResolveScriptRef(RunningScripts()), nullptr) << "waits for the talks";
    Steps({2, 3});
    Frames(2);
    EXPECT_EQ(ResolveScriptRef(RunningScripts()), nullptr);
    EXPECT_EQ(g_FreeScripts.kind, ScriptRefKind::kPool);
    EXPECT_FALSE(ScriptFlags(header) & ScriptFlag::kRunning);
    EXPECT_EQ(g_ScriptGlobals[0], 0u) << "nothing after the meeting ran";
    Steps({2, 3});
    EXPECT_EQ(Ch(2).activityHead, kNoActivity);
    EXPECT_EQ(Ch(3).activityHead, kNoActivity);
}

TEST_F(TalkScriptTest, CrewWhoComeNearMeetAndMeetAgainOnlyAfterAPauseOrAParting) {
    for (std::int32_t c : {0, 2, 3})
        Ch(2).relations[c] = -100; // always inclined to talk
    ClearDeckLists();
    for (std::int32_t c : {2, 3})
        AddToDeckList(Ch(c), 2);
    Ch(3).position.x = 5000;
    CheckEncounters(Ch(2));
    EXPECT_EQ(Ch(2).conversation.inTalk, 0) << "far apart";
    Ch(3).position.x = 2000;
    CheckEncounters(Ch(2));
    EXPECT_EQ(Ch(2).conversation.inTalk, 1);
    EXPECT_EQ(ActivityType(Ch(3).activityHead), ActivityKind::kTalk);
    EXPECT_EQ(CountEvents(kEventSay), 1) << "the opening line";
    const auto endTalk = [] {
        FinishConversation(Ch(2).conversation);
        for (std::int32_t i = 0; i < 4 && Ch(2).activityHead != kNoActivity; ++i)
            Steps({2, 3});
        ASSERT_EQ(Ch(2).conversation.inTalk, 0);
    };
    endTalk();
    g_GameClock.units += 6;
    CheckEncounters(Ch(2));
    EXPECT_EQ(Ch(2).conversation.inTalk, 0) << "stayed near: not yet";
    g_GameClock.units += 1;
    CheckEncounters(Ch(2));
    EXPECT_EQ(Ch(2).conversation.inTalk, 1) << "6 units after the last line";
    endTalk();
    Ch(3).position.x = 1400 + 1025;
    CheckEncounters(Ch(2));
    Ch(3).position.x = 2000;
    CheckEncounters(Ch(2));
    EXPECT_EQ(Ch(2).conversation.inTalk, 1) << "parted, then met again at once";
    endTalk();

    // The player is greeted in passing with one line.
    Ch(3).position.x = 9000;
    Ch(0).position.x = 1500;
    AddToDeckList(Ch(0), 2);
    crew_pending::ClearEventTrace();
    g_GameClock.units += 100;
    CheckEncounters(Ch(2));
    EXPECT_EQ(Ch(0).conversation.inTalk, 1);
    EXPECT_EQ(Ch(2).conversation.closing, 1);
    Steps({2, 0});
    EXPECT_EQ(Ch(0).conversation.inTalk, 0);
    EXPECT_EQ(Ch(2).conversation.inTalk, 0);
    EXPECT_EQ(CountEvents(kEventSay), 1);
    EXPECT_EQ(g_WorldState, WS_WALK);
}

// The last-line clock keeps the units modulo 32768: the pause before meeting again holds as
// well after the first 32768 units, and across the clock's turn.
TEST_F(TalkScriptTest, ThePauseBeforeMeetingAgainHoldsOnEveryDay) {
    for (std::int32_t c : {0, 2, 3})
        Ch(2).relations[c] = -100; // always inclined to talk
    ClearDeckLists();
    for (std::int32_t c : {2, 3})
        AddToDeckList(Ch(c), 2);
    Ch(3).position.x = 2000;
    const auto endTalk = [] {
        FinishConversation(Ch(2).conversation);
        for (std::int32_t i = 0; i < 4 && Ch(2).activityHead != kNoActivity; ++i)
            Steps({2, 3});
        ASSERT_EQ(Ch(2).conversation.inTalk, 0);
    };
    for (const std::int32_t start : {100, 32768 + 100, 3 * 32768 - 3, 200000}) {
        SCOPED_TRACE(start);
        g_GameClock.units = start;
        SetMet(Ch(2), 3, 0);
        CheckEncounters(Ch(2));
        ASSERT_EQ(Ch(2).conversation.inTalk, 1);
        endTalk();
        g_GameClock.units += 6;
        CheckEncounters(Ch(2));
        EXPECT_EQ(Ch(2).conversation.inTalk, 0) << "stayed near: not yet";
        g_GameClock.units += 1;
        CheckEncounters(Ch(2));
        EXPECT_EQ(Ch(2).conversation.inTalk, 1) << "6 units after the last line";
        endTalk();
    }
}

} // namespace
} // namespace world_test
