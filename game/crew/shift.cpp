// The shift records' start, the characters' own time of day and the work teams' tables.
#include "crew/shift.h"

#include "crew/character.h"
#include "port/game_random.h"
#include "world/game_clock.h"
#include "world/locations.h"

const std::uint8_t kTeamWorkLocation[kWorkTeams] = {
    125, 124, 2,  39,  93,  53,  51,  57, 51,  57,  35,  65,  68, 66, 68, 65,
    65,  73,  99, 139, 141, 160, 135, 2,  115, 160, 113, 137, 3,  40, 94, 0};
const std::uint8_t kTeamSkill[kWorkTeams] = {0, 0, 0, 0, 0, 0, 0,  0,  0,  0,  0,  1,  2, 3, 2, 4,
                                             4, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 6, 6, 6, 0};
const std::uint8_t kLeisureChoice[kLeisureChoices] = {1, 7, 1, 2, 3, 2, 1, 5, 1, 2, 6,
                                                      7, 1, 2, 7, 3, 2, 1, 4, 6, 2, 7};

std::int32_t RandomBelow(std::int32_t n) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(GameRand()) * n >> 15);
}

namespace {

// The offset a later member of the work team takes from one given with `shift`.
std::uint16_t TeamMateOffset(std::uint16_t offset, std::uint8_t shift, std::uint8_t mateShift) {
    if (mateShift == shift) return offset;
    if (shift == 0) return static_cast<std::uint16_t>((offset + kHalfDayUnits) % kDayUnits);
    const std::int32_t earlier = offset - kHalfDayUnits;
    return static_cast<std::uint16_t>(earlier < 0 ? offset + kHalfDayUnits : earlier);
}

} // namespace

void InitShift(ShiftRecord& shift, std::int32_t index) {
    if (index <= 1) return;
    if (shift.dayOffset == 0) {
        std::uint16_t offset = static_cast<std::uint16_t>(shift.shift * kHalfDayUnits);
        if (GameRand() & 1)
            offset = static_cast<std::uint16_t>(offset + RandomBelow(180));
        else if (shift.shift == 1)
            offset = static_cast<std::uint16_t>(offset - RandomBelow(180));
        else
            offset = static_cast<std::uint16_t>(kDayUnits - RandomBelow(180));
        shift.dayOffset = offset;
    }
    if (shift.workTeam != kNoWorkTeam) {
        for (std::int32_t j = index + 1; j < kCharacterCount; ++j) {
            ShiftRecord& mate = g_CrewState.characters[j].shift;
            if (mate.workTeam == shift.workTeam)
                mate.dayOffset = TeamMateOffset(shift.dayOffset, shift.shift, mate.shift);
        }
    }
    Character& ch = g_CrewState.characters[index];
    if (ch.active && ch.home < kLocationCount) {
        const Location& home = g_Locations[ch.home];
        ch.position.cell = home.cell;
        ch.position.deck = static_cast<std::uint8_t>(home.deck);
    }
}

// The sum is taken whole: with a 16-bit wrap, an offset near a whole day would put the
// character's time back to the small hours in the last hours of every game day.
std::int32_t OwnTime(const ShiftRecord& shift) {
    return static_cast<std::int32_t>(
        (std::uint32_t{shift.dayOffset} + static_cast<std::uint32_t>(g_GameClock.unitOfDay)) %
        kDayUnits);
}

// The work team is whatever on-duty routine number the character was last given (a script's,
// an order's or a saved game's byte), so one beyond the table has no work place, as none.
std::uint16_t GetDutyPlace(std::int32_t character) {
    const Character& ch = CrewMember(character);
    if (!ch.active) return 0xFFFF;
    const std::int32_t team = ch.shift.workTeam;
    const bool atWork =
        team < kWorkTeams && team != kNoWorkTeam && ch.shift.dayOffset <= kHalfDayUnits;
    const std::int32_t location = atWork ? kTeamWorkLocation[team] : ch.home;
    const Location& place = g_Locations[location % kLocationCount];
    return static_cast<std::uint16_t>(place.deck * 256 + place.cell);
}
