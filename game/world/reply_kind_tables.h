// The reply-kind tables: three columns of 28 entries indexed by the conversation's kind code;
// -1 marks an entry without its own reply kind.
#pragma once

#include <cstdint>

constexpr std::int32_t kReplyKindCodes = 28;
constexpr std::int32_t kReplyKindColumns = 3;

inline constexpr std::int16_t kReplyKinds[kReplyKindColumns][kReplyKindCodes] = {
    {0,  -1, -1, -1, -1, -1, -1, -1, -1, -1, 1,  -1, -1, 2,
     -1, -1, -1, -1, -1, -1, -1, 3,  -1, -1, -1, -1, -1, 0},
    {4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
     18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 0},
    {31, 32, -1, -1, 33, -1, -1, -1, 34, -1, 35, 36, 37, 38,
     39, 40, -1, -1, -1, -1, -1, -1, -1, 41, 42, 43, 44, 45},
};
