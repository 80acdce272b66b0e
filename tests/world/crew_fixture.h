// The crew's records for the world's tests: a character table written by the test kit, expanded
// into the crew and started as a new game starts it (with a SCRIPT.OUT without scripts), with the
// home Locations the tests name.
#pragma once

#include <gtest/gtest.h>

#include "crew/character.h"
#include "crew/character_table.h"
#include "crew/crew_pending_record.h"
#include "crew/crew_step.h"
#include "crew/deck_lists.h"
#include "crew/knowledge.h"
#include "crew/reply_text.h"
#include "crew/script_machine.h"
#include "port/game_random.h"
#include "port/numbered_data.h"
#include "port_fixture.h"
#include "support/file_test_support.h"
#include "testkit/character_table_writer.h"
#include "testkit/phrase_writer.h"
#include "world/game_clock.h"
#include "world/locations.h"
#include "world/world_driver.h"

namespace world_test {

class CrewFixture : public ::testing::Test {
protected:
    CrewFixture() {
        for (Location& l : g_Locations)
            l = Location{.name = l.name};
        for (std::int32_t l = 0; l < 5; ++l) {
            g_Locations[kHome + l].deck = static_cast<std::int16_t>(2 + l % 2);
            g_Locations[kHome + l].cell = static_cast<std::uint16_t>(10 + l);
        }
        g_GameClock = GameClock();
        // No deck is shown: what a character sees is not limited by the cells of a deck an
        // earlier test left loaded.
        g_CurrentDeck = 0;
        ClearDeckLists();
        crew_pending::ClearEventTrace();
        files.Child(0, {kalv::testkit::Bytes(kScriptTableBytes, 0)});
        // The reply lists (resource 0x730001), all empty.
        files.Child(0x72, {kalv::testkit::WritePhraseBook("").replyLists});
        // SCRIPT.DAT: one empty line, until a test writes its story's lines in its place (a
        // child opens on its first use).
        files.Child(1, {kalv::testkit::Bytes{2, 0}});
        std::vector<ResourceId> ids(kScriptFileNumber + 1, 0);
        ids[kScriptFileNumber] = MakeResourceId(1, 1);
        ids[kScriptTextFile] = MakeResourceId(2, 1);
        // PHRASES.DAT, for the tests that write a phrase book into child 2 and 0x72.
        ids[kPhraseFile] = MakeResourceId(3, 1);
        files.Open(ids);
        Qeb_RSRC::InitialiseResourceList();
    }
    ~CrewFixture() override {
        InitFacts();
        ReleaseScriptFile();
        ReleaseReplyReads();
    }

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
    port_test::AsyncSwitch sync{false};
    port_test::NumberedFiles files{0x73};
    port_test::SectionsMemory sections;
    kalv::testkit::CharacterTableWriter table;
    kalv::testkit::Bytes bytes;
    kalv::test::LibraryStreams streams;
};

} // namespace world_test
