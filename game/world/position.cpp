// The position record's tests: same cell, distance, Location, sight through the loaded deck's
// rooms; its 8 bytes in the saved game; and the choice of a route place to stand on.
#include "world/position.h"

#include <cstdlib>

#include "crew/character.h"
#include "world/deck.h"
#include "world/route_data.h"
#include "world/save_stream.h"

namespace {

// A character put on a place that others hold stands this far aside per holder.
constexpr std::int32_t kAsidePerHolder = 300;
// Content entries below this, read as signed 16-bit with the number cleared, name cells that
// can be seen from the listing one.
constexpr std::int32_t kSightKindLimit = 0x3000;
constexpr std::uint16_t kSightContentNumber = 0x0FFF;

// Whether a room edge of cell e opens onto cell f.
bool SharesEdge(std::int32_t e, std::int32_t f) {
    for (std::int32_t i = 0; i < CellEdgeCount(e); ++i) {
        const std::int32_t neighbour = CellEdgeNeighbour(e, i);
        if (neighbour >= 0 && neighbour == f) return true;
    }
    return false;
}

// Whether cell e's content list names cell f as seen from it.
bool ListsAsSeen(std::int32_t e, std::int32_t f) {
    for (std::int32_t i = 0; i < CellContentCount(e); ++i) {
        const std::uint16_t entry = CellContentEntry(e, i);
        const auto kind = static_cast<std::int16_t>(entry & ~kSightContentNumber);
        if ((entry & kSightContentNumber) == f && kind < kSightKindLimit) return true;
    }
    return false;
}

// The first walking character standing on the place's node (holding its place, not walking,
// not already aside) steps aside by 300 per holder.
void MoveStanderAside(std::int32_t deck, std::int32_t place, std::int32_t x) {
    const std::int32_t node = GetPlaceNode(place);
    for (std::int32_t c = kFirstWalker; c < kCharacterCount; ++c) {
        Character& ch = g_CrewState.characters[c];
        const std::uint16_t flags = ch.walker.flags;
        if (ch.position.deck != deck || ch.walker.startNode != node ||
            !(flags & WalkerFlag::kHoldsPlace) ||
            (flags & (WalkerFlag::kStandsAside | WalkerFlag::kWalking)))
            continue;
        ch.figure.wantedAnimation = FigureAnimation::kStand;
        ch.position.x =
            static_cast<std::int16_t>(x + kAsidePerHolder * GetPlaceOccupancy(deck, place));
        ch.walker.flags |= WalkerFlag::kStandsAside;
        return;
    }
}

} // namespace

std::int32_t IsSameCell(const Position& a, const Position& b) {
    return a.cell == b.cell && a.deck == b.deck ? 1 : 0;
}

std::int32_t IsWithinDistance(const Position& a, const Position& b, std::int32_t distance) {
    if (a.deck != b.deck) return 0;
    return std::abs(a.x - b.x) + std::abs(a.y - b.y) <= distance ? 1 : 0;
}

std::int32_t GetLocationAt(const Position& position) {
    if (position.deck >= kFirstMazeDeck) return -1;
    return GetDeckCellLocation(position.deck, position.cell);
}

std::int32_t IsPositionNear(const Position& a, const Position& b, std::int32_t distance,
                            std::int32_t sameCellCounts) {
    const bool near = (sameCellCounts && IsSameCell(a, b)) || IsWithinDistance(a, b, distance);
    return near && GetLocationAt(a) == GetLocationAt(b) ? 1 : 0;
}

std::int32_t IsPositionInSight(const Position& a, const Position& b, std::int32_t distance) {
    const bool same = IsSameCell(a, b) != 0;
    const bool close = IsWithinDistance(a, b, distance) != 0;
    const std::int32_t la = GetLocationAt(a);
    const std::int32_t lb = GetLocationAt(b);
    if (a.deck != b.deck) return 0;
    if ((same || close) && la == lb) return 1;
    if (la == -1 && lb == -1) return 0;
    // The rooms are those of the deck in memory: two positions on another deck are not seen
    // through it.
    if (!IsLoadedDeck(a.deck)) return 0;
    // e is the cell of the side that has a Location.
    const std::int32_t e = la == -1 ? b.cell : a.cell;
    const std::int32_t f = la == -1 ? a.cell : b.cell;
    if (SharesEdge(e, f)) return 1;
    if (la != -1 && lb != -1 && close && ListsAsSeen(e, f)) return 1;
    return 0;
}

void SavePosition(const Position& position) {
    // One record: written whole, or (at the stream's end) not at all.
    const auto x = static_cast<std::uint16_t>(position.x);
    const auto y = static_cast<std::uint16_t>(position.y);
    const std::uint8_t bytes[sizeof(Position)] = {static_cast<std::uint8_t>(x),
                                                  static_cast<std::uint8_t>(x >> 8),
                                                  static_cast<std::uint8_t>(y),
                                                  static_cast<std::uint8_t>(y >> 8),
                                                  static_cast<std::uint8_t>(position.cell),
                                                  static_cast<std::uint8_t>(position.cell >> 8),
                                                  position.deck,
                                                  position.spare};
    g_SaveStream.WriteBytes(bytes, sizeof bytes);
}

void LoadPosition(Position& position) {
    std::uint8_t bytes[sizeof(Position)];
    if (!g_SaveStream.ReadBytes(bytes, sizeof bytes)) return;
    position.x = static_cast<std::int16_t>(bytes[0] | bytes[1] << 8);
    position.y = static_cast<std::int16_t>(bytes[2] | bytes[3] << 8);
    position.cell = static_cast<std::uint16_t>(bytes[4] | bytes[5] << 8);
    position.deck = bytes[6];
    position.spare = bytes[7];
}

std::int32_t ChooseWaypoint(Position& position, std::int16_t n) {
    SelectRouteDeck(position.deck);
    std::int32_t place = FindPlaceByKey(position.cell);
    if (n < 0) {
        // The first of the least held places; no place is held 256 times.
        std::int32_t least = 256;
        std::int32_t best = -1;
        for (std::int32_t p = place; p >= 0; p = FindPlaceByKeyFrom(position.cell, p + 1)) {
            const std::int32_t held = GetPlaceOccupancy(position.deck, p);
            if (held < least) {
                least = held;
                best = p;
            }
        }
        place = best;
    } else {
        for (std::int32_t step = 0; step < n && place >= 0; ++step)
            place = FindPlaceByKeyFrom(position.cell, place + 1);
    }
    if (place < 0) return -1;
    const std::optional<RoutePoint> point = GetPlacePoint(position.deck, place);
    if (!point) return -1;
    std::int32_t x = point->x;
    if (n < 0) x += kAsidePerHolder * GetPlaceOccupancy(position.deck, place);
    if (n >= 0) MoveStanderAside(position.deck, place, point->x);
    position.x = static_cast<std::int16_t>(x);
    position.y = point->y;
    return place;
}
