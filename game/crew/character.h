// The crew table: the 64 Character records (0 the player, 1..63 the crew) with their shift
// record, own script context and personal block, the five crew groups, and the CrewState
// block that holds them all; the pointer to the player's record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crew/conversation_block.h"
#include "crew/script_events.h"
#include "crew/script_machine.h"
#include "world/figure.h"
#include "world/position.h"
#include "world/walker.h"
#include "world/world_objects.h"

constexpr std::int32_t kCharacterCount = 64;
constexpr std::int32_t kPlayerCharacter = 0;
// Characters from 2 on walk the station.
constexpr std::int32_t kFirstWalker = 2;
constexpr std::int32_t kSkillBytes = 26;
constexpr std::int32_t kGroupCount = 5;
constexpr std::int32_t kCharacterTypeCount = 4;
constexpr std::int32_t kPersonalBlockSize = 108;
constexpr std::uint16_t kNoIndex = 0xFFFF;

struct ReplyTable;

// Character flag bits.
namespace CharacterFlag {
constexpr std::uint8_t kRoutineRunning = 0x01;    // own context is on the running-script list
constexpr std::uint8_t kPassesLockedDoors = 0x02; // and closed route links
constexpr std::uint8_t kNameKnown = 0x04;
constexpr std::uint8_t kNameGiven = 0x08;
constexpr std::uint8_t kObeysOnlyGiveMe = 0x10;
constexpr std::uint8_t kObeysNothing = 0x20;
constexpr std::uint8_t kScriptFlag = 0x40;
constexpr std::uint8_t kRoutineGivenUp = 0x80;
} // namespace CharacterFlag

// Which half of the day a character works, its work team and its own time's offset.
struct ShiftRecord {
    std::uint8_t shift = 0;     // 0 or 1: which half of the day is the working half
    std::uint8_t workTeam = 31; // the on-duty routine number, 31 none
    std::uint8_t operatingCount = 0;
    std::uint8_t operatingFlag = 0; // 1 while working a machine
    std::uint16_t dayOffset = 0;    // added to the clock for the character's own time of day
    std::uint16_t countdown = 0;
};
static_assert(sizeof(ShiftRecord) == 8);
constexpr std::uint8_t kNoWorkTeam = 31;

// One person aboard, its fields in the record's order. The fields from `active` to
// `groupNext` form the 108-byte personal block that scripts address byte by byte as the
// character's properties (see PersonalBlock).
struct Character {
    std::uint8_t index = 0;
    std::uint8_t flags = 0;
    std::uint16_t searchedCell = 0; // 0xFF forces a new look
    const char* title = ".";
    const char* firstName = ".";
    const char* surname = ".";
    const ReplyTable** typeSlot = nullptr; // the CrewState slot of the character's type
    Position position;
    std::uint16_t activityHead = kNoIndex;
    ShiftRecord shift;
    ScriptInfo ownScript;
    std::uint16_t factHead = kNoIndex;
    // The first item instance the character holds (0xFFFF none); the rest follow through the
    // item chain.
    std::uint16_t itemHead = kNoIndex;
    Walker walker;
    ConversationBlock conversation;
    Figure figure;
    // The personal block.
    std::uint8_t active = 0;
    std::uint8_t type = 0;            // 0..3, selects the type slot
    std::uint8_t group = 0;           // 0..4
    std::uint8_t rank = 0;            // 1..7
    std::uint8_t groupPrecedence = 0; // higher goes first in the group's chain
    std::uint8_t home = 0;            // the Location of the character's quarters
    std::uint8_t properties6to8[3] = {};
    std::int8_t mood = 0;
    std::uint8_t property10 = 0;
    std::uint8_t condition = 0; // 0 well, 1 weak, 2 critical
    std::uint8_t tiredness = 0;
    std::int8_t relations[kCharacterCount] = {}; // attitude towards character j
    // The skill bytes of the personal block: the byte of skill s is skills[s].
    std::uint8_t skills[kSkillBytes] = {};
    std::uint8_t damageBit = 0;
    std::uint8_t resistance = 0;
    std::uint8_t vitality = 0;
    std::uint8_t propertyBits = 0;
    std::uint8_t groupNext = 0xFF; // next member of the group's chain, 0xFF none
    // Only in memory.
    const ReplyTable* ownReplyTable = nullptr;
    std::uint8_t metBits[8] = {}; // bit j: has met character j
    ScriptTrigger* ownScripts = nullptr;
};
static_assert(offsetof(Character, groupNext) - offsetof(Character, active) ==
              kPersonalBlockSize - 1);
static_assert(offsetof(Character, relations) - offsetof(Character, active) == 13);
static_assert(offsetof(Character, skills) - offsetof(Character, active) == 77);
static_assert(offsetof(Character, propertyBits) - offsetof(Character, active) == 106);

// The personal block's bytes: property p (0..107) is byte p.
inline std::uint8_t* PersonalBlock(Character& character) {
    return &character.active;
}
inline const std::uint8_t* PersonalBlock(const Character& character) {
    return &character.active;
}

// A crew group: 8 bytes of the game data the crew code does not read, its script list, its
// reply table, and its member chain (continued through each member's groupNext).
struct Group {
    std::uint8_t data[8] = {};
    ScriptTrigger* scripts = nullptr;
    const ReplyTable* replyTable = nullptr;
    std::int8_t firstMember = -1; // -1 none
    std::uint8_t ownIndex = 0;
    std::uint8_t spare[2] = {};
};

// The crew's block. The 90 world objects of the crew tables are the world's g_WorldObjects.
struct CrewState {
    std::int16_t characterCount = kCharacterCount;
    Character characters[kCharacterCount];
    std::uint16_t activityCursor = 0; // the next character whose activities step
    std::int16_t typeCount = kCharacterTypeCount;
    const ReplyTable* typeSlots[kCharacterTypeCount] = {};
    Group groups[kGroupCount];
    const ReplyTable* globalReplyTable = nullptr;
    std::uint32_t crewWord = 0; // kept in the saved game; nothing else reads it
    ScriptTrigger* globalScripts = nullptr;
    ScriptRef runningScripts; // head of the running-script list
};

extern CrewState g_CrewState;

// The crew member of an index, kept inside the table.
inline Character& CrewMember(std::int32_t index) {
    return g_CrewState.characters[index & (kCharacterCount - 1)];
}

// Whether the character's figure holds one of the poses in which it talks without halting
// (sitting or leaning).
inline bool HoldsTalkPose(const Character& ch) {
    const std::int32_t pose = ch.figure.wantedAnimation;
    return pose == 5 || pose == 6 || pose == 9;
}
// The player's record, Character 0 from every new game on.
extern Character* g_PlayerCharacter;
