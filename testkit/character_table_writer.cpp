// The character table of a new game, written from readable descriptions.
#include "testkit/character_table_writer.h"

#include <algorithm>

namespace kalv::testkit {

namespace {

constexpr std::uint32_t kRecordSize = 534;
// 2 bytes of count, 64 * 534 = 34176 of records, 2 of cursor, 2 of type count, 16 of slot words
// and 5 * 20 of groups make 34298.
constexpr std::uint32_t kTableSize = 34298;

// Offsets in a packed record.
constexpr std::uint32_t kSearchedCell = 2;
constexpr std::uint32_t kPosition = 4;
constexpr std::uint32_t kActivityHead = 12;
constexpr std::uint32_t kShift = 14;
constexpr std::uint32_t kFactHead = 90;
constexpr std::uint32_t kItemHead = 92;
constexpr std::uint32_t kWalkerDestinationHeading = 94 + 48;
constexpr std::uint32_t kConversation = 282;
constexpr std::uint32_t kFigure = 338;
constexpr std::uint32_t kPersonal = 418;

// Low byte first. The buffer must already have its full size, since the indexing neither grows nor
// checks it.
void Put16(Bytes& out, std::uint32_t at, std::uint16_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutRecord(Bytes& out, std::uint32_t index, const CharacterRecord& c) {
    // The records follow the 2-byte count: record 3 starts at 2 + 3 * 534 = 1604.
    const std::uint32_t r = 2 + index * kRecordSize;
    out[r] = static_cast<std::uint8_t>(index);
    out[r + 1] = c.flags;
    Put16(out, r + kSearchedCell, 0xFF);
    Put16(out, r + kPosition, static_cast<std::uint16_t>(c.x));
    Put16(out, r + kPosition + 2, static_cast<std::uint16_t>(c.y));
    Put16(out, r + kPosition + 4, c.cell);
    out[r + kPosition + 6] = c.deck;
    Put16(out, r + kActivityHead, 0xFFFF);
    out[r + kShift] = c.shift;
    out[r + kShift + 1] = c.workTeam;
    Put16(out, r + kShift + 4, c.dayOffset);
    Put16(out, r + kFactHead, 0xFFFF);
    Put16(out, r + kItemHead, 0xFFFF);
    Put16(out, r + kWalkerDestinationHeading, 0xFFFF);
    // The conversation block: no partner, no text request, doing nothing in particular, no
    // speech slot.
    const std::uint32_t talk = r + kConversation;
    Put16(out, talk + 4, 0xFFFF);
    Put16(out, talk + 6, 0xFFFF);
    Put16(out, talk + 30, 15);
    Put16(out, talk + 32, c.secondDoingKind);
    Put16(out, talk + 34, c.secondDoingTopic[0]);
    Put16(out, talk + 36, c.secondDoingTopic[1]);
    out[talk + 48] = 255;
    // The figure after its 16 frame pointers: no slot, no group, standing, no one-shot.
    const std::uint32_t figure = r + kFigure;
    Put16(out, figure + 64, 0xFFFF);
    Put16(out, figure + 66, 0xFFFF);
    out[figure + 68] = 2;
    out[figure + 72] = c.bodyType;
    out[figure + 77] = c.costumeRow;
    out[figure + 78] = 255;
    out[figure + 79] = static_cast<std::uint8_t>(index);
    const std::uint32_t p = r + kPersonal;
    out[p + 0] = c.active;
    out[p + 1] = c.type;
    out[p + 2] = c.group;
    out[p + 3] = c.rank;
    out[p + 4] = c.precedence;
    out[p + 5] = c.home;
    out[p + 9] = static_cast<std::uint8_t>(c.mood);
    out[p + 11] = c.condition;
    out[p + 12] = c.tiredness;
    // The cast keeps the two's complement bits, so a relation of -40 is stored as 216. The 64
    // bytes fill offsets 13 to 76, right up to the skills at 77.
    for (std::uint32_t j = 0; j < 64; ++j)
        out[p + 13 + j] = static_cast<std::uint8_t>(c.relations[j]);
    std::copy(c.skills.begin(), c.skills.end(), out.begin() + p + 77);
    out[p + 104] = c.resistance;
    out[p + 105] = c.vitality;
    out[p + 106] = c.propertyBits;
    out[p + 107] = 0xFF;
    // Last, so that a raw byte overrides any field written above. An offset of 534 or more is
    // ignored, which keeps it out of the next record.
    for (const auto& [at, value] : c.rawBytes)
        if (at < kRecordSize) out[r + at] = value;
}

} // namespace

Bytes CharacterTableWriter::Build() const {
    // Whatever is not written below stays zero, including the four slot words at 34182 to 34197.
    Bytes out(kTableSize, 0);
    Put16(out, 0, 64);
    // All 64 records are written, described or not, because a record's place follows from its
    // index.
    for (std::uint32_t i = 0; i < 64; ++i)
        PutRecord(out, i, characters[i]);
    // The first byte after the records: 2 + 64 * 534 = 34178.
    Put16(out, 34178, activityCursor);
    Put16(out, 34180, 4);
    for (std::uint32_t g = 0; g < 5; ++g) {
        const std::uint32_t at = 34198 + g * 20;
        std::copy(groups[g].data.begin(), groups[g].data.end(), out.begin() + at);
        // The default of -1 is stored as 255. The eight data bytes end at offset 7 of the 20-byte
        // record, and the bytes between them and this one stay zero.
        out[at + 16] = static_cast<std::uint8_t>(groups[g].firstMember);
        out[at + 17] = groups[g].ownIndex;
    }
    return out;
}

} // namespace kalv::testkit
