// A command heard or ordered by a script: whether the hearer obeys, and the Activity it becomes
// with its targets, or the item handed over at once.
#include "crew/activities.h"
#include "crew/character.h"
#include "crew/conversation.h"
#include "crew/crew_records.h"
#include "crew/knowledge.h"
#include "crew/routines.h"
#include "crew/script_machine.h"
#include "crew/script_queries.h"
#include "crew/shift.h"
#include "crew/understanding.h"
#include "crew/understanding_detail.h"
#include "world/devices.h"
#include "world/items.h"
#include "world/locations.h"
#include "world/position.h"
#include "world/transdeck.h"

namespace {

// Turns a command Sentence into an Activity for the hearer. UnderstandCommand decides whether the
// hearer obeys, BuildOrder translates the verb and its objects into an ActivitySpec, and the
// record is then created from it. The record's index, or kNoActivity, goes back to the caller in
// the command's first object, except where character 1 declines a command from someone else. A
// command whose speaker is also its listener is a character's order to itself: it skips the
// obedience test and leaves no spoken answer.
constexpr std::uint16_t kRefusedOrder = 0xFFFE; // no Activity: the command is refused
// Carried out on the spot, so no record is made. BuildOrder's plain kNoActivity means something
// else: the spec is filled and a record is still to be created.
constexpr std::uint16_t kNoActivityNeeded = 0xFFFD;
// What GiveItem answers when the receiver cannot carry more.
constexpr std::int32_t kLoadFull = 15;

std::int32_t CellCode(std::int32_t location) {
    // The deck goes above the low 8 bits, which hold the cell: deck 3, cell 0x12 gives 0x312. The
    // mask drops the object's tag bits; the number must already have passed KnownLocation.
    const Location& l = g_Locations[location & 0xFFF];
    return l.deck << 8 | (l.cell & 0xFF);
}

// Where the character believes the kind (fact 25) or the person (fact 26) to be, -1 unknown.
std::int32_t BelievedPlace(const Character& ch, std::int32_t type, std::int32_t subject) {
    FactAnswer known;
    // Only the low byte of QueryFact's answer tells whether the fact is known. The place is what
    // the character believes, which need not be where the thing is.
    if (!(QueryFact(ch, type, subject & 0xFFF, 0, known, kQueryForWalking) & 0xFF)) return -1;
    return known.value;
}

bool Portable(std::int32_t kind) {
    return g_ItemKinds[kind & 0xFFF].weight != kCannotCarry;
}

// Whether the cell is one of the deck's lift stations.
bool IsStationCell(std::int32_t deck, std::int32_t cell) {
    for (std::int32_t shaft = 0; shaft < kShafts; ++shaft)
        if (StationCell(deck, shaft) == cell) return true;
    return false;
}

bool HoldsPose(const Character& ch) {
    // Looks only at the first Activity; a pose queued further back does not count.
    return ActivityType(ch.activityHead) == ActivityKind::kPose;
}

// An order to use an item kind: the place where the character will find it.
bool FindUsePlace(const Character& ch, ActivitySpec& spec) {
    // An item in the character's own hands comes before any belief about where such items lie, so
    // no knowledge is needed to use it.
    if (FindItemOfKind(ch, spec.targetA) != kNoItem) {
        spec.targetB = kHeldItemPlace;
        return true;
    }
    spec.targetB = BelievedPlace(ch, kFactItemAt, spec.targetA);
    return spec.targetB >= 0;
}

// The pose already queued for the character is changed and started again.
std::uint16_t UpdatePose(Character& ch, const ActivitySpec& spec) {
    const std::uint16_t at = FindActivity(
        ch, [](const Activity& record) { return record.Type() == ActivityKind::kPose; });
    if (Activity* record = ActivityAt(at)) {
        record->SetTargetA(static_cast<std::uint32_t>(spec.targetA));
        record->SetTargetB(static_cast<std::uint32_t>(spec.targetB));
        record->SetTargetC(static_cast<std::uint32_t>(spec.targetC));
        record->SetTargetD(static_cast<std::uint32_t>(spec.targetD));
        // Clearing the started mark makes the record begin again with its new targets. When no
        // pose is queued nothing changes, and the index returned tells the caller to create one.
        record->SetStarted(false);
    }
    return at;
}

// Hands an item over at once (verbs 60 and 61); the answer names the item.
void HandOverNow(Character& ch, Character& giver, const Sentence& command, Sentence& answer) {
    // Verb 60 moves the item from the speaker to the hearer, any other verb the opposite way.
    const bool toHearer = command.verb == 60;
    Character& from = toHearer ? giver : ch;
    Character& to = toHearer ? ch : giver;
    std::int32_t instance = -1;
    const std::int32_t ref = command.objects[0] & 0xFFF;
    // For verb 60 the number is first tried as an instance, then as a kind: 12 means instance 12
    // if the giver holds it, otherwise an item of kind 12 in the giver's hands. The opposite way
    // it is read only as a kind.
    if (toHearer && KnownInstance(ref) && g_ItemInstances[ref].Held() &&
        g_ItemInstances[ref].Holder() == from.index)
        instance = ref;
    else if (KnownKind(ref) && FindItemOfKind(from, ref) != kNoItem)
        instance = FindItemOfKind(from, ref);
    answer.verb = command.verb;
    answer.objects[0] = command.objects[0];
    // With no matching item GiveItem is not called and the result is 0.
    const std::int32_t result = instance >= 0 ? GiveItem(from, instance, to) : 0;
    // The player's item in use as a device stops once it is handed over.
    if (result == ItemResult::kDone && from.index == kPlayerCharacter && instance == DeviceInUse())
        StopDevice();
    // Grade 7 reports success, 3 a receiver who cannot carry more, and 0 any other failure.
    answer.grade = result == ItemResult::kDone ? 7 : result == kLoadFull ? 3 : 0;
}

// The Activity a command asks for; kRefusedOrder when the hearer cannot do it, and
// kNoActivityNeeded when it was carried out at once.
std::uint16_t BuildOrder(Character& ch, Character& giver, const Sentence& command, Sentence& answer,
                         ActivitySpec& spec, std::int32_t& priority, std::int32_t routineFlag) {
    const std::uint16_t* o = command.objects;
    // Defaults shared by the cases: the tag bits are cut from targets A and B, and a case
    // overwrites what it needs otherwise.
    spec.other = giver.index;
    spec.actor = ch.index;
    spec.targetA = o[0] & 0xFFF;
    spec.targetB = o[1] & 0xFFF;
    const std::int32_t verb = command.verb;
    switch (verb) {
    case 4:
    case 41:
        spec.type = verb == 4 ? ActivityKind::kAsk : ActivityKind::kFindAndTell;
        spec.targetC = o[2];
        spec.targetD = o[3];
        return kNoActivity;
    case 9:
    case 40:
    case 43:
    case 44:
    case 45:
    case 46:
        if (!KnownKind(o[0])) return kRefusedOrder;
        // Verbs 44, 45 and 46 become Activity types 25, 26 and 27 by subtracting 19.
        spec.type = verb == 9    ? ActivityKind::kCollect
                    : verb == 40 ? ActivityKind::kTakeTo
                    : verb == 43 ? ActivityKind::kUse
                                 : verb - 19;
        // A collected item is meant for the giver, so the target is the giver's index. The other
        // verbs keep their second object here, because FindUsePlace overwrites targetB with the
        // item's place.
        spec.targetC = verb == 9 ? giver.index : o[1];
        // A kind that cannot be carried is worked where it stands. This returns before
        // FindUsePlace, so it is not refused when the character knows no place for it.
        if (verb == 43 && !Portable(spec.targetA)) {
            spec.type = ActivityKind::kWorkMachine;
            spec.targetB = 0;
            return kNoActivity;
        }
        return FindUsePlace(ch, spec) ? kNoActivity : kRefusedOrder;
    case 14: {
        std::uint16_t kit = 0;
        if (!KnownInstance(o[0])) return kRefusedOrder;
        const std::int32_t can = CanRepairMachine(ch, spec.targetA, kit);
        // Only the answers 1 and 3 allow the repair, and only for a machine that cannot be
        // carried.
        if ((can != 1 && can != 3) || Portable(g_ItemInstances[spec.targetA].Kind()))
            return kRefusedOrder;
        spec.type = ActivityKind::kRepairVariant;
        spec.targetD = spec.targetA;
        return kNoActivity;
    }
    case 19:
    case 24:
        if (!KnownLocation(o[0])) return kRefusedOrder;
        spec.type = verb == 19 ? ActivityKind::kGoTo : ActivityKind::kLeadToLocation;
        spec.targetB = CellCode(o[0]);
        if (verb == 19) return kNoActivity;
        priority = 2;
        // A character in a pose refuses to lead the way but accepts a plain order to go.
        return HoldsPose(ch) ? kRefusedOrder : kNoActivity;
    case 22:
    case 23: {
        if (verb == 22 ? !KnownKind(o[0]) : !KnownCharacter(o[0])) return kRefusedOrder;
        spec.type = verb == 22 ? ActivityKind::kLeadToKind : ActivityKind::kFollow;
        priority = 2;
        spec.targetB = BelievedPlace(ch, verb == 22 ? kFactItemAt : kFactPersonAt, o[0]);
        // Leading to a kind or following a person needs a believed place, and the character must
        // not be in a pose.
        return spec.targetB < 0 || HoldsPose(ch) ? kRefusedOrder : kNoActivity;
    }
    case 31: {
        spec.type = ActivityKind::kPose;
        const std::int32_t now = OwnTime(ch.shift);
        // The character's own time is split into its low 8 bits and the 12 bits above them: 0x1234
        // gives 0x34 and 0x12.
        spec.targetC = now & 0xFF;
        spec.targetD = now >> 8 & 0xFFF;
        // When a pose is already queued its index is returned, so the caller does not create a
        // second one.
        const std::uint16_t updated = UpdatePose(ch, spec);
        return updated != kNoActivity ? updated : kNoActivity;
    }
    case 35:
        if (ch.activityHead != kNoActivity) {
            answer.grade = 7;
            const Activity& first = *ActivityAt(ch.activityHead);
            // Removal starts at the record after the first, so the current Activity is kept and
            // the queue behind it is dropped.
            if (!first.Last())
                RemoveActivitiesFrom(static_cast<std::uint16_t>(first.Next()), ch, 1, 0, 0);
        }
        StartRoutineIfIdle(ch);
        return kNoActivityNeeded;
    case 48:
        SetRoutine(ch.index, o[0], 1);
        answer.grade = 7;
        return kNoActivityNeeded;
    case 50:
    case 51:
        // The top two bits of the object tell people from items: with both clear it is a
        // character, otherwise an item kind.
        if ((o[0] & 0xC000) == 0 ? !KnownCharacter(o[0]) : !KnownKind(o[0])) return kRefusedOrder;
        // Verb 51 with 0x4005 fetches an item of kind 5; with plain 5 it seeks character 5.
        spec.type = verb == 51 && o[0] >= 0x4000 ? ActivityKind::kFetch : ActivityKind::kSeek;
        return kNoActivity;
    case 60:
    case 61:
        HandOverNow(ch, giver, command, answer);
        return kNoActivityNeeded;
    case 62:
        if (!KnownLocation(o[0])) return kRefusedOrder;
        spec.type = ActivityKind::kGoToPlace;
        spec.targetB =
            g_Locations[o[0] & 0xFFF].deck << 8 | ((g_Locations[o[0] & 0xFFF].place + o[1]) & 0xFF);
        // Multiplying before dividing keeps the precision: 3 gives 45 / 4 = 11, where 15 / 4 first
        // would give 9.
        spec.targetC = o[2] * 15 / 4;
        return kNoActivity;
    case 63:
        spec.type = ActivityKind::kPlaySequence;
        priority = 1;
        ch.figure.flags |= 0x40;
        return kNoActivity;
    case 68: {
        spec.type = ActivityKind::kGoTo;
        const std::int32_t deck = o[0] & 0xF;
        std::int32_t cell = o[1] & 0xFF;
        // A routine's own order to a lift station's cell goes to the cell numbered one lower,
        // so that the routine does not stand in the station.
        if (routineFlag && cell != 0 && IsStationCell(deck, cell)) --cell;
        spec.targetB = deck << 8 | cell;
        return kNoActivity;
    }
    case 69:
        if (!KnownKind(o[0])) return kRefusedOrder;
        spec.type = ActivityKind::kWorkMachine;
        // The objects change places here: the third, times 30, becomes targetC and the second
        // targetD, so a third object of 4 gives 120.
        spec.targetC = o[2] * 30;
        spec.targetD = o[1];
        return kNoActivity;
    case 71:
        if (!KnownKind(o[0])) return kRefusedOrder;
        spec.type = ActivityKind::kPutDown;
        priority = 1;
        spec.targetD = FindItemOfKind(ch, spec.targetA);
        if (spec.targetD == kNoItem) return kRefusedOrder;
        // Set only after the item has been found, so a refused order leaves the figure untouched.
        ch.figure.flags |= 0x40;
        return kNoActivity;
    case 73:
    case 74:
        if (!KnownCharacter(o[0])) return kRefusedOrder;
        spec.type = verb == 73 ? ActivityKind::kGiveCommand : ActivityKind::kTellStatement;
        // This test uses the real positions, while the place below comes from belief. The answer
        // can therefore say that the person is here although the order is refused.
        if (verb == 74 && IsWithinDistance(ch.position, CrewMember(o[0]).position, 1024))
            answer.verb = AnswerVerb::kPersonHere;
        spec.targetB = BelievedPlace(ch, kFactPersonAt, o[0]);
        return spec.targetB < 0 ? kRefusedOrder : kNoActivity;
    default:
        return kRefusedOrder;
    }
}

} // namespace

// Answers 0 for an order to oneself and 1 when an answer line has been filled for the speaker.
std::int32_t UnderstandCommand(Character& ch, Sentence& command, std::int32_t routineFlag) {
    const bool self = command.speaker == command.listener;
    Character& giver = CrewMember(command.speaker);
    // A routine's order to its own character gets 7, another order to oneself 2, and an order from
    // someone else 3; BuildOrder may replace the number.
    std::int32_t priority = self ? (routineFlag ? 7 : 2) : 3;
    Sentence scratch;
    // An order to oneself writes its grade into a scratch Sentence, which is discarded.
    Sentence& answer = self ? scratch : AnswerLine(ch, AnswerVerb::kAcknowledge, 2);
    // Character 1 answers every command from others with grade 3 and carries none out.
    if (!self && ch.index == 1) {
        answer.grade = 3;
        return 1;
    }
    // Verb 60 hands the hearer something, so it is not put to the obedience test.
    if (!self && command.verb != 60 && !WillObey(ch, giver, command)) {
        answer.grade = 0;
        command.objects[0] = kNoActivity;
        return 1;
    }
    ActivitySpec spec;
    // Keeps the objects as spoken: the first one is overwritten with the Activity's index below,
    // yet the pose still needs its original value.
    const Sentence heard = command;
    std::uint16_t index = BuildOrder(ch, giver, heard, answer, spec, priority, routineFlag);
    if (index == kRefusedOrder || index == kNoActivityNeeded) {
        if (index == kRefusedOrder) answer.grade = 0;
        command.objects[0] = kNoActivity;
        return self ? 0 : 1;
    }
    // An index of a pose that was only updated passes through unchanged.
    if (index == kNoActivity) index = CreateActivity(spec, priority, routineFlag);
    command.objects[0] = index;
    if (self) {
        if (command.verb == 31) SetFigureAnimation(ch.index, heard.objects[0]);
        return 0;
    }
    // When the giver's second Activity is a find-and-tell, it is told that its command has been
    // answered.
    Activity* theirs = ActivityAfter(giver.activityHead);
    if (FirstActivity(giver) && theirs && theirs->Type() == ActivityKind::kFindAndTell)
        theirs->SetCommandAnswered(true);
    const Activity* after = ActivityAfter(ch.activityHead);
    // Grade 7 when the new Activity comes right after the current one, 4 when others stand before
    // it, 0 when no record could be made.
    answer.grade = index == kNoActivity ? 0 : after == ActivityAt(index) ? 7 : 4;
    FinishConversation(ch.conversation);
    return 1;
}
