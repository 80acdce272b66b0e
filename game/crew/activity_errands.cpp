// The errands: using an item kind, on its own, on another item kind, on a person or at a
// Location, fetching it first when the character does not hold it, and raising the item-used
// event that the story's scripts answer.
#include "crew/activity_moves.h"
#include "crew/character.h"
#include "crew/crew_records.h"
#include "crew/script_events.h"
#include "world/items.h"
#include "world/position.h"
#include "world/walking.h"

namespace {

// The errand's states besides its type's own: fetching the item, taking it, walking to the
// Location, fetching the other kind.
constexpr std::uint32_t kErrandFetch = 1;
constexpr std::uint32_t kErrandTake = 2;
constexpr std::uint32_t kErrandWalk = 5;
constexpr std::uint32_t kErrandFetchOther = 7;

std::int32_t Target(const Activity& record, bool c) {
    return static_cast<std::int32_t>(c ? record.TargetC() : record.TargetA());
}

// One fetch step; on reaching the instance the errand goes to `next` (a fetch that reached
// nothing ends the errand).
std::int32_t FetchForErrand(Activity& record, std::int32_t kind, std::uint32_t next) {
    if (!FetchStep(record, kind)) return 0;
    if (!record.Fetched()) return 1;
    ResetFetchFlags(record);
    record.SetState(next);
    return 0;
}

} // namespace

std::int32_t StartErrand(Activity& record) {
    Character& ch = ActorOf(record);
    const std::uint32_t type = record.Type();
    if (record.State() == 0) {
        const std::int32_t held = FindItemOfKind(ch, Target(record, false));
        if (held == kNoItem) {
            record.SetState(kErrandFetch);
        } else {
            record.SetTargetD(static_cast<std::uint32_t>(held));
            record.SetState(type);
        }
    }
    const std::uint32_t state = record.State();
    if (state == kErrandFetch) return StartFetch(record, Target(record, false));
    if (type == ActivityKind::kUseOnKind && (state == type || state == kErrandFetchOther))
        return StartFetch(record, Target(record, true));
    if (type == ActivityKind::kUseOnPerson && state == type) {
        MeetStep(record, Target(record, true));
        return 1;
    }
    if (type == ActivityKind::kUseAtLocation && state == type)
        record.SetTargetB(static_cast<std::uint32_t>(LocationCellCode(Target(record, true))));
    // An item held already needs no walk: its place names no cell.
    if (static_cast<std::int32_t>(record.TargetB()) != kHeldItemPlace)
        WalkToCell(ch, static_cast<std::int32_t>(record.TargetB()), FigureAnimation::kStand, -1);
    return 1;
}

std::int32_t Errand(Activity& record) {
    Character& ch = ActorOf(record);
    const auto kind = Target(record, false);
    const auto other = Target(record, true);
    switch (record.State()) {
    case kErrandFetch:
        return FetchForErrand(record, kind, kErrandTake);
    case kErrandTake:
        if (HandOver(record, HandOverMode::kTake, kSequenceTake)) {
            record.SetState(record.Type());
            ResetFetchFlags(record);
        }
        return 0;
    case kErrandWalk:
        if (!WalkCheck(record) && !FigureBusy(ch)) {
            SetDoing(ch, DoingKind::kNothing, 0, 0);
            record.SetState(record.Type());
        }
        return 0;
    case kErrandFetchOther:
        return FetchForErrand(record, other, record.Type());
    case ActivityKind::kUse:
        if (Holds(ch, kind)) FireItemUsed(record, ch, TaggedValue{});
        return 1;
    case ActivityKind::kUseOnKind: {
        const std::int32_t held = FindItemOfKind(ch, other);
        if (held != kNoItem) DropItem(ch, held);
        if (FindItemOfKind(ch.position, other, 1) != kNoItem) {
            FireItemUsed(record, ch, TaggedValue{TaggedKind::kItem, other});
            return 1;
        }
        record.SetState(kErrandFetchOther);
        return 0;
    }
    case ActivityKind::kUseOnPerson:
        if (!MeetStep(record, other)) return 0;
        if (Holds(ch, kind)) FireItemUsed(record, ch, TaggedValue{TaggedKind::kCharacter, other});
        return 1;
    case ActivityKind::kUseAtLocation: {
        const std::int32_t code = LocationCellCode(other);
        record.SetTargetB(static_cast<std::uint32_t>(code));
        if (CellCode(ch.position) == code) {
            FireItemUsed(record, ch, TaggedValue{TaggedKind::kLocation, other});
            return 1;
        }
        WalkToCell(ch, code, FigureAnimation::kStand, -1);
        record.SetState(kErrandWalk);
        return 0;
    }
    default:
        return 0;
    }
}
