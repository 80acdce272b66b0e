// The crew's routines and needs as the crew step uses them.
#pragma once

#include <cstdint>

struct Character;

// At a new game, after the scripts are in: every walking character's first routine.
void StartRoutines();
// Puts the character's routine on the running scripts when nothing more urgent is queued.
void StartRoutineIfIdle(Character& ch);
// 1 when the character's needs keep it from doing anything else this step.
std::int32_t CheckNeeds(Character& ch);
// Takes the character's own context off the running scripts.
void StopRoutine(Character& ch);
// Starts (on 1) or stops the character's work at a machine of the kind.
void SetOperating(Character& ch, std::int32_t kind, std::int32_t on);
// Hands the machine of the kind to the character's skill for it (on 1), or back to the
// station's base skill (on 0), without touching the character's shift.
void OperateMachine(const Character& ch, std::int32_t kind, std::int32_t on);

// The changes of a character's needs.
namespace NeedKind {
constexpr std::int32_t kIllness = 1;  // vitality falls by the disease's spread, condition shows it
constexpr std::int32_t kWeakness = 2; // the same by the character's own weakness
constexpr std::int32_t kSkill = 3;    // skill argument + 1 changes by the delta
constexpr std::int32_t kHurt = 4;     // vitality falls by the argument
constexpr std::int32_t kHour = 5;     // an hour's tiredness: on duty, lying down or otherwise
constexpr std::int32_t kMood = 6;     // an hour's fall of mood
constexpr std::int32_t kRespect = 9;  // the regard for the player wears
} // namespace NeedKind

// Run by the game clock once a game hour, before the hour changes.
void HourlyNeeds();
void UpdateNeed(Character& ch, std::int32_t kind, std::int32_t argument = 0,
                std::int32_t delta = 0);
// Takes the character out: off its deck's list unless that deck is shown, inactive, no
// Activities, no routine.
void RemoveCharacter(Character& ch);
