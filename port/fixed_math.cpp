// Fixed-point trigonometry, square roots and the vector and matrix operations.
#include "port/fixed_math.h"

#include <bit>
#include <cstdint>
#include <limits>

namespace {

// Stored values keep the console's widths: the low 16 or 32 bits of the exact result.
constexpr std::int16_t Cut16(std::int64_t value) {
    return static_cast<std::int16_t>(value);
}
constexpr std::int32_t Cut32(std::int64_t value) {
    return static_cast<std::int32_t>(value);
}

// ---- Square-root tables ----
// Table k serves the arguments below 2^(8 + k). Table 0 holds floor(sqrt(i)); table k >= 1
// holds floor(sqrt((256 + i) << (k - 1))), looked up by bits k - 1 .. k + 6 of the argument,
// that is the argument with its low k - 1 bits cleared.

constexpr int kSqrtTableCount = 24;
constexpr int kSqrtTableEntries = 256;

constexpr std::uint64_t ExactSqrt(std::uint64_t n) {
    std::uint64_t root = 0;
    for (std::uint64_t bit = std::uint64_t{1} << 62; bit != 0; bit >>= 2) {
        if (n >= root + bit) {
            n -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
    }
    return root;
}

struct SqrtTables {
    std::uint16_t entry[kSqrtTableCount][kSqrtTableEntries] = {};
};

constexpr SqrtTables MakeSqrtTables() {
    SqrtTables tables;
    for (int i = 0; i < kSqrtTableEntries; ++i) {
        tables.entry[0][i] = static_cast<std::uint16_t>(ExactSqrt(static_cast<std::uint64_t>(i)));
    }
    for (int k = 1; k < kSqrtTableCount; ++k) {
        for (int i = 0; i < kSqrtTableEntries; ++i) {
            const std::uint64_t argument = static_cast<std::uint64_t>(256 + i) << (k - 1);
            tables.entry[k][i] = static_cast<std::uint16_t>(ExactSqrt(argument));
        }
    }
    return tables;
}

constexpr SqrtTables kSqrtTables = MakeSqrtTables();

std::uint64_t SumOfSquares(const LongVector& v) {
    const std::int64_t x = v.x;
    const std::int64_t y = v.y;
    const std::int64_t z = v.z;
    return static_cast<std::uint64_t>(x * x) + static_cast<std::uint64_t>(y * y) +
           static_cast<std::uint64_t>(z * z);
}

// ---- Matrix products ----

// Element (row, column) of m, or of its transpose.
std::int64_t At(const RotationMatrix& m, bool transposed, int row, int column) {
    return transposed ? m.m[column][row] : m.m[row][column];
}

// a (or its transpose) times b, each element the sum of three products shifted once.
RotationMatrix Product(const RotationMatrix& a, bool transposeA, const RotationMatrix& b) {
    RotationMatrix out;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            std::int64_t sum = 0;
            for (int k = 0; k < 3; ++k) {
                sum += At(a, transposeA, row, k) * b.m[k][column];
            }
            out.m[row][column] = Cut16(sum >> 12);
        }
    }
    return out;
}

LongVector Apply(const RotationMatrix& m, bool transposed, const LongVector& v) {
    std::int32_t result[3];
    for (int row = 0; row < 3; ++row) {
        const std::int64_t sum = At(m, transposed, row, 0) * v.x + At(m, transposed, row, 1) * v.y +
                                 At(m, transposed, row, 2) * v.z;
        result[row] = Cut32(sum >> 12);
    }
    return LongVector{result[0], result[1], result[2]};
}

// The magnitude of a 32-bit value as unsigned, so that the most negative value has one too.
std::uint32_t Magnitude(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return value < 0 ? 0u - bits : bits;
}

} // namespace

// The root of a sum of squares. Up to 2^32 - 1 this is IntSqrt exactly; a larger sum, which
// the console's 32-bit sum would have wrapped into a meaningless length, gets its true root
// (at most the largest 32-bit value).
std::int32_t RootOfSquares(std::uint64_t sum) {
    if (sum <= std::numeric_limits<std::uint32_t>::max()) {
        return IntSqrt(static_cast<std::uint32_t>(sum));
    }
    const std::uint64_t root = ExactSqrt(sum);
    return root > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
               ? std::numeric_limits<std::int32_t>::max()
               : static_cast<std::int32_t>(root);
}

// ---- Trigonometry ----

std::int32_t rsin(std::int32_t angle) {
    const std::int32_t r = angle & 1023;
    switch ((angle >> 10) & 3) {
    case 0:
        return kSineTable[r];
    case 1:
        return kSineTable[1024 - r];
    case 2:
        return -kSineTable[r];
    default:
        return -kSineTable[1024 - r];
    }
}

std::int32_t rcos(std::int32_t angle) {
    const std::int32_t r = angle & 1023;
    switch ((angle >> 10) & 3) {
    case 0:
        return kSineTable[1024 - r];
    case 1:
        return -kSineTable[r];
    case 2:
        return -kSineTable[1024 - r];
    default:
        return kSineTable[r];
    }
}

// The slope of the smaller magnitude over the larger, in 1024ths, indexes the arctangent
// table. A numerator of 2^21 or more would leave 32 bits when multiplied by 1024, so the
// divisor is shifted down by 10 instead (the console's own way, kept for its results).
// Magnitudes are taken as unsigned, so the most negative 32-bit value gets its true angle:
// the console's magnitude of it stayed negative and ended in a division fault or a wrong
// angle.
std::int32_t ratan2(std::int32_t y, std::int32_t x) {
    if (x == 0 && y == 0) {
        return 0;
    }
    constexpr std::uint32_t kLarge = 1u << 21;
    const std::uint32_t ay = Magnitude(y);
    const std::uint32_t ax = Magnitude(x);
    std::int32_t base;
    if (ax > ay) {
        const std::uint32_t t = ay >= kLarge ? ay / (ax >> 10) : (ay << 10) / ax;
        base = kArcTanTable[t];
    } else {
        const std::uint32_t t = ax >= kLarge ? ax / (ay >> 10) : (ax << 10) / ay;
        base = 1024 - kArcTanTable[t];
    }
    if (x < 0) {
        base = 2048 - base;
    }
    return y < 0 ? -base : base;
}

// ---- Square roots ----

std::uint32_t TableSqrt(std::uint32_t n) {
    // The last table serves up to 2^31 only: above it its index would drop bits 30 and 31 and
    // answer as little as 2^15 for 2^31. Twice the root of n / 4 is as close an estimate.
    if (n >= 0x80000000u) {
        return 2 * TableSqrt(n >> 2);
    }
    const int bits = std::bit_width(n);
    const int k = bits > 8 ? bits - 8 : 0;
    const std::uint32_t index = k == 0 ? n : (n >> (k - 1)) & 0xFF;
    return kSqrtTables.entry[k][index];
}

// Two Newton steps from the table's estimate. The second step squares a value that can pass
// 46340, so the steps run in 64 bits.
std::int32_t IntSqrt(std::uint32_t n) {
    if (n == 0) {
        return 0;
    }
    const std::int64_t value = n;
    std::int64_t b = TableSqrt(n);
    b += (value - b * b) / (2 * b);
    b += (value - b * b) / (2 * b);
    return static_cast<std::int32_t>(b);
}

std::int32_t IntSqrtStore(std::uint32_t n, std::int32_t& out) {
    out = IntSqrt(n);
    return out;
}

// ---- Vectors ----

void CrossProduct(const LongVector& a, const LongVector& b, LongVector& out) {
    const std::int64_t x = std::int64_t{a.y} * b.z - std::int64_t{b.y} * a.z;
    const std::int64_t y = std::int64_t{b.x} * a.z - std::int64_t{a.x} * b.z;
    const std::int64_t z = std::int64_t{a.x} * b.y - std::int64_t{b.x} * a.y;
    out = LongVector{Cut32(x >> 12), Cut32(y >> 12), Cut32(z >> 12)};
}

std::int32_t DotProduct(const LongVector& a, const LongVector& b) {
    const std::int64_t sum =
        std::int64_t{a.x} * b.x + std::int64_t{a.y} * b.y + std::int64_t{a.z} * b.z;
    return Cut32(sum >> 12);
}

void AddVector(const LongVector& a, const LongVector& b, LongVector& out) {
    out = LongVector{Cut32(std::int64_t{a.x} + b.x), Cut32(std::int64_t{a.y} + b.y),
                     Cut32(std::int64_t{a.z} + b.z)};
}

void SubVector(const LongVector& a, const LongVector& b, LongVector& out) {
    out = LongVector{Cut32(std::int64_t{a.x} - b.x), Cut32(std::int64_t{a.y} - b.y),
                     Cut32(std::int64_t{a.z} - b.z)};
}

// c = 2^20 / length, so component x c >> 8 is about component x 4096 / length. The quotient
// is truncated: long vectors come out a little short (a length above 2^20 gives zero), as on
// the console.
std::int32_t NormalizeVector(LongVector& v) {
    if (v.x == 0 && v.y == 0 && v.z == 0) {
        return 0;
    }
    const std::int32_t length = RootOfSquares(SumOfSquares(v));
    const std::int64_t c = 0x100000 / length;
    v = LongVector{Cut32(v.x * c >> 8), Cut32(v.y * c >> 8), Cut32(v.z * c >> 8)};
    return length;
}

std::int32_t VectorLength(const LongVector& v) {
    if (v.x == 0 && v.y == 0 && v.z == 0) {
        return 0;
    }
    return RootOfSquares(SumOfSquares(v));
}

void ScaleVector(const LongVector& v, std::int32_t scale, LongVector& out) {
    out = LongVector{Cut32(std::int64_t{v.x} * scale >> 12), Cut32(std::int64_t{v.y} * scale >> 12),
                     Cut32(std::int64_t{v.z} * scale >> 12)};
}

void ScaleVectorRounded(const LongVector& v, std::int32_t scale, LongVector& out) {
    const auto rounded = [scale](std::int32_t component) {
        const std::int64_t product = std::int64_t{component} * scale;
        return Cut32((product >> 12) + ((product >> 11) & 1));
    };
    out = LongVector{rounded(v.x), rounded(v.y), rounded(v.z)};
}

void UnpackVector10(std::uint32_t word, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
    x = static_cast<std::int32_t>((word >> 20) & 0x3FF);
    y = static_cast<std::int32_t>((word >> 10) & 0x3FF);
    z = static_cast<std::int32_t>(word & 0x3FF);
}

void UnpackVector10Signed(std::uint32_t word, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
    UnpackVector10(word, x, y, z);
    x = (x ^ 0x200) - 0x200;
    y = (y ^ 0x200) - 0x200;
    z = (z ^ 0x200) - 0x200;
}

// ---- Matrices ----

RotationMatrix& SetIdentityMatrix(RotationMatrix& m) {
    m = RotationMatrix{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = kFixedOne;
    return m;
}

RotationMatrix& MatrixMulInPlace(RotationMatrix& a, const RotationMatrix& b) {
    a = Product(a, false, b);
    return a;
}

RotationMatrix& MatrixMul(const RotationMatrix& a, const RotationMatrix& b, RotationMatrix& out) {
    out = Product(a, false, b);
    return out;
}

RotationMatrix& MatrixMulInto(const RotationMatrix& a, RotationMatrix& b) {
    b = Product(a, false, b);
    return b;
}

RotationMatrix& MatrixTransposeMul(const RotationMatrix& a, const RotationMatrix& b,
                                   RotationMatrix& out) {
    out = Product(a, true, b);
    return out;
}

LongVector& ApplyMatrixInPlace(const RotationMatrix& m, LongVector& v) {
    v = Apply(m, false, v);
    return v;
}

LongVector& ApplyMatrix(const RotationMatrix& m, const LongVector& v, LongVector& out) {
    out = Apply(m, false, v);
    return out;
}

LongVector& ApplyTransposeInPlace(const RotationMatrix& m, LongVector& v) {
    v = Apply(m, true, v);
    return v;
}

LongVector& ApplyTranspose(const RotationMatrix& m, const LongVector& v, LongVector& out) {
    out = Apply(m, true, v);
    return out;
}

RotationMatrix& RotationX(std::int32_t angle, RotationMatrix& out) {
    const auto c = Cut16(rcos(angle));
    const auto s = Cut16(rsin(angle));
    SetIdentityMatrix(out);
    out.m[1][1] = c;
    out.m[1][2] = Cut16(-s);
    out.m[2][1] = s;
    out.m[2][2] = c;
    return out;
}

RotationMatrix& RotationY(std::int32_t angle, RotationMatrix& out) {
    const auto c = Cut16(rcos(angle));
    const auto s = Cut16(rsin(angle));
    SetIdentityMatrix(out);
    out.m[0][0] = c;
    out.m[0][2] = s;
    out.m[2][0] = Cut16(-s);
    out.m[2][2] = c;
    return out;
}

RotationMatrix& RotationZ(std::int32_t angle, RotationMatrix& out) {
    const auto c = Cut16(rcos(angle));
    const auto s = Cut16(rsin(angle));
    SetIdentityMatrix(out);
    out.m[0][0] = c;
    out.m[0][1] = Cut16(-s);
    out.m[1][0] = s;
    out.m[1][1] = c;
    return out;
}

RotationMatrix& MatrixFromAngles(const ShortVector& angles, RotationMatrix& out) {
    RotationMatrix rx;
    RotationMatrix ry;
    RotationMatrix rz;
    RotationX(angles.x, rx);
    RotationY(angles.y, ry);
    RotationZ(angles.z, rz);
    const RotationMatrix xy = Product(rx, false, ry);
    out = Product(xy, false, rz);
    return out;
}

void OrthonormalizeMatrix(RotationMatrix& m) {
    LongVector a{m.m[0][0], m.m[0][1], m.m[0][2]};
    const LongVector b{m.m[1][0], m.m[1][1], m.m[1][2]};
    LongVector c;
    NormalizeVector(a);
    CrossProduct(a, b, c);
    NormalizeVector(c);
    LongVector newB;
    CrossProduct(c, a, newB);
    const LongVector rows[3] = {a, newB, c};
    for (int row = 0; row < 3; ++row) {
        m.m[row][0] = Cut16(rows[row].x);
        m.m[row][1] = Cut16(rows[row].y);
        m.m[row][2] = Cut16(rows[row].z);
    }
}
