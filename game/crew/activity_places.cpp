// The Activities that take a character somewhere and keep it there: going to a Location and
// waiting, going to a route place and staying, holding a pose for a time, and working a machine
// between the job's points.
#include "crew/activity_moves.h"
#include "crew/character.h"
#include "crew/crew_records.h"
#include "crew/crew_step.h"
#include "crew/routines.h"
#include "crew/shift.h"
#include "world/walking.h"

namespace {

// The waiting steps at a Location (a restarted walk waits one step).
constexpr std::uint16_t kWaitCountdown = 150;
constexpr std::uint16_t kRestartCountdown = 8;
// Machine work's states: working, walking to the job point, waiting aside of an occupied point.
constexpr std::uint32_t kWorking = 30;
constexpr std::uint32_t kToJobPoint = 31;
constexpr std::uint32_t kWaitingAside = 32;
constexpr std::uint16_t kAsideCountdown = 80;

std::uint16_t LocationRef(std::uint32_t location) {
    return static_cast<std::uint16_t>(kRefLocation | location);
}

// Counts the countdown down by a step: true once it falls below a step (it stops at 0).
bool CountDown(std::uint16_t& countdown) {
    const std::int32_t left = countdown - kActivityStepFrames;
    countdown = static_cast<std::uint16_t>(left < 0 ? 0 : left);
    return left < kActivityStepFrames;
}

// Walks to the machine's next job point; its value sets how long the character works there.
void WalkToNextPoint(Activity& record, Character& ch) {
    std::int32_t counter = ch.shift.operatingCount;
    std::int32_t value = ch.shift.countdown;
    WalkToNextJobPoint(counter, value, ch, static_cast<std::int32_t>(record.TargetA()));
    ch.shift.operatingCount = static_cast<std::uint8_t>(counter);
    ch.shift.countdown = static_cast<std::uint16_t>(value);
    record.SetState(kToJobPoint);
}

void StopWorking(Activity& record, Character& ch) {
    SetOperating(ch, static_cast<std::int32_t>(record.TargetA()), 0);
}

} // namespace

std::int32_t StartGoTo(Activity& record) {
    Character& ch = ActorOf(record);
    ch.shift.countdown = record.State() != 0 ? kRestartCountdown : kWaitCountdown;
    SetDoing(ch, DoingKind::kGoToPlace, LocationRef(record.TargetA()), 0);
    WalkToCell(ch, static_cast<std::int32_t>(record.TargetB()), FigureAnimation::kStand, -1);
    return 1;
}

std::int32_t StepGoTo(Activity& record) {
    Character& ch = ActorOf(record);
    if (WalkCheck(record) || FigureBusy(ch)) return 0;
    SetDoing(ch, DoingKind::kNothing, 0, 0);
    return CountDown(ch.shift.countdown) ? 1 : 0;
}

std::int32_t StartGoToPlace(Activity& record) {
    Character& ch = ActorOf(record);
    SetDoing(ch, DoingKind::kGoToPlace, LocationRef(record.TargetA()), 0);
    const std::uint32_t b = record.TargetB();
    WalkToPlace(ch, static_cast<std::int32_t>(b >> 8 & 0xF), static_cast<std::int32_t>(b & 0xFF),
                -1, -1);
    return 1;
}

std::int32_t StepGoToPlace(Activity& record) {
    if (WalkCheck(record)) return 0;
    if (record.TargetC() == 0) return 1;
    SetDoing(ActorOf(record), DoingKind::kNothing, 0, 0);
    record.SetTargetC(record.TargetC() - 1);
    return 0;
}

std::int32_t StartPose(Activity& record) {
    Character& ch = ActorOf(record);
    ch.walker.flags |= WalkerFlag::kHalted;
    ch.figure.wantedAnimation = static_cast<std::int32_t>(record.TargetA());
    SetDoing(ch, DoingKind::kPose, 0, 0);
    return 1;
}

// The pose's start is the own time when it was ordered. The time passed is taken round the
// day, so that a pose begun before the character's midnight still ends when its units are up.
std::int32_t StepPose(Activity& record) {
    Character& ch = ActorOf(record);
    ch.figure.wantedAnimation = static_cast<std::int32_t>(record.TargetA());
    SetDoing(ch, DoingKind::kNothing, 0, 0);
    const std::uint32_t duration = record.TargetB();
    if (duration == 0) return 0;
    const std::int32_t start =
        static_cast<std::int32_t>(record.TargetD() * 256 + (record.TargetC() & 0xFF));
    const std::int32_t elapsed = ((OwnTime(ch.shift) - start) % kDayUnits + kDayUnits) % kDayUnits;
    return elapsed > static_cast<std::int32_t>(duration) ? 1 : 0;
}

std::int32_t StartWorkMachine(Activity& record) {
    Character& ch = ActorOf(record);
    if (record.TargetD() == 0 && OwnTime(ch.shift) > kHalfDayUnits) return GiveUp(record);
    const auto machine = static_cast<std::uint16_t>(record.TargetA());
    if (record.State() == kWorking) {
        SetDoing(ch, DoingKind::kWorkMachine, machine, 0);
        return 1;
    }
    // Back to the point in turn: the walk moves the counter on again.
    --ch.shift.operatingCount;
    WalkToNextPoint(record, ch);
    SetDoing(ch, DoingKind::kGoToMachine, machine, 0);
    return 1;
}

std::int32_t StepWorkMachine(Activity& record) {
    Character& ch = ActorOf(record);
    if (WalkCheck(record)) return 0;
    if (record.TargetD() != 0) {
        std::uint16_t left = static_cast<std::uint16_t>(record.TargetC());
        const bool over = CountDown(left);
        record.SetTargetC(left);
        if (over) {
            StopWorking(record, ch);
            return 1;
        }
    }
    if (record.State() == kToJobPoint) {
        if (ch.walker.flags & WalkerFlag::kStandsAside) {
            HaltCharacter(ch);
            record.SetState(kWaitingAside);
            ch.shift.countdown = kAsideCountdown;
            return 0;
        }
        if (!ch.shift.operatingFlag) {
            SetOperating(ch, static_cast<std::int32_t>(record.TargetA()), 1);
            record.SetState(kWorking);
        }
    }
    if (CountDown(ch.shift.countdown)) {
        StopWorking(record, ch);
        WalkToNextPoint(record, ch);
    }
    if (record.State() == kWorking) TurnCharacter(ch, 0);
    return 0;
}
