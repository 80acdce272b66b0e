// The Activities that fetch, collect, put down and hand over items, play a gesture, seek a
// person, and repair machines.
#include "crew/activity_moves.h"
#include "crew/character.h"
#include "crew/conversation.h"
#include "crew/crew_records.h"
#include "crew/crew_step.h"
#include "crew/encounters.h"
#include "crew/routines.h"
#include "crew/script_events.h"
#include "world/game_clock.h"
#include "world/items.h"
#include "world/position.h"
#include "world/walking.h"

namespace {

// The states of the item Activities.
namespace ItemState {
// A fresh record has state 0, and each Activity uses its own part of these values. Collecting goes
// 1, 2; taking to someone goes 1, 2, 3, 4, or starts at 3 when the item is already held; a repair
// with a kit goes 9, 2, 17, 10.
constexpr std::uint32_t kFetching = 1;
constexpr std::uint32_t kTaking = 2;
constexpr std::uint32_t kSeeking = 3;
constexpr std::uint32_t kGiving = 4;
constexpr std::uint32_t kBeforeDrop = 5;
constexpr std::uint32_t kDropping = 6;
constexpr std::uint32_t kFetchingKit = 9;
constexpr std::uint32_t kRepairing = 10;
constexpr std::uint32_t kAtMachine = 17;
constexpr std::uint32_t kGesture = 18;
} // namespace ItemState

// What CanRepairMachine answers for a machine whose repair needs a kit fetched first, and the
// kit of a machine that needs none.
constexpr std::int32_t kNeedsKit = 3;
constexpr std::uint16_t kNoKit = 0xFFFF;
constexpr std::int32_t kRepaired = 100;
// The priority of the receiver's hand-over.
constexpr std::int32_t kReceivePriority = 1;

std::uint16_t KindRef(std::uint32_t kind) {
    return static_cast<std::uint16_t>(kRefItemKind | kind);
}

// The fetch of a kind, as collecting and taking it somewhere share it: 1 when the search ended
// without reaching an instance (the Activity is then done); on reaching one the state moves on
// to taking it.
std::int32_t FetchThenTake(Activity& record, std::int32_t kind) {
    if (!FetchStep(record, kind)) return 0;
    if (!record.Fetched()) return 1;
    // Fetched has to be read before this call, which clears it. Target d is left alone, so the
    // instance the search found is still there for the hand-over.
    ResetFetchFlags(record);
    record.SetState(ItemState::kTaking);
    return 0;
}

// The machine's mark of the character that repairs it (its user while in use).
void MarkRepair(std::int32_t instance, const Character& ch, bool on) {
    ItemInstance* item = Instance(instance);
    if (item == nullptr) return;
    // Clearing the mark also sets the user to 0, so a user means something only while the item is
    // in use.
    item->SetInUse(on);
    item->SetUser(on ? ch.index : 0);
}

bool RepairedByAnotherHere(std::int32_t instance, const Character& ch) {
    const ItemInstance* item = Instance(instance);
    if (item == nullptr || !item->InUse() || item->User() == ch.index) return false;
    // A user who is in another cell does not count, so a mark left by someone elsewhere does not
    // turn this character away.
    return IsSameCell(CrewMember(item->User()).position, ch.position);
}

// Keeps the low twelve bits of the clock, so the stamp runs from 0 to 4095 and then repeats: 4100
// units give 4.
std::uint32_t ClockStamp() {
    return static_cast<std::uint32_t>(g_GameClock.units) & 0xFFF;
}

} // namespace

// Holding the kind already makes the errand pointless, so a fresh record gives up. The state is
// set before the search starts because StepCollect tells searching from taking by it.
std::int32_t StartCollect(Activity& record) {
    if (record.State() == 0) {
        if (Holds(ActorOf(record), static_cast<std::int32_t>(record.TargetA())))
            return GiveUp(record);
        record.SetState(ItemState::kFetching);
    }
    return StartFetch(record, static_cast<std::int32_t>(record.TargetA()));
}

// A search that ends empty finishes the Activity with nothing taken. Otherwise the state has moved
// on, and later steps take the instance in target d.
std::int32_t StepCollect(Activity& record) {
    if (record.State() == ItemState::kFetching)
        return FetchThenTake(record, static_cast<std::int32_t>(record.TargetA()));
    return HandOver(record, HandOverMode::kTake, kSequenceTake);
}

std::int32_t StartGesture(Activity& record) {
    // StepGesture waits for the figure only in state 0, so the state is cleared here to make a new
    // start wait again.
    record.SetState(0);
    HaltCharacter(ActorOf(record));
    return 1;
}

// The gesture waits for the figure to stand first.
std::int32_t StepGesture(Activity& record, std::int32_t mode, std::int32_t sequence) {
    // The wait must not be repeated once the gesture runs, because the playing gesture itself
    // makes the figure busy. When the figure is free, the hand-over begins within the same step.
    if (record.State() == 0) {
        if (FigureBusy(ActorOf(record))) return 0;
        record.SetState(ItemState::kGesture);
    }
    return HandOver(record, mode, sequence);
}

// Target a holds the number of the sequence here, not an item kind, and no item changes hands.
std::int32_t StepPlaySequence(Activity& record) {
    return StepGesture(record, HandOverMode::kPlay, static_cast<std::int32_t>(record.TargetA()));
}

std::int32_t StartPutDown(Activity& record) {
    SetDoing(ActorOf(record), DoingKind::kNothing, 0, 0);
    return 1;
}

// Dropping plays the taking sequence, so a shown figure lets go of the instance in target d only
// after frame 10.
std::int32_t StepPutDown(Activity& record) {
    return StepGesture(record, HandOverMode::kDrop, kSequenceTake);
}

std::int32_t StartFetchKind(Activity& record) {
    return StartFetch(record, static_cast<std::int32_t>(record.TargetA()));
}

// Done when the actor stands at the item or the search has ended; nothing is picked up, but target
// d keeps the instance found.
std::int32_t StepFetchKind(Activity& record) {
    return FetchStep(record, static_cast<std::int32_t>(record.TargetA()));
}

std::int32_t StartSeekPerson(Activity& record) {
    return StartSeek(record, static_cast<std::int32_t>(record.TargetA()));
}

// Being near is not enough: MeetStep also waits until the person is out of any talk.
std::int32_t StepSeekPerson(Activity& record) {
    return MeetStep(record, static_cast<std::int32_t>(record.TargetA()));
}

std::int32_t StartRepair(Activity& record) {
    Character& ch = ActorOf(record);
    const auto machine = static_cast<std::int32_t>(record.TargetD());
    // The choice is made once. When StepRepair has the kit and asks for a new start, the state is
    // already kAtMachine and only the walk below is begun.
    if (record.State() == 0) {
        std::uint16_t kit = 0;
        const std::int32_t can = CanRepairMachine(ch, machine, kit);
        // Target c holds the kind of the kit during the fetch; on arrival StepRepair reuses it for
        // a clock stamp.
        record.SetTargetC(kit);
        if (can == kNeedsKit)
            record.SetState(ItemState::kFetchingKit);
        else if (kit == kNoKit)
            return GiveUp(record);
        else
            record.SetState(ItemState::kAtMachine);
    }
    if (record.State() == ItemState::kFetchingKit)
        return StartFetch(record, static_cast<std::int32_t>(record.TargetC()));
    const bool going = record.State() == ItemState::kAtMachine;
    SetDoing(ch, going ? DoingKind::kGoToMachine : DoingKind::kRepair,
             KindRef(static_cast<std::uint32_t>(machine)), 0);
    // A machine that no longer exists starts no walk, yet the start still succeeds and the steps
    // deal with it.
    if (const ItemInstance* item = Instance(machine)) WalkToJobPoint(ch, item->Kind());
    return 1;
}

// Undoes what an interrupted repair has left on the machine, according to how far it got.
void DropRepair(const Activity& record) {
    const Character& ch = ActorOf(record);
    const auto machine = static_cast<std::int32_t>(record.TargetD());
    const ItemInstance* item = Instance(machine);
    if (item == nullptr) return;
    // Only the actor's own mark is lifted, so a repair that another character has taken over stays
    // marked.
    if (item->InUse() && item->User() == ch.index) MarkRepair(machine, ch, false);
    // The machine is set going only on entering kRepairing, so in earlier states there is nothing
    // to stop.
    if (record.State() == ItemState::kRepairing) OperateMachine(ch, item->Kind(), 0);
}

std::int32_t StepRepair(Activity& record) {
    Character& ch = ActorOf(record);
    const auto machine = static_cast<std::int32_t>(record.TargetD());
    switch (record.State()) {
    case ItemState::kFetchingKit:
        if (!FetchStep(record, static_cast<std::int32_t>(record.TargetC()))) return 0;
        // Without a kit, or with someone else already at work on the machine in this cell, the
        // repair ends before anything is taken.
        if (!record.Fetched() || RepairedByAnotherHere(machine, ch)) return 1;
        record.SetState(ItemState::kTaking);
        ResetFetchFlags(record);
        return 0;
    case ItemState::kTaking:
        if (!HandOver(record, HandOverMode::kTake, kSequenceTake)) return 0;
        // The machine is claimed as soon as the kit is in hand, before the walk to it.
        MarkRepair(machine, ch, true);
        record.SetState(ItemState::kAtMachine);
        // Clearing the started flag brings StartRepair back in, which begins the walk to the
        // machine; this step starts none itself.
        record.SetStarted(false);
        return 0;
    case ItemState::kAtMachine:
        // WalkCheck also answers 1 after giving the record up because of a crowd. Leaving at once
        // keeps that done state from being overwritten with kRepairing below.
        if (WalkCheck(record)) return 0;
        // Arrived: the machine is marked as being repaired and works at the repairer's skill
        // for it, so the station's own repair by skill helps it along until it is whole.
        record.SetTargetC(ClockStamp());
        MarkRepair(machine, ch, true);
        if (const ItemInstance* item = Instance(machine)) OperateMachine(ch, item->Kind(), 1);
        record.SetState(ItemState::kRepairing);
        return 0;
    case ItemState::kRepairing: {
        SetDoing(ch, DoingKind::kRepair, KindRef(static_cast<std::uint32_t>(machine)), 0);
        ItemInstance* item = Instance(machine);
        if (item == nullptr) return 1;
        // The quantity serves as the machine's condition and may have passed the limit, so it is
        // set back to exactly 100 below: 103 becomes 100.
        if (item->Quantity() >= kRepaired) {
            MarkRepair(machine, ch, false);
            ItemList held;
            ListCharacterItems(ch, held);
            // Items the actor carries may bear its user mark as well; they are released together
            // with the machine.
            for (std::int32_t i = 0; i < held.count; ++i)
                if (Instance(held.entries[i])->User() == ch.index)
                    MarkRepair(held.entries[i], ch, false);
            item->SetQuantity(kRepaired);
            item->SetWorking(true);
            OperateMachine(ch, item->Kind(), 0);
            return 1;
        }
        if (record.TargetC() != 0 && record.TargetC() != 0xFFF) {
            record.SetTargetC(ClockStamp());
            item->SetQuantity(item->Quantity() + 1);
        }
        return 0;
    }
    default:
        return 0;
    }
}

// Receiving waits until the giver's hand-over is under way.
std::int32_t StartReceive(Activity& record) {
    // Only the giver's first Activity counts. With none, there is nothing to receive and the
    // record gives up; with one of another type, the start is put off until taking the item over
    // comes first.
    const Activity* giving = FirstActivity(CrewMember(record.Other()));
    if (giving == nullptr) return GiveUp(record);
    if (giving->Type() == ActivityKind::kTakeTo) return 1;
    record.SetStarted(false);
    return 0;
}

// The giver's own hand-over moves the item. The receiver only plays its half of the gesture, so
// the item is not moved twice.
std::int32_t StepReceive(Activity& record) {
    return HandOver(record, HandOverMode::kGesture, kSequenceGive);
}

std::int32_t StartTakeTo(Activity& record) {
    Character& ch = ActorOf(record);
    const auto kind = static_cast<std::int32_t>(record.TargetA());
    switch (record.State()) {
    case 0: {
        // An item already in hand skips fetching and taking. Its instance goes into target d,
        // where the search would otherwise have put it for the hand-over.
        const std::int32_t held = FindItemOfKind(ch, kind);
        if (held == kNoItem) {
            record.SetState(ItemState::kFetching);
            return StartFetch(record, kind);
        }
        record.SetTargetD(static_cast<std::uint32_t>(held));
        SetDoing(ch, DoingKind::kFetch, KindRef(record.TargetA()),
                 static_cast<std::uint16_t>(record.TargetC()));
        record.SetState(ItemState::kSeeking);
        return StartSeek(record, static_cast<std::int32_t>(record.TargetC()));
    }
    case ItemState::kFetching:
    case ItemState::kSeeking:
        return 1;
    default:
        // In the remaining states, such as the one before a drop, the actor walks to the cell in
        // target b. Cell codes are the deck times 256 plus the cell, so deck 2, cell 5 is 517.
        WalkToCell(ch, static_cast<std::int32_t>(record.TargetB()), FigureAnimation::kStand, -1);
        return 1;
    }
}

std::int32_t StepTakeTo(Activity& record) {
    Character& ch = ActorOf(record);
    const auto receiver = static_cast<std::int32_t>(record.TargetC());
    switch (record.State()) {
    case ItemState::kFetching:
        return FetchThenTake(record, static_cast<std::int32_t>(record.TargetA()));
    case ItemState::kTaking:
        if (!HandOver(record, HandOverMode::kTake, kSequenceTake)) return 0;
        // A persistent record, or one whose other is the actor, is complete once the item is
        // taken: the actor keeps it.
        if (record.Persistent() || record.Other() == ch.index) return 1;
        // With the tries back at 0 the search for the person has its full allowance: the first
        // place raises them to 1, the second to 2, and the third try gives up.
        ResetFetchFlags(record);
        record.SetState(ItemState::kSeeking);
        // StartSeek answers 0 when it has given up, so the answer is turned round to end the
        // Activity then.
        return StartSeek(record, static_cast<std::int32_t>(record.Other())) ? 0 : 1;
    case ItemState::kSeeking: {
        if (!MeetStep(record, receiver)) return 0;
        record.SetState(ItemState::kGiving);
        // The line is said only if a talk could be started; the hand-over goes on either way.
        if (receiver != ch.index && StartTalk(ch, CrewMember(receiver), 0, 0))
            Say(ch, receiver, SentenceClass::kStatement, 51, KindRef(record.TargetA()), 0, 1);
        if (!record.Found()) return 1;
        // The player gets the item at once, with no gesture and no receiving Activity.
        if (receiver == kPlayerCharacter) {
            GiveItem(ch, static_cast<std::int32_t>(record.TargetD()), CrewMember(receiver));
            return 1;
        }
        ActivitySpec receive;
        receive.type = ActivityKind::kReceive;
        receive.actor = receiver;
        receive.other = ch.index;
        // The receiver needs an Activity of its own to play its half. If that is refused, the
        // errand ends here and the actor still has the item.
        return CreateActivity(receive, kReceivePriority, 0) == kActivityRefused ? 1 : 0;
    }
    case ItemState::kGiving:
        return HandOver(record, HandOverMode::kGive, kSequenceGive);
    case ItemState::kBeforeDrop:
        // The walk is tested first, and a record given up because of a crowd also answers 1 there,
        // so its done state is not replaced by kDropping. The figure must then stand before the
        // drop can play.
        if (!WalkCheck(record) && !FigureBusy(ch)) record.SetState(ItemState::kDropping);
        return 0;
    case ItemState::kDropping:
        return HandOver(record, HandOverMode::kDrop, kSequenceTake);
    default:
        return 0;
    }
}
