// The script commands of conversations and orders: meet and say, group talk, say a script line
// and wait, wait for the talk's end, orders to a character, and removing a character's
// Activities.
//
// A context's wait values while these commands run: [0] the ordered Activity, the first met
// Activity or the position to resume at after a script line; [1] and [2] the group talk's two
// characters (a meeting keeps its second Activity and its resume position there); [3] the group
// talk's exit; [4] the character that said the pair's last script line.
#include "crew/activities.h"
#include "crew/character.h"
#include "crew/conversation.h"
#include "crew/encounters.h"
#include "crew/routines.h"
#include "crew/script_commands.h"
#include "crew/understanding.h"
#include "world/position.h"
#include "world/world_state.h"

namespace {

bool Armed(const ScriptInfo& context) {
    return context.header != kNoScriptHeader &&
           (ScriptFlags(context.header) & ScriptFlag::kArmed) != 0;
}

// The wait is over: the script goes on, or stops for this frame when it was disarmed.
std::uint32_t EndWait(ScriptInfo& context, std::uint32_t next) {
    context.waitFlag = 0;
    if (!Armed(context)) g_ScriptEnded = 1;
    return next;
}

bool StartedByTalk(const ScriptInfo& context) {
    const std::uint8_t event = ScriptEvent(context.header);
    return event == 3 || event == 6 || event == 10 || event == 32;
}

bool TalkFirst(const Character& ch) {
    return ActivityType(ch.activityHead) == ActivityKind::kTalk;
}

bool Near(const Character& a, const Character& b) {
    return IsPositionNear(a.position, b.position, kTalkDistance, 1) != 0;
}

// An object word of a script's sentence: the value with the kind bits the verb gives its slot.
std::uint16_t ObjectWord(std::uint32_t value, std::int32_t cls, std::int32_t verb,
                         std::int32_t slot) {
    return static_cast<std::uint16_t>((TagValue(value) & 0xFFF) |
                                      ObjectKindForVerb(cls, verb, slot));
}

bool IsPose(const Activity& record) {
    return record.Type() == ActivityKind::kPose;
}

void MakePersistent(std::uint16_t index) {
    if (Activity* record = ActivityAt(index)) record->SetPersistent(true);
}

// Meet and say: the two meet at once and the speaker says the line; the script waits until both
// talk Activities are done.
std::uint32_t MeetAndSay(ScriptInfo& context, std::uint32_t k) {
    if (context.waitFlag) {
        Activity* first = ActivityAt(static_cast<std::uint16_t>(context.waitValues[0]));
        Activity* second = ActivityAt(static_cast<std::uint16_t>(context.waitValues[1]));
        // An Activity that is gone counts as done, so the script never waits for nothing.
        if ((first && !first->Held()) || (second && !second->Held())) return k;
        if (first) first->ReleaseHeld();
        if (second) second->ReleaseHeld();
        return EndWait(context, context.waitValues[2]);
    }
    std::uint32_t at = k + 1;
    std::uint32_t a[kScriptArgs] = {};
    EvaluateArgs(context, at, a);
    Character* s = CharacterOf(a[0]);
    Character* l = CharacterOf(a[1]);
    if (g_ScriptFault != nullptr || s == nullptr || l == nullptr) return at;
    if (!Near(*s, *l) || s->conversation.inTalk || l->conversation.inTalk || TalkFirst(*s) ||
        TalkFirst(*l) || !StartTalk(*s, *l, 1, 0))
        return at;
    const std::int32_t cls = TagInt(a[2]);
    const std::int32_t verb = TagInt(a[3]);
    Sentence& line = s->conversation.sentence;
    FillSentence(line, cls, verb, s->index, l->index, 0, TagInt(a[6]));
    line.objects[0] = ObjectWord(a[4], cls, verb, 0);
    line.objects[1] = ObjectWord(a[5], cls, verb, 1);
    SaySentence(s->conversation);
    if (cls == SentenceClass::kStatement) FinishConversation(s->conversation);
    MakePersistent(s->activityHead);
    MakePersistent(l->activityHead);
    context.waitValues[0] = s->activityHead;
    context.waitValues[1] = l->activityHead;
    context.waitValues[2] = at;
    context.waitFlag = 1;
    return k;
}

// Group talk of one character (a monologue) or two: the talk is opened for the script's lines.
std::uint32_t GroupTalk(ScriptInfo& context, std::uint32_t k) {
    std::uint32_t at = k + 1;
    const std::uint16_t o = ReadWord(at);
    const std::int32_t n = ReadByte(at);
    std::uint32_t values[2] = {};
    for (std::int32_t i = 0; i < n && g_ScriptFault == nullptr; ++i) {
        const std::uint32_t v = Evaluate(context, at);
        if (i < 2) values[i] = v;
    }
    if (g_ScriptFault != nullptr) return at;
    const std::uint32_t skip = k + o + 3;
    const std::int32_t count = n < 2 ? n : 2;
    Character* c[2] = {CharacterOf(values[0]), count > 1 ? CharacterOf(values[1]) : nullptr};
    if (count == 0 || c[0] == nullptr || (count == 2 && c[1] == nullptr)) return skip;
    for (std::int32_t i = 0; i < count; ++i)
        if (!c[i]->active) {
            SetScriptFlags(context.header, static_cast<std::uint16_t>(ScriptFlags(context.header) &
                                                                      ~ScriptFlag::kArmed));
            EndScript(context);
            return at;
        }
    Character& first = *c[0];
    Character& second = count == 2 ? *c[1] : first;
    if (!Near(second, first)) return skip;
    if (count == 1 && first.conversation.inTalk) return k;
    bool onHold = false;
    if (count == 2) {
        for (Character* ch : c) {
            const Character& other = ch == &first ? second : first;
            if (!ch->conversation.inTalk) continue;
            if (ch->conversation.partner != other.index || !StartedByTalk(context)) {
                FinishConversation(ch->conversation);
                return k;
            }
            onHold = true;
        }
        const bool withPlayer = first.index == kPlayerCharacter || second.index == kPlayerCharacter;
        if (withPlayer && g_WorldState != WS_WALK && g_WorldState != WS_BUSY &&
            g_WorldState != WS_TALK)
            return k;
        if (withPlayer) g_PendingWorldState = static_cast<std::uint32_t>(g_WorldState);
    }
    first.conversation.scriptLine = 1;
    second.conversation.scriptLine = 1;
    if (!StartTalk(first, second, 0, 0)) return skip;
    context.waitValues[1] = first.index;
    context.waitValues[2] = second.index;
    context.waitValues[3] = k + o + 2;
    if (onHold) {
        first.conversation.groupTalkMark = 1;
        second.conversation.groupTalkMark = 1;
        for (Character* ch : {&first, &second})
            if (Activity* after = ActivityAfter(ch->activityHead)) after->SetPersistent(true);
    } else if (!first.conversation.inTalk) {
        StartConversation(first.conversation, second.index, 1, first.index);
        if (&second != &first) StartConversation(second.conversation, first.index, 0, second.index);
    }
    return at;
}

// Says a script line and waits for it to be shown.
std::uint32_t SayLineAndWait(ScriptInfo& context, std::uint32_t k) {
    std::uint32_t at = k + 1;
    const std::uint32_t who = Evaluate(context, at);
    const std::uint32_t line = Evaluate(context, at);
    Character* speaker = CharacterOf(who);
    if (g_ScriptFault != nullptr || speaker == nullptr) return at;
    if (CrewMember(context.waitValues[1]).conversation.groupTalkMark &&
        CrewMember(context.waitValues[2]).conversation.groupTalkMark)
        return k;
    ConversationBlock& talk = speaker->conversation;
    if (!context.waitFlag) {
        if (talk.closing) return context.waitValues[3];
        context.waitValues[0] = at;
        context.waitValues[4] = speaker->index;
        context.waitFlag = 1;
        SayScriptLine(talk, TagInt(line));
        return k;
    }
    if (talk.closing) {
        context.waitFlag = 0;
        return context.waitValues[3];
    }
    if (talk.linePending) return k;
    return EndWait(context, context.waitValues[0]);
}

// Waits for the group talk to end, then returns the pair to the talk they had before.
std::uint32_t WaitTalkEnd(ScriptInfo& context, std::uint32_t k) {
    Character& first = CrewMember(context.waitValues[1]);
    Character& second = CrewMember(context.waitValues[2]);
    if (!context.waitFlag) {
        FinishConversation(first.conversation);
        context.waitFlag = 1;
        return k;
    }
    if (first.activityHead == kNoActivity) {
        first.conversation.scriptLine = 0;
        second.conversation.scriptLine = 0;
        return EndWait(context, k + 1);
    }
    if (first.conversation.inTalk) {
        // The script's own talk was asked to finish on the first pass and stays closing until it
        // has ended. A talk that is not closing was opened with the first character since: the
        // script's talk is over. Its script-line flags go, or a character whose turn it is in
        // the new talk would wait for a script line that never comes, and the script with it.
        if (first.conversation.closing) return k;
        first.conversation.scriptLine = 0;
        second.conversation.scriptLine = 0;
        return EndWait(context, k + 1);
    }
    first.conversation.scriptLine = 0;
    second.conversation.scriptLine = 0;
    Activity* talk = FirstActivity(first);
    if (talk != nullptr && talk->Type() == ActivityKind::kTalk) {
        Character& other = CrewMember(talk->Other());
        if (&other == &first) {
            talk->SetOnHold(false);
            talk->ReleaseHeld();
            FinishConversation(first.conversation);
        } else {
            const bool firstSpeaks = context.waitValues[4] != first.index;
            StartConversation(first.conversation, other.index, firstSpeaks, first.index);
            StartConversation(other.conversation, first.index, !firstSpeaks, other.index);
            talk->SetOnHold(false);
            if (Activity* theirs = FirstActivity(other))
                if (theirs->Type() == ActivityKind::kTalk) theirs->SetOnHold(false);
            if (ScriptEvent(context.header) == kEventSay)
                (firstSpeaks ? first : other).conversation.heard = 1;
        }
    }
    return EndWait(context, k + 1);
}

// An order: the character takes the command as from itself; with the wait byte the script
// waits until the Activity is done or gone.
std::uint32_t Order(ScriptInfo& context, std::uint32_t k) {
    std::uint32_t at = k + 1;
    const std::uint8_t wait = ReadByte(at);
    const std::uint32_t who = Evaluate(context, at);
    std::uint32_t a[kScriptArgs] = {};
    const std::int32_t n = EvaluateArgs(context, at, a);
    Character* ch = CharacterOf(who);
    if (g_ScriptFault != nullptr || ch == nullptr) return at;
    if (context.waitFlag) {
        Activity* ordered = ActivityAt(static_cast<std::uint16_t>(context.waitValues[0]));
        if (ordered == nullptr || ordered->Actor() != ch->index || !ch->active) {
            context.waitFlag = 0;
            return at;
        }
        if (!ordered->Held()) {
            StopRoutine(*ch);
            return k;
        }
        ordered->ReleaseHeld();
        context.waitFlag = 0;
        return at;
    }
    const Activity* first = FirstActivity(*ch);
    if (first && first->Type() == ActivityKind::kTalk && first->Routine()) {
        FinishConversation(ch->conversation);
        return k;
    }
    Sentence command;
    const std::int32_t verb = ActivityVerb(TagInt(a[0]));
    FillSentence(command, SentenceClass::kCommand, verb, ch->index, ch->index, 0, 0);
    command.objects[0] = verb == 51 && TagKind(a[1]) == VK_CHARACTER
                             ? static_cast<std::uint16_t>(TagValue(a[1]))
                             : ObjectWord(a[1], SentenceClass::kCommand, verb, 0);
    if (n > 2) command.objects[1] = ObjectWord(a[2], SentenceClass::kCommand, verb, 1);
    if (n > 3) command.objects[2] = static_cast<std::uint16_t>(TagValue(a[3]));
    if (n > 4) command.objects[3] = static_cast<std::uint16_t>(TagValue(a[4]));
    const bool own = RefOf(context).kind == ScriptRefKind::kCharacter;
    UnderstandCommand(*ch, command, own ? 1 : 0);
    context.waitValues[0] = command.objects[0];
    Activity* ordered = ActivityAt(command.objects[0]);
    if (ordered == nullptr || !wait) return at;
    context.waitFlag = 1;
    ordered->SetPersistent(true);
    StopRoutine(*ch);
    return k;
}

// Removes the character's first pose.
std::uint32_t EndPose(ScriptInfo& context, std::uint32_t k) {
    std::uint32_t at = k + 1;
    Character* ch = CharacterOf(Evaluate(context, at));
    if (g_ScriptFault != nullptr || ch == nullptr) return at;
    const std::uint16_t pose = FindActivity(*ch, IsPose);
    if (pose != kNoActivity) RemoveActivity(pose, *ch);
    return at;
}

// Back to duties: everything not persistent from the first Activity that is not a talk goes.
std::uint32_t ResumeDuties(ScriptInfo& context, std::uint32_t k) {
    std::uint32_t at = k + 1;
    Character* ch = CharacterOf(Evaluate(context, at));
    if (g_ScriptFault != nullptr || ch == nullptr) return at;
    const std::uint16_t index = FindActivity(
        *ch, [](const Activity& record) { return record.Type() != ActivityKind::kTalk; });
    if (ActivityAt(index)) RemoveActivitiesFrom(index, *ch, 1, 0, 0);
    StartRoutineIfIdle(*ch);
    return at;
}

} // namespace

void AddTalkCommands(ScriptCommand* table) {
    table[7] = Order;
    table[44] = Order;
    table[8] = EndPose;
    table[55] = ResumeDuties;
    table[46] = MeetAndSay;
    table[18] = GroupTalk;
    table[29] = SayLineAndWait;
    table[19] = WaitTalkEnd;
}
