// The path finder on a deck's route graph (a flat table scanned for its nearest node, no heap),
// the route of a walker standing on a link, the nearest segment and the Location events.
#include "world/route_finding.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "core/output_stream.h"
#include "crew/character.h"
#include "crew/script_events.h"
#include "port/fixed_math.h"
#include "world/route_data.h"
#include "world/walker.h"
#include "world/walking.h"

namespace {

// Works out which links a walker follows over the current route graph. FindRoute searches from the
// walker's startNode, noting for each node the link that reached it, and TakeRoute turns those
// notes into the route stored in the walker. RouteFromCurrentLink serves a walker who is partway
// along a link: it rewrites the graph's scratch node and links in the file's data, makes that node
// the start, calls FindRoute and then sets the walker moving. FindNearestSegment goes from a
// position to a link, selecting the deck first, while the routing functions use whichever graph is
// current. LocationChanged raises script events for a change of cell.
constexpr std::uint16_t kLinkTargetFlags = WalkerFlag::kToCell | WalkerFlag::kToPoint;
constexpr std::uint16_t kLiftFlags = WalkerFlag::kToLiftStation | WalkerFlag::kQueuedAtLift |
                                     WalkerFlag::kTransfer | WalkerFlag::kInShaftList |
                                     WalkerFlag::kLiftAgain;

// One node's state in the search, at the node's index in the table. The previous node fits in a
// byte because indices run from 0 to 255. Once done is set, the entry is no longer changed.
struct RouteEntry {
    std::uint16_t distance = kRouteUnreached;
    std::uint8_t previous = 0;
    std::uint8_t done = 0;
    std::int16_t link = 0; // the link that reached the node
};

// The node's index (its byte 3), or -1 for a node outside the file.
std::int32_t RouteNodeIndex(const RouteGraph& g, std::int32_t node) {
    const std::int64_t at = g.NodeAt(node);
    return at < 0 ? -1 : g.File().U8(at + 3);
}

std::int32_t RouteLinkEnd(const RouteGraph& g, std::int32_t reference, bool far) {
    const std::int64_t at = g.LinkAt(reference);
    if (at < 0) return -1;
    // A link record holds its "from" node at byte 0 and its "to" node at byte 2, and a negative
    // reference swaps their roles. The far end of 40 is "to", the far end of -40 is "from".
    const bool to = far ? reference > 0 : reference < 0;
    return g.File().I16(at + (to ? 2 : 0));
}

// Always answers false, so that callers can fail in one statement; FindRoute's callers get it as
// 0. The old links and length stay in the route, so found and linkCount must be looked at first.
bool RouteFailed(Walker& w) {
    DebugPrintf("Routing: Failed\n");
    w.route.found = 0;
    w.route.linkCount = 0;
    return false;
}

// Writes the route to the goal node from the recorded links; false when it is longer than the
// path holds.
bool TakeRoute(Walker& w, const std::array<RouteEntry, kMaxRouteNodes>& table, std::int32_t start,
               std::int32_t goal, std::int16_t appended) {
    std::int32_t count = 0;
    // The notes run from the goal back to the start, so the links are counted first and then
    // filled in from the end. For a route 2, 5, 9 the count is 2: the link that reached 9 goes to
    // slot 1, the one that reached 5 to slot 0. The walker is not written to until the route is
    // known to fit.
    for (std::int32_t n = goal; n != start; n = table[n].previous)
        if (++count > kRouteLinks) return false;
    // The target link takes a slot as well, so a search result that just fills the path fails once
    // a link has to be appended.
    const std::int32_t total = count + (appended != 0 ? 1 : 0);
    if (total > kRouteLinks) return false;
    std::int32_t i = count;
    for (std::int32_t n = goal; n != start; n = table[n].previous)
        w.route.links[--i] = table[n].link;
    if (appended != 0) w.route.links[count] = appended;
    w.route.linkCount = static_cast<std::uint16_t>(total);
    w.route.found = 1;
    // Distances are summed in halves and doubled again here. Each odd length loses one on the way:
    // 7 and 9 add up as 3 + 4 and give 14. The appended target link is not included.
    w.route.length = 2 * table[goal].distance;
    return true;
}

} // namespace

bool InLinkTargetMode(const Walker& walker) {
    // Any lift flag overrides the cell or point target; the search then heads for a place instead.
    return (walker.flags & kLinkTargetFlags) != 0 && (walker.flags & kLiftFlags) == 0;
}

// Answers 1 with the route stored in the walker, or 0. In link target mode goalPlace is ignored
// and the goal is whichever end of the target link is reached first.
std::int32_t FindRoute(Character& ch, std::int32_t goalPlace) {
    Walker& w = ch.walker;
    const RouteGraph g = CurrentRouteGraph();
    const bool linkMode = InLinkTargetMode(w);
    const std::int32_t startNode = w.startNode;
    const std::int32_t start = RouteNodeIndex(g, startNode);
    if (start < 0) return RouteFailed(w);
    std::int32_t goals[2] = {-1, -1};
    std::int32_t target = 0;
    if (linkMode) {
        target = std::abs(w.targetLink);
        const std::int32_t from = RouteLinkEnd(g, target, false);
        const std::int32_t to = RouteLinkEnd(g, target, true);
        if (from < 0 || to < 0) return RouteFailed(w);
        if (startNode == from || startNode == to) {
            // The walker already stands at one end of the target link, so no search is needed. The
            // sign is chosen to lead away from that end: positive from "from", negative from "to".
            w.route.links[0] = static_cast<std::int16_t>(startNode == from ? target : -target);
            w.route.linkCount = 1;
            w.route.found = 1;
            w.route.length = 0;
            return 1;
        }
        goals[0] = RouteNodeIndex(g, from);
        goals[1] = RouteNodeIndex(g, to);
    } else {
        const std::int32_t goalNode = GetPlaceNode(goalPlace);
        if (goalNode == startNode) {
            w.route.linkCount = 0;
            w.route.found = 1;
            w.route.length = 0;
            return 1;
        }
        // goals[1] stays -1 here. The search compares both goals with indices of 0 and up, so an
        // unused goal can never match.
        goals[0] = RouteNodeIndex(g, goalNode);
        if (goals[0] < 0) return RouteFailed(w);
    }

    std::array<RouteEntry, kMaxRouteNodes> table{};
    const std::int32_t nodes = std::min(g.NodeCount(), kMaxRouteNodes);
    table[start].distance = 0;
    table[start].done = 1;
    const bool passesClosed = (ch.flags & CharacterFlag::kPassesLockedDoors) != 0;
    std::int32_t current = start;
    std::int32_t currentNode = startNode;
    for (;;) {
        table[current].done = 1;
        const std::int64_t at = g.NodeAt(currentNode);
        // A node that cannot be read offers no links; the search then goes on with the others
        // already reached.
        for (std::int32_t i = 0; at >= 0 && i < g.NodeLinkCount(at); ++i) {
            const std::int16_t reference = g.NodeLink(at, i);
            if (!passesClosed && IsLinkClosed(reference)) continue;
            const std::int32_t far = RouteNodeIndex(g, RouteLinkEnd(g, reference, true));
            // The far index is a byte out of the file and may lie past the node count. The scan
            // below looks only at indices under that count, so such a node could never be chosen.
            if (far < 0 || far >= nodes || table[far].done) continue;
            const std::int64_t link = g.LinkAt(reference);
            // Lengths are halved so that long routes fit the 16-bit distance: 100 so far and a
            // link of 31 give 115. The clamp keeps a negative sum, from a negative length in the
            // data, from wrapping to a large distance.
            const std::int32_t sum = table[current].distance + (g.File().I16(link + 4) >> 1);
            const auto distance =
                static_cast<std::uint16_t>(std::clamp<std::int32_t>(sum, 0, kRouteFarthest));
            if (distance < table[far].distance) {
                table[far].distance = distance;
                table[far].previous = static_cast<std::uint8_t>(current);
                table[far].link = reference;
            }
        }
        // Takes the nearest node that is reached but not done; on equal distances the lowest index
        // wins. If there is none, all that can be reached has been tried and the goal is cut off.
        std::int32_t next = -1;
        for (std::int32_t n = 0; n < nodes; ++n)
            if (!table[n].done && table[n].distance < kRouteUnreached &&
                (next < 0 || table[n].distance < table[next].distance))
                next = n;
        if (next < 0) return RouteFailed(w);
        current = next;
        // The table works with indices but NodeAt wants an offset, so both are carried along
        // together.
        currentNode = g.NodeOffset(next);
        // The goal is tested when a node is chosen, not when a link first touches it, since a
        // shorter way may still turn up until then.
        if (next == goals[0] || next == goals[1]) break;
    }
    std::int16_t appended = 0;
    if (linkMode) {
        // Reached at its "to" end, the target link is walked backwards.
        const bool atTo = current == goals[1] && goals[1] != goals[0];
        w.targetLink = static_cast<std::int16_t>(atTo ? -target : target);
        appended = w.targetLink;
    }
    if (!TakeRoute(w, table, start, current, appended)) return RouteFailed(w);
    return 1;
}

void RouteFromCurrentLink(Character& ch, std::int32_t goalPlace) {
    Walker& w = ch.walker;
    RouteGraph g = CurrentRouteGraph();
    const std::int32_t count = GetLinkSegmentCount(w.currentLink);
    // The test for 0 matters because a walker with neither a current nor a target link would
    // otherwise match, 0 being equal to 0.
    if (InLinkTargetMode(w) && std::abs(w.targetLink) == std::abs(w.currentLink) &&
        w.targetLink != 0) {
        w.route.links[0] = w.currentLink;
        w.route.linkCount = 1;
        w.route.found = 1;
        // A one-link route: the walker is on its last link. (It holds no place here, so it is
        // not marked as holding one: its next walk would give back a place it never took.)
        w.flags |= WalkerFlag::kLastLink;
        w.routePosition = 0;
        // Is the target segment ahead of the walker (or the one it walks), or behind it?
        const std::int32_t here = count - 1 - w.linkPosition; // in walking order
        std::int32_t there = -1;
        for (std::int32_t k = 0; k < count; ++k)
            if (LinkSegment(w.currentLink, k) == w.target) there = k;
        if (there == here) {
            ++w.linkPosition;
            FollowLink(ch);
            // With targetLink at 0, the test at the top no longer matches, so a later call does
            // not take this branch again for the same target.
            w.targetLink = 0;
            return;
        }
        if (there > here) {
            // FollowLink is entered with linkPosition one above that of the current segment, here
            // and in each branch that follows.
            ++w.linkPosition;
        } else {
            w.currentLink = static_cast<std::int16_t>(-w.currentLink);
            w.route.links[0] = w.currentLink;
            // Turning round renumbers the segments. On a link of 5 with linkPosition 1, the
            // walker's segment 3 becomes segment 1, whose linkPosition is 3; one above that is 4,
            // which is 5 - 1. A target segment that was not found counts as behind and also ends
            // up here.
            w.linkPosition = static_cast<std::int16_t>(count - w.linkPosition);
        }
        FollowLink(ch);
        return;
    }
    // The scratch node stands where the walker stands, joined to both ends of its link.
    const std::int64_t header = g.At();
    // g is only a view, so these writes land in the file's own bytes. FindRoute fetches its own
    // graph and sees the scratch node only because of that.
    RouteFile& f = const_cast<RouteFile&>(g.File());
    const std::int16_t scratchNode = f.I16(header + GraphWord::kScratchNode);
    const std::int16_t links[2] = {f.I16(header + GraphWord::kScratchLinks),
                                   f.I16(header + GraphWord::kScratchLinks + 2)};
    // Index 0 is the end ahead of the walker and index 1 the end behind; the choice after the
    // search relies on this order.
    const std::int32_t ends[2] = {GetLinkFarNode(w.currentLink), GetLinkFarNode(-w.currentLink)};
    const std::int64_t node = g.NodeAt(scratchNode);
    // All is checked before the first write, so a failure leaves the graph as it was.
    if (header < 0 || node < 0 || ends[0] < 0 || ends[1] < 0 || g.LinkAt(links[0]) < 0 ||
        g.LinkAt(links[1]) < 0) {
        RouteFailed(w);
        return;
    }
    for (std::int32_t s = 0; s < 2; ++s) {
        const std::int64_t link = g.LinkAt(links[s]);
        f.SetI16(link, scratchNode);
        f.SetI16(link + 2, static_cast<std::int16_t>(ends[s]));
        // Both scratch links get the same length, so how far along the link the walker stands does
        // not affect the choice of direction.
        f.SetI16(link + 4, kScratchLinkLength);
        f.SetI16(node + kRouteNodeHead + 2 * s, links[s]);
    }
    f.SetU8(node + 2, 2);
    // Must be set before the call, as FindRoute takes its start from the walker and not from an
    // argument.
    w.startNode = scratchNode;
    if (!FindRoute(ch, goalPlace)) return;
    w.routePosition = 0;
    // A route that begins with links[0] goes on ahead; otherwise the walker turns round, with the
    // same renumbering as above.
    if (w.route.linkCount > 0 && w.route.links[0] == links[0]) {
        ++w.linkPosition;
    } else {
        w.currentLink = static_cast<std::int16_t>(-w.currentLink);
        w.linkPosition = static_cast<std::int16_t>(count - w.linkPosition);
    }
    // The scratch link served only the search and is overwritten by the next one. The walker's
    // real link, now with the right sign, takes its slot before FollowLink runs.
    if (w.route.linkCount > 0) w.route.links[0] = w.currentLink;
    FollowLink(ch);
}

// Answers the link's positive reference, with index counted in the link's stored order. When
// nothing fits it answers 0 and leaves link 0, index -1 and segment -1.
std::int32_t FindNearestSegment(const Position& position, std::int16_t& link, std::int32_t& index,
                                std::int16_t& segment) {
    link = 0;
    index = -1;
    segment = -1;
    // The selected deck is not put back afterwards, so later callers of CurrentRouteGraph are
    // affected by this call.
    SelectRouteDeck(position.deck);
    const RouteGraph g = CurrentRouteGraph();
    const RouteFile& f = g.File();
    std::int64_t best = -1;
    for (std::int32_t s = 0; s < g.SegmentCount(); ++s) {
        const std::int32_t offset = s * static_cast<std::int32_t>(kRouteSegmentSize);
        if (g.SegmentCell(offset) != position.cell) continue;
        const std::int64_t at = g.SegmentAt(offset);
        const std::optional<RoutePoint> a = f.Point(f.I16(at));
        const std::optional<RoutePoint> b = f.Point(f.I16(at + 2));
        if (!a || !b) continue;
        const std::int64_t dx = b->x - a->x, dy = b->y - a->y;
        const std::int64_t ox = position.x - a->x, oy = position.y - a->y;
        const std::int64_t length = RootOfSquares(static_cast<std::uint64_t>(dx * dx + dy * dy));
        // For a segment whose two points coincide there is no direction to measure along, so the
        // distance is the plain sum of both offsets.
        std::int64_t distance = std::abs(ox) + std::abs(oy);
        if (length > 0) {
            // The direction is scaled to 12 fractional bits, which the shifts below take off
            // again.
            const std::int64_t ux = dx * kFixedOne / length, uy = dy * kFixedOne / length;
            std::int64_t along = (ox * ux + oy * uy) >> 12;
            // Turns the position along the segment into the overshoot past its nearer end, 0 when
            // alongside. For a segment from (0,0) to (100,0) and a walker at (130,40), the
            // overshoot is 30 and the sideways distance 40, giving 70; at (50,40) it is 40.
            along = along < 0 ? -along : along > length ? along - length : 0;
            distance = along + std::abs((ox * uy - oy * ux) >> 12);
        }
        if (best < 0 || distance < best) {
            best = distance;
            segment = static_cast<std::int16_t>(offset);
        }
    }
    if (segment < 0) return 0;
    // The link that holds the segment: the links leaving each node but the two scratch nodes.
    for (std::int32_t n = 0; n + 2 < g.NodeCount() && n < kMaxRouteNodes; ++n) {
        const std::int64_t node = g.NodeAt(g.NodeOffset(n));
        for (std::int32_t i = 0; node >= 0 && i < g.NodeLinkCount(node); ++i) {
            const std::int16_t reference = g.NodeLink(node, i);
            // A negative reference is a link seen from its other end. Skipping it keeps index in
            // stored order, to match the positive reference returned.
            if (reference <= 0) continue;
            const std::int64_t at = g.LinkAt(reference);
            for (std::int32_t k = 0; at >= 0 && k < f.U8(at + 6); ++k)
                if (f.I16(at + kRouteLinkHead + 2 * k) == segment) {
                    link = reference;
                    index = k;
                    return reference;
                }
        }
    }
    // A segment that no link holds is of no use to the caller, so it is cleared and the outputs
    // agree on "none".
    segment = -1;
    return 0;
}

// The old cell is taken from the walker, which is not updated here; the caller has to do that.
// Only cells are compared, so a step between two cells of one Location fires both a leave and an
// enter event for it.
void LocationChanged(Character& ch, std::int32_t newCell) {
    const std::int32_t oldCell = ch.walker.cell;
    if (newCell == oldCell) return;
    const std::int32_t deck = ch.position.deck;
    const std::uint16_t kept = ch.position.cell;
    // Scripts run by the events below find the character in its new cell; the former value is put
    // back once both have fired.
    ch.position.cell = static_cast<std::uint16_t>(newCell);
    // Maze decks get -1 on both sides and so fire no events.
    const std::int32_t before = deck < kFirstMazeDeck ? GetDeckCellLocation(deck, oldCell) : -1;
    const std::int32_t after = deck < kFirstMazeDeck ? GetDeckCellLocation(deck, newCell) : -1;
    if (before >= 0) {
        const TaggedValue values[2] = {{TaggedKind::kCharacter, ch.index},
                                       {TaggedKind::kLocation, before}};
        FireScriptEvent(g_CrewState, kEventLeaveLocation, values, 2);
    }
    if (after >= 0) {
        const TaggedValue values[2] = {{TaggedKind::kCharacter, ch.index},
                                       {TaggedKind::kLocation, after}};
        FireScriptEvent(g_CrewState, kEventEnterLocation, values, 2);
    }
    ch.position.cell = kept;
}
