// The expansion of the game data's character table into the crew's records, read through a
// bounds-checked little-endian reader.
#include "crew/character_table.h"

#include <bit>
#include <cstring>

#include "core/output_stream.h"
#include "crew/character.h"
#include "world/locations.h"

namespace {

// Turns the packed bytes of the game data's character table into the live CrewState.
// ExpandCharacterTable checks the size once, then reads the records, the activity cursor, the type
// count and the groups. Each helper takes the absolute offset of its own part, and TableReader
// keeps no read position, so the reads don't depend on their order. Pointers are not taken from
// the table; they are set to null. The assertions tie the offsets together: 2 + 64 * 534 = 34178,
// where the activity cursor lies.
static_assert(CharacterTable::kRecords + kCharacterCount * kPackedCharacterSize ==
              CharacterTable::kActivityCursor);
// The five groups of 20 bytes end the table: 34198 + 100 = 34298.
static_assert(CharacterTable::kGroups + kGroupCount * CharacterTable::kGroupSize ==
              kCharacterTableSize);
static_assert(PackedCharacter::kMetBits + 8 == kPackedCharacterSize);
static_assert(PackedCharacter::kPersonal + kPersonalBlockSize == PackedCharacter::kMetBits);
// The conversation block and the personal block are copied as they lie.
static_assert(std::endian::native == std::endian::little);

// Little-endian reads that answer 0 for bytes past the end.
class TableReader {
public:
    TableReader(const std::uint8_t* data, std::uint32_t size) : m_data(data), m_size(size) {}

    std::uint32_t Read(std::uint32_t at, std::uint32_t width) const {
        // The order of the two tests matters: once `at` is known to be within the size, m_size -
        // at can't wrap below zero. A read that lies only partly inside answers 0 as a whole: with
        // 10 bytes, two bytes at 9 give 0.
        if (at > m_size || width > m_size - at) return 0;
        std::uint32_t value = 0;
        // The lowest byte comes first, so the bytes 34 12 (hex) give 0x1234. The width may be at
        // most 4, since a fifth byte would be shifted by 32 bits.
        for (std::uint32_t i = 0; i < width; ++i)
            value |= std::uint32_t{m_data[at + i]} << (8 * i);
        return value;
    }
    std::uint8_t U8(std::uint32_t at) const { return static_cast<std::uint8_t>(Read(at, 1)); }
    std::uint16_t U16(std::uint32_t at) const { return static_cast<std::uint16_t>(Read(at, 2)); }
    std::uint32_t U32(std::uint32_t at) const { return Read(at, 4); }
    // Copies `count` bytes out; zeros for any past the end.
    void Bytes(std::uint32_t at, void* out, std::uint32_t count) const {
        auto* bytes = static_cast<std::uint8_t*>(out);
        for (std::uint32_t i = 0; i < count; ++i)
            bytes[i] = U8(at + i);
    }

private:
    const std::uint8_t* m_data;
    std::uint32_t m_size;
};

// Reads every mapped field of a block into its record; the fields without a place in the
// record (pointers) are skipped.
void ReadBlock(const TableReader& in, std::uint32_t at, std::span<const BlockField> fields,
               void* record) {
    auto* bytes = static_cast<std::uint8_t*>(record);
    for (const BlockField& f : fields) {
        // A skipped field keeps what the record already holds, so ReadCharacter resets the Walker
        // and the Figure before calling this.
        if (f.offset == kNoField) continue;
        const std::uint32_t value = in.Read(at + f.position, f.width);
        // Copies the low f.width bytes of the value, which are its first bytes in memory only on a
        // little-endian machine.
        std::memcpy(bytes + f.offset, &value, f.width);
    }
}

void ReadShift(const TableReader& in, std::uint32_t at, ShiftRecord& shift) {
    shift.shift = in.U8(at);
    shift.workTeam = in.U8(at + 1);
    shift.operatingCount = in.U8(at + 2);
    shift.operatingFlag = in.U8(at + 3);
    shift.dayOffset = in.U16(at + 4);
    shift.countdown = in.U16(at + 6);
}

// The own script context after its four pointers, which start as none.
void ReadOwnScript(const TableReader& in, std::uint32_t at, ScriptInfo& context) {
    // Resetting the whole context first makes its pointers none, whatever an earlier game left
    // there.
    context = ScriptInfo();
    // Steps over the four packed pointers of 4 bytes each; the offsets below count from there.
    at += 16;
    context.waitFlag = in.U8(at);
    context.started = in.U8(at + 1);
    context.owner = in.U16(at + 2);
    for (std::int32_t i = 0; i < kScriptWaitValues; ++i)
        context.waitValues[i] = in.U32(at + 4 + 4 * i);
    for (std::int32_t i = 0; i < kScriptParams; ++i)
        context.params[i] = in.U32(at + 24 + 4 * i);
}

// The title and the two names are not in the packed record and are left as they stand.
void ReadCharacter(const TableReader& in, std::uint32_t at, Character& ch) {
    using namespace PackedCharacter;
    ch.index = in.U8(at + kIndex);
    ch.flags = in.U8(at + kFlags);
    ch.searchedCell = in.U16(at + kSearchedCell);
    ch.typeSlot = nullptr;
    // The cast restores the sign: 0xFFFF becomes -1.
    ch.position.x = static_cast<std::int16_t>(in.U16(at + kPosition));
    ch.position.y = static_cast<std::int16_t>(in.U16(at + kPosition + 2));
    ch.position.cell = in.U16(at + kPosition + 4);
    ch.position.deck = in.U8(at + kPosition + 6);
    ch.position.spare = in.U8(at + kPosition + 7);
    ch.activityHead = in.U16(at + kActivityHead);
    ReadShift(in, at + kShift, ch.shift);
    ReadOwnScript(in, at + kOwnScript, ch.ownScript);
    ch.factHead = in.U16(at + kFactHead);
    ch.itemHead = in.U16(at + kItemHead);
    ch.walker = Walker();
    ReadBlock(in, at + kWalker, WalkerFields(), &ch.walker);
    in.Bytes(at + kConversation, &ch.conversation, sizeof ch.conversation);
    ch.figure = Figure();
    ReadBlock(in, at + kFigure, FigureFields(), &ch.figure);
    // Writes 108 bytes in one run from `active` to `groupNext`; the assertions beside Character
    // guarantee that those fields lie without gaps.
    in.Bytes(at + kPersonal, PersonalBlock(ch), kPersonalBlockSize);
    in.Bytes(at + kMetBits, ch.metBits, sizeof ch.metBits);
    ch.ownReplyTable = nullptr;
    ch.ownScripts = nullptr;
}

// Why the record cannot take part, or null.
const char* RecordFault(const Character& ch) {
    // The three values are unsigned, so an upper limit is enough. Only the first fault found is
    // reported.
    if (ch.group >= kGroupCount) return "names no group";
    if (ch.type >= kCharacterTypeCount) return "names no character type";
    if (ch.home >= kLocationCount) return "has no Location for a home";
    return nullptr;
}

void ReadGroup(const TableReader& in, std::uint32_t at, Group& group) {
    group = Group();
    in.Bytes(at, group.data, sizeof group.data);
    // A stored 0xFF becomes -1, an empty member chain. Bytes 8 to 15 are passed over, and the two
    // pointers stay null from the reset above.
    group.firstMember = static_cast<std::int8_t>(in.U8(at + 16));
    group.ownIndex = in.U8(at + 17);
    in.Bytes(at + 18, group.spare, sizeof group.spare);
}

} // namespace

bool ExpandCharacterTable(const std::uint8_t* data, std::uint32_t size, CrewState& crew) {
    // Tested before anything is written, so a refused table leaves the crew unchanged. A longer
    // table is accepted and its extra bytes are ignored.
    if (data == nullptr || size < kCharacterTableSize) {
        if (cerr)
            *cerr << "Characters: the table holds " << (data ? size : 0) << " bytes of the "
                  << kCharacterTableSize << " needed; it is not read\n";
        return false;
    }
    const TableReader in(data, size);
    crew.characterCount = static_cast<std::int16_t>(in.U16(0));
    for (std::int32_t i = 0; i < kCharacterCount; ++i) {
        Character& ch = crew.characters[i];
        ReadCharacter(in, CharacterTable::kRecords + i * kPackedCharacterSize, ch);
        if (const char* fault = RecordFault(ch)) {
            if (cerr)
                *cerr << "Characters: character " << i << " " << fault << "; it is made inactive\n";
            // Only `active` is cleared; the value out of range stays in the record, and the loop
            // goes on with the next character.
            ch.active = 0;
        }
    }
    crew.activityCursor = in.U16(CharacterTable::kActivityCursor);
    crew.typeCount = static_cast<std::int16_t>(in.U16(CharacterTable::kTypeCount));
    // The 16 bytes between the type count and the groups are not read; the slots start empty
    // instead.
    for (const ReplyTable*& slot : crew.typeSlots)
        slot = nullptr;
    for (std::int32_t g = 0; g < kGroupCount; ++g)
        ReadGroup(in, CharacterTable::kGroups + g * CharacterTable::kGroupSize, crew.groups[g]);
    return true;
}
