// The demo's crew as a new game starts it from the demo CD: the six walking crew active at
// their homes on the demo decks, their day offsets by shift (the two of one work team half a
// day apart), their work places on the decks, and everyone else but the player and the
// station's computer out of play.
#include <gtest/gtest.h>

#include "crew/character.h"
#include "crew/crew_step.h"
#include "crew/reply_text.h"
#include "crew/shift.h"
#include "demo_world.h"
#include "port/game_random.h"
#include "testkit/demo/demo_crew.h"
#include "world/items.h"
#include "world/locations.h"
#include "world/new_game_tables.h"
#include "world/route_data.h"

namespace demo_test {
namespace {

class DemoCrew : public NumberedDemo {
protected:
    ~DemoCrew() override {
        FreeRouting();
        ReleaseReplyReads();
    }
};

// Distance from the offset to the start of the shift's working half, round the day.
std::int32_t FromShiftStart(std::int32_t offset, std::int32_t shift) {
    const std::int32_t d = (offset - shift * kHalfDayUnits + kDayUnits) % kDayUnits;
    return d > kHalfDayUnits ? kDayUnits - d : d;
}

TEST_F(DemoCrew, TheSixCrewStartAtTheirHomesOnTheirShifts) {
    LoadLocationTable();
    LoadCharacterTable();
    LoadItemKindTable();
    ASSERT_EQ(LoadRouting(), 1);
    ResolveLocationPlaces();
    for (const std::uint32_t seed : {1u, 5000u}) {
        SCOPED_TRACE(seed);
        LoadCharacterTable();
        SeedGameRand(seed);
        StartCrew(g_CrewState, kCharacterCount, kCharacterTypeCount);
        std::int32_t active = 0;
        for (const Character& ch : g_CrewState.characters)
            active += ch.active;
        EXPECT_EQ(active, 8) << "the player, the computer and the six";
        EXPECT_EQ(g_CrewState.characters[2].active, 0);
        for (const demo_crew::DemoCrewMember& m : demo_crew::kDemoCrew) {
            const Character& ch = g_CrewState.characters[m.index];
            SCOPED_TRACE(ch.surname);
            EXPECT_EQ(ch.active, 1);
            const Location& home = g_Locations[m.home];
            EXPECT_EQ(home.deck, m.homeDeck);
            EXPECT_EQ(ch.position.deck, home.deck);
            EXPECT_EQ(ch.position.cell, home.cell);
            EXPECT_LT(FromShiftStart(ch.shift.dayOffset, m.shift), 180);
            const Location& work = g_Locations[kTeamWorkLocation[m.workTeam]];
            // All work on the Dock but the one who lives in Geodome 2 and works there.
            EXPECT_EQ(work.deck, m.homeDeck == 5 ? 5 : 3) << "works on the Dock";
            EXPECT_EQ(ch.figure.bodyType, m.bodyType);
            EXPECT_EQ(ch.figure.costumeRow, m.costumeRow);
        }
        const Character& doctor = g_CrewState.characters[4];
        const Character& medtek = g_CrewState.characters[13];
        EXPECT_EQ((medtek.shift.dayOffset - doctor.shift.dayOffset + kDayUnits) % kDayUnits,
                  kHalfDayUnits);
    }
    EXPECT_EQ(w.Errors(), "");
}

} // namespace
} // namespace demo_test
