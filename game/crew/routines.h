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
