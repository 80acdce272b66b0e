// The figure's pose arithmetic: a limb's rotation from its three angles, a chain of three limbs
// placed from its four packed words, and a whole figure posed from a sequence's frame.
#pragma once

#include <array>
#include <cstdint>

#include "port/fixed_math.h"

struct Figure;
struct FigureSequence;

// The rotation of the angles (4096 a turn): m00 = cy cz, m01 = cz (sx sy) - sz cx, m02 =
// cz (sy cx) + sx sz, m10 = sz cy, m11 = cx cz + sz (sx sy), m12 = sz (sy cx) - sx cz,
// m20 = -sy, m21 = sx cy, m22 = cx cy; each 4.12 product shifted by 12.
RotationMatrix LimbRotation(std::int32_t ax, std::int32_t ay, std::int32_t az);

// A chain's words in a frame: the packed root offset (three signed 10-bit fields, times 2) and
// the packed angles of its three limbs (three 10-bit fields, times 4).
using ChainWords = std::array<std::uint32_t, 4>;
// The chain's three limbs: the first at the root offset (plus `rootExtra`), each next one at
// the one before's position plus its rotation applied to (2 x that limb's length, 0, 0). With
// `doubleThird` the third limb's matrix is doubled (the big-limbs option).
void PoseChain(const ChainWords& words, const LongVector& rootExtra,
               const std::array<std::int32_t, 2>& lengths, bool doubleThird,
               std::array<TransformMatrix, 3>& out);

// Places the figure's limb frames from the sequence's frame.
void PoseFigure(Figure& figure, const FigureSequence& sequence, std::int32_t frame);
