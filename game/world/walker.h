// The walker block of a character (how it moves along the route network) and the route path
// it follows, as data, with the map from the block's byte positions to its fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "world/block_fields.h"

constexpr std::int32_t kRouteLinks = 64;

// A found route: whether one was found, its links in walking order (a negative reference walks
// the link backwards) and its length.
struct RoutePath {
    std::uint16_t found = 0;
    std::uint16_t linkCount = 0;
    std::int32_t length = 0; // twice the sum of the halved link lengths
    std::int16_t links[kRouteLinks] = {};
};
static_assert(sizeof(RoutePath) == 136);

// Walker flag bits.
namespace WalkerFlag {
constexpr std::uint16_t kWalking = 0x1;
constexpr std::uint16_t kLastLink = 0x2;
constexpr std::uint16_t kToLiftStation = 0x4;
constexpr std::uint16_t kQueuedAtLift = 0x8;
constexpr std::uint16_t kTransfer = 0x10;
constexpr std::uint16_t kInShaftList = 0x20;
constexpr std::uint16_t kHalted = 0x40;
constexpr std::uint16_t kStandsAside = 0x80;
constexpr std::uint16_t kLiftAgain = 0x100;
constexpr std::uint16_t kHoldsPlace = 0x200;
constexpr std::uint16_t kToCell = 0x400;
constexpr std::uint16_t kRefused = 0x1000;
constexpr std::uint16_t kToPoint = 0x2000;
} // namespace WalkerFlag

// The locomotion block of a character, 188 bytes with every field at its block position.
struct Walker {
    std::uint8_t destinationAnimation = 0;
    std::uint8_t shaft = 0;
    std::uint16_t flags = 0;
    std::int16_t startNode = 0;
    std::int16_t place = 0;
    std::int16_t targetDeck = 0;
    std::int16_t target = 0;     // a place, or in link-target mode a segment offset
    std::int16_t targetLink = 0; // link-target mode: the link holding the target, 0 reached
    std::int16_t currentLink = 0;
    std::int16_t linkPosition = 0; // segments left on the current link
    std::uint8_t routePosition = 0;
    std::uint8_t lastSegment = 0;
    std::int16_t stepsLeft = 0;
    std::uint16_t increment = 0; // 1.14 progress per step
    std::int16_t stepStart[2] = {};
    std::int16_t stepVector[2] = {};
    std::int16_t targetPoint[2] = {};
    std::int16_t unitDirection[2] = {}; // 4096 = 1
    std::uint16_t progress = 0;         // 1.14
    std::uint8_t sideOffset = 0;
    std::uint8_t liftCountdown = 0; // 255 while queued
    std::int16_t heading = 0;       // 4096 a turn
    std::int16_t wantedHeading = 0;
    std::int16_t destinationHeading = 0; // -1 none
    std::uint8_t cell = 0;
    std::uint8_t nextCell = 0;
    RoutePath route;
};
static_assert(sizeof(Walker) == 188);
static_assert(offsetof(Walker, stepsLeft) == 20 && offsetof(Walker, progress) == 40);
static_assert(offsetof(Walker, heading) == 44 && offsetof(Walker, cell) == 50);
static_assert(offsetof(Walker, route) == 52);

// The walker's fields by block position, in the fields' order (the route path's link words
// included).
std::span<const BlockField> WalkerFields();
constexpr std::int32_t kWalkerBlockSize = 188;

// The field of the walker at a block position (one of the map's), or null.
std::uint8_t* WalkerFieldAt(Walker& walker, std::int32_t position);

// The walker's saved form on the saved game's stream: its first two bytes, the words of its route
// and movement, its cells (see the map for the order).
void SaveWalker(const Walker& walker);
// LoadWalker answers false when the saved route was refused (see LoadRoutePath).
bool LoadWalker(Walker& walker);
// The route as one dword (found flag at bit 30, link count at bits 20..25, length in bits
// 0..19), the link words, aligned to 4. A saved count above 64 is refused on loading: the
// route then holds no links and the call answers false.
void SaveRoutePath(const RoutePath& path);
bool LoadRoutePath(RoutePath& path);
