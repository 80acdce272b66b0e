// The crew's section of the saved game: every character, the activity cursor, the running
// scripts' head, the crew word, the machines' decay switch and the Locations' flags.
#pragma once

#include <cstdint>

struct Character;
struct CrewState;
struct ScriptInfo;

void SaveCrew(const CrewState& crew);
// Reads the section back over the crew. Every index read is checked against its table: a bad
// one becomes none, with one line on cerr naming the character and the field. Answers 0 when
// the stream ended early (the load stops there), else 1.
std::int32_t LoadCrew(CrewState& crew);

// One character: a zero word (aligned) when inactive, else its saved fields.
void SaveCharacter(const Character& ch);
std::int32_t LoadCharacter(Character& ch);

// A script context as 2 bytes: {1, n} the pool's record n, {2, n} character n's own context,
// {0, 0} none. Loading a reference to no record gives none and answers false.
void SaveScriptReference(const ScriptInfo* context);
bool LoadScriptReference(ScriptInfo*& context);

// The pool of the running scripts' contexts as the crew's saved section names them.
constexpr std::int32_t kScriptPoolSize = 100;
// The pool's record n (0..99), or null; the index of a pool record, or -1.
ScriptInfo* ScriptPoolRecord(std::int32_t n);
std::int32_t ScriptPoolIndex(const ScriptInfo* context);
// A context in its saved form (56 bytes), and back.
void SaveScriptInfo(const ScriptInfo& context);
void LoadScriptInfo(ScriptInfo& context);
