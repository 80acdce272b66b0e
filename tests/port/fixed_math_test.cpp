// Fixed-point trigonometry, square roots and vector and matrix operations: worked values,
// edge cases, and checks against exact arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>

#include "core/output_stream.h"
#include "fixed_math_support.h"
#include "port/fixed_math.h"
#include "support/library_heap.h"

namespace {

// Checks the fixed-point routines in three ways: tables of worked inputs and answers, sweeps
// compared with floating-point or 64-bit arithmetic, and comparisons of one routine with another.
// A value of 4096 stands for one and an angle of 4096 for a full turn, so a product of two such
// values has to come back down by 12 bits. Many expected values hang on where that shift happens
// and on its rounding toward minus infinity. The tests can run in any order; the one piece of
// global state they change, the error stream, is put back within the same test.
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

using kalv::test::Identity;
using kalv::test::Matrix;
using kalv::test::OrthonormalError;
using kalv::test::Text;

// Angles are in 4096ths of a turn and the result is scaled by 4096: 512 is an eighth of a turn,
// 4096 x 0.70711 = 2896.3, so 2896. lround takes halves away from zero, which keeps the values for
// an angle and its negative exact opposites.
std::int32_t RoundedSine(std::int32_t angle) {
    return static_cast<std::int32_t>(
        std::lround(4096.0 * std::sin(2.0 * std::numbers::pi * angle / 4096.0)));
}

// ---- Trigonometry ----

TEST(Trigonometry, SineTableIsTheRoundedQuarterWave) {
    for (std::int32_t i = 0; i < kTrigTableSize; ++i) {
        ASSERT_EQ(kSineTable[i], RoundedSine(i)) << i;
    }
}

// Entry i is the angle whose tangent is i / 1024. The entries are not always the nearest integer:
// for i = 2 the exact angle is 1.27 while the table holds 2. So the start and the end are compared
// literally, and the whole table only to within one unit.
TEST(Trigonometry, ArcTanTableRisesWithinOneUnitAndKeepsItsKnownEntries) {
    const std::int16_t first[] = {0, 1, 2, 2, 3, 3, 4, 5, 5, 6};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(kArcTanTable[i], first[i]) << i;
    }
    EXPECT_EQ(kArcTanTable[1021], 511);
    EXPECT_EQ(kArcTanTable[1022], 511);
    EXPECT_EQ(kArcTanTable[1023], 512);
    EXPECT_EQ(kArcTanTable[1024], 512);
    for (int i = 0; i < kTrigTableSize; ++i) {
        const double exact = 4096.0 * std::atan(i / 1024.0) / (2.0 * std::numbers::pi);
        ASSERT_LE(std::fabs(kArcTanTable[i] - exact), 1.0) << i;
        // A steeper slope must never give a smaller angle. Entry 0 has no predecessor to compare
        // with.
        if (i > 0) {
            ASSERT_GE(kArcTanTable[i], kArcTanTable[i - 1]) << i;
        }
    }
}

TEST(Trigonometry, SineAndCosineAtTheQuartersAndAcrossTheWrap) {
    // Angles outside one turn must reduce to it, negative ones included: -1 and 4095 give the same
    // pair, and 0x7FFFF000 is a multiple of 4096 and so acts as 0.
    struct Case {
        std::int32_t angle, sine, cosine;
    } cases[] = {
        {0, 0, 4096},     {512, 2896, 2896},     {1024, 4096, 0},   {2048, 0, -4096},
        {3072, -4096, 0}, {4095, -6, 4096},      {4096, 0, 4096},   {4096 + 1024, 4096, 0},
        {-1, -6, 4096},   {-1024, -4096, 0},     {-2048, 0, -4096}, {1023, 4096, 6},
        {1025, 4096, -6}, {0x7FFFF000, 0, 4096},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rsin(c.angle), c.sine) << c.angle;
        EXPECT_EQ(rcos(c.angle), c.cosine) << c.angle;
    }
}

// The cosine is the sine a quarter turn ahead, so one reference serves both functions. The
// reference needs no reduction of its own, since std::sin accepts angles beyond a turn.
TEST(Trigonometry, EveryAngleOfTwoTurnsMatchesTheRoundedFunctions) {
    for (std::int32_t angle = -4096; angle < 4096; ++angle) {
        ASSERT_EQ(rsin(angle), RoundedSine(angle)) << angle;
        ASSERT_EQ(rcos(angle), RoundedSine(angle + 1024)) << angle;
    }
}

TEST(Trigonometry, ArcTangentOnTheAxesInEveryOctantAndAtTheExtremes) {
    // The arguments come in the order y, x, and the angle's sign follows y. With 302 for a slope
    // of 1/2, the other octants follow by reflection: 1024 - 302 = 722, 1024 + 302 = 1326 and 2048
    // - 302 = 1746. The negative x axis answers 2048, not -2048.
    struct Case {
        std::int32_t y, x, angle;
    } cases[] = {
        {0, 0, 0},
        {0, 5, 0},
        {5, 0, 1024},
        {0, -5, 2048},
        {-5, 0, -1024},
        {1, 1, 512},
        {-1, -1, -1536},
        {1, -1, 1536},
        {-1, 1, -512},
        // One point in each octant, slope 1/2 or 2: 302 is the table's entry for 512 / 1024.
        {1, 2, 302},
        {2, 1, 722},
        {2, -1, 1326},
        {1, -2, 1746},
        {-1, -2, -1746},
        {-2, -1, -1326},
        {-2, 1, -722},
        {-1, 2, -302},
        // Beyond 2^21 the divisor is shifted down instead: t = 3000000 / 3906 = 768.
        {3000000, 4000000, 420},
        {3000, 4000, 420},
        {4000000, 3000000, 1024 - 420},
        // The most negative value has a magnitude too.
        {kMin32, 0, -1024},
        {0, kMin32, 2048},
        {kMin32, kMin32, -1536},
        {kMin32, 1, -1024},
        {1, kMin32, 2048},
        {kMax32, kMin32, 1536},
        {kMax32, kMax32, 512},
    };
    // cerr is the library's own stream pointer here, not std::cerr. It is redirected so that the
    // last check can show that no case, not even (0, 0), writes a message.
    kalv::test::ReportCapture capture;
    COutputStream* previous = cerr;
    cerr = &capture.stream;
    // The loop uses EXPECT because a failed ASSERT would leave the test at once, with cerr still
    // pointing at the local capture.
    for (const auto& c : cases) {
        EXPECT_EQ(ratan2(c.y, c.x), c.angle) << c.y << ", " << c.x;
    }
    cerr = previous;
    EXPECT_EQ(capture.Text(), "");
}

TEST(Trigonometry, ArcTangentStaysWithinTwoUnitsOfTheExactAngleAllAround) {
    // The radii run from a few units, where rounding leaves only a handful of distinct points, to
    // just under the 32-bit limit. The last two lie beyond 2^21, where the divisor is shifted
    // instead of the dividend.
    for (const double radius : {3.0, 100.0, 5000.0, 3.0e6, 2.0e9}) {
        for (int step = 0; step < 4096; step += 7) {
            const double radians = 2.0 * std::numbers::pi * step / 4096.0;
            const auto x = static_cast<std::int32_t>(std::lround(radius * std::cos(radians)));
            const auto y = static_cast<std::int32_t>(std::lround(radius * std::sin(radians)));
            if (x == 0 && y == 0) {
                continue;
            }
            // The exact angle is taken from the rounded coordinates, so the error of rounding the
            // point to integers is not charged to ratan2.
            const double exact = std::atan2(y, x) * 4096.0 / (2.0 * std::numbers::pi);
            double difference = std::fabs(ratan2(y, x) - exact);
            // Near the negative x axis one side may say 2048 and the other almost -2048. That is a
            // difference of nearly 4096 but the same direction, so the shorter way round counts.
            difference = std::min(difference, 4096.0 - difference);
            ASSERT_LE(difference, 2.0) << "y " << y << " x " << x;
        }
    }
}

// ---- Square roots ----

TEST(SquareRoot, KnownValuesPerfectSquaresAndTheLargestArguments) {
    // table is the plain lookup's answer and root the refined one. The refined root is neither
    // always the floor nor always the nearest integer: 3 gives 2 for 1.73, while 0x80000000 gives
    // 46340 for 46340.95. Code that relies on either rounding would break.
    struct Case {
        std::uint32_t n, table, root;
    } cases[] = {
        {0, 0, 0},
        {1, 1, 1},
        {2, 1, 1},
        {3, 1, 2}, // two Newton steps round 1.73 up
        {255, 15, 16},
        {256, 16, 16},
        {1000000, 999, 1000},
        {16777216, 4096, 4096},
        {1u << 30, 32768, 32768},
        {46340u * 46340u, 46295, 46340},
        {0x7FFFFFFF, 46295, 46340},
        {0x80000000, 46340, 46340},
        {65535u * 65535u, 65470, 65535},
        {0xFFFFFFFF, 65470, 65536},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TableSqrt(c.n), c.table) << c.n;
        EXPECT_EQ(IntSqrt(c.n), c.root) << c.n;
        // No root is -1, so a call that returns the root without storing it is caught.
        std::int32_t stored = -1;
        EXPECT_EQ(IntSqrtStore(c.n, stored), static_cast<std::int32_t>(c.root));
        EXPECT_EQ(stored, static_cast<std::int32_t>(c.root));
    }
}

TEST(SquareRoot, EstimateNeverAboveAndRootWithinOneOfTheTrueRoot) {
    // The table's allowance grows with the root: for 65535 x 65535 the estimate may go down to
    // 65535 - 1 - 255 = 65279, and it is 65470. A failed ASSERT leaves only this lambda, so the
    // sweeps go on after a failure.
    const auto check = [](std::uint64_t n) {
        const auto exact = static_cast<std::int64_t>(std::sqrt(static_cast<long double>(n)));
        const std::int64_t estimate = TableSqrt(static_cast<std::uint32_t>(n));
        ASSERT_LE(estimate, exact) << n;
        ASSERT_GE(estimate, exact - 1 - exact / 256) << n;
        ASSERT_LE(std::llabs(IntSqrt(static_cast<std::uint32_t>(n)) - exact), 1) << n;
    };
    for (std::uint64_t n = 0; n < (1u << 20); ++n) {
        check(n);
    }
    // Above 2^20 the step grows with n, which spreads the samples evenly by ratio. The counter has
    // to be 64 bits wide: a 32-bit one would wrap and never exceed 0xFFFFFFFF.
    for (std::uint64_t n = 1u << 20; n <= 0xFFFFFFFFu; n += n / 4093 + 1) {
        check(n);
    }
    // The true root's integer part changes exactly at a square, so both neighbours are checked
    // too. The squares themselves must come out exact, without the tolerance of one.
    for (std::uint64_t k = 1; k < 65536; ++k) {
        ASSERT_EQ(IntSqrt(static_cast<std::uint32_t>(k * k)), static_cast<std::int32_t>(k)) << k;
        check(k * k - 1);
        check(k * k + 1);
    }
}

// ---- Vectors ----

TEST(Vectors, CrossAndDotProductsShiftTheSumOnce) {
    // The products are added at full precision and shifted once. For (1, 1, 1) . (2048, 2048,
    // 2048) the sum 6144 gives 1, whereas shifting each 2048 first would give 0.
    struct Case {
        LongVector a, b, cross;
        std::int32_t dot;
    } cases[] = {
        {{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}, 0},
        {{0, 4096, 0}, {4096, 0, 0}, {0, 0, -4096}, 0},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}, 0},
        {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}, 0},        // -1 / 4096 shifts to -1
        {{1, 1, 1}, {2048, 2048, 2048}, {0, 0, 0}, 1}, // three halves add to one
        {{-1, 0, 0}, {1, 0, 0}, {0, 0, 0}, -1},
        // Products past 32 bits.
        {{1000000, 0, 0}, {0, 4096, 0}, {0, 0, 1000000}, 0},
        {{600000, 0, 0}, {4096, 0, 0}, {0, 0, 0}, 600000},
    };
    for (const auto& c : cases) {
        LongVector cross;
        CrossProduct(c.a, c.b, cross);
        EXPECT_EQ(cross, c.cross) << Text(c.a) << " x " << Text(c.b) << " = " << Text(cross);
        EXPECT_EQ(DotProduct(c.a, c.b), c.dot) << Text(c.a) << " . " << Text(c.b);
    }
}

// Overflow wraps instead of saturating: the largest value plus 1 becomes the smallest. Signed
// overflow is undefined in C++, so a plain signed addition would not guarantee this.
TEST(Vectors, AddAndSubtractWrapAt32Bits) {
    LongVector out;
    AddVector({kMax32, 1, -5}, {1, 2, 5}, out);
    EXPECT_EQ(out, (LongVector{kMin32, 3, 0}));
    SubVector({kMin32, 1, -5}, {1, 2, 5}, out);
    EXPECT_EQ(out, (LongVector{kMax32, -1, -10}));
}

TEST(Vectors, NormalizeGivesLengthAbout4096AndAnswersTheOldLength) {
    // The expected vectors follow from a factor of 2^20 / length, truncated, and a shift of each
    // product by 8. For (3, 4, 0) the factor is 209715: 3 x 209715 = 629145, shifted to 2457, and
    // 4 gives 3276. A zero vector stays zero and answers 0.
    struct Case {
        LongVector in, out;
        std::int32_t length;
    } cases[] = {
        {{3, 4, 0}, {2457, 3276, 0}, 5},
        {{0, 0, 0}, {0, 0, 0}, 0},
        {{4096, 0, 0}, {4096, 0, 0}, 4096},
        {{0, 0, 100}, {0, 0, 4095}, 100},   // c = 10485 truncated
        {{0, 0, -100}, {0, 0, -4096}, 100}, // the shift rounds toward minus infinity
        {{100000, 0, 0}, {3906, 0, 0}, 100000},
        {{3000000, 0, 0}, {0, 0, 0}, 3000000}, // beyond 2^20 the factor is 0
        // The squares add past 32 bits: the true length 70710, not a wrapped one.
        {{50000, 50000, 0}, {2734, 2734, 0}, 70710},
    };
    for (const auto& c : cases) {
        LongVector v = c.in;
        EXPECT_EQ(NormalizeVector(v), c.length) << Text(c.in);
        EXPECT_EQ(v, c.out) << Text(c.in) << " -> " << Text(v);
        EXPECT_EQ(VectorLength(c.in), c.length) << Text(c.in);
    }
    // The true length, about 1.73 x 2^31, does not fit the result, so it is held at the largest
    // value.
    EXPECT_EQ(VectorLength({kMin32, kMin32, kMin32}), kMax32);
}

TEST(Vectors, NormalizedDirectionsHaveUnitLengthWithinTheFixedPointError) {
    for (std::int32_t x = -3000; x <= 3000; x += 250) {
        for (std::int32_t y = -3000; y <= 3000; y += 350) {
            LongVector v{x, y, 1234};
            NormalizeVector(v);
            const std::int64_t squared =
                std::int64_t{v.x} * v.x + std::int64_t{v.y} * v.y + std::int64_t{v.z} * v.z;
            // The longest input here is about 4418, for a factor of 237. Truncating that factor
            // can lose one part in 237, about 17 of 4096, and the shift of each element a little
            // more, hence the margin of 24. The constant z keeps the vector from being zero.
            ASSERT_NEAR(std::sqrt(static_cast<double>(squared)), 4096.0, 24.0) << x << ", " << y;
        }
    }
}

TEST(Vectors, ScalingTruncatesOrRoundsHalvesUp) {
    LongVector out;
    // Scaling by 2048 halves: 1.5 goes to 1, -1.5 to -2 and 0.5 to 0. The rounded form adds half a
    // unit before the shift, so the same inputs give 2, -1 and 1.
    ScaleVector({3, -3, 1}, 2048, out);
    EXPECT_EQ(out, (LongVector{1, -2, 0}));
    ScaleVectorRounded({3, -3, 1}, 2048, out);
    EXPECT_EQ(out, (LongVector{2, -1, 1}));
    ScaleVector({1000000, 0, 0}, 8192, out);
    EXPECT_EQ(out, (LongVector{2000000, 0, 0}));
}

TEST(Vectors, UnpackTenBitFields) {
    // x sits in bits 20 to 29, y in 10 to 19 and z in 0 to 9. The signed form takes the top bit of
    // each field as its sign: 0x200 reads as 512 or -512, while 0x1FF is 511 in both.
    struct Case {
        std::uint32_t word;
        std::int32_t x, y, z, sx, sy, sz;
    } cases[] = {
        {0x3FF, 0, 0, 1023, 0, 0, -1},
        {(0x200u << 20) | (0x1FFu << 10) | 5, 512, 511, 5, -512, 511, 5},
        {0xC0000000u | (1u << 20), 1, 0, 0, 1, 0, 0}, // bits 30 and 31 are not read
    };
    for (const auto& c : cases) {
        std::int32_t x, y, z;
        UnpackVector10(c.word, x, y, z);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(z, c.z);
        UnpackVector10Signed(c.word, x, y, z);
        EXPECT_EQ(x, c.sx);
        EXPECT_EQ(y, c.sy);
        EXPECT_EQ(z, c.sz);
    }
}

// ---- Matrices ----

TEST(Matrices, ProductsShiftEachElementSumOnceTowardMinusInfinity) {
    const RotationMatrix identity = Identity();
    const RotationMatrix small = Matrix({1, 1, 0, 0, 4096, 0, 0, 0, 1});
    const RotationMatrix half = Matrix({2048, 0, 0, 2048, 4096, 0, 0, 0, -2048});
    RotationMatrix out;
    MatrixMul(small, half, out);
    // Row 0: 1 x 2048 + 1 x 2048 = 4096 -> 1; row 2: 1 x -2048 -> -1.
    EXPECT_EQ(out, Matrix({1, 1, 0, 2048, 4096, 0, 0, 0, -1})) << Text(out);
    MatrixMul(identity, half, out);
    EXPECT_EQ(out, half);
    // Sums past 32 bits, cut to 16 bits when stored as the console stored them.
    const RotationMatrix big = Matrix({32767, 32767, 32767, 0, 0, 0, 0, 0, 0});
    const RotationMatrix column = Matrix({32767, 0, 0, 32767, 0, 0, 32767, 0, 0});
    MatrixMul(big, column, out);
    // The sum is 3221028867, which shifts to 786384; its low 16 bits read as -48. The 3LL keeps
    // the test's own product from overflowing.
    EXPECT_EQ(out.m[0][0], static_cast<std::int16_t>((3LL * 32767 * 32767) >> 12));
}

TEST(Matrices, EachFormMultipliesInItsOwnOrder) {
    RotationMatrix a;
    RotationMatrix b;
    RotationX(512, a);
    RotationY(700, b);
    RotationMatrix ab;
    RotationMatrix ba;
    MatrixMul(a, b, ab);
    MatrixMul(b, a, ba);
    // The checks below tell the two orders apart only if the products differ, so the test stops
    // here if they do not.
    ASSERT_NE(ab, ba);

    RotationMatrix inPlace = a;
    // MatrixMulInPlace leaves its product in the left operand and MatrixMulInto in the right one;
    // both compute a x b.
    EXPECT_EQ(MatrixMulInPlace(inPlace, b), ab);
    RotationMatrix into = b;
    EXPECT_EQ(MatrixMulInto(a, into), ab);
    RotationMatrix square = a;
    RotationMatrix expected;
    MatrixMul(a, a, expected);
    // Both operands and the destination are one object here, so an element must not be overwritten
    // while later sums still need it.
    EXPECT_EQ(MatrixMulInPlace(square, square), expected);

    RotationMatrix transposed = a;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            transposed.m[row][column] = a.m[column][row];
        }
    }
    RotationMatrix viaTranspose;
    MatrixMul(transposed, b, expected);
    EXPECT_EQ(MatrixTransposeMul(a, b, viaTranspose), expected);
}

TEST(Matrices, ApplyTurnsVectorsAndTheTransposeTurnsThemBack) {
    RotationMatrix quarter;
    RotationZ(1024, quarter);
    LongVector out;
    EXPECT_EQ(ApplyMatrix(quarter, {1000, 0, 0}, out), (LongVector{0, 1000, 0}));
    EXPECT_EQ(ApplyTranspose(quarter, {1000, 0, 0}, out), (LongVector{0, -1000, 0}));
    LongVector v{1000, 0, 0};
    EXPECT_EQ(ApplyMatrixInPlace(quarter, v), (LongVector{0, 1000, 0}));
    // v already holds the turned vector (0, 1000, 0), so the transpose has to bring back the
    // starting one. In both calls the source is also the destination.
    EXPECT_EQ(ApplyTransposeInPlace(quarter, v), (LongVector{1000, 0, 0}));
    // Positions far beyond what a 32-bit product of 4096 holds.
    const RotationMatrix identity = Identity();
    EXPECT_EQ(ApplyMatrix(identity, {1000000, -2000000, 3}, out),
              (LongVector{1000000, -2000000, 3}));
    // -1 x 1 / 4096 shifts to -1.
    const RotationMatrix one = Matrix({1, 0, 0, 0, 1, 0, 0, 0, 1});
    EXPECT_EQ(ApplyMatrix(one, {-1, 1, 0}, out), (LongVector{-1, 0, 0}));
}

TEST(Matrices, MatrixFromAnglesComposesXThenYThenZ) {
    // The matrix is the product X x Y x Z, so a column vector is turned about z first. The cases
    // with two quarter turns depend on this order; the reverse product gives another matrix.
    // Quarter and half turns have sines of 0 or 4096, which makes the expected elements exact.
    struct Case {
        ShortVector angles;
        RotationMatrix expected;
    } cases[] = {
        {{0, 0, 0, 0}, Matrix({4096, 0, 0, 0, 4096, 0, 0, 0, 4096})},
        {{1024, 0, 0, 0}, Matrix({4096, 0, 0, 0, 0, -4096, 0, 4096, 0})},
        {{0, 1024, 0, 0}, Matrix({0, 0, 4096, 0, 4096, 0, -4096, 0, 0})},
        {{0, 0, 1024, 0}, Matrix({0, -4096, 0, 4096, 0, 0, 0, 0, 4096})},
        {{1024, 1024, 0, 0}, Matrix({0, 0, 4096, 4096, 0, 0, 0, 4096, 0})},
        {{0, 1024, 1024, 0}, Matrix({0, 0, 4096, 4096, 0, 0, 0, 4096, 0})},
        {{2048, 0, 2048, 0}, Matrix({-4096, 0, 0, 0, 4096, 0, 0, 0, -4096})},
    };
    for (const auto& c : cases) {
        RotationMatrix out;
        MatrixFromAngles(c.angles, out);
        EXPECT_EQ(out, c.expected)
            << Text(out) << " for " << c.angles.x << ", " << c.angles.y << ", " << c.angles.z;
    }
}

TEST(Matrices, RotationsFromAnglesStayNearOrthonormal) {
    std::int64_t worst = 0;
    for (std::int16_t ax = 0; ax < 4096; ax += 173) {
        for (std::int16_t ay = 0; ay < 4096; ay += 211) {
            for (std::int16_t az = 0; az < 4096; az += 331) {
                RotationMatrix m;
                MatrixFromAngles({ax, ay, az, 0}, m);
                worst = std::max(worst, OrthonormalError(m));
            }
        }
    }
    EXPECT_LE(worst, 8);
}

TEST(Matrices, OrthonormalizeKeepsTheIdentityAndStraightensASkew) {
    const RotationMatrix identity = Identity();
    RotationMatrix m = identity;
    OrthonormalizeMatrix(m);
    EXPECT_EQ(m, identity);

    // Rows of wrong lengths, the second leaning toward the first.
    m = Matrix({4000, 300, 0, 700, 4300, 0, 0, 100, 3800});
    OrthonormalizeMatrix(m);
    // The truncated factor of the normalisation leaves rows up to about half a percent short.
    EXPECT_LE(OrthonormalError(m), 48);
    // The first row keeps its direction, the third stays perpendicular to the first two
    // rows' plane.
    EXPECT_NEAR(m.m[0][1] * 4000.0 / m.m[0][0], 300.0, 2.0);
    EXPECT_EQ(m.m[0][2], 0);
    EXPECT_EQ(m.m[1][2], 0);
    // The first two rows have no z part, so the third must end up along z. The bound allows for
    // truncation and also rejects a row that came out flipped.
    EXPECT_GE(m.m[2][2], 4070);
}

} // namespace
