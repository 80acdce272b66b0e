// A walker's frame: its lift states (holding the stations of a shaft, queueing while they are
// held), its arrival at its place or on another deck, the next segment of its route and its
// plain step; and placing characters at once.
#include <algorithm>
#include <cstdlib>

#include "core/output_stream.h"
#include "crew/character.h"
#include "crew/deck_lists.h"
#include "port/port_calls.h"
#include "world/deck.h"
#include "world/locations.h"
#include "world/position.h"
#include "world/route_data.h"
#include "world/route_finding.h"
#include "world/scene_cells.h"
#include "world/transdeck.h"
#include "world/walker.h"
#include "world/walking.h"
#include "world/walking_detail.h"
#include "world/world_driver.h"
#include "world/world_state.h"

namespace {

// StepWalker takes one walker through a frame: its lift states first, then the test for an early
// arrival on the last link, then Advance for further segments, and last the plain step, made here
// for walkers whose figure is not shown. ArriveAtPlace ends the walk at its place or, on a lift
// ride, has TransferToDeck change decks and start the next walk. Places, lift queues and stations
// are shared between walkers, so a path that drops a walker's state has to give back what it held.
// PlaceCharacter and InitWalkers set characters down without a walk.
constexpr std::uint16_t kLiftStates = 0x13c;
constexpr std::int32_t kQueueLimit = 64;
constexpr std::int32_t kQueueReach = 256;
constexpr std::int32_t kQueueReachBase = 5;
constexpr std::uint8_t kQueueWait = 255;
constexpr std::int32_t kLiftLinkDeck = 2;
constexpr std::int32_t kStepsPerOccupant = 16;
constexpr std::int32_t kBackOffIncrements = 30;
// How far (city-block) an unseen walker standing aside keeps from those standing in its cell: a
// figure is about 250 units across its shoulders, and 384 keeps two at least 272 apart in any
// direction. (A reach of 128 left the walker standing through one that had arrived in sight,
// stopped 9 steps short of the place's point, 150 units from where the walker snaps to.)
constexpr std::int32_t kStandClear = 384;
constexpr std::int32_t kHalfTurn = 2048;
constexpr std::int16_t kGuideAtX = 7310;
constexpr std::int16_t kGuideAtY = -2780;
constexpr std::uint8_t kGuideCell = 5;
constexpr std::uint8_t kGuideDeck = 16;

// Answers the flag's bit, and 0 for a cell without a valid location, which therefore counts as
// unlocked.
std::int32_t LocationLocked(std::int32_t deck, std::int32_t cell) {
    const std::int32_t location = GetDeckCellLocation(deck, cell);
    if (location < 0 || location >= kLocationCount) return 0;
    return g_Locations[location].flags & LocationFlag::kLocked;
}

// Progress is 1.14, so 8192 is half way: a step vector of 300 then adds 150. No side offset is
// applied.
void SetWalkerPosition(Character& ch, std::int32_t progress) {
    const Walker& w = ch.walker;
    ch.position.x =
        static_cast<std::int16_t>(w.stepStart[0] + ((w.stepVector[0] * progress) >> 14));
    ch.position.y =
        static_cast<std::int16_t>(w.stepStart[1] + ((w.stepVector[1] * progress) >> 14));
}

// Whether a standing character of the walker's deck list stands within kStandClear of it in its
// cell.
bool StandingNear(const Character& ch) {
    const DeckListEntry* list = DeckListOf(ch.position.deck);
    for (std::int32_t i = 0; list != nullptr && i < list->count; ++i) {
        const Character& other = g_CrewState.characters[list->characters[i]];
        if (&other == &ch || other.position.cell != ch.position.cell ||
            (other.walker.flags & WalkerFlag::kWalking))
            continue;
        if (std::abs(other.position.x - ch.position.x) +
                std::abs(other.position.y - ch.position.y) <=
            kStandClear)
            return true;
    }
    return false;
}

void TransferToDeck(Character& ch) {
    Walker& w = ch.walker;
    const std::int32_t from = ch.position.deck;
    const std::int32_t to = w.targetDeck;
    AddArrivalEmitter(ch);
    RemoveFromDeckList(ch, from);
    // The figure is detached while position still holds the old deck and cell, because
    // HideWalkerFigure takes the limb group out of position.cell.
    if (from == g_CurrentDeck) DetachWalkerFigure(ch);
    // A half turn makes the character face back the way it walked in: 3000 becomes 5048 & 4095 =
    // 952.
    w.heading = static_cast<std::int16_t>((w.heading + kHalfTurn) & 4095);
    w.wantedHeading = static_cast<std::int16_t>((w.wantedHeading + kHalfTurn) & 4095);
    ch.figure.wantedAnimation = FigureAnimation::kStand;
    HoldStations(w.shaft, from, to);
    SetStationDestination(from, w.shaft, to);
    AddToDeckList(ch, to);
    const std::int32_t cell = StationCell(to, w.shaft);
    const std::int32_t place = GetStationPlace(to, w.shaft);
    ch.position.deck = static_cast<std::uint8_t>(to);
    if (cell >= 0) {
        ch.position.cell = static_cast<std::uint16_t>(cell);
        w.cell = static_cast<std::uint8_t>(cell);
    }
    if (const std::optional<RoutePoint> at = GetPlacePoint(to, place)) {
        ch.position.x = at->x;
        ch.position.y = at->y;
    }
    w.place = static_cast<std::int16_t>(place);
    TakePlace(to, place);
    // GetPlaceNode takes no deck, so the route deck has to be selected before it is asked.
    SelectRouteDeck(to);
    w.startNode = static_cast<std::int16_t>(GetPlaceNode(place));
    // Attaching waits until deck, cell and point are set, because AttachWalkerFigure tests the
    // deck and places the root from them.
    if (to == g_CurrentDeck) {
        AttachWalkerFigure(ch);
        AddArrivalEmitter(ch);
    }
    if (w.flags & WalkerFlag::kLiftAgain) {
        // 0x116 is kLiftAgain, kTransfer, kToLiftStation and kLastLink. The finished ride's bits
        // go, and kToLiftStation is set anew for the walk to the station of shaft 1.
        w.flags = static_cast<std::uint16_t>((w.flags & ~0x116) | WalkerFlag::kToLiftStation);
        w.shaft = 1;
        StartWalk(ch, GetStationPlace(to, 1));
    } else {
        // 0x12 is kTransfer and kLastLink, which belong to the ride just ended; the walk now goes
        // on to the target itself.
        w.flags &= static_cast<std::uint16_t>(~0x12);
        StartWalk(ch, w.target);
    }
}

// The lift states of a walker; false when its frame ends here.
bool StepLift(Character& ch) {
    Walker& w = ch.walker;
    const std::int32_t deck = ch.position.deck;
    if (w.flags & WalkerFlag::kToLiftStation) {
        const std::int32_t queued = std::max(LiftQueueCount(deck, w.shaft), 0);
        const ShaftPoint& p = kShaftPoints[w.shaft & 3];
        const std::int32_t distance = std::abs(ch.position.x - p.x) + std::abs(ch.position.y - p.y);
        // The reach grows with the queue, so later walkers stop further out: 5 * 256 = 1280 with
        // no one waiting, 8 * 256 = 2048 behind three.
        if (distance > (queued + kQueueReachBase) * kQueueReach) return true;
        if (queued >= kQueueLimit) {
            FatalError("Queue for lift too big");
            return true;
        }
        if (StationsHeld(w.shaft, deck, w.targetDeck)) {
            ChangeLiftQueue(deck, w.shaft, 1);
            ch.figure.wantedAnimation = FigureAnimation::kStand;
            w.liftCountdown = kQueueWait;
            w.flags = static_cast<std::uint16_t>((w.flags & ~WalkerFlag::kToLiftStation) |
                                                 WalkerFlag::kQueuedAtLift);
            return false;
        }
        // The stations are free and are held from here on, while the walker is still on its way.
        // kTransfer then makes ArriveAtPlace change decks at the end of this walk.
        HoldStations(w.shaft, deck, w.targetDeck);
        w.flags = static_cast<std::uint16_t>((w.flags & ~WalkerFlag::kToLiftStation) |
                                             WalkerFlag::kTransfer);
        return true;
    }
    if (w.flags & WalkerFlag::kQueuedAtLift) {
        // The countdown starts at 255 and loses one a frame; at 0 the walker leaves the queue for
        // another shaft, where (shaft + 2) & 3 swaps 0 with 2 and 1 with 3. On trips from or to
        // deck 2 the && stops before the decrement, so the count stands still.
        if (StationsHeld(w.shaft, deck, w.targetDeck)) {
            // Trips to and from the Launch deck wait for their shaft.
            if (deck != kLiftLinkDeck && w.targetDeck != kLiftLinkDeck && --w.liftCountdown == 0) {
                ChangeLiftQueue(deck, w.shaft, -1);
                w.flags = static_cast<std::uint16_t>((w.flags & ~WalkerFlag::kQueuedAtLift) |
                                                     WalkerFlag::kToLiftStation);
                w.shaft = static_cast<std::uint8_t>((w.shaft + 2) & 3);
                StartWalk(ch, GetStationPlace(deck, w.shaft));
            }
            return false;
        }
        // The queue is a count without an order: of those waiting, the first one stepped after the
        // stations come free takes them, and then walks on along the route it had left.
        ChangeLiftQueue(deck, w.shaft, -1);
        HoldStations(w.shaft, deck, w.targetDeck);
        w.flags = static_cast<std::uint16_t>((w.flags & ~WalkerFlag::kQueuedAtLift) |
                                             WalkerFlag::kTransfer);
        ch.figure.wantedAnimation = FigureAnimation::kWalk;
    }
    return true;
}

// Moves the walker on to its next segment or link, or arrives; false when the walk stopped or
// ended.
bool Advance(Character& ch) {
    Walker& w = ch.walker;
    // The lock is tested before the next segment is fetched, so a refused walker stops before
    // crossing. With no segment left there is nothing more to cross.
    const bool more = w.linkPosition > 0 || w.routePosition + 1 < w.route.linkCount;
    if (more && CrossesLockedBoundary(ch, w.cell, w.nextCell)) {
        StopWalk(ch, true);
        return false;
    }
    if (w.linkPosition > 0) {
        FollowLink(ch);
    } else if (w.routePosition + 1 < w.route.linkCount) {
        ++w.routePosition;
        w.currentLink = w.route.links[w.routePosition];
        // linkPosition counts down the segments left, so it starts at the link's full count. A
        // link without segments ends the walk as refused.
        w.linkPosition = static_cast<std::int16_t>(GetLinkSegmentCount(w.currentLink));
        w.lastSegment = static_cast<std::uint8_t>(w.linkPosition - 1);
        if (w.routePosition + 1 == w.route.linkCount) w.flags |= WalkerFlag::kLastLink;
        if (w.linkPosition <= 0) {
            StopWalk(ch, true);
            return false;
        }
        FollowLink(ch);
    } else {
        if (InLinkTargetMode(w)) {
            // StopWalk sets the standing animation, so the destination's has to be written after
            // it. No place is taken in this mode.
            StopWalk(ch, false);
            ch.figure.wantedAnimation = w.destinationAnimation;
        } else {
            ArriveAtPlace(ch);
        }
        return false;
    }
    return true;
}

} // namespace

// Stops a walker where locked and unlocked cells meet, whichever way it goes; between two cells of
// the same lock state it may pass.
bool CrossesLockedBoundary(const Character& ch, std::int32_t a, std::int32_t b) {
    if (ch.flags & CharacterFlag::kPassesLockedDoors) return false;
    return LocationLocked(ch.position.deck, a) != LocationLocked(ch.position.deck, b);
}

void StopWalk(Character& ch, bool refused) {
    ch.figure.wantedAnimation = FigureAnimation::kStand;
    ch.walker.flags &= static_cast<std::uint16_t>(~WalkerFlag::kWalking);
    if (refused) ch.walker.flags |= WalkerFlag::kRefused;
}

void StepWalker(Character& ch) {
    Walker& w = ch.walker;
    SelectRouteDeck(ch.position.deck);
    // 0x13c is kToLiftStation, kQueuedAtLift, kTransfer, kInShaftList and kLiftAgain. StepLift may
    // change these bits, so the next test reads the flags again.
    if ((w.flags & kLiftStates) && !StepLift(ch)) return;
    if ((w.flags & WalkerFlag::kLastLink) && !(w.flags & kLiftStates)) {
        if (InLinkTargetMode(w)) {
            if (w.stepsLeft == 0 && w.targetLink == 0) {
                StopWalk(ch, false);
                ch.figure.wantedAnimation = w.destinationAnimation;
                return;
            }
        } else {
            // Counted anew each frame, so a walker due to stand aside goes all the way in if the
            // occupants leave in time.
            const std::int32_t k = GetPlaceOccupancy(ch.position.deck, w.target);
            if (k > 0)
                w.flags |= WalkerFlag::kStandsAside;
            else
                w.flags &= static_cast<std::uint16_t>(~WalkerFlag::kStandsAside);
            // Each occupant holds it back 16 steps, on whichever segment of the last link it
            // walks: a crowd waits along the way in.
            if (w.stepsLeft < kStepsPerOccupant * k) {
                // With two occupants the walk ends once fewer than 32 steps are left on the
                // segment; with none it runs on until Advance finds the route used up.
                ArriveAtPlace(ch);
                return;
            }
        }
    }
    // A segment that brings no steps is passed over within the same frame.
    while (w.stepsLeft <= 0)
        if (!Advance(ch)) return;
    // SteerAndStep moves a shown figure, with the side offset and when its animation allows;
    // stepping it here as well would use up its steps twice as fast.
    if (FigureShown(ch)) return;
    SetWalkerPosition(ch, w.progress);
    w.progress = static_cast<std::uint16_t>(std::min(w.progress + w.increment, kSegmentEnd));
    --w.stepsLeft;
}

void ArriveAtPlace(Character& ch) {
    Walker& w = ch.walker;
    // An unseen walker is put at the end of its segment at once; a shown one stays where its steps
    // have brought it, so it does not jump in view.
    if (!FigureShown(ch)) {
        std::int32_t progress = kSegmentEnd;
        SetWalkerPosition(ch, progress);
        if ((w.flags & WalkerFlag::kStandsAside) && !(w.flags & WalkerFlag::kTransfer)) {
            // Back off along the segment until no one stands close, but not past its start; a
            // walker of no step length (a saved game may hold one) cannot back off.
            while (StandingNear(ch) && progress > 0 && w.increment > 0) {
                // With an increment of 200 each try goes back 6000 of progress; a result below 0
                // becomes 0, which ends the loop.
                progress = std::max(progress - kBackOffIncrements * w.increment, 0);
                SetWalkerPosition(ch, progress);
            }
        }
    }
    w.flags |= WalkerFlag::kHoldsPlace;
    // On a lift ride the walk has ended at the station and not at the target, so the target's
    // place, heading and animation below are left for the walk TransferToDeck starts.
    if (w.flags & WalkerFlag::kTransfer) return TransferToDeck(ch);
    w.place = w.target;
    if (TakePlace(ch.position.deck, w.place) > 0) {
        ch.figure.wantedAnimation = FigureAnimation::kStand;
        w.flags |= WalkerFlag::kHoldsPlace | WalkerFlag::kStandsAside;
    } else {
        if (w.destinationHeading != -1) w.wantedHeading = w.destinationHeading;
        ch.figure.wantedAnimation = w.destinationAnimation;
    }
    SelectRouteDeck(ch.position.deck);
    w.startNode = static_cast<std::int16_t>(GetPlaceNode(w.place));
    TurnCharacter(ch, 1);
    w.flags &= static_cast<std::uint16_t>(~WalkerFlag::kWalking);
}

void PlaceWalker(Character& ch, const Position& position, std::int32_t place, std::int32_t n) {
    Walker& w = ch.walker;
    const std::int32_t deck = position.deck;
    w.place = static_cast<std::int16_t>(place);
    SelectRouteDeck(deck);
    w.startNode = static_cast<std::int16_t>(GetPlaceNode(place));
    const std::optional<RoutePlace> record = GetPlaceRecord(deck, place);
    // TakePlace stands first in the test, so the place is taken whatever n is. With n other than
    // -1 the character gets the place's animation even if others are there.
    if (TakePlace(deck, place) > 0 && n == -1) {
        w.flags |= WalkerFlag::kHoldsPlace | WalkerFlag::kStandsAside;
        ch.figure.wantedAnimation = FigureAnimation::kStand;
    } else {
        w.flags |= WalkerFlag::kHoldsPlace;
        ch.figure.wantedAnimation = record ? record->animation : FigureAnimation::kStand;
    }
    // A record's heading counts 256 to a turn against 4096 here: 64 becomes 1024, a quarter turn.
    const auto heading = static_cast<std::int16_t>(record ? record->heading * 16 : 0);
    w.heading = heading;
    w.wantedHeading = heading;
    w.destinationHeading = heading;
    AddToDeckList(ch, deck);
}

void PlaceCharacter(Character& ch, const Position& position, std::int32_t n) {
    Position at = position;
    if (ch.index == kPlayerCharacter) {
        if (at.x == 0 && at.y == 0 && at.deck < kFirstMazeDeck)
            ChooseWaypoint(at, static_cast<std::int16_t>(n));
        ch.position.x = at.x;
        ch.position.y = at.y;
        PlayerDestination = at;
        MovePlayer(at);
        return;
    }
    Walker& w = ch.walker;
    if (ch.position.deck == g_CurrentDeck) DetachWalkerFigure(ch);
    // Queue, place and deck list are given back by the old flags, place and deck, so this has to
    // come before flags is cleared and position replaced.
    LeaveLiftQueue(ch);
    if (w.flags & WalkerFlag::kHoldsPlace) ReleasePlace(ch.position.deck, w.place);
    RemoveFromDeckList(ch, ch.position.deck);
    const std::int32_t place = ChooseWaypoint(at, static_cast<std::int16_t>(n));
    w.flags = 0;
    PlaceWalker(ch, at, place, n);
    ch.position = at;
    w.cell = static_cast<std::uint8_t>(at.cell);
    // Attached last, because the root is placed and turned from the position and heading set
    // above.
    if (at.deck == g_CurrentDeck) AttachWalkerFigure(ch);
    ch.conversation.inTalk = 0;
}

void InitWalkers() {
    for (std::int32_t c = kFirstWalker; c < kCharacterCount; ++c) {
        Character& ch = g_CrewState.characters[c];
        if (!ch.active) continue;
        ch.walker.flags = 0;
        ch.figure.characterIndex = static_cast<std::uint8_t>(c);
        ch.figure.flags = 0;
        ch.walker.cell = static_cast<std::uint8_t>(ch.position.cell);
        Position at = ch.position;
        // From the first maze deck on no waypoint is chosen: the character keeps its position and
        // is just entered in the deck list.
        if (at.deck < kFirstMazeDeck) {
            const std::int32_t place = ChooseWaypoint(at, -1);
            ch.position = at;
            PlaceWalker(ch, at, place, -1);
        } else {
            AddToDeckList(ch, at.deck);
        }
        // Replaces the animation PlaceWalker chose, so the active walkers start out standing even
        // at a place that has its own.
        ch.figure.wantedAnimation = FigureAnimation::kStand;
    }
    g_PlayerCharacter->figure.flags = FigureFlag::kMayTurn;
    Character& computer = g_CrewState.characters[kComputerCharacter];
    computer.position.Set(kComputerAt, kComputerAt, kComputerCell, kComputerDeck);
    AddToDeckList(computer, kComputerDeck);
    Character& guide = g_CrewState.characters[kGuideCharacter];
    // The guide starts in the maze: the place it took on its own deck is given back.
    if (guide.position.deck < kFirstMazeDeck && (guide.walker.flags & WalkerFlag::kHoldsPlace)) {
        ReleasePlace(guide.position.deck, guide.walker.place);
        guide.walker.flags &= static_cast<std::uint16_t>(~WalkerFlag::kHoldsPlace);
    }
    // The deck list is looked up by the old deck, so the guide leaves it before Set writes the new
    // one.
    RemoveFromDeckList(guide, guide.position.deck);
    guide.position.Set(kGuideAtX, kGuideAtY, kGuideCell, kGuideDeck);
    guide.walker.cell = kGuideCell;
    if (guide.active) AddToDeckList(guide, kGuideDeck);
}
