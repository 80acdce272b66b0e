// Integer geometry of the port layer: 4.12 fixed-point vectors and matrices, table-driven
// sine, cosine and arctangent in 4096ths of a turn, integer square roots, and the 3-vector
// and matrix operations the game and the 3D pipeline share, under the console's names.
//
// 4096 is 1.0. A product of two 4.12 values is shifted right by 12 (an arithmetic shift, so
// toward minus infinity); matrix and vector products add the three products first and shift
// the sum once. Angles count 4096 to the turn and only their low 12 bits matter.
//
// The console multiplied in 32 bits; where a product or a sum of products can leave 32 bits
// (a 16-bit by 32-bit product, a 32-bit by 32-bit product, three 16-bit products added) we
// work in 64 bits, because the wrap there never was meant. What is stored keeps its width:
// a matrix element is cut to its low 16 bits and a vector component to its low 32, as the
// console stored them.
#pragma once

#include <cstdint>

// Model vertices, particle positions, box corners. The fourth word is padding nothing reads.
struct ShortVector {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;
    std::int16_t pad = 0;

    bool operator==(const ShortVector&) const = default;
};

// Positions and directions; a unit direction has length 4096.
struct LongVector {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;

    bool operator==(const LongVector&) const = default;
};

// A 3 x 3 rotation in 4.12, m[row][column].
struct RotationMatrix {
    std::int16_t m[3][3] = {};

    bool operator==(const RotationMatrix&) const = default;
};

// A rotation and a translation: the layout of a frame's local and world placement.
struct TransformMatrix {
    RotationMatrix rotation;
    std::int16_t pad = 0;
    LongVector translation;
};

static_assert(sizeof(ShortVector) == 8);
static_assert(sizeof(LongVector) == 12);
static_assert(sizeof(RotationMatrix) == 18);
static_assert(sizeof(TransformMatrix) == 32);

constexpr std::int32_t kFixedOne = 4096;
constexpr std::int32_t kFullTurn = 4096;

// The quarter wave of the sine, 1025 entries (entry 1024 = 4096), and the arctangent of the
// slopes i / 1024 for i = 0..1024 in 4096ths of a turn (entry 1024 = 512).
constexpr std::int32_t kTrigTableSize = 1025;
extern const std::int16_t kSineTable[kTrigTableSize];
extern const std::int16_t kArcTanTable[kTrigTableSize];

// ---- Trigonometry ----

std::int32_t rsin(std::int32_t angle);
std::int32_t rcos(std::int32_t angle);
// The angle of the point (x, y) in -2048..2048; 0 for the origin.
std::int32_t ratan2(std::int32_t y, std::int32_t x);

// ---- Square roots ----

// Estimate of floor(sqrt(n)) from the 24 tables of 256 entries; never above the true root.
std::uint32_t TableSqrt(std::uint32_t n);
// The table estimate refined by two Newton steps (within one of the true root). The console's
// call divides by zero for n = 0; here IntSqrt(0) is 0.
std::int32_t IntSqrt(std::uint32_t n);
std::int32_t IntSqrtStore(std::uint32_t n, std::int32_t& out);
// The root of a sum of squares: IntSqrt up to 2^32 - 1, the true root (at most the largest
// 32-bit value) of a larger sum.
std::int32_t RootOfSquares(std::uint64_t sum);

// ---- Vectors ----

void CrossProduct(const LongVector& a, const LongVector& b, LongVector& out);
std::int32_t DotProduct(const LongVector& a, const LongVector& b);
void AddVector(const LongVector& a, const LongVector& b, LongVector& out);
void SubVector(const LongVector& a, const LongVector& b, LongVector& out);
// Scales v to length about 4096 and answers its old length; a zero vector stays zero.
std::int32_t NormalizeVector(LongVector& v);
std::int32_t VectorLength(const LongVector& v);
void ScaleVector(const LongVector& v, std::int32_t scale, LongVector& out);
// As ScaleVector, with halves rounded up.
void ScaleVectorRounded(const LongVector& v, std::int32_t scale, LongVector& out);
// Three 10-bit fields: x in bits 20-29, y in bits 10-19, z in bits 0-9.
void UnpackVector10(std::uint32_t word, std::int32_t& x, std::int32_t& y, std::int32_t& z);
void UnpackVector10Signed(std::uint32_t word, std::int32_t& x, std::int32_t& y, std::int32_t& z);

// ---- Matrices ----
// Every product may name the same matrix or vector as argument and result.

RotationMatrix& SetIdentityMatrix(RotationMatrix& m);
// a = a x b
RotationMatrix& MatrixMulInPlace(RotationMatrix& a, const RotationMatrix& b);
// out = a x b
RotationMatrix& MatrixMul(const RotationMatrix& a, const RotationMatrix& b, RotationMatrix& out);
// b = a x b
RotationMatrix& MatrixMulInto(const RotationMatrix& a, RotationMatrix& b);
// out = transpose(a) x b
RotationMatrix& MatrixTransposeMul(const RotationMatrix& a, const RotationMatrix& b,
                                   RotationMatrix& out);
// v = m x v
LongVector& ApplyMatrixInPlace(const RotationMatrix& m, LongVector& v);
// out = m x v
LongVector& ApplyMatrix(const RotationMatrix& m, const LongVector& v, LongVector& out);
// v = transpose(m) x v
LongVector& ApplyTransposeInPlace(const RotationMatrix& m, LongVector& v);
// out = transpose(m) x v
LongVector& ApplyTranspose(const RotationMatrix& m, const LongVector& v, LongVector& out);

// The single-axis rotations by an angle: X [[1, 0, 0], [0, c, -s], [0, s, c]],
// Y [[c, 0, s], [0, 1, 0], [-s, 0, c]], Z [[c, -s, 0], [s, c, 0], [0, 0, 1]].
RotationMatrix& RotationX(std::int32_t angle, RotationMatrix& out);
RotationMatrix& RotationY(std::int32_t angle, RotationMatrix& out);
RotationMatrix& RotationZ(std::int32_t angle, RotationMatrix& out);

// out = Rx(angles.x) x Ry(angles.y) x Rz(angles.z); the first product is shifted before the
// second is taken.
RotationMatrix& MatrixFromAngles(const ShortVector& angles, RotationMatrix& out);
// Makes the rows unit length and at right angles again, keeping the first row's direction
// and the plane of the first two.
void OrthonormalizeMatrix(RotationMatrix& m);
