// The Activities that seek a person to say something (ask a question, make a statement, give a
// command, tell what was asked), and leading another character to an item kind, a person or a
// Location.
#include "crew/activity_moves.h"
#include "crew/character.h"
#include "crew/conversation.h"
#include "crew/crew_records.h"
#include "crew/crew_step.h"
#include "crew/encounters.h"
#include "crew/knowledge.h"
#include "crew/understanding.h"
#include "world/position.h"
#include "world/route_data.h"
#include "world/walking.h"

namespace {

// A guest further than this behind its guide is left.
constexpr std::int32_t kGuestReach = 4096;
// The guide's state once there, the countdown before it says so, and the grades of its line.
constexpr std::uint32_t kArrived = 19;
constexpr std::uint16_t kArrivalCountdown = 16;
constexpr std::int32_t kGradeThere = 7;
constexpr std::int32_t kGradeNotThere = 0;
// The verbs said on meeting: a statement and a command.
constexpr std::int32_t kVerbStatement = 75;
constexpr std::int32_t kVerbCommand = 74;

// A character is free to be spoken to when it is not in a talk and no talk is its first
// Activity.
bool Free(const Character& ch) {
    return !ch.conversation.inTalk && ActivityType(ch.activityHead) != ActivityKind::kTalk;
}

// The object word of a verb's slot: the value with the slot's kind bits.
std::uint16_t ObjectFor(std::int32_t sentenceClass, std::int32_t verb, std::int32_t slot,
                        std::uint32_t value) {
    return static_cast<std::uint16_t>((value & 0xFFF) |
                                      ObjectKindForVerb(sentenceClass, verb, slot));
}

// Meets the person and, once met, opens a talk and says the line: 1 once met.
std::int32_t MeetThenSay(Activity& record, std::int32_t person, std::int32_t sentenceClass,
                         std::int32_t verb, std::uint16_t first, std::uint16_t second,
                         std::int32_t grade) {
    if (!MeetStep(record, person)) return 0;
    Character& ch = ActorOf(record);
    if (StartTalk(ch, CrewMember(person), 0, 0))
        Say(ch, person, sentenceClass, verb, first, second, grade);
    return 1;
}

// The same with the Activity's c and d as the objects, with the kind bits of the verb's slots.
std::int32_t MeetThenSayTargets(Activity& record, std::int32_t person, std::int32_t sentenceClass,
                                std::int32_t verb, std::int32_t grade) {
    return MeetThenSay(record, person, sentenceClass, verb,
                       ObjectFor(sentenceClass, verb, 0, record.TargetC()),
                       ObjectFor(sentenceClass, verb, 1, record.TargetD()), grade);
}

// The grade kept in bits 20..23 of word 0 (over the top of target b).
std::int32_t StoredGrade(const Activity& record) {
    return static_cast<std::int32_t>(record.Get(0, 20, 4));
}

// Guiding: what the guide looks for, the doing kind and the kind bits of its target.
std::uint16_t GuideDoing(std::uint32_t type) {
    return type == ActivityKind::kLeadToKind ? DoingKind::kLookForKind
           : type == ActivityKind::kFollow   ? DoingKind::kLookForPerson
                                             : DoingKind::kGoToPlace;
}

std::uint16_t GuideKindBits(std::uint32_t type) {
    return type == ActivityKind::kLeadToKind       ? kRefItemKind
           : type == ActivityKind::kLeadToLocation ? kRefLocation
                                                   : 0;
}

// The guide tells its guest where the target is (grade 7) or that it is not where it was
// believed to be (grade 0, with another place the guide knows of): 1 when the lead is over.
std::int32_t TellGuest(Activity& record, std::int32_t grade) {
    Character& ch = ActorOf(record);
    Character& guest = CrewMember(record.Other());
    const std::uint32_t type = record.Type();
    const auto target = static_cast<std::int32_t>(record.TargetA());
    if (!Free(guest)) return grade == kGradeThere ? 1 : 0;
    ch.conversation.inTalk = 0;
    if (type == ActivityKind::kFollow && (target == guest.index || target == ch.index)) return 1;
    if (!StartTalk(ch, guest, 0, 0)) return grade == kGradeThere ? 1 : 0;
    std::uint16_t elsewhere = 0;
    if (grade == kGradeNotThere) {
        const std::int32_t fact = type == ActivityKind::kLeadToKind ? kFactItemAt : kFactPersonAt;
        const auto believed = static_cast<std::int32_t>(record.TargetB());
        AddFact(ch, fact, target, 0, believed, kFactNotThere);
        FactAnswer known;
        if ((QueryFact(ch, fact, target, 0, known, kQueryDerive) & 0xFF) &&
            known.value != believed) {
            const std::int32_t location = GetDeckCellLocation(known.value >> 8, known.value & 0xFF);
            if (location >= 0) elsewhere = static_cast<std::uint16_t>(location | kRefLocation);
        }
    }
    Say(ch, guest.index, SentenceClass::kStatement, static_cast<std::int32_t>(type) + 65,
        static_cast<std::uint16_t>(target | GuideKindBits(type)), elsewhere, grade);
    return grade == kGradeThere ? 1 : 0;
}

} // namespace

std::int32_t StartAsk(Activity& record) {
    return StartSeek(record, static_cast<std::int32_t>(record.TargetA()));
}

// Once met, the asked person answers at once; the answer is kept in the Activity (verb in b,
// objects in c and d, grade in bits 20..23 of word 0) and the question is said.
std::int32_t StepAsk(Activity& record) {
    const auto person = static_cast<std::int32_t>(record.TargetA());
    if (!MeetStep(record, person)) return 0;
    Character& ch = ActorOf(record);
    Character& asked = CrewMember(person);
    SetDoing(ch, DoingKind::kAsk, static_cast<std::uint16_t>(person), 0);
    Sentence question;
    FillSentence(question, SentenceClass::kQuestion, static_cast<std::int32_t>(record.TargetB()),
                 ch.index, person, 0, 0);
    question.objects[0] = static_cast<std::uint16_t>(record.TargetC());
    question.objects[1] = static_cast<std::uint16_t>(record.TargetD());
    AnswerQuestion(asked, question);
    const Sentence& answer = asked.conversation.sentence;
    record.SetTargetB(answer.verb & 0xFF);
    record.Set(0, 20, 4, answer.grade);
    record.SetTargetC(answer.objects[0]);
    record.SetTargetD(answer.objects[1]);
    if (StartTalk(ch, asked, 0, 0))
        Say(ch, person, question.sentenceClass, question.verb, question.objects[0],
            question.objects[1], 0);
    return 1;
}

std::int32_t StartWalkToBelieved(Activity& record) {
    WalkToCell(ActorOf(record), static_cast<std::int32_t>(record.TargetB()),
               FigureAnimation::kStand, -1);
    return 1;
}

// The statement and the command name the Activity's other character.
std::int32_t StepTellStatement(Activity& record) {
    return MeetThenSay(record, static_cast<std::int32_t>(record.TargetA()),
                       SentenceClass::kStatement, kVerbStatement,
                       static_cast<std::uint16_t>(record.Other()), 0, 0);
}

std::int32_t StepGiveCommand(Activity& record) {
    return MeetThenSay(record, static_cast<std::int32_t>(record.TargetA()), SentenceClass::kCommand,
                       kVerbCommand, static_cast<std::uint16_t>(record.Other()), 0, 0);
}

std::int32_t StartGoAndSay(Activity& record) {
    return StartSeek(record, static_cast<std::int32_t>(record.TargetA()));
}

std::int32_t StepGoAndSay(Activity& record) {
    return MeetThenSayTargets(
        record, static_cast<std::int32_t>(record.Other()), SentenceClass::kStatement,
        static_cast<std::int32_t>(record.TargetB() & 0x3F), StoredGrade(record));
}

std::int32_t StartFindAndTell(Activity& record) {
    return GoToKnownPlace(record, ActorOf(record), kFactPersonAt,
                          static_cast<std::int32_t>(record.TargetA()));
}

// Word 0's bits 12..17 give the verb and bit 19 makes the line a command.
std::int32_t StepFindAndTell(Activity& record) {
    const std::uint32_t b = record.TargetB();
    const std::int32_t sentenceClass =
        (b >> 7 & 1) ? SentenceClass::kCommand : SentenceClass::kStatement;
    return MeetThenSayTargets(record, static_cast<std::int32_t>(record.TargetA()), sentenceClass,
                              static_cast<std::int32_t>(b & 0x3F), 0);
}

std::int32_t StartGuide(Activity& record) {
    Character& ch = ActorOf(record);
    WalkToCell(ch, static_cast<std::int32_t>(record.TargetB()), FigureAnimation::kStand, -1);
    ch.searchedCell = 0xFF;
    return 1;
}

std::int32_t Guide(Activity& record) {
    Character& ch = ActorOf(record);
    Character& guest = CrewMember(record.Other());
    SetMet(ch, guest.index, 1);
    if (guest.position.deck == ch.position.deck &&
        !IsWithinDistance(guest.position, ch.position, kGuestReach))
        return 1;
    const std::uint32_t type = record.Type();
    const auto target = static_cast<std::int32_t>(record.TargetA());
    if (record.State() != kArrived) {
        SetDoing(ch, GuideDoing(type), static_cast<std::uint16_t>(target | GuideKindBits(type)), 0);
        const std::uint32_t b = record.TargetB();
        bool arrived = false;
        if (type == ActivityKind::kLeadToKind)
            arrived = LookForKind(record, ch, target);
        else if (type == ActivityKind::kFollow)
            arrived = ApproachCharacter(record, ch, CrewMember(target));
        else
            arrived = ch.position.cell == (b & 0xFF) && ch.position.deck == (b >> 8 & 0xF);
        if (arrived) {
            record.SetState(kArrived);
            ch.shift.countdown = kArrivalCountdown;
            HaltCharacter(ch);
            return 0;
        }
        // Stopped short: the target was not where the guide believed it to be.
        const bool stopped = !(ch.walker.flags & WalkerFlag::kWalking);
        if (type != ActivityKind::kLeadToLocation && stopped)
            return TellGuest(record, kGradeNotThere);
        return 0;
    }
    const std::int32_t left = ch.shift.countdown - kActivityStepFrames;
    ch.shift.countdown = static_cast<std::uint16_t>(left < 0 ? 0 : left);
    if (left >= kActivityStepFrames) return 0;
    return TellGuest(record, kGradeThere);
}
