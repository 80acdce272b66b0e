// The writer of the character table of a new game (resource 0x4B0003): the character count, 64
// packed records of 534 bytes, the activity cursor, the type count, four slot words and the
// five group records. Each character is described by its readable fields; every field not given
// keeps a neutral default, and a character not described is inactive.
//
//     CharacterTableWriter table;
//     table.characters[3] = {.active = 1, .group = 2, .rank = 5, .home = 124, .shift = 1,
//                            .workTeam = 11};
//     table.characters[3].relations[0] = 40;
//     set.Put(0x4B0003, {"CHARS", ResourceType::kBinary, table.Build(), {}});
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "testkit/ctr_writer.h"

namespace kalv::testkit {

struct CharacterRecord {
    std::uint8_t flags = 0;
    std::uint8_t active = 0;
    std::uint8_t type = 0;
    std::uint8_t group = 0;
    std::uint8_t rank = 1;
    std::uint8_t precedence = 0;
    std::uint8_t home = 0; // a Location
    std::int16_t x = 0, y = 0;
    std::uint16_t cell = 0;
    std::uint8_t deck = 0;
    std::uint8_t shift = 0;
    std::uint8_t workTeam = 31; // none
    std::uint16_t dayOffset = 0;
    // Needs: mood, condition, tiredness, resistance, vitality (0 would take it out of play).
    std::int8_t mood = 0;
    std::uint8_t condition = 0;
    std::uint8_t tiredness = 0;
    std::uint8_t resistance = 100;
    std::uint8_t vitality = 200;
    std::array<std::int8_t, 64> relations{};
    std::array<std::uint8_t, 26> skills{};
    std::uint8_t propertyBits = 0;
    // What the character says it does when asked: the second doing kind and its two topics.
    std::uint16_t secondDoingKind = 0;
    std::array<std::uint16_t, 2> secondDoingTopic{};
    // The figure: 0 male, 1 female, 2 droid; the row of the costume table.
    std::uint8_t bodyType = 0;
    std::uint8_t costumeRow = 0;
    // Bytes of the packed record set last, by offset, for fields the description has no name for.
    std::map<std::uint32_t, std::uint8_t> rawBytes{};
};

struct GroupRecord {
    std::array<std::uint8_t, 8> data{};
    std::int8_t firstMember = -1;
    std::uint8_t ownIndex = 0;
};

class CharacterTableWriter {
public:
    std::array<CharacterRecord, 64> characters{};
    std::array<GroupRecord, 5> groups{};
    std::uint16_t activityCursor = 0;
    Bytes Build() const;
};

} // namespace kalv::testkit
