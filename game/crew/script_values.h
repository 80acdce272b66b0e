// Tagged values: the 32-bit words scripts compute with (a kind byte over 24 bits of value), and
// the evaluation of the expressions in the script bytecode.
#pragma once

#include <cstdint>

struct ScriptInfo;

// The kind byte of a tagged value; the same codes name the script trigger lists.
constexpr std::uint32_t VK_ITEMKIND = 1;
constexpr std::uint32_t VK_CHARACTER = 2;
constexpr std::uint32_t VK_LOCATION = 3;
constexpr std::uint32_t VK_OBJECT = 4;
constexpr std::uint32_t VK_INT = 5;
constexpr std::uint32_t VK_TEXT = 6;
constexpr std::uint32_t VK_GROUP = 7;
constexpr std::uint32_t VK_BOOL = 8;
constexpr std::uint32_t VK_TIME = 9;
constexpr std::uint32_t VK_GLOBAL = 11;
constexpr std::uint32_t VK_STATION = 12;
constexpr std::uint32_t VK_WORD = 13;
constexpr std::uint32_t VK_TOPIC = 14;
constexpr std::uint32_t VK_ROUTINE_A = 15;
constexpr std::uint32_t VK_ROUTINE_B = 16;
constexpr std::uint32_t VK_INSTANCE = 17;

constexpr std::uint32_t Tagged(std::uint32_t kind, std::uint32_t value) {
    return kind << 24 | (value & 0xFFFFFF);
}
constexpr std::uint32_t TagKind(std::uint32_t v) {
    return v >> 24;
}
constexpr std::uint32_t TagValue(std::uint32_t v) {
    return v & 0xFFFFFF;
}
// The value bits as a number.
constexpr std::int32_t TagInt(std::uint32_t v) {
    return static_cast<std::int32_t>(v & 0xFFFFFF);
}
constexpr std::uint32_t kTaggedFalse = Tagged(VK_BOOL, 0);
constexpr std::uint32_t kTaggedTrue = Tagged(VK_BOOL, 1);
constexpr std::uint32_t kNoItemValue = Tagged(VK_ITEMKIND, 0xFFFF);
constexpr std::uint32_t TaggedBool(bool b) {
    return b ? kTaggedTrue : kTaggedFalse;
}

// Expression codes that the commands and the loader meet outside a term.
constexpr std::uint8_t kExprEnd = 12;
constexpr std::uint8_t kExprAlways = 36;
// How deep terms and operators may nest before the expression counts as broken.
constexpr std::int32_t kMaxExpressionDepth = 64;
// Arguments an argument list keeps; further ones are evaluated and dropped.
constexpr std::int32_t kScriptArgs = 7;

// One expression at the cursor (moved past its end code). A top-level expression may be the
// single code 36 (true).
std::uint32_t Evaluate(ScriptInfo& context, std::uint32_t& cursor);
// A count byte and that many expressions; the first seven go to `out`. Answers the count kept.
std::int32_t EvaluateArgs(ScriptInfo& context, std::uint32_t& cursor, std::uint32_t* out);

// The next item kind after `kind` whose skill is the work team's; 0xFFFF after a full round.
std::int32_t NextTeamKind(std::int32_t workTeam, std::int32_t kind);
