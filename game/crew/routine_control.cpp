// Putting a character's routine on the running scripts and taking it off, and a character's
// work at a machine.
#include "crew/activities.h"
#include "crew/character.h"
#include "crew/routines.h"
#include "world/items.h"
#include "world/station_systems.h"

void StartRoutineIfIdle(Character& ch) {
    if (ch.index < kFirstWalker || (ch.flags & CharacterFlag::kRoutineRunning)) return;
    const Activity* first = FirstActivity(ch);
    if (first != nullptr && !first->Routine()) return;
    if (ch.ownScript.header == kNoScriptHeader) return;
    PushScriptNode(RunningScripts(), ch.ownScript);
    ch.flags |= CharacterFlag::kRoutineRunning;
}

void StopRoutine(Character& ch) {
    const Activity* first = FirstActivity(ch);
    if ((first == nullptr && ch.active) || !(ch.flags & CharacterFlag::kRoutineRunning)) return;
    if (ch.conversation.inTalk && ch.active && first != nullptr && first->Routine() &&
        first->Type() != ActivityKind::kTalk)
        ch.conversation.inTalk = 0;
    UnlinkScriptNode(RunningScripts(), ch.ownScript);
    ch.flags &= static_cast<std::uint8_t>(~CharacterFlag::kRoutineRunning);
}

void SetOperating(Character& ch, std::int32_t kind, std::int32_t on) {
    ch.shift.operatingFlag = static_cast<std::uint8_t>(on);
    OperateMachine(ch, kind, on);
}

void OperateMachine(const Character& ch, std::int32_t kind, std::int32_t on) {
    if (kind < 0 || kind >= kItemKindCount) return;
    const std::uint8_t skill = g_ItemKinds[kind].skill;
    const std::int32_t level = skill == 0 || skill >= kSkillBytes ? 7 : ch.skills[skill];
    // The work names the machine by its kind, and machine m is kind m - 1.
    if (on)
        SetMachineOperator(kind + 1, level);
    else
        ResetMachineOperator(kind + 1);
}
