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
