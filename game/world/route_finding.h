// Finding routes on a deck's route graph: the shortest route from a node to a place or to a
// link, the route of a walker standing on a link, the segment nearest a position, and the
// Location events when a character changes cell.
#pragma once

#include <cstdint>

struct Character;
struct Position;
struct Walker;

// Route distances are kept in 16 bits; a sum that would reach the "unreached" mark stops below it.
constexpr std::uint16_t kRouteUnreached = 0xFFFF;
constexpr std::uint16_t kRouteFarthest = 0xFFFE;
// The length of each of the two scratch links written for a walker standing on a link.
constexpr std::int16_t kScratchLinkLength = 100;

// Whether the walker walks to a link (a walk to a cell or a point) rather than to a place.
bool InLinkTargetMode(const Walker& walker);

// The shortest route on the current graph from the walker's start node to the node of the goal
// place, or in link-target mode to either end of the walker's target link (which is appended,
// reversed when its "to" end was reached). Closed links are used only by characters that pass
// locked doors; on equal distances the lower node index wins. 1 found; 0 with "Routing: Failed"
// on the debug stream when no route of at most 64 links exists.
std::int32_t FindRoute(Character& ch, std::int32_t goalPlace);

// The route of a walker on its current link: in link-target mode on the target link itself
// the route is that link; otherwise the scratch node, joined by the scratch links to both ends
// of the current link, is routed from, and the walker goes on or turns back accordingly. Starts
// the walker's step on its link.
void RouteFromCurrentLink(Character& ch, std::int32_t goalPlace);

// The segment of the position's cell nearest the position (the first of the nearest), on the
// position's deck: the link holding it (a positive reference), the segment's index in that
// link and its offset. 0 when the cell has no segment on a link.
std::int32_t FindNearestSegment(const Position& position, std::int16_t& link, std::int32_t& index,
                                std::int16_t& segment);

// The character moves from its walker's cell to a new one: the old cell's Location fires the
// leave event and the new cell's the enter event, with the character's position in the new cell
// while they run. The caller stores the new cell.
void LocationChanged(Character& ch, std::int32_t newCell);
