// The character table of the game data (resource 0x4B0003): its layout, and its expansion into
// the CrewState's records at every new game.
#pragma once

#include <cstdint>

#include "core/resource_id.h"

struct CrewState;

inline constexpr ResourceId kCharacterTableResource = 0x4B0003;
inline constexpr std::uint32_t kPackedCharacterSize = 534;
inline constexpr std::uint32_t kCharacterTableSize = 34298;

// Where things lie in the table and in a packed record.
namespace CharacterTable {
constexpr std::uint32_t kRecords = 2;
constexpr std::uint32_t kActivityCursor = 34178;
constexpr std::uint32_t kTypeCount = 34180;
constexpr std::uint32_t kGroups = 34198;
constexpr std::uint32_t kGroupSize = 20;
} // namespace CharacterTable

namespace PackedCharacter {
constexpr std::uint32_t kIndex = 0;
constexpr std::uint32_t kFlags = 1;
constexpr std::uint32_t kSearchedCell = 2;
constexpr std::uint32_t kPosition = 4;
constexpr std::uint32_t kActivityHead = 12;
constexpr std::uint32_t kShift = 14;
constexpr std::uint32_t kOwnScript = 22; // its four pointers (16 bytes) first
constexpr std::uint32_t kFactHead = 90;
constexpr std::uint32_t kItemHead = 92;
constexpr std::uint32_t kWalker = 94;
constexpr std::uint32_t kConversation = 282;
constexpr std::uint32_t kFigure = 338;
constexpr std::uint32_t kPersonal = 418;
constexpr std::uint32_t kMetBits = 526;
} // namespace PackedCharacter

// Fills the character count, the 64 records (all but the fields that live only in memory, whose
// pointers start as none), the activity cursor, the type count and the five groups from the
// table's bytes. A table shorter than the whole is refused with one line on cerr, and nothing
// is read. A record whose group is above 4, whose type is above 3 or whose home is no Location
// is read but made inactive, with one line on cerr naming it. Answers whether it was read.
bool ExpandCharacterTable(const std::uint8_t* data, std::uint32_t size, CrewState& crew);
