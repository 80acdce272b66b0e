// Helpers of the fixed-point and frame tests: matrices written row by row, printable vectors
// and matrices, and how far a matrix is from another or from being orthonormal.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "port/fixed_math.h"

namespace kalv::test {

inline RotationMatrix Matrix(std::initializer_list<std::int16_t> rowByRow) {
    RotationMatrix m;
    auto value = rowByRow.begin();
    for (auto& row : m.m) {
        for (auto& element : row) {
            element = *value++;
        }
    }
    return m;
}

inline RotationMatrix Identity() {
    RotationMatrix m;
    return SetIdentityMatrix(m);
}

inline std::string Text(const LongVector& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) +
           ")";
}

inline std::string Text(const RotationMatrix& m) {
    std::string text;
    for (const auto& row : m.m) {
        text += "[" + std::to_string(row[0]) + " " + std::to_string(row[1]) + " " +
                std::to_string(row[2]) + "]";
    }
    return text;
}

// The largest difference between the two matrices' elements.
inline int Distance(const RotationMatrix& a, const RotationMatrix& b) {
    int worst = 0;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            worst = std::max(worst, std::abs(a.m[row][column] - b.m[row][column]));
        }
    }
    return worst;
}

// The largest distance, in 4.12 units, of the rows' squared lengths from 1 and of their dot
// products from 0.
inline std::int64_t OrthonormalError(const RotationMatrix& m) {
    std::int64_t worst = 0;
    for (int i = 0; i < 3; ++i) {
        for (int j = i; j < 3; ++j) {
            std::int64_t dot = 0;
            for (int k = 0; k < 3; ++k) {
                dot += std::int64_t{m.m[i][k]} * m.m[j][k];
            }
            const std::int64_t error = (dot >> 12) - (i == j ? 4096 : 0);
            worst = std::max(worst, error < 0 ? -error : error);
        }
    }
    return worst;
}

} // namespace kalv::test
