// The moves the Activity handlers share: walking under the crowd limits, looking for an item
// kind or a person where the actor believes it to be, fetching, meeting, handing items over with
// the figure's gesture, and saying a line.
#include "crew/activity_moves.h"

#include "crew/character.h"
#include "crew/conversation.h"
#include "crew/crew_records.h"
#include "crew/crew_step.h"
#include "crew/deck_lists.h"
#include "crew/knowledge.h"
#include "crew/script_events.h"
#include "crew/shift.h"
#include "world/figure.h"
#include "world/game_clock.h"
#include "world/items.h"
#include "world/locations.h"
#include "world/position.h"
#include "world/walking.h"

namespace {

// The routine's leisure hours of the actor's own day, and the clock units at the game's start in
// which no crowd is counted yet.
constexpr std::int32_t kLeisureStart = kHalfDayUnits + 1;
constexpr std::int32_t kLeisureEnd = 28799;
constexpr std::int32_t kCrowdQuietUnits = 30;
// More than this many characters listed on the deck, or others in the actor's cell, is a crowd.
constexpr std::int32_t kCrowdedDeck = 14;
constexpr std::int32_t kCrowdedCell = 4;
// A search gives up at its third try.
constexpr std::uint32_t kMaxTries = 3;
// The searched cell that makes the next look list the cell's items again.
constexpr std::uint16_t kSearchAgain = 0xFF;
// Item kinds below this one stand at their job points; the others lie where they were put.
constexpr std::int32_t kFirstLooseKind = 121;
// A person within this reach is met; a little further off the actor keeps itself free to talk.
constexpr std::int32_t kReach = 1024;
constexpr std::int32_t kNearReach = 1200;
// The sequence that plays without taking the actor out of talks.
constexpr std::int32_t kNoTalkSequence = 4;

// A routine Activity in the actor's leisure hours gives up where it would be one of a crowd: on
// a deck listing many characters (the deck it walks to), or once arrived, in a cell where many
// others stand.
bool Crowded(const Activity& record, const Character& ch) {
    if (!record.Routine() || g_GameClock.units <= kCrowdQuietUnits) return false;
    const std::int32_t own = OwnTime(ch.shift);
    if (own < kLeisureStart || own > kLeisureEnd) return false;
    const bool walking = ch.walker.flags & WalkerFlag::kWalking;
    const DeckListEntry* list = DeckListOf(walking ? ch.walker.targetDeck : ch.position.deck);
    if (list != nullptr && list->count > kCrowdedDeck) return true;
    return !walking && CountInCell(ch, ch.position.deck, ch.position.cell) > kCrowdedCell;
}

// Asking, telling what was answered and telling something keep their line's verb (and grade)
// in target b, so the place where the person is believed to be is not kept there: the search
// asks the actor's knowledge again at each try instead.
bool LineInTargetB(const Activity& record) {
    const std::uint32_t type = record.Type();
    return type == ActivityKind::kAsk || type == ActivityKind::kGoAndSay ||
           type == ActivityKind::kFindAndTell;
}

} // namespace

Character& ActorOf(const Activity& record) {
    return g_CrewState.characters[record.Actor()];
}

std::int32_t GiveUp(Activity& record) {
    record.SetState(kActivityDone);
    return 0;
}

std::int32_t LocationCellCode(std::int32_t location) {
    const Location& l = g_Locations[location % kLocationCount];
    return l.deck << 8 | (l.cell & 0xFF);
}

bool FigureBusy(const Character& ch) {
    return (ch.figure.flags & FigureFlag::kShown) && ch.figure.currentSequence != kSequenceStand;
}

std::int32_t WalkCheck(Activity& record) {
    const Character& ch = ActorOf(record);
    if (Crowded(record, ch)) {
        record.SetState(kActivityDone);
        return 1;
    }
    return (ch.walker.flags & WalkerFlag::kWalking) ? 1 : 0;
}

// A place the actor learned the target is not at is worked out again from the world.
std::int32_t GoToKnownPlace(Activity& record, Character& ch, std::int32_t type,
                            std::int32_t subject) {
    record.SetRetries(record.Retries() + 1);
    if (record.Retries() >= kMaxTries) return GiveUp(record);
    FactAnswer known;
    if (!(QueryFact(ch, type, subject, 0, known, kQueryDerive | kQueryForWalking) & 0xFF))
        return GiveUp(record);
    if (!LineInTargetB(record)) record.SetTargetB(known.value);
    const bool person = type == kFactPersonAt;
    SetDoing(ch, person ? DoingKind::kLookForPerson : DoingKind::kLookForKind,
             static_cast<std::uint16_t>(person ? subject : kRefItemKind | subject), 0);
    WalkToCell(ch, known.value, FigureAnimation::kStand, -1);
    return 1;
}

// A new search gives back one of the tries used so far.
std::int32_t StartFetch(Activity& record, std::int32_t kind) {
    Character& ch = ActorOf(record);
    ch.searchedCell = kSearchAgain;
    if (record.Retries() > 0) record.SetRetries(record.Retries() - 1);
    return GoToKnownPlace(record, ch, kFactItemAt, kind);
}

std::int32_t StartSeek(Activity& record, std::int32_t person) {
    if (record.Retries() > 0) record.SetRetries(record.Retries() - 1);
    return GoToKnownPlace(record, ActorOf(record), kFactPersonAt, person);
}

std::int32_t LookForKind(Activity& record, Character& ch, std::int32_t kind) {
    if (ch.searchedCell != ch.position.cell) {
        ch.searchedCell = ch.position.cell;
        const std::int32_t found = FindItemOfKind(ch.position, kind, 1);
        if (found != kNoItem) {
            record.SetFound(true);
            record.SetTargetD(static_cast<std::uint32_t>(found));
            return 1;
        }
    }
    if (WalkCheck(record)) return 0;
    AddFact(ch, kFactItemAt, kind, 0, static_cast<std::int32_t>(record.TargetB()), kFactNotThere);
    if (!record.Found())
        GoToKnownPlace(record, ch, kFactItemAt, kind);
    else
        record.SetFetched(true);
    return 0;
}

std::int32_t FetchStep(Activity& record, std::int32_t kind) {
    Character& ch = ActorOf(record);
    if (LookForKind(record, ch, kind)) {
        record.SetTargetB(static_cast<std::uint32_t>(CellCode(ch.position)));
        const auto instance = static_cast<std::int32_t>(record.TargetD());
        if (kind < kFirstLooseKind)
            WalkToJobPoint(ch, kind);
        else
            WalkToPoint(ch, ItemPosition(instance), FigureAnimation::kStand, -1);
        return 0;
    }
    if ((ch.walker.flags & WalkerFlag::kWalking) || FigureBusy(ch)) return 0;
    return 1;
}

std::int32_t ApproachCharacter(Activity& record, Character& ch, Character& target) {
    // Within reach the person has been found as well: a giver that reaches its receiver before
    // seeing it in its own cell still hands the item over.
    if (IsWithinDistance(ch.position, target.position, kReach)) {
        record.SetFound(true);
        record.SetFetched(true);
        return 1;
    }
    if (!ch.conversation.inTalk && IsWithinDistance(ch.position, target.position, kNearReach))
        ch.conversation.inTalk = 1;
    if (IsSameCell(ch.position, target.position)) {
        record.SetFound(true);
        WalkToPoint(ch, target.position, FigureAnimation::kStand, -1);
        return 0;
    }
    if (WalkCheck(record)) return 0;
    if (!LineInTargetB(record))
        AddFact(ch, kFactPersonAt, target.index, 0, static_cast<std::int32_t>(record.TargetB()),
                kFactNotThere);
    GoToKnownPlace(record, ch, kFactPersonAt, target.index);
    return 0;
}

std::int32_t MeetStep(Activity& record, std::int32_t target) {
    Character& ch = ActorOf(record);
    Character& other = CrewMember(target);
    if (!ApproachCharacter(record, ch, other)) return 0;
    if (!other.active) return GiveUp(record);
    if (!other.conversation.inTalk) {
        ch.conversation.inTalk = 0;
        return 1;
    }
    if (!record.Halted()) {
        record.SetHalted(true);
        HaltCharacter(ch);
    }
    return 0;
}

// While the figure is shown the gesture plays first, and the item changes hands once the
// gesture's frame has passed the moment of the hand-over; an unshown figure hands over at once.
std::int32_t HandOver(Activity& record, std::int32_t mode, std::int32_t sequence) {
    Character& ch = ActorOf(record);
    Figure& figure = ch.figure;
    if (figure.flags & FigureFlag::kShown) {
        if (sequence != kNoTalkSequence) ch.conversation.inTalk = 1;
        if (figure.currentSequence != sequence) {
            if (figure.oneShot == kNoOneShot) figure.oneShot = static_cast<std::uint8_t>(sequence);
            return 0;
        }
        const std::int32_t handOverFrame = sequence == kSequenceTake ? 10 : 1;
        if (GetFigureSequenceFrame(figure, sequence) <= handOverFrame) return 0;
    }
    const auto instance = static_cast<std::int32_t>(record.TargetD());
    if (mode == HandOverMode::kTake) TakeItem(ch, instance);
    if (mode == HandOverMode::kDrop) DropItem(ch, instance);
    if (mode == HandOverMode::kGive) GiveItem(ch, instance, CrewMember(record.TargetC()));
    ch.conversation.inTalk = 0;
    return 1;
}

void ResetFetchFlags(Activity& record) {
    Character& ch = ActorOf(record);
    record.SetFound(false);
    record.SetFetched(false);
    record.SetRetries(0);
    ch.searchedCell = kSearchAgain;
    ch.walker.flags &= static_cast<std::uint16_t>(~WalkerFlag::kWalking);
}

void FireItemUsed(Activity& record, Character& ch, const TaggedValue& target) {
    const TaggedValue values[4] = {{TaggedKind::kItem, static_cast<std::int32_t>(record.TargetA())},
                                   {TaggedKind::kLocation, GetLocationAt(ch.position)},
                                   {TaggedKind::kCharacter, ch.index},
                                   target};
    FireScriptEvent(g_CrewState, kEventItemUsed, values, 4);
}

std::int32_t CellCode(const Position& position) {
    return position.deck << 8 | (position.cell & 0xFF);
}

bool Holds(const Character& ch, std::int32_t kind) {
    return FindItemOfKind(ch, kind) != kNoItem;
}

void Say(Character& ch, std::int32_t listener, std::int32_t sentenceClass, std::int32_t verb,
         std::uint16_t first, std::uint16_t second, std::int32_t grade) {
    Sentence& line = ch.conversation.sentence;
    FillSentence(line, sentenceClass, verb, ch.index, listener, 0, grade);
    line.objects[0] = first;
    line.objects[1] = second;
    SaySentence(ch.conversation);
}
