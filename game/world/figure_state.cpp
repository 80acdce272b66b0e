// The figure block's map from block positions to fields, and the figure's saved state.
#include <array>
#include <cstddef>

#include "world/figure.h"
#include "world/save_stream.h"

namespace {

// Describes the figure block as entries of position, width and member offset, joined at compile
// time and handed out by FigureFields. The save functions bypass that table: they pass four bytes
// through g_SaveStream, and the load must read them in the order the save wrote them.
#define FIGURE_FIELD(position, member, width)                                                      \
    BlockField {                                                                                   \
        position, width, static_cast<std::uint16_t>(offsetof(Figure, member))                      \
    }

constexpr std::int32_t kFramePointers = 1 + kFigureLimbs;

constexpr BlockField kScalarFields[] = {
    FIGURE_FIELD(64, rootSlot, 2),        FIGURE_FIELD(66, limbGroup, 2),
    FIGURE_FIELD(68, wantedAnimation, 4), FIGURE_FIELD(72, bodyType, 1),
    FIGURE_FIELD(73, currentSequence, 1), FIGURE_FIELD(74, frame, 1),
    FIGURE_FIELD(75, holdCount, 1),       FIGURE_FIELD(76, flags, 1),
    FIGURE_FIELD(77, costumeRow, 1),      FIGURE_FIELD(78, oneShot, 1),
    FIGURE_FIELD(79, characterIndex, 1),
};

#undef FIGURE_FIELD

constexpr std::int32_t kScalarCount = static_cast<std::int32_t>(std::size(kScalarFields));

// The root frame and the 15 limb frames (pointers, only in memory), then the scalars.
constexpr std::array<BlockField, kFramePointers + kScalarCount> MakeFields() {
    std::array<BlockField, kFramePointers + kScalarCount> fields{};
    // Pointer i sits at byte 4 * i, so the last, i = 15, fills bytes 60 to 63 and rootSlot follows
    // at 64.
    for (std::int32_t i = 0; i < kFramePointers; ++i)
        fields[i] = BlockField{static_cast<std::uint16_t>(4 * i), 4, kNoField};
    for (std::int32_t i = 0; i < kScalarCount; ++i)
        fields[kFramePointers + i] = kScalarFields[i];
    return fields;
}
constexpr auto kFields = MakeFields();

static_assert(CoversBlock(kFields, kFigureBlockSize));

} // namespace

std::span<const BlockField> FigureFields() {
    return kFields;
}

void SaveFigureState(const Figure& figure) {
    SaveStream& s = g_SaveStream;
    // Only the low byte is stored, so just 0 to 255 come back unchanged.
    s.WriteU8(static_cast<std::uint8_t>(figure.wantedAnimation));
    s.WriteU8(figure.currentSequence);
    s.WriteU8(figure.frame);
    s.WriteU8(figure.oneShot);
}

void LoadFigureState(Figure& figure) {
    SaveStream& s = g_SaveStream;
    figure.wantedAnimation = s.ReadU8();
    // If the body lacks this sequence, StepFigureRecord turns to the wanted animation's first.
    figure.currentSequence = s.ReadU8();
    figure.frame = s.ReadU8();
    figure.oneShot = s.ReadU8();
    // A shown figure's first step only counts this down; the second goes on with the sequence.
    figure.holdCount = 1;
}
