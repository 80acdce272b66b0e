// A character's working day: the shift record's start at a new game, the character's own time
// of day, and the work teams' tables (where each works, with which skill, and the leisure
// routines to choose from).
#pragma once

#include <cstdint>

struct ShiftRecord;

constexpr std::int32_t kDayUnits = 34560;
constexpr std::int32_t kHalfDayUnits = 17280;
constexpr std::int32_t kWorkTeams = 32;
constexpr std::int32_t kLeisureChoices = 22;

// The Location each work team 0..31 works at, the item kinds' skill it works with, and the
// leisure routines one of which a character picks at random.
extern const std::uint8_t kTeamWorkLocation[kWorkTeams];
extern const std::uint8_t kTeamSkill[kWorkTeams];
extern const std::uint8_t kLeisureChoice[kLeisureChoices];

// A number 0..n-1 from the game's generator: a draw times n, shifted right by 15.
std::int32_t RandomBelow(std::int32_t n);

// At a new game for character `index` (nothing for the player and character 1): gives the
// record a day offset by its shift when it has none, hands the offset on to the later members
// of its work team, and puts an active character's cell and deck at its home Location.
void InitShift(ShiftRecord& shift, std::int32_t index);
// The character's time of day, 0..34559: the clock's unit of the day moved on by the offset.
std::int32_t OwnTime(const ShiftRecord& shift);
// The place (deck x 256 + cell) of the character's work Location, or of its home when it has
// no work team or its day offset lies past half a day; 0xFFFF for an inactive character.
std::uint16_t GetDutyPlace(std::int32_t character);
