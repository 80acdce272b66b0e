// Where the script lists and contexts of the crew live, and the crew fields the scripts read
// and write: the characters' and groups' own lists, the characters' own contexts, the heads of
// the running and global lists, the personal blocks and the work teams' item kinds.
#include "crew/character.h"
#include "crew/crew_pending_record.h"
#include "crew/script_machine.h"
#include "crew/script_queries.h"
#include "world/items.h"
#include "world/world_objects.h"

namespace {
ScriptTrigger* g_characterScripts[64] = {};
ScriptTrigger* g_groupScripts[kScriptGroupCount] = {};
ScriptInfo g_ownContexts[64];
ScriptRef g_running;
ScriptTrigger* g_global = nullptr;
std::uint8_t g_blocks[kCharacterCount][kPersonalBlockBytes] = {};

// The item kind skill that each work team 0..31 works with.
constexpr std::uint8_t kTeamSkills[32] = {0, 0, 0, 0, 0, 0, 0,  0,  0,  0,  0,  1,  2, 3, 2, 4,
                                          4, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 6, 6, 6, 0};
} // namespace

ScriptTrigger*& CharacterScripts(std::int32_t character) {
    return g_characterScripts[character];
}

ScriptTrigger*& GroupScripts(std::int32_t group) {
    return g_groupScripts[group];
}

ScriptInfo& OwnScriptContext(std::int32_t character) {
    return g_ownContexts[character];
}

ScriptRef& RunningScripts() {
    return g_running;
}

ScriptTrigger*& GlobalScripts() {
    return g_global;
}

std::uint8_t* PersonalBlock(std::int32_t character) {
    if (character < 0 || character >= kCharacterCount) return nullptr;
    return g_blocks[character];
}

std::int32_t ScriptGroupMember(std::int32_t group, std::int32_t n) {
    for (std::int32_t c = 0, i = 0; c < kCharacterCount; ++c)
        if (g_blocks[c][2] == group && g_blocks[c][0] != 0 && i++ == n) return c;
    return -1;
}

std::int32_t NextTeamKind(std::int32_t workTeam, std::int32_t kind) {
    if (workTeam < 0 || workTeam >= 32) return 0xFFFF;
    const std::uint8_t skill = kTeamSkills[workTeam];
    std::int32_t k = kind + 1;
    if (k >= 120) return k;
    // One full round of kinds 1..119 at most.
    for (std::int32_t tries = 0; tries < 119; ++tries) {
        if (g_ItemKinds[k].skill == skill) return k;
        k = k == 119 ? 1 : k + 1;
    }
    return 0xFFFF;
}

std::int32_t WorkTeamOf(std::int32_t) {
    return 31;
}

std::int32_t OwnTimeOf(std::int32_t) {
    return 0;
}

std::int32_t RandomLeisureRoutine() {
    return 1;
}

std::int32_t FigureSequenceOf(std::int32_t) {
    return 2;
}

void SetDoing(std::int32_t, std::int32_t, std::uint16_t, std::uint16_t) {}

std::int32_t DoingKindOf(std::int32_t) {
    return 0;
}

std::int32_t FirstOnDeck(std::int32_t) {
    return -1;
}

std::int32_t NextOnDeck(std::int32_t) {
    return -1;
}

void MeetEveryoneOnDeck(bool) {}

void SetPartNext(std::int32_t, std::uint8_t) {}

void FaceCharacterTo(std::int32_t, std::int32_t, std::int32_t, bool) {}

void SetFigureAnimation(std::int32_t, std::int32_t) {}

void SetFigureFlag6(std::int32_t) {}

void SetFace(std::int32_t, std::int32_t) {}
