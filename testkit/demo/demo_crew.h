// The demo's crew as plain data: the six who walk the Dock, Launch Control and Geodome 2, with
// their homes, shifts and work teams, so that the character table and the tests agree.
#pragma once

#include <cstdint>

namespace demo_crew {

struct DemoCrewMember {
    std::uint8_t index;
    std::uint8_t group;
    std::uint8_t rank;
    std::uint8_t precedence;
    std::uint8_t type;
    std::uint8_t home; // a Location
    std::uint8_t homeDeck;
    std::uint8_t shift;
    std::uint8_t workTeam;
    std::int8_t towardsPlayer; // the relation to the player
    std::uint16_t secondDoingKind;
    std::uint16_t secondDoingTopic; // a Location (0x8000 |) or an item kind (0x4000 |)
    std::uint8_t bodyType;          // 0 male, 1 female, 2 droid
    std::uint8_t costumeRow;
};

// Chief Jurell works in the Workshop, Doctor Azirra and Medtek Camik in Sickbay on opposite
// shifts, Engineer Gunny in the Stores and Sergeant Jigrette in Dock Control, living in Launch
// Control on deck 2. Engineer Rhodey lives and works in Geodome 2's terminal room, where the
// player can order him to fix its broken comms relay. Like everyone's, his own time of day is
// drawn by the new game, which draws for every character in turn: a set time would skip his two
// draws and change what all the draws after them give, the Dock's crew's first steps among them.
// The draw puts the game's start in the last minutes of his night, so he starts lying down in
// the room and gets up for an order.
inline constexpr DemoCrewMember kDemoCrew[] = {
    {3, 0, 6, 5, 1, 196, 3, 0, 1, 40, 3, 0x8000 | 124, 0, 0},
    {4, 1, 5, 4, 2, 197, 3, 0, 11, 0, 5, 0x8000 | 65, 0, 1},
    {13, 2, 3, 3, 2, 198, 3, 1, 11, 70, 7, 0x4000 | 136, 1, 2},
    {14, 3, 2, 2, 3, 199, 3, 1, 0, -30, 9, 0x8000 | 125, 2, 3},
    {23, 4, 4, 1, 1, 200, 2, 0, 2, -80, 11, 0x8000 | 2, 1, 4},
    {40, 3, 1, 0, 3, 53, 5, 0, 5, 40, 3, 0x8000 | 53, 2, 3},
};

} // namespace demo_crew
