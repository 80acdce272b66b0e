// A character's starting state, the group chains, attitudes, met bits and doings.
#include "crew/crew_records.h"

#include "crew/character.h"
#include "crew/shift.h"

namespace {

// Puts a character record into its new-game state, keeps group members in chains ordered by
// precedence, and sets attitudes, met bits and doings. A chain starts at the group's signed
// firstMember and runs on through groupNext, where 0xFF marks the end. InitCharacter needs the
// character's type, group and precedence to be in place already, because it links the character by
// them. The attitude setters and GetGroupMember walk the chains through ForEachMember.
constexpr std::uint8_t kNoMember = 0xFF;

Character* Member(std::int32_t index) {
    return index >= 0 && index < kCharacterCount ? &g_CrewState.characters[index] : nullptr;
}

// Calls `visit` with each member of the group's chain in order; a chain is never followed for
// more steps than there are characters.
template <typename Visit> void ForEachMember(const Group& group, Visit visit) {
    std::int32_t index = group.firstMember;
    for (std::int32_t steps = 0; steps < kCharacterCount; ++steps) {
        Character* member = Member(index);
        if (member == nullptr) return;
        visit(*member);
        // The link is read after the visit, so a visitor that changes groupNext redirects the
        // walk. The end mark becomes -1, for which Member gives null.
        index = member->groupNext == kNoMember ? -1 : member->groupNext;
    }
}

} // namespace

void InitCharacter(Character& ch, std::int32_t index) {
    ch.index = static_cast<std::uint8_t>(index);
    ch.typeSlot = ch.type < kCharacterTypeCount ? &g_CrewState.typeSlots[ch.type] : nullptr;
    ch.position = Position();
    ch.factHead = kNoIndex;
    ch.activityHead = kNoIndex;
    ch.condition = 0;
    ConversationBlock& talk = ch.conversation;
    talk.inTalk = 0;
    talk.partner = -1;
    talk.textRequest = kNoIndex;
    talk.sentence.scriptLine = 0;
    talk.partNext = 0;
    talk.activityWord = 0;
    SetDoing(ch, kDoingNothing, 0, 0);
    ch.groupNext = kNoMember;
    ch.ownReplyTable = nullptr;
    ch.ownScripts = nullptr;
    for (std::uint8_t& bits : ch.metBits)
        bits = 0;
    InitShift(ch.shift, index);
    // Comes last because AddToGroup uses the index set above and overwrites the cleared groupNext.
    // A group number outside the table leaves the character unchained.
    if (ch.group < kGroupCount) AddToGroup(g_CrewState.groups[ch.group], ch);
}

void AddToGroup(Group& group, Character& ch) {
    // The link that leads to the member before which the character goes.
    std::int32_t next = group.firstMember;
    Character* previous = nullptr;
    for (std::int32_t steps = 0; steps < kCharacterCount; ++steps) {
        Character* member = Member(next);
        // With precedences 5, 3, 3, a newcomer of 4 stops at the first 3 and goes in after the 5;
        // a newcomer of 3 passes both and ends the chain.
        if (member == nullptr || member == &ch || member->groupPrecedence < ch.groupPrecedence)
            break;
        previous = member;
        next = member->groupNext == kNoMember ? -1 : member->groupNext;
    }
    ch.groupNext = next < 0 ? kNoMember : static_cast<std::uint8_t>(next);
    if (previous)
        previous->groupNext = ch.index;
    else
        group.firstMember = static_cast<std::int8_t>(ch.index);
}

std::uint16_t GetGroupMember(std::int32_t group, std::int32_t n) {
    if (group < 0 || group >= kGroupCount || n < 0) return kNoIndex;
    std::uint16_t found = kNoIndex;
    std::int32_t at = 0;
    ForEachMember(g_CrewState.groups[group], [&](const Character& member) {
        if (at++ == n) found = member.index;
    });
    return found;
}

void SetGroupAttitude(const Group& group, std::int32_t j, std::int8_t value) {
    if (j < 0 || j >= kCharacterCount) return;
    ForEachMember(group, [&](Character& member) { member.relations[j] = value; });
}

// Works one way: b's members get no new attitude towards a's. With the same group passed twice,
// members also get the value towards themselves.
void SetGroupsAttitude(const Group& a, const Group& b, std::int8_t value) {
    ForEachMember(a, [&](Character& member) {
        ForEachMember(b, [&](const Character& other) { member.relations[other.index] = value; });
    });
}

void SetMet(Character& ch, std::int32_t j, std::int32_t on) {
    if (j < 0 || j >= kCharacterCount) return;
    // Eight characters share a byte: j = 10 is bit 2 of byte 1, mask 4.
    const auto bit = static_cast<std::uint8_t>(1u << (j % 8));
    if (on)
        ch.metBits[j / 8] |= bit;
    else
        ch.metBits[j / 8] &= static_cast<std::uint8_t>(~bit);
}

std::int32_t HasMet(const Character& ch, std::int32_t j) {
    if (j < 0 || j >= kCharacterCount) return 0;
    return ch.metBits[j / 8] >> (j % 8) & 1;
}

void SetDoing(Character& ch, std::uint16_t kind, std::uint16_t object1, std::uint16_t object2) {
    ch.conversation.doingKind = kind;
    ch.conversation.doingTopic[0] = object1;
    ch.conversation.doingTopic[1] = object2;
}
