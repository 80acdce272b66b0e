// Where the script lists and contexts of the crew live, and the crew fields the scripts read
// and write: the characters' and groups' own lists, the characters' own contexts, the heads of
// the running and global lists in the CrewState, the personal blocks, conversation blocks,
// figures and walkers.
#include "crew/character.h"
#include "crew/conversation.h"
#include "crew/crew_records.h"
#include "crew/crew_step.h"
#include "crew/deck_lists.h"
#include "crew/encounters.h"
#include "crew/script_machine.h"
#include "crew/script_queries.h"
#include "crew/shift.h"
#include "port/fixed_math.h"
#include "world/game_clock.h"
#include "world/items.h"
#include "world/world_driver.h"
#include "world/world_objects.h"

namespace {
// The index is not checked here; callers without a range check of their own must pass a valid
// character.
Character& Ch(std::int32_t c) {
    return g_CrewState.characters[c];
}
} // namespace

// Gives the head pointer itself by reference, so a caller can put a trigger at the front or empty
// the list.
ScriptTrigger*& CharacterScripts(std::int32_t character) {
    return Ch(character).ownScripts;
}

ScriptTrigger*& GroupScripts(std::int32_t group) {
    return g_CrewState.groups[group].scripts;
}

// RefOf recognises a character's context by comparing its address with the ones given here, so
// this must be the context inside the CrewState and not a copy.
ScriptInfo& OwnScriptContext(std::int32_t character) {
    return Ch(character).ownScript;
}

void RoutineTakenOff(std::int32_t character) {
    // The index comes from a ScriptRef, which may carry numbers up to 63, so it is checked against
    // the real crew size.
    if (character < 0 || character >= kCharacterCount) return;
    Ch(character).flags &= static_cast<std::uint8_t>(~CharacterFlag::kRoutineRunning);
}

ScriptRef& RunningScripts() {
    return g_CrewState.runningScripts;
}

ScriptTrigger*& GlobalScripts() {
    return g_CrewState.globalScripts;
}

std::uint8_t* PersonalBlock(std::int32_t character) {
    if (character < 0 || character >= kCharacterCount) return nullptr;
    return PersonalBlock(Ch(character));
}

// Answers -1 both for a group outside the table and for a place that holds no valid character.
std::int32_t ScriptGroupMember(std::int32_t group, std::int32_t n) {
    if (group < 0 || group >= kGroupCount) return -1;
    const std::uint16_t member = GetGroupMember(group, n);
    return member < kCharacterCount ? member : -1;
}

// Searches upward from the kind after `kind` for one with the team's skill. 0xFFFF means an
// unknown team or no match.
std::int32_t NextTeamKind(std::int32_t workTeam, std::int32_t kind) {
    if (workTeam < 0 || workTeam >= kWorkTeams) return 0xFFFF;
    const std::uint8_t skill = kTeamSkill[workTeam];
    std::int32_t k = kind + 1;
    // From kind 119 the answer is 120 as it stands, without a search; the wrap below applies only
    // once the search has begun.
    if (k >= 120) return k;
    // One full round of kinds 1..119 at most: a team whose skill no kind carries gets none.
    for (std::int32_t tries = 0; tries < 119; ++tries) {
        // Starting from kind 5 the round goes 6 to 119 and then 1 to 5, so kind 5 itself is found
        // last if no other matches.
        if (g_ItemKinds[k].skill == skill) return k;
        k = k == 119 ? 1 : k + 1;
    }
    return 0xFFFF;
}

std::int32_t WorkTeamOf(std::int32_t character) {
    return Ch(character).shift.workTeam;
}

std::int32_t OwnTimeOf(std::int32_t character) {
    return OwnTime(Ch(character).shift);
}

std::int32_t RandomLeisureRoutine() {
    return kLeisureChoice[RandomBelow(kLeisureChoices)];
}

std::int32_t FigureSequenceOf(std::int32_t character) {
    const Figure& figure = Ch(character).figure;
    // A figure with a negative limb group has no sequence to report, so 2 is answered in its
    // place.
    return figure.limbGroup < 0 ? 2 : figure.currentSequence;
}

void SetSecondDoing(std::int32_t character, std::int32_t kind, std::uint16_t first,
                    std::uint16_t second) {
    ConversationBlock& talk = Ch(character).conversation;
    talk.secondDoingKind = static_cast<std::uint16_t>(kind);
    // Kind 0 leaves the two topics as they were; only a nonzero kind replaces them.
    if (kind == 0) return;
    talk.secondDoingTopic[0] = first;
    talk.secondDoingTopic[1] = second;
}

std::int32_t DoingKindOf(std::int32_t character) {
    return Ch(character).conversation.doingKind;
}

// The -1 past the last entry is what ends the loop in MeetEveryoneOnDeck.
std::int32_t CharacterOnDeck(std::int32_t deck, std::int32_t n) {
    const DeckListEntry* list = DeckListOf(deck);
    if (list == nullptr || n < 0 || n >= list->count) return -1;
    return list->characters[n];
}

void MeetEveryoneOnDeck(bool finishTalk) {
    // Only 15 bits of the clock are stored, as the top bit of lastLineClock is kept apart: 0x12345
    // units become 0x2345.
    const auto clock = static_cast<std::uint16_t>(g_GameClock.units & 0x7FFF);
    for (std::int32_t n = 0, c = CharacterOnDeck(g_CurrentDeck, 0); c >= 0;
         c = CharacterOnDeck(g_CurrentDeck, ++n)) {
        Character& ch = Ch(c);
        for (std::uint8_t& bits : ch.metBits)
            bits = 0xFF;
        // The old top bit is carried over while the time is replaced, so marking someone as met
        // doesn't alter what that bit records.
        ch.conversation.lastLineClock =
            static_cast<std::uint16_t>((ch.conversation.lastLineClock & 0x8000) | clock);
        if (finishTalk) FinishConversation(ch.conversation);
    }
}

void SetPartNext(std::int32_t character, std::uint8_t value) {
    Ch(character).conversation.partNext = value;
}

void FaceCharacterTo(std::int32_t character, std::int32_t x, std::int32_t y, bool halt) {
    Character& ch = Ch(character);
    if (halt) HaltCharacter(ch);
    // The mask brings a negative angle into 0 to 4095, where 4096 is a full turn: -1024 becomes
    // 3072.
    const auto heading =
        static_cast<std::int16_t>(ratan2(x - ch.position.x, y - ch.position.y) & 4095);
    // Both headings get the same value, so the character faces the point at once and no turn
    // remains to be made.
    ch.walker.heading = heading;
    ch.walker.wantedHeading = heading;
}

// Only the wish is stored; the sequence that FigureSequenceOf reports is not touched here.
void SetFigureAnimation(std::int32_t character, std::int32_t animation) {
    Ch(character).figure.wantedAnimation = animation;
}

void SetFigureFlag6(std::int32_t character) {
    Ch(character).figure.flags |= 0x40;
}

void SetFace(std::int32_t character, std::int32_t faceClass) {
    SetFace(Ch(character), faceClass);
}
