// The crew records' operations: a character's starting state, the group chains, attitudes,
// met bits and what a character is doing.
#pragma once

#include <cstdint>

struct Character;
struct Group;

// What a character does when nothing in particular.
constexpr std::uint16_t kDoingNothing = 15;

// Sets the record to its starting state at a new game (after the character table was read):
// its index and type slot, no position, Activities or facts, a quiet conversation block, doing
// nothing, no met bits, its shift started and its place in its group's chain.
void InitCharacter(Character& ch, std::int32_t index);

// Links the character into the group's chain before the first member of lower precedence, so
// that members of equal precedence keep the order in which they were added.
void AddToGroup(Group& group, Character& ch);
// The n-th member (0-based) of group g's chain, or 0xFFFF when the chain is shorter.
std::uint16_t GetGroupMember(std::int32_t group, std::int32_t n);
// Every member's attitude towards character j becomes `value`.
void SetGroupAttitude(const Group& group, std::int32_t j, std::int8_t value);
// Every member of a gets attitude `value` towards every member of b.
void SetGroupsAttitude(const Group& a, const Group& b, std::int8_t value);

void SetMet(Character& ch, std::int32_t j, std::int32_t on);
std::int32_t HasMet(const Character& ch, std::int32_t j);

// Records what the character is doing in its conversation block.
void SetDoing(Character& ch, std::uint16_t kind, std::uint16_t object1, std::uint16_t object2);
