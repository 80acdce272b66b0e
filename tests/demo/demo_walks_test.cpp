// The demo crew walking on the demo data: a new game's walkers on their places, three of them
// sent on walks (one by lift to Launch Control) and run with no input reach their targets, and
// with the crew's own step two runs end alike; every job has a point.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "crew/character.h"
#include "crew/crew_step.h"
#include "crew/deck_lists.h"
#include "demo_world.h"
#include "port/game_random.h"
#include "world/jobs.h"
#include "world/locations.h"
#include "world/new_game_tables.h"
#include "world/route_data.h"
#include "world/transdeck.h"
#include "world/walking.h"
#include "world/world_driver.h"

namespace demo_test {
namespace {

constexpr std::int32_t kTicks = 3000;
constexpr std::int32_t kMachineJobs = 127;

class DemoWalks : public NumberedDemo {
protected:
    ~DemoWalks() override {
        FreeJobs();
        FreeRouting();
        g_CurrentDeck = kStartDeck;
    }

    // A new game's crew and walkers, off the shown deck (no figures), with the generator at 1.
    void NewGame() {
        LoadLocationTable();
        LoadCharacterTable();
        ClearDeckLists();
        LoadItemKindTable();
        ASSERT_EQ(LoadJobs(), 1);
        ASSERT_EQ(LoadRouting(), 1);
        ResolveLocationPlaces();
        SeedGameRand(1);
        StartCrew(g_CrewState, kCharacterCount, kCharacterTypeCount);
        ResetTransDeck();
        InitWalkers();
        g_CurrentDeck = 0;
    }

    struct State {
        std::vector<std::int32_t> words;
        bool operator==(const State&) const = default;
    };
    static State Snapshot() {
        State s;
        for (const Character& ch : g_CrewState.characters)
            s.words.insert(s.words.end(), {ch.position.x, ch.position.y, ch.position.cell,
                                           ch.position.deck, ch.walker.flags, ch.walker.place});
        for (const std::int32_t deck : {2, 3})
            for (std::int32_t p = 0; p < GetPlaceCount(deck); ++p)
                s.words.push_back(GetPlaceOccupancy(deck, p));
        return s;
    }

    // The three walks, then the ticks (with the crew's own step, in which they meet and talk,
    // or the walkers' alone); the state at the end.
    State Run(bool crewStep) {
        NewGame();
        Character& chief = g_CrewState.characters[3];
        Character& doctor = g_CrewState.characters[4];
        Character& medtek = g_CrewState.characters[13];
        WalkToPlace(chief, 2, g_Locations[200].place, -1, -1);
        WalkToJobPoint(doctor, 5);
        WalkToCell(medtek, 3 << 8 | 14, 2, -1);
        for (Character* ch : {&chief, &doctor, &medtek})
            EXPECT_EQ(ch->walker.flags & WalkerFlag::kRefused, 0) << ch->surname;
        for (std::int32_t t = 0; t < kTicks; ++t) {
            UpdateTransDeckHolds();
            if (crewStep) StepCrew(g_CrewState);
            StepCharacters();
        }
        return Snapshot();
    }
};

// Every job has a point on the Dock, but Geodome 2's comms relay's (job 94), worked in that
// deck's terminal room.
TEST_F(DemoWalks, EveryJobHasAPointOnTheDock) {
    ASSERT_EQ(LoadJobs(), 1);
    ASSERT_EQ(LoadRouting(), 1);
    EXPECT_EQ(JobCount(), kMachineJobs);
    for (std::int32_t j = 0; j < kMachineJobs; ++j) {
        ASSERT_GE(JobPointCount(j), 1) << j;
        const std::optional<JobPoint> p = GetJobPoint(j, 0);
        ASSERT_TRUE(p);
        const std::int32_t deck = j == 94 ? 5 : 3;
        EXPECT_EQ(p->deck, deck) << j;
        EXPECT_TRUE(GetPlaceRecord(deck, p->place)) << j;
    }
}

TEST_F(DemoWalks, TheWalksEndAtTheirTargetsOneByLift) {
    Run(false);
    const Character& chief = g_CrewState.characters[3];
    const Character& doctor = g_CrewState.characters[4];
    const Character& medtek = g_CrewState.characters[13];
    EXPECT_EQ(chief.position.deck, 2) << "the chief took the lift";
    EXPECT_EQ(chief.walker.place, g_Locations[200].place);
    EXPECT_EQ(doctor.walker.place, GetJobPoint(5, 0)->place);
    EXPECT_EQ(medtek.position.cell, 14);
    for (const Character* ch : {&chief, &doctor, &medtek})
        EXPECT_EQ(ch->walker.flags & (WalkerFlag::kWalking | WalkerFlag::kRefused), 0)
            << ch->surname;
    for (const std::int32_t c : {3, 4, 13, 14, 23})
        EXPECT_NE(g_CrewState.characters[c].walker.flags & WalkerFlag::kHoldsPlace, 0) << c;
    EXPECT_EQ(w.Errors(), "");
}

TEST_F(DemoWalks, ANewGamesWalksEndAlikeInTwoRuns) {
    const State first = Run(true);
    const State second = Run(true);
    EXPECT_TRUE(first == second);
    EXPECT_EQ(w.Errors(), "");
}

// A test's next world makes the sections memory anew without the last world's shutdown: the new
// game's loads give back only what they took from the new memory, never a section that another
// holder has been given there under the old number.
TEST_F(DemoWalks, ANewGameInANewSectionsMemoryFreesNoneOfItsOtherSections) {
    NewGame();
    SetupMM(0x200000);
    // Eight sections of another holder, each marked with its number.
    std::vector<std::int32_t> others;
    for (std::int32_t s = 0; s < 8; ++s) {
        others.push_back(Allocate(1));
        std::memset(SectionAddress(others.back()), 0xA0 + s, kSectorSize);
    }
    NewGame();
    for (std::int32_t s = 0; s < 8; ++s) {
        const auto* bytes = static_cast<const std::uint8_t*>(SectionAddress(others[s]));
        ASSERT_NE(bytes, nullptr) << others[s];
        EXPECT_EQ(bytes[0], 0xA0 + s) << "section " << others[s] << " was given to another";
        EXPECT_EQ(bytes[kSectorSize - 1], 0xA0 + s) << others[s];
    }
    EXPECT_EQ(JobCount(), kMachineJobs) << "the jobs were loaded again";
    EXPECT_EQ(w.Errors(), "");
}

} // namespace
} // namespace demo_test
