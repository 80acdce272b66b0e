// The crew's records for the world's tests: a character table written by the test kit, expanded
// into the crew and started as a new game starts it, with the home Locations the tests name.
#pragma once

#include <gtest/gtest.h>

#include "crew/character.h"
#include "crew/character_table.h"
#include "crew/crew_pending_record.h"
#include "crew/crew_step.h"
#include "crew/deck_lists.h"
#include "port/game_random.h"
#include "support/file_test_support.h"
#include "testkit/character_table_writer.h"
#include "world/game_clock.h"
#include "world/locations.h"

namespace world_test {

class CrewFixture : public ::testing::Test {
protected:
    CrewFixture() {
        for (Location& l : g_Locations)
            l = Location();
        for (std::int32_t l = 0; l < 5; ++l) {
            g_Locations[kHome + l].deck = static_cast<std::int16_t>(2 + l % 2);
            g_Locations[kHome + l].cell = static_cast<std::uint16_t>(10 + l);
        }
        g_GameClock = GameClock();
        ClearDeckLists();
        crew_pending::ClearEventTrace();
    }
    ~CrewFixture() override { crew_pending::g_PlayerTopics = 0; }

    // Expands the table into the crew and starts the crew with the generator at `seed`.
    void NewCrew(std::uint32_t seed = 7) {
        bytes = table.Build();
        ASSERT_TRUE(ExpandCharacterTable(bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                                         g_CrewState));
        SeedGameRand(seed);
        StartCrew(g_CrewState, kCharacterCount, kCharacterTypeCount);
    }
    static Character& Ch(std::int32_t i) { return g_CrewState.characters[i]; }

    // Homes: Locations 190..194, on decks 2 and 3, cells 10..14.
    static constexpr std::uint8_t kHome = 190;
    kalv::testkit::CharacterTableWriter table;
    kalv::testkit::Bytes bytes;
    kalv::test::LibraryStreams streams;
};

} // namespace world_test
