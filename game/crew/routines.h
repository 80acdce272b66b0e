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
