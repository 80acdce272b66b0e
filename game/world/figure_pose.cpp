// Posing a figure: the five chains of three limbs placed under the root frame from a frame of
// the current sequence, in 4.12 fixed point.
#include "world/figure_pose.h"

#include "port/coord_frame.h"
#include "port/fixed_math.h"
#include "world/figure.h"
#include "world/figure_data.h"
#include "world/figure_tables.h"
#include "world/world_globals.h"

namespace ft = figure_tables;

namespace {

std::int32_t Mul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>((std::int64_t{a} * b) >> 12);
}

// The limb lengths are words of the body file as they lie: the reach and the positions wrap at
// 32 bits, as the 32-bit program's arithmetic did, whatever a file gives.
std::int32_t Wrapped(std::uint32_t value) {
    return static_cast<std::int32_t>(value);
}
std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
    return Wrapped(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

} // namespace

RotationMatrix LimbRotation(std::int32_t ax, std::int32_t ay, std::int32_t az) {
    const std::int32_t sx = rsin(ax), cx = rcos(ax);
    const std::int32_t sy = rsin(ay), cy = rcos(ay);
    const std::int32_t sz = rsin(az), cz = rcos(az);
    const std::int32_t sxsy = Mul(sx, sy);
    const std::int32_t sycx = Mul(sy, cx);
    RotationMatrix m;
    auto set = [&m](int r, int c, std::int32_t v) { m.m[r][c] = static_cast<std::int16_t>(v); };
    set(0, 0, Mul(cy, cz));
    set(0, 1, Mul(cz, sxsy) - Mul(sz, cx));
    set(0, 2, Mul(cz, sycx) + Mul(sx, sz));
    set(1, 0, Mul(sz, cy));
    set(1, 1, Mul(cx, cz) + Mul(sz, sxsy));
    set(1, 2, Mul(sz, sycx) - Mul(sx, cz));
    set(2, 0, -sy);
    set(2, 1, Mul(sx, cy));
    set(2, 2, Mul(cx, cy));
    return m;
}

void PoseChain(const ChainWords& words, const LongVector& rootExtra,
               const std::array<std::int32_t, 2>& lengths, bool doubleThird,
               std::array<TransformMatrix, 3>& out) {
    LongVector position;
    UnpackVector10Signed(words[0], position.x, position.y, position.z);
    position = {position.x * 2 + rootExtra.x, position.y * 2 + rootExtra.y,
                position.z * 2 + rootExtra.z};
    for (int k = 0; k < ft::kLimbsPerChain; ++k) {
        std::int32_t ax = 0, ay = 0, az = 0;
        UnpackVector10(words[static_cast<std::size_t>(k + 1)], ax, ay, az);
        TransformMatrix& limb = out[static_cast<std::size_t>(k)];
        limb.rotation = LimbRotation(ax * 4, ay * 4, az * 4);
        if (k > 0) {
            // The limb sits at the end of the one before: its rotation applied to (2 x length,
            // 0, 0) from its position.
            const RotationMatrix& before = out[static_cast<std::size_t>(k - 1)].rotation;
            const std::int32_t reach =
                Wrapped(2u * static_cast<std::uint32_t>(lengths[static_cast<std::size_t>(k - 1)]));
            position.x = WrapAdd(position.x, Mul(before.m[0][0], reach));
            position.y = WrapAdd(position.y, Mul(before.m[1][0], reach));
            position.z = WrapAdd(position.z, Mul(before.m[2][0], reach));
        }
        limb.translation = position;
    }
    if (doubleThird)
        for (auto& row : out[2].rotation.m)
            for (std::int16_t& v : row)
                v = static_cast<std::int16_t>(v * 2);
}

void PoseFigure(Figure& figure, const FigureSequence& sequence, std::int32_t frame) {
    const std::int32_t body = figure.bodyType;
    // Positions from MALE.SQS's sequence of the same number, when the sequence asks for them.
    std::optional<FigureSequence> positions;
    if (sequence.flags & SequenceFlag::kMalePositions)
        positions = PeekFigureSequence(0, figure.currentSequence);
    for (int c = 0; c < ft::kChainCount; ++c) {
        ChainWords words;
        for (int w = 0; w < 4; ++w)
            words[static_cast<std::size_t>(w)] = FigureFrameWord(sequence, frame, c * 4 + w);
        if (positions) words[0] = FigureFrameWord(*positions, frame, c * 4);
        const LongVector extra = sequence.borrowed ? FigureSharedRootOffset(body, c) : LongVector{};
        const std::array<std::int32_t, 2> lengths = {FigureLimbLength(body, c * 2),
                                                     FigureLimbLength(body, c * 2 + 1)};
        std::array<TransformMatrix, 3> limbs;
        PoseChain(words, extra, lengths, g_FigureLimbDoubling != 0 && c < 3, limbs);
        for (int k = 0; k < ft::kLimbsPerChain; ++k) {
            CoordFrame* limbFrame = figure.limbFrames[c * ft::kLimbsPerChain + k];
            if (limbFrame == nullptr) continue;
            limbFrame->local.rotation = limbs[static_cast<std::size_t>(k)].rotation;
            limbFrame->local.translation = limbs[static_cast<std::size_t>(k)].translation;
        }
    }
}
