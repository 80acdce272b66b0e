// The crew's section of the saved game, read back with every index checked against its table.
#include "crew/crew_save.h"

#include "core/output_stream.h"
#include "crew/activities.h"
#include "crew/character.h"
#include "crew/conversation.h"
#include "crew/deck_lists.h"
#include "world/items.h"
#include "world/station_systems.h"
#include "world/locations.h"
#include "world/route_data.h"
#include "world/save_stream.h"

namespace {

// Writes and reads the crew through the shared g_SaveStream as a bare sequence of values, so a
// load function has to read the same widths in the same order, with the same alignment steps, as
// its save counterpart. The characters come first, then the crew-wide values and the locations. A
// bad head index or reference is reported and loading goes on; a failed stream makes LoadCrew
// return 0 with the crew partly overwritten. Deck lists are rebuilt from the loaded characters.
constexpr std::int32_t kActivityPool = 256;
constexpr std::int32_t kFactPool = 1024;
// The personal-block bytes kept in the saved game: rank, group precedence, mood, condition,
// tiredness, group next and the property bits.
constexpr std::uint8_t kSavedNeeds[] = {3, 4, 9, 11, 12, 107, 106};

void Complain(const Character& ch, const char* field) {
    if (cerr)
        *cerr << "Crew: character " << static_cast<int>(ch.index) << " loads a bad " << field
              << "; it is none\n";
}

// An index read from the saved game: kept when below `limit` or none, else none.
std::uint16_t CheckedIndex(const Character& ch, std::uint16_t value, std::int32_t limit,
                           const char* field) {
    // With the Activity limit of 256, 255 is kept, 256 is reported and becomes none, and kNoIndex
    // passes without a report.
    if (value == kNoIndex || value < limit) return value;
    Complain(ch, field);
    return kNoIndex;
}

void SaveShift(const Character& ch) {
    SaveStream& s = g_SaveStream;
    const ShiftRecord& shift = ch.shift;
    s.WriteU8(shift.shift);
    s.WriteU8(shift.workTeam);
    s.WriteU8(shift.operatingCount);
    s.WriteU8(shift.operatingFlag);
    s.WriteU16(shift.dayOffset);
    s.WriteU16(shift.countdown);
    SaveScriptInfo(ch.ownScript);
    s.WriteU16(ch.ownScript.owner);
    s.Align4();
}

void LoadShift(Character& ch) {
    SaveStream& s = g_SaveStream;
    ShiftRecord& shift = ch.shift;
    shift.shift = s.ReadU8();
    shift.workTeam = s.ReadU8();
    shift.operatingCount = s.ReadU8();
    shift.operatingFlag = s.ReadU8();
    shift.dayOffset = s.ReadU16();
    shift.countdown = s.ReadU16();
    LoadScriptInfo(ch.ownScript);
    ch.ownScript.owner = s.ReadU16();
    s.SkipAlign4();
}

void SaveNeeds(const Character& ch) {
    const std::uint8_t* block = PersonalBlock(ch);
    for (const std::uint8_t at : kSavedNeeds)
        g_SaveStream.WriteU8(block[at]);
    g_SaveStream.Align4();
}

void LoadNeeds(Character& ch) {
    // Bytes outside kSavedNeeds keep what the record held before the load.
    std::uint8_t* block = PersonalBlock(ch);
    for (const std::uint8_t at : kSavedNeeds)
        block[at] = g_SaveStream.ReadU8();
    g_SaveStream.SkipAlign4();
}

} // namespace

void SaveCharacter(const Character& ch) {
    SaveStream& s = g_SaveStream;
    if (!ch.active) {
        s.WriteU16(0);
        s.Align4();
        return;
    }
    s.WriteU16(1);
    s.WriteU16(ch.activityHead);
    s.WriteU16(ch.factHead);
    s.WriteU16(ch.itemHead);
    s.WriteU16(ch.searchedCell);
    s.WriteU8(ch.flags);
    s.Align4();
    SavePosition(ch.position);
    SaveShift(ch);
    SaveWalker(ch.walker);
    // Copied raw, so the field order and size of ConversationBlock are part of the save format.
    s.WriteBytes(&ch.conversation, sizeof ch.conversation);
    SaveNeeds(ch);
    SaveFigureState(ch.figure);
}

std::int32_t LoadCharacter(Character& ch) {
    SaveStream& s = g_SaveStream;
    if (s.ReadU16() == 0) {
        // An inactive character has only its zero flag and padding in the stream; the rest of the
        // record stays as it was.
        ch.active = 0;
        s.SkipAlign4();
        return s.Failed() ? 0 : 1;
    }
    ch.active = 1;
    ch.activityHead = CheckedIndex(ch, s.ReadU16(), kActivityPool, "Activity head");
    ch.factHead = CheckedIndex(ch, s.ReadU16(), kFactPool, "fact head");
    ch.itemHead = CheckedIndex(ch, s.ReadU16(), kItemInstanceCount, "item head");
    ch.searchedCell = s.ReadU16();
    ch.flags = s.ReadU8();
    s.SkipAlign4();
    LoadPosition(ch.position);
    LoadShift(ch);
    if (!LoadWalker(ch.walker) && !s.Failed()) Complain(ch, "route");
    LoadConversation(ch.conversation);
    LoadNeeds(ch);
    LoadFigureState(ch.figure);
    // Checked before the character is entered anywhere, so one that was read only in part takes no
    // place and joins no deck list.
    if (s.Failed()) return 0;
    if (ch.index >= kFirstWalker) {
        if (ch.walker.flags & WalkerFlag::kHoldsPlace) TakePlace(ch.position.deck, ch.walker.place);
        AddToDeckList(ch, ch.position.deck);
    }
    return 1;
}

void SaveCrew(const CrewState& crew) {
    SaveStream& s = g_SaveStream;
    for (const Character& ch : crew.characters)
        SaveCharacter(ch);
    s.WriteU16(crew.activityCursor);
    SaveScriptReference(crew.runningScripts);
    s.WriteU32(crew.crewWord);
    s.WriteU32(static_cast<std::uint32_t>(MachineDecaySwitch()));
    SaveLocations();
}

std::int32_t LoadCrew(CrewState& crew) {
    SaveStream& s = g_SaveStream;
    // LoadCharacter adds walkers to these lists, so old entries would otherwise remain beside the
    // new ones.
    ClearDeckLists();
    // Has to run before the characters are read: deck and place still name what is held now, and
    // loading overwrites them.
    for (std::int32_t i = kFirstWalker; i < kCharacterCount; ++i) {
        const Character& ch = crew.characters[i];
        if (ch.walker.flags & WalkerFlag::kHoldsPlace)
            ReleasePlace(ch.position.deck, ch.walker.place);
    }
    for (Character& ch : crew.characters)
        if (!LoadCharacter(ch)) return 0;
    crew.activityCursor = s.ReadU16();
    if (!LoadScriptReference(crew.runningScripts) && !s.Failed() && cerr)
        *cerr << "Crew: the running scripts' head names no context; the list is empty\n";
    crew.crewWord = s.ReadU32();
    const std::uint32_t decay = s.ReadU32();
    // The decay switch is set through a call outside the crew state, and only once its value is
    // known to have been read.
    if (s.Failed()) return 0;
    SetMachineDecay(static_cast<std::int32_t>(decay));
    LoadLocations();
    return s.Failed() ? 0 : 1;
}
