// The shared pool of Activity records: the free list, creating and queueing Activities by
// priority, removing them, the per-step protocol of a queue's first Activity, and the pool's
// saved section.
#include "core/output_stream.h"
#include "crew/activities.h"
#include "crew/activity_moves.h"
#include "crew/character.h"
#include "crew/conversation.h"
#include "crew/crew_records.h"
#include "crew/reply_text.h"
#include "crew/routines.h"
#include "crew/script_machine.h"
#include "world/save_stream.h"

// Keeps the crew's Activities in one fixed array of records joined by index: a free record hangs
// on the free list, a used one in a character's queue, where lower priority numbers go nearer the
// head. CreateActivity checks a request, takes a free record, links it in and only then fills it.
// StepActivities starts a queue's first record, runs the step handler of its type and hands it to
// FinishActivity when it ends, which unlinks and frees it. InitActivityPool or LoadActivities must
// set up the free list before records are taken.
ActivityPool g_ActivityPool;

namespace {

// Masks the index and checks nothing, so an index that names no record would quietly reach some
// other one. Callers test with ValidIndex or ActivityAt first.
Activity& Rec(std::uint16_t index) {
    return g_ActivityPool.records[index & 0xFF];
}

bool ValidIndex(std::uint16_t index) {
    return index < kActivityPoolSize;
}

void Warn(const char* what) {
    if (cerr) *cerr << "Activities: " << what << "\n";
}

// The text of a line on its way to the screen is no longer wanted.
void CancelLineText(ConversationBlock& talk) {
    // Without an outstanding request linePending stays as it is. The request's number is needed
    // for the cancel, so it is cleared only afterwards.
    if (talk.textRequest == kNoTextRequest) return;
    CancelTextRead(talk.textRequest);
    talk.textRequest = kNoTextRequest;
    talk.linePending = 0;
}

// Takes null as no talk, so the results of FirstActivity and ActivityAt can be passed in
// unchecked.
bool IsTalk(const Activity* record) {
    return record != nullptr && record->Type() == ActivityKind::kTalk;
}

// Whether the context stands at a command that holds a talk open (a scripted meeting, a group
// talk, or waiting for a conversation's end).
bool StandsAtTalkCommand(const ScriptInfo& context) {
    // The cursor is held against the script's size before its byte is read; a context without a
    // script, or at its end, holds no talk open.
    if (context.header == kNoScriptHeader || g_ScriptFile.bytes == nullptr ||
        context.cursor >= g_ScriptFile.size)
        return false;
    const std::uint8_t code = g_ScriptFile.bytes[context.cursor];
    return code == 29 || code == 19 || code == 46;
}

bool InChain(std::uint16_t index, const Character& ch) {
    std::uint16_t at = ch.activityHead;
    // The count bounds the walk, so that a chain that loops back on itself still ends after one
    // pool's length.
    for (std::int32_t n = 0; n < kActivityPoolSize && ValidIndex(at); ++n) {
        if (at == index) return true;
        if (Rec(at).Last()) break;
        at = static_cast<std::uint16_t>(Rec(at).Next());
    }
    return false;
}

} // namespace

// Links all records into a ring, each to the next and the last to record 0. The fresh Activity is
// assigned first, because it would wipe the link and the priority.
void InitActivityPool() {
    ActivityPool& pool = g_ActivityPool;
    for (std::int32_t i = 0; i < kActivityPoolSize; ++i) {
        Activity& record = pool.records[i];
        record = Activity();
        record.SetNext(static_cast<std::uint32_t>((i + 1) % kActivityPoolSize));
        record.SetPriority(7);
    }
    // Any record of the cycle would serve as the head; every new game starts from record 0, so
    // that a game started again in the same process numbers its Activities as the first did.
    pool.freeHead = 0;
    // One less than the records there are. When the count reaches 0 one record is still on the
    // free list, so freeHead goes on naming a real record.
    pool.freeCount = kActivityPoolSize - 1;
}

// Answers null for an index out of range and for a free record alike; the lookups below rest on
// this.
Activity* ActivityAt(std::uint16_t index) {
    if (!ValidIndex(index) || !Rec(index).InUse()) return nullptr;
    return &Rec(index);
}

Activity* FirstActivity(const Character& ch) {
    return ActivityAt(ch.activityHead);
}

// The last record's Next is left over from the free list or from an earlier neighbour, so Last has
// to be tested before Next is followed.
Activity* ActivityAfter(std::uint16_t index) {
    const Activity* record = ActivityAt(index);
    if (record == nullptr || record->Last()) return nullptr;
    return ActivityAt(static_cast<std::uint16_t>(record->Next()));
}

std::uint16_t FindActivity(const Character& ch, bool (*match)(const Activity& record)) {
    std::uint16_t at = ch.activityHead;
    for (std::int32_t n = 0; n < kActivityPoolSize && ActivityAt(at); ++n) {
        if (match(Rec(at))) return at;
        if (Rec(at).Last()) break;
        at = static_cast<std::uint16_t>(Rec(at).Next());
    }
    return kNoActivity;
}

std::int32_t CountActivities(const Character& ch) {
    std::int32_t count = 0;
    for (std::uint16_t at = ch.activityHead; ActivityAt(at) && count < kActivityPoolSize;
         at = static_cast<std::uint16_t>(Rec(at).Next())) {
        ++count;
        if (Rec(at).Last()) break;
    }
    return count;
}

std::int32_t ActivityType(std::uint16_t index) {
    const Activity* record = ActivityAt(index);
    return record ? static_cast<std::int32_t>(record->Type()) : -1;
}

// Answers -1 for no record, since 0 is a character's number.
std::int32_t ActivityOther(std::uint16_t index) {
    const Activity* record = ActivityAt(index);
    return record ? static_cast<std::int32_t>(record->Other()) : -1;
}

std::int32_t ActivityTargetA(std::uint16_t index) {
    const Activity* record = ActivityAt(index);
    return record ? static_cast<std::int32_t>(record->TargetA()) : -1;
}

// More than a test: it empties the queue of an inactive actor, stops a machine being worked and
// can cancel the actor's pending line. Answers a refusal, the go-ahead, or the mark joined with
// the index of an equal Activity already queued.
std::uint16_t CheckActivity(const ActivitySpec& spec, std::int32_t priority) {
    if (spec.actor < 0 || spec.actor >= kCharacterCount) return kActivityRefused;
    Character& actor = g_CrewState.characters[spec.actor];
    if (!actor.active) {
        RemoveAllActivities(actor);
        return kActivityRefused;
    }
    if (priority == 3 && CountActivities(actor) >= 10) return kActivityRefused;
    if (spec.type == ActivityKind::kRefused) return kActivityRefused;
    if (spec.actor == kPlayerCharacter && spec.type != ActivityKind::kTalk &&
        spec.type != ActivityKind::kReceive)
        return kActivityRefused;
    std::uint16_t h = actor.activityHead;
    // A talk that is alone in the queue leaves nothing to interrupt or to compare with. With more
    // behind it, the talk is skipped and the record after it counts as the first.
    if (ActivityAt(h) && !(IsTalk(ActivityAt(h)) && Rec(h).Last())) {
        if (IsTalk(ActivityAt(h))) h = static_cast<std::uint16_t>(Rec(h).Next());
        Activity* first = ActivityAt(h);
        // The machine is switched off before the new Activity is queued, as that may go in front
        // of the work. The changed state tells the work's start handler that it was interrupted.
        if (first && first->Type() == ActivityKind::kWorkMachine && actor.shift.operatingFlag) {
            SetOperating(actor, static_cast<std::int32_t>(first->TargetA()), 0);
            first->SetState(kActivityWorkStopped);
            --actor.shift.operatingCount;
        }
        // Only a request with other 0 that is no talk is matched against the queue, by type and
        // the low 12 bits of targetA: a targetA of -1 compares as 4095.
        if (spec.other == 0 && spec.type != ActivityKind::kTalk) {
            for (std::int32_t n = 0; n < kActivityPoolSize && ActivityAt(h); ++n) {
                const Activity& at = Rec(h);
                if (static_cast<std::int32_t>(at.Type()) == spec.type &&
                    at.TargetA() == (static_cast<std::uint32_t>(spec.targetA) & 0xFFF))
                    return static_cast<std::uint16_t>(kActivityEqualMark | h);
                if (at.Last()) break;
                h = static_cast<std::uint16_t>(at.Next());
            }
        }
    }
    if (spec.type != ActivityKind::kTalk) return kActivityGoAhead;
    const Activity* own = FirstActivity(actor);
    // An actor whose first Activity is a talk may get another only with the same partner and while
    // scriptLine is set. The partner, in turn, must not be talking with someone else.
    if (IsTalk(own) &&
        !(static_cast<std::int32_t>(own->Other()) == spec.other && actor.conversation.scriptLine))
        return kActivityRefused;
    if (spec.other >= 0 && spec.other < kCharacterCount) {
        const Activity* theirs = FirstActivity(g_CrewState.characters[spec.other]);
        if (IsTalk(theirs) && static_cast<std::int32_t>(theirs->Other()) != spec.actor)
            return kActivityRefused;
    }
    if (spec.priorityBias) CancelLineText(actor.conversation);
    return kActivityGoAhead;
}

// For an equal Activity the index of the queued one comes back and that record is not refilled, so
// an index does not prove that a new record was made.
std::uint16_t CreateActivity(const ActivitySpec& spec, std::int32_t priority,
                             std::int32_t routineFlag) {
    const std::uint16_t check = CheckActivity(spec, priority);
    if (check == kActivityRefused) return kActivityRefused;
    if ((check & kActivityEqualMark) == kActivityEqualMark) return check & 0xFF;
    if (spec.type == ActivityKind::kResume) priority = 1;
    // A bias moves the place in the queue but not the stored priority, because FillActivity adds
    // it again: with bias 1 and priority 3 the record is queued as 2 and stores 3.
    if (spec.priorityBias) --priority;
    const std::uint16_t index = AllocActivity(g_CrewState.characters[spec.actor], priority);
    if (index != kNoActivity) FillActivity(Rec(index), spec, priority, routineFlag);
    return index;
}

// Takes the record from the head of the free list and links it into the queue while its fields are
// still old. The caller must fill it before anything looks it up, as InUse is set only there.
std::uint16_t AllocActivity(Character& ch, std::int32_t priority) {
    ActivityPool& pool = g_ActivityPool;
    if (pool.freeCount <= 0) return kNoActivity;
    const std::uint16_t index = pool.freeHead & 0xFF;
    --pool.freeCount;
    pool.freeHead = static_cast<std::uint16_t>(Rec(index).Next());
    if (ActivityAt(ch.activityHead) == nullptr) {
        ch.activityHead = index;
        Rec(index).SetLast(true);
    } else {
        InsertActivity(index, ch, priority);
    }
    return index;
}

void InsertActivity(std::uint16_t index, Character& ch, std::int32_t priority) {
    Activity& head = Rec(ch.activityHead);
    // Only a strictly lower number goes in front; an equal one queues behind. The old head loses
    // its started mark, so its start handler runs again when its turn comes back.
    if (priority < static_cast<std::int32_t>(head.Priority())) {
        Activity& record = Rec(index);
        record.SetLast(false);
        record.SetNext(ch.activityHead);
        head.SetStarted(false);
        ch.activityHead = index;
        return;
    }
    InsertAfter(index, ch.activityHead, priority);
}

// Passes each following record whose priority is not above the new one, so equals keep their order
// of arrival: a 3 put into 1, 3, 5 lands between 3 and 5. The given record itself is not compared;
// InsertActivity has done that.
void InsertAfter(std::uint16_t index, std::uint16_t record, std::int32_t priority) {
    std::uint16_t at = record;
    for (std::int32_t n = 0; n < kActivityPoolSize && !Rec(at).Last(); ++n) {
        const auto next = static_cast<std::uint16_t>(Rec(at).Next());
        if (static_cast<std::int32_t>(Rec(next).Priority()) > priority) break;
        at = next;
    }
    Activity& after = Rec(at);
    Activity& inserted = Rec(index);
    inserted.SetNext(after.Next());
    // The new record takes over the end mark, which matters when it is added behind the last one.
    inserted.SetLast(after.Last());
    after.SetLast(false);
    after.SetNext(index);
}

void FillActivity(Activity& record, const ActivitySpec& spec, std::int32_t priority,
                  std::int32_t routineFlag) {
    // The record is already linked in, so its link and end mark are carried over the reset; losing
    // them would cut off the rest of the queue.
    const std::uint32_t next = record.Next();
    const bool last = record.Last();
    record = Activity();
    record.SetNext(next);
    record.SetLast(last);
    record.SetInUse(true);
    record.SetActor(static_cast<std::uint32_t>(spec.actor));
    record.SetOther(static_cast<std::uint32_t>(spec.other));
    record.SetType(static_cast<std::uint32_t>(spec.type));
    record.SetTargetA(static_cast<std::uint32_t>(spec.targetA));
    record.SetTargetB(static_cast<std::uint32_t>(spec.targetB));
    record.SetTargetC(static_cast<std::uint32_t>(spec.targetC));
    record.SetTargetD(static_cast<std::uint32_t>(spec.targetD));
    record.SetPriority(static_cast<std::uint32_t>(spec.priorityBias + priority) & 7);
    record.SetRoutine(routineFlag != 0);
    if (spec.type == ActivityKind::kAsk || spec.type == ActivityKind::kFindAndTell)
        record.SetAsking(true);
}

// A record already free is left alone: freeing it again would count it twice, and the pool
// would then hand out one record more than it holds.
void FreeActivity(std::uint16_t index) {
    if (!ValidIndex(index) || !Rec(index).InUse()) return;
    ActivityPool& pool = g_ActivityPool;
    Rec(index).SetInUse(false);
    Rec(index).SetNext(pool.freeHead);
    pool.freeHead = index;
    ++pool.freeCount;
}

// Searches the character's queue for a used record and the free list for a free one. The head has
// no predecessor and gives kNoActivity, just as a record that was not found does, so callers test
// for the head themselves.
std::uint16_t PrevActivity(std::uint16_t index, const Character& ch) {
    if (!ValidIndex(index)) return kNoActivity;
    const bool inUse = Rec(index).InUse();
    std::uint16_t at = inUse ? ch.activityHead : g_ActivityPool.freeHead;
    if (at == index || !ValidIndex(at)) return kNoActivity;
    for (std::int32_t n = 0; n < kActivityPoolSize; ++n) {
        if (inUse && Rec(at).Last()) break;
        const auto next = static_cast<std::uint16_t>(Rec(at).Next());
        if (next == index) return at;
        at = next;
    }
    return kNoActivity;
}

void RemoveActivity(std::uint16_t index, Character& ch) {
    if (ValidIndex(index) && !Rec(index).InUse()) {
        // Unlinking it would take it out of the free chain; freeing it again would count it
        // twice.
        Warn("an Activity that is already free is left as it is");
        return;
    }
    const bool isHead = index == ch.activityHead;
    // The predecessor has to be found before the record is freed, because FreeActivity overwrites
    // its Next.
    const std::uint16_t prev = PrevActivity(index, ch);
    if (!ValidIndex(index) || (!isHead && prev == kNoActivity)) {
        Warn("an Activity that is not in the character's queue is left as it is");
        return;
    }
    Activity& record = Rec(index);
    const bool talk = record.Type() == ActivityKind::kTalk;
    if (talk) CancelLineText(ch.conversation);
    if (isHead) {
        if (!talk) ch.conversation.inTalk = 0;
        SetDoing(ch, kDoingNothing, 0, 0);
        ch.activityHead = record.Last() ? kNoActivity : static_cast<std::uint16_t>(record.Next());
    } else {
        Rec(prev).SetNext(record.Next());
        Rec(prev).SetLast(record.Last());
    }
    // The type is read and a started repair handed back before the record is freed: it then heads
    // the free list, and a routine starting below could take and refill it at once.
    const bool sequence = record.Type() == ActivityKind::kPlaySequence;
    if ((record.Type() == ActivityKind::kRepair || record.Type() == ActivityKind::kRepairVariant) &&
        record.Started())
        DropRepair(record);
    FreeActivity(index);
    StartRoutineIfIdle(ch);
    if (sequence) ch.figure.flags &= static_cast<std::uint8_t>(~0x40);
}

// With keepMode 0 everything from the index on goes. Otherwise routineOnly picks the routine's
// records, persistent ones included, and with both flags 0 those that are not persistent go.
void RemoveActivitiesFrom(std::uint16_t index, Character& ch, std::int32_t keepMode,
                          std::int32_t keepPersistent, std::int32_t routineOnly) {
    std::uint16_t at = index;
    for (std::int32_t n = 0; n < kActivityPoolSize && ActivityAt(at); ++n) {
        const Activity& record = Rec(at);
        // Both are read before the removal, which rewrites the record's link.
        const bool last = record.Last();
        const auto next = static_cast<std::uint16_t>(record.Next());
        const bool remove = keepMode == 0 || (routineOnly && record.Routine()) ||
                            (!record.Persistent() && !keepPersistent && !routineOnly);
        if (remove) RemoveActivity(at, ch);
        if (last) break;
        at = next;
    }
    if (keepMode == 0) StopRoutine(ch);
}

void RemoveAllActivities(Character& ch) {
    RemoveActivitiesFrom(ch.activityHead, ch, 0, 0, 0);
    ch.activityHead = kNoActivity;
}

// The started mark is set before the handler runs, so a start that answers 0 is not repeated at
// the next step. A type without a handler is marked done and ends in the same step.
std::int32_t StartActivity(Activity& record) {
    record.SetStarted(true);
    const std::uint32_t type = record.Type();
    if (type >= static_cast<std::uint32_t>(kActivityTypeCount)) {
        record.SetState(kActivityDone);
        return 0;
    }
    return g_ActivityStartHandlers[type](record);
}

void StepActivities(std::uint16_t first) {
    Activity* found = ActivityAt(first);
    if (found == nullptr) return;
    Activity& record = *found;
    Character& ch = ActorOf(record);
    std::int32_t result = 1;
    if (!record.HeldState()) {
        if (!record.Started()) {
            ch.flags &= static_cast<std::uint8_t>(~CharacterFlag::kRoutineGivenUp);
            // activityWord delays the start: a value of 2 lets two steps pass, and the third
            // starts the Activity.
            if (ch.conversation.activityWord != 0) {
                --ch.conversation.activityWord;
                return;
            }
            // A start that answers 0 ends this step unless it left the Activity done; otherwise
            // the step handler runs in the same call.
            if (!StartActivity(record) && record.State() != kActivityDone) return;
        }
        const bool talk = record.Type() == ActivityKind::kTalk;
        // A refused walk ends any Activity but a talk without calling its step handler. If the
        // routine had ordered it, the character is marked as having given the routine up.
        if (record.State() == kActivityDone ||
            ((ch.walker.flags & WalkerFlag::kRefused) && !talk)) {
            if (record.Routine()) ch.flags |= CharacterFlag::kRoutineGivenUp;
        } else {
            const std::uint32_t type = record.Type();
            result = type < static_cast<std::uint32_t>(kActivityTypeCount)
                         ? g_ActivityStepHandlers[type](record)
                         : 1;
        }
        if (result == 0) return;
        if (record.Persistent()) {
            record.SetHeld(true);
            StartRoutineIfIdle(ch);
        }
    }
    if (!(record.Persistent() && record.Held())) {
        FinishActivity(record, first);
        return;
    }
    // A held persistent Activity stays in the queue. Only a talk from a routine is looked at
    // again, and it ends once neither side's script stands at a command that keeps it open.
    if (record.Type() != ActivityKind::kTalk || !record.Routine()) return;
    const Character& other = g_CrewState.characters[record.Other()];
    if (!StandsAtTalkCommand(ch.ownScript) && !StandsAtTalkCommand(other.ownScript))
        FinishActivity(record, first);
}

// Ending a talk also ends the partner's, if that one stands first in the partner's queue. A talk
// with oneself has no second record to remove.
void FinishActivity(Activity& record, std::uint16_t index) {
    Character& ch = ActorOf(record);
    const std::uint32_t type = record.Type();
    if (type == ActivityKind::kTalk && record.Actor() != record.Other()) {
        Character& other = g_CrewState.characters[record.Other()];
        if (IsTalk(FirstActivity(other))) RemoveActivity(other.activityHead, other);
    }
    if (type >= ActivityKind::kFirstListening && type <= ActivityKind::kLastListening &&
        !IsTalk(FirstActivity(ch)))
        ch.conversation.inTalk = 0;
    // Handlers and removals may already have taken the record out. InUse alone would not tell,
    // since a freed record can be handed out again for another queue.
    if (record.InUse() && InChain(index, ch)) RemoveActivity(index, ch);
}

// The records go out as raw bytes, so the layout of Activity is part of the save format, and
// LoadActivities must read the fields in this same order.
void SaveActivities() {
    SaveStream& s = g_SaveStream;
    s.WriteU16(g_ActivityPool.freeHead);
    s.WriteU16(static_cast<std::uint16_t>(g_ActivityPool.freeCount));
    s.WriteBytes(g_ActivityPool.records, sizeof g_ActivityPool.records);
}

void LoadActivities() {
    SaveStream& s = g_SaveStream;
    ActivityPool& pool = g_ActivityPool;
    pool.freeHead = s.ReadU16();
    pool.freeCount = s.ReadU16();
    s.ReadBytes(pool.records, sizeof pool.records);
    // The next field is 8 bits wide and always names a record; only the free head can name
    // none.
    if (!ValidIndex(pool.freeHead)) {
        Warn("the saved free list names no record; it is none");
        pool.freeHead = 0;
        // With the count at 0 AllocActivity refuses before it looks at freeHead. The first record
        // freed afterwards becomes the head and can be used again.
        pool.freeCount = 0;
    }
}

// Calls ReleaseHeld on a record in use and ignores other numbers. The range is tested before
// narrowing to 16 bits, as 65536 would otherwise become 0 and reach record 0.
void MarkOrderedActivityHeld(std::uint32_t activity) {
    if (activity < static_cast<std::uint32_t>(kActivityPoolSize))
        if (Activity* record = ActivityAt(static_cast<std::uint16_t>(activity)))
            record->ReleaseHeld();
}
