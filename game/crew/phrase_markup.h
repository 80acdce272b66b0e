// The markup bytes of a phrase template's body; every other byte is literal text.
#pragma once

#include <cstdint>

namespace PhraseMarkup {
constexpr std::uint8_t kCondition = 128; // kind, test, u16 L1, u16 L2, then THEN and ELSE
constexpr std::uint8_t kExpression = 129;
constexpr std::uint8_t kPause = 130;
constexpr std::uint8_t kSubject = 131;
constexpr std::uint8_t kName = 132;
constexpr std::uint8_t kReveal = 133;
constexpr std::uint8_t kLearn = 134;
constexpr std::uint8_t kMark = 135;
constexpr std::uint8_t kLast = 138; // 136..138 do nothing
constexpr std::int32_t kLastConditionKind = 37;
} // namespace PhraseMarkup
