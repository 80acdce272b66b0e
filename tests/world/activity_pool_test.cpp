// The Activity pool: queues by priority, equal requests, the pool's limit, the checks before a
// request, finishing and removing, held and persistent Activities, and the saved section.
#include <algorithm>
#include <cstring>
#include <vector>

#include "crew/activities.h"
#include "crew/character.h"
#include "crew/conversation.h"
#include "crew/encounters.h"
#include "crew_fixture.h"
#include "shell/game_config.h"
#include "world/items.h"
#include "world/save_stream.h"
#include "world/station_systems.h"
#include "world/world_pending.h"
#include "world/world_state.h"

namespace world_test {
namespace {

// Exercises the shared Activity pool through the queues of a small crew. Each test makes records
// with CreateActivity or StartTalk, which link them into an actor's queue from activityHead. It
// then checks, steps, finishes or removes them and compares the queue with what is left in
// g_ActivityPool. Queue turns a chain into plain numbers, and T builds the same numbers for the
// expected side. Since every queue draws on one pool, several tests also watch freeCount to see
// that no record is lost or handed out twice.
class ActivityPoolTest : public CrewFixture {
protected:
    void SetUp() override {
        // Characters 0 to 7 are the actors and partners used below. They are marked in the table
        // before NewCrew runs, and a request for an inactive actor is refused.
        for (std::int32_t i = 0; i < 8; ++i)
            table.characters[static_cast<std::size_t>(i)].active = 1;
        NewCrew();
        g_WorldState = WS_WALK;
    }
    // The priority and the routine mark are not part of a spec; they go to CreateActivity as its
    // second and third arguments.
    static ActivitySpec Spec(std::int32_t actor, std::int32_t type, std::int32_t a = 0,
                             std::int32_t other = 0, std::int32_t bias = 0) {
        ActivitySpec s;
        s.actor = actor;
        s.type = type;
        s.targetA = a;
        s.other = other;
        s.priorityBias = bias;
        return s;
    }
    // The queue's records in order: type and first target of each.
    static std::vector<std::uint32_t> Queue(const Character& ch) {
        std::vector<std::uint32_t> out;
        // The walk stops at an index without a record, at the record marked last, or after 300
        // entries. That bound is above the 255 records the pool hands out, so it cuts no sound
        // queue short yet ends a looped one.
        for (std::uint16_t at = ch.activityHead; ActivityAt(at) && out.size() < 300;) {
            const Activity& r = *ActivityAt(at);
            out.push_back(r.Type() << 12 | r.TargetA());
            if (r.Last()) break;
            at = static_cast<std::uint16_t>(r.Next());
        }
        return out;
    }
    // Must pack as Queue does: type 9 with target 5 gives 0x9005 on both sides.
    static std::uint32_t T(std::uint32_t type, std::uint32_t a) { return type << 12 | a; }
};

TEST_F(ActivityPoolTest, QueuesRunByPriorityAndEqualRequestsShareOneRecord) {
    const std::uint16_t first = CreateActivity(Spec(2, ActivityKind::kGoTo, 5), 4, 0);
    const std::uint16_t second = CreateActivity(Spec(2, ActivityKind::kGoTo, 6), 4, 0);
    ActivityAt(first)->SetStarted(true);
    EXPECT_EQ(Queue(Ch(2)), (std::vector<std::uint32_t>{T(9, 5), T(9, 6)})) << "in order made";
    // Priority 2 is more urgent than 4, so this goes in front of the started head, which loses its
    // started mark.
    CreateActivity(Spec(2, ActivityKind::kSeek, 7), 2, 0);
    EXPECT_EQ(Queue(Ch(2)), (std::vector<std::uint32_t>{T(6, 7), T(9, 5), T(9, 6)}));
    EXPECT_FALSE(ActivityAt(first)->Started()) << "the old head starts again later";
    CreateActivity(Spec(2, ActivityKind::kFetch, 8), 4, 0);
    EXPECT_EQ(Queue(Ch(2)).back(), T(5, 8)) << "after the equal priorities";
    // The more urgent priority 1 does not make this a new request: type, target and other
    // character match a queued record, so its index comes back and the queue stays at four.
    EXPECT_EQ(CreateActivity(Spec(2, ActivityKind::kGoTo, 6), 1, 0), second)
        << "the queued equal request's index";
    EXPECT_EQ(Queue(Ch(2)).size(), 4u);
    // A request naming another character is never taken as equal.
    CreateActivity(Spec(2, ActivityKind::kGoTo, 6, 3), 4, 0);
    EXPECT_EQ(Queue(Ch(2)).size(), 5u);
}

TEST_F(ActivityPoolTest, ThePoolHandsOutAtMost255AndTakesFreedRecordsBack) {
    std::int32_t made = 0;
    // Each request has its own target, so none is taken as equal to a queued one and each needs a
    // record of its own.
    for (std::int32_t i = 0; i < 300; ++i)
        if (CreateActivity(Spec(2 + i % 6, ActivityKind::kGoTo, i), 4, 0) != kNoActivity) ++made;
    EXPECT_EQ(made, 255);
    EXPECT_EQ(g_ActivityPool.freeCount, 0);
    RemoveAllActivities(Ch(2));
    EXPECT_EQ(Ch(2).activityHead, kNoActivity);
    // Character 2 got requests 0, 6, 12 and so on up to 252 of the 255 that succeeded, which is 43
    // records.
    EXPECT_EQ(g_ActivityPool.freeCount, 43);
}

TEST_F(ActivityPoolTest, ChecksRefuseWhatCannotBeQueued) {
    struct Case {
        const char* name;
        std::int32_t actor, type, other, priority;
        bool refused;
    };
    // Queued while the actor is still active, so that the check on the inactive actor has a queue
    // to empty.
    CreateActivity(Spec(7, ActivityKind::kGoTo, 1), 4, 0);
    Ch(7).active = 0;
    // Ten queued Activities is the boundary: with them, priority 3 is refused while priority 4
    // still passes.
    for (std::int32_t i = 0; i < 10; ++i)
        CreateActivity(Spec(3, ActivityKind::kGoTo, i), 4, 0);
    for (const Case& c : {Case{"inactive actor", 7, ActivityKind::kGoTo, 0, 4, true},
                          Case{"priority 3 with ten queued", 3, ActivityKind::kSeek, 0, 3, true},
                          Case{"priority 4 with ten queued", 3, ActivityKind::kSeek, 0, 4, false},
                          Case{"type 28", 2, ActivityKind::kRefused, 0, 4, true},
                          Case{"the player walks nowhere", 0, ActivityKind::kGoTo, 0, 4, true},
                          Case{"the player receives", 0, ActivityKind::kReceive, 2, 4, false},
                          Case{"the player talks", 0, ActivityKind::kTalk, 2, 0, false}})
        EXPECT_EQ(CheckActivity(Spec(c.actor, c.type, 0, c.other), c.priority) == kActivityRefused,
                  c.refused)
            << c.name;
    EXPECT_EQ(Ch(7).activityHead, kNoActivity) << "an inactive actor's queue is emptied";

    // A new request stops the work at a machine.
    const std::uint16_t work = CreateActivity(Spec(4, ActivityKind::kWorkMachine, 30), 4, 0);
    // Any value other than g_MachineSkillBase would do; it makes the reset visible afterwards.
    g_OperatorSkill[31] = 200;
    Ch(4).shift.operatingFlag = 1;
    Ch(4).shift.operatingCount = 2;
    // At the same priority the new request queues behind the work, yet the work is still stopped:
    // its state changes, the operating count falls from 2 to 1 and the machine loses its operator.
    CreateActivity(Spec(4, ActivityKind::kGoTo, 1), 4, 0);
    EXPECT_EQ(ActivityAt(work)->State(), kActivityWorkStopped);
    EXPECT_EQ(Ch(4).shift.operatingCount, 1);
    EXPECT_EQ(Ch(4).shift.operatingFlag, 0);
    EXPECT_EQ(g_OperatorSkill[31], g_MachineSkillBase) << "job 30's machine 31 operated by no one";

    // Talk refusals: a character already talking, or a partner talking with someone else.
    ASSERT_TRUE(StartTalk(Ch(5), Ch(6), 0, 0));
    EXPECT_EQ(CheckActivity(Spec(5, ActivityKind::kTalk, 1, 2), 0), kActivityRefused);
    EXPECT_EQ(CheckActivity(Spec(2, ActivityKind::kTalk, 1, 6), 0), kActivityRefused);
    // Set only after the two refusals above; with a script line pending, a talk between the pair
    // already talking is let through.
    Ch(5).conversation.scriptLine = 1;
    EXPECT_EQ(CheckActivity(Spec(5, ActivityKind::kTalk, 1, 6), 0), kActivityGoAhead)
        << "the same pair again for a script's talk";
}

TEST_F(ActivityPoolTest, AnImmediateTalkGoesInFrontWithPriorityZero) {
    // Also priority 0, so the usual rule of going after equals would put the talk second. Only the
    // immediate form explains its place at the head.
    CreateActivity(Spec(2, ActivityKind::kGoTo, 1), 0, 0);
    Ch(2).conversation.textRequest = 3;
    Ch(2).conversation.linePending = 1;
    ASSERT_TRUE(StartTalk(Ch(2), Ch(3), 1, 0));
    const Activity& head = *FirstActivity(Ch(2));
    EXPECT_EQ(head.Type(), static_cast<std::uint32_t>(ActivityKind::kTalk));
    EXPECT_EQ(head.Priority(), 0u);
    EXPECT_EQ(Ch(2).conversation.textRequest, kNoTextRequest) << "its line text is cancelled";
    EXPECT_EQ(Ch(2).conversation.inTalk, 1);
    EXPECT_EQ(Ch(3).conversation.turn, 0);
}

TEST_F(ActivityPoolTest, FinishingATalkEndsThePartnersTalkButRemovingOneDoesNot) {
    ASSERT_TRUE(StartTalk(Ch(2), Ch(3), 0, 0));
    // Plain removal touches one queue only, so the partner keeps its half of the talk.
    RemoveActivity(Ch(2).activityHead, Ch(2));
    EXPECT_EQ(ActivityType(Ch(3).activityHead), ActivityKind::kTalk);
    // Clears the partner's leftover talk, so that the second StartTalk begins with both queues
    // empty.
    RemoveAllActivities(Ch(3));
    ASSERT_TRUE(StartTalk(Ch(2), Ch(3), 0, 0));
    FinishActivity(*FirstActivity(Ch(2)), Ch(2).activityHead);
    EXPECT_EQ(Ch(2).activityHead, kNoActivity);
    EXPECT_EQ(Ch(3).activityHead, kNoActivity);
}

TEST_F(ActivityPoolTest, RemovingWhatIsNotQueuedChangesNothing) {
    const std::uint16_t mine = CreateActivity(Spec(2, ActivityKind::kGoTo, 1), 4, 0);
    const std::uint16_t theirs = CreateActivity(Spec(3, ActivityKind::kGoTo, 1), 4, 0);
    const std::int32_t free = g_ActivityPool.freeCount;
    // The index is a live record but belongs to character 3's queue; both queues and the free
    // count must stay as they were.
    RemoveActivity(theirs, Ch(2));
    EXPECT_EQ(Ch(3).activityHead, theirs);
    EXPECT_EQ(Ch(2).activityHead, mine);
    EXPECT_EQ(g_ActivityPool.freeCount, free);
    EXPECT_NE(streams.error.Text().find("not in the character's queue"), std::string::npos);
    // A looped chain from damaged data ends after the pool's size.
    Activity& r = *ActivityAt(mine);
    r.SetLast(false);
    // The record now follows itself and is not marked last, so only a bound on the number of steps
    // can end a walk along it.
    r.SetNext(mine);
    EXPECT_EQ(CountActivities(Ch(2)), kActivityPoolSize);
    // No result is checked here; returning at all from the looped chain is the test.
    RemoveActivitiesFrom(mine, Ch(2), 1, 1, 1);
    EXPECT_EQ(PrevActivity(theirs, Ch(2)), kNoActivity);
}

// Removing a record a second time, at the free chain's head or further on, is refused: the
// pool still hands out each free record once and no more.
TEST_F(ActivityPoolTest, RemovingARecordAlreadyFreeIsRefused) {
    const std::uint16_t a = CreateActivity(Spec(2, ActivityKind::kGoTo, 1), 4, 0);
    const std::uint16_t b = CreateActivity(Spec(2, ActivityKind::kGoTo, 2), 4, 0);
    RemoveActivity(a, Ch(2));
    RemoveActivity(b, Ch(2));
    const std::int32_t free = g_ActivityPool.freeCount;
    RemoveActivity(a, Ch(2));
    RemoveActivity(b, Ch(2));
    // The same refusal must hold when a record is freed directly, without going through a queue.
    FreeActivity(a);
    EXPECT_EQ(g_ActivityPool.freeCount, free);
    EXPECT_NE(streams.error.Text().find("already free"), std::string::npos);
    std::vector<std::uint16_t> given;
    // More rounds than the pool has records, so the loop ends by running out. A chain damaged by
    // the double removal would give too many, too few or repeated indexes.
    for (std::int32_t i = 0; i < 300; ++i) {
        const std::uint16_t at = CreateActivity(Spec(3 + i % 4, ActivityKind::kGoTo, i), 4, 0);
        if (at == kNoActivity) break;
        given.push_back(at);
    }
    EXPECT_EQ(given.size(), static_cast<std::size_t>(free));
    // adjacent_find compares neighbours only, so equal indexes must first be brought together.
    std::sort(given.begin(), given.end());
    EXPECT_EQ(std::adjacent_find(given.begin(), given.end()), given.end()) << "none given twice";
}

TEST_F(ActivityPoolTest, KeepModesChooseWhatARunLoses) {
    struct Case {
        const char* name;
        std::int32_t keep, keepPersistent, routineOnly;
        std::vector<std::uint32_t> left;
    };
    for (const Case& c :
         {Case{"everything", 0, 0, 0, {}}, Case{"all but the persistent", 1, 0, 0, {T(9, 2)}},
          Case{"the routine ones", 1, 0, 1, {T(9, 2), T(9, 3)}},
          Case{"nothing", 1, 1, 0, {T(9, 1), T(9, 2), T(9, 3)}}}) {
        RemoveAllActivities(Ch(2));
        const std::uint16_t routine = CreateActivity(Spec(2, ActivityKind::kGoTo, 1), 4, 1);
        const std::uint16_t kept = CreateActivity(Spec(2, ActivityKind::kGoTo, 2), 4, 0);
        CreateActivity(Spec(2, ActivityKind::kGoTo, 3), 4, 0);
        // Target 1 is now routine, target 2 persistent and target 3 neither, so each mode leaves a
        // different set behind.
        ActivityAt(kept)->SetPersistent(true);
        RemoveActivitiesFrom(routine, Ch(2), c.keep, c.keepPersistent, c.routineOnly);
        EXPECT_EQ(Queue(Ch(2)), c.left) << c.name;
    }
}

TEST_F(ActivityPoolTest, StepsGiveUpHoldPersistentOnesAndWaitOutTheCounter) {
    // A type whose handlers walk gives up at its first start; a routine one marks it.
    CreateActivity(Spec(2, ActivityKind::kGoTo, 1), 4, 1);
    StepActivities(Ch(2).activityHead);
    EXPECT_EQ(Ch(2).activityHead, kNoActivity);
    EXPECT_TRUE(Ch(2).flags & CharacterFlag::kRoutineGivenUp);

    // The counter holds back two starts; the next start clears the given-up bit.
    Ch(2).conversation.activityWord = 2;
    const std::uint16_t resume = CreateActivity(Spec(2, ActivityKind::kResume), 4, 0);
    EXPECT_EQ(ActivityAt(resume)->Priority(), 1u) << "resuming always asks priority 1";
    ActivityAt(resume)->SetPersistent(true);
    // The two steps take the counter from 2 to 0 without starting the record; the third step is
    // the first real start.
    StepActivities(resume);
    StepActivities(resume);
    EXPECT_FALSE(ActivityAt(resume)->Started());
    EXPECT_EQ(Ch(2).conversation.activityWord, 0u);
    // The Activity ends in this step, but being persistent it is held in the queue instead of
    // being removed.
    StepActivities(resume);
    EXPECT_FALSE(Ch(2).flags & CharacterFlag::kRoutineGivenUp);
    ASSERT_NE(ActivityAt(resume), nullptr) << "persistent: kept";
    EXPECT_TRUE(ActivityAt(resume)->Held());
    StepActivities(resume);
    EXPECT_EQ(Ch(2).activityHead, resume) << "held, it stays";
    ActivityAt(resume)->ReleaseHeld();
    StepActivities(resume);
    EXPECT_EQ(Ch(2).activityHead, kNoActivity) << "let go, it is finished";
}

TEST_F(ActivityPoolTest, ThePoolTravelsWithTheSavedGame) {
    CreateActivity(Spec(2, ActivityKind::kGoTo, 11), 4, 1);
    CreateActivity(Spec(3, ActivityKind::kSeek, 12), 2, 0);
    // The 8 spare bytes leave room past the section, and the cursor check shows that exactly 4100
    // were written.
    std::vector<std::uint8_t> buffer(kActivitySaveBytes + 8);
    g_SaveStream.Open(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    SaveActivities();
    ASSERT_EQ(g_SaveStream.Cursor(), 4100u);
    const ActivityPool saved = g_ActivityPool;
    // Wipes the live pool, so that a match with the copy can only come from the stream.
    InitActivityPool();
    g_SaveStream.Open(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    LoadActivities();
    EXPECT_EQ(g_ActivityPool.freeHead, saved.freeHead);
    EXPECT_EQ(g_ActivityPool.freeCount, saved.freeCount);
    EXPECT_EQ(0, std::memcmp(g_ActivityPool.records, saved.records, sizeof saved.records));
    // A free head that names no record loads as none.
    buffer[0] = 0x34;
    buffer[1] = 0x12;
    g_SaveStream.Open(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    LoadActivities();
    EXPECT_EQ(g_ActivityPool.freeCount, 0);
    // With no free chain to follow, the loaded pool counts as empty and requests fail instead of
    // following a bad index.
    EXPECT_EQ(CreateActivity(Spec(4, ActivityKind::kGoTo, 1), 4, 0), kNoActivity);
    EXPECT_NE(streams.error.Text().find("free list"), std::string::npos);
}

} // namespace
} // namespace world_test
