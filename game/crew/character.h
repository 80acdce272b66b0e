// The crew table: the 64 Character records (0 the player, 1..63 the crew) in the CrewState
// block, and the pointer to the player's record.
#pragma once

#include <cstdint>

#include "world/position.h"

constexpr std::int32_t kCharacterCount = 64;
constexpr std::int32_t kPlayerCharacter = 0;
constexpr std::int32_t kSkillBytes = 26;

// Character flag bits.
namespace CharacterFlag {
constexpr std::uint8_t kPassesLockedDoors = 0x02; // and closed route links
} // namespace CharacterFlag

// One person aboard. The fields the world uses so far, in the record's order.
struct Character {
    std::uint8_t index = 0;
    std::uint8_t flags = 0;
    std::uint16_t searchedCell = 0;
    Position position;
    // The first item instance the character holds (0xFFFF none); the rest follow through the
    // item chain.
    std::uint16_t itemHead = 0xFFFF;
    // The skill bytes of the personal block: the byte of skill s is skills[s].
    std::uint8_t skills[kSkillBytes] = {};
};

// The crew's block: the character count and the 64 records.
struct CrewState {
    std::int16_t characterCount = kCharacterCount;
    Character characters[kCharacterCount];
};

extern CrewState g_CrewState;
// The player's record, Character 0 from every new game on.
extern Character* g_PlayerCharacter;
