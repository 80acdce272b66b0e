// The walker block's map from block positions to fields, and the saved forms of the walker and
// of its route path.
#include "world/walker.h"

#include <array>
#include <iterator>

#include "world/save_stream.h"

namespace {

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
constexpr std::uint8_t kSavedBeforeRoute[] = {0, 1, 2, 4, 6, 8, 10};

constexpr std::uint32_t kFoundBit = 1u << 30;
constexpr std::int32_t kCountShift = 20;
// The link count's bits: seven, so that a route of all 64 links reads back whole.
constexpr std::uint32_t kCountMask = 0x7F;
constexpr std::uint32_t kLengthMask = 0xFFFFF;

const BlockField* FieldAt(std::int32_t position) {
    for (const BlockField& f : kFields)
        if (f.position == position) return &f;
    return nullptr;
}

void WriteField(const Walker& walker, std::int32_t position) {
    const BlockField* f = FieldAt(position);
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
    const bool routeSound = LoadRoutePath(walker.route);
    for (const std::uint8_t position : kSavedAfterRoute)
        ReadField(walker, position);
    return routeSound;
}

void SaveRoutePath(const RoutePath& path) {
    SaveStream& s = g_SaveStream;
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
    path.linkCount = 0;
    // The saved words are stepped over even when there are too many to keep, so that the
    // fields after them are read from their places.
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto link = static_cast<std::int16_t>(s.ReadU16());
        if (count <= kRouteLinks) path.links[i] = link;
    }
    s.SkipAlign4();
    if (count > kRouteLinks) {
        path.found = 0;
        return false;
    }
    path.linkCount = static_cast<std::uint16_t>(count);
    return true;
}
