// The walker block's map from block positions to fields, the saved forms of the walker and of
// its route path, and the walk requests: to a cell, a point, a place or a job point, by lift
// to another deck, and the setting up of each segment of a route.
#include "world/walker.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>

#include "crew/activities.h"
#include "crew/character.h"
#include "crew/crew_step.h"
#include "crew/deck_lists.h"
#include "port/fixed_math.h"
#include "world/deck_tables.h"
#include "world/jobs.h"
#include "world/locations.h"
#include "world/route_data.h"
#include "world/route_finding.h"
#include "world/save_stream.h"
#include "world/transdeck.h"
#include "world/walking.h"
#include "world/walking_detail.h"
#include "world/world_driver.h"
#include "world/world_pending.h"

namespace {

// Turns walk requests into routes and routes into single segments to step along, and saves the
// state in between. A request checks the deck, leaves any lift queue, resets the flags and passes
// through WalkToDeck, which picks a lift station if the goal is on another deck, to StartWalk.
// That finds the route, and FollowLink sets up one segment at a time from the walker's link and
// position. Route lookups use the deck last chosen with SelectRouteDeck. In this macro a field's
// block position is its offset in Walker.
#define WALKER_FIELD(member, width)                                                                \
    BlockField {                                                                                   \
        static_cast<std::uint16_t>(offsetof(Walker, member)), width,                               \
            static_cast<std::uint16_t>(offsetof(Walker, member))                                   \
    }

constexpr BlockField kScalarFields[] = {
    WALKER_FIELD(destinationAnimation, 1),
    WALKER_FIELD(shaft, 1),
    WALKER_FIELD(flags, 2),
    WALKER_FIELD(startNode, 2),
    WALKER_FIELD(place, 2),
    WALKER_FIELD(targetDeck, 2),
    WALKER_FIELD(target, 2),
    WALKER_FIELD(targetLink, 2),
    WALKER_FIELD(currentLink, 2),
    WALKER_FIELD(linkPosition, 2),
    WALKER_FIELD(routePosition, 1),
    WALKER_FIELD(lastSegment, 1),
    WALKER_FIELD(stepsLeft, 2),
    WALKER_FIELD(increment, 2),
    WALKER_FIELD(stepStart[0], 2),
    WALKER_FIELD(stepStart[1], 2),
    WALKER_FIELD(stepVector[0], 2),
    WALKER_FIELD(stepVector[1], 2),
    WALKER_FIELD(targetPoint[0], 2),
    WALKER_FIELD(targetPoint[1], 2),
    WALKER_FIELD(unitDirection[0], 2),
    WALKER_FIELD(unitDirection[1], 2),
    WALKER_FIELD(progress, 2),
    WALKER_FIELD(sideOffset, 1),
    WALKER_FIELD(liftCountdown, 1),
    WALKER_FIELD(heading, 2),
    WALKER_FIELD(wantedHeading, 2),
    WALKER_FIELD(destinationHeading, 2),
    WALKER_FIELD(cell, 1),
    WALKER_FIELD(nextCell, 1),
    WALKER_FIELD(route.found, 2),
    WALKER_FIELD(route.linkCount, 2),
    WALKER_FIELD(route.length, 4),
};

#undef WALKER_FIELD

constexpr std::int32_t kScalarCount = static_cast<std::int32_t>(std::size(kScalarFields));
constexpr std::int32_t kLinksAt = static_cast<std::int32_t>(offsetof(Walker, route.links));

// The scalar fields, then the route's 64 link words.
constexpr std::array<BlockField, kScalarCount + kRouteLinks> MakeFields() {
    std::array<BlockField, kScalarCount + kRouteLinks> fields{};
    for (std::int32_t i = 0; i < kScalarCount; ++i)
        fields[i] = kScalarFields[i];
    for (std::int32_t i = 0; i < kRouteLinks; ++i) {
        // Each link is a 16-bit word, so link i lies 2 * i bytes after the first.
        const auto at = static_cast<std::uint16_t>(kLinksAt + 2 * i);
        fields[kScalarCount + i] = BlockField{at, 2, at};
    }
    return fields;
}
constexpr auto kFields = MakeFields();

static_assert(CoversBlock(kFields, kWalkerBlockSize));

// The order of the saved words and bytes after the route path.
constexpr std::uint8_t kSavedAfterRoute[] = {14, 16, 18, 19, 20, 22, 40, 24, 26,
                                             28, 30, 32, 34, 50, 51, 46, 48, 12};
// These numbers are member offsets, so a change to Walker's layout must be carried into both
// lists. Their order is the order in the saved game.
constexpr std::uint8_t kSavedBeforeRoute[] = {0, 1, 2, 4, 6, 8, 10};

// The route's head word holds found in bit 30, the link count in bits 20 to 26 and the length in
// bits 0 to 19. A found route of 3 links and length 500 is 0x403001F4.
constexpr std::uint32_t kFoundBit = 1u << 30;
constexpr std::int32_t kCountShift = 20;
// The link count's bits: seven, so that a route of all 64 links reads back whole.
constexpr std::uint32_t kCountMask = 0x7F;
constexpr std::uint32_t kLengthMask = 0xFFFFF;

// Matches only the first byte of a field; a position inside a field or outside the block gives
// null.
const BlockField* FieldAt(std::int32_t position) {
    for (const BlockField& f : kFields)
        if (f.position == position) return &f;
    return nullptr;
}

void WriteField(const Walker& walker, std::int32_t position) {
    const BlockField* f = FieldAt(position);
    // The result is used without a test, so the position must be one where a field starts. Fields
    // here are one or two bytes wide; the four-byte route length goes through SaveRoutePath.
    const auto* at = reinterpret_cast<const std::uint8_t*>(&walker) + f->offset;
    if (f->width == 1)
        g_SaveStream.WriteU8(*at);
    else
        g_SaveStream.WriteU16(static_cast<std::uint16_t>(at[0] | at[1] << 8));
}

void ReadField(Walker& walker, std::int32_t position) {
    const BlockField* f = FieldAt(position);
    auto* at = reinterpret_cast<std::uint8_t*>(&walker) + f->offset;
    if (f->width == 1) {
        at[0] = g_SaveStream.ReadU8();
    } else {
        const std::uint16_t word = g_SaveStream.ReadU16();
        // Low byte first, the order in which WriteField puts the word together.
        at[0] = static_cast<std::uint8_t>(word);
        at[1] = static_cast<std::uint8_t>(word >> 8);
    }
}

} // namespace

std::span<const BlockField> WalkerFields() {
    return kFields;
}

std::uint8_t* WalkerFieldAt(Walker& walker, std::int32_t position) {
    const BlockField* f = FieldAt(position);
    return f ? reinterpret_cast<std::uint8_t*>(&walker) + f->offset : nullptr;
}

void SaveWalker(const Walker& walker) {
    for (const std::uint8_t position : kSavedBeforeRoute)
        WriteField(walker, position);
    SaveRoutePath(walker.route);
    for (const std::uint8_t position : kSavedAfterRoute)
        WriteField(walker, position);
}

bool LoadWalker(Walker& walker) {
    for (const std::uint8_t position : kSavedBeforeRoute)
        ReadField(walker, position);
    // An unsound route does not end the reading: the fields after it are still taken, so the
    // stream stands where the next record begins.
    const bool routeSound = LoadRoutePath(walker.route);
    for (const std::uint8_t position : kSavedAfterRoute)
        ReadField(walker, position);
    return routeSound;
}

void SaveRoutePath(const RoutePath& path) {
    SaveStream& s = g_SaveStream;
    // A count beyond the 64 links is saved as 0, so that no link past the array is read.
    const std::uint32_t count = path.linkCount <= kRouteLinks ? path.linkCount : 0;
    s.WriteU32((path.found ? kFoundBit : 0) | count << kCountShift |
               (static_cast<std::uint32_t>(path.length) & kLengthMask));
    for (std::uint32_t i = 0; i < count; ++i)
        s.WriteU16(static_cast<std::uint16_t>(path.links[i]));
    s.Align4();
}

bool LoadRoutePath(RoutePath& path) {
    SaveStream& s = g_SaveStream;
    const std::uint32_t word = s.ReadU32();
    const std::uint32_t count = word >> kCountShift & kCountMask;
    path.found = word & kFoundBit ? 1 : 0;
    path.length = static_cast<std::int32_t>(word & kLengthMask);
    // Stays 0 until the links are known to fit, so a refused path is left empty and not found.
    path.linkCount = 0;
    // The saved words are stepped over even when there are too many to keep, so that the
    // fields after them are read from their places.
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto link = static_cast<std::int16_t>(s.ReadU16());
        if (count <= kRouteLinks) path.links[i] = link;
    }
    s.SkipAlign4();
    // Seven bits can hold counts up to 127, so 65 to 127 have to be refused here.
    if (count > kRouteLinks) {
        path.found = 0;
        return false;
    }
    path.linkCount = static_cast<std::uint16_t>(count);
    return true;
}

// ---- Walk requests ----

namespace {

// The flags a new walk keeps; the rest are cleared.
constexpr std::uint16_t kKeptOnNewWalk = 0x8000 | 0x4000 | 0x800 | WalkerFlag::kHoldsPlace |
                                         WalkerFlag::kStandsAside | WalkerFlag::kInShaftList;
constexpr std::int32_t kCellCodeFirst = 1 << 8;
// A cell code is deck * 256 + cell, so the range runs from deck 1, cell 0 (256) to deck 12, cell
// 255 (3327).
constexpr std::int32_t kCellCodeLast = 3327;
// A walker stops this many steps before the end of its route (a walk to a point: before the
// point), and near the middle of the target segment of a walk to a cell.
constexpr std::int32_t kStopShort = 9;
constexpr std::int32_t kStopShortOfPoint = 34;
constexpr std::int32_t kMiddleShort = 10;
constexpr std::int32_t kShortSegmentSteps = 24;
constexpr std::int32_t kFewestSteps = 2;
constexpr std::int32_t kCornerShift = 5;

bool RefusesDeck(const Character& ch, std::int32_t deck, std::int32_t lowest) {
    return deck < lowest || deck > kLastStationDeck || IsDeckClosedTo(ch, deck);
}

void NewWalk(Walker& w, std::int32_t animation, std::int32_t heading) {
    w.destinationAnimation = static_cast<std::uint8_t>(animation);
    w.destinationHeading = static_cast<std::int16_t>(heading);
    // Callers set kToCell or kToPoint after this call, since the mask is applied to the flags of
    // the old walk.
    w.flags &= kKeptOnNewWalk;
}

// The cell of the segment after the current one: on the link, or the first of the route's next
// link; the current cell at the route's end.
std::int32_t NextSegmentCell(const Walker& w, std::int32_t k) {
    const RouteGraph g = CurrentRouteGraph();
    std::int32_t next = -1;
    // linkPosition is the number of segments still to come on the link after the current one.
    if (w.linkPosition > 0) {
        next = LinkSegment(w.currentLink, k + 1);
    } else if (w.routePosition + 1 < w.route.linkCount) {
        next = LinkSegment(w.route.links[w.routePosition + 1], 0);
    }
    const std::int32_t cell = next >= 0 ? g.SegmentCell(next) : -1;
    return cell >= 0 ? cell : w.cell;
}

// The corner offset at the aim, wherever the aim point has a corner angle (inside a link or
// where it meets the next): 128 units along that angle, turned round when it would lie on the
// walker's right, so that a walker keeps to the side its side offset takes (its left).
void CutCorner(std::int32_t aimPoint, std::int32_t& ax, std::int32_t& ay, std::int32_t sx,
               std::int32_t sy) {
    const RouteGraph g = CurrentRouteGraph();
    const std::int64_t corners = g.File().U32(RouteHeader::kCornerTable);
    // The table has one byte per point, and 0 means the point has no corner. The byte times 16 is
    // an angle of 4096 to the turn, so 64 is a quarter turn and gives an offset of about 128 along
    // x.
    const std::int32_t h = g.File().U8(static_cast<std::uint64_t>(corners) + aimPoint);
    if (h == 0) return;
    std::int32_t ox = rsin(16 * h) >> kCornerShift;
    std::int32_t oy = rcos(16 * h) >> kCornerShift;
    const std::int64_t dx = ax - sx, dy = ay - sy;
    // The sign of the cross product tells the side. Walking along +x with an offset of (0, -128)
    // it is negative, so the offset becomes (0, 128), the side to which FollowLink also shifts a
    // positive side offset.
    if (dx * oy - dy * ox < 0) {
        ox = -ox;
        oy = -oy;
    }
    ax += ox;
    ay += oy;
}

} // namespace

std::int32_t LinkSegment(std::int32_t reference, std::int32_t k) {
    const RouteGraph g = CurrentRouteGraph();
    const std::int64_t at = g.LinkAt(reference);
    if (at < 0) return -1;
    const std::int32_t count = g.File().U8(at + 6);
    if (k < 0 || k >= count) return -1;
    // A negative reference walks the link backwards: with 5 segments, k = 0 is then entry 4 and k
    // = 4 is entry 0.
    const std::int32_t index = reference > 0 ? k : count - 1 - k;
    return g.File().I16(at + kRouteLinkHead + 2 * index);
}

void RefuseWalk(Character& ch) {
    ch.walker.flags = static_cast<std::uint16_t>((ch.walker.flags & ~WalkerFlag::kWalking) |
                                                 WalkerFlag::kRefused);
}

std::int32_t IsDeckClosedTo(const Character& ch, std::int32_t deck) {
    // The deck the character is on never counts as closed, so walks within it are not refused for
    // this.
    if (deck == ch.position.deck || deck < 0 || deck >= kClosedDecks || !g_DeckClosed[deck])
        return 0;
    // A persistent Activity that the character's routine did not make lets it pass.
    const Activity* activity = FirstActivity(ch);
    const bool overrides = activity != nullptr && activity->Persistent() && !activity->Routine();
    return overrides ? 0 : 1;
}

void LeaveLiftQueue(Character& ch) {
    Walker& w = ch.walker;
    // The flag makes a second call harmless to the counter. The call must come before NewWalk
    // resets the flags and before WalkToDeck picks a new shaft, because the count is taken from
    // the old shaft's queue.
    if (!(w.flags & WalkerFlag::kQueuedAtLift)) return;
    ChangeLiftQueue(ch.position.deck, w.shaft, -1);
    w.flags &= static_cast<std::uint16_t>(~WalkerFlag::kQueuedAtLift);
}

std::int32_t GetWalkDestination(const Character& ch) {
    const Walker& w = ch.walker;
    // The target is a segment for walks to a cell or a point and a place for the others, so the
    // flags decide how it is read. The graph is that of the target deck, which need not be the
    // walker's own.
    if (w.flags & (WalkerFlag::kToCell | WalkerFlag::kToPoint))
        return DeckRouteGraph(w.targetDeck).SegmentCell(w.target);
    return GetPlaceKey(w.targetDeck, w.target);
}

void WalkToCell(Character& ch, std::int32_t code, std::int32_t animation, std::int32_t heading) {
    // Code 1029, for example, is deck 4, cell 5.
    const std::int32_t deck = code >> 8;
    const std::int32_t cell = code & 0xFF;
    if (code < kCellCodeFirst || code > kCellCodeLast || RefusesDeck(ch, deck, 1))
        return RefuseWalk(ch);
    Walker& w = ch.walker;
    w.destinationAnimation = static_cast<std::uint8_t>(animation);
    w.destinationHeading = static_cast<std::int16_t>(heading);
    // Already in the cell: the character is halted, and both flags are cleared so that no walk is
    // left pending.
    if (ch.position.deck == deck && ch.position.cell == cell) {
        HaltCharacter(ch);
        w.flags &= static_cast<std::uint16_t>(~(WalkerFlag::kWalking | WalkerFlag::kHalted));
        return;
    }
    // A cell that belongs to a Location is reached through the Location's place. WalkToPlace
    // leaves the queue and resets the flags itself, so this comes before both.
    const std::int32_t location = GetDeckCellLocation(deck, cell);
    if (location >= 0 && location < kLocationCount)
        return WalkToPlace(ch, deck, g_Locations[location].place, animation, heading);
    LeaveLiftQueue(ch);
    NewWalk(w, animation, heading);
    w.flags |= WalkerFlag::kToCell;
    // FindCellLink is given only a cell, so the goal's deck must be selected first; StartWalk
    // selects the walker's own deck again.
    SelectRouteDeck(deck);
    std::int16_t link = 0, segment = -1;
    // A cell without a link cannot be walked to.
    if (!FindCellLink(cell, link, segment)) return RefuseWalk(ch);
    // Together with the segment this lets FollowLink recognise the target, and it is set to 0 once
    // that segment is entered.
    w.targetLink = link;
    WalkToDeck(ch, deck, segment);
}

void WalkToPoint(Character& ch, const Position& position, std::int32_t animation,
                 std::int32_t heading) {
    if (RefusesDeck(ch, position.deck, 1)) return RefuseWalk(ch);
    Walker& w = ch.walker;
    LeaveLiftQueue(ch);
    NewWalk(w, animation, heading);
    w.flags |= WalkerFlag::kToPoint;
    w.targetPoint[0] = position.x;
    w.targetPoint[1] = position.y;
    std::int16_t link = 0, segment = -1;
    // By now the old walk's flags are gone and the lift queue is left, so a refusal here does not
    // resume the earlier walk.
    std::int32_t index = -1;
    // A point in a cell without segments cannot be walked to.
    if (!FindNearestSegment(position, link, index, segment)) return RefuseWalk(ch);
    w.targetLink = link;
    WalkToDeck(ch, position.deck, segment);
}

void WalkToPlace(Character& ch, std::int32_t deck, std::int32_t place, std::int32_t animation,
                 std::int32_t heading) {
    if (RefusesDeck(ch, deck, 1)) return RefuseWalk(ch);
    const std::optional<RoutePlace> record = GetPlaceRecord(deck, place);
    if (!record) return RefuseWalk(ch);
    // -1 asks for the place's own animation or heading. The record's heading counts 256 to the
    // turn, so 64 becomes 1024.
    if (animation == -1) animation = record->animation;
    if (heading == -1) heading = record->heading * 16;
    LeaveLiftQueue(ch);
    NewWalk(ch.walker, animation, heading);
    WalkToDeck(ch, deck, place);
}

void WalkToJobPoint(Character& ch, std::int32_t job) {
    const std::optional<JobPoint> point = GetJobPoint(job, 0);
    // A job outside the table, or one without points, cannot be walked to.
    if (!point) return RefuseWalk(ch);
    WalkToPlace(ch, point->deck, point->place, -1, -1);
}

void WalkToNextJobPoint(std::int32_t& counter, std::int32_t& value, Character& ch,
                        std::int32_t job) {
    const std::int32_t count = JobPointCount(job);
    // Tested before the remainder below, which would otherwise divide by 0.
    if (count <= 0) return RefuseWalk(ch);
    // The counter moves on before it is used: from -1 it gives point 0, and with 3 points it goes
    // from 2 back to 0.
    counter = (counter + 1) % count;
    const std::optional<JobPoint> point = GetJobPoint(job, counter);
    if (!point) return RefuseWalk(ch);
    value = point->value * 32;
    WalkToPlace(ch, point->deck, point->place, -1, -1);
}

void WalkToDeck(Character& ch, std::int32_t deck, std::int32_t target) {
    Walker& w = ch.walker;
    if (deck > kLastStationDeck || deck < 0) return RefuseWalk(ch);
    // The final goal is kept here even when the walk now started leads only to a lift station.
    w.targetDeck = static_cast<std::int16_t>(deck);
    w.target = static_cast<std::int16_t>(target);
    const std::int32_t own = ch.position.deck;
    if (own == deck) return StartWalk(ch, target);
    std::int32_t shaft = 0;
    const std::int32_t x = ch.position.x, y = ch.position.y;
    // Without a station on shaft 0 at either end, the choice is between shafts 1 and 3. Deck 2 has
    // only shaft 1, so it takes that one; otherwise the sign of x decides, so x = -300 between
    // decks 5 and 6 gives shaft 3.
    if (StationCell(own, 0) < 0 || StationCell(deck, 0) < 0)
        shaft = own == 2 || deck == 2 || x > 0 ? 1 : 3;
    else
        shaft = (x < y ? 1 : 0) + (-x < y ? 2 : 0);
    w.flags = static_cast<std::uint16_t>((w.flags | WalkerFlag::kToLiftStation) &
                                         ~WalkerFlag::kInShaftList);
    w.shaft = static_cast<std::uint8_t>(shaft);
    // Only the way to the station on the walker's own deck is routed now, since a route lies
    // within one deck's graph.
    StartWalk(ch, GetStationPlace(own, shaft));
}

void StartWalk(Character& ch, std::int32_t goal) {
    Walker& w = ch.walker;
    SelectRouteDeck(ch.position.deck);
    // A walker that holds a place starts on the first link of a new route; one without a place is
    // already on a link and goes on from there.
    if (w.flags & WalkerFlag::kHoldsPlace) {
        if (!FindRoute(ch, goal)) return StopWalk(ch, true);
        if (w.route.linkCount > 0) {
            const std::int32_t first = LinkSegment(w.route.links[0], 0);
            const std::int32_t cell = CurrentRouteGraph().SegmentCell(first);
            // Both ways to fail come before ReleasePlace, so a walker that cannot start has not
            // given up its place.
            if (CrossesLockedBoundary(ch, ch.position.cell, cell)) return StopWalk(ch, true);
            ReleasePlace(ch.position.deck, w.place);
            w.sideOffset = 0;
            w.routePosition = 0;
            w.currentLink = w.route.links[0];
            // With the full count here FollowLink works out k = 0 and begins with the link's first
            // segment.
            w.linkPosition = static_cast<std::int16_t>(GetLinkSegmentCount(w.currentLink));
            w.lastSegment = static_cast<std::uint8_t>(w.linkPosition - 1);
            w.flags &= static_cast<std::uint16_t>(
                ~(WalkerFlag::kHoldsPlace | WalkerFlag::kStandsAside | WalkerFlag::kLastLink));
            // Has to be set before FollowLink, which reads it to decide whether the walker stops
            // short on this segment.
            if (w.route.linkCount == 1) w.flags |= WalkerFlag::kLastLink;
            FollowLink(ch);
            ch.figure.wantedAnimation = FigureAnimation::kWalk;
            w.flags |= WalkerFlag::kWalking;
        } else {
            // Already there.
            ch.figure.wantedAnimation = (w.flags & WalkerFlag::kStandsAside)
                                            ? FigureAnimation::kStand
                                            : w.destinationAnimation;
            // A destination heading of -1 leaves the walker facing as it does.
            if (!(w.flags & WalkerFlag::kStandsAside) && w.destinationHeading != -1)
                w.wantedHeading = w.destinationHeading;
        }
    } else {
        w.sideOffset = 0;
        w.flags &= static_cast<std::uint16_t>(~WalkerFlag::kLastLink);
        RouteFromCurrentLink(ch, goal);
        ch.figure.wantedAnimation = FigureAnimation::kWalk;
        if (!w.route.found) return StopWalk(ch, true);
        // Unless the segment it walks on now is the walk's last, a locked Location's edge
        // between it and the next stops the walk before it starts, as for a walker leaving its
        // place.
        const bool goesOn = w.route.linkCount > 0 && !(InLinkTargetMode(w) && w.targetLink == 0);
        if (goesOn && CrossesLockedBoundary(ch, w.cell, w.nextCell)) return StopWalk(ch, true);
        // No links are left to walk, so the walker takes its final animation and heading, and
        // kWalking is not set.
        if (w.route.linkCount == 0) {
            ch.figure.wantedAnimation = w.destinationAnimation;
            if (w.destinationHeading != -1) w.wantedHeading = w.destinationHeading;
        } else if (w.route.linkCount == 1 && !(w.flags & 0x253c) &&
                   GetPlaceOccupancy(ch.position.deck, goal) > 0) {
            // A place taken by another, on the link the walker stands on: it stands aside.
            ch.figure.wantedAnimation = FigureAnimation::kStand;
            w.flags = static_cast<std::uint16_t>((w.flags | WalkerFlag::kStandsAside) &
                                                 ~WalkerFlag::kWalking);
        } else {
            if (w.route.linkCount == 1) w.flags |= WalkerFlag::kLastLink;
            w.flags |= WalkerFlag::kWalking;
        }
    }
    if (w.flags & WalkerFlag::kWalking) TurnCharacter(ch, 1);
}

void FollowLink(Character& ch) {
    Walker& w = ch.walker;
    SelectRouteDeck(ch.position.deck);
    const RouteGraph g = CurrentRouteGraph();
    const std::int32_t count = GetLinkSegmentCount(w.currentLink);
    // On entry linkPosition counts the segments left, including the one to set up. With 5 segments
    // and a position of 5, k is 0 and the position becomes 4; the next call gives k = 1 and 3. The
    // clamps keep a position outside the link on its first or last segment.
    const std::int32_t k = std::clamp(count - w.linkPosition, 0, std::max(count - 1, 0));
    w.linkPosition = static_cast<std::int16_t>(std::max(count - 1 - k, 0));
    const std::int32_t segment = LinkSegment(w.currentLink, k);
    const std::int64_t at = g.SegmentAt(segment);
    // A segment record starts with its two end points; the link's direction picks the one that
    // lies ahead.
    const std::int32_t aimPoint = at < 0 ? -1 : g.File().I16(at + (w.currentLink > 0 ? 2 : 0));
    const std::optional<RoutePoint> far = g.File().Point(aimPoint);
    const std::int32_t sx = ch.position.x, sy = ch.position.y;
    // Without an aim point the walker aims at where it stands, which gives a length of 0 and a
    // single step.
    std::int32_t ax = far ? far->x : sx, ay = far ? far->y : sy;
    const bool linkMode = InLinkTargetMode(w);
    // The links are compared without their signs, because the target may be reached from either
    // end of its link.
    const bool targetSegment = linkMode && w.targetLink != 0 && segment == w.target &&
                               std::abs(w.targetLink) == std::abs(w.currentLink);
    // A walk to a point aims at the point itself, with no corner offset.
    if (targetSegment && (w.flags & WalkerFlag::kToPoint)) {
        ax = w.targetPoint[0];
        ay = w.targetPoint[1];
    } else if (far) {
        CutCorner(aimPoint, ax, ay, sx, sy);
    }
    // Marks the target as entered. The result in targetSegment was taken before this and stays
    // valid for the stopping rule below.
    if (targetSegment) w.targetLink = 0;
    const std::int32_t cell = g.SegmentCell(segment);
    w.stepStart[0] = static_cast<std::int16_t>(sx);
    w.stepStart[1] = static_cast<std::int16_t>(sy);
    const std::int32_t dx = ax - sx, dy = ay - sy;
    // The squares are summed in 64 bits: legs of 40000 each give 3200000000, too much for a signed
    // 32-bit number but not for the unsigned one passed on.
    const std::int32_t length =
        IntSqrt(static_cast<std::uint32_t>(std::int64_t{dx} * dx + std::int64_t{dy} * dy));
    // A length of 0 gives a zero direction instead of a division by 0.
    w.unitDirection[0] = static_cast<std::int16_t>(length ? dx * kFixedOne / length : 0);
    w.unitDirection[1] = static_cast<std::int16_t>(length ? dy * kFixedOne / length : 0);
    if (FigureShown(ch)) {
        // The walker keeps a quarter of its side offset into the new segment.
        const std::int32_t quarter = w.sideOffset >> 2;
        // The shift is at right angles to the direction of the segment, so it moves the start
        // sideways only.
        w.stepStart[0] = static_cast<std::int16_t>(sx + ((-w.unitDirection[1] * quarter) >> 11));
        w.stepStart[1] = static_cast<std::int16_t>(sy + ((w.unitDirection[0] * quarter) >> 11));
    }
    // Measured from the shifted start, so the vector still ends at the aim.
    w.stepVector[0] = static_cast<std::int16_t>(ax - w.stepStart[0]);
    w.stepVector[1] = static_cast<std::int16_t>(ay - w.stepStart[1]);
    // Turns the angle into a heading: along +y it is 0, along +x 1024 and along -x 3072.
    w.wantedHeading = static_cast<std::int16_t>((1024 - ratan2(dy, dx)) & 4095);
    // One step for each 16 units and one more, so there is never a division by 0 below. A length
    // of 200 gives 13 steps and an increment of 16384 / 13 = 1260.
    const std::int32_t steps = length / 16 + 1;
    w.increment = static_cast<std::uint16_t>(16384 / steps);
    w.progress = w.increment;
    std::int32_t left = steps;
    const bool lastSegment = (w.flags & WalkerFlag::kLastLink) && w.linkPosition == 0;
    // With any of these flags set the walker takes the full number of steps.
    if (!(w.flags & 0x13c)) {
        const std::int32_t l = steps - 1;
        // With 40 steps a target cell leaves 40 / 2 - 10 = 10, the end of a route 39 - 9 = 30 and
        // a target point 39 - 34 = 5. Segments too short for this leave 2.
        if (targetSegment && (w.flags & WalkerFlag::kToCell))
            left = steps < kShortSegmentSteps ? kFewestSteps : steps / 2 - kMiddleShort;
        else if (targetSegment || (!linkMode && lastSegment))
            left = std::max(l - ((w.flags & WalkerFlag::kToPoint) ? kStopShortOfPoint : kStopShort),
                            kFewestSteps);
    }
    w.stepsLeft = static_cast<std::int16_t>(left);
    if (cell >= 0) {
        // Called while the walker and its position still hold the old cell.
        LocationChanged(ch, cell);
        w.cell = static_cast<std::uint8_t>(cell);
    }
    // Needs the w.cell just written, which NextSegmentCell answers when nothing follows.
    w.nextCell = static_cast<std::uint8_t>(NextSegmentCell(w, k));
    // A segment without a cell leaves the character's cell as it was.
    if (cell < 0) return;
    // Walkers on the current deck change cell through ChangeWalkerCell; the player and those on
    // other decks only get the new number.
    if (ch.index != kPlayerCharacter && ch.position.deck == g_CurrentDeck &&
        ch.position.cell != cell)
        ChangeWalkerCell(ch, cell);
    else
        ch.position.cell = static_cast<std::uint16_t>(cell);
}
