// The moves the Activity handlers share: walking under the crowd limits, and the helpers that
// give up and read a Location's cell.
#include "crew/activity_moves.h"

#include "crew/character.h"
#include "crew/deck_lists.h"
#include "crew/shift.h"
#include "world/figure.h"
#include "world/game_clock.h"
#include "world/locations.h"

namespace {

// The routine's leisure hours of the actor's own day, and the clock units at the game's start in
// which no crowd is counted yet.
constexpr std::int32_t kLeisureStart = kHalfDayUnits + 1;
constexpr std::int32_t kLeisureEnd = 28799;
constexpr std::int32_t kCrowdQuietUnits = 30;
// More than this many characters listed on the deck, or others in the actor's cell, is a crowd.
constexpr std::int32_t kCrowdedDeck = 14;
constexpr std::int32_t kCrowdedCell = 4;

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
